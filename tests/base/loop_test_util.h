// Helpers for the message-loop and thread tests: a loop clock the test
// moves, a waitable event, bounded waits and loop drains.
#ifndef TESTS_BASE_LOOP_TEST_UTIL_H_
#define TESTS_BASE_LOOP_TEST_UTIL_H_

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "base/message_loop/message_loop.h"
#include "base/message_loop/message_loop_proxy.h"
#include "base/time/time.h"
#include "test_support/manual_clock.h"
#include "test_support/pump_until.h"

namespace loop_test {

// The tests' one bound (test_support/pump_until.h), for waits on an event.
constexpr DWORD kWaitMs = testing_support::kWaitBoundMs;

// Freezes the loop clock until the test moves it. Construct before and
// destroy after every loop that reads it.
class ScopedFakeLoopClock {
 public:
  explicit ScopedFakeLoopClock(uint32_t start_ms = 1000000) : installed_(&clock_) {
    clock_.SetMilliseconds(start_ms);
  }
  ScopedFakeLoopClock(const ScopedFakeLoopClock&) = delete;
  ScopedFakeLoopClock& operator=(const ScopedFakeLoopClock&) = delete;

  static void Advance(uint32_t ms) { clock_.AdvanceMilliseconds(ms); }

 private:
  static inline testing_support::ManualClock clock_;
  testing_support::ScopedProcessClock installed_;
};

class Event {
 public:
  Event() : handle_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Event() { CloseHandle(handle_); }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  void Signal() { SetEvent(handle_); }
  bool Wait(DWORD ms = kWaitMs) { return WaitForSingleObject(handle_, ms) == WAIT_OBJECT_0; }

 private:
  HANDLE handle_;
};

// The tests' one wait (test_support/pump_until.h).
inline bool WaitUntil(const std::function<bool()>& condition) {
  return testing_support::PumpUntil(condition);
}

// Returns once every task of the proxy's loop that is due at the current
// (frozen) loop time has run: the marker is a delayed task due now, posted
// from the loop's own thread, so it sorts after every due task.
inline bool DrainDue(base::MessageLoopProxy* proxy) {
  auto done = std::make_shared<Event>();
  bool posted = proxy->PostTask([done] {
    base::MessageLoop::Current()->PostDelayedTask([done] { done->Signal(); }, base::TimeDelta(0));
  });
  return posted && done->Wait();
}

// Runs the calling thread's loop until it has nothing left to do now.
inline void RunUntilIdle(base::MessageLoop* loop) {
  loop->PostTask(&base::QuitCurrentLoop);
  loop->Run();
}

}  // namespace loop_test

#endif  // TESTS_BASE_LOOP_TEST_UTIL_H_
