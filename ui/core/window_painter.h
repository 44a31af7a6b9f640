// WindowPainter: how a window reaches the screen. It runs the WM_PAINT
// handler (the pending layout, the tree painted into the render context,
// the alpha that GDI left at 0 repaired, the surface put on screen, through
// UpdateLayeredWindow for a layered window), collects repaint requests and
// keeps the layered window's alpha and its fade-in.
//
// Held by its window, which it reads (handle, root, shadow, skin
// attributes) and which it tells when the first paint is done
// (Window::ShowWithFadeIn). Owns the render context and the handle's DC.
// UI thread only, like its window.
#ifndef UI_CORE_WINDOW_PAINTER_H_
#define UI_CORE_WINDOW_PAINTER_H_

#include <windows.h>

#include <memory>

#include "base/thread/thread_checker.h"
#include "ui/util/geometry.h"

namespace ui {

class IRenderContext;
class TimerManager;
class Window;

class WindowPainter {
 public:
  explicit WindowPainter(Window* window);
  WindowPainter(const WindowPainter&) = delete;
  WindowPainter& operator=(const WindowPainter&) = delete;
  ~WindowPainter() = default;

  // Takes the handle's DC and a fresh render context.
  void BindHandle(HWND hwnd);
  // Gives the DC back (the window's destructor, its handle still known).
  void ReleaseDc();
  // The surface the window paints into; made on first use, so text can be
  // measured before the window has a handle.
  IRenderContext* GetRenderContext();

  // The WM_PAINT handler: layout, paint, alpha repair, on-screen update.
  void Paint();
  // Repaint request of an area in client coordinates.
  void InvalidateArea(const UiRect& area);
  // Union of the areas asked for since the last reset (for tests).
  UiRect GetInvalidArea() const { return invalid_; }
  void ResetInvalidArea() { invalid_ = UiRect{0, 0, 0, 0}; }

  // A new root: laid out and faded in again on the next paint.
  void OnNewRoot() { layout_pending_ = first_paint_pending_ = true; }
  // WM_SHOWWINDOW of a shown window: a layered window kept its last frame
  // while hidden, so the next paint covers everything.
  void OnShown();
  // WM_DISPLAYCHANGE: the virtual screen's bounds are asked again.
  void OnDisplayChanged() { virtual_screen_ = UiRect{0, 0, 0, 0}; }
  // Fades the whole window in from alpha 0 (the root's alpha fade drives
  // the window's); `timers` paces it when set.
  void FadeIn(TimerManager* timers);

  bool IsLayeredWindow() const { return layered_; }
  void SetLayeredWindow(bool layered) { layered_ = layered; }
  int GetWindowAlpha() const { return window_alpha_; }
  void SetWindowAlpha(int alpha) { window_alpha_ = alpha; }
  UiPoint GetRenderOffset() const { return render_offset_; }
  void SetRenderOffset(UiPoint offset) { render_offset_ = offset; }
  void SetArrangePending() { layout_pending_ = true; }
  bool IsArrangePending() const { return layout_pending_; }
  void ClearArrangePending() { layout_pending_ = false; }
  bool IsFirstPaintPending() const { return first_paint_pending_; }

 private:
  // The update rectangle widened by the strips a window dragged back from
  // beyond the virtual screen left unpainted.
  UiRect WidenOffScreen(UiRect update, const RECT& window, const RECT& client);
  void ArrangeTree(const RECT& client);
  void RepairAlpha(const UiRect& update);
  // Puts the repainted part of the surface on screen.
  void Present(HDC paint_dc, const UiRect& update, const RECT& window, int width, int height);

  Window* window_;
  HDC dc_ = nullptr;
  std::unique_ptr<IRenderContext> render_;
  bool layered_ = true;
  int window_alpha_ = 255;
  UiPoint render_offset_ = {0, 0};
  bool layout_pending_ = true;
  bool first_paint_pending_ = true;
  // A hidden window's invalidations are dropped (it has no visible region),
  // and a layered window keeps its last frame when shown again: the first
  // paint after a show covers everything.
  bool repaint_on_show_ = false;
  UiRect virtual_screen_ = {0, 0, 0, 0};  // empty: to be asked again
  UiRect invalid_ = {0, 0, 0, 0};
  THREAD_CHECKER(thread_checker_);
};

}  // namespace ui

#endif  // UI_CORE_WINDOW_PAINTER_H_
