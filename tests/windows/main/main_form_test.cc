// The main window of the test launcher, driven through its command channel
// as a player (and the engine, and the game) would: the main button and the
// asset pages in every engine state, the download and check figures, pause,
// hiding to the tray and coming back, the tray menu's commands, balloon
// requests good and hostile, and the close road.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/controller/launcher_messages.h"
#include "base/file/path_util.h"
#include "test_support/file_bytes.h"
#include "test_support/launcher_channel.h"
#include "test_support/pump_until.h"
#include "main_window_driver.h"
#include "windows/window_languages.h"

namespace {

using testing_support::ChannelLauncher;
using testing_support::FindNode;
using testing_support::HwndOf;
using testing_support::PumpUntil;

constexpr int64_t kGiB = 1ll << 30;

using windows_testing::AtSkinSize;
using windows_testing::MainWindowDriver;
using windows_testing::PngFolder;
using windows_testing::WaitForWindowOfClass;
using windows_testing::WriteFile;
using windows_testing::kWindowLanguages;
using windows_testing::LanguageCaseName;

class MainFormTest : public ::testing::Test {
 protected:
  void Start(const std::string& settings = R"({"closeToHide": false, "autoUpdate": false})") {
    ASSERT_TRUE(driver_.Start(settings)) << driver_.last();
    main_ = driver_.main();
  }
  testing_support::LauncherChannel& channel() { return driver_.channel(); }
  template <typename Check>
  bool WaitFor(const std::string& name, Check check) {
    return driver_.WaitFor(name, check);
  }
  bool WaitForText(const std::string& name, const std::string& text) {
    return driver_.WaitForText(name, text);
  }
  void Engine(int type, int pass, bool paused, uint32_t message, int64_t wparam = 0,
              int64_t lparam = 0) {
    driver_.Engine(type, pass, paused, message, wparam, lparam);
  }
  void Send(uint32_t message, int64_t wparam = 0, int64_t lparam = 0) {
    driver_.Send(message, wparam, lparam);
  }
  bool Visible() { return driver_.Visible(); }
  bool SystemClose() { return driver_.SystemClose(); }
  // The download page with its pause button on show; the button's centre
  // ({"x","y"}, empty when it is missing), found by its place: the
  // pre-download panel has a button of the same name.
  Json::Value ShowPauseButton() {
    Engine(5, 1, false, MsgRefreshVersion);
    EXPECT_TRUE(WaitFor("btn_download_ctrl", [](const Json::Value& n) {
      return n["visible"].asBool() && n["enabled"].asBool();
    })) << driver_.last();
    const Json::Value tree = channel().Tree(main_);
    const Json::Value* button = windows_testing::FindMainNode(tree, "btn_download_ctrl");
    Json::Value at(Json::objectValue);
    if (!button) return at;
    at["x"] = ((*button)["rect"][0].asInt() + (*button)["rect"][2].asInt()) / 2;
    at["y"] = ((*button)["rect"][1].asInt() + (*button)["rect"][3].asInt()) / 2;
    return at;
  }

  MainWindowDriver driver_;
  ChannelLauncher& launcher_ = driver_.launcher();
  HWND main_ = nullptr;
};

// The asset page on show, by the control only that page has.
std::string PageOf(const Json::Value& tree) {
  for (const char* name : {"text_set_path", "text_download_info", "text_check_asset"}) {
    const Json::Value* node = FindNode(tree, name);
    if (node && (*node)["visible"].asBool()) return name;
  }
  return "none";
}

TEST_F(MainFormTest, MainButtonAndPageFollowTheEngine) {
  Start();
  struct Case {
    int type, pass;
    bool paused;
    const char* text_id;  // empty: kept from the case before
    bool enabled;
    const char* page;
  } cases[] = {
      {5, 1, false, "STRING_START_GAME", false, "text_download_info"},
      {5, 1, true, "STRING_DLC_PAUSED", false, "text_download_info"},
      {2, 1, false, "STRING_START_GAME", false, "text_check_asset"},
      {3, 0, false, "STRING_START_GAME", false, "text_check_asset"},  // launcher pass keeps it
      {6, 0, false, "STRING_START_GAME", false, "text_download_info"},
      {8, 1, false, "STRING_GET_GAME", true, "text_set_path"},  // a failed pass is idle
      {7, 1, false, "STRING_GET_GAME", true, "text_set_path"},
  };
  for (const Case& c : cases) {
    Engine(c.type, c.pass, c.paused, MsgRefreshVersion);
    EXPECT_TRUE(WaitFor("btn_game", [&](const Json::Value& n) {
      return n["textId"].asString() == c.text_id && n["enabled"].asBool() == c.enabled;
    })) << c.type << "/" << c.pass << ": " << driver_.last();
    EXPECT_EQ(c.page, PageOf(channel().Tree(main_))) << c.type << "/" << c.pass;
  }
  // Installed and current: "Play" on the empty page.
  CreateDirectoryW(launcher_.Path(L"Quorvel Game").c_str(), nullptr);
  WriteFile(launcher_.Path(L"Quorvel Game\\TOLM.exe"), "MZ");
  Send(MsgRefreshGameButton);
  EXPECT_TRUE(WaitFor("btn_game", [](const Json::Value& n) {
    return n["textId"].asString() == "STRING_START_GAME" && n["enabled"].asBool();
  })) << driver_.last();
  EXPECT_EQ("none", PageOf(channel().Tree(main_)));
}

TEST_F(MainFormTest, DownloadFiguresPauseAndCheckProgress) {
  Start();
  Engine(5, 1, false, MsgRefreshVersion);
  ASSERT_TRUE(WaitFor("text_download_time", [](const Json::Value& n) {
    return n["visible"].asBool() && n["textId"].asString() == "STRING_RESOURCE_WAITING";
  })) << driver_.last();

  Send(MsgDownloadProgress, 8 * kGiB, 1 * kGiB);
  EXPECT_TRUE(WaitForText("text_download_info",
                          "Downloading game resources: 12.50% (1.00G/8.00G)"))
      << driver_.last();
  EXPECT_TRUE(WaitFor("progress", [](const Json::Value& n) {
    return n["visible"].asBool() && n["value"].asDouble() == 12.5;
  })) << driver_.last();
  // More done than in all: ignored.
  Send(MsgDownloadProgress, 1, 2);
  Send(MsgDownloadSpeed, 3661, 1572864);
  EXPECT_TRUE(WaitForText("text_download_speed", "Download speed: 1.50M/S")) << driver_.last();
  EXPECT_TRUE(WaitForText("text_download_time", "Time remaining: 01:01:01")) << driver_.last();
  EXPECT_TRUE(WaitForText("text_download_info",
                          "Downloading game resources: 12.50% (1.00G/8.00G)"))
      << driver_.last();

  // Paused: the button says so, the speed reads zero, the pause button
  // takes the continue look; running again brings the text back.
  Send(MsgDownloadPaused, 0, 1);
  EXPECT_TRUE(WaitFor("btn_game", [](const Json::Value& n) {
    return n["textId"].asString() == "STRING_DLC_PAUSED";
  })) << driver_.last();
  EXPECT_TRUE(WaitForText("text_download_speed", "Download speed: 0.00KB/S")) << driver_.last();
  EXPECT_TRUE(WaitFor("btn_download_ctrl", [](const Json::Value& n) {
    return n["enabled"].asBool() && n["visible"].asBool();
  })) << driver_.last();
  Send(MsgDownloadPaused, 0, 0);
  EXPECT_TRUE(WaitFor("btn_game", [](const Json::Value& n) {
    return n["textId"].asString() == "STRING_START_GAME";
  })) << driver_.last();
  // Refreshed while paused: the last percent and time left, but a speed of
  // zero, not the one from before the pause.
  Engine(5, 1, true, MsgRefreshVersion);
  EXPECT_TRUE(WaitFor("btn_game", [](const Json::Value& n) {
    return n["textId"].asString() == "STRING_DLC_PAUSED";
  })) << driver_.last();
  EXPECT_TRUE(WaitForText("text_download_speed", "Download speed: 0.00KB/S")) << driver_.last();
  EXPECT_TRUE(WaitForText("text_download_time", "Time remaining: 01:01:01")) << driver_.last();
  Engine(5, 1, false, MsgRefreshVersion);

  // Nothing in all shows a full bar.
  Send(MsgDownloadProgress, 0, 0);
  EXPECT_TRUE(WaitFor("progress", [](const Json::Value& n) {
    return n["visible"].asBool() && n["value"].asDouble() == 100;
  })) << driver_.last();
  // A check during the download hides the pause button and moves the bar.
  Send(MsgCheckProgress, 0, 95);
  EXPECT_TRUE(WaitFor("btn_download_ctrl",
                      [](const Json::Value& n) { return !n["visible"].asBool(); }))
      << driver_.last();

  // The check page: counts and percent.
  Engine(3, 1, false, MsgRefreshVersion);
  ASSERT_TRUE(WaitFor("text_check_asset",
                      [](const Json::Value& n) { return n["visible"].asBool(); }));
  Send(MsgCheckProgress, 3 | (10 << 16), 42);
  EXPECT_TRUE(WaitForText("text_check_asset", "(3/10)")) << driver_.last();
  Json::Value tree = channel().Tree(main_);
  bool found = false;
  // Two pages have a bar named "progress": the check page's is the visible one.
  std::vector<const Json::Value*> stack = {&tree};
  while (!stack.empty()) {
    const Json::Value* node = stack.back();
    stack.pop_back();
    if ((*node)["name"].asString() == "progress" && (*node)["visible"].asBool()) {
      EXPECT_EQ(42, (*node)["value"].asDouble());
      found = true;
    }
    for (const Json::Value& child : (*node)["children"]) stack.push_back(&child);
  }
  EXPECT_TRUE(found);
}

// The mouse rests on the pause button, its tooltip showing, when the engine
// reports the pause: the tooltip reads the new action at once, and the texts
// are those of a paused download.
TEST_F(MainFormTest, PauseButtonTooltipFollowsThePauseAtOnce) {
  Start();
  Json::Value request = ShowPauseButton();
  ASSERT_TRUE(request.isMember("x"));
  Send(MsgDownloadProgress, 8 * kGiB, 1 * kGiB);
  Send(MsgDownloadSpeed, 3661, 1572864);
  ASSERT_TRUE(WaitForText("text_download_time", "Time remaining: 01:01:01")) << driver_.last();

  auto text_of = [this](const char* id) {
    Json::Value request(Json::objectValue);
    request["id"] = id;
    return channel().Call("text", request)["text"].asString();
  };
  request["hwnd"] = testing_support::HwndJson(main_);
  ASSERT_TRUE(channel().Call("hover", request)["ok"].asBool()) << channel().last_error();
  Json::Value tip_request(Json::objectValue);
  tip_request["hwnd"] = testing_support::HwndJson(main_);
  Json::Value tip;
  auto tip_reads = [&](const std::string& text) {
    return PumpUntil([&] {
      tip = channel().Call("tooltip", tip_request);
      return tip["shown"].asBool() && tip["text"].asString() == text;
    });
  };
  ASSERT_TRUE(tip_reads(text_of("STRING_UI_PAUSE"))) << tip.toStyledString();

  // No mouse move from here on. The window has handled the pause once Send
  // returns: a tip still shown reads the new text. One the tooltip took
  // away by itself meanwhile (its own time ran out on a slow machine) reads
  // it at the next hover.
  Send(MsgDownloadPaused, 0, 1);
  tip = channel().Call("tooltip", tip_request);
  if (tip["shown"].asBool()) {
    EXPECT_EQ(text_of("STRING_DOWNLOAD_CONTINUE"), tip["text"].asString());
  } else {
    ASSERT_TRUE(channel().Call("hover", request)["ok"].asBool()) << channel().last_error();
    EXPECT_TRUE(tip_reads(text_of("STRING_DOWNLOAD_CONTINUE"))) << tip.toStyledString();
  }
  EXPECT_TRUE(WaitFor("btn_game", [](const Json::Value& n) {
    return n["textId"].asString() == "STRING_DLC_PAUSED";
  })) << driver_.last();
  EXPECT_TRUE(WaitForText("text_download_speed", "Download speed: 0.00KB/S")) << driver_.last();
  // The percent and the time left keep their last figures.
  EXPECT_TRUE(WaitForText("text_download_info",
                          "Downloading game resources: 12.50% (1.00G/8.00G)"))
      << driver_.last();
  EXPECT_TRUE(WaitForText("text_download_time", "Time remaining: 01:01:01")) << driver_.last();
}

// The pointer rests on the pause button, its tooltip reading "Pause", and
// the player clicks without moving: once the engine reports the pause, the
// tooltip reads the continue button's word, and "Pause" again after the
// next click, while the pointer stays where it is.
TEST_F(MainFormTest, PauseButtonTooltipFollowsAClickAtOnce) {
  Start();
  const Json::Value at = ShowPauseButton();
  ASSERT_TRUE(at.isMember("x"));
  const std::string pause = driver_.Text("STRING_UI_PAUSE");
  const std::string resume = driver_.Text("STRING_DOWNLOAD_CONTINUE");
  ASSERT_TRUE(driver_.RestPointer(at, pause)) << driver_.last();

  struct Step {
    const char* image;        // the button's look once the engine answered
    const std::string* word;  // what its tooltip reads then
  } steps[] = {{"btn_dl_continue", &resume}, {"btn_dl_pause", &pause}};
  for (const Step& step : steps) {
    ASSERT_TRUE(driver_.ClickStill(at)) << channel().last_error();
    ASSERT_TRUE(WaitFor("btn_download_ctrl", [&](const Json::Value& n) {
      return n["enabled"].asBool() &&
             n["normalImage"].asString().find(step.image) != std::string::npos;
    })) << driver_.last();
    const Json::Value tip = driver_.ToolTip();
    EXPECT_TRUE(tip["shown"].asBool()) << step.image;
    EXPECT_EQ(*step.word, tip["text"].asString()) << step.image;
  }
}

// The game folder deleted behind the launcher's back: the next re-check
// (any update state's start, a closed message box) offers the install again.
TEST_F(MainFormTest, ADeletedGameFolderOffersTheInstallAtTheNextCheck) {
  Start();
  CreateDirectoryW(launcher_.Path(L"Quorvel Game").c_str(), nullptr);
  WriteFile(launcher_.Path(L"Quorvel Game\\TOLM.exe"), "MZ");
  Engine(7, 1, false, MsgRefreshVersion);
  ASSERT_TRUE(WaitFor("btn_game", [](const Json::Value& n) {
    return n["textId"].asString() == "STRING_START_GAME" && n["enabled"].asBool();
  })) << driver_.last();

  ASSERT_TRUE(DeleteFileW(launcher_.Path(L"Quorvel Game\\TOLM.exe").c_str()));
  ASSERT_TRUE(RemoveDirectoryW(launcher_.Path(L"Quorvel Game").c_str()));
  Send(MsgRefreshVersion);
  EXPECT_TRUE(WaitFor("btn_game", [](const Json::Value& n) {
    return n["textId"].asString() == "STRING_GET_GAME" && n["enabled"].asBool();
  })) << driver_.last();
  EXPECT_EQ("text_set_path", PageOf(channel().Tree(main_)));
}

TEST_F(MainFormTest, HidesToTheTrayAndComesBackByTheTray) {
  Start();
  ASSERT_TRUE(Visible());
  SendMessageW(main_, MsgHideToTray, 0, 0);
  EXPECT_FALSE(Visible());
  // The tray menu's "open".
  SendMessageW(main_, WM_COMMAND, MsgShowMainWindow, 0);
  EXPECT_TRUE(Visible());
  SendMessageW(main_, MsgHideToTray, 0, 0);
  // A double click on the icon.
  SendMessageW(main_, MsgTrayNotify, 0, WM_LBUTTONDBLCLK);
  EXPECT_TRUE(Visible());
  // A command that is no tray item reaches the window base and does nothing.
  SendMessageW(main_, WM_COMMAND, 1234, 0);
  SendMessageW(main_, MsgHideToTray, 0, 0);
  SendMessageW(main_, MsgTrayNotify, 0, WM_MOUSEMOVE);
  EXPECT_FALSE(Visible());
  SendMessageW(main_, MsgShowMainWindow, 0, 0);
  EXPECT_TRUE(Visible());
  // The tray menu's "exit" ends the launcher without a question.
  SendMessageW(main_, WM_COMMAND, MsgExitLauncher, 0);
  EXPECT_EQ(0, launcher_.WaitForExit());
}

// The visible pop-up menu window of process `pid`, or null.
HWND MenuWindowOf(DWORD pid) {
  struct Find {
    DWORD pid;
    HWND found;
  } find{pid, nullptr};
  EnumWindows(
      [](HWND hwnd, LPARAM param) -> BOOL {
        auto* f = reinterpret_cast<Find*>(param);
        wchar_t name[16] = {};
        DWORD owner = 0;
        GetWindowThreadProcessId(hwnd, &owner);
        if (owner == f->pid && IsWindowVisible(hwnd) && GetClassNameW(hwnd, name, 16) &&
            std::wstring(name) == L"#32768") {
          f->found = hwnd;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&find));
  return find.found;
}

// A right click on the tray icon opens the menu; a click elsewhere (the
// menu cancelled) closes it and the window goes on answering.
TEST_F(MainFormTest, ARightClickOnTheTrayIconOpensItsMenu) {
  Start();
  SendMessageW(main_, MsgHideToTray, 0, 0);
  // Posted: the menu runs its own loop on the launcher's thread until closed.
  ASSERT_TRUE(PostMessageW(main_, MsgTrayNotify, 0, WM_RBUTTONDOWN));
  HWND menu = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (menu = MenuWindowOf(launcher_.pid())) != nullptr; }));
  // Nothing else came of the click: the window stays hidden.
  EXPECT_FALSE(Visible());
  PostMessageW(main_, WM_CANCELMODE, 0, 0);
  EXPECT_TRUE(PumpUntil([&] { return MenuWindowOf(launcher_.pid()) == nullptr; }));
  EXPECT_NE(nullptr, FindNode(channel().Tree(main_), "btn_game"));
  // Other tray messages open nothing.
  for (LPARAM message : {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_RBUTTONUP}) {
    SendMessageW(main_, MsgTrayNotify, 0, message);
    EXPECT_EQ(nullptr, MenuWindowOf(launcher_.pid())) << message;
  }
}

// Sends a balloon record the way the game does; false when the launcher
// did not answer it.
bool SendBalloon(HWND window, ULONG_PTR kind, const void* data, DWORD size) {
  COPYDATASTRUCT copy = {kind, size, const_cast<void*>(data)};
  DWORD_PTR result = 1;
  return SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy),
                             SMTO_NORMAL, testing_support::kWaitBoundMs, &result) &&
         result == 0;
}

// What the launcher handed the shell for balloons, and the windows it
// flashed, as the command channel recorded them.
struct BalloonsSeen {
  std::vector<std::string> shown;    // "title|text|flags|info flags"
  std::vector<std::string> flashed;  // "window|flags|count"
};
BalloonsSeen Balloons(testing_support::LauncherChannel& channel) {
  const Json::Value reply = channel.Call("balloons");
  BalloonsSeen seen;
  for (const Json::Value& b : reply["shown"]) {
    seen.shown.push_back(b["title"].asString() + "|" + b["text"].asString() + "|" +
                         std::to_string(b["flags"].asUInt()) + "|" +
                         std::to_string(b["infoFlags"].asUInt()));
  }
  for (const Json::Value& f : reply["flashed"]) {
    seen.flashed.push_back(std::to_string(f["hwnd"].asInt64()) + "|" +
                           std::to_string(f["flags"].asUInt()) + "|" +
                           std::to_string(f["count"].asUInt()));
  }
  return seen;
}

// Requests good and hostile, as another process sends them: a good one
// reaches the shell as a balloon with its title and text (no icon, quiet
// time respected) and flashes the window it names; records of another kind
// or size are refused, a handle that is no window is not flashed, and each
// refusal is traced. The launcher answers every one and goes on.
TEST_F(MainFormTest, BalloonRequestsGoodAndHostile) {
  Start();
  constexpr size_t kWhole = 2696;
  std::vector<unsigned char> whole(kWhole, 0);
  std::memcpy(whole.data(), L"Title", 10);
  std::memcpy(whole.data() + 128, L"Text", 8);
  // Every field runs to its end: shown cut to what the shell's fields hold.
  std::vector<unsigned char> unterminated(kWhole, 'A');
  std::vector<unsigned char> bogus_flash = whole;
  const uint64_t dead = 0xDEAD0000BEEFull;
  std::memcpy(bogus_flash.data() + 2688, &dead, sizeof(dead));
  HWND own = CreateWindowW(L"STATIC", L"flash me", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                           nullptr);
  ASSERT_NE(nullptr, own);
  std::vector<unsigned char> own_flash = whole;
  const uint64_t own_handle = reinterpret_cast<uintptr_t>(own);
  std::memcpy(own_flash.data() + 2688, &own_handle, sizeof(own_handle));
  std::vector<unsigned char> oversized = whole;
  oversized.resize(kWhole + 64, 0);

  const std::string good = "Title|Text|16|128";  // NIF_INFO, NIIF_RESPECT_QUIET_TIME
  std::string cut;
  for (int i = 0; i < 63; ++i) cut += "\xe4\x85\x81";  // U+4141, the units of "AA"
  cut += "|";
  for (int i = 0; i < 255; ++i) cut += "\xe4\x85\x81";
  cut += "|16|128";
  const std::string own_flashed = std::to_string(reinterpret_cast<intptr_t>(own)) + "|14|5";
  struct Case {
    const char* what;
    ULONG_PTR kind;
    const void* data;
    DWORD size;
    const char* shown;    // the balloon, or null: refused
    const char* traced;   // a line of the trace it leaves, or null
    bool flashed;         // the sender's window
  } cases[] = {
      {"whole", 0, whole.data(), kWhole, "good", nullptr, false},
      {"the sender's window", 0, own_flash.data(), kWhole, "good", nullptr, true},
      {"unterminated fields", 0, unterminated.data(), kWhole, "cut",
       "balloon: no window to flash: 4702111234474983745", false},
      {"a window that is gone", 0, bogus_flash.data(), kWhole, "good",
       "balloon: no window to flash: 244834610757359", false},
      {"another kind", 1, whole.data(), kWhole, nullptr,
       "balloon: request refused: kind 1, 2696 bytes", false},
      // Title and text lie inside it: read past its end, it would show.
      {"short", 0, whole.data(), 200, nullptr, "balloon: request refused: kind 0, 200 bytes",
       false},
      {"empty", 0, whole.data(), 0, nullptr, "balloon: request refused: kind 0, 0 bytes", false},
      {"oversized", 0, oversized.data(), kWhole + 64, nullptr,
       "balloon: request refused: kind 0, 2760 bytes", false},
      {"no data", 0, nullptr, kWhole, nullptr, nullptr, false},
  };
  std::vector<std::string> shown, flashed;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(SendBalloon(main_, c.kind, c.data, c.size));
    ASSERT_TRUE(launcher_.Running());
    if (c.shown) shown.push_back(std::string(c.shown) == "good" ? good : cut);
    if (c.flashed) flashed.push_back(own_flashed);
    const BalloonsSeen seen = Balloons(channel());
    EXPECT_EQ(shown, seen.shown);
    EXPECT_EQ(flashed, seen.flashed);
  }
  DestroyWindow(own);
  const std::wstring trace = launcher_.Path(L"save\\dltrace.log");
  for (const Case& c : cases) {
    if (!c.traced) continue;
    EXPECT_TRUE(PumpUntil([&] {
      return testing_support::ReadFileBytes(trace).find(c.traced) != std::string::npos;
    })) << c.traced;
  }
  // None played a sound: the unterminated one named no file of the launcher's.
  EXPECT_EQ(0u, channel().Call("sounds")["played"].size());
  // Still itself: the tree answers.
  EXPECT_NE(nullptr, FindNode(channel().Tree(main_), "btn_game"));
}

// The test screen (1280 wide) is narrower than the main window, which the
// system cuts to the screen: the caption buttons then lie outside the client
// area, so the close road is taken through the system close, which the close
// button shares.
TEST_F(MainFormTest, CloseWhileIdleExits) {
  Start();
  ASSERT_TRUE(SystemClose());
  EXPECT_EQ(0, launcher_.WaitForExit());
}

TEST_F(MainFormTest, CloseWithCloseToHideHidesAndAsksNothing) {
  Start(R"({"closeToHide": true, "autoUpdate": false})");
  ASSERT_TRUE(SystemClose());
  ASSERT_TRUE(PumpUntil([this] { return !Visible(); }));
  SendMessageW(main_, MsgShowMainWindow, 0, 0);
  ASSERT_TRUE(Visible());
  SendMessageW(main_, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(Visible());
  EXPECT_TRUE(launcher_.Running());
}


// A new top-level window of thread 0 of `class_name` other than the main
// window, once it shows.
std::string TextOf(const Json::Value& tree, const std::string& name) {
  const Json::Value* node = FindNode(tree, name);
  return node ? (*node)["text"].asString() : std::string();
}

TEST_F(MainFormTest, CloseDuringADownloadAsksFirst) {
  Start();
  Engine(5, 1, false, MsgRefreshVersion);
  ASSERT_TRUE(WaitFor("text_download_info", [](const Json::Value& n) {
    return n["visible"].asBool();
  }));
  // Cancel: the launcher goes on.
  ASSERT_TRUE(SystemClose());
  HWND box = WaitForWindowOfClass(channel(), "MsgBox");
  ASSERT_NE(nullptr, box);
  Json::Value tree = channel().Tree(box);
  EXPECT_EQ("A download is in progress. If you close the launcher now, it stops and continues "
            "next time. Close anyway?",
            TextOf(tree, "content"));
  EXPECT_EQ("Cancel", TextOf(tree, "btn_no"));
  EXPECT_EQ("OK", TextOf(tree, "btn_yes"));
  ASSERT_TRUE(channel().Click(box, "btn_no"));
  ASSERT_TRUE(PumpUntil([&] { return channel().WindowEntry(box).isNull(); }));
  EXPECT_TRUE(Visible());
  EXPECT_TRUE(launcher_.Running());
  // Confirm: it exits.
  ASSERT_TRUE(SystemClose());
  box = WaitForWindowOfClass(channel(), "MsgBox");
  ASSERT_NE(nullptr, box);
  ASSERT_TRUE(channel().Click(box, "btn_yes"));
  EXPECT_EQ(0, launcher_.WaitForExit());
}

// The first close of a first run asks once what closing should do; the
// answer is saved.
struct FirstCloseCase {
  int option;               // the option picked
  bool exits;               // the launcher ends
  const char* close_to_hide;  // as saved
};

class FirstCloseTest : public MainFormTest,
                       public ::testing::WithParamInterface<FirstCloseCase> {};

std::string ReadText(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  char buffer[4096];
  DWORD read = 0;
  ReadFile(file, buffer, sizeof(buffer), &read, nullptr);
  CloseHandle(file);
  return std::string(buffer, read);
}

TEST_P(FirstCloseTest, TheAnswerIsSavedAndActedOn) {
  const FirstCloseCase c = GetParam();
  Start("");  // no settings file: the first run
  ASSERT_TRUE(SystemClose());
  HWND box = WaitForWindowOfClass(channel(), "OptionsBox");
  ASSERT_NE(nullptr, box);
  Json::Value tree = channel().Tree(box);
  const Json::Value* list = FindNode(tree, "option_vlist");
  ASSERT_NE(nullptr, list);
  ASSERT_EQ(2u, (*list)["children"].size());
  const Json::Value& option = (*list)["children"][c.option];
  Json::Value click(Json::objectValue);
  click["hwnd"] = testing_support::HwndJson(box);
  click["x"] = (option["rect"][0].asInt() + option["rect"][2].asInt()) / 2;
  click["y"] = (option["rect"][1].asInt() + option["rect"][3].asInt()) / 2;
  ASSERT_TRUE(channel().Call("click", click)["ok"].asBool()) << channel().last_error();
  ASSERT_TRUE(PumpUntil([&] {
    const Json::Value now = channel().Tree(box);
    const Json::Value* l = FindNode(now, "option_vlist");
    return l && (*l)["children"][c.option]["selected"].asBool();
  }));
  ASSERT_TRUE(channel().Click(box, "btn_ok"));
  if (c.exits) {
    EXPECT_EQ(0, launcher_.WaitForExit());
  } else {
    EXPECT_TRUE(PumpUntil([this] { return !Visible(); }));
  }
  const std::string saved = ReadText(launcher_.Path(L"save\\EnvConfig.json"));
  EXPECT_NE(std::string::npos, saved.find(std::string("\"closeToHide\" : ") + c.close_to_hide))
      << saved;
  if (c.exits) return;
  // Asked once per run: the next close hides without a question. (The first
  // box may still be fading out on a loaded machine: let it go first.)
  ASSERT_TRUE(PumpUntil([&] {
    for (const Json::Value& w : channel().Windows())
      if (w["class"].asString() == "OptionsBox" && w["visible"].asBool()) return false;
    return true;
  }));
  SendMessageW(main_, MsgShowMainWindow, 0, 0);
  ASSERT_TRUE(Visible());
  ASSERT_TRUE(SystemClose());
  EXPECT_TRUE(PumpUntil([this] { return !Visible(); }));
  for (const Json::Value& w : channel().Windows())
    EXPECT_FALSE(w["class"].asString() == "OptionsBox" && w["visible"].asBool());
}

INSTANTIATE_TEST_SUITE_P(BothAnswers, FirstCloseTest,
                         ::testing::Values(FirstCloseCase{1, true, "false"},
                                           FirstCloseCase{0, false, "true"}));

TEST_F(MainFormTest, InstallByTheMainButtonMakesTheGameFolder) {
  Start();
  Json::Value drive(Json::objectValue);
  drive["available"] = static_cast<Json::UInt64>(100ull << 30);
  drive["total"] = static_cast<Json::UInt64>(200ull << 30);
  ASSERT_TRUE(channel().Call("drive", drive)["ok"].asBool());
  ASSERT_FALSE(launcher_.Exists(L"Quorvel Game"));
  ASSERT_TRUE(channel().Click(main_, "btn_game"));
  EXPECT_TRUE(PumpUntil([this] { return launcher_.Exists(L"Quorvel Game"); }));
}

TEST_F(MainFormTest, AClickWhileTheGameRunsOnlyTellsSo) {
  Start();
  HANDLE game = CreateMutexW(nullptr, TRUE, L"_Tolm_Instance_");
  ASSERT_NE(nullptr, game);
  Json::Value drive(Json::objectValue);
  drive["available"] = static_cast<Json::UInt64>(100ull << 30);
  drive["total"] = static_cast<Json::UInt64>(200ull << 30);
  channel().Call("drive", drive);
  ASSERT_TRUE(channel().Click(main_, "btn_game"));
  HWND box = WaitForWindowOfClass(channel(), "MsgBox");
  CloseHandle(game);
  ASSERT_NE(nullptr, box);
  EXPECT_EQ("Quorvel is already running.", TextOf(channel().Tree(box), "content"));
  EXPECT_FALSE(launcher_.Exists(L"Quorvel Game"));
}

// The main window in the states a player meets, in every language: no label
// is cut and no control reaches out of its parent. With QUORVEL_PNG_DIR set
// (a folder), each state is also saved as PNG (English) and the waiting and
// download states of every language.
struct LookState {
  const char* name;
  bool (*apply)(MainWindowDriver& driver);
};

const LookState kLookStates[] = {
    {"first_install", [](MainWindowDriver&) { return true; }},
    {"waiting",
     [](MainWindowDriver& d) {
       d.Engine(5, 1, false, MsgRefreshVersion);
       return d.WaitFor("text_download_time", [](const Json::Value& n) {
         return n["visible"].asBool() && n["textId"].asString() == "STRING_RESOURCE_WAITING";
       });
     }},
    {"downloading",
     [](MainWindowDriver& d) {
       d.Engine(5, 1, false, MsgRefreshVersion);
       d.Send(MsgDownloadProgress, 4 * kGiB, 1825361101ll);
       d.Send(MsgDownloadSpeed, 846, 2988442);
       return d.WaitFor("text_download_time", [](const Json::Value& n) {
         return n["visible"].asBool() && n["text"].asString().find("00:14:06") != std::string::npos;
       });
     }},
    {"paused",
     [](MainWindowDriver& d) {
       d.Send(MsgDownloadPaused, 0, 1);
       return d.WaitFor("btn_game", [](const Json::Value& n) {
         return n["textId"].asString() == "STRING_DLC_PAUSED";
       });
     }},
    {"checking",
     [](MainWindowDriver& d) {
       d.Engine(3, 1, false, MsgRefreshVersion);
       d.Send(MsgCheckProgress, 1234 | (5678 << 16), 22);
       return d.WaitForText("text_check_asset", "(1234/5678)");
     }},
    {"ready",
     [](MainWindowDriver& d) {
       CreateDirectoryW(d.launcher().Path(L"Quorvel Game").c_str(), nullptr);
       WriteFile(d.launcher().Path(L"Quorvel Game\\TOLM.exe"), "MZ");
       d.Engine(7, 1, false, MsgRefreshGameButton);
       return d.WaitFor("btn_game", [](const Json::Value& n) {
         return n["textId"].asString() == "STRING_START_GAME" && n["enabled"].asBool();
       });
     }},
    {"update_available",
     [](MainWindowDriver& d) {
       // The served version differs from the installed one; "autoUpdate" is
       // off, so the player is offered the update.
       CreateDirectoryW(d.launcher().Path(L"Quorvel Game").c_str(), nullptr);
       WriteFile(d.launcher().Path(L"Quorvel Game\\TOLM.exe"), "MZ");
       d.Versions("3_1_0", "3_2_0");
       d.Engine(7, 1, false, MsgRefreshGameButton);
       return d.WaitFor("btn_game", [](const Json::Value& n) {
         return n["textId"].asString() == "STRING_UPDATE_GAME" && n["enabled"].asBool();
       });
     }},
};

class MainFormLookTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MainFormLookTest, EveryLanguageFitsInEachState) {
  const std::wstring png = PngFolder();
  if (!png.empty()) CreateDirectoryW((png + L"\\lang").c_str(), nullptr);
  const char* code = GetParam();
  SCOPED_TRACE(code);
  const std::wstring wide_code(code, code + std::strlen(code));
  MainWindowDriver driver;
  ASSERT_TRUE(driver.Start(R"({"closeToHide": false, "autoUpdate": false})",
                           {L"set_language", wide_code}))
      << driver.last();
  ASSERT_EQ(code, driver.channel().Call("settings")["language"].asString());

  for (const LookState& state : kLookStates) {
    ASSERT_TRUE(state.apply(driver)) << state.name << ": " << driver.last();
    for (const std::string& fault : testing_support::LayoutFaults(AtSkinSize(driver.channel().Tree(driver.main()))))
      ADD_FAILURE() << code << " " << state.name << ": " << fault;
    if (png.empty()) continue;
    const std::wstring name(state.name, state.name + std::strlen(state.name));
    if (wide_code == L"en") {
      EXPECT_TRUE(driver.channel().SavePng(driver.main(), png + L"\\main_" + name + L".png"));
    }
    if (name == L"downloading") {
      EXPECT_TRUE(driver.channel().SavePng(driver.main(),
                                           png + L"\\lang\\main_" + wide_code + L".png"));
    }
    if (name == L"waiting") {
      EXPECT_TRUE(driver.channel().SavePng(
          driver.main(), png + L"\\lang\\main_waiting_" + wide_code + L".png"));
    }
  }
}
INSTANTIATE_TEST_SUITE_P(Languages, MainFormLookTest, ::testing::ValuesIn(kWindowLanguages),
                         LanguageCaseName);

}  // namespace

