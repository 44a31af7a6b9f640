// The test side of the command channel of launcher_test.exe (the protocol
// is written down in tests/channel/test_channel.h): a copy of the test
// launcher started in a folder of its own, and the calls that drive its
// windows as a person would.
//
// Thread: the test's; a call blocks until the launcher replied (bounded).
#ifndef TESTS_TEST_SUPPORT_LAUNCHER_CHANNEL_H_
#define TESTS_TEST_SUPPORT_LAUNCHER_CHANNEL_H_

#include <windows.h>

#include <json/json.h>

#include <string>
#include <vector>

#include "test_support/launcher_copy.h"

namespace testing_support {

class LauncherChannel {
 public:
  LauncherChannel();
  ~LauncherChannel();
  LauncherChannel(const LauncherChannel&) = delete;
  LauncherChannel& operator=(const LauncherChannel&) = delete;

  // Waits (bounded) for the channel of process `process_id`.
  bool Connect(DWORD process_id);

  // One request; a transport failure comes back as {"ok":false,"error":..}.
  Json::Value Send(const Json::Value& request);
  // The same with "cmd" set to `cmd`.
  Json::Value Call(const std::string& cmd, Json::Value request = Json::Value(Json::objectValue));

  // The control tree of a framework window (null when there is none).
  Json::Value Tree(HWND window);
  // The window list entries (none once the launcher has ended). A list the
  // running launcher did not answer fails the test.
  std::vector<Json::Value> Windows();
  // The entry of `window`, or null when thread 0 has no such window. A list
  // the running launcher did not answer fails the test and comes back as its
  // error reply: never read as the window gone.
  Json::Value WindowEntry(HWND window);
  bool Click(HWND window, const std::string& name);
  // Wheels the scrolled list `list` of `window` until the control `name`
  // stands wholly in its view and the list has stopped moving, as a person
  // waits for a smooth scroll to end before clicking. A control outside the
  // list is in view already; false when there is no such control or the
  // bound passed.
  bool WheelIntoView(HWND window, const std::string& list, const std::string& name);
  bool Key(HWND window, int vk);
  bool SavePng(HWND window, const std::wstring& path);
  // An "engine" request; with a "message", waits (bounded) until the main
  // window has handled it, as the window handles the engine's messages
  // later than the call returns.
  bool Engine(const Json::Value& request);
  // The answers the dialogs gave so far: (token, answer) in order.
  std::vector<std::pair<int, int>> Answers();

  // The last error sentence of a refused call.
  const std::string& last_error() const { return last_error_; }

 private:
  // The "list" reply; false (the test failed) when the running launcher did
  // not answer it.
  bool ListWindows(Json::Value* reply);
  static LRESULT CALLBACK ReplyProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  HWND reply_window_ = nullptr;
  HWND channel_ = nullptr;
  bool replied_ = false;
  std::string reply_;
  std::string last_error_;
};

// The node named `name` in a tree dump (depth first), or null.
const Json::Value* FindNode(const Json::Value& node, const std::string& name);
// Every label of a tree whose text does not fit its area, and every control
// that reaches out of its parent: one line each, empty when all is well.
std::vector<std::string> LayoutFaults(const Json::Value& root);
// A window handle as the channel writes it.
HWND HwndOf(const Json::Value& value);
Json::Value HwndJson(HWND window);

// launcher_test.exe copied into a folder of its own, started, with its
// channel connected.
class ChannelLauncher : public LauncherCopy {
 public:
  explicit ChannelLauncher(const std::wstring& built_launcher,
                           const std::wstring& folder_name = L"")
      : LauncherCopy(built_launcher, L"launcher.exe", folder_name) {}
  ~ChannelLauncher();
  // Starts the copy and connects to its channel.
  bool StartWithChannel(const std::vector<std::wstring>& arguments = {});
  LauncherChannel& channel() { return channel_; }

 private:
  LauncherChannel channel_;
};

}  // namespace testing_support

#endif  // TESTS_TEST_SUPPORT_LAUNCHER_CHANNEL_H_
