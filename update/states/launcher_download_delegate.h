// LauncherDownloadDelegate: the download engine's view of the launcher. The
// engine's events go to the main window, as the messages of the one table
// below, to the published snapshot (progress, speed, pause) and to the
// tracking senders; the directory reply's "?t=" switch and the download
// statistics record come from the update engine.
//
// Each update engine owns one over itself and hands it to the download
// engine when that starts (UpdateEngine::InitDownloadEngine). Its calls come
// from the engine's thread (1): the messages and reports are posted on, and
// the record is read and written under the controller's lock.
#ifndef UPDATE_STATES_LAUNCHER_DOWNLOAD_DELEGATE_H_
#define UPDATE_STATES_LAUNCHER_DOWNLOAD_DELEGATE_H_

#include <cstdint>

#include "update/download/download_delegate.h"

class UpdateEngine;

// A main-window message with its parameters; message 0 when the event is not
// one for the main window (the tracking reports).
struct MainWindowMessage {
  uint32_t message = 0;
  int64_t wparam = 0;
  int64_t lparam = 0;
};

// The one table from engine events to the main window's messages
// (app/controller/launcher_messages.h).
MainWindowMessage MainWindowMessageOf(const DownloadEvent& event);

class LauncherDownloadDelegate : public DownloadDelegate {
 public:
  explicit LauncherDownloadDelegate(UpdateEngine* engine) : engine_(engine) {}

  void OnDownloadEvent(const DownloadEvent& event) override;
  bool UseWebExtraParam() override;
  RecordValues GetDownloadRecord() override;
  void SetDownloadRecord(const RecordValues& values) override;

 private:
  UpdateEngine* engine_;
};

#endif  // UPDATE_STATES_LAUNCHER_DOWNLOAD_DELEGATE_H_
