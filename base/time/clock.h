// Clock: where the launcher's timed parts read the time: the message loops'
// delayed tasks, the download engine's clocks, the update states' periods and
// the UI timers. The process's clock is the loop clock (timeGetTime carried
// past its 32-bit wrap) unless another one is installed; a test installs a
// clock it moves, or hands one to the timer manager it makes, so that nothing
// waits for real time.
//
// Threads: NowMicroseconds is called from any thread, so every clock must be
// safe to read from any thread. Set is for the process entry or a test, while
// no other thread reads the clock.
#ifndef BASE_TIME_CLOCK_H_
#define BASE_TIME_CLOCK_H_

#include <cstdint>

namespace base {

class Clock {
 public:
  virtual ~Clock() = default;

  // Microseconds on a scale that never goes backwards.
  virtual int64_t NowMicroseconds() = 0;
  int64_t NowMilliseconds() { return NowMicroseconds() / 1000; }

  // The machine's clock: the loop clock's readings of timeGetTime.
  static Clock* Machine();
  // The process's clock: the one installed, else the machine's.
  static Clock* Get();
  // Makes `clock` the process's clock (null: the loop clock again); returns
  // the clock it replaces, null for the loop clock. `clock` outlives its use.
  static Clock* Set(Clock* clock);
};

// Carries 32-bit millisecond readings past their wrap (49.7 days), as long
// as it sees at least one reading per wrap period. Not locked: its owner
// serialises the readings.
class WrapExtender {
 public:
  int64_t Extend(uint32_t reading) {
    if (reading < last_reading_) high_part_ += int64_t{1} << 32;
    last_reading_ = reading;
    return high_part_ + reading;
  }

 private:
  uint32_t last_reading_ = 0;
  int64_t high_part_ = 0;  // milliseconds, a multiple of 2^32
};

}  // namespace base

#endif  // BASE_TIME_CLOCK_H_
