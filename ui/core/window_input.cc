// The dispatcher of ui::Window: message filters first, then the window's
// own messages (size, paint, show, close, notifications reflected to the
// child that sent them, deferred deletion); input goes to the window's
// input router.
//
// Any handler may destroy the window (and with it the tree): every step
// after an event checks that the window is still alive, and controls
// deleted meanwhile wait for the end of the message.
#include <memory>
#include <vector>

#include "ui/core/control.h"
#include "ui/core/event_dispatch.h"
#include "ui/core/window.h"

namespace ui {

LRESULT Window::RouteMessage(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) {
  CHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // Controls deleted by any handler of this message wait for its end.
  EventDispatchScope dispatch;
  std::weak_ptr<base::WeakFlag> alive = GetWeakFlag();
  handled = false;
  // Noted here, even when a filter keeps the message from its handler.
  if (message == WM_DISPLAYCHANGE) painter_.OnDisplayChanged();

  const std::vector<IUIMessageFilter*> filters = filters_;
  for (IUIMessageFilter* filter : filters) {
    bool filtered = false;
    LRESULT result = filter->FilterMessage(message, wparam, lparam, filtered);
    if (alive.expired()) {
      handled = true;
      return result;
    }
    if (filtered && message != WM_MOUSEMOVE) {
      handled = true;
      return result;
    }
  }
  LRESULT result = 0;
  if (input_.Route(message, wparam, lparam, handled, &result)) return result;
  return OnWindowMessage(message, wparam, lparam, handled);
}

LRESULT Window::OnWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) {
  switch (message) {
    case WM_SIZE:
      if (!input_.NotifyFocusOfSize()) break;
      if (root_) root_->Arrange();
      OnShadowSize(wparam);
      handled = true;
      return 0;
    case WM_PAINT:
      painter_.Paint();
      handled = true;
      return 0;
    case WM_SHOWWINDOW:
      if (wparam) painter_.OnShown();
      if (!wparam && !input_.OnWindowHidden()) return 0;
      break;
    case WM_CLOSE:
      input_.OnClose();
      return 0;
    case WM_ERASEBKGND:
      handled = true;
      return 1;
    case WM_NOTIFY: {
      if (lparam == 0) {
        handled = true;
        return 0;
      }
      const NMHDR* header = reinterpret_cast<const NMHDR*>(lparam);
      ::SendMessageW(header->hwndFrom, message + kReflectedMessageOffset, wparam, lparam);
      return 0;
    }
    case WM_COMMAND:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      if (lparam == 0) return 0;
      handled = true;
      return ::SendMessageW(reinterpret_cast<HWND>(lparam), message + kReflectedMessageOffset,
                            wparam, lparam);
    case kWmDeleteDeferred:
      DeleteDeferredControls();
      return 0;
  }
  return 0;
}

}  // namespace ui
