// The controller's side of the game against the stand-in game TOLM.exe, a
// process of its own: how it is started, its single instance, a hung game
// window, and the balloon records it sends the launcher.

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/config/command_line_overrides.h"
#include "app/controller/game_process.h"
#include "app/controller/launcher_controller.h"
#include "app/controller/launcher_messages.h"
#include "app/util/file_util.h"
#include "base/util/text_convert.h"
#include "test_support/pump_until.h"
#include "test_support/standin_game.h"
#include "test_support/temp_folder.h"
#include "test_support/test_window.h"

namespace {

using testing_support::PumpUntil;
using testing_support::StandinGame;
using testing_support::TempFolder;

// Reads into a buffer of 32768 units, the largest an environment value can be. An unset variable
// gives length 0, and so does a value too long for the buffer (the call then returns a size of at
// least 32768). Both cases map to an empty string, as does a variable that is set but empty.
std::wstring EnvironmentValue(const wchar_t* name) {
  wchar_t value[32768] = {};
  DWORD length = GetEnvironmentVariableW(name, value, 32768);
  return std::wstring(value, length < 32768 ? length : 0);
}

// Sets an environment variable for the test's life.
class ScopedEnvironment {
 public:
  // The old value is read before the new one is set, so the destructor can put it back.
  ScopedEnvironment(const wchar_t* name, const std::wstring& value)
      : name_(name), old_(EnvironmentValue(name)) {
    SetEnvironmentVariableW(name, value.c_str());
  }
  // An empty old value passes null, which deletes the variable; a variable that was unset and one
  // that was empty both end up deleted.
  ~ScopedEnvironment() { SetEnvironmentVariableW(name_, old_.empty() ? nullptr : old_.c_str()); }

 private:
  // Keeps the caller's pointer, so the name has to outlive this object; the string literals the
  // tests pass do.
  const wchar_t* name_;
  std::wstring old_;
};

// The game folder's name holds a space and non-ASCII characters. The executable path therefore has
// to be quoted on the command line and has to go through wide-character calls.
TEST(StandinGameTest, RunGameStartsTheGameInItsFolderWithTheLaunchersEnvironment) {
  TempFolder root;
  const std::wstring game = root.Join(L"Quorvel Game \u00fc\uac8c\uc784");
  ASSERT_TRUE(CreateDirectoriesW(game + L"\\save"));
  StandinGame standin(game);
  ASSERT_TRUE(standin.copied());
  // Were the path not quoted, the system would start this program instead:
  // "<root>\Quorvel.exe" with "Game ...\TOLM.exe" as its argument.
  StandinGame decoy(root.path());
  // Copies the decoy to the file name at which an unquoted path would be split. Its empty log at
  // the end shows it never ran.
  ASSERT_TRUE(CopyFileW(decoy.exe().c_str(), root.Join(L"Quorvel.exe").c_str(), FALSE));
  ASSERT_TRUE(WriteFileTextW(game + L"\\version_map.txt", "{\"version\":\"10077_1_2\"}"));
  ASSERT_TRUE(WriteFileTextW(game + L"\\save\\gid.txt", "gid-42"));
  ASSERT_TRUE(WriteFileTextW(game + L"\\save\\TransToGame", "trans"));

  // The launcher's environment as its start-up leaves it: the browser
  // runtime's folder in front of PATH and ComSpec pointing into it.
  const std::wstring path = L"C:\\Quorvel\\cef;" + EnvironmentValue(L"PATH");
  ScopedEnvironment path_variable(L"PATH", path);
  ScopedEnvironment comspec(L"ComSpec", L"C:\\Quorvel\\cef\\dummy_cmd.exe");
  // The overrides are reset before and after RunGame, so the platform word win64 reaches only this
  // start and does not carry into other tests.
  CommandLineOverrides::Get() = CommandLineOverrides();
  ASSERT_TRUE(CommandLineOverrides::Store(&CommandLineOverrides::Get().platformWord, L"win64"));

  LauncherController controller;
  LauncherSettings settings = controller.GetSettings();
  settings.gamePath = game;
  controller.ReplaceSettings(settings);
  // The game's version as the engine published it.
  controller.PublishSnapshot(
      [](LauncherController::Snapshot* next) { next->localGameVersion = "10077_1_2"; });
  // With the published version 10077_1_2 and slot 0, the command line checked below is: the quoted
  // path, this argument, the platform word, then 0|1.
  controller.RunGame("0123456789abcdef0123456789abcdef", 0);
  CommandLineOverrides::Get() = CommandLineOverrides();

  // Waits for whichever record comes first. A copy of the game already running then shows up as a
  // second_instance record, and the assertion below fails on it with its own message.
  Json::Value start = standin.WaitFor([](const Json::Value& record) {
    return record["event"] == "start" || record["event"] == "second_instance";
  });
  ASSERT_EQ("start", start["event"].asString()) << "the game did not start";
  EXPECT_EQ(base::WideToUtf8(L"\"" + game + L"\\TOLM.exe\" 0123456789abcdef0123456789abcdef win64 0|1"),
            start["command_line"].asString());
  EXPECT_EQ(base::WideToUtf8(game), start["working_folder"].asString());
  // The game sees the PATH and ComSpec set above, so it inherited this process's environment.
  EXPECT_EQ(base::WideToUtf8(path), start["path"].asString());
  EXPECT_EQ("C:\\Quorvel\\cef\\dummy_cmd.exe", start["comspec"].asString());
  // The files the game read at start-up are keyed by their path relative to the folder it started
  // in. They confirm that this folder was the game's working folder.
  const Json::Value& files = start["files"];
  EXPECT_EQ("{\"version\":\"10077_1_2\"}", files["version_map.txt"]["text"].asString());
  EXPECT_EQ("gid-42", files["save\\gid.txt"]["text"].asString());
  EXPECT_EQ("trans", files["save\\TransToGame"]["text"].asString());
  EXPECT_TRUE(decoy.Log().empty());
}

TEST(StandinGameTest, WhileTheGameRunsItsWindowIsActivatedAndNoSecondCopyRuns) {
  TempFolder root;
  StandinGame standin(root.path());
  ASSERT_TRUE(standin.Start());
  HWND window = standin.WaitForWindow();
  ASSERT_NE(nullptr, window);

  std::vector<int32_t> free_slots;
  EXPECT_TRUE(IsGameRunning());
  EXPECT_EQ(1, CountRunningGameInstances(&free_slots));
  // With one instance running, CountRunningGameInstances returns 1 and reports no free slot.
  EXPECT_TRUE(free_slots.empty());  // so the launcher starts nothing

  // Behind everything, as far as this desktop can show it.
  ShowWindow(window, SW_HIDE);
  // Visibility is the change this test can observe: ActivateGameWindow has to show the hidden
  // window again.
  ASSERT_FALSE(IsWindowVisible(window));
  LauncherController controller;
  EXPECT_TRUE(controller.ActivateGameWindow());
  EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(window) != FALSE; }));
  // The window that activation found is also the controller's only listed game window.
  EXPECT_EQ(std::vector<HWND>{window}, controller.GetGameWindows());

  // The game itself allows one copy.
  ASSERT_TRUE(standin.Start());
  // The game itself reports the second start through its second_instance record.
  EXPECT_FALSE(standin.WaitForEvent("second_instance").isNull());

  // It ends on WM_CLOSE and frees its slot.
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(standin.WaitForEvent("exit").isNull());
  // Once the process ends, its instance mutex is gone, and slot 0 is reported free again.
  EXPECT_TRUE(PumpUntil([] { return !IsGameRunning(); }));
  free_slots.clear();
  EXPECT_EQ(0, CountRunningGameInstances(&free_slots));
  EXPECT_EQ(std::vector<int32_t>{0}, free_slots);
}

TEST(StandinGameTest, ItsWindowShowsTheInstalledVersion) {
  // A player sees in the game's window that an update took: the version of
  // either layout of "version_map.txt" (the publisher's keeps it as the md5
  // of the entry "version").
  const struct {
    const char* map;
    const wchar_t* title;
  } kCases[] = {
      {"{\"version\":\"10077_1_2\"}", L"TOLM 10077_1_2"},
      {"{\"a.dll\":{\"md5\":\"00\",\"size\":1},\"version\":{\"md5\":\"3_1_0\"}}", L"TOLM 3_1_0"},
      {"{\"version\":{\"size\":1}}", L"TOLM"},
      {"not json", L"TOLM"},
  };
  // Each case uses a fresh folder and game, closed at the end so that the next start is a first
  // instance. A plain string version, or the md5 field of a version object, follows "TOLM "; a
  // version object without md5, or text that is not JSON, gives "TOLM" alone.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.map);
    TempFolder root;
    StandinGame standin(root.path());
    ASSERT_TRUE(WriteFileTextW(root.Join(L"version_map.txt"), c.map));
    ASSERT_TRUE(standin.Start());
    HWND window = standin.WaitForWindow();
    ASSERT_NE(nullptr, window);
    // 64 units hold every expected title; GetWindowTextW truncates and null-terminates at the
    // buffer size.
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    EXPECT_STREQ(c.title, title);
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(standin.WaitForEvent("exit").isNull());
    EXPECT_TRUE(PumpUntil([] { return !IsGameRunning(); }));
  }
}

// In the "classonly" mode the game's window can still be brought forward, yet GetGameWindows stays
// empty, so being found by class does not put a window on the list.
TEST(StandinGameTest, AWindowKnownByClassOnlyIsActivatedButNeverListed) {
  TempFolder root;
  StandinGame standin(root.path(), "classonly");
  ASSERT_TRUE(standin.Start());
  HWND window = standin.WaitForWindow();
  ASSERT_NE(nullptr, window);
  ShowWindow(window, SW_HIDE);
  LauncherController controller;
  EXPECT_TRUE(controller.ActivateGameWindow());
  EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(window) != FALSE; }));
  EXPECT_TRUE(controller.GetGameWindows().empty());
}

// In the "hung" mode one process makes two windows, "main" and "hung". FindGameWindows has to list
// both so that the send below is addressed to the hung one too.
TEST(StandinGameTest, AHungGameWindowDoesNotHoldTheSender) {
  TempFolder root;
  StandinGame standin(root.path(), "hung");
  ASSERT_TRUE(standin.Start());
  HWND live = standin.WaitForWindow("main");
  HWND hung = standin.WaitForWindow("hung");
  ASSERT_NE(nullptr, live);
  ASSERT_NE(nullptr, hung);

  LauncherController controller;
  controller.FindGameWindows();
  ASSERT_EQ(2u, controller.GetGameWindows().size());
  // Sent from a thread of its own, so that a send that waits for the hung
  // window fails this test instead of hanging it.
  std::atomic<bool> done{false};
  std::thread sender([&] {
    controller.SendToGameWindows(MsgGamePreDlcNotify, 0, 0);
    done = true;
  });
  bool returned = PumpUntil([&] { return done.load(); });
  // Stopping the game ends any wait the send is in, so join cannot block for good even when the
  // send did not return.
  if (!returned) standin.Stop();  // ends the wait, whatever it was
  sender.join();
  EXPECT_TRUE(returned) << "the send waited for the hung window";
  if (returned) {
    // The game reports that it received the message, so the send that returned promptly still
    // delivered it.
    EXPECT_FALSE(standin.WaitForReceived(MsgGamePreDlcNotify).isNull());
  }
}

// Stands for the launcher's main window and keeps the balloon records the
// game sends it.
class FakeLauncherWindow {
 public:
  // One WM_COPYDATA as received: its dwData tag, a copy of the bytes (the sender's buffer is valid
  // only during the call), and the sending window taken from wparam.
  struct Copy {
    ULONG_PTR data;
    std::vector<BYTE> bytes;
    HWND sender;
  };

  // Marks the window with kLauncherInstanceName, naming its own handle. The shared records are
  // cleared so that each test sees only what its own game sent.
  FakeLauncherWindow() {
    window_ = testing_support::CreateTestWindow(L"QuorvelFakeLauncherMain",
                                                &FakeLauncherWindow::WindowProc);
    SetPropW(window_, kLauncherInstanceName, window_);
    Copies().clear();
    Registered().clear();
  }
  ~FakeLauncherWindow() {
    RemovePropW(window_, kLauncherInstanceName);
    DestroyWindow(window_);
  }

  // Function-local statics, so that the static window procedure, which has no instance, can reach
  // them. They are appended to on the thread that owns the window while that thread pumps.
  static std::vector<Copy>& Copies() {
    static std::vector<Copy> copies;
    return copies;
  }
  static std::vector<HWND>& Registered() {
    static std::vector<HWND> registered;
    return registered;
  }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COPYDATA) {
      auto* copy = reinterpret_cast<COPYDATASTRUCT*>(lparam);
      const BYTE* bytes = static_cast<const BYTE*>(copy->lpData);
      Copies().push_back({copy->dwData, std::vector<BYTE>(bytes, bytes + copy->cbData),
                          reinterpret_cast<HWND>(wparam)});
      return 0;
    }
    // MsgGameRegister carries the game window's handle in lparam.
    if (message == MsgGameRegister) {
      Registered().push_back(reinterpret_cast<HWND>(lparam));
      return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }

  HWND window_ = nullptr;
};

// Reads a fixed-width UTF-16 field: units*2 bytes starting at the byte offset, cut at the first
// null. A field filled to its end with no null comes back whole. Copying 2 bytes per unit depends
// on wchar_t being 2 bytes, as it is on Windows.
std::wstring Field(const std::vector<BYTE>& record, size_t offset, size_t units) {
  std::wstring text(units, L'\0');
  std::memcpy(&text[0], record.data() + offset, units * 2);
  size_t end = text.find(L'\0');
  return end == std::wstring::npos ? text : text.substr(0, end);
}

TEST(StandinGameTest, BalloonRecordsWholeAndMalformed) {
  FakeLauncherWindow launcher;
  TempFolder root;
  StandinGame standin(root.path());
  ASSERT_TRUE(standin.Start());
  HWND window = standin.WaitForWindow();
  ASSERT_NE(nullptr, window);
  // The game registers its window with the marked launcher window before any balloon is sent, and
  // the registered handle is the game's own window.
  ASSERT_TRUE(PumpUntil([] { return !FakeLauncherWindow::Registered().empty(); }));
  EXPECT_EQ(window, FakeLauncherWindow::Registered()[0]);

  // One well-formed balloon (title, text and sound path separated by '|', the title carrying a
  // UTF-8 ü that has to arrive as UTF-16), followed by three malformed ones.
  standin.Command("balloon Title \xc3\xbc|Text|C:\\sounds\\ding.wav");
  standin.Command("bad_balloon data");
  standin.Command("bad_balloon short");
  standin.Command("bad_balloon unterminated");
  ASSERT_TRUE(PumpUntil([] { return FakeLauncherWindow::Copies().size() == 4; }));
  const std::vector<FakeLauncherWindow::Copy>& copies = FakeLauncherWindow::Copies();

  const std::vector<BYTE>& whole = copies[0].bytes;
  EXPECT_EQ(0u, copies[0].data);
  // 2696 bytes: the title is 64 units (128 bytes), the text 256 units (ending at byte 640), the
  // sound path 1024 units (ending at byte 2688), then an 8-byte window handle at byte 2688.
  ASSERT_EQ(2696u, whole.size());
  EXPECT_EQ(L"Title \u00fc", Field(whole, 0, 64));
  EXPECT_EQ(L"Text", Field(whole, 128, 256));
  EXPECT_EQ(L"C:\\sounds\\ding.wav", Field(whole, 640, 1024));
  uint64_t flash = 0;
  // The handle is stored in 8 bytes, the size of a window handle in a 64-bit process, and it names
  // the game's window.
  std::memcpy(&flash, whole.data() + 2688, 8);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(window), flash);
  EXPECT_EQ(window, copies[0].sender);

  // The "data" record is full size but tagged 1, unlike the balloon's 0.
  EXPECT_EQ(1u, copies[1].data);
  EXPECT_EQ(2696u, copies[1].bytes.size());
  EXPECT_EQ(0u, copies[2].data);
  // The "short" record is tagged 0 like a balloon but is only 100 bytes long, shorter than the
  // title field alone.
  EXPECT_EQ(100u, copies[2].bytes.size());
  ASSERT_EQ(2696u, copies[3].bytes.size());
  // The "unterminated" record fills the title and text fields with no null, so Field returns all
  // 64 and all 256 units.
  EXPECT_EQ(std::wstring(64, L'T'), Field(copies[3].bytes, 0, 64));
  EXPECT_EQ(std::wstring(256, L'X'), Field(copies[3].bytes, 128, 256));
}

}  // namespace
