// The fixture of the dialog tests: a test launcher of their own with its
// main window, and what a test asks of its windows through the channel.
#ifndef TESTS_WINDOWS_DIALOGS_DIALOG_TEST_H_
#define TESTS_WINDOWS_DIALOGS_DIALOG_TEST_H_

#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "base/file/path_util.h"
#include "test_support/launcher_channel.h"
#include "test_support/pump_until.h"

namespace windows_testing {

using testing_support::FindNode;
using testing_support::HwndJson;
using testing_support::HwndOf;
using testing_support::PumpUntil;

// A dialog the channel opened: its window and the token of its answers.
struct Opened {
  HWND window = nullptr;
  int token = 0;
};

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(launcher_.StartWithChannel());
    ASSERT_TRUE(PumpUntil([this] { return (main_ = launcher_.MainWindow()) != nullptr; }));
  }

  testing_support::LauncherChannel& channel() { return launcher_.channel(); }

  Opened Open(const std::string& cmd, Json::Value request = Json::Value(Json::objectValue)) {
    Json::Value reply = channel().Call(cmd, request);
    EXPECT_TRUE(reply["ok"].asBool()) << cmd << ": " << channel().last_error();
    return Opened{HwndOf(reply["hwnd"]), reply["token"].asInt()};
  }

  // Every answer given with `token`, in order.
  std::vector<int> AnswersOf(int token) {
    std::vector<int> answers;
    for (const auto& answer : channel().Answers())
      if (answer.first == token) answers.push_back(answer.second);
    return answers;
  }

  // Waits until the dialog's window is gone and it has answered.
  std::vector<int> WaitForAnswer(const Opened& dialog) {
    EXPECT_TRUE(PumpUntil([&] { return Gone(dialog.window); }));
    EXPECT_TRUE(PumpUntil([&] { return !AnswersOf(dialog.token).empty(); }));
    return AnswersOf(dialog.token);
  }

  bool Gone(HWND window) { return channel().WindowEntry(window).isNull(); }
  bool Enabled(HWND window) { return channel().WindowEntry(window)["enabled"].asBool(); }

  // The first window of `class_name` on thread 0 that is not in `known`.
  HWND WaitForWindow(const std::string& class_name, const std::set<HWND>& known = {}) {
    HWND found = nullptr;
    PumpUntil([&] {
      for (const Json::Value& entry : channel().Windows()) {
        HWND window = HwndOf(entry["hwnd"]);
        if (entry["class"].asString() == class_name && !known.count(window)) found = window;
      }
      return found != nullptr;
    });
    return found;
  }

  // The text of a control of a window's tree ("" when there is none).
  std::string TextOf(HWND window, const std::string& name) {
    Json::Value tree = channel().Tree(window);
    const Json::Value* node = FindNode(tree, name);
    return node ? (*node)["text"].asString() : std::string();
  }

  Json::Value Setting(const std::string& name) { return channel().Call("settings")[name]; }

  testing_support::ChannelLauncher launcher_{base::GetModuleDirectory() +
                                             QUORVEL_LAUNCHER_TEST_EXE};
  HWND main_ = nullptr;
};

}  // namespace windows_testing

#endif  // TESTS_WINDOWS_DIALOGS_DIALOG_TEST_H_
