// A clock the test moves, and its installation as the process's clock for a
// scope. Read from any thread.
#ifndef TESTS_TEST_SUPPORT_MANUAL_CLOCK_H_
#define TESTS_TEST_SUPPORT_MANUAL_CLOCK_H_

#include <atomic>
#include <cstdint>

#include "base/time/clock.h"

namespace testing_support {

class ManualClock : public base::Clock {
 public:
  ManualClock() : ManualClock(1000000) {}
  explicit ManualClock(int64_t start_ms) : microseconds_(start_ms * 1000) {}
  int64_t NowMicroseconds() override { return microseconds_.load(); }
  void SetMilliseconds(int64_t ms) { microseconds_.store(ms * 1000); }
  void AdvanceMilliseconds(int64_t ms) { microseconds_.fetch_add(ms * 1000); }
  void AdvanceMicroseconds(int64_t us) { microseconds_.fetch_add(us); }

 private:
  std::atomic<int64_t> microseconds_;
};

// Moves on by a fixed step at every reading.
class SteppingClock : public base::Clock {
 public:
  explicit SteppingClock(int64_t step_ms) : step_us_(step_ms * 1000) {}
  int64_t NowMicroseconds() override { return microseconds_.fetch_add(step_us_) + step_us_; }

 private:
  const int64_t step_us_;
  std::atomic<int64_t> microseconds_{0};
};

// Makes `clock` the process's clock for its life, then puts the previous one
// back. Construct before and destroy after every thread that reads it.
class ScopedProcessClock {
 public:
  explicit ScopedProcessClock(base::Clock* clock) : previous_(base::Clock::Set(clock)) {}
  ~ScopedProcessClock() { base::Clock::Set(previous_); }
  ScopedProcessClock(const ScopedProcessClock&) = delete;
  ScopedProcessClock& operator=(const ScopedProcessClock&) = delete;

 private:
  base::Clock* previous_;
};

}  // namespace testing_support

#endif  // TESTS_TEST_SUPPORT_MANUAL_CLOCK_H_
