/*
 * Paints the window's control tree into an off-screen render context and copies it to the screen:
 * with BitBlt for an ordinary window, or with per-pixel alpha through the layered-window update
 * for a layered one. Paint first runs any pending layout, which may resize an auto-sized window
 * and arrange the controls that ask for it. It then validates the area it is about to draw, paints
 * the root and its children under a clip, repairs the alpha of a layered surface and presents only
 * that area. InvalidateArea and OnShown ask for these paints, and FadeIn sets window_alpha_, which
 * Present applies to the whole layered window.
 */
#include "ui/core/window_painter.h"

#include <algorithm>

#include "ui/animation/animation_player.h"
#include "ui/core/box.h"
#include "ui/core/control.h"
#include "ui/core/window.h"
#include "ui/layout/layout.h"
#include "ui/render/auto_clip.h"
#include "ui/render/dpi_scale.h"
#include "ui/render/render_context.h"

namespace ui {

namespace {

// The room offered on both axes when an auto-sized root estimates its size.
constexpr int kAutoSizeLimit = 99999;

// FindControl callback: returns the control itself as the match while it still needs an
// arrangement, else null.
Control* NeedsArrangeProc(Control* control, void* data) {
  return control->NeedsArrange() ? control : nullptr;
}

UiRect ToUiRect(const RECT& r) { return UiRect{r.left, r.top, r.right, r.bottom}; }

// The size an auto-sized root asks for, clamped by its own limits.
UiSize AutoRootSize(Control* root) {
  UiSize size = root->EstimateSize(UiSize{kAutoSizeLimit, kAutoSizeLimit});
  size.cx = std::max(size.cx, root->GetMinWidth());
  // A negative max width means no upper limit: an estimate of 500 with min 300 and max -1 stays
  // 500. The max height is applied without that check.
  if (root->GetMaxWidth() >= 0) size.cx = std::min(size.cx, root->GetMaxWidth());
  size.cy = std::max(size.cy, root->GetMinHeight());
  size.cy = std::min(size.cy, root->GetMaxHeight());
  return size;
}

}  // namespace

WindowPainter::WindowPainter(Window* window) : window_(window) {}

// The DC is taken once and kept until ReleaseDc; the render context is made again on every call.
void WindowPainter::BindHandle(HWND hwnd) {
  if (!dc_) dc_ = ::GetDC(hwnd);
  render_ = MakeRenderContext(window_->GetResources());
}

void WindowPainter::ReleaseDc() {
  if (dc_) ::ReleaseDC(window_->GetHWND(), dc_);
  dc_ = nullptr;
}

// Made on first use, so Paint can use render_ directly once it has called this.
IRenderContext* WindowPainter::GetRenderContext() {
  if (!render_) render_ = MakeRenderContext(window_->GetResources());
  return render_.get();
}

void WindowPainter::Paint() {
  CHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  const HWND hwnd = window_->GetHWND();
  PAINTSTRUCT ps;
  // BeginPaint and EndPaint still run here: they validate the update region, so the system stops
  // sending WM_PAINT.
  if (::IsIconic(hwnd) || !window_->GetRoot()) {
    ::BeginPaint(hwnd, &ps);
    ::EndPaint(hwnd, &ps);
    return;
  }
  Control* root = window_->GetRoot();
  // The window is resized to the estimated size before the update and client rectangles are read,
  // so this paint already uses the new size.
  if (layout_pending_ && root->NeedsArrange() && root->IsAutoSized()) {
    const UiSize size = AutoRootSize(root);
    RECT window;
    ::GetWindowRect(hwnd, &window);
    ::MoveWindow(hwnd, window.left, window.top, size.cx, size.cy, TRUE);
  }

  // Wine reports an empty paint rectangle on layered windows: the update
  // rectangle is read before BeginPaint validates it.
  RECT update_rect = {};
  ::GetUpdateRect(hwnd, &update_rect, FALSE);
  // An empty update means nothing to draw, unless a first paint or a repaint after a show is due.
  if (::IsRectEmpty(&update_rect) && !first_paint_pending_ && !repaint_on_show_) return;
  UiRect update = ToUiRect(update_rect);
  // After a layered window is shown, the update is emptied so that the next steps widen it to the
  // whole client area.
  if (repaint_on_show_ && ::IsWindowVisible(hwnd)) {
    repaint_on_show_ = false;
    update = UiRect{0, 0, 0, 0};
  }

  RECT client, window;
  ::GetClientRect(hwnd, &client);
  ::GetWindowRect(hwnd, &window);
  // A first paint of a new root covers everything, asked for or not.
  if (update.IsEmpty()) update = ToUiRect(client);
  GetRenderContext();  // the surface, made on first use
  if (layered_) update = WidenOffScreen(update, window, client);

  ::BeginPaint(hwnd, &ps);
  std::weak_ptr<base::WeakFlag> alive = window_->GetWeakFlag();
  // Arranging may run handlers that destroy the window, so nothing of the window is touched once
  // the weak flag has expired. The fade-in starts only after the first arrangement of a client
  // area that is not empty.
  if (layout_pending_) {
    layout_pending_ = false;
    if (!::IsRectEmpty(&client)) {
      ArrangeTree(client);
      if (alive.expired()) return;
      if (first_paint_pending_) {
        first_paint_pending_ = false;
        window_->ShowWithFadeIn();
      }
    }
  }
  // Read again because the layout may have replaced or removed the root.
  root = window_->GetRoot();
  if (!root) {
    ::EndPaint(hwnd, &ps);
    return;
  }

  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  // When Resize returns true, the transparent mode is set again (off while a shadow is attached)
  // and the whole client area is repainted.
  if (render_->Resize(width, height, true)) {
    render_->SetTransparentMode(!window_->IsShadowAttached());
    update = ToUiRect(client);
  }
  // Layout and the fade-in ask for repaints of what this paint draws now;
  // left pending, they would cost a second whole paint right after it.
  const RECT painted{update.left, update.top, update.right, update.bottom};
  ::ValidateRect(hwnd, &painted);
  // A layered surface's update area is filled with alpha 0 before painting.
  if (layered_) render_->FillRectAlpha(update, 0);
  {
    AutoClip clip(render_.get(), update);
    // Painting happens under the render offset; the old origin is restored before the alpha repair
    // and the present.
    const UiPoint origin = render_->OffsetWindowOrg(render_offset_);
    root->Paint(render_.get(), update);
    root->PaintChildren(render_.get(), update);
    render_->SetWindowOrg(origin);
    if (layered_) RepairAlpha(update);
    Present(ps.hdc, update, window, width, height);
    ::EndPaint(hwnd, &ps);
  }
}

UiRect WindowPainter::WidenOffScreen(UiRect update, const RECT& window, const RECT& client) {
  // The screen's bounds are kept until the display changes: four metrics
  // per paint cost Wine a tenth of a millisecond.
  if (virtual_screen_.IsEmpty()) {
    const int x = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int y = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    virtual_screen_ = UiRect{x, y, x + ::GetSystemMetrics(SM_CXVIRTUALSCREEN),
                             y + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  }
  const int left = virtual_screen_.left, top = virtual_screen_.top;
  const int right = virtual_screen_.right, bottom = virtual_screen_.bottom;
  // An edge is pushed out only when it lies exactly on a screen edge that the window crosses. With
  // window.left -50, screen left 0 and update.left 50, -50 + 50 == 0, so update.left becomes
  // client.left and the strip off the screen is painted too.
  if (window.left < left && window.left + update.left == left) update.left = client.left;
  if (window.top < top && window.top + update.top == top) update.top = client.top;
  if (window.right > right && window.left + update.right == right) update.right = client.right;
  if (window.bottom > bottom && window.top + update.bottom == bottom)
    update.bottom = client.bottom;
  return update;
}

void WindowPainter::Present(HDC paint_dc, const UiRect& update, const RECT& window, int width,
                            int height) {
  // Copies only the update rectangle, at the same coordinates on the surface and on the screen.
  if (!layered_) {
    ::BitBlt(paint_dc, update.left, update.top, update.Width(), update.Height(),
             render_->GetDC(), update.left, update.top, SRCCOPY);
    return;
  }
  POINT destination{window.left, window.top};
  SIZE size{width, height};
  POINT source{0, 0};
  // window_alpha_ is the constant alpha for the whole window; AC_SRC_ALPHA also keeps each pixel's
  // own alpha.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(window_alpha_), AC_SRC_ALPHA};
  // Only the repainted part goes to the screen: a whole-surface update
  // costs Wine more than the paint itself.
  RECT dirty{update.left, update.top, update.right, update.bottom};
  UPDATELAYEREDWINDOWINFO info = {};
  info.cbSize = sizeof(info);
  info.pptDst = &destination;
  info.psize = &size;
  info.hdcSrc = render_->GetDC();
  info.pptSrc = &source;
  info.pblend = &blend;
  info.dwFlags = ULW_ALPHA;
  info.prcDirty = &dirty;
  const HWND hwnd = window_->GetHWND();
  // If the indirect call fails, the whole surface is sent with no dirty rectangle.
  if (!::UpdateLayeredWindowIndirect(hwnd, &info)) {
    ::UpdateLayeredWindow(hwnd, nullptr, &destination, &size, render_->GetDC(), &source, 0,
                          &blend, ULW_ALPHA);
  }
}

// A root that needs arranging gets the whole client rectangle. Otherwise each pass finds the first
// visible control, root first, that needs arranging and sets its own position on it again. The
// loop stops when none is left, when the same control is found twice in a row, or when the window
// dies.
void WindowPainter::ArrangeTree(const RECT& client) {
  Control* root = window_->GetRoot();
  if (root->NeedsArrange()) {
    root->SetPos(ToUiRect(client));
    return;
  }
  std::weak_ptr<base::WeakFlag> alive = window_->GetWeakFlag();
  Control* last = nullptr;
  while (!alive.expired() && (root = window_->GetRoot())) {
    Control* control =
        root->FindControl(NeedsArrangeProc, nullptr, kFindVisible | kFindMeFirst);
    // A control still asking after its own arrangement would hold the
    // paint here for ever.
    if (!control || control == last) break;
    last = control;
    control->SetPos(control->GetPos());
  }
}

void WindowPainter::RepairAlpha(const UiRect& update) {
  Control* root = window_->GetRoot();
  const WindowShadow& shadow = window_->GetShadow();
  const WindowSkinAttributes& skin = window_->GetSkinAttributes();
  const Box* box = dynamic_cast<const Box*>(root);
  const UiRect content = box ? box->GetContentRect() : root->GetPos();
  const UiRect none{0, 0, 0, 0};
  // The cases are tried in order. With a shadow and no render offset, the content (the box's
  // content rectangle, or the root's position) inside the update is repaired, inset by the padding
  // plus one pixel on each side.
  if (shadow.attached && render_offset_.x == 0 && render_offset_.y == 0) {
    UiRect inset = box ? box->GetLayout()->GetPadding() : none;
    inset = UiRect{inset.left + 1, inset.top + 1, inset.right + 1, inset.bottom + 1};
    render_->RepairAlpha(UiRect::Intersect(update, content), inset, 0);
    return;
  }
  // Next, a nonzero alpha-fix corner shrinks the content by its four values.
  const UiRect fix = skin.GetAlphaFixCorner();
  if (fix.left > 0 || fix.top > 0 || fix.right > 0 || fix.bottom > 0) {
    const UiRect inner{content.left + fix.left, content.top + fix.top, content.right - fix.right,
                       content.bottom - fix.bottom};
    render_->RepairAlpha(UiRect::Intersect(update, inner), none, 0);
    return;
  }
  // Last, a rectangle of the skin's content size is placed around the middle of the window, less
  // the shadow padding, and shrunk by the edging.
  const UiSize content_size = skin.GetContentSize();
  if (content_size.cx >= 1 && content_size.cy >= 1) {
    RECT window;
    ::GetWindowRect(window_->GetHWND(), &window);
    const UiRect p = shadow.attached ? shadow.padding : none;
    const UiRect edging = skin.GetEdging();
    const int inner_width = (window.right - window.left) - p.left - p.right;
    const int inner_height = (window.bottom - window.top) - p.top - p.bottom;
    const int hw = (inner_width - p.left - p.right) / 2;
    const int hh = (inner_height - p.top - p.bottom) / 2;
    const int cx = content_size.cx / 2, cy = content_size.cy / 2;
    const UiRect centre{edging.left + hw - cx, edging.top + hh - cy, hw + cx - edging.right,
                        hh + cy - edging.bottom};
    render_->RepairAlpha(centre, none, 0);
  }
}

// The area is added to invalid_ even before a handle exists; an empty area is ignored.
void WindowPainter::InvalidateArea(const UiRect& area) {
  CHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (area.IsEmpty()) return;
  invalid_ = invalid_.IsEmpty() ? area : UiRect::Union(invalid_, area);
  const HWND hwnd = window_->GetHWND();
  if (!hwnd) return;
  RECT r{area.left, area.top, area.right, area.bottom};
  ::InvalidateRect(hwnd, &r, FALSE);
  // A posted WM_PAINT makes a layered window paint as well.
  if (layered_) ::PostMessageW(hwnd, WM_PAINT, 0, 0);
}

void WindowPainter::OnShown() {
  if (!layered_) return;
  // The next paint covers the whole client area of the layered window.
  repaint_on_show_ = true;
  ::PostMessageW(window_->GetHWND(), WM_PAINT, 0, 0);
}

void WindowPainter::FadeIn(TimerManager* timers) {
  Control* root = window_->GetRoot();
  if (!root || !IsWindowsVersionAtLeast(0)) return;
  AnimationPlayer* player = root->GetAnimationSet().SetFadeAlpha(true);
  window_alpha_ = 0;
  if (timers) player->SetTimerManager(timers);
  Window* window = window_;
  // Each animation step stores the alpha, invalidates the root's rectangle and, for a layered
  // window, posts WM_PAINT so that Present uses the new value.
  player->SetCallback(window->ToWeakCallback([this, window](int32_t value) {
    window_alpha_ = value;
    const HWND hwnd = window->GetHWND();
    if (Control* now = window->GetRoot()) {
      const UiRect pos = now->GetPos();
      RECT r{pos.left, pos.top, pos.right, pos.bottom};
      ::InvalidateRect(hwnd, &r, FALSE);
    }
    if (layered_) ::PostMessageW(hwnd, WM_PAINT, 0, 0);
  }));
  root->SetFadeVisible(true);
}

}  // namespace ui
