// TimeDelta and LoopClock: the interval type and the clock of the task API.
//
// LoopClock reads the process's clock (base/time/clock.h): timeGetTime past
// its 49.7-day wrap, in microseconds, unless a test installed another. Any
// thread may read it.
#ifndef BASE_TIME_TIME_H_
#define BASE_TIME_TIME_H_

#include <cstdint>

namespace base {

// A signed interval in microseconds: 500000 is half a second.
class TimeDelta {
 public:
  constexpr TimeDelta() = default;
  constexpr explicit TimeDelta(int64_t microseconds) : us_(microseconds) {}
  static constexpr TimeDelta FromMicroseconds(int64_t us) { return TimeDelta(us); }
  static constexpr TimeDelta FromMilliseconds(int64_t ms) { return TimeDelta(ms * 1000); }

  constexpr int64_t ToMicroseconds() const { return us_; }
  // Rounded up, so a wait never ends before the interval has passed.
  constexpr int64_t ToMillisecondsRoundedUp() const {
    return us_ <= 0 ? us_ / 1000 : (us_ + 999) / 1000;
  }

  constexpr TimeDelta operator+(TimeDelta o) const { return TimeDelta(us_ + o.us_); }
  constexpr TimeDelta operator-(TimeDelta o) const { return TimeDelta(us_ - o.us_); }
  constexpr bool operator<(TimeDelta o) const { return us_ < o.us_; }
  constexpr bool operator<=(TimeDelta o) const { return us_ <= o.us_; }
  constexpr bool operator>(TimeDelta o) const { return us_ > o.us_; }
  constexpr bool operator>=(TimeDelta o) const { return us_ >= o.us_; }
  constexpr bool operator==(TimeDelta o) const { return us_ == o.us_; }
  constexpr bool operator!=(TimeDelta o) const { return us_ != o.us_; }

 private:
  int64_t us_ = 0;
};

class LoopClock {
 public:
  // Current loop time in microseconds; never goes backwards across the wrap
  // as long as it is read at least once per wrap period.
  static int64_t Now();
};

}  // namespace base

#endif  // BASE_TIME_TIME_H_
