/*
 * Exercises the message pumps through their loops. The UI tests run a UIMessageLoop on the test
 * thread with a message-only window and check WM_QUIT handling, a message filter hook, tasks
 * inside a modal message box, fairness between a task flood and window messages, and non-nestable
 * tasks under a nested run. A direct test checks how the UI pump rounds waits and picks timer
 * delays. The IO test posts completions to the pump's port by hand, and the default-pump test
 * bounces a task between two worker threads to catch lost wake-ups.
 */
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/message_loop/message_loop.h"
#include "base/message_loop/message_loop_proxy.h"
#include "base/message_loop/win_io_message_pump.h"
#include "base/message_loop/win_ui_message_pump.h"
#include "base/thread/framework_thread.h"
#include "loop_test_util.h"

namespace {

using base::MessageLoop;
using base::TimeDelta;
using base::UIMessageLoop;
using base::WinUIMessagePump;
using loop_test::RunUntilIdle;
using loop_test::ScopedFakeLoopClock;
using loop_test::WaitUntil;

// All from WM_APP up, the only range TestWindowProc forwards, so system traffic never reaches a
// handler.
constexpr UINT kTestMessage = WM_APP + 10;
constexpr UINT kEatenMessage = WM_APP + 11;
constexpr UINT kKeptMessage = WM_APP + 12;

using MessageHandler = std::function<void(UINT message)>;

LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The pointer is stored only after CreateWindowExW returns, so messages sent during creation
  // read zero and go straight to DefWindowProcW.
  auto* handler = reinterpret_cast<MessageHandler*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (handler && message >= WM_APP) (*handler)(message);
  return DefWindowProcW(window, message, wparam, lparam);
}

// A UI loop on the test thread with a message-only window whose messages go
// to `handler_`.
class UIPumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loop_ = std::make_unique<UIMessageLoop>();
    WNDCLASSEXW window_class = {};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = &TestWindowProc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"QuorvelPumpTestWindow";
    RegisterClassExW(&window_class);
    // HWND_MESSAGE makes a window with nothing on screen that still receives posted messages.
    window_ = CreateWindowExW(0, window_class.lpszClassName, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE,
                              nullptr, window_class.hInstance, nullptr);
    ASSERT_NE(window_, nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&handler_));
  }
  void TearDown() override {
    DestroyWindow(window_);
    loop_.reset();
    MSG message;
    // Removes any WM_QUIT the pump posted again, so it cannot end a later test's run.
    while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }

  // Declared before loop_, so the fake clock is installed before the loop exists and removed after
  // it is gone.
  ScopedFakeLoopClock clock_;
  std::unique_ptr<UIMessageLoop> loop_;
  HWND window_ = nullptr;
  MessageHandler handler_;
};

TEST_F(UIPumpTest, WmQuitEndsTheRunAndIsPostedAgain) {
  // Run must end on WM_QUIT and post it again with the same exit code, so an outer loop would stop
  // too; 0 and 42 show the code is carried through.
  for (int exit_code : {0, 42}) {
    bool far_task_run = false;
    loop_->PostDelayedTask([&] { far_task_run = true; }, TimeDelta::FromMilliseconds(60000));
    PostQuitMessage(exit_code);
    loop_->Run();  // ends without waiting for the delayed task
    EXPECT_FALSE(far_task_run);
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, static_cast<WPARAM>(exit_code));
  }
}

LRESULT CALLBACK EatingHook(int code, WPARAM wparam, LPARAM lparam) {
  auto* message = reinterpret_cast<MSG*>(lparam);
  // Returning nonzero for the pump's filter code marks the message handled; everything else goes
  // down the hook chain.
  if (code == WinUIMessagePump::kMessageFilterCode && message->message == kEatenMessage) return 1;
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

TEST_F(UIPumpTest, MessageEatenByAHookIsNeitherDispatchedNorObserved) {
  struct Observer : WinUIMessagePump::UIObserver {
    std::vector<UINT> before, after;
    void WillProcessMessage(const MSG& m) override {
      if (m.message >= WM_APP) before.push_back(m.message);
    }
    void DidProcessMessage(const MSG& m) override {
      if (m.message >= WM_APP) after.push_back(m.message);
    }
  } observer;
  std::vector<UINT> dispatched;
  handler_ = [&](UINT message) { dispatched.push_back(message); };
  HHOOK hook = SetWindowsHookExW(WH_MSGFILTER, &EatingHook, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  loop_->ui_pump()->AddObserver(&observer);

  PostMessageW(window_, kEatenMessage, 0, 0);
  PostMessageW(window_, kKeptMessage, 0, 0);
  RunUntilIdle(loop_.get());

  loop_->ui_pump()->RemoveObserver(&observer);
  UnhookWindowsHookEx(hook);
  // The eaten message must skip both dispatch and the observer calls around it.
  EXPECT_EQ(dispatched, std::vector<UINT>{kKeptMessage});
  EXPECT_EQ(observer.before, std::vector<UINT>{kKeptMessage});
  EXPECT_EQ(observer.after, std::vector<UINT>{kKeptMessage});
}

BOOL CALLBACK FindDialog(HWND window, LPARAM found) {
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  // A message box uses the system dialog class #32770; returning FALSE stops the enumeration at
  // the first match.
  if (std::wstring(name) != L"#32770") return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

TEST_F(UIPumpTest, TasksKeepRunningInsideAMessageBox) {
  std::atomic<bool> in_box{false};
  std::atomic<int> immediate_in_box{0}, delayed_in_box{0}, outside_box{0};
  handler_ = [&](UINT message) {
    if (message != kTestMessage) return;
    in_box = true;
    MessageBoxW(nullptr, L"Pump test", L"QuorvelPumpTest", MB_OK);
    in_box = false;
    loop_->PostTask(&base::QuitCurrentLoop);
  };
  auto count = [&](std::atomic<int>* in, std::atomic<int>* out) {
    // Each task counts itself inside or outside the box by reading in_box at the moment it runs.
    return [&in_box, in, out] { ++(in_box ? *in : *out); };
  };

  DWORD ui_thread = GetCurrentThreadId();
  auto proxy = loop_->proxy();
  std::thread watcher([&] {
    HWND box = nullptr;
    WaitUntil([&] {
      EnumThreadWindows(ui_thread, &FindDialog, reinterpret_cast<LPARAM>(&box));
      return box != nullptr;
    });
    if (!box) return;  // the box never opened; the run has ended by itself
    // From another thread: three tasks and one due in 20 ms, all of which must run while the box's
    // modal loop is pumping.
    for (int i = 0; i < 3; ++i) proxy->PostTask(count(&immediate_in_box, &outside_box));
    proxy->PostDelayedTask(count(&delayed_in_box, &outside_box), TimeDelta::FromMilliseconds(20));
    WaitUntil([&] { return immediate_in_box == 3; });
    ScopedFakeLoopClock::Advance(20);  // the delayed task is due: the pump's timer must see it
    WaitUntil([&] { return delayed_in_box == 1; });
    // Pressing OK from outside closes the box; the handler then posts the quit that ends the outer
    // Run.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  PostMessageW(window_, kTestMessage, 0, 0);
  loop_->Run();
  watcher.join();

  EXPECT_EQ(immediate_in_box, 3);
  EXPECT_EQ(delayed_in_box, 1);
  EXPECT_EQ(outside_box, 0);
}

TEST_F(UIPumpTest, AFloodOfTasksDoesNotStarveWindowMessages) {
  constexpr int kPingAt = 10;
  int tasks_run = 0;
  int ping_seen_at = -1;
  handler_ = [&](UINT message) {
    if (message == kTestMessage) ping_seen_at = tasks_run;
  };
  // Each task posts the next, so the task queue is never empty while the
  // flood lasts; it stops once the ping got through (or after a bound).
  std::function<void()> flood = [&] {
    ++tasks_run;
    if (tasks_run == kPingAt) PostMessageW(window_, kTestMessage, 0, 0);
    // The bound of 100000 stops the flood if the ping never gets through.
    if (ping_seen_at < 0 && tasks_run < 100000) MessageLoop::Current()->PostTask(flood);
  };
  loop_->PostTask(flood);
  RunUntilIdle(loop_.get());
  ASSERT_GE(ping_seen_at, kPingAt);
  // Tasks run in bursts between looks at the message queue: the ping waits
  // for the burst it was posted in and for the one the wake-up queued
  // before it starts, no more.
  EXPECT_LE(ping_seen_at, kPingAt + 2 * base::WinUIMessagePump::kTasksPerBurst);
}

TEST_F(UIPumpTest, NonNestableTasksWaitForTheOuterRun) {
  std::vector<std::string> log;
  handler_ = [&](UINT message) {
    if (message != kTestMessage) return;
    // A nested run of the task loop, opened from a window message.
    loop_->PostNonNestableTask([&] { log.push_back("non-nestable"); });
    loop_->PostNonNestableDelayedTask([&] { log.push_back("non-nestable delayed"); },
                                      TimeDelta(0));
    loop_->PostTask([&] { log.push_back("nestable"); });
    loop_->PostTask(&base::QuitCurrentLoop);
    loop_->Run();
    log.push_back("nested run ended");
    loop_->PostTask(&base::QuitCurrentLoop);
  };
  PostMessageW(window_, kTestMessage, 0, 0);
  loop_->Run();
  EXPECT_EQ(log, (std::vector<std::string>{"nestable", "nested run ended", "non-nestable",
                                           "non-nestable delayed"}));
}

TEST(WinUIMessagePumpTest, WaitsRoundUpAndTheTimerHasAFloor) {
  ScopedFakeLoopClock clock;
  WinUIMessagePump pump;
  EXPECT_EQ(pump.GetWaitMilliseconds(), -1);
  struct Case {
    int64_t due_in_us;
    int64_t wait_ms;
    UINT timer_ms;
  };
  const Case cases[] = {
      {3000, 3, 10}, {5500, 6, 10}, {1, 1, 10}, {0, 0, 10}, {-4000, 0, 10}, {25000, 25, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.due_in_us);
    // Each signal replaces the last due time: after 3000 µs comes 5500 µs, which rounds up to 6
    // ms, not 3; overdue work gives 0. The timer delay never drops below 10 ms, and 2^32 ms is
    // clamped to kMaxDelayMs.
    pump.SignalDelayedWork(base::LoopClock::Now() + c.due_in_us);
    EXPECT_EQ(pump.GetWaitMilliseconds(), c.wait_ms);
    EXPECT_EQ(WinUIMessagePump::TimerDelayFor(c.wait_ms), c.timer_ms);
  }
  EXPECT_EQ(WinUIMessagePump::TimerDelayFor(0x100000000ll), WinUIMessagePump::kMaxDelayMs);
}

TEST(WinIOMessagePumpTest, CompletionsReachTheirHandler) {
  struct Handler : base::WinIOMessagePump::IOHandler {
    int calls = 0;
    base::WinIOMessagePump::IOContext* context = nullptr;
    DWORD bytes = 0;
    DWORD error = 1;
    void OnIOCompleted(base::WinIOMessagePump::IOContext* c, DWORD b, DWORD e) override {
      ++calls;
      context = c;
      bytes = b;
      error = e;
    }
  } handler;
  base::IOMessageLoop loop;
  HANDLE port = loop.io_pump()->port();
  auto live = std::make_unique<base::WinIOMessagePump::IOContext>();
  live->handler = &handler;
  // A context whose handler went away: the pump deletes it.
  auto* orphan = new base::WinIOMessagePump::IOContext();
  orphan->handler = nullptr;
  // The key is the handler and the OVERLAPPED lies inside the context; only the live context's
  // handler may be called, once, with 17 bytes and error 0.
  ASSERT_TRUE(PostQueuedCompletionStatus(port, 17, reinterpret_cast<ULONG_PTR>(&handler),
                                         &live->overlapped));
  ASSERT_TRUE(PostQueuedCompletionStatus(port, 0, reinterpret_cast<ULONG_PTR>(&handler),
                                         &orphan->overlapped));
  bool task_run = false;
  loop.PostTask([&] { task_run = true; });
  // One idle run must serve both the completions and the posted task.
  RunUntilIdle(&loop);
  EXPECT_TRUE(task_run);
  EXPECT_EQ(handler.calls, 1);
  EXPECT_EQ(handler.context, live.get());
  EXPECT_EQ(handler.bytes, 17u);
  EXPECT_EQ(handler.error, 0u);
}

// Two worker loops hand one task back and forth many times. Each hand-over
// wakes a loop that may be just about to sleep without a time limit, so a
// wake-up lost in that window stops the chain and the wait runs out.
TEST(DefaultMessagePumpTest, NoWakeUpIsLostBetweenTwoWorkerLoops) {
  constexpr int kHandOvers = 20000;
  base::FrameworkThread first("First"), second("Second");
  ASSERT_TRUE(first.StartWithLoop(MessageLoop::kDefaultLoop));
  ASSERT_TRUE(second.StartWithLoop(MessageLoop::kDefaultLoop));
  std::shared_ptr<base::MessageLoopProxy> proxies[2] = {first.message_loop()->proxy(),
                                                        second.message_loop()->proxy()};
  std::atomic<int> left{kHandOvers};
  std::function<void(int)> hand_over = [&](int side) {
    // Each call counts one hand-over and posts the next to the other loop until the count reaches
    // zero.
    if (--left > 0) proxies[1 - side]->PostTask([&hand_over, side] { hand_over(1 - side); });
  };
  ASSERT_TRUE(proxies[0]->PostTask([&hand_over] { hand_over(0); }));
  EXPECT_TRUE(WaitUntil([&] { return left.load() == 0; })) << left.load() << " hand-overs left";
  // Both threads stop before hand_over and proxies, which the tasks reach by reference, go out of
  // scope.
  first.Stop();
  second.Stop();
}

}  // namespace
