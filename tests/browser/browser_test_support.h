// Reading the stand-in browser runtime's log in tests.
#ifndef TESTS_BROWSER_BROWSER_TEST_SUPPORT_H_
#define TESTS_BROWSER_BROWSER_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "base/thread/thread_registry.h"
#include "test_support/enrolled_thread.h"
#include "test_support/pump_until.h"

namespace browser_test {

using testing_support::PumpUntil;

// The log's lines (UTF-8), none when it is missing.
std::vector<std::string> ReadLog(const std::wstring& path);
// Whether `expected` appear in this order among `lines` (others may lie between).
testing::AssertionResult InOrder(const std::vector<std::string>& lines,
                                 const std::vector<std::string>& expected);
bool Contains(const std::vector<std::string>& lines, const std::string& line);
// How many of `lines` begin with `start`.
int CountStarting(const std::vector<std::string>& lines, const std::string& start);
// Waits until the log holds `line`.
bool WaitForLine(const std::wstring& path, const std::string& line);

// A test entry of the loaded stand-in runtime, null without it.
template <typename Function>
Function StandinEntry(const char* name) {
  HMODULE runtime = GetModuleHandleW(L"libcef.dll");
  return runtime ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(runtime, name)))
                 : nullptr;
}

// The hidden "Static" pop-ups this thread owns (start-up's probe window).
int ProbePopups();

// Thread 0 as MainThread runs it.
class UiThread : public testing_support::EnrolledThread {
 public:
  UiThread() : testing_support::EnrolledThread("ui", base::kUiThreadId) {}
  bool Ended() { return WaitForSingleObject(thread_handle(), 0) == WAIT_OBJECT_0; }
};

}  // namespace browser_test

#endif  // TESTS_BROWSER_BROWSER_TEST_SUPPORT_H_
