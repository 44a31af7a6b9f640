// The speed and time left a player reads on the download pages, from the
// engine's statistics fed with transfers of known rates on a clock the test
// moves: the figures must match the bytes that arrived, however many
// transfers share them and whatever the transfers' own readings say.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <variant>
#include <vector>

#include "test_support/manual_clock.h"
#include "update/download/blocking_requests.h"
#include "update/download/download_statistics.h"
#include "windows/dialogs/size_text.h"
#include "windows/main/asset_texts.h"

namespace {

// Keeps the speed events.
class SpeedEvents : public DownloadDelegate {
 public:
  void OnDownloadEvent(const DownloadEvent& event) override {
    if (const auto* speed = std::get_if<DownloadSpeedEvent>(&event)) events.push_back(*speed);
  }
  bool UseWebExtraParam() override { return false; }
  RecordValues GetDownloadRecord() override { return RecordValues(); }
  void SetDownloadRecord(const RecordValues&) override {}
  std::vector<DownloadSpeedEvent> events;
};

// A transfer that receives `rate` bytes a second from `from_ms` to `to_ms`.
struct Transfer {
  int64_t rate;
  int64_t from_ms;
  int64_t to_ms;
};

struct Case {
  const char* name;
  int64_t total;
  std::vector<Transfer> transfers;
  int64_t pause_from_ms, pause_to_ms;  // equal: no pause
  int64_t read_at_ms;                  // the page shows the last event up to here
  const wchar_t* speed;
  const wchar_t* time_left;
};

const int64_t k160KiB = 160 * 1024;
const int64_t kFileBytes = 2861019;  // the file the publisher's log timed at 17.5 s

TEST(DownloadFiguresTest, SpeedAndTimeLeftFollowTheBytesThatArrived) {
  const Case cases[] = {
      // 1.6 MB of 2.86 MB in: 1,222,619 bytes left at 160 KiB/s.
      {"one transfer", kFileBytes, {{k160KiB, 0, 60000}}, 0, 0, 10100, L"160.00KB", L"00:00:07"},
      {"one transfer, early", kFileBytes, {{k160KiB, 0, 60000}}, 0, 0, 3100, L"160.00KB",
       L"00:00:14"},
      // Four at once: the total, not one transfer's share nor five times it.
      {"four at once", 4 * kFileBytes,
       {{k160KiB, 0, 60000}, {k160KiB, 0, 60000}, {k160KiB, 0, 60000}, {k160KiB, 0, 60000}}, 0,
       0, 6100, L"640.00KB", L"00:00:11"},
      // Three, then one alone for more than the measure's span.
      {"two of three end", 4 * kFileBytes,
       {{k160KiB, 0, 60000}, {k160KiB * 2, 0, 6100}, {k160KiB * 2, 0, 6100}}, 0, 0, 12100,
       L"160.00KB", L"00:00:33"},
      // 4 s in, 10 s paused, 3 s on: the pause does not dilute the speed.
      {"pause in the middle", kFileBytes, {{k160KiB, 0, 60000}}, 4100, 14100, 17200, L"160.00KB",
       L"00:00:10"},
      // Stalled after 10 s: 2 s of bytes in the last 5 s, then none.
      {"stall, 3 s", kFileBytes, {{k160KiB, 0, 10100}}, 0, 0, 13100, L"64.00KB", L"00:00:18"},
      {"stall, 6 s", kFileBytes, {{k160KiB, 0, 10100}}, 0, 0, 16100, L"0.00KB", L"00:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::ManualClock clock(0);
    std::atomic<bool> running{true};
    BlockingRequests requests(running);
    DownloadStatistics stats(&requests);
    SpeedEvents events;
    stats.set_delegate(&events);
    stats.set_total_bytes(c.total);
    stats.ResetStats(0, 0);
    const int64_t kStepMs = 100;
    size_t events_before_pause = 0;
    while (clock.NowMilliseconds() < c.read_at_ms) {
      clock.AdvanceMilliseconds(kStepMs);
      const int64_t now = clock.NowMilliseconds();
      const uint32_t tick = static_cast<uint32_t>(now);
      const bool paused = now > c.pause_from_ms && now <= c.pause_to_ms;
      if (now == c.pause_from_ms + kStepMs) events_before_pause = events.events.size();
      if (now == c.pause_to_ms + kStepMs) {
        // Nothing may have been shown while paused; going on measures anew.
        EXPECT_EQ(events.events.size(), events_before_pause);
        stats.ResetStats(tick, tick);
      }
      for (const Transfer& t : c.transfers) {
        if (paused || now <= t.from_ms || now > t.to_ms) continue;
        stats.CountArrived(t.rate * kStepMs / 1000);
      }
      // Every running transfer reports a reading of its own, stalled or
      // not; a misleading one (the library's early readings run high).
      for (const Transfer& t : c.transfers) {
        if (now > t.from_ms && now <= t.to_ms + 8000) {
          stats.AddSpeedSample(static_cast<double>(t.rate * 5), tick, paused);
        }
      }
    }
    ASSERT_FALSE(events.events.empty());
    const DownloadSpeedEvent& shown = events.events.back();
    EXPECT_EQ(FormatByteSize(static_cast<uint64_t>(shown.bytes_per_second)), c.speed);
    EXPECT_EQ(FormatDurationText(shown.seconds_left), c.time_left);
  }
}

// The first figure waits for a second of bytes; then one a second.
TEST(DownloadFiguresTest, OneFigureASecondAfterTheFirstSecond) {
  std::atomic<bool> running{true};
  BlockingRequests requests(running);
  DownloadStatistics stats(&requests);
  SpeedEvents events;
  stats.set_delegate(&events);
  stats.set_total_bytes(kFileBytes);
  stats.AddSpeedSample(0, 1000, false);
  stats.CountArrived(5000);
  stats.AddSpeedSample(900000, 1999, false);
  EXPECT_TRUE(events.events.empty());
  stats.AddSpeedSample(900000, 2000, false);
  ASSERT_EQ(events.events.size(), 1u);
  EXPECT_EQ(events.events[0].bytes_per_second, 5000);
  EXPECT_EQ(events.events[0].seconds_left, (kFileBytes - 5000) / 5000);
  stats.CountArrived(5000);
  stats.AddSpeedSample(900000, 2500, false);
  EXPECT_EQ(events.events.size(), 1u);
  // A new speed limit measures anew.
  stats.ClearSamples();
  stats.AddSpeedSample(0, 3000, false);
  EXPECT_EQ(events.events.size(), 1u);
}

}  // namespace
