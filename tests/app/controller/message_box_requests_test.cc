// Message-box and options-box requests: what reaches the windows' boxes,
// when a request is dropped, and how the answers and flags come back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/controller/launcher_controller.h"
#include "app/controller/launcher_messages.h"
#include "app/controller/launcher_services.h"
#include "app/controller/message_box_request.h"
#include "base/thread/thread_registry.h"
#include "test_support/engine/engine_harness.h"

namespace {

using engine_testing::EngineHarness;

// Exercises the launcher controller's message-box and options-box requests through an engine
// harness that scripts the answers boxes give and records each box it shows, with its owner.
// Settle() lets queued work finish before anything is checked. The tests compare the recorded box
// fields with the request's arguments and check that answers reach their callbacks once, on thread
// 0. They also check that requests with no window to show over are dropped, and how the
// controller's open and shown flags move as boxes close. A harness subclass overrides ShowMsgBox
// to make a box report its close twice.
TEST(MessageBoxRequestTest, TextIdsWinOverLiteralTexts) {
  struct Case {
    const char* name;
    std::wstring title_id, title_text, content_id, content_text;
    std::wstring no_id, yes_id, no_text, yes_text;
    BoxText title, content;
    // Expected buttonIds flag: true whenever a yes id is given, even with an empty no id, and
    // false only when both button ids are empty.
    bool button_ids;
    std::wstring no_button, yes_button;
  } cases[] = {
      {"ids beat literals", L"STRING_ERROR_NOTICE", L"Notice", L"STRING_X", L"x", L"STRING_CANCEL",
       L"STRING_CONFIRM", L"No", L"Yes", {L"STRING_ERROR_NOTICE", true}, {L"STRING_X", true},
       true, L"STRING_CANCEL", L"STRING_CONFIRM"},
      {"one-button notice", L"STRING_ERROR_NOTICE", L"", L"STRING_X", L"", L"", L"STRING_CONFIRM",
       L"No", L"Yes", {L"STRING_ERROR_NOTICE", true}, {L"STRING_X", true}, true, L"",
       L"STRING_CONFIRM"},
      {"literal texts when both ids are empty", L"", L"Title", L"", L"Body", L"", L"", L"Later",
       L"Now", {L"Title", false}, {L"Body", false}, false, L"Later", L"Now"},
  };
  EngineHarness harness;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One answer per case, since each PostMessageBox shows one box on the shared harness.
    harness.ScriptBoxAnswers({0});
    harness.controller()->PostMessageBox(nullptr, c.title_id, c.title_text, c.content_id,
                                         c.content_text, c.no_id, c.yes_id, c.no_text,
                                         c.yes_text, nullptr, true);
    harness.Settle();
    ASSERT_FALSE(harness.MsgBoxes().empty());
    // back() rather than [0] because the harness keeps every box shown across the loop's cases.
    const engine_testing::ShownMsgBox shown = harness.MsgBoxes().back();
    EXPECT_EQ(harness.main_window(), shown.owner);
    EXPECT_EQ(c.title, shown.box.title);
    EXPECT_EQ(c.content, shown.box.content);
    // PostMessageBox takes no detail text, so each case expects an empty literal detail.
    EXPECT_EQ((BoxText{L"", false}), shown.box.detail);
    EXPECT_EQ(c.button_ids, shown.box.buttonIds);
    EXPECT_EQ(c.no_button, shown.box.noButton);
    EXPECT_EQ(c.yes_button, shown.box.yesButton);
    EXPECT_TRUE(shown.box.swapButtonStyles);
  }
}

TEST(MessageBoxRequestTest, AnswersReachTheCallbackOnceOnThreadZero) {
  EngineHarness harness;
  std::vector<std::string> answers;
  // Formats "answer@thread" so a single string checks both the value and the thread that ran the
  // callback.
  auto record = [&](int answer) {
    answers.push_back(std::to_string(answer) + "@" +
                      std::to_string(base::ThreadRegistry::CurrentId()));
  };
  // One scripted answer per box; the expected order "1@0" then "0@0" shows the worker's request is
  // shown first.
  harness.ScriptBoxAnswers({1, 0});
  // Although this request comes from a worker thread, its answer still arrives on thread 0.
  harness.OnWorker([&] {
    harness.controller()->ShowMessageBox(nullptr, L"", L"STRING_X", L"", L"STRING_CONFIRM",
                                         record, false);
  });
  harness.controller()->ShowMessageBox(nullptr, L"", L"STRING_X", L"", L"STRING_CONFIRM", record,
                                       false);
  harness.Settle();
  EXPECT_EQ((std::vector<std::string>{"1@0", "0@0"}), answers);
  // Each answered box yields one MsgRefreshVersion message: two boxes give two messages.
  EXPECT_EQ(2u, harness.MessagesOf(MsgRefreshVersion).size());

}

// A box that reports its close twice.
class TwiceClosingHarness : public EngineHarness {
 public:
  // Reports 1 then 0 at once; only the first report may reach the caller.
  void ShowMsgBox(HWND, const MsgBoxContent&, MessageBoxCallback closed) override {
    closed(1);
    closed(0);
  }
};

TEST(MessageBoxRequestTest, ABoxClosedTwiceAnswersOnce) {
  TwiceClosingHarness harness;
  std::vector<int> answers;
  harness.controller()->ShowMessageBox(nullptr, L"", L"STRING_X", L"", L"STRING_CONFIRM",
                                       [&](int answer) { answers.push_back(answer); }, false);
  harness.Settle();
  EXPECT_EQ(std::vector<int>{1}, answers);
  EXPECT_EQ(1u, harness.MessagesOf(MsgRefreshVersion).size());
  // The first close clears the open flag, and the repeated close does not set it again.
  EXPECT_FALSE(harness.controller()->IsMessageBoxOpen());
}

TEST(MessageBoxRequestTest, NoWindowToShowOverDropsTheRequest) {
  struct Case {
    const char* name;
    // waits is passed as the extra ShowMessageBox argument; a waiting caller of a dropped request
    // still gets one answer of 0.
    bool main_window, main_window_open, waits, with_owner;
    int expected_answers;
    bool shown;
  } cases[] = {
      {"no main window", false, true, false, false, 0, false},
      {"main window not among the open windows", true, false, false, false, 0, false},
      {"no main window, the caller waits", false, true, true, false, 1, false},
      {"an owner of its own needs no main window", false, true, false, true, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineHarness harness;
    LauncherController* controller = harness.controller();
    // With false, the main window is not among the harness's open windows, so the request has
    // nothing to show over.
    harness.main_window_open = c.main_window_open;
    // SetMainWindow runs on the UI thread through OnUi.
    if (!c.main_window) harness.OnUi([&] { controller->SetMainWindow(nullptr); });
    harness.ScriptBoxAnswers({0});
    std::vector<int> answers;
    // An explicit owner lets the box show even with no main window.
    HWND owner = c.with_owner ? harness.main_window() : nullptr;
    controller->ShowMessageBox(owner, L"", L"STRING_X", L"", L"STRING_CONFIRM",
                               [&](int answer) { answers.push_back(answer); }, false, c.waits);
    harness.Settle();
    EXPECT_EQ(c.shown, !harness.MsgBoxes().empty());
    EXPECT_EQ(static_cast<size_t>(c.expected_answers), answers.size());
    for (int answer : answers) EXPECT_EQ(0, answer);
    // Whatever happened to it, the box holds the open flag no longer.
    EXPECT_FALSE(controller->IsMessageBoxOpen());
    // The shown flag is expected true in all four cases, dropped requests included.
    EXPECT_TRUE(controller->WasMessageBoxShown());
  }
}

TEST(MessageBoxRequestTest, OpenFlagFollowsTheBoxesThatSetIt) {
  EngineHarness harness;
  LauncherController* controller = harness.controller();
  controller->PostMessageBox(nullptr, L"", L"", L"STRING_B", L"", L"", L"STRING_CONFIRM", L"",
                             L"", nullptr, false);
  controller->ShowMessageBox(nullptr, L"", L"STRING_A", L"", L"STRING_CONFIRM", nullptr, false);
  controller->ShowMessageBox(nullptr, L"", L"STRING_C", L"", L"STRING_CONFIRM", nullptr, false);
  // No answers are scripted, so all three boxes stay open until AnswerOpenBox closes them, in the
  // order B, A, C.
  harness.Settle();
  EXPECT_TRUE(controller->IsMessageBoxOpen());
  // The unrelated box closes first: the others are still open.
  ASSERT_TRUE(harness.AnswerOpenBox(0));  // B, posted only
  EXPECT_TRUE(controller->IsMessageBoxOpen());
  ASSERT_TRUE(harness.AnswerOpenBox(0));  // A
  EXPECT_TRUE(controller->IsMessageBoxOpen());
  ASSERT_TRUE(harness.AnswerOpenBox(1));  // C
  EXPECT_FALSE(controller->IsMessageBoxOpen());
  EXPECT_TRUE(controller->WasMessageBoxShown());
}

TEST(OptionsBoxRequestTest, FirstOptionPreselectedAndTheChoiceComesBack) {
  EngineHarness harness;
  // Answer 1 picks the second option, and that index reaches the callback.
  harness.ScriptOptionsAnswer(1);
  std::vector<int> chosen;
  // The 1 passed here is not what gets preselected: the shown request is checked for selectedIndex
  // 0.
  harness.controller()->ShowOptionsBox(
      L"STRING_SHUT_OPTION_NOTICE", L"shutdown_options",
      {L"STRING_SHUT_OPTION_TRAYICON", L"STRING_SHUT_OPTION_EXIT"}, 1, L"STRING_CONFIRM",
      [&](int index) { chosen.push_back(index); });
  harness.Settle();
  ASSERT_EQ(1u, harness.OptionsBoxes().size());
  const engine_testing::ShownOptionsBox shown = harness.OptionsBoxes()[0];
  EXPECT_EQ(harness.main_window(), shown.owner);
  EXPECT_EQ(0, shown.request.selectedIndex);
  EXPECT_EQ(L"STRING_SHUT_OPTION_NOTICE", shown.request.contentId);
  EXPECT_EQ(L"shutdown_options", shown.request.groupName);
  EXPECT_EQ((std::vector<std::wstring>{L"STRING_SHUT_OPTION_TRAYICON", L"STRING_SHUT_OPTION_EXIT"}),
            shown.request.optionIds);
  EXPECT_EQ(L"STRING_CONFIRM", shown.request.buttonId);
  EXPECT_EQ(std::vector<int>{1}, chosen);

  // Without a main window it is dropped and never answers.
  chosen.clear();
  harness.OnUi([&] { harness.controller()->SetMainWindow(nullptr); });
  harness.controller()->ShowOptionsBox(L"STRING_SHUT_OPTION_NOTICE", L"shutdown_options",
                                       {L"STRING_SHUT_OPTION_EXIT"}, 0, L"STRING_CONFIRM",
                                       [&](int index) { chosen.push_back(index); });
  harness.Settle();
  // The count stays at 1 because the dropped request records no box and its callback never runs.
  EXPECT_EQ(1u, harness.OptionsBoxes().size());
  EXPECT_TRUE(chosen.empty());
}

}  // namespace
