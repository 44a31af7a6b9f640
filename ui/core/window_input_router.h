// WindowInputRouter: a window's input. It turns the mouse, keyboard,
// input-method, touch and pointer messages into events for the control
// under the mouse, the focused control or the control holding the capture,
// and keeps what that takes: the focus and Tab order, the hover (and its
// recheck after a hide), the pressed/touch/pointer captures, the tooltip.
//
// Any handler may destroy the window (and with it this router): every step
// after an event checks that the window is still alive.
// Held by its window, which it reads (handle, controls under a point, the
// weak flag) and whose controls it points at without owning them: the
// window tells it when one goes (OnControlRemoved). Owns the tooltip
// window. UI thread only, like its window.
#ifndef UI_CORE_WINDOW_INPUT_ROUTER_H_
#define UI_CORE_WINDOW_INPUT_ROUTER_H_

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "base/thread/thread_checker.h"
#include "ui/util/geometry.h"

namespace ui {

class Control;
class Window;

class WindowInputRouter {
 public:
  explicit WindowInputRouter(Window* window);
  WindowInputRouter(const WindowInputRouter&) = delete;
  WindowInputRouter& operator=(const WindowInputRouter&) = delete;
  ~WindowInputRouter();

  // Routes an input message (mouse, keys, input method, touch, pointer,
  // cursor, hover, leave, focus loss, the hover recheck). False for any
  // other message, which it leaves alone; else *result is the answer and
  // `handled` says whether the default procedure is skipped.
  bool Route(UINT message, WPARAM wparam, LPARAM lparam, bool& handled, LRESULT* result);

  // A new root: nothing is focused, hovered or pressed.
  void Reset();
  // Forgets the control wherever it is held (focus, hover, captures).
  void OnControlRemoved(Control* control);
  // A control (or a box around it) stopped being visible: a hover on it
  // ends, and its tooltip goes, as if the mouse had left it.
  void OnControlHidden(Control* control);
  // The window was hidden: no mouse leave comes, so the hover ends here.
  // False once the window died.
  bool OnWindowHidden();
  // A subtree leaves the window but lives on (a drop-down's list going back
  // to its combo): a hover in it ends as if the mouse had left and a focus in
  // it goes, so that none of its controls brings a hot look into the next
  // window that shows it. False once the window died.
  bool LetGoOf(Control* subtree);
  // A control's tooltip text changed (a button that changed its meaning): a
  // tooltip showing it shows the new text now, not at the mouse's next rest.
  void OnToolTipChanged(Control* control);
  // WM_SIZE: the focused control hears of it. False once the window died.
  bool NotifyFocusOfSize();
  // WM_CLOSE: the hover ends, the captures let go, the focus goes back to
  // the owner window.
  void OnClose();

  // Kill-focus to the old control, set-focus to the new one; a hidden or
  // disabled control, or one of another window, leaves nothing focused.
  void SetFocusControl(Control* control);
  // Moves the focus to the next (previous) tab stop, wrapping around.
  bool FocusNextTabStop(bool forward);

  Control* GetFocusControl() const { return focus_; }
  Control* GetHoverControl() const { return hover_; }
  void SetHoverControl(Control* control) { hover_ = control; }
  Control* GetPressedControl() const { return pressed_; }
  bool IsMouseCaptured() const { return mouse_captured_; }
  UiPoint GetLastMousePos() const { return last_mouse_pos_; }
  bool IsPointerInputEnabled() const { return pointer_input_enabled_; }
  void SetPointerInputEnabled(bool on) { pointer_input_enabled_ = on; }
  HWND GetTooltipWindow() const { return tooltip_; }

 private:
  // Builds the event record and sends it; false once the window died.
  bool Send(Control* target, int type, WPARAM wparam, LPARAM lparam, UiPoint pt,
            bool replace_zero_point = true, wchar_t key = 0, float pressure = 0.0f);
  // Hover bookkeeping of a move: false when the move belongs to no control
  // of this window (nothing was updated).
  bool UpdateHover(UiPoint pt, WPARAM wparam, LPARAM lparam, bool* alive);
  void RecheckHover();
  // The target of a down message when it belongs to this window.
  Control* OwnTargetAt(UiPoint pt);
  LRESULT OnSetCursor(WPARAM wparam, LPARAM lparam, bool& handled);
  LRESULT OnMouseMessage(UINT message, WPARAM wparam, LPARAM lparam, bool& handled);
  void OnMouseMove(UiPoint pt, WPARAM wparam, LPARAM lparam);
  void OnButtonDown(UINT message, UiPoint pt, WPARAM wparam, LPARAM lparam);
  LRESULT OnKeyMessage(UINT message, WPARAM wparam, LPARAM lparam, bool& handled);
  LRESULT OnTouch(WPARAM wparam, LPARAM lparam, bool& handled);
  LRESULT OnPointer(UINT message, WPARAM wparam, LPARAM lparam, bool& handled);
  void OnKillFocusMessage(WPARAM wparam, LPARAM lparam);
  void OnMouseHoverMessage(LPARAM lparam, bool& handled);
  // Shows the tooltip of the control at its place.
  void ShowTooltip(Control* target);
  void HideTooltip();
  void OnMouseLeaveMessage();

  Window* window_;
  HWND tooltip_ = nullptr;
  // The control whose text the tooltip shows; null while it is hidden.
  Control* tooltip_owner_ = nullptr;
  TOOLINFOW tooltip_info_ = {};
  std::wstring tooltip_text_;
  Control* focus_ = nullptr;
  Control* hover_candidate_ = nullptr;
  Control* hover_ = nullptr;
  Control* pressed_ = nullptr;
  Control* key_down_ = nullptr;
  Control* touch_ = nullptr;
  Control* pointer_ = nullptr;
  UiPoint last_mouse_pos_ = {-1, -1};
  UiPoint last_touch_pos_ = {-1, -1};
  bool pointer_input_enabled_ = true;
  bool mouse_tracking_ = false;
  bool hover_recheck_posted_ = false;
  bool mouse_captured_ = false;
  THREAD_CHECKER(thread_checker_);
};

}  // namespace ui

#endif  // UI_CORE_WINDOW_INPUT_ROUTER_H_
