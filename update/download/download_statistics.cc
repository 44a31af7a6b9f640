/*
 * Counts a run's bytes, turns arrival samples into a speed and a time left, and sends progress,
 * speed and summary events to a delegate, or to a do-nothing one when none is set. CountDone and
 * Uncount move the done total, and CountArrived also moves the arrived total, which is the only
 * figure the speed is measured from. ResetStats sets the start tick and speed extremes that later
 * samples and reports measure against. Reports are queued per URL, and each FlushReports posts at
 * most one of them.
 */
#include "update/download/download_statistics.h"

#include <algorithm>

#include "base/util/string_format.h"

namespace {

const size_t kMaxSpeedSamples = 60;
const size_t kLowestSpeedMinSamples = 30;
const uint32_t kSpeedIntervalMs = 1000;
// The speed is the bytes that arrived over the last five speed events (about
// five seconds), as long as the library's readings span: steady enough for
// the time left, and a stall shows within a few seconds.
const size_t kSpeedWindowEvents = 5;
const uint32_t kProgressIntervalMs = 1000;
const int64_t kFastSpeed = 20480;
const uint32_t kSlowAfterMs = 10000;

// Used when no delegate is set: nobody hears the events.
class NullDelegate : public DownloadDelegate {
 public:
  void OnDownloadEvent(const DownloadEvent&) override {}
  bool UseWebExtraParam() override { return false; }
  RecordValues GetDownloadRecord() override { return RecordValues(); }
  void SetDownloadRecord(const RecordValues&) override {}
};

std::string MegabytesText(int64_t bytes) {
  return base::StringFormat("%.3f", static_cast<float>(bytes) / 1048576.0f);
}

std::string GigabytesText(int64_t bytes) {
  return base::StringFormat("%.3f", static_cast<float>(bytes) / 1073741824.0f);
}

}  // namespace

DownloadDelegate* DownloadStatistics::delegate() const {
  static NullDelegate null_delegate;
  return delegate_ != nullptr ? delegate_ : &null_delegate;
}

// --- Bytes --------------------------------------------------------------------

void DownloadStatistics::CountDone(int64_t bytes) {
  // Clamped at zero, so a large negative count or an Uncount never leaves the done total below
  // zero.
  done_bytes_ = std::max<int64_t>(done_bytes_ + bytes, 0);
}

void DownloadStatistics::CountArrived(int64_t bytes) {
  CountDone(bytes);
  // Resumed or already-whole bytes go through CountDone alone, so they raise the done total
  // without ever showing up as speed.
  arrived_bytes_ += bytes;
}

void DownloadStatistics::Uncount(int64_t bytes) {
  done_bytes_ = std::max<int64_t>(done_bytes_ - bytes, 0);
}

void DownloadStatistics::SendProgressIfDue(uint32_t tick, bool paused) {
  if (paused) return;
  // Unsigned subtraction survives a wrapped tick. With the last event at 1000 and tick 1500,
  // nothing is sent unless done has reached total, so the final figure is never held back.
  if (tick - last_progress_tick_ >= kProgressIntervalMs || done_bytes_ >= total_bytes_) {
    last_progress_tick_ = tick;
    delegate()->OnDownloadEvent(DownloadProgressEvent{total_bytes_, done_bytes_});
  }
}

void DownloadStatistics::Clear() {
  total_bytes_ = 0;
  done_bytes_ = 0;
  ClearSamples();
  last_progress_tick_ = 0;
  last_speed_tick_ = 0;
}

// --- Speed --------------------------------------------------------------------

void DownloadStatistics::ClearSamples() {
  speed_samples_.clear();
  arrivals_.clear();
}

void DownloadStatistics::AddSpeedSample(double speed, uint32_t tick, bool paused) {
  speed_samples_.push_back(speed);
  while (speed_samples_.size() > kMaxSpeedSamples) speed_samples_.pop_front();
  if (paused) return;
  if (arrivals_.empty()) {
    // The measure starts here; the first figure comes a second later.
    arrivals_.emplace_back(tick, arrived_bytes_);
    last_speed_tick_ = tick;
    return;
  }
  // Arrivals are sampled at most once a second, however often the library reports.
  if (tick - last_speed_tick_ < kSpeedIntervalMs) return;
  last_speed_tick_ = tick;
  arrivals_.emplace_back(tick, arrived_bytes_);
  while (arrivals_.size() > kSpeedWindowEvents + 1) arrivals_.pop_front();
  const uint32_t span_ms = tick - arrivals_.front().first;
  // The front point is at least one interval older than this one, so the span is nonzero. For
  // example, 5,000,000 bytes over 5000 ms gives 1,000,000 bytes a second.
  const int64_t estimate = (arrived_bytes_ - arrivals_.front().second) * 1000 / span_ms;

  int64_t left = 0;
  // Whole seconds left: 30,000,000 bytes to go at 1,000,000 a second gives 30.
  if (total_bytes_ >= done_bytes_ && estimate > 0) left = (total_bytes_ - done_bytes_) / estimate;
  current_speed_ = estimate;
  // Only after more than 30 samples, so readings taken while transfers start up never set the
  // lowest speed.
  if (estimate < lowest_speed_ && speed_samples_.size() > kLowestSpeedMinSamples) {
    lowest_speed_ = estimate;
    lowest_speed_location_ = current_file_;
  }
  if (estimate > highest_speed_) highest_speed_ = estimate;
  if (estimate > kFastSpeed) {
    last_fast_tick_ = tick;
  } else if (tick - last_fast_tick_ >= kSlowAfterMs && estimate > 0) {
    if (slow_speed_ <= 0 || estimate < slow_speed_) slow_speed_ = estimate;
  }
  done_snapshot_ = done_bytes_;
  delegate()->OnDownloadEvent(DownloadSpeedEvent{static_cast<int32_t>(left), estimate});
}

void DownloadStatistics::ResetStats(uint32_t now, uint32_t engine_tick) {
  current_speed_ = 0;
  // A very large start, so the first qualifying estimate always replaces it.
  lowest_speed_ = 100000000000LL;
  highest_speed_ = 0;
  lowest_speed_location_ = base::FilePath();
  done_snapshot_ = 0;
  stat_start_tick_ = now;
  arrivals_.clear();
  slow_speed_ = 0;
  last_fast_tick_ = engine_tick;
}

void DownloadStatistics::ReportSpeed(const std::string& event, uint32_t now) {
  if (current_speed_ <= 0) return;
  const int64_t base = delegate()->GetDownloadRecord().size;
  // Elapsed time is truncated to whole seconds: 2999 ms counts as 2.
  const int64_t seconds = static_cast<int64_t>((now - stat_start_tick_) * 0.001);
  // Averages only the bytes done beyond the size stored in the delegate's record; within the first
  // second the current speed stands in.
  const int64_t average = seconds != 0 ? (done_snapshot_ - base) / seconds : current_speed_;
  delegate()->OnDownloadEvent(DownloadStepReport{
      "", MegabytesText(average), GigabytesText(done_snapshot_ - base), event, "", true});
}

void DownloadStatistics::ReportSpeedEvent(const std::string& action_id,
                                          const std::string& event_name, bool only_when_measured,
                                          uint32_t now) {
  if (current_speed_ <= 0 && only_when_measured) return;
  const int64_t seconds = static_cast<int64_t>((now - stat_start_tick_) * 0.001);
  DownloadDelegate::RecordValues record = delegate()->GetDownloadRecord();
  const int64_t base = record.size;
  const int64_t previous = record.time;
  const int64_t average = seconds > 0 ? (done_snapshot_ - base) / seconds : current_speed_;
  const std::string speed = MegabytesText(average);
  const std::string size = GigabytesText(done_snapshot_ - base);
  const std::string time = base::StringFormat("%d", static_cast<int>(seconds));
  record.speed = average;
  // The record keeps the done total and adds this period's seconds to its stored time.
  record.size = done_snapshot_;
  record.time = previous + seconds;
  delegate()->SetDownloadRecord(record);
  delegate()->OnDownloadEvent(DownloadDetailReport{action_id, speed, size, time});
  delegate()->OnDownloadEvent(DownloadActivityReport{event_name, speed, size, time});
}

// --- Reports ------------------------------------------------------------------

void DownloadStatistics::QueueReport(const std::string& body, const std::string& url,
                                     bool immediate, const std::string& attribution_url) {
  if (immediate) {
    // The flag tells the poster whether this URL is the attribution one.
    requests_->Post(url, body, url == attribution_url);
  } else {
    report_queue_[url].push_back(body);
  }
}

void DownloadStatistics::FlushReports(const std::string& attribution_url) {
  // Posts the oldest body of the first URL, in map order, that has any queued, then returns.
  for (auto& entry : report_queue_) {
    if (entry.second.empty()) continue;
    std::string body = std::move(entry.second.front());
    entry.second.pop_front();
    const std::string url = entry.first;
    requests_->Post(url, body, url == attribution_url);
    return;
  }
}

size_t DownloadStatistics::queued_report_count() const {
  size_t count = 0;
  for (const auto& entry : report_queue_) count += entry.second.size();
  return count;
}
