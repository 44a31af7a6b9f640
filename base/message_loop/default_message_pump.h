// DefaultMessagePump: a pump that waits for a wake-up signal or for its
// earliest delayed task; it drives a worker thread that has no windows.
//
// The signal is an auto-reset flag under a slim reader/writer lock with a
// condition variable, not a kernel event: under Wine both of those stay in
// the process, while every wait on an event and every SetEvent is a round
// trip to the Wine server. The engine thread waits once per 2 ms tick, so
// that round trip was most of the launcher's idle CPU.
//
// Owned by its MessageLoop and run on the loop's thread. SignalWork may be
// called from any thread; everything else runs on the loop's thread.
#ifndef BASE_MESSAGE_LOOP_DEFAULT_MESSAGE_PUMP_H_
#define BASE_MESSAGE_LOOP_DEFAULT_MESSAGE_PUMP_H_

#include <windows.h>

#include <atomic>

#include "base/message_loop/message_pump.h"

namespace base {

class DefaultMessagePump : public MessagePump {
 public:
  DefaultMessagePump();
  ~DefaultMessagePump() override;
  DefaultMessagePump(const DefaultMessagePump&) = delete;
  DefaultMessagePump& operator=(const DefaultMessagePump&) = delete;

  void Run(Delegate* delegate) override;
  void Quit() override;
  void SignalWork() override;
  void SignalDelayedWork(int64_t run_time) override;

 private:
  // Sleeps until signalled or until the earliest delayed task is due; does
  // not sleep at all when it is already due.
  void WaitForWork();

  // Waits until signalled or for `milliseconds` (INFINITE: no limit), and
  // consumes the signal. May return early; the loop then looks again.
  void WaitForSignal(DWORD milliseconds);

  // The thread inside Run, 0 outside it. That thread needs no wake-up: Run
  // looks for new work after every task and before every wait.
  std::atomic<DWORD> running_thread_{0};
  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE wake_ = CONDITION_VARIABLE_INIT;
  bool signalled_ = false;  // under lock_; auto-reset by the wait
  bool sleeping_ = false;   // under lock_; only a sleeping loop needs waking
  bool should_quit_ = false;
  int64_t delayed_work_time_ = 0;
};

}  // namespace base

#endif  // BASE_MESSAGE_LOOP_DEFAULT_MESSAGE_PUMP_H_
