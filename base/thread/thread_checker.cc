/*
 * Reports thread-affinity violations through a replaceable handler, which by default prints the
 * failure to stderr and aborts. A ThreadChecker binds to one thread id; after Detach it binds to
 * whichever thread asks next.
 */
#include "base/thread/thread_checker.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/thread/thread_registry.h"
#include "base/util/string_format.h"

namespace base {

namespace {

void AbortOnViolation(const char* file, int line, const char* what) {
  const std::string text = StringFormat("Thread check failed: %s at %s:%d\n", what, file, line);
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
  std::abort();
}

std::atomic<ThreadViolationHandler> g_handler{&AbortOnViolation};

}  // namespace

// A null handler puts the aborting default back, and the previous handler is returned so that a
// caller can restore it.
ThreadViolationHandler SetThreadViolationHandler(ThreadViolationHandler handler) {
  return g_handler.exchange(handler ? handler : &AbortOnViolation);
}

void ReportThreadViolation(const char* file, int line, const char* what) {
  g_handler.load()(file, line, what);
}

ThreadChecker::ThreadChecker() : owner_(::GetCurrentThreadId()) {}

bool ThreadChecker::CalledOnValidThread() const {
  const unsigned long self = ::GetCurrentThreadId();
  unsigned long expected = 0;
  // Thread ids are never 0: 0 is the unbound checker.
  if (owner_.compare_exchange_strong(expected, self)) return true;
  // When the exchange fails, expected holds the thread that is bound.
  return expected == self;
}

void ThreadChecker::Detach() { owner_.store(0); }

// Also true when no registered thread has `id`.
bool CalledOnThreadId(int id) {
  if (ThreadRegistry::CurrentId() == id) return true;
  return !ThreadRegistry::Find(id);
}

}  // namespace base
