/*
 * Runs the command channel. A message-only window, whose title ends in the process id, receives
 * each request as JSON in WM_COPYDATA. Handle dispatches the request by its "cmd", and the reply
 * goes back as WM_COPYDATA to the window the request named in wparam. Handle answers its own
 * commands first, then asks the dialog, input and browser handlers in turn, each of which sets
 * known when the command is its own. Input and system commands are posted, so a reply means they
 * were queued, not handled; "delivered" reports the last engine message the UI thread has
 * finished.
 */
#include "channel/test_channel.h"

#include <memory>
#include <string>
#include <vector>

#include "app/controller/launcher_controller.h"
#include "base/thread/thread_registry.h"
#include "base/util/text_convert.h"
#include "channel/channel_browser.h"
#include "channel/channel_dialogs.h"
#include "channel/channel_input.h"
#include "channel/control_tree_json.h"
#include "channel/window_png.h"
#include "test_support/channel_names.h"
#include "ui/core/control.h"
#include "ui/core/window.h"
#include "update/states/update_engine.h"

namespace {

Json::Value Ok() {
  Json::Value reply(Json::objectValue);
  reply["ok"] = true;
  return reply;
}

// The window of the request's "hwnd", its layout brought up to date as the
// next paint would, so that rectangles are what the player sees.
ui::Window* FrameworkWindow(const Json::Value& request, Json::Value* error) {
  // The whole client area is invalidated so the forced paint below covers every control rather
  // than only a dirty part.
  HWND hwnd = HandleOf(request["hwnd"]);
  ui::Window* window = ::IsWindow(hwnd) ? ui::Window::FromHWND(hwnd) : nullptr;
  if (!window) {
    *error = ChannelError("no framework window with that handle");
    return nullptr;
  }
  ::InvalidateRect(hwnd, nullptr, FALSE);
  window->GetPainter().Paint();
  return window;
}

// EnumThreadWindows callback that appends each window and returns TRUE to keep enumerating.
BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
  return TRUE;
}

// A missing or non-numeric member reads as 0, so an absent "vk", "command", "wparam" or "message"
// becomes zero.
int64_t Int64Of(const Json::Value& value) { return value.isNumeric() ? value.asInt64() : 0; }

}  // namespace

Json::Value ChannelError(const std::string& sentence) {
  Json::Value reply(Json::objectValue);
  reply["ok"] = false;
  reply["error"] = sentence;
  return reply;
}

// Handles travel as JSON integers, as ListWindows writes them; anything else gives a null handle,
// which IsWindow rejects.
HWND HandleOf(const Json::Value& value) {
  if (!value.isNumeric()) return nullptr;
  return reinterpret_cast<HWND>(static_cast<intptr_t>(value.asInt64()));
}

// A non-string value gives an empty wide string.
std::wstring WideOf(const Json::Value& value) {
  return value.isString() ? base::Utf8ToWide(value.asString()) : std::wstring();
}

bool TestChannel::Open() {
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = &TestChannel::WindowProc;
  window_class.hInstance = ::GetModuleHandleW(nullptr);
  window_class.lpszClassName = testing_support::kChannelClass;
  ::RegisterClassW(&window_class);
  // The process id in the title gives each launcher process's channel its own name.
  const std::wstring title =
      testing_support::kChannelTitlePrefix + std::to_wstring(::GetCurrentProcessId());
  window_ = ::CreateWindowExW(0, testing_support::kChannelClass, title.c_str(), 0, 0, 0, 0, 0,
                              HWND_MESSAGE, nullptr, window_class.hInstance, nullptr);
  if (!window_) return false;
  ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return true;
}

LRESULT CALLBACK TestChannel::WindowProc(HWND window, UINT message, WPARAM wparam,
                                         LPARAM lparam) {
  auto* channel = reinterpret_cast<TestChannel*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message != WM_COPYDATA || !channel) return ::DefWindowProcW(window, message, wparam, lparam);
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
  // Copies whose dwData is not 0 are refused with FALSE and get no reply.
  if (!data || data->dwData != 0) return FALSE;
  std::string text;
  // cbData bytes are taken as they are, with no terminator needed; an empty payload fails to parse
  // and gets the error reply.
  if (data->lpData && data->cbData) text.assign(static_cast<const char*>(data->lpData), data->cbData);
  Json::Value request;
  std::string parse_error;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value reply;
  if (!reader->parse(text.data(), text.data() + text.size(), &request, &parse_error) ||
      !request.isObject()) {
    reply = ChannelError("the request is not a JSON object: " + parse_error);
  } else {
    reply = channel->Handle(request);
  }
  // wparam carries the sender's window, which receives the reply before TRUE is returned.
  channel->Reply(reinterpret_cast<HWND>(wparam), reply);
  return TRUE;
}

void TestChannel::Reply(HWND to, const Json::Value& reply) {
  // A sender window that is already gone gets no reply.
  if (!::IsWindow(to)) return;
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  const std::string text = Json::writeString(writer, reply);
  COPYDATASTRUCT data = {};
  data.dwData = 0;
  data.cbData = static_cast<DWORD>(text.size());
  // SendMessageW does not return until the receiver has handled WM_COPYDATA, so text outlives the
  // copy it points to.
  data.lpData = const_cast<char*>(text.data());
  ::SendMessageW(to, WM_COPYDATA, reinterpret_cast<WPARAM>(window_),
                 reinterpret_cast<LPARAM>(&data));
}

Json::Value TestChannel::Handle(const Json::Value& request) {
  // A missing or non-string "cmd" becomes empty and ends as an unknown command.
  const std::string cmd = request["cmd"].isString() ? request["cmd"].asString() : "";
  Json::Value error;
  if (cmd == "list") return ListWindows();
  // "click" and "move" share Click, and only "click" adds the button presses.
  if (cmd == "click" || cmd == "move") return Click(request);
  if (cmd == "key") return PostKey(request);
  if (cmd == "engine") return SetEngine(request);
  if (cmd == "delivered") {
    Json::Value reply = Ok();
    reply["message"] = static_cast<Json::Int64>(engine_messages_handled_);
    return reply;
  }
  if (cmd == "tree") {
    ui::Window* window = FrameworkWindow(request, &error);
    if (!window) return error;
    if (!window->GetRoot()) return ChannelError("the window has no controls");
    Json::Value reply = Ok();
    reply["root"] = ControlTreeJson(window->GetRoot());
    return reply;
  }
  if (cmd == "codepage") {
    Json::Value reply = Ok();
    // The process's ANSI and OEM code pages.
    reply["acp"] = static_cast<Json::UInt>(::GetACP());
    reply["oemcp"] = static_cast<Json::UInt>(::GetOEMCP());
    return reply;
  }
  if (cmd == "syscommand") {
    HWND hwnd = HandleOf(request["hwnd"]);
    if (!::IsWindow(hwnd)) return ChannelError("no window with that handle");
    ::PostMessageW(hwnd, WM_SYSCOMMAND, static_cast<WPARAM>(Int64Of(request["command"])), 0);
    return Ok();
  }
  if (cmd == "png") {
    ui::Window* window = FrameworkWindow(request, &error);
    if (!window) return error;
    std::string failure;
    if (!SaveWindowPng(window, WideOf(request["path"]), &failure)) return ChannelError(failure);
    return Ok();
  }
  // Each handler sets known only for its own commands, so the first one that claims a name answers
  // it.
  bool known = false;
  Json::Value reply = HandleDialogCommand(cmd, request, services_, &known);
  if (known) return reply;
  reply = HandleInputCommand(cmd, request, &known);
  if (known) return reply;
  reply = HandleBrowserCommand(cmd, request, services_, &known);
  if (known) return reply;
  return ChannelError("unknown command \"" + cmd + "\"");
}

Json::Value TestChannel::ListWindows() {
  std::vector<HWND> windows;
  ::EnumThreadWindows(::GetCurrentThreadId(), &CollectWindow, reinterpret_cast<LPARAM>(&windows));
  Json::Value list(Json::arrayValue);
  for (HWND hwnd : windows) {
    if (hwnd == window_) continue;
    wchar_t class_name[256] = {};
    ::GetClassNameW(hwnd, class_name, 256);
    wchar_t title[512] = {};
    ::GetWindowTextW(hwnd, title, 512);
    RECT rect = {};
    ::GetWindowRect(hwnd, &rect);
    Json::Value entry(Json::objectValue);
    // Handles are written as integers that HandleOf reads back.
    entry["hwnd"] = static_cast<Json::Int64>(reinterpret_cast<intptr_t>(hwnd));
    entry["class"] = base::WideToUtf8(class_name);
    entry["title"] = base::WideToUtf8(title);
    entry["visible"] = ::IsWindowVisible(hwnd) != FALSE;
    entry["enabled"] = ::IsWindowEnabled(hwnd) != FALSE;
    entry["owner"] =
        static_cast<Json::Int64>(reinterpret_cast<intptr_t>(::GetWindow(hwnd, GW_OWNER)));
    // "skinned" tells whether a framework window object owns the handle.
    entry["skinned"] = ui::Window::FromHWND(hwnd) != nullptr;
    Json::Value r(Json::arrayValue);
    r.append(static_cast<int>(rect.left));
    r.append(static_cast<int>(rect.top));
    r.append(static_cast<int>(rect.right));
    r.append(static_cast<int>(rect.bottom));
    entry["rect"] = r;
    list.append(entry);
  }
  Json::Value reply = Ok();
  reply["windows"] = list;
  return reply;
}

Json::Value TestChannel::Click(const Json::Value& request) {
  Json::Value error;
  ui::Window* window = FrameworkWindow(request, &error);
  if (!window) return error;
  HWND hwnd = window->GetHWND();
  if (!::IsWindowEnabled(hwnd))
    return ChannelError("the window is disabled: the system would not deliver the click");
  POINT at;
  if (!RequestPoint(window, request, "click", &at, &error)) return error;
  // The client point is packed into lparam as the mouse messages expect it.
  const LPARAM point = MAKELPARAM(at.x, at.y);
  PointerTo(hwnd, at);
  // A pointer already resting there makes no move before its button.
  if (!request["still"].asBool()) ::PostMessageW(hwnd, WM_MOUSEMOVE, 0, point);
  // The button goes down and up at the same point; the reply carries the point used, so a test
  // sees where a named control's centre fell.
  if (request["cmd"].asString() == "click") {
    ::PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, point);
    ::PostMessageW(hwnd, WM_LBUTTONUP, 0, point);
  }
  Json::Value reply = Ok();
  reply["x"] = static_cast<int>(at.x);
  reply["y"] = static_cast<int>(at.y);
  return reply;
}

Json::Value TestChannel::PostKey(const Json::Value& request) {
  HWND hwnd = HandleOf(request["hwnd"]);
  if (!::IsWindow(hwnd)) return ChannelError("no window with that handle");
  if (!::IsWindowEnabled(hwnd))
    return ChannelError("the window is disabled: the system would not deliver the key");
  const WPARAM vk = static_cast<WPARAM>(Int64Of(request["vk"]));
  // The down lparam holds a repeat count of 1 and the scan code in bits 16 to 23; the up lparam
  // adds bit 30 (previously down) and bit 31 (released). With scan 0x1C, down is 0x001C0001 and up
  // is 0xC01C0001.
  const UINT scan = ::MapVirtualKeyW(static_cast<UINT>(vk), MAPVK_VK_TO_VSC);
  ::PostMessageW(hwnd, WM_KEYDOWN, vk, 1 | (scan << 16));
  ::PostMessageW(hwnd, WM_KEYUP, vk, 1 | (scan << 16) | (1u << 30) | (1u << 31));
  return Ok();
}

Json::Value TestChannel::SetEngine(const Json::Value& request) {
  LauncherController* controller = LauncherController::GetInstance();
  // Only the members the request names are written into the next snapshot.
  controller->PublishSnapshot([&request](LauncherController::Snapshot* next) {
    if (request.isMember("type")) next->state.type = static_cast<int32_t>(Int64Of(request["type"]));
    if (request.isMember("pass")) next->state.pass = static_cast<int32_t>(Int64Of(request["pass"]));
    if (request.isMember("totalBytes")) next->totalBytes = Int64Of(request["totalBytes"]);
    if (request.isMember("doneBytes")) next->doneBytes = Int64Of(request["doneBytes"]);
    if (request.isMember("secondsLeft")) next->secondsLeft = Int64Of(request["secondsLeft"]);
    if (request.isMember("bytesPerSecond"))
      next->bytesPerSecond = Int64Of(request["bytesPerSecond"]);
    // "paused" counts only as a JSON bool, whereas the numeric members are taken whenever they are
    // present, reading as 0 if they are not numbers.
    if (request["paused"].isBool()) next->paused = request["paused"].asBool();
    if (request.isMember("preDownloadStep"))
      next->preDownloadStep = static_cast<int32_t>(Int64Of(request["preDownloadStep"]));
  });
  if (request.isMember("preDownloadBytes"))
    controller->SetPreDownloadBytes(static_cast<uint64_t>(Int64Of(request["preDownloadBytes"])));
  // A bool "paused" also sets the controller's remembered pre-download pause.
  if (request["paused"].isBool()) controller->RememberPreDownloadPause(request["paused"].asBool());
  const bool sets_versions = request["preDownloadVersion"].isString() ||
                             request["localVersion"].isString() ||
                             request["remoteVersion"].isString();
  if (sets_versions) {
    // The versions need the engine that ChannelEngine registers through UseEngine; without it, the
    // snapshot changes above have already taken effect and only this error is replied.
    if (!engine_) return ChannelError("no update engine to set the versions of");
    // Only the store's locked texts, as the windows' own version load.
    VersionStore& versions = engine_->versions();
    if (request["preDownloadVersion"].isString())
      versions.preDownloadVersion.Set(request["preDownloadVersion"].asString());
    if (request["localVersion"].isString())
      versions.localGameVersion.Set(request["localVersion"].asString());
    if (request["remoteVersion"].isString())
      versions.remoteGameVersion.Set(request["remoteVersion"].asString());
    // Published once, after all the requested versions are set.
    engine_->PublishVersions();
  }
  Json::Value reply = Ok();
  if (request.isMember("message")) {
    // An absent "wparam" or "lparam" is sent as 0.
    controller->NotifyMainWindow(static_cast<uint32_t>(Int64Of(request["message"])),
                                 static_cast<WPARAM>(Int64Of(request["wparam"])),
                                 static_cast<LPARAM>(Int64Of(request["lparam"])));
    // Queued behind the message's own task: it runs once the window has
    // handled the message.
    const int64_t number = ++engine_messages_;
    base::ThreadRegistry::Post(base::kUiThreadId,
                               [this, number] { engine_messages_handled_ = number; });
    // The reply carries the number that "delivered" reports once the UI thread has run the task
    // above; each message gets the next number.
    reply["message"] = static_cast<Json::Int64>(number);
  }
  return reply;
}
