/*
 * Checks WrapExtender turning a wrapping 32-bit millisecond count into a 64-bit one, LoopClock
 * reading an installed test clock in microseconds, and the units of TimeDelta.
 */
#include "base/time/time.h"

#include <gtest/gtest.h>

#include "base/time/clock.h"
#include "test_support/manual_clock.h"

namespace {

TEST(WrapExtenderTest, CountsOnAcrossTheWrap) {
  base::WrapExtender extender;
  const int64_t before = extender.Extend(0xFFFFFF00u);
  EXPECT_EQ(before, int64_t{0xFFFFFF00});
  // The 32-bit count wrapped: 0x110 ms later.
  const int64_t after = extender.Extend(0x10);
  // 0x100 to reach the wrap plus 0x10 past it gives 0x110.
  EXPECT_EQ(after - before, int64_t{0x110});
  // Equal readings add nothing; a second wrap adds 2^32 again.
  EXPECT_EQ(extender.Extend(0x10), after);
  const int64_t late = extender.Extend(0xFFFFFFF0u);
  // From 0xFFFFFFF0 to 5 is 0x10 + 5 = 0x15, and after two wraps the total is 2 × 2^32 + 5.
  EXPECT_EQ(extender.Extend(5) - late, int64_t{0x15});
  EXPECT_EQ(extender.Extend(5), (int64_t{2} << 32) + 5);
}

TEST(LoopClockTest, ReadsTheInstalledClockThenTheMachineAgain) {
  const int64_t machine = base::LoopClock::Now();
  {
    testing_support::ManualClock clock(5);
    testing_support::ScopedProcessClock installed(&clock);
    // A manual clock started at 5 reads 5000 µs, so its start is in milliseconds; once the scope
    // ends, the machine clock is read again.
    EXPECT_EQ(5000, base::LoopClock::Now());
    clock.AdvanceMicroseconds(7);
    EXPECT_EQ(5007, base::LoopClock::Now());
    EXPECT_EQ(&clock, base::Clock::Get());
  }
  EXPECT_GE(base::LoopClock::Now(), machine);
}

TEST(LoopClockRealTest, NeverGoesBackwards) {
  int64_t last = base::LoopClock::Now();
  for (int i = 0; i < 1000; ++i) {
    int64_t now = base::LoopClock::Now();
    ASSERT_GE(now, last);
    last = now;
  }
}

TEST(TimeDeltaTest, IsMicroseconds) {
  EXPECT_EQ(base::TimeDelta(500000).ToMicroseconds(), 500000);
  EXPECT_EQ(base::TimeDelta(500000).ToMillisecondsRoundedUp(), 500);
  EXPECT_EQ(base::TimeDelta::FromMilliseconds(2), base::TimeDelta(2000));
  EXPECT_EQ(base::TimeDelta(1).ToMillisecondsRoundedUp(), 1);
  EXPECT_LT(base::TimeDelta(1999), base::TimeDelta(2000));
}

}  // namespace
