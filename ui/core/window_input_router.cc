// The pointer records are declared for Windows 8 and later only.
#undef _WIN32_WINNT
// Raised before windows.h so that the pointer declarations used below are visible.
#define _WIN32_WINNT 0x0602
#undef WINVER
#define WINVER 0x0602
#include <windows.h>
#include <windowsx.h>

#include "ui/core/window_input_router.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "ui/core/control.h"
#include "ui/core/user32_functions.h"
#include "ui/core/window.h"

namespace ui {

namespace {

// Hover time for TrackMouseEvent until a tooltip exists; after that, the tooltip's initial delay
// is used.
constexpr UINT kDefaultHoverMillis = 200;
// Initial delay set on the tooltip when it is created.
constexpr UINT kTooltipDelayMillis = 200;
// Pointer pressure runs from 0 to 1024, so a reading of 512 becomes a force of 0.5.
constexpr float kPressureScale = 1.0f / 1024.0f;
// Primary-pointer bit in the high word of a pointer message's wparam.
constexpr UINT kPointerPrimaryFlag = 0x2000;

// Signed extraction so that negative coordinates survive.
UiPoint PointFromLParam(LPARAM lparam) {
  return UiPoint{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
}

bool IsPointerMessage(UINT message) {
  return message == WM_POINTERUPDATE || message == WM_POINTERDOWN || message == WM_POINTERUP ||
         message == WM_POINTERLEAVE || message == WM_POINTERCAPTURECHANGED;
}

// Collects the controls met by the walk, in order, for FocusNextTabStop.
struct TabWalk {
  std::vector<Control*> order;  // every control met, in walk order
};

// True when control is subtree or one of its descendants; a null control gives false.
bool IsWithin(const Control* control, const Control* subtree) {
  for (const Control* c = control; c; c = c->GetParent())
    if (c == subtree) return true;
  return false;
}

// Returns null so the walk never stops early and meets every control.
Control* TabWalkProc(Control* control, void* data) {
  static_cast<TabWalk*>(data)->order.push_back(control);
  return nullptr;
}

}  // namespace

WindowInputRouter::WindowInputRouter(Window* window) : window_(window) {}

WindowInputRouter::~WindowInputRouter() {
  // The tooltip window is created lazily by ShowTooltip and destroyed here only if it is still a
  // window.
  if (tooltip_ && ::IsWindow(tooltip_)) ::DestroyWindow(tooltip_);
}

// Returns true for every input message it knows, even when no control took it, and the caller then
// stops there. It returns false only for other messages. handled and *result carry the answer.
bool WindowInputRouter::Route(UINT message, WPARAM wparam, LPARAM lparam, bool& handled,
                              LRESULT* result) {
  CHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  *result = 0;
  switch (message) {
    case WM_KILLFOCUS:
      OnKillFocusMessage(wparam, lparam);
      return true;
    case WM_SETCURSOR:
      *result = OnSetCursor(wparam, lparam, handled);
      return true;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
      *result = OnKeyMessage(message, wparam, lparam, handled);
      return true;
    case WM_CONTEXTMENU:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MOUSEWHEEL:
      *result = OnMouseMessage(message, wparam, lparam, handled);
      return true;
    case WM_TOUCH:
      *result = OnTouch(wparam, lparam, handled);
      return true;
    case WM_MOUSEHOVER:
      OnMouseHoverMessage(lparam, handled);
      return true;
    case WM_MOUSELEAVE:
      OnMouseLeaveMessage();
      return true;
    case kWmRecheckHover:
      RecheckHover();
      return true;
    default:
      if (!IsPointerMessage(message)) return false;
      *result = OnPointer(message, wparam, lparam, handled);
      return true;
  }
}

void WindowInputRouter::Reset() {
  // Forgets every tracked control at once; tooltip_owner_ is left as it is.
  focus_ = key_down_ = hover_candidate_ = hover_ = pressed_ = touch_ = pointer_ = nullptr;
}

void WindowInputRouter::OnControlRemoved(Control* control) {
  // Called before a control goes away, so that no field keeps a dangling pointer.
  for (Control** field : {&key_down_, &hover_, &hover_candidate_, &pressed_, &touch_, &pointer_,
                          &focus_, &tooltip_owner_}) {
    if (*field == control) *field = nullptr;
  }
}

bool WindowInputRouter::OnWindowHidden() {
  // With nothing hovered and no tracking, there is nothing to undo.
  if (!hover_ && !mouse_tracking_) return true;
  // A hidden window gets no mouse leave: without this, its hovered control
  // would keep its hot look (and tooltip) when shown again.
  std::weak_ptr<base::WeakFlag> alive = window_->GetWeakFlag();
  TRACKMOUSEEVENT cancel = {sizeof(cancel), TME_CANCEL | TME_HOVER | TME_LEAVE,
                            window_->GetHWND(), 0};
  ::TrackMouseEvent(&cancel);
  // Set to true so that OnMouseLeaveMessage sends its synthetic move, which clears the hover.
  mouse_tracking_ = true;
  OnMouseLeaveMessage();
  // False tells the caller that the window died during the leave.
  return !alive.expired();
}

bool WindowInputRouter::LetGoOf(Control* subtree) {
  std::weak_ptr<base::WeakFlag> alive = window_->GetWeakFlag();
  // A hover candidate is dropped quietly; only the actual hover gets a leave event.
  if (IsWithin(hover_candidate_, subtree)) hover_candidate_ = nullptr;
  if (hover_ && IsWithin(hover_, subtree)) {
    // Forgotten first, so that the leave takes the hot look off its
    // ancestors in the subtree too.
    Control* left = hover_;
    hover_ = nullptr;
    HideTooltip();
    if (!Send(left, kEventMouseLeave, 0, 0, last_mouse_pos_)) return false;
  }
  // Focus inside the subtree is dropped, which sends the kill-focus events.
  if (focus_ && IsWithin(focus_, subtree)) SetFocusControl(nullptr);
  return !alive.expired();
}

bool WindowInputRouter::NotifyFocusOfSize() {
  // The focused control learns of the resize. False comes only when the window died, and WM_SIZE
  // then skips arranging.
  return !focus_ || Send(focus_, kEventWindowSize, 0, 0, UiPoint{0, 0}, false);
}

LRESULT WindowInputRouter::OnSetCursor(WPARAM wparam, LPARAM lparam, bool& handled) {
  // Only the client area is handled; non-client cursors stay with the default path.
  if (LOWORD(lparam) != HTCLIENT) return 0;
  // While a press, touch or pointer holds the input, the cursor is left unchanged and the message
  // is swallowed.
  if (pressed_ || touch_ || pointer_) {
    handled = true;
    return 0;
  }
  POINT pt;
  ::GetCursorPos(&pt);
  ::ScreenToClient(window_->GetHWND(), &pt);
  last_mouse_pos_ = UiPoint{pt.x, pt.y};
  Control* target = window_->FindControlAt(last_mouse_pos_);
  if (!target) return 0;
  handled = true;
  Send(target, kEventSetCursor, wparam, lparam, last_mouse_pos_);
  return 0;
}

// Returns false when a handler destroyed the window, and callers must then stop touching members.
// With replace_zero_point, (0,0) stands for no point and the last mouse position is sent instead.
bool WindowInputRouter::Send(Control* target, int type, WPARAM wparam, LPARAM lparam,
                             UiPoint pt, bool replace_zero_point, wchar_t key, float pressure) {
  std::weak_ptr<base::WeakFlag> alive = window_->GetWeakFlag();
  EventArgs args;
  args.type = type;
  args.sender = target;
  args.time_stamp = ::GetTickCount();
  args.mouse_point = pt;
  if (replace_zero_point && pt.x == 0 && pt.y == 0) args.mouse_point = last_mouse_pos_;
  args.key = key;
  args.wparam = wparam;
  args.lparam = lparam;
  args.pressure = pressure;
  target->SendEvent(args);
  return !alive.expired();
}

Control* WindowInputRouter::OwnTargetAt(UiPoint pt) {
  Control* target = window_->FindControlAt(pt);
  // A control that belongs to another window is not a target.
  return target && target->GetWindow() == window_ ? target : nullptr;
}

// Returns false, leaving the hover unchanged, when the point lies over another window's control.
// Otherwise it sends a leave to the old hover and an enter to the new one. *alive turns false if a
// handler destroyed the window, and true is still returned.
bool WindowInputRouter::UpdateHover(UiPoint pt, WPARAM wparam, LPARAM lparam, bool* alive) {
  *alive = true;
  hover_candidate_ = window_->FindControlAt(pt);
  if (hover_candidate_ && hover_candidate_->GetWindow() != window_) return false;
  if (hover_ && hover_ != hover_candidate_) {
    // hover_ is cleared only after the leave was sent, and only if the window survived it.
    if (!(*alive = Send(hover_, kEventMouseLeave, 0, 0, pt))) return true;
    hover_ = nullptr;
    HideTooltip();
  }
  if (hover_candidate_ && hover_candidate_ != hover_) {
    Control* entered = hover_candidate_;
    if (!(*alive = Send(entered, kEventMouseEnter, wparam, lparam, pt))) return true;
    hover_ = entered;
  }
  return true;
}

void WindowInputRouter::OnControlHidden(Control* control) {
  // At most one recheck is pending at a time. A hide outside the hovered control's parent chain is
  // ignored.
  if (hover_recheck_posted_ || !hover_ || !::IsWindow(window_->GetHWND())) return;
  for (Control* c = hover_; c; c = c->GetParent()) {
    if (c == control) {
      // Posted: the hide may come from inside the hovered control's own handler.
      hover_recheck_posted_ = ::PostMessageW(window_->GetHWND(), kWmRecheckHover, 0, 0) != FALSE;
      return;
    }
  }
}

void WindowInputRouter::RecheckHover() {
  hover_recheck_posted_ = false;
  // No recheck while nothing is hovered, or while a press, touch or pointer holds the input.
  if (!hover_ || pressed_ || touch_ || pointer_) return;
  // The mouse has not moved since its last message here (a move or a leave
  // would have come first): what lies under that point now is hovered.
  const UiPoint pt = ::IsWindowVisible(window_->GetHWND()) ? last_mouse_pos_ : UiPoint{-1, -1};
  bool alive = true;
  UpdateHover(pt, 0, 0, &alive);
}

void WindowInputRouter::OnKillFocusMessage(WPARAM wparam, LPARAM lparam) {
  last_mouse_pos_ = PointFromLParam(lparam);
  // The capture is checked in the order pointer, touch, then mouse press. It gets a button-up only
  // if it asks for one on focus loss.
  Control* target = pointer_ ? pointer_ : touch_ ? touch_ : pressed_;
  if (!target || !target->IsButtonUpOnKillFocus()) return;
  ::ReleaseCapture();
  mouse_captured_ = false;
  if (!Send(target, kEventButtonUp, wparam, lparam, last_mouse_pos_)) return;
  // All three captures are cleared together, and only if the window survived.
  pressed_ = touch_ = pointer_ = nullptr;
}

void WindowInputRouter::OnClose() {
  const UiPoint none{0, 0};
  // Order: a leave for the hover, a button-up for each capture, then focus is dropped and keyboard
  // focus goes to the owner. A handler that destroys the window ends the sequence.
  if (hover_ && !Send(hover_, kEventMouseLeave, 0, 0, none, false)) return;
  for (Control* capture : {pressed_, touch_, pointer_}) {
    if (capture && !Send(capture, kEventButtonUp, 0, 0, none, false)) return;
  }
  SetFocusControl(nullptr);
  if (HWND owner = ::GetWindow(window_->GetHWND(), GW_OWNER)) ::SetFocus(owner);
}

LRESULT WindowInputRouter::OnKeyMessage(UINT message, WPARAM wparam, LPARAM lparam,
                                        bool& handled) {
  // Low 16 bits of wparam, passed with the event as its key or character.
  const wchar_t key = static_cast<wchar_t>(wparam & 0xFFFF);
  const UiPoint none{0, 0};
  switch (message) {
    case WM_KEYDOWN:
      if (!focus_) return 0;
      // Tab moves focus unless the focused control is visible, enabled and wants tabs. GetKeyState
      // is negative while Shift is down, so >= 0 means forward.
      if (wparam == VK_TAB && !(focus_->IsVisible() && focus_->IsEnabled() &&
                                focus_->IsWantTab())) {
        FocusNextTabStop(::GetKeyState(VK_SHIFT) >= 0);
        return 1;
      }
      // Remembers which control got the key-down, so the matching key-up reaches it even if focus
      // moves in between.
      key_down_ = focus_;
      Send(focus_, kEventKeyDown, wparam, lparam, none, true, key);
      return 0;
    case WM_KEYUP: {
      if (!key_down_) return 0;
      if (!Send(key_down_, kEventKeyUp, wparam, lparam, none, true, key)) return 0;
      key_down_ = nullptr;
      return 0;
    }
    case WM_CHAR:
      if (focus_) Send(focus_, kEventChar, wparam, lparam, none, true, key);
      return 0;
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
      if (focus_) {
        Send(focus_,
             message == WM_IME_STARTCOMPOSITION ? kEventImeStartComposition
                                                : kEventImeEndComposition,
             wparam, lparam, none, true, key);
      }
      return 0;
  }
  return 0;
}

LRESULT WindowInputRouter::OnMouseMessage(UINT message, WPARAM wparam, LPARAM lparam,
                                          bool& handled) {
  // Moves and presses are ignored while a touch or pointer gesture is in progress; button-ups are
  // still processed.
  const bool busy = touch_ || pointer_;
  UiPoint pt = PointFromLParam(lparam);
  switch (message) {
    case WM_MOUSEMOVE:
      if (!busy) OnMouseMove(pt, wparam, lparam);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
      if (!busy) OnButtonDown(message, pt, wparam, lparam);
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      last_mouse_pos_ = pt;
      ::ReleaseCapture();
      mouse_captured_ = false;
      // Capture is released even when no control was pressed.
      if (!pressed_) return 0;
      Control* target = pressed_;
      const bool left = message == WM_LBUTTONUP;
      if (!Send(target, left ? kEventButtonUp : kEventRButtonUp, wparam, lparam, pt)) return 0;
      // After a right button the control waits for the context menu.
      if (left && pressed_ == target) pressed_ = nullptr;
      return 0;
    }
    case WM_CONTEXTMENU: {
      if (!pressed_) return 0;
      // WM_CONTEXTMENU and WM_MOUSEWHEEL carry screen coordinates, which are converted before hit
      // testing.
      POINT screen{pt.x, pt.y};
      ::ScreenToClient(window_->GetHWND(), &screen);
      last_mouse_pos_ = UiPoint{screen.x, screen.y};
      ::ReleaseCapture();
      mouse_captured_ = false;
      Control* target = pressed_;
      if (!Send(target, kEventInternalMenu, wparam, reinterpret_cast<LPARAM>(target),
                last_mouse_pos_)) {
        return 0;
      }
      if (pressed_ == target) pressed_ = nullptr;
      return 0;
    }
    case WM_MOUSEWHEEL: {
      POINT screen{pt.x, pt.y};
      ::ScreenToClient(window_->GetHWND(), &screen);
      last_mouse_pos_ = UiPoint{screen.x, screen.y};
      Control* target = OwnTargetAt(last_mouse_pos_);
      if (!target) return 0;
      const int delta = GET_WHEEL_DELTA_WPARAM(wparam);
      // The signed wheel delta, for example 120 or -120, travels in wparam. The (0,0) point is
      // passed without replacement.
      Send(target, kEventScrollWheel, static_cast<WPARAM>(delta), lparam, UiPoint{0, 0}, false);
      return 0;
    }
  }
  return 0;
}

void WindowInputRouter::OnMouseMove(UiPoint pt, WPARAM wparam, LPARAM lparam) {
  // Tracking for hover and leave is re-armed on the first move after a hover or leave message
  // cleared mouse_tracking_.
  if (!mouse_tracking_) {
    TRACKMOUSEEVENT track = {sizeof(track), TME_HOVER | TME_LEAVE, window_->GetHWND(),
                             kDefaultHoverMillis};
    if (tooltip_)
      track.dwHoverTime =
          static_cast<DWORD>(::SendMessageW(tooltip_, TTM_GETDELAYTIME, TTDT_INITIAL, 0));
    ::TrackMouseEvent(&track);
    mouse_tracking_ = true;
  }
  last_mouse_pos_ = pt;
  bool alive = true;
  // Stops when the point is over another window's control, or when the window died.
  if (!UpdateHover(pt, wparam, lparam, &alive) || !alive) return;
  // A pressed control receives every move, as in a drag; otherwise the control under the mouse
  // does.
  Control* target = pressed_ ? pressed_ : hover_candidate_;
  if (target) Send(target, kEventMouseMove, wparam, lparam, pt);
}

void WindowInputRouter::OnButtonDown(UINT message, UiPoint pt, WPARAM wparam, LPARAM lparam) {
  ::SetFocus(window_->GetHWND());
  last_mouse_pos_ = pt;
  Control* target = OwnTargetAt(pt);
  if (!target) return;
  pressed_ = target;
  std::weak_ptr<base::WeakFlag> alive = window_->GetWeakFlag();
  // A double click does not move the focus.
  if (message != WM_LBUTTONDBLCLK) target->SetFocus();
  // The focus change may have removed the control.
  if (alive.expired() || pressed_ != target) return;
  ::SetCapture(window_->GetHWND());
  mouse_captured_ = true;
  // WM_LBUTTONDBLCLK is the remaining case and becomes kEventInternalDoubleClick.
  const int type = message == WM_LBUTTONDOWN   ? kEventButtonDown
                   : message == WM_RBUTTONDOWN ? kEventRButtonDown
                                               : kEventInternalDoubleClick;
  Send(target, type, wparam, lparam, pt);
}

LRESULT WindowInputRouter::OnTouch(WPARAM wparam, LPARAM lparam, bool& handled) {
  const User32Functions& user32 = User32Functions::Get();
  // Touch is skipped when the system lacks the touch functions.
  if (!user32.get_touch_input_info || !user32.close_touch_input_handle) return 0;
  const UINT count = LOWORD(wparam);
  if (count == 0) return 0;
  HANDLE input = reinterpret_cast<HANDLE>(lparam);
  std::vector<TOUCHINPUT> records(count);
  // Only the first record is used; a record with ID 0 is ignored.
  if (!user32.get_touch_input_info(input, count, records.data(), sizeof(TOUCHINPUT)) ||
      records[0].dwID == 0) {
    return 0;
  }
  const TOUCHINPUT& touch = records[0];
  // Touch coordinates are in hundredths of a pixel, so 12345 becomes 123.
  POINT client{touch.x / 100, touch.y / 100};
  ::ScreenToClient(window_->GetHWND(), &client);
  const UiPoint pt{client.x, client.y};
  std::weak_ptr<base::WeakFlag> alive = window_->GetWeakFlag();

  if (touch.dwFlags & TOUCHEVENTF_DOWN) {
    // A touch-down is ignored while a mouse press or a pointer holds the input.
    if (pressed_ || pointer_) return 0;
    ::SetFocus(window_->GetHWND());
    last_touch_pos_ = pt;
    Control* target = OwnTargetAt(pt);
    if (!target) return 0;
    touch_ = target;
    target->SetFocus();
    if (alive.expired() || touch_ != target) return 0;
    ::SetCapture(window_->GetHWND());
    mouse_captured_ = true;
    if (!Send(target, kEventTouchDown, 0, lparam, pt)) return 0;
  } else if (touch.dwFlags & TOUCHEVENTF_MOVE) {
    // Moves are ignored while other input holds it, or when the pixel position did not change.
    if (pressed_ || pointer_ || pt == last_touch_pos_) return 0;
    last_touch_pos_ = pt;
    bool still = true;
    // touch_ is checked again after UpdateHover, because its handlers can clear it.
    if (touch_ && UpdateHover(pt, 0, 0, &still) && still && touch_) {
      if (!Send(touch_, kEventTouchMove, 0, 0, pt)) return 0;
    }
    if (!still) return 0;
  } else if (touch.dwFlags & TOUCHEVENTF_UP) {
    last_touch_pos_ = pt;
    ::ReleaseCapture();
    mouse_captured_ = false;
    if (touch_) {
      Control* target = touch_;
      if (!Send(target, kEventTouchUp, 0, lparam, pt)) return 0;
      touch_ = nullptr;
    }
  }
  // Closes the touch input handle once the record has been handled.
  user32.close_touch_input_handle(input);
  return 0;
}

LRESULT WindowInputRouter::OnPointer(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) {
  // Pointer messages are ignored unless pointer input was enabled.
  if (!pointer_input_enabled_) return 0;
  // Non-primary contacts are swallowed without any event.
  if (!(HIWORD(wparam) & kPointerPrimaryFlag)) {
    handled = true;
    return 0;
  }
  const User32Functions& user32 = User32Functions::Get();
  const UINT32 id = LOWORD(wparam);
  DWORD type = 0;
  if (!user32.get_pointer_type || !user32.get_pointer_type(id, &type)) return 0;
  POINT raw{};
  UINT32 pressure = 0;
  // Only touch and pen pointers are used; the raw pixel location and pressure come from their info
  // records.
  if (type == PT_TOUCH) {
    POINTER_TOUCH_INFO info = {};
    if (!user32.get_pointer_touch_info || !user32.get_pointer_touch_info(id, &info)) return 0;
    raw = info.pointerInfo.ptPixelLocationRaw;
    pressure = info.pressure;
  } else if (type == PT_PEN) {
    POINTER_PEN_INFO info = {};
    if (!user32.get_pointer_pen_info || !user32.get_pointer_pen_info(id, &info)) return 0;
    raw = info.pointerInfo.ptPixelLocationRaw;
    pressure = info.pressure;
  } else {
    return 0;
  }
  ::ScreenToClient(window_->GetHWND(), &raw);
  const UiPoint pt{raw.x, raw.y};
  const float force = pressure * kPressureScale;

  switch (message) {
    case WM_POINTERDOWN: {
      // While a mouse press or a touch holds the input, pointer downs are swallowed.
      if (pressed_ || touch_) {
        handled = true;
        return 0;
      }
      ::SetFocus(window_->GetHWND());
      last_mouse_pos_ = pt;
      Control* target = OwnTargetAt(pt);
      if (!target) return 0;
      pointer_ = target;
      std::weak_ptr<base::WeakFlag> alive = window_->GetWeakFlag();
      target->SetFocus();
      if (alive.expired() || pointer_ != target) return 0;
      ::SetCapture(window_->GetHWND());
      mouse_captured_ = true;
      if (!Send(target, kEventPointerDown, 0, lparam, pt, true, 0, force)) return 0;
      break;
    }
    case WM_POINTERUPDATE: {
      // While a mouse press or a touch holds the input, pointer updates are swallowed.
      if (pressed_ || touch_) {
        handled = true;
        return 0;
      }
      last_mouse_pos_ = pt;
      bool alive = true;
      // Moves are sent only while a pointer press is active. pointer_ is checked again because
      // hover handlers may clear it.
      if (!pointer_ || !UpdateHover(pt, 0, 0, &alive) || !alive || !pointer_) return 0;
      if (!Send(pointer_, kEventPointerMove, 0, 0, pt, true, 0, force)) return 0;
      break;
    }
    // Up, leave and capture-changed all end the press.
    default: {
      last_mouse_pos_ = pt;
      ::ReleaseCapture();
      mouse_captured_ = false;
      if (pointer_) {
        Control* target = pointer_;
        if (!Send(target, kEventPointerUp, 0, lparam, pt, true, 0, force)) return 0;
        pointer_ = nullptr;
      }
      break;
    }
  }
  // The message is marked handled only while the pressed control asks to receive pointer input.
  if (pointer_ && pointer_->IsReceivePointer()) handled = true;
  return 0;
}

void WindowInputRouter::SetFocusControl(Control* control) {
  CHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  const HWND hwnd = window_->GetHWND();
  // When a different, non-null control is to be focused, the window takes keyboard focus first.
  if (hwnd && ::GetFocus() != hwnd && control != focus_ && control) ::SetFocus(hwnd);
  if (control == focus_) return;
  std::weak_ptr<base::WeakFlag> alive = window_->GetWeakFlag();
  if (focus_) {
    // The old focus first gets the internal kill-focus. If it is still focused, focus_ is cleared
    // and it then gets the public kill-focus. Handlers may move focus in between.
    focus_->SendEventArgs(kEventInternalKillFocus);
    if (alive.expired()) return;
    if (Control* still = focus_) {
      focus_ = nullptr;
      still->SendEventArgs(kEventKillFocus, 0, 0, 0, last_mouse_pos_);
      if (alive.expired()) return;
    }
  }
  // A null, foreign, hidden or disabled control leaves nothing focused.
  if (!control || control->GetWindow() != window_ || !control->IsVisible() ||
      !control->IsEnabled()) {
    return;
  }
  focus_ = control;
  control->SendEventArgs(kEventInternalSetFocus);
  if (alive.expired()) return;
  // focus_ is checked again because the internal set-focus handler may have changed it.
  if (focus_) focus_->SendEventArgs(kEventSetFocus, 0, 0, 0, last_mouse_pos_);
}

bool WindowInputRouter::FocusNextTabStop(bool forward) {
  // While an arrange is pending, a forward Tab only repaints and moves no focus.
  if (window_->GetPainter().IsArrangePending() && forward) {
    if (window_->GetHWND()) ::InvalidateRect(window_->GetHWND(), nullptr, FALSE);
    return true;
  }
  TabWalk walk;
  if (Control* root = window_->GetRoot())
    root->FindControl(TabWalkProc, &walk, kFindVisible | kFindEnabled | kFindMeFirst);
  const std::vector<Control*>& order = walk.order;
  auto is_stop = [](Control* c) { return c->IsTabStop(); };
  auto start = focus_ ? std::find(order.begin(), order.end(), focus_) : order.end();
  const auto first = std::find_if(order.begin(), order.end(), is_stop);
  Control* next = nullptr;
  if (forward) {
    // Forward picks the next stop after the focused control and wraps to the first. For example,
    // with stops A, B, C: focus B gives C, and focus C gives A. With no focus, or focus outside
    // the walk, the first stop is picked.
    auto after = start == order.end() ? order.end() : std::find_if(start + 1, order.end(), is_stop);
    if (after != order.end())
      next = *after;
    else if (first != order.end())
      next = *first;
  } else if (!focus_) {
    // Backward without focus also picks the first stop.
    if (first != order.end()) next = *first;
  } else {
    // Backward: the last stop before the focused control, else (also for a
    // focused control the walk did not meet) the last stop of all.
    auto end = start == order.end() ? order.end() : start;
    auto before = std::find_if(std::make_reverse_iterator(end), order.rend(), is_stop);
    if (before == order.rend())
      before = std::find_if(order.rbegin(), order.rend(), is_stop);
    if (before != order.rend()) next = *before;
  }
  if (next) SetFocusControl(next);
  return true;
}

void WindowInputRouter::OnMouseHoverMessage(LPARAM lparam, bool& handled) {
  // A hover message ends the system's hover tracking, so the next move re-arms it.
  mouse_tracking_ = false;
  // Client coordinates, sign-extended from each 16-bit half.
  const UiPoint pt{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  Control* target = window_->FindControlAt(pt);
  if (!target) return;
  handled = true;
  std::weak_ptr<base::WeakFlag> alive = window_->GetWeakFlag();
  if (hover_) {
    hover_->SendEventArgs(kEventMouseHover);
    if (alive.expired()) return;
    // The handler may have removed the control.
    target = window_->FindControlAt(pt);
    if (!target) return;
  }
  // The tooltip goes to the control under the point, which may differ from hover_.
  ShowTooltip(target);
}

void WindowInputRouter::OnToolTipChanged(Control* control) {
  // Wine's tooltip takes a new text for its tool (TTM_UPDATETIPTEXTW) but
  // keeps drawing the old one until it is shown again.
  if (control && control == tooltip_owner_ && tooltip_ && ::IsWindowVisible(tooltip_))
    ShowTooltip(control);
}

void WindowInputRouter::HideTooltip() {
  tooltip_owner_ = nullptr;
  // Deactivates the tracking tooltip; the stored tool info is reused.
  if (tooltip_) ::SendMessageW(tooltip_, TTM_TRACKACTIVATE, FALSE, LPARAM(&tooltip_info_));
}

void WindowInputRouter::ShowTooltip(Control* target) {
  tooltip_owner_ = target;
  // Text is kept in a member so that lpszText stays valid while the tooltip uses it.
  tooltip_text_ = target->GetToolTipText();
  const UiRect pos = target->GetPos();
  tooltip_info_ = {};
  tooltip_info_.cbSize = sizeof(TOOLINFOW);
  tooltip_info_.uFlags = TTF_IDISHWND;
  tooltip_info_.hwnd = window_->GetHWND();
  // One tool, identified by the window handle, serves every control; its rect is set to the
  // target's position.
  tooltip_info_.uId = reinterpret_cast<UINT_PTR>(window_->GetHWND());
  tooltip_info_.hinst = ::GetModuleHandleW(nullptr);
  tooltip_info_.lpszText = const_cast<wchar_t*>(tooltip_text_.c_str());
  tooltip_info_.rect = RECT{pos.left, pos.top, pos.right, pos.bottom};
  // Created on first use with the window as owner; the tool is added only then.
  if (!tooltip_) {
    tooltip_ = ::CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr,
                                 WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_->GetHWND(),
                                 nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tooltip_info_));
    ::SendMessageW(tooltip_, TTM_SETDELAYTIME, TTDT_INITIAL, kTooltipDelayMillis);
  }
  ::SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, target->GetToolTipWidth());
  ::SendMessageW(tooltip_, TTM_SETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tooltip_info_));
  ::SendMessageW(tooltip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tooltip_info_));
}

void WindowInputRouter::OnMouseLeaveMessage() {
  HideTooltip();
  // After a WM_MOUSEHOVER the tracking flag is down until the next move, but
  // the system's leave tracking is still on: a mouse that rested and then
  // left at once must still take the hover (and its highlight) along.
  if (mouse_tracking_ || hover_) {
    std::weak_ptr<base::WeakFlag> alive = window_->GetWeakFlag();
    ::SendMessageW(window_->GetHWND(), WM_MOUSEMOVE, 0, static_cast<LPARAM>(-1));
    if (alive.expired()) return;
  }
  // Cleared last, so the next real move re-arms tracking.
  mouse_tracking_ = false;
}

}  // namespace ui
