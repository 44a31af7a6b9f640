/*
 * Builds the base of a skinned borderless window. HandleMessage passes each message through
 * Dispatch to a virtual handler, and a message left unhandled, with the window still alive, goes
 * on to Window::HandleMessage. On WM_CREATE the skin named by GetSkinFolder and GetSkinFile is
 * built into a control tree and wrapped by the shadow as root. InitWindow then runs, an auto-sized
 * root sizes the window, and the four system buttons get their click handler. The non-client
 * handlers replace the system frame, using the skin's size box, caption rect, track limits and
 * round corners inside the shadow padding. Most other handlers only clear handled so the default
 * path runs.
 */
#include "ui/core/window_impl_base.h"

#include <windowsx.h>

#include <algorithm>
#include <cwchar>
#include <memory>

#include "ui/core/box.h"
#include "ui/core/control.h"
#include "ui/core/ui_resources.h"
#include "ui/render/dpi_scale.h"

namespace ui {

namespace {

// Bound passed to EstimateSize for an auto-sized root, large enough to act as no limit.
constexpr int kAutoSizeLimit = 99999;
// Length limit of the load-error text; the buffer holds one more for the terminator.
constexpr size_t kMaxErrorText = 259;
// Names looked up by AttachSystemButtons; OnSystemButtonClick chooses its action by the same
// names.
const wchar_t* const kSystemButtons[] = {L"closebtn", L"minbtn", L"maxbtn", L"restorebtn"};

}  // namespace

// Static, so SetErrorBox changes it for every window at once.
WindowImplBase::ErrorBox WindowImplBase::error_box_ = ::MessageBoxW;

// Used by OnNcHitTest: a caption point over a control for which this is false reads as HTCAPTION,
// so dragging there moves the window.
bool IsCaptionPassThrough(Control* control) {
  // A button in the caption takes its own clicks instead of dragging the
  // window (check boxes and options are buttons too). Rich edits join this
  // once they exist.
  return control->IsButton();
}

// Base clean-up runs first. After delete this no member may be touched, so nothing may follow it.
void WindowImplBase::OnWindowDestroyed(HWND hwnd) {
  Window::OnWindowDestroyed(hwnd);
  delete this;
}

// Strips WS_CAPTION from the current style; OnCreate writes the result back so the system draws no
// title bar.
LONG WindowImplBase::GetStyle() {
  return ::GetWindowLongW(GetHWND(), GWL_STYLE) & ~WS_CAPTION;
}

LRESULT WindowImplBase::FilterMessage(UINT message, WPARAM wparam, LPARAM lparam,
                                      bool& handled) {
  // Ignores every message, so as a filter this class never claims one.
  return 0;
}

// handled arrives true from HandleMessage, so a handler that leaves it alone answers the message
// with its result. Messages not listed report unhandled.
LRESULT WindowImplBase::Dispatch(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) {
  switch (message) {
    case WM_CREATE: return OnCreate(message, wparam, lparam, handled);
    case WM_DESTROY: return OnDestroy(message, wparam, lparam, handled);
    case WM_SIZE: return OnSize(message, wparam, lparam, handled);
    case WM_SETFOCUS: return OnSetFocus(message, wparam, lparam, handled);
    case WM_KILLFOCUS: return OnKillFocus(message, wparam, lparam, handled);
    case WM_CLOSE: return OnClose(message, wparam, lparam, handled);
    case WM_GETMINMAXINFO: return OnGetMinMaxInfo(message, wparam, lparam, handled);
    case WM_WINDOWPOSCHANGING: return OnWindowPosChanging(message, wparam, lparam, handled);
    case WM_NCCALCSIZE: return OnNcCalcSize(message, wparam, lparam, handled);
    case WM_NCHITTEST: return OnNcHitTest(message, wparam, lparam, handled);
    case WM_NCPAINT: return OnNcPaint(message, wparam, lparam, handled);
    case WM_NCACTIVATE: return OnNcActivate(message, wparam, lparam, handled);
    case WM_NCLBUTTONDBLCLK: return OnNcLButtonDblClk(message, wparam, lparam, handled);
    case WM_KEYDOWN: return OnKeyDown(message, wparam, lparam, handled);
    case WM_CHAR: return OnChar(message, wparam, lparam, handled);
    case WM_SYSCOMMAND: return OnSysCommand(message, wparam, lparam, handled);
    case WM_MOUSEMOVE: return OnMouseMove(message, wparam, lparam, handled);
    case WM_LBUTTONDOWN: return OnLButtonDown(message, wparam, lparam, handled);
    case WM_LBUTTONUP: return OnLButtonUp(message, wparam, lparam, handled);
    case WM_MOUSEWHEEL: return OnMouseWheel(message, wparam, lparam, handled);
    case WM_MOUSEHOVER: return OnMouseHover(message, wparam, lparam, handled);
    case WM_DPICHANGED: return OnDpiChanged(message, wparam, lparam, handled);
    default:
      handled = false;
      return 0;
  }
}

LRESULT WindowImplBase::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  // Taken before dispatch because a handler may destroy the window, and with it this object.
  std::weak_ptr<base::WeakFlag> alive = GetWeakFlag();
  bool handled = true;
  LRESULT result = Dispatch(message, wparam, lparam, handled);
  // Once the window is gone, the result is returned without taking the default path on the dead
  // object.
  if (handled || alive.expired()) return result;
  return RouteOrDefault(message, wparam, lparam);
}

LRESULT WindowImplBase::RouteOrDefault(UINT message, WPARAM wparam, LPARAM lparam) {
  // Window::HandleMessage is exactly that road.
  return Window::HandleMessage(message, wparam, lparam);
}

// ---- Creation ----------------------------------------------------------------------

LRESULT WindowImplBase::OnCreate(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) {
  // Order matters here: the style is set and the handle bound first, and the resource path must be
  // set before the skin path is built from it.
  HWND hwnd = GetHWND();
  ::SetWindowLongW(hwnd, GWL_STYLE, GetStyle());
  BindHandle(hwnd);
  SetResourcePath(GetSkinFolder());
  const std::wstring skin = GetResourcePath() + GetSkinFile();

  // Wrapped with ToWeakCallback, so the builder's control requests are tied to this window's
  // lifetime.
  CreateControlCallback create = ToWeakCallback(
      [this](const std::wstring& name) { return CreateControl(name); });
  IUiResources* resources = GetResources();
  std::unique_ptr<Control> built =
      resources ? resources->BuildWindowContent(skin, create, this) : nullptr;
  // With no resources or a failed build, the error is shown and -1 is returned, which makes the
  // window's creation fail.
  if (!built) {
    wchar_t text[kMaxErrorText + 1];
    std::swprintf(text, kMaxErrorText + 1, L"Failed to load xml file %ls", skin.c_str());
    error_box_(nullptr, text, L"UI", MB_ICONERROR);
    return -1;
  }
  // The built tree is handed to the shadow, which returns the control to install as root.
  SetRoot(GetShadow().AttachToRoot(std::move(built)));
  InitWindow();
  // Runs after InitWindow, so changes made there are part of the estimate.
  SizeToAutoRoot();
  AttachSystemButtons();
  return 0;
}

void WindowImplBase::SizeToAutoRoot() {
  Control* root = GetRoot();
  if (!root || !root->IsAutoSized()) return;
  // Width is capped only when the max is non-negative. For example, an estimate of 300x500 with
  // min width 400, max width 600 and max height 800 gives 400x500.
  UiSize size = root->EstimateSize(UiSize{kAutoSizeLimit, kAutoSizeLimit});
  size.cx = std::max(size.cx, root->GetMinWidth());
  if (root->GetMaxWidth() >= 0) size.cx = std::min(size.cx, root->GetMaxWidth());
  size.cy = std::max(size.cy, root->GetMinHeight());
  size.cy = std::min(size.cy, root->GetMaxHeight());
  ::MoveWindow(GetHWND(), 0, 0, size.cx, size.cy, FALSE);
}

void WindowImplBase::AttachSystemButtons() {
  // Buttons only (check boxes and options are buttons too): a list item
  // that happens to be named "closebtn" must not close the window.
  for (const wchar_t* name : kSystemButtons) {
    Control* button = FindControlByName(name);
    // A button box is not a system button.
    if (button && button->IsButton() && !dynamic_cast<Box*>(button)) {
      button->AttachEvent(kEventClick, ToWeakCallback([this](EventArgs* args) {
                            return OnSystemButtonClick(args);
                          }));
    }
  }
}

bool WindowImplBase::OnSystemButtonClick(EventArgs* args) {
  // An event with no sender yields an empty name, which matches no branch.
  const std::wstring name = args->sender ? args->sender->GetName() : std::wstring();
  Control* max = FindControlByName(L"maxbtn");
  Control* restore = FindControlByName(L"restorebtn");
  if (name == L"closebtn") {
    Close(1);
  } else if (name == L"minbtn") {
    ::SendMessageW(GetHWND(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else if (name == L"maxbtn") {
    // The two buttons swap visibility only when both exist in the skin; the system command is sent
    // either way.
    if (max && restore) {
      max->SetFadeVisible(false);
      restore->SetFadeVisible(true);
    }
    ::SendMessageW(GetHWND(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  } else if (name == L"restorebtn") {
    if (max && restore) {
      max->SetFadeVisible(true);
      restore->SetFadeVisible(false);
    }
    ::SendMessageW(GetHWND(), WM_SYSCOMMAND, SC_RESTORE, 0);
  }
  // True whatever the name, including names that match nothing.
  return true;
}

// ---- Handlers ------------------------------------------------------------------------

LRESULT WindowImplBase::OnClose(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) {
  // Left unhandled, so WM_CLOSE goes on to Window::HandleMessage.
  handled = false;
  return 0;
}

LRESULT WindowImplBase::OnDestroy(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) {
  handled = false;
  return 0;
}

LRESULT WindowImplBase::OnNcActivate(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) {
  // A minimised window gets the default processing.
  if (::IsIconic(GetHWND())) {
    handled = false;
    return 0;
  }
  // When deactivating (wparam 0), TRUE lets the change proceed; on activation the value is
  // ignored. handled stays true, so the system draws no frame.
  return wparam == 0 ? TRUE : FALSE;
}

LRESULT WindowImplBase::OnNcCalcSize(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) {
  // Handled with 0, so the whole window rectangle is client area and no system frame is left.
  return 0;
}

LRESULT WindowImplBase::OnWindowPosChanging(UINT msg, WPARAM wparam, LPARAM lparam,
                                            bool& handled) {
  handled = false;
  auto* pos = reinterpret_cast<WINDOWPOS*>(lparam);
  // Acts only on a maximised window during a frame change. The primary monitor, the one holding
  // (0,0), keeps the system's placement.
  if (!::IsZoomed(GetHWND()) || !(pos->flags & SWP_FRAMECHANGED)) return 0;
  HMONITOR nearest = ::MonitorFromWindow(GetHWND(), MONITOR_DEFAULTTONEAREST);
  if (nearest == ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY)) return 0;
  MONITORINFO monitor = {sizeof(monitor)};
  ::GetMonitorInfoW(nearest, &monitor);
  // Fills the nearest monitor's work area. For example, 1920,0..3840,1040 gives x 1920, y 0 and a
  // size of 1920x1040.
  pos->x = monitor.rcWork.left;
  pos->y = monitor.rcWork.top;
  pos->cx = monitor.rcWork.right - monitor.rcWork.left;
  pos->cy = monitor.rcWork.bottom - monitor.rcWork.top;
  return 0;
}

LRESULT WindowImplBase::OnNcPaint(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) {
  // Handled with 0, so no system frame is painted.
  return 0;
}

LRESULT WindowImplBase::OnNcLButtonDblClk(UINT msg, WPARAM wparam, LPARAM lparam,
                                          bool& handled) {
  // Handled with 0, so the default double-click action in the non-client area does not run.
  return 0;
}

LRESULT WindowImplBase::OnNcHitTest(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) {
  // lparam holds screen coordinates; signed extraction keeps negative positions on monitors left
  // of or above the primary one.
  POINT pt{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  ::ScreenToClient(GetHWND(), &pt);
  RECT client;
  ::GetClientRect(GetHWND(), &client);
  // The hit area is the client rect minus the shadow padding, so the shadow itself is not a resize
  // border.
  if (IsShadowAttached()) {
    const UiRect shadow = GetShadowPadding();
    client.left += shadow.left;
    client.top += shadow.top;
    client.right -= shadow.right;
    client.bottom -= shadow.bottom;
  }
  const LONG l = client.left, t = client.top, r = client.right, b = client.bottom;
  const LONG x = pt.x, y = pt.y;
  // Resize borders exist only while the window is not maximised.
  if (!::IsZoomed(GetHWND())) {
    const UiRect box = GetSkinAttributes().GetSizeBox();
    // For example, with l 10 and box.left 5, x from 10 to 14 counts as the left edge.
    const bool at_left = l <= x && x < l + box.left;
    const bool at_right = r - box.right < x && x <= r;
    if (y < t + box.top) {
      // Points in the shadow above the frame answer HTCLIENT, not a resize edge.
      if (y < t) return HTCLIENT;
      return at_left ? HTTOPLEFT : at_right ? HTTOPRIGHT : HTTOP;
    }
    if (y > b - box.bottom) {
      if (y > b) return HTCLIENT;
      return at_left ? HTBOTTOMLEFT : at_right ? HTBOTTOMRIGHT : HTBOTTOM;
    }
    if (x < l + box.left) return x < l ? HTCLIENT : HTLEFT;
    if (x > r - box.right) return x > r ? HTCLIENT : HTRIGHT;
  }
  // Left and right of the caption are insets from the sides; top and bottom are both measured from
  // the top edge.
  const UiRect caption = GetSkinAttributes().GetCaptionRect();
  if (l + caption.left <= x && x < r - caption.right && t + caption.top <= y &&
      y < t + caption.bottom) {
    Control* control = FindControlAt(UiPoint{x, y});
    // A point over no control, or over a pass-through control, stays client.
    if (control && !IsCaptionPassThrough(control)) return HTCAPTION;
  }
  return HTCLIENT;
}

LRESULT WindowImplBase::OnGetMinMaxInfo(UINT msg, WPARAM wparam, LPARAM lparam,
                                        bool& handled) {
  handled = false;
  auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
  MONITORINFO monitor = {sizeof(monitor)};
  ::GetMonitorInfoW(::MonitorFromWindow(GetHWND(), MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  // Max position is relative to the monitor. With a 1920x1080 monitor and a 40-pixel taskbar at
  // the top, this gives position (0,40) and size 1920x1040, so a maximised window leaves the
  // taskbar uncovered.
  info->ptMaxPosition = POINT{work.left - monitor.rcMonitor.left, work.top - monitor.rcMonitor.top};
  info->ptMaxSize = POINT{work.right - work.left, work.bottom - work.top};
  const UiRect shadow = IsShadowAttached() ? GetShadowPadding() : UiRect{0, 0, 0, 0};
  const int shadow_cx = shadow.left + shadow.right;
  const int shadow_cy = shadow.top + shadow.bottom;
  const UiSize max = GetSkinAttributes().GetMaxInfo(), min = GetSkinAttributes().GetMinInfo();
  // A limit of 0, or one equal to the shadow padding sum (20 for 10 on each side), keeps the
  // system's default for that axis.
  if (max.cx != 0 && max.cx != shadow_cx) info->ptMaxTrackSize.x = max.cx;
  if (max.cy != 0 && max.cy != shadow_cy) info->ptMaxTrackSize.y = max.cy;
  if (min.cx != 0 && min.cx != shadow_cx) info->ptMinTrackSize.x = min.cx;
  if (min.cy != 0 && min.cy != shadow_cy) info->ptMinTrackSize.y = min.cy;
  return 0;
}

LRESULT WindowImplBase::OnMouseWheel(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) {
  handled = false;
  return 0;
}

LRESULT WindowImplBase::OnMouseHover(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) {
  handled = false;
  return 0;
}

LRESULT WindowImplBase::OnDpiChanged(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) {
  handled = false;
  DpiScale* dpi = DpiScale::Instance();
  // The new DPI in wparam's low word becomes a percentage: 144 dpi gives MulDiv(144, 100, 96) =
  // 150.
  if (dpi->IsAdaptDpi()) dpi->SetScale(::MulDiv(LOWORD(wparam), 100, 96));
  // The shadow is rescaled only when it is attached and has a box.
  if (IsShadowAttached() && GetShadow().box) GetShadow().Rescale();
  return 0;
}

LRESULT WindowImplBase::OnSize(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) {
  handled = false;
  const UiSize round = GetSkinAttributes().GetRoundCorner();
  // Rounding needs both radii non-zero; a minimised window keeps its region.
  if (::IsIconic(GetHWND()) || round.cx == 0 || round.cy == 0) return 0;
  RECT window;
  ::GetWindowRect(GetHWND(), &window);
  // The region is in window coordinates and one pixel larger each way, so the right and bottom
  // edges are kept. After SetWindowRgn succeeds, the system owns the region.
  HRGN region = ::CreateRoundRectRgn(0, 0, window.right - window.left + 1,
                                     window.bottom - window.top + 1, round.cx, round.cy);
  ::SetWindowRgn(GetHWND(), region, TRUE);
  return 0;
}

LRESULT WindowImplBase::OnChar(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) {
  handled = false;
  return 0;
}

LRESULT WindowImplBase::OnSysCommand(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) {
  // SC_CLOSE becomes WM_CLOSE so it goes through the close handling. Other commands take the
  // default path, and its result answers the message.
  if (wparam == SC_CLOSE) {
    ::SendMessageW(GetHWND(), WM_CLOSE, 0, 0);
    return 0;
  }
  return RouteOrDefault(msg, wparam, lparam);
}

LRESULT WindowImplBase::OnKeyDown(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) {
  handled = false;
  return 0;
}

LRESULT WindowImplBase::OnKillFocus(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) {
  handled = false;
  return 0;
}

LRESULT WindowImplBase::OnSetFocus(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) {
  handled = false;
  return 0;
}

LRESULT WindowImplBase::OnLButtonDown(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) {
  handled = false;
  return 0;
}

LRESULT WindowImplBase::OnLButtonUp(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) {
  handled = false;
  return 0;
}

LRESULT WindowImplBase::OnMouseMove(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) {
  handled = false;
  return 0;
}

// ---- Showing ----------------------------------------------------------------------------

void WindowImplBase::ActivateWindow() {
  // A minimised window is only restored; a hidden one is shown; then the window is brought to the
  // foreground.
  HWND hwnd = GetHWND();
  if (!::IsWindow(hwnd)) return;
  if (::IsIconic(hwnd)) {
    ::ShowWindow(hwnd, SW_RESTORE);
    return;
  }
  if (!::IsWindowVisible(hwnd)) ::ShowWindow(hwnd, SW_SHOW);
  ::SetForegroundWindow(hwnd);
}

void WindowImplBase::SetTitle(const std::wstring& title) {
  ::SetWindowTextW(GetHWND(), title.c_str());
}

}  // namespace ui
