// The download engine lives on the engine thread (thread 1): its calls from
// another thread while that thread runs are reported, except the speed
// limit's hand-over, which any thread may make. A file digester belongs to
// the thread that made it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/thread/thread_registry.h"
#include "test_support/enrolled_thread.h"
#include "test_support/thread_violations.h"
#include "update/download/download_manager.h"
#include "update/download/file_digester.h"

namespace {

TEST(DownloadThreadChecks, EngineCallsBesideTheEngineThreadAreReported) {
  if (!THREAD_CHECKS_ON) GTEST_SKIP() << "built without thread checks";
  testing_support::ThreadViolationRecorder recorder;
  DownloadManager engine;
  // Calls that find no server and start nothing.
  const std::vector<std::function<void()>> calls = {
      [&engine] { engine.SetDownloadUrls({}); },
      [&engine] { EXPECT_FALSE(engine.ProbeUrl("a.txt", "", nullptr, 0)); },
      [&engine] {
        engine.DownloadFile("a.txt", "a.txt", "", 1, nullptr, nullptr, 0, 0, 0);
      },
      [&engine] { engine.FlushReports(); },
  };
  const std::vector<std::string> names = {"SetDownloadUrls", "ProbeUrl", "DownloadFile",
                                          "FlushReports"};

  testing_support::EnrolledThread worker("engine", base::kMiscThreadId);
  ASSERT_TRUE(worker.StartWithLoop(base::MessageLoop::kDefaultLoop));
  engine.ApplySpeedLimit(kDownloadModeGame, SpeedSetting{true, 100});
  EXPECT_TRUE(recorder.operations().empty());
  for (const auto& call : calls) call();
  EXPECT_EQ(names, recorder.operations());

  int ran = 0;
  for (const auto& call : calls) {
    ASSERT_TRUE(base::ThreadRegistry::Post(base::kMiscThreadId, [&ran, call] {
      call();
      ++ran;
    }));
  }
  worker.Stop();  // runs the tasks due first
  EXPECT_EQ(4, ran);
  EXPECT_EQ(names, recorder.operations());
}

TEST(DownloadThreadChecks, ADigesterUsedBesideItsThreadIsReported) {
  if (!THREAD_CHECKS_ON) GTEST_SKIP() << "built without thread checks";
  testing_support::ThreadViolationRecorder recorder;
  FileDigester digester;
  EXPECT_TRUE(digester.TakeFinished().empty());
  digester.Wake();
  std::thread([&digester] { digester.Wake(); }).join();  // any thread may wake it
  EXPECT_TRUE(recorder.operations().empty());

  std::thread([&digester] { digester.TakeFinished(); }).join();
  EXPECT_EQ(std::vector<std::string>{"TakeFinished"}, recorder.operations());
}

}  // namespace
