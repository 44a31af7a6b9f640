// The pre-download panel of the test launcher, driven through its command
// channel as the engine, the player and the game would: its page and look
// for each engine state and step, what the game hears about it (the
// stand-in game's log), pause, continue and restart reaching the engine,
// the confirm dialog on the way to a start, the hover pop-up, and every
// language in each page.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/controller/launcher_messages.h"
#include "main_window_driver.h"
#include "predlc_panel_nodes.h"
#include "test_support/standin_game.h"
#include "windows/window_languages.h"

namespace {

using windows_testing::AtSkinSize;
using windows_testing::LookOf;
using windows_testing::MainWindowDriver;
using windows_testing::PageOf;
using windows_testing::PanelClick;
using windows_testing::PanelNode;
using windows_testing::PngFolder;
using windows_testing::WaitForWindowOfClass;
using windows_testing::WriteFile;
using windows_testing::kWindowLanguages;
using windows_testing::LanguageCaseName;
using testing_support::FindNode;
using testing_support::HwndJson;
using testing_support::HwndOf;
using testing_support::PumpUntil;
using testing_support::StandinGame;

constexpr int64_t kGiB = 1ll << 30;
constexpr int kPopupMargin = 5;

class PreDlcPanelTest : public ::testing::Test {
 protected:
  void Start(const std::vector<std::wstring>& arguments = {}) {
    ASSERT_TRUE(driver_.Start(R"({"closeToHide": false, "autoUpdate": false})", arguments))
        << driver_.last();
    main_ = driver_.main();
  }
  testing_support::LauncherChannel& channel() { return driver_.channel(); }

  // A fake engine: the state, its pause, the pre-download's step; then the
  // message to the main window.
  void Engine(int type, bool paused, int step, uint32_t message, int64_t wparam = 0,
              int64_t lparam = 0) {
    Json::Value request(Json::objectValue);
    request["type"] = type;
    request["pass"] = type < 0 ? -1 : 1;
    request["paused"] = paused;
    request["preDownloadStep"] = step;
    Send(request, message, wparam, lparam);
  }
  void Send(Json::Value request, uint32_t message, int64_t wparam = 0, int64_t lparam = 0) {
    request["message"] = message;
    request["wparam"] = static_cast<Json::Int64>(wparam);
    request["lparam"] = static_cast<Json::Int64>(lparam);
    EXPECT_TRUE(channel().Engine(request)) << channel().last_error();
  }
  void Message(uint32_t message, int64_t wparam = 0, int64_t lparam = 0) {
    Send(Json::Value(Json::objectValue), message, wparam, lparam);
  }

  // The download page running at 2 of 8 GiB, 100 s left at 3 MiB/s,
  // waited for until its percent text reads `percent`.
  void ShowRunningDownload(const std::string& percent) {
    Engine(-1, false, 5, MsgPreDlcPage, 2, 1);
    ASSERT_TRUE(WaitForLook(2, "pause"));
    Message(MsgDownloadProgress, 8 * kGiB, 2 * kGiB);
    Message(MsgDownloadSpeed, 100, 3 << 20);
    ASSERT_TRUE(WaitForTree([&](const Json::Value& tree) {
      const Json::Value* info = PanelNode(tree, "text_info");
      return info && (*info)["text"] == percent;
    })) << PanelText("text_info");
  }

  template <typename Check>
  bool WaitForTree(Check check) {
    return PumpUntil([&] {
      last_ = channel().Tree(main_);
      return check(last_);
    });
  }
  bool WaitForLook(int page, const std::string& look) {
    return WaitForTree([&](const Json::Value& tree) {
      return PageOf(tree) == page && (page == 0 || page == 3 || LookOf(tree) == look);
    });
  }
  std::string Text(const char* id) {
    Json::Value request(Json::objectValue);
    request["id"] = id;
    return channel().Call("text", request)["text"].asString();
  }
  std::string PanelText(const std::string& name) {
    const Json::Value tree = channel().Tree(main_);
    const Json::Value* node = PanelNode(tree, name);
    return node ? (*node)["text"].asString() : "<missing>";
  }
  bool PanelEnabled(const std::string& name) {
    const Json::Value tree = channel().Tree(main_);
    const Json::Value* node = PanelNode(tree, name);
    return node && (*node)["enabled"].asBool();
  }
  bool ClickPanel(const std::string& name) {
    const Json::Value tree = channel().Tree(main_);
    const Json::Value* node = PanelNode(tree, name);
    if (!node) return false;
    clicked_ = node->toStyledString();
    return channel().Call("click", PanelClick(main_, *node))["ok"].asBool();
  }
  bool Move(const Json::Value& node) {
    Json::Value request(Json::objectValue);
    request["hwnd"] = HwndJson(main_);
    request["x"] = (node["rect"][0].asInt() + node["rect"][2].asInt()) / 2;
    request["y"] = (node["rect"][1].asInt() + node["rect"][3].asInt()) / 2;
    return channel().Call("move", request)["ok"].asBool();
  }
  std::vector<std::string> EngineCalls(bool fake_from_now = false) {
    Json::Value request(Json::objectValue);
    if (fake_from_now) request["fake"] = true;
    std::vector<std::string> calls;
    const Json::Value reply = channel().Call("predownload", request);
    for (const Json::Value& call : reply["calls"]) calls.push_back(call.asString());
    return calls;
  }
  bool WaitForCalls(const std::vector<std::string>& calls) {
    return PumpUntil([&] { return EngineCalls() == calls; });
  }
  // The visible windows of thread 0 of a class.
  std::vector<Json::Value> WindowsOf(const std::string& class_name) {
    std::vector<Json::Value> found;
    for (const Json::Value& w : channel().Windows())
      if (w["class"].asString() == class_name && w["visible"].asBool()) found.push_back(w);
    return found;
  }
  // Answers an open message box with its yes-button; its content id.
  std::string AnswerBox() {
    HWND box = WaitForWindowOfClass(channel(), "MsgBox");
    if (!box) return "<no box>";
    const Json::Value tree = channel().Tree(box);
    const Json::Value* content = FindNode(tree, "content");
    std::string id = content ? (*content)["textId"].asString() : "<no content>";
    EXPECT_TRUE(channel().Click(box, "btn_yes"));
    EXPECT_TRUE(PumpUntil([&] { return channel().WindowEntry(box).isNull(); }));
    return id;
  }

  MainWindowDriver driver_;
  HWND main_ = nullptr;
  Json::Value last_;
  std::string clicked_;  // the last control clicked, for failure messages
};

// The temporary version map an interrupted pre-download of `version`
// leaves in the launcher's folder.
void LeaveUnfinishedPreDownload(testing_support::ChannelLauncher& launcher,
                                const std::wstring& version) {
  std::wstring folder = launcher.Path(L"update");
  for (const std::wstring& part : {std::wstring(), std::wstring(L"\\predownload"), L"\\" + version}) {
    folder += part;
    CreateDirectoryW(folder.c_str(), nullptr);
  }
  WriteFile(folder + L"\\tmp_predownload_version_map.txt", "{}");
}

// Waits for the n-th (from 1) record of `message` that the game's main
// window logged. When it does not come, the game's log says whether its
// query reached the launcher ("sent") and what it heard back.
Json::Value NthReceived(StandinGame& game, unsigned message, size_t n) {
  Json::Value found;
  std::vector<Json::Value> log;
  PumpUntil([&] {
    size_t seen = 0;
    log = game.Log();
    for (const Json::Value& record : log) {
      if (record["event"] == "received" && record["message"].asUInt() == message &&
          ++seen == n) {
        found = record;
        return true;
      }
    }
    return false;
  });
  if (found.isNull()) {
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    std::string text;
    for (const Json::Value& record : log) text += Json::writeString(writer, record) + "\n";
    ADD_FAILURE() << "no record " << n << " of message " << message << "; the game's log:\n"
                  << text;
  }
  return found;
}

TEST_F(PreDlcPanelTest, PagesLooksAndReportsFollowTheEngine) {
  Start();
  const std::wstring folder = driver_.launcher().Path(L"game");
  CreateDirectoryW(folder.c_str(), nullptr);
  StandinGame game(folder);
  ASSERT_TRUE(game.copied());
  ASSERT_TRUE(game.Start());
  ASSERT_NE(nullptr, game.WaitForWindow());
  ASSERT_FALSE(game.WaitForEvent("register").isNull());

  const std::string checking = Text("STRING_CHECK_ASSET");
  const std::string downloading = Text("STRING_PREDLC_DOWNLOAD");
  const std::string paused = Text("STRING_PREDLC_PAUSE");
  struct Case {
    const char* what;
    int type;  // -1: no current state
    bool paused;
    int step;
    uint32_t message;
    int64_t wparam, lparam;
    int page;
    const char* look;
    const std::string* title;  // on page 2: the title without its dots
    int report;
  } cases[] = {
      {"nothing on offer", -1, false, -1, MsgPreDlcPage, 0, 0, 0, "", nullptr, 0},
      {"on offer", -1, false, -1, MsgPreDlcPage, 1, 0, 1, "download", nullptr, 1},
      {"begins: checking", -1, false, 5, MsgPreDlcPage, 2, 0, 2, "pause", &checking, 3},
      {"files queued", -1, false, 5, MsgPreDlcPage, 2, 1, 2, "pause", &downloading, 3},
      {"paused", -1, true, 5, MsgDownloadPaused, 0, 1, 2, "continue", &paused, 2},
      {"continued", -1, false, 5, MsgDownloadPaused, 0, 0, 2, "pause", &downloading, 3},
      {"a request-patch state is not busy", 4, false, 5, MsgReloadAll, 0, 0, 2, "pause",
       &downloading, 3},
      {"a game update is busy", 5, false, 5, MsgReloadAll, 0, 0, 2, "continue", &paused, 2},
      {"torn down by a pass", -1, false, -1, MsgPreDlcPage, -1, -1, 2, "continue", &paused, 2},
      {"complete", -1, false, -1, MsgPreDlcPage, 3, 0, 3, "", nullptr, 4},
  };
  size_t reports = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine(c.type, c.paused, c.step, c.message, c.wparam, c.lparam);
    ASSERT_TRUE(WaitForLook(c.page, c.look)) << last_.toStyledString();
    if (c.title) {
      EXPECT_TRUE(WaitForTree([&](const Json::Value& tree) {
        const Json::Value* title = PanelNode(tree, "text_title");
        const std::string text = title ? (*title)["text"].asString() : "";
        // Checking and downloading titles cycle dots; paused ones do not.
        return c.title == &paused ? text == paused : text.rfind(*c.title, 0) == 0;
      })) << PanelText("text_title");
      // While its page is on show, the page ticks by itself.
      if (c.title == &downloading && c.message == MsgPreDlcPage) {
        EXPECT_TRUE(WaitForTree([&](const Json::Value& tree) {
          const Json::Value* title = PanelNode(tree, "text_title");
          return title && (*title)["text"].asString() == downloading + "...";
        })) << PanelText("text_title");
      }
    }
    if (c.page == 1) {
      EXPECT_EQ("STRING_PREDLC_BEFORE", (*PanelNode(last_, "text_info"))["textId"].asString());
    }
    if (c.page == 3) {
      EXPECT_EQ("STRING_PREDLC_FINISH", (*PanelNode(last_, "text_info"))["textId"].asString());
    }
    // A pause report is sent to the game unasked.
    if (c.message == MsgDownloadPaused) {
      Json::Value told = NthReceived(game, MsgGamePreDlcStatus, ++reports);
      EXPECT_EQ(c.report, told["lparam"].asInt());
    }
    game.Command("query status");
    Json::Value answer = NthReceived(game, MsgGamePreDlcStatus, ++reports);
    ASSERT_FALSE(answer.isNull());
    EXPECT_EQ(c.report, answer["lparam"].asInt());
  }
}

TEST_F(PreDlcPanelTest, ProgressSpeedAndTheGamesQueries) {
  Start({L"set_language", L"tr"});
  const std::wstring folder = driver_.launcher().Path(L"game");
  CreateDirectoryW(folder.c_str(), nullptr);
  StandinGame game(folder);
  ASSERT_TRUE(game.Start());
  ASSERT_FALSE(game.WaitForEvent("register").isNull());

  // Turkish puts the sign first.
  ShowRunningDownload("%25");
  EXPECT_EQ(25.0, (*PanelNode(last_, "progress"))["value"].asDouble());

  game.Command("query progress");
  Json::Value progress = NthReceived(game, MsgGamePreDlcProgress, 1);
  EXPECT_EQ(static_cast<uint64_t>(8 * kGiB), progress["wparam"].asUInt64());
  EXPECT_EQ(2 * kGiB, progress["lparam"].asInt64());
  game.Command("query speed");
  Json::Value speed = NthReceived(game, MsgGamePreDlcSpeed, 1);
  EXPECT_EQ(100u, speed["wparam"].asUInt64());
  EXPECT_EQ(3 << 20, speed["lparam"].asInt64());

  // Done beyond the total: kept for the game, but no text or bar changes.
  Message(MsgDownloadProgress, 1, 5);
  game.Command("query progress");
  progress = NthReceived(game, MsgGamePreDlcProgress, 2);
  EXPECT_EQ(1u, progress["wparam"].asUInt64());
  EXPECT_EQ(5, progress["lparam"].asInt64());
  EXPECT_EQ("%25", PanelText("text_info"));

  // An empty download is complete; its percent text stays.
  Message(MsgDownloadProgress, 0, 0);
  EXPECT_TRUE(WaitForTree([](const Json::Value& tree) {
    const Json::Value* bar = PanelNode(tree, "progress");
    return bar && (*bar)["value"].asDouble() == 100.0;
  }));
  EXPECT_EQ("%25", PanelText("text_info"));

  // Paused: the game hears of no speed.
  Engine(-1, true, 5, MsgDownloadPaused, 0, 1);
  ASSERT_TRUE(WaitForLook(2, "continue"));
  game.Command("query speed");
  speed = NthReceived(game, MsgGamePreDlcSpeed, 2);
  EXPECT_EQ(0u, speed["wparam"].asUInt64());
  EXPECT_EQ(0, speed["lparam"].asInt64());
  // The ticks leave the paused title without dots.
  const std::string paused = Text("STRING_PREDLC_PAUSE");
  for (int tick = 0; tick < 3; ++tick) Message(MsgPreDlcTick);
  EXPECT_EQ(paused, PanelText("text_title"));

  // Another page: every query answers "nothing".
  Engine(-1, false, -1, MsgPreDlcPage, 0, 0);
  ASSERT_TRUE(WaitForLook(0, ""));
  game.Command("query progress");
  progress = NthReceived(game, MsgGamePreDlcProgress, 3);
  EXPECT_EQ(0u, progress["wparam"].asUInt64());
  EXPECT_EQ(0, progress["lparam"].asInt64());
}

TEST_F(PreDlcPanelTest, AHungGameWindowDoesNotStopTheReports) {
  Start();
  const std::wstring folder = driver_.launcher().Path(L"game");
  CreateDirectoryW(folder.c_str(), nullptr);
  StandinGame game(folder, "hung");
  ASSERT_TRUE(game.Start());
  HWND game_window = game.WaitForWindow("main");
  ASSERT_NE(nullptr, game.WaitForWindow("hung"));
  ASSERT_NE(nullptr, game_window);

  Engine(-1, false, 5, MsgPreDlcPage, 2, 1);
  ASSERT_TRUE(WaitForLook(2, "pause"));
  // Queries and pause reports, each sent to the hung window too.
  const struct {
    const char* command;
    bool pause;
    int report;
  } steps[] = {{"query status", false, 3}, {nullptr, true, 2}, {nullptr, false, 3},
               {"query status", false, 3}};
  size_t n = 0;
  for (const auto& step : steps) {
    if (step.command) {
      game.Command(step.command);
    } else {
      Engine(-1, step.pause, 5, MsgDownloadPaused, 0, step.pause ? 1 : 0);
    }
    Json::Value told = NthReceived(game, MsgGamePreDlcStatus, ++n);
    ASSERT_FALSE(told.isNull()) << "report " << n;
    EXPECT_EQ(step.report, told["lparam"].asInt());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(game_window), told["window"].asUInt64());
  }
  // The launcher's own work goes on.
  Message(MsgDownloadProgress, 4 * kGiB, 1 * kGiB);
  EXPECT_TRUE(WaitForTree([](const Json::Value& tree) {
    const Json::Value* info = PanelNode(tree, "text_info");
    return info && (*info)["text"] == "25%";
  }));
}

TEST_F(PreDlcPanelTest, PauseContinueAndRestartReachTheEngine) {
  Start();
  EngineCalls(true);
  Engine(-1, false, 5, MsgPreDlcPage, 2, 1);
  ASSERT_TRUE(WaitForLook(2, "pause"));

  // Downloading: the button pauses, and waits for the engine's answer.
  ASSERT_TRUE(ClickPanel("btn_download_ctrl"));
  ASSERT_TRUE(WaitForCalls({"toggle"})) << clicked_;
  EXPECT_FALSE(PanelEnabled("btn_download_ctrl"));
  Engine(-1, true, 5, MsgDownloadPaused, 0, 1);
  ASSERT_TRUE(WaitForLook(2, "continue"));
  EXPECT_TRUE(PanelEnabled("btn_download_ctrl"));
  // A click on the hint box is a click on the button.
  ASSERT_TRUE(ClickPanel("text_title"));
  ASSERT_TRUE(WaitForCalls({"toggle", "toggle"}));
  Engine(-1, false, 5, MsgDownloadPaused, 0, 0);
  ASSERT_TRUE(WaitForLook(2, "pause"));

  // A pass tore the pre-download down: the button starts it again.
  Engine(-1, false, -1, MsgPreDlcPage, -1, -1);
  ASSERT_TRUE(WaitForLook(2, "continue"));
  ASSERT_TRUE(ClickPanel("btn_download_ctrl"));
  ASSERT_TRUE(WaitForCalls({"toggle", "toggle", "start resume=1 paused=0"}));

  // A game check or download refuses, with the notice; nothing reaches the
  // engine.
  for (int busy : {3, 5}) {
    SCOPED_TRACE(busy);
    Engine(busy, false, -1, MsgPreDlcPage, -1, -1);
    ASSERT_TRUE(WaitForLook(2, "continue"));
    ASSERT_TRUE(ClickPanel("btn_download_ctrl"));
    EXPECT_EQ("STRING_ERROR_DLC_OCCUPIED", AnswerBox());
  }
  EXPECT_EQ(3u, EngineCalls().size());
  // A request-patch state does not count as busy.
  Engine(4, false, -1, MsgPreDlcPage, -1, -1);
  ASSERT_TRUE(WaitForLook(2, "continue"));
  ASSERT_TRUE(ClickPanel("btn_download_ctrl"));
  ASSERT_TRUE(WaitForCalls({"toggle", "toggle", "start resume=1 paused=0",
                            "start resume=1 paused=0"}));
}

// The pointer rests on the pause button, its tooltip reading "Pause", and
// the player clicks without moving: once the engine's answer is in, the
// tooltip reads the continue button's word, and "Pause" again after the
// next click, while the pointer stays where it is.
TEST_F(PreDlcPanelTest, PauseButtonTooltipFollowsAClickAtOnce) {
  Start();
  EngineCalls(true);
  ShowRunningDownload("25%");
  const Json::Value tree = channel().Tree(main_);
  const Json::Value* button = PanelNode(tree, "btn_download_ctrl");
  ASSERT_NE(nullptr, button);
  const Json::Value at = PanelClick(main_, *button);
  const std::string pause = driver_.Text("STRING_UI_PAUSE");
  const std::string resume = driver_.Text("STRING_DOWNLOAD_CONTINUE");
  ASSERT_TRUE(driver_.RestPointer(at, pause)) << driver_.last();

  struct Step {
    int paused;               // the engine's answer to the click
    const char* look;
    const std::string* word;  // what the tooltip reads then
  } steps[] = {{1, "continue", &resume}, {0, "pause", &pause}};
  std::vector<std::string> calls;
  for (const Step& step : steps) {
    ASSERT_TRUE(driver_.ClickStill(at)) << channel().last_error();
    calls.push_back("toggle");
    ASSERT_TRUE(WaitForCalls(calls));
    Engine(-1, step.paused == 1, 5, MsgDownloadPaused, 0, step.paused);
    ASSERT_TRUE(WaitForLook(2, step.look));
    const Json::Value tip = driver_.ToolTip();
    EXPECT_TRUE(tip["shown"].asBool()) << step.look;
    EXPECT_EQ(*step.word, tip["text"].asString()) << step.look;
  }
}

TEST_F(PreDlcPanelTest, StartingAsksFirstUnlessAnEarlierDownloadWaits) {
  Start();
  EngineCalls(true);
  Json::Value size(Json::objectValue);
  size["preDownloadBytes"] = static_cast<Json::Int64>(3 * kGiB / 2);
  // Versions as the servers write them: a dotted one names no folder.
  size["preDownloadVersion"] = "2_0_0";
  Send(size, MsgPreDlcPage, 1, 0);
  ASSERT_TRUE(WaitForLook(1, "download"));

  // Declined: nothing starts, the page stays.
  ASSERT_TRUE(ClickPanel("btn_download_ctrl"));
  HWND form = WaitForWindowOfClass(channel(), "PreDlcForm");
  ASSERT_NE(nullptr, form);
  const Json::Value form_tree = channel().Tree(form);
  ASSERT_NE(nullptr, FindNode(form_tree, "text_size_value"));
  EXPECT_EQ("1.50G", (*FindNode(form_tree, "text_size_value"))["text"].asString());
  ASSERT_TRUE(channel().Key(form, VK_ESCAPE));
  // An answered form fades out before it goes: wait for it to be gone, so
  // that the next form found is a new one.
  auto gone = [&](HWND window) {
    return PumpUntil([&] { return channel().WindowEntry(window).isNull(); });
  };
  ASSERT_TRUE(gone(form));
  ASSERT_TRUE(PumpUntil([&] { return channel().WindowEntry(main_)["enabled"].asBool(); }));
  EXPECT_TRUE(EngineCalls().empty());
  EXPECT_TRUE(PanelEnabled("btn_download_ctrl"));

  // Confirmed after a game pass began meanwhile: the notice, no start.
  ASSERT_TRUE(ClickPanel("btn_download_ctrl"));
  form = WaitForWindowOfClass(channel(), "PreDlcForm");
  ASSERT_NE(nullptr, form);
  Engine(2, false, -1, MsgRefreshVersion);
  ASSERT_TRUE(channel().Click(form, "btn_confirm"));
  EXPECT_EQ("STRING_ERROR_DLC_OCCUPIED", AnswerBox());
  ASSERT_TRUE(gone(form));
  EXPECT_TRUE(EngineCalls().empty());

  // Confirmed while idle: it starts, and the button waits.
  Engine(-1, false, -1, MsgRefreshVersion);
  ASSERT_TRUE(ClickPanel("btn_download_ctrl"));
  form = WaitForWindowOfClass(channel(), "PreDlcForm");
  ASSERT_NE(nullptr, form);
  ASSERT_TRUE(channel().Click(form, "btn_confirm"));
  ASSERT_TRUE(WaitForCalls({"start resume=1 paused=0"}));
  EXPECT_FALSE(PanelEnabled("btn_download_ctrl"));
  ASSERT_TRUE(gone(form));

  // An unfinished pre-download on disk continues without the question.
  LeaveUnfinishedPreDownload(driver_.launcher(), L"2_0_0");
  Message(MsgPreDlcPage, 1, 0);
  ASSERT_TRUE(WaitForLook(1, "continue"));
  EXPECT_EQ("STRING_PREDLC_CONTINUE", (*PanelNode(last_, "text_info"))["textId"].asString());
  ASSERT_TRUE(ClickPanel("btn_download_ctrl"));
  ASSERT_TRUE(WaitForCalls({"start resume=1 paused=0", "start resume=1 paused=0"}));
  EXPECT_TRUE(WindowsOf("PreDlcForm").empty());
}

// The engine picks the panel's page by number; any other number keeps the
// page on show and only refreshes it, and a language reload leaves its
// figures alone.
TEST_F(PreDlcPanelTest, ThePageChangesOnlyToAPageNumber) {
  Start();
  ASSERT_TRUE(WaitForLook(0, ""));
  // The empty page leaves the window's stage bare.
  const Json::Value* panel = FindNode(last_, "tab_predlc");
  ASSERT_NE(nullptr, panel);
  for (const Json::Value& page : (*panel)["children"]) {
    if (page["visible"].asBool()) {
      EXPECT_TRUE(page["children"][0]["bkImage"].asString().empty());
    }
  }

  ShowRunningDownload("25%");
  const std::string downloading = Text("STRING_PREDLC_DOWNLOAD");
  const std::string checking = Text("STRING_CHECK_ASSET");
  const std::string paused = Text("STRING_PREDLC_PAUSE");
  auto title_is = [&](const std::string& text) {
    return WaitForTree([&](const Json::Value& tree) {
      const Json::Value* title = PanelNode(tree, "text_title");
      return PageOf(tree) == 2 && title && (*title)["text"].asString().rfind(text, 0) == 0;
    });
  };
  ASSERT_TRUE(title_is(downloading)) << PanelText("text_title");

  // A language reload: texts only, the status and the percent stay.
  Message(MsgReloadAll);
  ASSERT_TRUE(WaitForLook(2, "pause"));
  EXPECT_TRUE(title_is(downloading)) << PanelText("text_title");
  EXPECT_EQ("25%", PanelText("text_info"));

  // Out of range: the page stays and takes the status.
  for (int page : {4, 9, -2}) {
    SCOPED_TRACE(page);
    Message(MsgPreDlcPage, page, 0);
    EXPECT_TRUE(title_is(checking)) << PanelText("text_title");
    Message(MsgPreDlcPage, page, 1);
    EXPECT_TRUE(title_is(downloading)) << PanelText("text_title");
  }
  // -1 keeps the page and resets it.
  Message(MsgPreDlcPage, -1, -1);
  ASSERT_TRUE(WaitForLook(2, "continue"));
  EXPECT_TRUE(title_is(paused)) << PanelText("text_title");

  for (int page : {3, 1, 0}) {
    Message(MsgPreDlcPage, page, 0);
    EXPECT_TRUE(WaitForTree([&](const Json::Value& tree) { return PageOf(tree) == page; }))
        << page;
  }
}

TEST_F(PreDlcPanelTest, PopupShowsOnHoverAndGoesOnLeave) {
  Start();
  ShowRunningDownload("25%");

  Json::Value tree = channel().Tree(main_);
  ASSERT_TRUE(Move(*PanelNode(tree, "text_title")));
  HWND popup = WaitForWindowOfClass(channel(), "PreDlcPopupForm");
  ASSERT_NE(nullptr, popup);
  Json::Value popup_tree = channel().Tree(popup);
  EXPECT_EQ("(2.00G/8.00G)", (*FindNode(popup_tree, "text_dlc_size"))["text"].asString());
  EXPECT_EQ("00:01:40", (*FindNode(popup_tree, "text_dlc_time"))["text"].asString());
  EXPECT_EQ("3.00M/S", (*FindNode(popup_tree, "text_dlc_speed"))["text"].asString());
  // Inside the main window's right edge, just above the panel.
  const Json::Value main_entry = channel().WindowEntry(main_);
  const Json::Value popup_entry = channel().WindowEntry(popup);
  const int shadow = windows_testing::kShadow;
  const Json::Value& panel = (*FindNode(tree, "tab_predlc"))["rect"];
  EXPECT_EQ(main_entry["rect"][2].asInt() - shadow - kPopupMargin, popup_entry["rect"][2].asInt());
  EXPECT_EQ(main_entry["rect"][1].asInt() + panel[1].asInt() - kPopupMargin,
            popup_entry["rect"][3].asInt());
  EXPECT_TRUE(channel().WindowEntry(main_)["enabled"].asBool());

  // New figures reach the open pop-up.
  Message(MsgDownloadSpeed, 7200, 512);
  EXPECT_TRUE(PumpUntil([&] {
    Json::Value t = channel().Tree(popup);
    const Json::Value* time = FindNode(t, "text_dlc_time");
    const Json::Value* speed = FindNode(t, "text_dlc_speed");
    return time && speed && (*time)["text"] == "02:00:00" && (*speed)["text"] == "0.50KB/S";
  }));

  // Within the hint box a pop-up stays; outside it, it goes.
  ASSERT_TRUE(Move(*PanelNode(tree, "text_info")));
  EXPECT_TRUE(PumpUntil([&] { return WindowsOf("PreDlcPopupForm").size() == 1; }));
  ASSERT_TRUE(Move(*FindNode(tree, "btn_game")));
  EXPECT_TRUE(PumpUntil([&] { return WindowsOf("PreDlcPopupForm").empty(); }));

  // Open when its page goes: the page's tick, running once more, closes it.
  ASSERT_TRUE(Move(*PanelNode(tree, "text_title")));
  ASSERT_NE(nullptr, WaitForWindowOfClass(channel(), "PreDlcPopupForm"));
  Message(MsgPreDlcPage, 3, 0);
  EXPECT_TRUE(PumpUntil([&] { return WindowsOf("PreDlcPopupForm").empty(); }));
}

// Each page, the confirm dialog and the pop-up in every language: no label
// cut, nothing out of its parent; in Arabic the dialog's values stand before
// their titles. With QUORVEL_PNG_DIR set, English is saved as PNG.
class PreDlcLookTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PreDlcLookTest, EveryLanguageFits) {
  const std::wstring png = PngFolder();
  const char* code = GetParam();
  SCOPED_TRACE(code);
  const std::wstring wide_code(code, code + std::strlen(code));
  const bool english = wide_code == L"en";
  MainWindowDriver driver;
  ASSERT_TRUE(driver.Start(R"({"closeToHide": false, "autoUpdate": false})",
                           {L"set_language", wide_code}))
      << driver.last();
  testing_support::LauncherChannel& channel = driver.channel();
  auto engine = [&](bool paused, int step, uint32_t message, int64_t w, int64_t l) {
    Json::Value request(Json::objectValue);
    request["type"] = -1;
    request["pass"] = -1;
    request["paused"] = paused;
    request["preDownloadStep"] = step;
    request["preDownloadBytes"] = static_cast<Json::Int64>(12345678901ll);
    request["preDownloadVersion"] = "2_0_0";
    request["message"] = message;
    request["wparam"] = static_cast<Json::Int64>(w);
    request["lparam"] = static_cast<Json::Int64>(l);
    ASSERT_TRUE(channel.Engine(request));
  };
  auto check = [&](HWND window, const std::string& state, Json::Value tree) {
    for (const std::string& fault : testing_support::LayoutFaults(tree))
      ADD_FAILURE() << code << " " << state << ": " << fault;
    if (english && !png.empty()) {
      const std::wstring name(state.begin(), state.end());
      EXPECT_TRUE(channel.SavePng(window, png + L"\\predlc_" + name + L".png"));
    }
  };
  struct PageState {
    const char* name;
    bool paused;
    int step;
    uint32_t message;
    int64_t w, l;
    int page;
  } states[] = {
      {"before", false, -1, MsgPreDlcPage, 1, 0, 1},
      {"continue", false, -1, MsgPreDlcPage, 1, 0, 1},
      {"checking", false, 5, MsgPreDlcPage, 2, 0, 2},
      {"downloading", false, 5, MsgPreDlcPage, 2, 1, 2},
      {"paused", true, 5, MsgDownloadPaused, 0, 1, 2},
      {"finished", false, -1, MsgPreDlcPage, 3, 0, 3},
  };
  for (const PageState& s : states) {
    const std::string name = s.name;
    // An interrupted pre-download left on disk.
    if (name == "continue") LeaveUnfinishedPreDownload(driver.launcher(), L"2_0_0");
    engine(s.paused, s.step, s.message, s.w, s.l);
    if (s.page == 2) {
      engine(s.paused, s.step, MsgDownloadProgress, 8 * kGiB, 3 * kGiB);
      engine(s.paused, s.step, MsgDownloadSpeed, 1300, 3407872);
    }
    ASSERT_TRUE(PumpUntil([&] { return PageOf(channel.Tree(driver.main())) == s.page; }));
    if (name == "paused" || name == "continue") {
      ASSERT_TRUE(PumpUntil([&] { return LookOf(channel.Tree(driver.main())) == "continue"; }));
    }
    // A running title at its longest: three dots.
    if (name == "checking" || name == "downloading") {
      ASSERT_TRUE(PumpUntil([&] {
        engine(false, s.step, MsgPreDlcTick, 0, 0);
        const Json::Value tree = channel.Tree(driver.main());
        const Json::Value* title = PanelNode(tree, "text_title");
        const std::string text = title ? (*title)["text"].asString() : "";
        return text.size() > 3 && text.compare(text.size() - 3, 3, "...") == 0;
      }));
    }
    check(driver.main(), s.name, AtSkinSize(channel.Tree(driver.main())));
    if (name != "downloading") continue;
    // The pop-up, over the title.
    const Json::Value tree = channel.Tree(driver.main());
    const Json::Value* title = PanelNode(tree, "text_title");
    ASSERT_NE(nullptr, title);
    Json::Value move(Json::objectValue);
    move["hwnd"] = HwndJson(driver.main());
    move["x"] = ((*title)["rect"][0].asInt() + (*title)["rect"][2].asInt()) / 2;
    move["y"] = ((*title)["rect"][1].asInt() + (*title)["rect"][3].asInt()) / 2;
    ASSERT_TRUE(channel.Call("move", move)["ok"].asBool());
    HWND popup = WaitForWindowOfClass(channel, "PreDlcPopupForm");
    ASSERT_NE(nullptr, popup);
    check(popup, "popup", channel.Tree(popup));
    const Json::Value& away = (*FindNode(tree, "btn_game"))["rect"];
    move["x"] = (away[0].asInt() + away[2].asInt()) / 2;
    move["y"] = (away[1].asInt() + away[3].asInt()) / 2;
    ASSERT_TRUE(channel.Call("move", move)["ok"].asBool());
    ASSERT_TRUE(PumpUntil([&] {
      for (const Json::Value& w : channel.Windows())
        if (w["class"] == "PreDlcPopupForm") return false;
      return true;
    }));
  }

  channel.Call("drive", [] {
    Json::Value drive(Json::objectValue);
    drive["available"] = static_cast<Json::Int64>(98765432109ll);
    return drive;
  }());
  Json::Value opened = channel.Call("predlc");
  ASSERT_TRUE(opened["ok"].asBool()) << channel.last_error();
  HWND form = HwndOf(opened["hwnd"]);
  const Json::Value form_tree = channel.Tree(form);
  check(form, "form", form_tree);
  EXPECT_EQ("11.50G", (*FindNode(form_tree, "text_size_value"))["text"].asString());
  EXPECT_EQ("91.98G", (*FindNode(form_tree, "text_space_value"))["text"].asString());
  const int title_left = (*FindNode(form_tree, "text_size_title"))["rect"][0].asInt();
  const int value_left = (*FindNode(form_tree, "text_size_value"))["rect"][0].asInt();
  EXPECT_EQ(wide_code == L"ar", value_left < title_left);
}
INSTANTIATE_TEST_SUITE_P(Languages, PreDlcLookTest, ::testing::ValuesIn(kWindowLanguages),
                         LanguageCaseName);

}  // namespace
