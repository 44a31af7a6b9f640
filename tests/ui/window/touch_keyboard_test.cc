// The touch keyboard requests: applied by a 10 ms timer, the last request
// winning, and nothing at all where the keyboard is absent (as under Wine).
// A window of the keyboard's class stands in for a shown keyboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "test_support/pump_until.h"
#include "test_support/temp_folder.h"
#include "ui/animation/fake_timing.h"
#include "ui/controls/on_screen_keyboard.h"
#include "ui/window/window_test_support.h"

namespace ui {
namespace {

std::vector<WPARAM>* g_commands = nullptr;

LRESULT CALLBACK KeyboardProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_SYSCOMMAND && g_commands) {
    g_commands->push_back(wparam);
    return 0;
  }
  return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

class TouchKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    windows8_.SetTimerManager(&timers_.manager);
    windows7_.SetTimerManager(&timers_.manager);
    g_commands = &commands_;
  }
  void TearDown() override {
    if (keyboard_) ::DestroyWindow(keyboard_);
    g_commands = nullptr;
    ui_test::Pump();
  }
  // A shown keyboard window, far off the screen.
  void ShowStandIn() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &KeyboardProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"IPTip_Main_Window";
    ::RegisterClassW(&wc);
    keyboard_ = ::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"IPTip_Main_Window", L"",
                                  WS_POPUP | WS_VISIBLE, -2000, -2000, 1, 1, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    ASSERT_TRUE(keyboard_);
  }

  ui_test::ManualTimers timers_;
  OnScreenKeyboardManager windows8_{true};
  OnScreenKeyboardManager windows7_{false};
  HWND keyboard_ = nullptr;
  std::vector<WPARAM> commands_;
};

// The windows of this process that are not `before`'s.
std::vector<HWND> NewWindows(const std::vector<HWND>& before) {
  struct Find {
    const std::vector<HWND>* before;
    std::vector<HWND> found;
  } find{&before, {}};
  ::EnumWindows(
      [](HWND hwnd, LPARAM param) -> BOOL {
        auto* f = reinterpret_cast<Find*>(param);
        DWORD pid = 0;
        ::GetWindowThreadProcessId(hwnd, &pid);
        if (pid == ::GetCurrentProcessId() &&
            std::find(f->before->begin(), f->before->end(), hwnd) == f->before->end()) {
          f->found.push_back(hwnd);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&find));
  return find.found;
}

TEST_F(TouchKeyboardTest, WithoutAKeyboardAShowRequestDoesNothing) {
  // No keyboard window, COM class or program here (the common programs
  // folder named is an empty one): nothing shows, no program starts and no
  // error box comes up, not even one the shell would show for a missing file.
  testing_support::TempFolder empty;
  wchar_t old_folder[MAX_PATH] = {};
  const DWORD had = ::GetEnvironmentVariableW(L"CommonProgramW6432", old_folder, MAX_PATH);
  ASSERT_TRUE(::SetEnvironmentVariableW(L"CommonProgramW6432", empty.path().c_str()));
  const std::vector<HWND> before = NewWindows({});
  // A box would block the request's timer; it is closed and counted.
  std::atomic<int> boxes{0};
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    while (!done) {
      for (HWND hwnd : NewWindows(before)) {
        ++boxes;
        ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
      }
      ::Sleep(20);
    }
  });
  windows8_.ShowKeyboard(true);
  EXPECT_TRUE(windows8_.IsShowRequested());
  // The request is applied within this pass, a box it would bring up too
  // (the shell's boxes are modal: the pass returns once the watcher closed it).
  timers_.Pass(OnScreenKeyboardManager::kApplyDelayMillis);
  ui_test::Pump();
  done = true;
  watcher.join();
  EXPECT_EQ(0, boxes.load());
  EXPECT_EQ(0u, NewWindows(before).size());
  EXPECT_FALSE(OnScreenKeyboardManager::IsKeyboardShown());
  ::SetEnvironmentVariableW(L"CommonProgramW6432", had ? old_folder : nullptr);
}

TEST_F(TouchKeyboardTest, BeforeWindows8NothingHappens) {
  ShowStandIn();
  windows7_.ShowKeyboard(false);
  EXPECT_FALSE(windows7_.IsShowRequested());
  timers_.Pass(OnScreenKeyboardManager::kApplyDelayMillis);
  ui_test::Pump();
  EXPECT_TRUE(commands_.empty());
}

TEST_F(TouchKeyboardTest, HideThenShowWithinTheDelayLeavesTheKeyboardShown) {
  ShowStandIn();
  ASSERT_TRUE(OnScreenKeyboardManager::IsKeyboardShown());
  windows8_.ShowKeyboard(false);
  windows8_.ShowKeyboard(true);
  timers_.Pass(OnScreenKeyboardManager::kApplyDelayMillis);
  ui_test::Pump();
  EXPECT_TRUE(commands_.empty());

  windows8_.ShowKeyboard(false);
  timers_.Pass(OnScreenKeyboardManager::kApplyDelayMillis);
  ASSERT_TRUE(testing_support::PumpUntil([this] { return !commands_.empty(); }));
  EXPECT_EQ(std::vector<WPARAM>{SC_CLOSE}, commands_);
}

}  // namespace
}  // namespace ui
