// The message box in the test launcher, driven through its command channel:
// what it shows, its answers (once), and its hold on its owner.

#include <string>
#include <vector>

#include "dialog_test.h"

namespace windows_testing {
namespace {

using MsgBoxTest = DialogTest;

Json::Value Box(const std::string& yes, const std::string& no) {
  Json::Value request(Json::objectValue);
  request["title"] = "A question";
  request["content"] = "Do the thing?";
  request["yes"] = yes;
  request["no"] = no;
  return request;
}

TEST_F(MsgBoxTest, ShowsItsTextsAndAnswersYesOnce) {
  Opened box = Open("msgbox", Box("Yes", "No"));
  ASSERT_NE(nullptr, box.window);
  EXPECT_FALSE(Enabled(main_)) << "the owner is disabled while the box is open";

  Json::Value tree = channel().Tree(box.window);
  ASSERT_NE(nullptr, FindNode(tree, "title"));
  EXPECT_EQ("A question", (*FindNode(tree, "title"))["text"].asString());
  EXPECT_EQ("Do the thing?", (*FindNode(tree, "content"))["text"].asString());
  EXPECT_EQ("Yes", (*FindNode(tree, "btn_yes"))["text"].asString());
  EXPECT_TRUE((*FindNode(tree, "btn_yes"))["focused"].asBool());

  // Yes, then No and Escape at once while the box fades out: only the first
  // counts.
  ASSERT_TRUE(channel().Click(box.window, "btn_yes"));
  channel().Click(box.window, "btn_no");
  channel().Key(box.window, VK_ESCAPE);
  EXPECT_EQ(std::vector<int>{1}, WaitForAnswer(box));
  EXPECT_TRUE(Enabled(main_)) << "the owner comes back with the box's close";
}

TEST_F(MsgBoxTest, EveryOtherWayOutAnswersOnce) {
  struct Case {
    const char* way;
    int answer;
  } cases[] = {{"btn_no", 0}, {"btn_close", 0}, {"escape", 0}, {"system close", 0},
               {"enter on the focused yes button", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    Opened box = Open("msgbox", Box("Yes", "No"));
    const std::string way = c.way;
    if (way == "escape") {
      ASSERT_TRUE(channel().Key(box.window, VK_ESCAPE));
    } else if (way == "system close") {
      Json::Value request(Json::objectValue);
      request["hwnd"] = HwndJson(box.window);
      request["command"] = SC_CLOSE;
      ASSERT_TRUE(channel().Call("syscommand", request)["ok"].asBool());
    } else if (way == "enter on the focused yes button") {
      ASSERT_TRUE(channel().Key(box.window, VK_RETURN));
    } else {
      ASSERT_TRUE(channel().Click(box.window, c.way));
    }
    EXPECT_EQ(std::vector<int>{c.answer}, WaitForAnswer(box));
    EXPECT_TRUE(Enabled(main_));
  }
}

TEST_F(MsgBoxTest, ShowsOnlyTheButtonsThatHaveATextAndFocusesTheFirstShown) {
  // A no button only, named by a text id.
  Json::Value request = Box("", "STRING_CONFIRM");
  request["buttonIds"] = true;
  Opened box = Open("msgbox", request);
  Json::Value tree = channel().Tree(box.window);
  EXPECT_FALSE((*FindNode(tree, "btn_yes"))["visible"].asBool());
  const Json::Value& no = *FindNode(tree, "btn_no");
  EXPECT_TRUE(no["visible"].asBool());
  EXPECT_TRUE(no["focused"].asBool());
  EXPECT_EQ("STRING_CONFIRM", no["textId"].asString());
  EXPECT_EQ("OK", no["text"].asString());
  ASSERT_TRUE(channel().Click(box.window, "btn_no"));
  EXPECT_EQ(std::vector<int>{0}, WaitForAnswer(box));

  // No buttons at all: Escape still answers no.
  Opened bare = Open("msgbox", Box("", ""));
  tree = channel().Tree(bare.window);
  EXPECT_FALSE((*FindNode(tree, "btn_yes"))["visible"].asBool());
  EXPECT_FALSE((*FindNode(tree, "btn_no"))["visible"].asBool());
  ASSERT_TRUE(channel().Key(bare.window, VK_ESCAPE));
  EXPECT_EQ(std::vector<int>{0}, WaitForAnswer(bare));
}

TEST_F(MsgBoxTest, SwappedLooksGiveEachButtonTheOthersImages) {
  Opened plain = Open("msgbox", Box("Yes", "No"));
  Json::Value tree = channel().Tree(plain.window);
  const std::string yes_image = (*FindNode(tree, "btn_yes"))["normalImage"].asString();
  const std::string no_image = (*FindNode(tree, "btn_no"))["normalImage"].asString();
  ASSERT_NE(yes_image, no_image);
  channel().Key(plain.window, VK_ESCAPE);
  WaitForAnswer(plain);

  Json::Value request = Box("Yes", "No");
  request["swap"] = true;
  Opened swapped = Open("msgbox", request);
  tree = channel().Tree(swapped.window);
  EXPECT_EQ(no_image, (*FindNode(tree, "btn_yes"))["normalImage"].asString());
  EXPECT_EQ(yes_image, (*FindNode(tree, "btn_no"))["normalImage"].asString());
  ASSERT_TRUE(channel().Click(swapped.window, "btn_yes"));
  EXPECT_EQ(std::vector<int>{1}, WaitForAnswer(swapped)) << "the answers stay with the names";
}

// A detail longer than the box can grow for: the box stops at its largest
// size, above the footer, and its texts scroll until the detail's last line
// shows.
TEST_F(MsgBoxTest, ADetailPastTheLargestBoxScrollsIntoView) {
  std::string detail;
  for (int line = 1; line <= 60; ++line) detail += "Line " + std::to_string(line) + "\n";
  Json::Value request = Box("Yes", "No");
  request["detail"] = detail;
  Opened box = Open("msgbox", request);
  ASSERT_NE(nullptr, box.window);
  auto top = [](const Json::Value& node) { return node["rect"][1].asInt(); };
  auto bottom = [](const Json::Value& node) { return node["rect"][3].asInt(); };

  Json::Value tree = channel().Tree(box.window);
  ASSERT_NE(nullptr, FindNode(tree, "texts"));
  const int range = (*FindNode(tree, "texts"))["scrollRange"].asInt();
  EXPECT_GT(range, 0) << "sixty lines fit no box";
  // The largest box, inside its shadow: its title (56), its texts' largest
  // height (424) and its footer (80).
  const Json::Value& whole = tree["children"][0];
  EXPECT_EQ(560, bottom(whole) - top(whole)) << "the box is not at its largest";
  EXPECT_LE(bottom(*FindNode(tree, "texts")), top(*FindNode(tree, "footer")));

  Json::Value wheel(Json::objectValue);
  wheel["hwnd"] = HwndJson(box.window);
  wheel["name"] = "texts";
  wheel["delta"] = -WHEEL_DELTA;
  ASSERT_TRUE(PumpUntil([&] {
    channel().Call("wheel", wheel);
    tree = channel().Tree(box.window);
    return (*FindNode(tree, "texts"))["scrollPos"].asInt() >= range;
  }));
  const Json::Value& texts = *FindNode(tree, "texts");
  const Json::Value& shown = *FindNode(tree, "detail");
  EXPECT_LE(top(shown) + shown["textSize"][1].asInt() - range, bottom(texts))
      << "the detail's last line stays out of view";
  ASSERT_TRUE(channel().Click(box.window, "btn_yes"));
  EXPECT_EQ(std::vector<int>{1}, WaitForAnswer(box));
}

// A box over a window that another dialog holds disabled leaves it
// disabled; the owner comes back only with the last dialog over it.
TEST_F(MsgBoxTest, ClosingABoxRestoresItsOwnersPreviousState) {
  Opened form = Open("setup");
  ASSERT_NE(nullptr, form.window);
  ASSERT_FALSE(Enabled(main_));

  Opened over_main = Open("msgbox", Box("Yes", ""));
  ASSERT_TRUE(channel().Click(over_main.window, "btn_yes"));
  WaitForAnswer(over_main);
  EXPECT_FALSE(Enabled(main_)) << "the install-folder dialog still holds the main window";

  Json::Value request = Box("Yes", "");
  request["owner"] = HwndJson(form.window);
  Opened over_form = Open("msgbox", request);
  EXPECT_FALSE(Enabled(form.window));
  EXPECT_FALSE(channel().Click(form.window, "btn_ok")) << "a disabled window takes no click";
  ASSERT_TRUE(channel().Click(over_form.window, "btn_yes"));
  WaitForAnswer(over_form);
  EXPECT_TRUE(Enabled(form.window));
  EXPECT_FALSE(Enabled(main_));

  ASSERT_TRUE(channel().Key(form.window, VK_ESCAPE));
  EXPECT_EQ(std::vector<int>{0}, WaitForAnswer(form));
  EXPECT_TRUE(Enabled(main_));
}

// A box whose owner is closed from outside goes with it and answers no, so
// that nothing waits for it for ever.
TEST_F(MsgBoxTest, ABoxDestroyedWithItsOwnerAnswersNo) {
  Opened form = Open("setup");
  Json::Value request = Box("Yes", "No");
  request["owner"] = HwndJson(form.window);
  Opened box = Open("msgbox", request);
  ASSERT_NE(nullptr, box.window);
  Json::Value close(Json::objectValue);
  close["hwnd"] = HwndJson(form.window);
  close["command"] = SC_CLOSE;
  ASSERT_TRUE(channel().Call("syscommand", close)["ok"].asBool());
  EXPECT_EQ(std::vector<int>{0}, WaitForAnswer(form));
  EXPECT_EQ(std::vector<int>{0}, WaitForAnswer(box));
  EXPECT_TRUE(Enabled(main_));
}

// A dialog whose window dies while it is made is gone once, and its owner
// stays as it was.
TEST_F(MsgBoxTest, ADialogThatCannotBeBuiltLeavesNothingBehind) {
  Json::Value reply = channel().Call("broken");
  ASSERT_TRUE(reply["ok"].asBool()) << channel().last_error();
  EXPECT_FALSE(reply["opened"].asBool());
  EXPECT_TRUE(Enabled(main_));
  EXPECT_TRUE(launcher_.Running());
  Opened box = Open("msgbox", Box("Yes", ""));
  ASSERT_TRUE(channel().Click(box.window, "btn_yes"));
  EXPECT_EQ(std::vector<int>{1}, WaitForAnswer(box));
}

}  // namespace
}  // namespace windows_testing
