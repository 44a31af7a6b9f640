// A framework thread enrolled under a thread id for its run (thread 0 or 1
// as the launcher's MainThread and MiscThread hold them), once started with
// StartWithLoop; stopped when it goes. CallBesideAndOn runs calls from
// another thread and on it, for the thread checks' tests.
#ifndef TESTS_TEST_SUPPORT_ENROLLED_THREAD_H_
#define TESTS_TEST_SUPPORT_ENROLLED_THREAD_H_

#include <functional>
#include <vector>

#include "base/thread/framework_thread.h"
#include "base/thread/thread_registry.h"

namespace testing_support {

class EnrolledThread : public base::FrameworkThread {
 public:
  EnrolledThread(const char* name, int id) : base::FrameworkThread(name), id_(id) {}
  ~EnrolledThread() override { Stop(); }

 protected:
  void Init() override { base::ThreadRegistry::Enroll(id_); }
  void Cleanup() override { base::ThreadRegistry::Withdraw(); }

 private:
  const int id_;
};

// Starts a thread enrolled under `id`, runs each of `calls` on the calling
// thread while it runs, then each on it; returns how many ran there (all of
// them unless the thread could not start).
inline size_t CallBesideAndOn(int id, const std::vector<std::function<void()>>& calls) {
  EnrolledThread thread("enrolled", id);
  if (!thread.StartWithLoop(base::MessageLoop::kDefaultLoop)) return 0;
  for (const auto& call : calls) call();
  size_t ran = 0;
  for (const auto& call : calls) {
    base::ThreadRegistry::Post(id, [&ran, call] {
      call();
      ++ran;
    });
  }
  thread.Stop();  // runs the tasks due first
  return ran;
}

}  // namespace testing_support

#endif  // TESTS_TEST_SUPPORT_ENROLLED_THREAD_H_
