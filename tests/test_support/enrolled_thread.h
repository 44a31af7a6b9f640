// A framework thread enrolled under a thread id for its run (thread 0 or 1
// as the launcher's MainThread and MiscThread hold them), once started with
// StartWithLoop; stopped when it goes.
#ifndef TESTS_TEST_SUPPORT_ENROLLED_THREAD_H_
#define TESTS_TEST_SUPPORT_ENROLLED_THREAD_H_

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

}  // namespace testing_support

#endif  // TESTS_TEST_SUPPORT_ENROLLED_THREAD_H_
