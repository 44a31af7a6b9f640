// The windows' entry points belong to thread 0: called from another thread
// while thread 0 runs, they are reported; on thread 0 they are not.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/thread/thread_registry.h"
#include "test_support/enrolled_thread.h"
#include "test_support/thread_violations.h"
#include "windows/modal/async_modal_runner.h"
#include "windows/modal/folder_dialog.h"

namespace {

TEST(WindowsThreadChecks, EntryPointsCalledBesideThreadZeroAreReported) {
  if (!THREAD_CHECKS_ON) GTEST_SKIP() << "built without thread checks";
  testing_support::ThreadViolationRecorder recorder;
  // Entry points that do nothing with a null argument, so that the wrong
  // thread's call leaves no trace beside the report.
  const std::vector<std::function<void()>> calls = {
      [] { EXPECT_FALSE(comp::AsyncModalRunnerManager::Instance().RunModalAsync(nullptr)); },
      [] { FolderDialog::SetPicker(nullptr); },
  };
  const std::vector<std::string> names = {"RunModalAsync", "SetPicker"};

  testing_support::EnrolledThread ui("ui", base::kUiThreadId);
  ASSERT_TRUE(ui.StartWithLoop(base::MessageLoop::kUILoop));
  for (const auto& call : calls) call();
  EXPECT_EQ(names, recorder.operations());

  int ran = 0;
  for (const auto& call : calls) {
    ASSERT_TRUE(base::ThreadRegistry::Post(base::kUiThreadId, [&ran, call] {
      call();
      ++ran;
    }));
  }
  ui.Stop();  // runs the tasks due first
  EXPECT_EQ(2, ran);
  EXPECT_EQ(names, recorder.operations());
}

}  // namespace
