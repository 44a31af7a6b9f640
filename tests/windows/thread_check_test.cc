// The windows' entry points belong to thread 0: called from another thread
// while thread 0 runs, they are reported; on thread 0 they are not.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/controller/engine_client.h"
#include "app/controller/launcher_controller.h"
#include "app/controller/launcher_model.h"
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

  EXPECT_EQ(calls.size(), testing_support::CallBesideAndOn(base::kUiThreadId, calls));
  // Reported once each: from the other thread only.
  EXPECT_EQ(names, recorder.operations());
}

// What the windows show and ask goes through the model and the client, which
// thread 0 alone may use: a window reached from another thread is reported
// at its first step there.
TEST(WindowsThreadChecks, ModelAndClientBelongToThreadZero) {
  if (!THREAD_CHECKS_ON) GTEST_SKIP() << "built without thread checks";
  LauncherController controller;
  LauncherModel model(&controller);
  EngineClient engine(&controller);
  testing_support::ThreadViolationRecorder recorder;
  // Each reads or sets one field of a controller nobody else uses.
  const std::vector<std::function<void()>> calls = {
      [&model] { EXPECT_EQ(nullptr, model.main_window()); },
      [&model] { EXPECT_FALSE(model.TakeCloseQuestion()); },
      [&engine] { engine.RememberPreDownloadPause(false); },
  };
  // The main window is thread 0's in the controller too: its check follows.
  const std::vector<std::string> names = {"main_window", "GetMainWindow", "TakeCloseQuestion",
                                          "RememberPreDownloadPause"};

  EXPECT_EQ(calls.size(), testing_support::CallBesideAndOn(base::kUiThreadId, calls));
  EXPECT_EQ(names, recorder.operations());
}

}  // namespace
