/*
 * Reads loop time from whichever Clock is installed for the process.
 */
#include "base/time/time.h"

#include "base/time/clock.h"

namespace base {

int64_t LoopClock::Now() { return Clock::Get()->NowMicroseconds(); }

}  // namespace base
