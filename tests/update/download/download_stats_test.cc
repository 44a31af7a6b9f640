// Speed statistics on a clock the test moves, the statistics reports, and the
// report queue against the sample publisher.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "test_support/manual_clock.h"
#include "test_support/publisher_client.h"
#include "test_support/temp_folder.h"
#include "update/download/download_manager.h"
#include "update/download/download_statistics.h"
#include "update/download/download_test_support.h"

namespace {

using namespace download_testing;
using testing_support::PublisherClient;


class DownloadStatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetCurrentDirectoryW(MAX_PATH, previous_);
    ASSERT_TRUE(SetCurrentDirectoryW(folder_.path().c_str()));
    CreateDirectoryW(L"save", nullptr);
    manager_.Init(DownloadManager::ServerOverrides());
    manager_.set_delegate(&delegate_);
    manager_.set_active_servers({"http://127.0.0.1:1"});
    manager_.CancelAll(kDownloadModeGame);
    Completions::Get().Clear();
  }
  void TearDown() override { SetCurrentDirectoryW(previous_); }

  testing_support::TempFolder folder_;
  wchar_t previous_[MAX_PATH] = {};
  RecordingDelegate delegate_;
  testing_support::ManualClock clock_{100000};
  DownloadManager manager_{&clock_};
};

// The statistics alone, on ticks the test gives: `Arrive` is a second of
// bytes taken into files, `Reading` a transfer's own speed reading.
class SpeedStatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stats_.set_delegate(&delegate_);
    stats_.ResetStats(tick_, tick_);
  }
  void Arrive(int64_t bytes_per_second) {
    tick_ += 1000;
    stats_.CountArrived(bytes_per_second);
  }
  void Reading(double speed) { stats_.AddSpeedSample(speed, tick_, paused_); }
  std::vector<DownloadSpeedEvent> Events() const { return delegate_.Of<DownloadSpeedEvent>(); }

  std::atomic<bool> running_{true};
  BlockingRequests requests_{running_};
  DownloadStatistics stats_{&requests_};
  RecordingDelegate delegate_;
  uint32_t tick_ = 100000;
  bool paused_ = false;
};

TEST_F(SpeedStatsTest, SpeedEstimate) {
  stats_.set_total_bytes(50000);
  Reading(9999.0);  // the measure starts; nothing is shown yet
  for (int i = 0; i < 59; ++i) Reading(1000.9);
  EXPECT_TRUE(Events().empty());
  Arrive(1000);
  for (int i = 0; i < 5; ++i) Reading(1000.9);
  std::vector<DownloadSpeedEvent> speed = Events();
  ASSERT_EQ(speed.size(), 1u);
  EXPECT_EQ(stats_.speed_sample_count(), 60u);
  EXPECT_EQ(speed[0].bytes_per_second, 1000);
  EXPECT_EQ(speed[0].seconds_left, 49);  // 49,000 bytes left
  EXPECT_EQ(stats_.current_speed(), 1000);
  EXPECT_EQ(stats_.highest_speed(), 1000);
  // More than 30 readings were held: the lowest speed counts.
  EXPECT_EQ(stats_.lowest_speed(), 1000);

  // More done than the total: no estimate of the time left.
  stats_.CountDone(60000);
  Arrive(1000);
  Reading(1000.9);
  EXPECT_EQ(Events().back().seconds_left, 0);
  // Bytes found in place are done but did not arrive: not part of the speed.
  EXPECT_EQ(Events().back().bytes_per_second, 1000);

  // Paused: readings are kept, nothing is sent.
  paused_ = true;
  Arrive(0);
  Reading(500);
  EXPECT_EQ(Events().size(), 2u);
}

TEST_F(SpeedStatsTest, LowestSpeedIgnoresTheFirstThirtyReadings) {
  Reading(5000);
  for (int i = 0; i < 29; ++i) {
    Arrive(5000);
    Reading(5000);
  }
  EXPECT_EQ(stats_.lowest_speed(), 100000000000LL);
  EXPECT_EQ(stats_.highest_speed(), 5000);
  Arrive(5000);
  Reading(5000);
  EXPECT_EQ(stats_.lowest_speed(), 5000);
}

TEST_F(SpeedStatsTest, SlowSpeedAfterTenSecondsWithoutAFastReading) {
  struct Case {
    int64_t rate;
    uint32_t after_ms;  // since the statistics were reset
    int64_t slow;
  };
  const Case cases[] = {
      {20480, 9000, 0},       // not ten seconds yet
      {20480, 10000, 20480},  // 20480 is not fast
      {20481, 10000, 0},      // fast: the clock starts again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    stats_.Clear();
    stats_.ResetStats(tick_, tick_);
    Reading(0);
    for (uint32_t ms = 0; ms < c.after_ms; ms += 1000) {
      Arrive(c.rate);
      Reading(0);
    }
    EXPECT_EQ(stats_.slow_speed(), c.slow);
  }
  // A fast second starts the ten seconds again; the speed over the last
  // seconds stays fast for a while after it.
  stats_.Clear();
  stats_.ResetStats(tick_, tick_);
  Reading(0);
  for (int i = 0; i < 9; ++i) {
    Arrive(100);
    Reading(0);
  }
  Arrive(1000000);
  Reading(0);
  // The fast second stays in the measure for five seconds; the speed counts
  // as slow ten seconds after its last fast figure.
  for (int i = 0; i < 13; ++i) {
    Arrive(100);
    Reading(0);
  }
  EXPECT_EQ(stats_.slow_speed(), 0);
  Arrive(100);
  Reading(0);
  EXPECT_EQ(stats_.slow_speed(), 100);
}

TEST_F(SpeedStatsTest, SpeedReports) {
  // Nothing measured: no report at all, and the event only when asked
  // regardless.
  stats_.ReportSpeed("pause", tick_);
  stats_.ReportSpeedEvent("17", "download_game_finish", true, tick_);
  EXPECT_TRUE(delegate_.reports.empty());

  const uint32_t start = tick_;
  stats_.set_stat_start_tick(start);
  stats_.CountDone(1048576);  // 1 MiB found in place
  Reading(0);
  Arrive(524288);  // half a MiB in the first second
  Reading(0);
  delegate_.record.size = 0;
  delegate_.record.time = 7;
  const uint32_t now = start + 2500;  // 2 whole seconds

  stats_.ReportSpeed("done", now);
  ASSERT_EQ(delegate_.reports.size(), 1u);
  EXPECT_EQ(delegate_.reports[0].kind, "step");
  EXPECT_EQ(delegate_.reports[0].values,
            (std::vector<std::string>{"", "0.750", "0.001", "done", ""}));
  EXPECT_TRUE(delegate_.reports[0].immediate);

  stats_.ReportSpeedEvent("22", "update_game_finish", true, now);
  ASSERT_EQ(delegate_.reports.size(), 3u);
  EXPECT_EQ(delegate_.reports[1].kind, "detail");
  EXPECT_EQ(delegate_.reports[1].values,
            (std::vector<std::string>{"22", "0.750", "0.001", "2"}));
  EXPECT_EQ(delegate_.reports[2].kind, "activity");
  EXPECT_EQ(delegate_.reports[2].values,
            (std::vector<std::string>{"update_game_finish", "0.750", "0.001", "2"}));
  EXPECT_EQ(delegate_.record.speed, 786432);
  EXPECT_EQ(delegate_.record.size, 1572864);
  EXPECT_EQ(delegate_.record.time, 9);

  // Under a second since the start: the current speed stands in.
  stats_.set_stat_start_tick(now);
  delegate_.record.size = 0;
  stats_.ReportSpeedEvent("23", "apply_update_game_success", false, now);
  EXPECT_EQ(delegate_.reports[3].values,
            (std::vector<std::string>{"23", "0.500", "0.001", "0"}));
}

// The report queue, against the publisher's endpoints.
TEST_F(DownloadStatsTest, ReportQueue) {
  PublisherClient publisher;
  std::string error;
  ASSERT_TRUE(publisher.Connect(&error)) << error;
  ASSERT_TRUE(publisher.Reset());
  const std::string a = publisher.Url("gate") + "/track/json_track?token=a";
  const std::string b = publisher.Url("gate") + "/track/json_track?token=b";
  const std::string attribution = publisher.Url("gate") + "/v1/adjust";
  manager_.set_attribution_url_for_testing(attribution);

  manager_.QueueReport("{\"n\":\"b1\"}", b, false);
  manager_.QueueReport("{\"n\":\"a1\"}", a, false);
  manager_.QueueReport("{\"n\":\"a2\"}", a, false);
  EXPECT_EQ(manager_.queued_report_count(), 3u);
  EXPECT_EQ(publisher.Log().size(), 0u);
  for (int i = 0; i < 4; ++i) manager_.FlushReports();
  EXPECT_EQ(manager_.queued_report_count(), 0u);
  Json::Value log = publisher.Log();
  ASSERT_EQ(log.size(), 3u);
  const char* order[] = {"{\"n\":\"a1\"}", "{\"n\":\"a2\"}", "{\"n\":\"b1\"}"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(log[i]["body"].asString(), order[i]);
    EXPECT_EQ(log[i]["method"].asString(), "POST");
    EXPECT_EQ(log[i]["content_type"].asString(), "application/json; charset=UTF-8");
  }
  EXPECT_EQ(manager_.report_response(), "{\"code\":0}");

  // At once; the attribution endpoint gets a GET with the body as query.
  ASSERT_TRUE(publisher.Reset());
  manager_.QueueReport("activity_kind=pc_starter&store=pc", attribution, true);
  manager_.QueueReport("activity_kind=pc_starter&store=pc", a, true);
  log = publisher.Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0]["method"].asString(), "GET");
  EXPECT_EQ(log[0]["path"].asString(), "/v1/adjust");
  EXPECT_EQ(log[0]["query"].asString(), "activity_kind=pc_starter&store=pc");
  EXPECT_EQ(log[1]["method"].asString(), "POST");
  EXPECT_EQ(log[1]["body"].asString(), "activity_kind=pc_starter&store=pc");

  // A report that fails is dropped, not retried.
  ASSERT_TRUE(publisher.Reset());
  Json::Value fault;
  fault["status"] = 500;
  ASSERT_TRUE(publisher.AddFault(fault));
  manager_.QueueReport("{}", a, false);
  manager_.FlushReports();
  manager_.FlushReports();
  EXPECT_EQ(publisher.Log().size(), 1u);
  EXPECT_EQ(manager_.queued_report_count(), 0u);

  // Shutting down drops what is queued.
  manager_.QueueReport("{}", a, false);
  manager_.Shutdown();
  EXPECT_EQ(manager_.queued_report_count(), 0u);
}

}  // namespace
