// The update states' millisecond clock: the process's clock (base::Clock),
// which goes on past the wrap of the 32-bit tick count (49.7 days) and of its
// value modulo 2^31 - 1 (24.8 days), so a period never falls due early
// because a counter started again. The apply batches and the idle clocks read
// it; tests install a clock they move instead of waiting for the time.
#ifndef UPDATE_STATES_STATE_CLOCK_H_
#define UPDATE_STATES_STATE_CLOCK_H_

#include <cstdint>

#include "base/time/clock.h"

// Milliseconds of the process's clock.
inline int64_t StateClockNow() { return base::Clock::Get()->NowMilliseconds(); }

// Whether `period` ms have passed since `since`.
inline bool StateClockDue(int64_t now, int64_t since, int64_t period) {
  return now - since >= period;
}

#endif  // UPDATE_STATES_STATE_CLOCK_H_
