// The update engine lives on the worker (thread 1): its entry points called
// from another thread while the worker runs are reported; its commands may
// come from any thread, since they only post to the worker.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/controller/launcher_controller.h"
#include "base/thread/thread_registry.h"
#include "test_support/enrolled_thread.h"
#include "test_support/thread_violations.h"
#include "update/states/update_engine.h"

namespace {

// Touches no download engine and makes no state.
class QuietEngine : public UpdateEngine {
 public:
  explicit QuietEngine(LauncherController* controller) : UpdateEngine(controller) {}
  void PumpDownloadEngine() override {}
  std::unique_ptr<State> MakePrepareState(int32_t) override { return nullptr; }
  std::unique_ptr<State> MakePreDownloadState() override { return nullptr; }
};

TEST(UpdateEngineThreadChecks, EntryPointsBesideTheWorkerAreReported) {
  if (!THREAD_CHECKS_ON) GTEST_SKIP() << "built without thread checks";
  testing_support::ThreadViolationRecorder recorder;
  LauncherController controller;
  QuietEngine engine(&controller);
  const std::vector<std::function<void()>> calls = {
      [&engine] { engine.StartPass(1, true); },  // a command: never reported
      [&engine] { engine.StopPreDownload(); },   // a command: never reported
      [&engine] { engine.Tick(); },
      [&engine] { engine.SetState(nullptr); },
      [&engine] { engine.PublishPreDownloadStep(-1); },
      [&engine] { engine.InstallPreDownloadState(nullptr); },
  };
  const std::vector<std::string> names = {"Tick", "SetState", "PublishPreDownloadStep",
                                          "InstallPreDownloadState"};

  EXPECT_EQ(calls.size(), testing_support::CallBesideAndOn(base::kMiscThreadId, calls));
  // Reported once each: from the other thread only.
  EXPECT_EQ(names, recorder.operations());
}

// The version maps are the worker's; the game's versions (locked texts) may
// be loaded from the windows' thread.
TEST(UpdateEngineThreadChecks, VersionMapsBesideTheWorkerAreReported) {
  if (!THREAD_CHECKS_ON) GTEST_SKIP() << "built without thread checks";
  testing_support::ThreadViolationRecorder recorder;
  LauncherController controller;
  QuietEngine engine(&controller);
  const std::vector<std::function<void()>> calls = {
      [&engine] { engine.LoadGameVersion(); },  // texts only: never reported
      [&engine] { engine.versions().ResetVersionMap("key"); },
      [&engine] { engine.LoadLocalGameVersionMap(); },
  };
  const std::vector<std::string> names = {"ResetVersionMap", "LoadLocalGameVersionMap"};

  EXPECT_EQ(calls.size(), testing_support::CallBesideAndOn(base::kMiscThreadId, calls));
  EXPECT_EQ(names, recorder.operations());
}

}  // namespace
