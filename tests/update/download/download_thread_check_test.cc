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
  // Calls that find no server and start nothing; the speed limit's
  // hand-over is never reported.
  const std::vector<std::function<void()>> calls = {
      [&engine] { engine.ApplySpeedLimit(kDownloadModeGame, SpeedSetting{true, 100}); },
      [&engine] { engine.SetDownloadUrls({}); },
      [&engine] { EXPECT_FALSE(engine.ProbeUrl("a.txt", "", nullptr, 0)); },
      [&engine] {
        engine.DownloadFile("a.txt", L"a.txt", "", 1, nullptr, nullptr, 0, 0, 0);
      },
      [&engine] { engine.FlushReports(); },
  };
  const std::vector<std::string> names = {"SetDownloadUrls", "ProbeUrl", "DownloadFile",
                                          "FlushReports"};

  EXPECT_EQ(calls.size(), testing_support::CallBesideAndOn(base::kMiscThreadId, calls));
  // Reported once each: from the other thread only.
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
