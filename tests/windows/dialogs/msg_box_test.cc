// The message box in the test launcher, driven through its command channel:
// what it shows, its answers (once), and its hold on its owner.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "base/file/path_util.h"
#include "test_support/launcher_channel.h"
#include "test_support/pump_until.h"

namespace {

using testing_support::ChannelLauncher;
using testing_support::FindNode;
using testing_support::HwndJson;
using testing_support::HwndOf;
using testing_support::PumpUntil;

class MsgBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(launcher_.StartWithChannel());
    ASSERT_TRUE(PumpUntil([this] { return (main_ = launcher_.MainWindow()) != nullptr; }));
  }

  testing_support::LauncherChannel& channel() { return launcher_.channel(); }

  // Opens a box over the main window with plain texts; its window and token.
  std::pair<HWND, int> Open(const std::string& yes, const std::string& no) {
    Json::Value request(Json::objectValue);
    request["title"] = "A question";
    request["content"] = "Do the thing?";
    request["yes"] = yes;
    request["no"] = no;
    Json::Value reply = channel().Call("msgbox", request);
    EXPECT_TRUE(reply["ok"].asBool()) << channel().last_error();
    return {HwndOf(reply["hwnd"]), reply["token"].asInt()};
  }

  std::vector<int> AnswersOf(int token) {
    std::vector<int> answers;
    for (const auto& answer : channel().Answers())
      if (answer.first == token) answers.push_back(answer.second);
    return answers;
  }

  bool Gone(HWND window) { return channel().WindowEntry(window).isNull(); }

  bool Enabled(HWND window) { return channel().WindowEntry(window)["enabled"].asBool(); }

  ChannelLauncher launcher_{base::GetModuleDirectory() + QUORVEL_LAUNCHER_TEST_EXE};
  HWND main_ = nullptr;
};

TEST_F(MsgBoxTest, ShowsItsTextsAndAnswersYesOnce) {
  auto [box, token] = Open("Yes", "No");
  ASSERT_NE(nullptr, box);
  EXPECT_FALSE(Enabled(main_)) << "the owner is disabled while the box is open";

  Json::Value tree = channel().Tree(box);
  ASSERT_NE(nullptr, FindNode(tree, "title"));
  EXPECT_EQ("A question", (*FindNode(tree, "title"))["text"].asString());
  EXPECT_EQ("Do the thing?", (*FindNode(tree, "content"))["text"].asString());
  EXPECT_EQ("Yes", (*FindNode(tree, "btn_yes"))["text"].asString());
  EXPECT_TRUE((*FindNode(tree, "btn_yes"))["focused"].asBool());

  // Yes, then No at once while the box fades out: only the first counts.
  ASSERT_TRUE(channel().Click(box, "btn_yes"));
  channel().Click(box, "btn_no");
  channel().Key(box, VK_ESCAPE);
  ASSERT_TRUE(PumpUntil([&] { return Gone(box); }));
  ASSERT_TRUE(launcher_.Running());
  ASSERT_TRUE(PumpUntil([&] { return !AnswersOf(token).empty(); }));
  EXPECT_EQ(std::vector<int>{1}, AnswersOf(token));
  EXPECT_TRUE(Enabled(main_)) << "the owner comes back with the box's close";
}
}  // namespace
