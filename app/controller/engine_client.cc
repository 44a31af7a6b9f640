/*
 * Forwards the windows' requests to the LauncherController it points at, without owning it. Each
 * pass, download, disk and game-window call first checks through the macro that it runs on the UI
 * thread; the tracking calls and AppendTrace make no such check. StartPreDownload chains three
 * controller calls, and HasUnfinishedUpdate does its own file test instead of asking the
 * controller.
 */
#include "app/controller/engine_client.h"

#include "app/config/save_files.h"
#include "app/controller/game_process.h"
#include "app/controller/launcher_controller.h"
#include "app/util/file_util.h"
#include "base/thread/thread_checker.h"
#include "base/thread/thread_registry.h"

// For now most calls are the controller's operation of the same meaning; the
// flags set here are the engine's.

void EngineClient::RestartGameCheck(bool enter_game, bool honour_disable) {
  // The macro checks that the caller is on the UI thread, as every call below it does except the
  // tracking and trace calls.
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  controller_->RestartGameCheck(enter_game, honour_disable);
}

void EngineClient::RestartLauncherCheck() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  controller_->RestartLauncherCheck();
}

void EngineClient::RepairGame() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  controller_->RepairGame();
}

void EngineClient::StartPreDownload(bool forget_player_pause) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // Cleared before the resume request and the start, so a remembered pause cannot hold back the
  // start the player just asked for.
  if (forget_player_pause) controller_->RememberPreDownloadPause(false);
  controller_->RequestPreDownloadResume();
  controller_->StartPreDownload();
}

void EngineClient::RememberPreDownloadPause(bool paused) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  controller_->RememberPreDownloadPause(paused);
}

void EngineClient::TogglePauseDownloads() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  controller_->TogglePauseDownloads();
}

bool EngineClient::CheckInstallDiskSpace() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // No callback is passed, so the answer comes back only through the return value.
  return controller_->CheckInstallDiskSpace(nullptr);
}

bool EngineClient::GameExeExists(const std::wstring& path) const {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  return controller_->GameExeExists(path);
}

bool EngineClient::HasUnfinishedUpdate() const {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // The folder is normalized to end in a separator: for gamePath "D:\Game" this opens
  // "D:\Game\tmp_version_map.txt". A file that exists but cannot be opened for reading counts as
  // no unfinished update.
  return FileOpensForReading(NormalizePathW(controller_->SettingsInForce().gamePath.Get(), true) +
                             kUnfinishedVersionMapFile);
}

void EngineClient::LoadGameVersion() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  controller_->LoadGameVersion();
}

bool EngineClient::ActivateGameWindow() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  return controller_->ActivateGameWindow();
}

void EngineClient::NotifyGameWindows(uint32_t message, WPARAM wparam, LPARAM lparam) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  controller_->NotifyGameWindows(message, wparam, lparam);
}

void EngineClient::RegisterGameWindow(HWND window) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  controller_->RegisterGameWindow(window);
}

// No thread check, since the tracking calls may come from any thread.
void EngineClient::TrackUiClick(const std::string& uitype, const std::string& action) {
  controller_->TrackUiClick(uitype, action);
}

void EngineClient::TrackLauncherDetail(const std::string& action_id, const std::string& speed,
                                       const std::string& size,
                                       const std::string& download_time) {
  controller_->TrackLauncherDetail(action_id, speed, size, download_time);
}

void EngineClient::TrackActivity(const std::string& event_name, const std::string& value1,
                                 const std::string& value2, const std::string& value3) {
  controller_->TrackActivity(event_name, value1, value2, value3);
}

void EngineClient::TrackLauncherStep(const std::string& print_info, const std::string& speed,
                                     const std::string& size, const std::string& action_type,
                                     const std::string& step, bool immediate) {
  controller_->TrackLauncherStep(print_info, speed, size, action_type, step, immediate);
}

// No thread check here either.
void EngineClient::AppendTrace(const std::string& line) { controller_->AppendTrace(line); }
