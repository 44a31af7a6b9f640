/*
 * Routes each download-engine event two ways. Dispatch updates the published snapshot or forwards
 * a tracking report. ToMainWindowMessage turns the progress, speed and pause events into
 * main-window messages. OnDownloadEvent runs both, so those three events update the snapshot and
 * post a message, while reports reach only the tracker. The other overrides read the web-parameter
 * switch and copy the download record between the engine's fields and RecordValues.
 */
#include "update/states/launcher_download_delegate.h"

#include <windows.h>

#include "app/controller/launcher_messages.h"
#include "update/states/update_engine.h"

namespace {

// Progress carries total then done bytes. Speed carries seconds left then bytes per second. Pause
// carries 1 or 0 in lparam.
struct ToMainWindowMessage {
  MainWindowMessage operator()(const DownloadProgressEvent& e) const {
    return {MsgDownloadProgress, e.total_bytes, e.done_bytes};
  }
  MainWindowMessage operator()(const DownloadSpeedEvent& e) const {
    return {MsgDownloadSpeed, e.seconds_left, e.bytes_per_second};
  }
  MainWindowMessage operator()(const DownloadPausedEvent& e) const {
    return {MsgDownloadPaused, 0, e.paused ? 1 : 0};
  }
  // The catch-all gives message 0 to every report type, and OnDownloadEvent skips message 0. A new
  // event type without its own overload also lands here and posts nothing.
  template <typename Report>
  MainWindowMessage operator()(const Report&) const {
    return {};
  }
};

// What the snapshot and the tracking senders make of each event.
struct Dispatch {
  // Dispatch has no catch-all, so std::visit needs an overload here for every DownloadEvent
  // alternative.
  UpdateEngine* engine;

  void operator()(const DownloadProgressEvent& e) const {
    // Each lambda sets only its own event's fields of the next snapshot.
    engine->PublishSnapshot([&e](LauncherController::Snapshot* next) {
      next->totalBytes = e.total_bytes;
      next->doneBytes = e.done_bytes;
    });
  }
  void operator()(const DownloadSpeedEvent& e) const {
    engine->PublishSnapshot([&e](LauncherController::Snapshot* next) {
      next->secondsLeft = e.seconds_left;
      next->bytesPerSecond = e.bytes_per_second;
    });
  }
  void operator()(const DownloadPausedEvent& e) const {
    engine->PublishSnapshot([&e](LauncherController::Snapshot* next) { next->paused = e.paused; });
  }
  void operator()(const DownloadStepReport& r) const {
    engine->TrackLauncherStep(r.print_info, r.speed, r.size, r.action_type, r.step, r.immediate);
  }
  void operator()(const DownloadDetailReport& r) const {
    engine->TrackLauncherDetail(r.action_id, r.speed, r.size, r.time);
  }
  void operator()(const DownloadActivityReport& r) const {
    engine->TrackActivity(r.event_name, r.value1, r.value2, r.value3);
  }
};

}  // namespace

MainWindowMessage MainWindowMessageOf(const DownloadEvent& event) {
  return std::visit(ToMainWindowMessage(), event);
}

void LauncherDownloadDelegate::OnDownloadEvent(const DownloadEvent& event) {
  std::visit(Dispatch{engine_}, event);
  const MainWindowMessage message = MainWindowMessageOf(event);
  if (message.message != 0) {
    engine_->NotifyMainWindow(message.message, static_cast<WPARAM>(message.wparam),
                              static_cast<LPARAM>(message.lparam));
  }
}

bool LauncherDownloadDelegate::UseWebExtraParam() { return engine_->use_web_extra_param(); }

DownloadDelegate::RecordValues LauncherDownloadDelegate::GetDownloadRecord() {
  const DownloadRecord record = engine_->GetDownloadRecord();
  RecordValues values;
  // Size, speed and time map field for field to the engine's record, both here and in
  // SetDownloadRecord.
  values.size = record.downloadSize;
  values.speed = record.downloadSpeed;
  values.time = record.downloadTime;
  return values;
}

void LauncherDownloadDelegate::SetDownloadRecord(const RecordValues& values) {
  engine_->SetDownloadStatistics(values.size, values.speed, values.time);
}
