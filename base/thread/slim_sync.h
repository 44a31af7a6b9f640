// SlimLock and SlimCondition: a lock and a condition variable that stay
// inside the process under Wine
// (a slim reader/writer lock and the system's condition variable, both
// waiting on an address). The runtime's std::mutex and
// std::condition_variable sit on kernel semaphores there: every wake-up and
// every contended wait is a round trip to Wine's server, and the engine
// thread woke its digesters about ten thousand times per GiB downloaded.
//
// They have the shape of the standard ones (std::lock_guard and
// std::unique_lock take a SlimLock), so the code using them reads the same.
// Any thread may use them; the owner of the guarded state owns them.
#ifndef BASE_THREAD_SLIM_SYNC_H_
#define BASE_THREAD_SLIM_SYNC_H_

#include <windows.h>

#include <chrono>
#include <mutex>

namespace base {

class SlimLock {
 public:
  SlimLock() = default;
  SlimLock(const SlimLock&) = delete;
  SlimLock& operator=(const SlimLock&) = delete;

  void lock() { AcquireSRWLockExclusive(&lock_); }
  void unlock() { ReleaseSRWLockExclusive(&lock_); }

 private:
  friend class SlimCondition;
  SRWLOCK lock_ = SRWLOCK_INIT;
};

class SlimCondition {
 public:
  SlimCondition() = default;
  SlimCondition(const SlimCondition&) = delete;
  SlimCondition& operator=(const SlimCondition&) = delete;

  // Waits, the lock held by `hold` let go meanwhile, until `ready()` holds.
  template <typename Ready>
  void wait(std::unique_lock<SlimLock>& hold, Ready ready) {
    while (!ready()) SleepConditionVariableSRW(&condition_, &hold.mutex()->lock_, INFINITE, 0);
  }

  // As wait, for at most `limit`; returns ready()'s last value.
  template <typename Ready>
  bool wait_for(std::unique_lock<SlimLock>& hold, std::chrono::milliseconds limit, Ready ready) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(limit.count());
    while (!ready()) {
      const ULONGLONG now = GetTickCount64();
      if (now >= end) return false;
      SleepConditionVariableSRW(&condition_, &hold.mutex()->lock_, static_cast<DWORD>(end - now),
                                0);
    }
    return true;
  }

  void notify_one() { WakeConditionVariable(&condition_); }
  void notify_all() { WakeAllConditionVariable(&condition_); }

 private:
  CONDITION_VARIABLE condition_ = CONDITION_VARIABLE_INIT;
};

}  // namespace base

#endif  // BASE_THREAD_SLIM_SYNC_H_
