// The one wait of the tests: polls a condition until it holds, dispatching
// the calling thread's messages meanwhile (windows of the test, messages
// other threads send it), so that a thread waiting never blocks the work it
// waits for.
//
// One bound for every wait. It only guards against a hang: the machine runs
// many test programs under Wine at once, a starved run has overrun bounds of
// 10 and 30 s, and a launcher's whole self-update has needed more than a
// minute. A test never waits for something that may not come: reaching the
// bound fails it.
#ifndef TESTS_TEST_SUPPORT_PUMP_UNTIL_H_
#define TESTS_TEST_SUPPORT_PUMP_UNTIL_H_

#include <windows.h>

namespace testing_support {

constexpr DWORD kWaitBoundMs = 120000;

// True once `condition` holds; false when the bound passed first.
template <typename Condition>
bool PumpUntil(Condition condition) {
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (condition()) return true;
    if (GetTickCount64() - start > kWaitBoundMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
  }
}

// True once `handle` (a process, thread or event) is signalled; false when the
// same bound passed first. For handles only: nothing is dispatched meanwhile.
inline bool WaitForSignal(HANDLE handle) {
  return WaitForSingleObject(handle, kWaitBoundMs) == WAIT_OBJECT_0;
}

}  // namespace testing_support

#endif  // TESTS_TEST_SUPPORT_PUMP_UNTIL_H_
