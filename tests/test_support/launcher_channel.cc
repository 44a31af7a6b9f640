/*
 * The test side of a JSON channel to a running launcher. Each request is written as compact JSON
 * and sent with WM_COPYDATA to the launcher's message-only window, which Connect finds by a title
 * ending in the process id. The launcher answers by WM_COPYDATA to this object's own message-only
 * reply window, whose procedure stores the bytes for Send to parse. The commands (tree, list,
 * click, wheel, key, engine, png, answers) all go through Call and Send, and the layout helpers
 * walk the returned trees, whose rects are [left, top, right, bottom].
 */
#include "test_support/launcher_channel.h"

#include <memory>

#include <gtest/gtest.h>

#include "base/util/text_convert.h"
#include "test_support/channel_names.h"
#include "test_support/pump_until.h"

namespace testing_support {

namespace {

constexpr wchar_t kReplyClass[] = L"QuorvelTestChannelReply";

// Local failures use the launcher's reply shape, so IsOk and every caller treat a transport
// failure like a refused command.
Json::Value TransportError(const std::string& sentence) {
  Json::Value reply(Json::objectValue);
  reply["ok"] = false;
  reply["error"] = sentence;
  return reply;
}

// A missing or non-boolean "ok" counts as failure.
bool IsOk(const Json::Value& reply) { return reply["ok"].isBool() && reply["ok"].asBool(); }

// Only visible nodes are checked, and an invisible node's children are skipped with it. A node is
// named by "kind" when its name is empty.
void CheckLayout(const Json::Value& node, const Json::Value* parent,
                 std::vector<std::string>* faults) {
  const std::string name = node["name"].asString().empty() ? node["kind"].asString()
                                                          : node["name"].asString();
  const bool visible = node["visible"].asBool();
  if (!visible) return;
  if (node["cut"].isBool() && node["cut"].asBool()) {
    faults->push_back(name + ": text \"" + node["text"].asString() + "\" (" +
                      std::to_string(node["textSize"][0].asInt()) + "x" +
                      std::to_string(node["textSize"][1].asInt()) + ") does not fit " +
                      std::to_string(node["textArea"][0].asInt()) + "x" +
                      std::to_string(node["textArea"][1].asInt()) +
                      (node["splitWord"].isString()
                           ? ", its word \"" + node["splitWord"].asString() + "\" split"
                           : std::string()));
  }
  // The root has no parent to compare against. An empty rect is exempt: child [10,0,110,20] in
  // parent [0,0,100,50] is a fault because 110 > 100, but [5,5,5,20] is not.
  if (parent) {
    const Json::Value& r = node["rect"];
    const Json::Value& p = (*parent)["rect"];
    const bool empty = r[0].asInt() >= r[2].asInt() || r[1].asInt() >= r[3].asInt();
    if (!empty && (r[0].asInt() < p[0].asInt() || r[1].asInt() < p[1].asInt() ||
                   r[2].asInt() > p[2].asInt() || r[3].asInt() > p[3].asInt())) {
      faults->push_back(name + " reaches out of its parent");
    }
  }
  for (const Json::Value& child : node["children"]) CheckLayout(child, &node, faults);
}

}  // namespace

// A non-numeric value gives null, so an entry without "hwnd" never matches a real window.
HWND HwndOf(const Json::Value& value) {
  return value.isNumeric() ? reinterpret_cast<HWND>(static_cast<intptr_t>(value.asInt64()))
                           : nullptr;
}

Json::Value HwndJson(HWND window) {
  return Json::Value(static_cast<Json::Int64>(reinterpret_cast<intptr_t>(window)));
}

// Depth-first search that returns the first match, parent before children. The pointer points into
// `node`, so it is valid only while that tree lives.
const Json::Value* FindNode(const Json::Value& node, const std::string& name) {
  if (!node.isObject()) return nullptr;
  if (node["name"].isString() && node["name"].asString() == name) return &node;
  for (const Json::Value& child : node["children"]) {
    if (const Json::Value* found = FindNode(child, name)) return found;
  }
  return nullptr;
}

std::vector<std::string> LayoutFaults(const Json::Value& root) {
  std::vector<std::string> faults;
  CheckLayout(root, nullptr, &faults);
  return faults;
}

// The window is message-only. `this` is stored in GWLP_USERDATA so that ReplyProc can reach the
// channel.
LauncherChannel::LauncherChannel() {
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = &LauncherChannel::ReplyProc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = kReplyClass;
  RegisterClassW(&window_class);
  reply_window_ = CreateWindowExW(0, kReplyClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  window_class.hInstance, nullptr);
  SetWindowLongPtrW(reply_window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

LauncherChannel::~LauncherChannel() {
  if (reply_window_) DestroyWindow(reply_window_);
}

LRESULT CALLBACK LauncherChannel::ReplyProc(HWND window, UINT message, WPARAM wparam,
                                            LPARAM lparam) {
  // Messages sent while the window is being created arrive before the user data is set, so `self`
  // is null then and they fall through to DefWindowProcW.
  auto* self = reinterpret_cast<LauncherChannel*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_COPYDATA && self) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    // The bytes are copied here because lpData is valid only while the message is handled. The
    // launcher's reply reaches this thread while it waits in SendMessageTimeoutW, so `replied_` is
    // set before the send returns.
    if (data && data->dwData == 0 && data->lpData) {
      self->reply_.assign(static_cast<const char*>(data->lpData), data->cbData);
      self->replied_ = true;
    }
    return TRUE;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// Waits, bounded by PumpUntil, for the launcher to create its channel window.
bool LauncherChannel::Connect(DWORD process_id) {
  const std::wstring title = kChannelTitlePrefix + std::to_wstring(process_id);
  return PumpUntil([&] {
    channel_ = FindWindowExW(HWND_MESSAGE, nullptr, kChannelClass, title.c_str());
    return channel_ != nullptr;
  });
}

Json::Value LauncherChannel::Send(const Json::Value& request) {
  // The reply state is reset before each send so that a stale reply is never read as this one's.
  // wparam carries the reply window so the launcher knows where to answer.
  if (!channel_ || !reply_window_) return TransportError("not connected");
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  const std::string text = Json::writeString(writer, request);
  COPYDATASTRUCT data = {};
  data.cbData = static_cast<DWORD>(text.size());
  data.lpData = const_cast<char*>(text.data());
  replied_ = false;
  reply_.clear();
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(channel_, WM_COPYDATA, reinterpret_cast<WPARAM>(reply_window_),
                           reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, kWaitBoundMs,
                           &result)) {
    return TransportError("the channel did not answer");
  }
  if (!replied_) return TransportError("the channel sent no reply");
  Json::Value reply;
  std::string error;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  if (!reader->parse(reply_.data(), reply_.data() + reply_.size(), &reply, &error) ||
      !reply.isObject()) {
    return TransportError("the reply is not JSON: " + error);
  }
  const Json::Value& error_text = reply.get("error", Json::Value());
  // Only a parsed reply updates `last_error_`; after a transport failure it keeps the previous
  // reply's error.
  last_error_ = error_text.isString() ? error_text.asString() : "";
  return reply;
}

Json::Value LauncherChannel::Call(const std::string& cmd, Json::Value request) {
  // Overwrites any "cmd" already in the request.
  request["cmd"] = cmd;
  return Send(request);
}

Json::Value LauncherChannel::Tree(HWND window) {
  Json::Value request(Json::objectValue);
  request["hwnd"] = HwndJson(window);
  Json::Value reply = Call("tree", request);
  // A failed call gives a null value, and FindNode on it returns null because it is not an object.
  return IsOk(reply) ? reply["root"] : Json::Value();
}

bool LauncherChannel::ListWindows(Json::Value* reply) {
  *reply = Call("list");
  // A launcher that has ended has no windows; one that did not answer may
  // still have them all.
  if (IsOk(*reply) || !IsWindow(channel_)) return true;
  // ADD_FAILURE records a nonfatal failure, so the test goes on with the failing reply.
  ADD_FAILURE() << "the launcher did not list its windows: " << (*reply)["error"].asString();
  return false;
}

std::vector<Json::Value> LauncherChannel::Windows() {
  Json::Value reply;
  ListWindows(&reply);
  std::vector<Json::Value> windows;
  // A failing reply has no "windows" array, so the list is then empty.
  for (const Json::Value& entry : reply["windows"]) windows.push_back(entry);
  return windows;
}

Json::Value LauncherChannel::WindowEntry(HWND window) {
  Json::Value reply;
  // Returns the failing reply when listing failed, and null when the window is not listed,
  // including after the launcher has ended.
  if (!ListWindows(&reply)) return reply;
  for (const Json::Value& entry : reply["windows"]) {
    if (HwndOf(entry["hwnd"]) == window) return entry;
  }
  return Json::Value();
}

bool LauncherChannel::Click(HWND window, const std::string& name) {
  Json::Value request(Json::objectValue);
  request["hwnd"] = HwndJson(window);
  request["name"] = name;
  return IsOk(Call("click", request));
}

bool LauncherChannel::WheelIntoView(HWND window, const std::string& list,
                                    const std::string& name) {
  auto top = [](const Json::Value& node) { return node["rect"][1].asInt(); };
  auto bottom = [](const Json::Value& node) { return node["rect"][3].asInt(); };
  Json::Value tree;
  const Json::Value* box = nullptr;
  // A position read while a smooth scroll runs is not where the list ends
  // up: on a starved machine it can stand for many reads mid-way.
  auto settled = [&] {
    tree = Tree(window);
    box = FindNode(tree, list);
    return box && !(*box)["scrolling"].asBool();
  };
  // Up to 100 wheel turns. Each turn waits for the list to settle, then tests whether the control,
  // moved up by the scroll position, lies within the list. For example, a control at 300..330 with
  // scrollPos 100 sits at 200..230, which is inside a list at 50..250.
  for (int turn = 0; turn < 100; ++turn) {
    if (!PumpUntil(settled)) return false;
    const Json::Value* control = FindNode(*box, name);
    // A control found outside the list but elsewhere in the tree needs no scrolling and counts as
    // success.
    if (!control) return FindNode(tree, name) != nullptr;
    const int pos = (*box)["scrollPos"].asInt();
    const int y0 = top(*control) - pos, y1 = bottom(*control) - pos;
    if (y0 >= top(*box) && y1 <= bottom(*box)) return true;
    Json::Value request(Json::objectValue);
    request["hwnd"] = HwndJson(window);
    request["name"] = list;
    // A positive delta scrolls up, toward a control that lies above the list's top.
    request["delta"] = y0 < top(*box) ? WHEEL_DELTA : -WHEEL_DELTA;
    if (!IsOk(Call("wheel", request))) return false;
    // The wheel is handled later than the call returns.
    if (!PumpUntil([&] {
          const Json::Value now = Tree(window);
          const Json::Value* moved = FindNode(now, list);
          return moved && ((*moved)["scrolling"].asBool() || (*moved)["scrollPos"].asInt() != pos);
        }))
      return false;
  }
  return false;
}

bool LauncherChannel::Key(HWND window, int vk) {
  Json::Value request(Json::objectValue);
  request["hwnd"] = HwndJson(window);
  request["vk"] = vk;
  return IsOk(Call("key", request));
}

bool LauncherChannel::Engine(const Json::Value& request) {
  Json::Value reply = Call("engine", request);
  if (!IsOk(reply)) return false;
  // A command that queues a message to the main window returns its number. The test then polls
  // "delivered" until the launcher reports at least that number, and a failing poll ends the wait
  // with false.
  if (!reply.isMember("message")) return true;
  const Json::Int64 number = reply["message"].asInt64();
  Json::Value delivered;
  return PumpUntil([&] {
    delivered = Call("delivered");
    return !IsOk(delivered) || delivered["message"].asInt64() >= number;
  }) && IsOk(delivered);
}

bool LauncherChannel::SavePng(HWND window, const std::wstring& path) {
  Json::Value request(Json::objectValue);
  request["hwnd"] = HwndJson(window);
  request["path"] = base::WideToUtf8(path);
  return IsOk(Call("png", request));
}

std::vector<std::pair<int, int>> LauncherChannel::Answers() {
  std::vector<std::pair<int, int>> answers;
  // A failed call has no "answers" array, so the result is empty.
  const Json::Value reply = Call("answers");
  for (const Json::Value& entry : reply["answers"])
    answers.emplace_back(entry["token"].asInt(), entry["answer"].asInt());
  return answers;
}

ChannelLauncher::~ChannelLauncher() = default;

bool ChannelLauncher::StartWithChannel(const std::vector<std::wstring>& arguments) {
  // Connects only after the process has started, using its process id.
  return Start(arguments) && channel_.Connect(pid());
}

}  // namespace testing_support
