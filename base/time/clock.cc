#include "base/time/clock.h"

#include <windows.h>
#include <mmsystem.h>

#include <atomic>

namespace base {
namespace {

// timeGetTime past its wrap; the critical section makes a wrap count once
// even when two threads read across it.
class LoopTimeClock : public Clock {
 public:
  LoopTimeClock() { InitializeCriticalSectionAndSpinCount(&lock_, 2000); }
  int64_t NowMicroseconds() override {
    EnterCriticalSection(&lock_);
    const int64_t ms = extender_.Extend(timeGetTime());
    LeaveCriticalSection(&lock_);
    return ms * 1000;
  }

 private:
  CRITICAL_SECTION lock_;
  WrapExtender extender_;
};

std::atomic<Clock*> g_installed{nullptr};

}  // namespace

Clock* Clock::Machine() {
  static Clock* clock = new LoopTimeClock();  // lives to process exit
  return clock;
}

Clock* Clock::Get() {
  Clock* installed = g_installed.load(std::memory_order_acquire);
  return installed ? installed : Machine();
}

Clock* Clock::Set(Clock* clock) { return g_installed.exchange(clock, std::memory_order_acq_rel); }

}  // namespace base
