// The options box in the test launcher: one group of radio buttons, the
// index it answers, and the ways out without an answer.

#include <string>
#include <vector>

#include "dialog_test.h"

namespace windows_testing {
namespace {

using OptionsBoxTest = DialogTest;

Json::Value CloseQuestion(int selected) {
  Json::Value request(Json::objectValue);
  request["content"] = "STRING_SHUT_OPTION_NOTICE";
  request["group"] = "shutdown_options";
  request["options"].append("STRING_SHUT_OPTION_TRAYICON");
  request["options"].append("STRING_SHUT_OPTION_EXIT");
  request["selected"] = selected;
  request["button"] = "STRING_CONFIRM";
  return request;
}

// The options in the box's list, in order: their ids and selection.
std::vector<std::pair<std::string, bool>> Options(const Json::Value& tree) {
  std::vector<std::pair<std::string, bool>> options;
  const Json::Value* list = FindNode(tree, "option_vlist");
  if (!list) return options;
  for (const Json::Value& option : (*list)["children"])
    options.emplace_back(option["textId"].asString(), option["selected"].asBool());
  return options;
}

TEST_F(OptionsBoxTest, AnswersTheSelectedOptionOnce) {
  Opened box = Open("options", CloseQuestion(0));
  Json::Value tree = channel().Tree(box.window);
  using Options_ = std::vector<std::pair<std::string, bool>>;
  EXPECT_EQ((Options_{{"STRING_SHUT_OPTION_TRAYICON", true}, {"STRING_SHUT_OPTION_EXIT", false}}),
            Options(tree));
  EXPECT_TRUE((*FindNode(tree, "btn_ok"))["focused"].asBool());
  // Made in code, they still wear the skin's radio button class.
  for (const Json::Value& option : (*FindNode(tree, "option_vlist"))["children"])
    EXPECT_NE(std::string::npos, option["normalImage"].asString().find("radio_normal.png"))
        << option.toStyledString();

  // The second option by a click on it: the first is unselected with it.
  const Json::Value& list = *FindNode(tree, "option_vlist");
  const Json::Value& exit = list["children"][1];
  Json::Value click(Json::objectValue);
  click["hwnd"] = HwndJson(box.window);
  // The options have no names: the click goes to the second one's centre.
  ASSERT_EQ("STRING_SHUT_OPTION_EXIT", exit["textId"].asString());
  click["x"] = (exit["rect"][0].asInt() + exit["rect"][2].asInt()) / 2;
  click["y"] = (exit["rect"][1].asInt() + exit["rect"][3].asInt()) / 2;
  ASSERT_TRUE(channel().Call("click", click)["ok"].asBool()) << channel().last_error();
  EXPECT_TRUE(PumpUntil([&] {
    return Options(channel().Tree(box.window)) ==
           Options_{{"STRING_SHUT_OPTION_TRAYICON", false}, {"STRING_SHUT_OPTION_EXIT", true}};
  }));
  ASSERT_TRUE(channel().Click(box.window, "btn_ok"));
  channel().Click(box.window, "btn_ok");
  EXPECT_EQ(std::vector<int>{1}, WaitForAnswer(box));
  EXPECT_TRUE(Enabled(main_));
}

TEST_F(OptionsBoxTest, SystemCloseAnswersTheSelectionEscapeAndCloseButtonDoNot) {
  Opened by_system = Open("options", CloseQuestion(1));
  Json::Value request(Json::objectValue);
  request["hwnd"] = HwndJson(by_system.window);
  request["command"] = SC_CLOSE;
  ASSERT_TRUE(channel().Call("syscommand", request)["ok"].asBool());
  EXPECT_EQ(std::vector<int>{1}, WaitForAnswer(by_system));

  Opened by_escape = Open("options", CloseQuestion(0));
  ASSERT_TRUE(channel().Key(by_escape.window, VK_ESCAPE));
  ASSERT_TRUE(PumpUntil([&] { return Gone(by_escape.window); }));
  Opened by_close = Open("options", CloseQuestion(0));
  ASSERT_TRUE(channel().Click(by_close.window, "btn_close"));
  ASSERT_TRUE(PumpUntil([&] { return Gone(by_close.window); }));
  // A later box's answer shows that the two had their turn and said nothing.
  Opened last = Open("options", CloseQuestion(0));
  ASSERT_TRUE(channel().Click(last.window, "btn_ok"));
  EXPECT_EQ(std::vector<int>{0}, WaitForAnswer(last));
  EXPECT_TRUE(AnswersOf(by_escape.token).empty());
  EXPECT_TRUE(AnswersOf(by_close.token).empty());
  EXPECT_TRUE(Enabled(main_));
}

TEST_F(OptionsBoxTest, AnEmptyListStillAnswersTheStartingIndex) {
  Json::Value request = CloseQuestion(0);
  request["options"] = Json::Value(Json::arrayValue);
  Opened box = Open("options", request);
  EXPECT_TRUE(Options(channel().Tree(box.window)).empty());
  ASSERT_TRUE(channel().Click(box.window, "btn_ok"));
  EXPECT_EQ(std::vector<int>{0}, WaitForAnswer(box));
}

}  // namespace
}  // namespace windows_testing
