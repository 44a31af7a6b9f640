#include "channel/channel_input.h"

#include <windows.h>

#include <cstring>

#include "base/thread/thread_registry.h"
#include "base/util/text_convert.h"
#include "channel/test_channel.h"
#include "ui/controls/scrollable_box.h"
#include "ui/core/box.h"
#include "ui/core/window.h"

namespace {

Json::Value Ok() {
  Json::Value reply(Json::objectValue);
  reply["ok"] = true;
  return reply;
}

// The enabled framework window of the request; null and *error when none.
ui::Window* InputWindow(const Json::Value& request, Json::Value* error) {
  HWND hwnd = HandleOf(request["hwnd"]);
  ui::Window* window = ::IsWindow(hwnd) ? ui::Window::FromHWND(hwnd) : nullptr;
  if (!window) {
    *error = ChannelError("no framework window with that handle");
    return nullptr;
  }
  if (!::IsWindowEnabled(hwnd)) {
    *error = ChannelError("the window is disabled: the system would not deliver the input");
    return nullptr;
  }
  return window;
}

// Puts the text on the clipboard and leaves it open for `owner`: while it is
// open, no other program (another test's, on the same display) can replace
// the text, and the owner's own control may still open it to read.
bool PutClipboardTextAndHold(HWND owner, const std::wstring& text) {
  if (!::OpenClipboard(owner)) return false;
  ::EmptyClipboard();
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
  bool put = false;
  if (block) {
    std::memcpy(::GlobalLock(block), text.c_str(), bytes);
    ::GlobalUnlock(block);
    put = ::SetClipboardData(CF_UNICODETEXT, block) != nullptr;
    if (!put) ::GlobalFree(block);
  }
  if (!put) ::CloseClipboard();
  return put;
}

void SetKeyDown(int key, bool down) {
  BYTE state[256];
  ::GetKeyboardState(state);
  state[key] = down ? 0x80 : 0;
  ::SetKeyboardState(state);
}

// Each character as WM_CHAR, posted in order.
Json::Value Type(const Json::Value& request) {
  Json::Value error;
  ui::Window* window = InputWindow(request, &error);
  if (!window) return error;
  for (wchar_t c : WideOf(request["text"])) ::PostMessageW(window->GetHWND(), WM_CHAR, c, 1);
  return Ok();
}

// The text on the clipboard, then Ctrl+V to the focused control, with the
// clipboard held open by the window in between: another prefix's program on
// the same display could otherwise replace the text before it is read.
Json::Value Paste(const Json::Value& request) {
  Json::Value error;
  ui::Window* window = InputWindow(request, &error);
  if (!window) return error;
  HWND hwnd = window->GetHWND();
  if (!PutClipboardTextAndHold(hwnd, WideOf(request["text"])))
    return ChannelError("the clipboard refused the text");
  SetKeyDown(VK_CONTROL, true);
  const UINT scan = ::MapVirtualKeyW('V', MAPVK_VK_TO_VSC);
  ::SendMessageW(hwnd, WM_KEYDOWN, 'V', 1 | (scan << 16));
  ::SendMessageW(hwnd, WM_KEYUP, 'V', 1 | (scan << 16) | (3u << 30));
  SetKeyDown(VK_CONTROL, false);
  // The control's paste closed it after reading; a control that did not
  // paste left it open.
  if (::GetOpenClipboardWindow() == hwnd) ::CloseClipboard();
  return Ok();
}

// WM_MOUSEWHEEL over the named control (or the point); "delta" as the
// wheel gives it (negative scrolls down).
Json::Value Wheel(const Json::Value& request) {
  Json::Value error;
  ui::Window* window = InputWindow(request, &error);
  if (!window) return error;
  POINT point;
  if (!RequestPoint(window, request, "wheel", &point, &error)) return error;
  ::ClientToScreen(window->GetHWND(), &point);
  const int delta = request["delta"].isInt() ? request["delta"].asInt() : -WHEEL_DELTA;
  ::PostMessageW(window->GetHWND(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)),
                 MAKELPARAM(point.x, point.y));
  return Ok();
}

// The mouse resting on the named control or point: the pointer there, then
// WM_MOUSEMOVE and the WM_MOUSEHOVER the system sends when it has rested.
Json::Value Hover(const Json::Value& request) {
  Json::Value error;
  ui::Window* window = InputWindow(request, &error);
  if (!window) return error;
  POINT at;
  if (!RequestPoint(window, request, "hover", &at, &error)) return error;
  PointerTo(window->GetHWND(), at);
  const LPARAM point = MAKELPARAM(at.x, at.y);
  ::PostMessageW(window->GetHWND(), WM_MOUSEMOVE, 0, point);
  ::PostMessageW(window->GetHWND(), WM_MOUSEHOVER, 0, point);
  return Ok();
}

// The mouse gone from the window: the pointer taken to the screen's far
// corner, where no test's window lies, and the WM_MOUSELEAVE the system sends.
Json::Value Leave(const Json::Value& request) {
  HWND hwnd = HandleOf(request["hwnd"]);
  if (!::IsWindow(hwnd)) return ChannelError("no window with that handle");
  PointerToScreen(
      POINT{::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1});
  ::PostMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
  return Ok();
}

// What the window's tooltip shows: "shown" and its "text", the text the
// tooltip window draws (its tool's text may be newer than what it draws).
Json::Value ToolTip(const Json::Value& request) {
  HWND hwnd = HandleOf(request["hwnd"]);
  ui::Window* window = ::IsWindow(hwnd) ? ui::Window::FromHWND(hwnd) : nullptr;
  if (!window) return ChannelError("no framework window with that handle");
  Json::Value reply = Ok();
  HWND tip = window->GetTooltipWindow();
  reply["shown"] = tip && ::IsWindowVisible(tip) != FALSE;
  wchar_t text[512] = {};
  if (tip) ::SendMessageW(tip, WM_GETTEXT, sizeof(text) / sizeof(text[0]), reinterpret_cast<LPARAM>(text));
  reply["text"] = base::WideToUtf8(text);
  return reply;
}

// The UI thread stops, as on a machine too loaded to give it the processor,
// until the test sets the event "release" (or "bound" milliseconds pass):
// input made meanwhile waits in its queue. The event "held" is set once it
// has stopped.
Json::Value Hold(const Json::Value& request) {
  HANDLE release = ::OpenEventW(SYNCHRONIZE, FALSE, WideOf(request["release"]).c_str());
  HANDLE held = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, WideOf(request["held"]).c_str());
  if (!release || !held) {
    if (release) ::CloseHandle(release);
    if (held) ::CloseHandle(held);
    return ChannelError("no events of those names");
  }
  const DWORD bound = request["bound"].isUInt() ? request["bound"].asUInt() : 0;
  base::ThreadRegistry::Post(base::kUiThreadId, [release, held, bound] {
    ::SetEvent(held);
    ::WaitForSingleObject(release, bound);
    ::CloseHandle(release);
    ::CloseHandle(held);
  });
  return Ok();
}

}  // namespace

bool RequestPoint(ui::Window* window, const Json::Value& request, const char* what, POINT* point,
                  Json::Value* error) {
  if (request["name"].isString()) {
    ui::Control* control = window->FindControlByName(WideOf(request["name"]));
    if (!control) {
      *error = ChannelError("the window has no control of that name");
      return false;
    }
    const ui::UiRect rect = VisibleRectOf(control);
    *point = POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    return true;
  }
  if (request["x"].isInt() && request["y"].isInt()) {
    *point = POINT{request["x"].asInt(), request["y"].asInt()};
    return true;
  }
  *error = ChannelError(std::string("a ") + what + " needs a control's name or a point");
  return false;
}

void PointerToScreen(POINT screen) {
  ::SetCursorPos(screen.x, screen.y);
  MSG stale;
  while (::PeekMessageW(&stale, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE | PM_QS_INPUT)) {
  }
}

void PointerTo(HWND hwnd, POINT client) {
  ::ClientToScreen(hwnd, &client);
  PointerToScreen(client);
}

ui::UiRect VisibleRectOf(ui::Control* control) {
  ui::UiRect rect = control->GetPos();
  for (ui::Box* parent = control->GetParent(); parent; parent = parent->GetParent()) {
    if (auto* scrolled = dynamic_cast<ui::ScrollableBox*>(parent)) {
      const ui::UiSize pos = scrolled->GetScrollPos();
      rect.Offset(-pos.cx, -pos.cy);
    }
  }
  return rect;
}

Json::Value HandleInputCommand(const std::string& cmd, const Json::Value& request, bool* known) {
  *known = true;
  if (cmd == "type") return Type(request);
  if (cmd == "paste") return Paste(request);
  if (cmd == "wheel") return Wheel(request);
  if (cmd == "hover") return Hover(request);
  if (cmd == "leave") return Leave(request);
  if (cmd == "tooltip") return ToolTip(request);
  if (cmd == "hold") return Hold(request);
  *known = false;
  return Json::Value();
}
