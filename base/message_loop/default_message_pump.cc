#include "base/message_loop/default_message_pump.h"

#include "base/time/time.h"

namespace base {
namespace {

// Time left in whole milliseconds, rounded up so that a wait never ends
// before the task is due, and kept below INFINITE.
DWORD WaitMillisecondsFor(int64_t microseconds_left) {
  int64_t ms = (microseconds_left + 999) / 1000;
  if (ms >= 0xFFFFFFFFll) ms = 0xFFFFFFFEll;
  return static_cast<DWORD>(ms);
}

}  // namespace

DefaultMessagePump::DefaultMessagePump() = default;

DefaultMessagePump::~DefaultMessagePump() = default;

void DefaultMessagePump::Run(Delegate* delegate) {
  const DWORD outer_thread = running_thread_.exchange(GetCurrentThreadId());
  bool did_work = delegate->ProcessWork();
  while (!should_quit_) {
    did_work |= delegate->ProcessDelayedWork(&delayed_work_time_);
    if (should_quit_) break;
    if (!did_work) {
      bool idle = delegate->ProcessIdleWork();
      if (should_quit_) break;
      if (!idle) WaitForWork();
    }
    did_work = delegate->ProcessWork();
  }
  // Cleared so that the pump can be run again.
  should_quit_ = false;
  running_thread_.store(outer_thread);
}

void DefaultMessagePump::WaitForWork() {
  if (delayed_work_time_ == 0) {
    WaitForSignal(INFINITE);
    return;
  }
  int64_t left = delayed_work_time_ - LoopClock::Now();
  if (left > 0) {
    WaitForSignal(WaitMillisecondsFor(left));
  } else {
    delayed_work_time_ = 0;
  }
}

void DefaultMessagePump::WaitForSignal(DWORD milliseconds) {
  AcquireSRWLockExclusive(&lock_);
  if (!signalled_) {
    sleeping_ = true;
    SleepConditionVariableSRW(&wake_, &lock_, milliseconds, 0);
    sleeping_ = false;
  }
  signalled_ = false;
  ReleaseSRWLockExclusive(&lock_);
}

void DefaultMessagePump::Quit() { should_quit_ = true; }

void DefaultMessagePump::SignalWork() {
  if (running_thread_.load(std::memory_order_relaxed) == GetCurrentThreadId()) return;
  AcquireSRWLockExclusive(&lock_);
  // A signal already set has its wake-up on the way; a loop that is awake
  // finds the signal before it waits.
  const bool wake = !signalled_ && sleeping_;
  signalled_ = true;
  ReleaseSRWLockExclusive(&lock_);
  if (wake) WakeConditionVariable(&wake_);
}

void DefaultMessagePump::SignalDelayedWork(int64_t run_time) { delayed_work_time_ = run_time; }

}  // namespace base
