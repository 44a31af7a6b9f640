// A test launcher whose main window a window test drives through the
// command channel, and what the main window's tests share.
#ifndef TESTS_WINDOWS_MAIN_MAIN_WINDOW_DRIVER_H_
#define TESTS_WINDOWS_MAIN_MAIN_WINDOW_DRIVER_H_

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "base/file/path_util.h"
#include "test_support/launcher_channel.h"
#include "test_support/pump_until.h"

namespace windows_testing {

using testing_support::ChannelLauncher;
using testing_support::FindNode;
using testing_support::HwndOf;
using testing_support::PumpUntil;

// The main window's skin size and its shadow's width on each side.
constexpr int kSkinWidth = 1340;
constexpr int kSkinHeight = 750;
constexpr int kShadow = 14;

inline void WriteFile(const std::wstring& path, const std::string& text) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  DWORD written = 0;
  ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

// The named control of the main window's tree, not looked for inside the
// pre-download panel, whose pages reuse the asset pages' names.
inline const Json::Value* FindMainNode(const Json::Value& node, const std::string& name) {
  if (!node.isObject()) return nullptr;
  const std::string own = node["name"].isString() ? node["name"].asString() : std::string();
  if (own == name) return &node;
  if (own == "tab_predlc") return nullptr;
  for (const Json::Value& child : node["children"]) {
    if (const Json::Value* found = FindMainNode(child, name)) return found;
  }
  return nullptr;
}

// A test launcher whose main window a test drives: started with its files
// in place, waited for until the engine settled idle.
class MainWindowDriver {
 public:
  // `folder_name`: the launcher's folder's own name, when it matters.
  explicit MainWindowDriver(const std::wstring& folder_name = L"")
      : launcher_(base::GetModuleDirectory() + QUORVEL_LAUNCHER_TEST_EXE, folder_name) {}

  // A launcher that is not on its first run (unless `settings` is empty),
  // whose servers cannot be reached (so the engine settles idle at once).
  bool Start(const std::string& settings = R"({"closeToHide": false, "autoUpdate": false})",
             const std::vector<std::wstring>& arguments = {}) {
    CreateDirectoryW(launcher_.Path(L"save").c_str(), nullptr);
    if (!settings.empty()) WriteFile(launcher_.Path(L"save\\EnvConfig.json"), settings);
    WriteFile(launcher_.Path(L"save\\setting.json"), R"({"GateURLs": ["http://127.0.0.1:9/"]})");
    if (!Launch(arguments)) return false;
    // The failed launcher check leaves the engine idle: the button offers
    // the install.
    return WaitFor("btn_game", [](const Json::Value& n) {
      return n["enabled"].asBool() && n["textId"].asString() == "STRING_GET_GAME";
    });
  }

  // Starts the launcher with the files already in its folder (again, once
  // an earlier run has ended) and waits for its main window.
  bool Launch(const std::vector<std::wstring>& arguments = {}) {
    main_ = nullptr;
    if (!launcher_.StartWithChannel(arguments)) return false;
    return PumpUntil([this] { return (main_ = launcher_.MainWindow()) != nullptr; });
  }

  ChannelLauncher& launcher() { return launcher_; }
  testing_support::LauncherChannel& channel() { return launcher_.channel(); }
  HWND main() const { return main_; }
  const std::string& last() const { return last_; }

  // Waits until the named control of the main window satisfies `check`.
  template <typename Check>
  bool WaitFor(const std::string& name, Check check) {
    return PumpUntil([&] {
      Json::Value tree = channel().Tree(main_);
      const Json::Value* node = FindMainNode(tree, name);
      last_ = node ? node->toStyledString() : name + " missing";
      return node && check(*node);
    });
  }
  bool WaitForText(const std::string& name, const std::string& text) {
    return WaitFor(name, [&](const Json::Value& n) { return n["text"].asString() == text; });
  }

  // A fake engine state, then `message` to the main window.
  void Engine(int type, int pass, bool paused, uint32_t message, int64_t wparam = 0,
              int64_t lparam = 0) {
    Json::Value request(Json::objectValue);
    request["type"] = type;
    request["pass"] = pass;
    request["paused"] = paused;
    Notify(request, message, wparam, lparam);
  }
  // The installed and the served game versions.
  void Versions(const std::string& local, const std::string& remote) {
    Json::Value request(Json::objectValue);
    request["localVersion"] = local;
    request["remoteVersion"] = remote;
    EXPECT_TRUE(channel().Engine(request)) << channel().last_error();
  }
  // `message` to the main window as the engine sends it.
  void Send(uint32_t message, int64_t wparam = 0, int64_t lparam = 0) {
    Notify(Json::Value(Json::objectValue), message, wparam, lparam);
  }

  // The text of a language id.
  std::string Text(const char* id) {
    Json::Value request(Json::objectValue);
    request["id"] = id;
    return channel().Call("text", request)["text"].asString();
  }
  // The main window's tooltip: "shown" and the "text" it draws.
  Json::Value ToolTip() {
    Json::Value request(Json::objectValue);
    request["hwnd"] = testing_support::HwndJson(main_);
    return channel().Call("tooltip", request);
  }
  // The pointer moves to the client point `at` ({"x","y"}) and rests there
  // until the system's hover shows the tooltip reading `text`: no other
  // hover is then pending.
  bool RestPointer(const Json::Value& at, const std::string& text) {
    Json::Value request = at;
    request["hwnd"] = testing_support::HwndJson(main_);
    if (!channel().Call("move", request)["ok"].asBool()) return false;
    return PumpUntil([&] {
      const Json::Value tip = ToolTip();
      last_ = tip.toStyledString();
      return tip["shown"].asBool() && tip["text"].asString() == text;
    });
  }
  // A click where the pointer rests: the button alone, no move first.
  bool ClickStill(const Json::Value& at) {
    Json::Value request = at;
    request["hwnd"] = testing_support::HwndJson(main_);
    request["still"] = true;
    return channel().Call("click", request)["ok"].asBool();
  }

  bool Visible() { return channel().WindowEntry(main_)["visible"].asBool(); }
  bool SystemClose() {
    Json::Value request(Json::objectValue);
    request["hwnd"] = testing_support::HwndJson(main_);
    request["command"] = SC_CLOSE;
    return channel().Call("syscommand", request)["ok"].asBool();
  }

 private:
  void Notify(Json::Value request, uint32_t message, int64_t wparam, int64_t lparam) {
    request["message"] = message;
    request["wparam"] = static_cast<Json::Int64>(wparam);
    request["lparam"] = static_cast<Json::Int64>(lparam);
    EXPECT_TRUE(channel().Engine(request)) << channel().last_error();
  }

  ChannelLauncher launcher_;
  HWND main_ = nullptr;
  std::string last_;
};

// The first visible window of thread 0 of the class `name`, waited for.
inline HWND WaitForWindowOfClass(testing_support::LauncherChannel& channel, const std::string& name) {
  HWND found = nullptr;
  PumpUntil([&] {
    for (const Json::Value& w : channel.Windows()) {
      if (w["class"].asString() == name && w["visible"].asBool()) found = HwndOf(w["hwnd"]);
    }
    return found != nullptr;
  });
  return found;
}

// With QUORVEL_PNG_DIR set (a folder), the look tests save PNGs there.
inline std::wstring PngFolder() {
  wchar_t folder[MAX_PATH] = {};
  DWORD length = GetEnvironmentVariableW(L"QUORVEL_PNG_DIR", folder, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

// The tree as on a screen that holds the whole window: the test screen is
// narrower than the window, which the system cut to it, so the shadow box and
// the skin's root take their designed rectangles back (their children keep
// theirs, which the skin places absolutely).
inline Json::Value AtSkinSize(Json::Value tree) {
  auto rect = [](int l, int t, int r, int b) {
    Json::Value value(Json::arrayValue);
    for (int v : {l, t, r, b}) value.append(v);
    return value;
  };
  tree["rect"] = rect(0, 0, kSkinWidth + 2 * kShadow, kSkinHeight + 2 * kShadow);
  if (tree["children"].isArray() && tree["children"].size() == 1)
    tree["children"][0]["rect"] = rect(kShadow, kShadow, kSkinWidth + kShadow, kSkinHeight + kShadow);
  return tree;
}

}  // namespace windows_testing

#endif  // TESTS_WINDOWS_MAIN_MAIN_WINDOW_DRIVER_H_
