// UpdateEngine: the update road on the worker thread (kMiscThreadId). It
// owns the two state slots (the current pass's state and the pre-download
// state) and the version store, installs states (SetState), runs the tick,
// and is the context the states are handed: what a state may use of the
// launcher goes through it (the version store, the main window's and game
// windows' notices, message boxes, tracking, the settings copy and the flags
// of the passes).
//
// What the windows show still comes from the controller: the engine
// publishes into the controller's snapshot (the version texts among it), and
// the fields that the windows read too stay the controller's (reached here
// through accessors). The controller reaches the engine only through
// UpdateCommands, whose commands are posted to the worker with their data
// (all but the game's version load, which runs at once).
//
// Made by the process entry (or a test) before the worker starts, over the
// controller, which must outlive it. Its entry points run on the worker and
// check it in builds with thread checks; the commands may be called from any
// thread.
#ifndef UPDATE_STATES_UPDATE_ENGINE_H_
#define UPDATE_STATES_UPDATE_ENGINE_H_

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/config/download_record.h"
#include "app/config/launcher_settings.h"
#include "app/config/server_overrides.h"
#include "app/controller/launcher_controller.h"
#include "app/controller/message_box_request.h"
#include "app/controller/update_commands.h"
#include "base/synchronization/locked_string.h"
#include "update/states/launcher_download_delegate.h"
#include "update/states/state.h"
#include "update/versions/version_store.h"

class DownloadManager;

class UpdateEngine : public UpdateCommands {
 public:
  explicit UpdateEngine(LauncherController* controller);
  ~UpdateEngine() override;
  UpdateEngine(const UpdateEngine&) = delete;
  UpdateEngine& operator=(const UpdateEngine&) = delete;

  // Worker, once, after it enrolled: the download engine, the pass flags,
  // the controller's flags, then the version store: every key's map empty,
  // the pre-download folders listed, the local versions loaded and
  // published.
  void Start();
  // Worker, at its end: stops the download engine, empties both slots and
  // erases the version maps.
  void Shutdown();
  // Worker, every 2 ms: the current state's Update, the pre-download
  // state's, then the download engine's pump.
  void Tick();

  // Worker: installs `next` as the current state (ownership passes in every
  // case). A state of the same type and pass kind as the current one is
  // dropped (false); otherwise the old state's Exit, the new one's Enter with
  // the old one, then the old one is deleted. Handing a state in, installed
  // or not, clears errorShown.
  bool SetState(std::unique_ptr<State> next);
  // Worker: the pre-download slot's step (-1 when empty) into the snapshot;
  // the pre-download state calls it whenever its step changes.
  void PublishPreDownloadStep(int32_t step);
  // Worker: installs `state` in the empty pre-download slot and enters it.
  void InstallPreDownloadState(std::unique_ptr<State> state);

  // UpdateCommands, any thread.
  void StartPass(int32_t pass, bool enter_game) override;
  void StartPreDownload() override;
  void StopPreDownload() override;
  void TogglePauseDownloads() override;
  void ApplySpeedLimit(int32_t mode, SpeedSetting setting) override;
  // The states call these too: their reports reach the worker behind what
  // was posted to it before, as every other thread's do.
  void TrackUiClick(const std::string& uitype, const std::string& action) override;
  void TrackLauncherDetail(const std::string& action_id, const std::string& speed,
                           const std::string& size, const std::string& download_time) override;
  void TrackActivity(const std::string& event_name, const std::string& value1,
                     const std::string& value2, const std::string& value3) override;
  void TrackLauncherStep(const std::string& print_info, const std::string& speed,
                         const std::string& size, const std::string& action_type,
                         const std::string& step, bool immediate) override;
  void TrackSettingChange(const std::string& autostart, const std::string& close,
                          int32_t install_speed_limit, int32_t pre_install_speed_limit) override;
  void AppendTrace(const std::string& line) override;
  // Any thread (thread 0 through UpdateCommands, the states on the worker).
  void LoadGameVersion() override;

  // The download engine and the states the commands make. Virtual: tests
  // watch these calls, or make states of their own.
  // Worker: DownloadManager::Init with the overrides' servers, this engine's
  // delegate hearing its events.
  virtual void InitDownloadEngine();
  // Worker: DownloadManager::Shutdown.
  virtual void StopDownloadEngine();
  // Worker: DownloadManager::Pump.
  virtual void PumpDownloadEngine();
  // Worker: DownloadManager::Resume when paused, else Pause.
  virtual void PauseOrResumeDownloads();
  // The UI thread at exit: clears the download engine's running flag, so
  // blocking requests end after their current attempt.
  virtual void ClearDownloadEngineRunning();
  // Worker: the first state of a new pass, and a pre-download state at its
  // first step. Null when none can be made: the command then starts nothing.
  virtual std::unique_ptr<State> MakePrepareState(int32_t pass);
  virtual std::unique_ptr<State> MakePreDownloadState();

  // The download engine's view of this engine.
  LauncherDownloadDelegate* download_delegate() { return &download_delegate_; }

  // What the states use.
  DownloadManager* downloads() const;
  // The services the controller was handed (the UI's texts, the windows,
  // the self-replacement); each call runs on the thread it names.
  LauncherServices* services() const { return controller_->services(); }
  // The version maps belong to the worker (the store's operations check
  // it); its texts are locked.
  VersionStore& versions() { return versions_; }
  const ServerOverrides& serverOverrides() const { return controller_->GetServerOverrides(); }
  LauncherSettings GetSettings() const { return controller_->GetSettings(); }
  std::map<std::wstring, std::wstring> GetFileAliases() const {
    return controller_->GetFileAliases();
  }
  std::shared_ptr<const LauncherController::Snapshot> GetSnapshot() const {
    return controller_->GetSnapshot();
  }
  int32_t GetPreDownloadStep() const { return controller_->GetPreDownloadStep(); }
  // Copies the store's six version texts into the snapshot; whoever changes
  // a version text calls it.
  void PublishVersions();
  template <typename Change>
  void PublishSnapshot(Change change) {
    controller_->PublishSnapshot(std::move(change));
  }
  // Loads into the store and publishes the launcher's version (any thread);
  // loads the game folder's map of the settings into the local game key's
  // map (worker).
  void LoadLauncherVersion();
  bool LoadLocalGameVersionMap();

  DownloadRecord GetDownloadRecord() const { return controller_->GetDownloadRecord(); }
  void SetDownloadStatistics(int64_t size, int64_t speed, int64_t time) {
    controller_->SetDownloadStatistics(size, speed, time);
  }
  void SaveDownloadRecord() { controller_->SaveDownloadRecord(); }
  bool ClearFirstInstall() { return controller_->ClearFirstInstall(); }

  HWND mainWindow() const { return controller_->GetMainWindow(); }
  void NotifyMainWindow(uint32_t message, WPARAM wparam, LPARAM lparam) {
    controller_->NotifyMainWindow(message, wparam, lparam);
  }
  void FindGameWindows() { controller_->FindGameWindows(); }
  void NotifyGameWindows(uint32_t message, WPARAM wparam, LPARAM lparam) {
    controller_->NotifyGameWindows(message, wparam, lparam);
  }
  void RunGame(const std::string& arguments, int32_t slot) {
    controller_->RunGame(arguments, slot);
  }
  bool CheckUpdateDiskSpace(MessageBoxCallback callback) {
    return controller_->CheckUpdateDiskSpace(std::move(callback));
  }
  void ShowMessageBox(HWND owner, const std::wstring& title_id, const std::wstring& content_id,
                      const std::wstring& no_id, const std::wstring& yes_id,
                      MessageBoxCallback callback, bool swap_button_styles,
                      bool answer_when_dropped = false) {
    controller_->ShowMessageBox(owner, title_id, content_id, no_id, yes_id, std::move(callback),
                                swap_button_styles, answer_when_dropped);
  }
  // Posts an error box request to thread 0 over the controller's boxes.
  void PostErrorBox(DetailMessageBoxRequest request);
  void ReloadResources(std::function<void()> continuation) {
    controller_->ReloadResources(std::move(continuation));
  }
  // A game pass as the player's main button would start it.
  void RestartGameCheck(bool auto_enter, bool honour_disable) {
    controller_->RestartGameCheck(auto_enter, honour_disable);
  }
  void RestartLauncherCheck() { StartPass(0, false); }

  // The controller's flags that the windows or the process entry read too
  // (launcher_controller.h says what each means).
  void MarkLauncherReplaced() { controller_->MarkLauncherReplaced(); }
  bool TakeLauncherReplaced() { return controller_->TakeLauncherReplaced(); }
  void MarkCefFilesStaged() { controller_->MarkCefFilesStaged(); }
  void MarkFontsStaged() { controller_->MarkFontsStaged(); }
  bool IsReplacementWaiting() const { return controller_->IsReplacementWaiting(); }
  void ClearStagedReplacement() { controller_->ClearStagedReplacement(); }
  void MarkReplacementStarted() { controller_->MarkReplacementStarted(); }
  void MarkResourcesReplaced() { controller_->MarkResourcesReplaced(); }
  void MarkResourcesRemoved() { controller_->MarkResourcesRemoved(); }
  void ClearResourceReload() { controller_->ClearResourceReload(); }
  bool IsResourceReloadPending() const { return controller_->IsResourceReloadPending(); }
  void SetPreDownloadBytes(uint64_t bytes) { controller_->SetPreDownloadBytes(bytes); }
  void RequestPreDownloadResume() { controller_->RequestPreDownloadResume(); }
  void ClearPreDownloadResume() { controller_->ClearPreDownloadResume(); }
  bool IsPreDownloadResumeRequested() const {
    return controller_->IsPreDownloadResumeRequested();
  }
  bool IsPreDownloadPausedByPlayer() const { return controller_->IsPreDownloadPausedByPlayer(); }
  void MarkErrorShown() { controller_->MarkErrorShown(); }
  void ClearErrorShown() { controller_->ClearErrorShown(); }
  void SetActivityAddress(const std::string& address) {
    controller_->SetActivityAddress(address);
  }
  void SetPublicAddress(const std::string& address) { controller_->SetPublicAddress(address); }
  std::string GetPublicAddress() const { return controller_->GetPublicAddress(); }

  // The slots (worker only): what each holds, null when empty.
  State* current_state() const { return current_state_.get(); }
  State* pre_download_state() const { return pre_download_state_.get(); }
  // Worker, with the pre-download slot full: its state's Exit, then the
  // slot is emptied and the step -1 published.
  void EndPreDownloadState();
  // Worker: the pre-download slot's state handed over, the slot left empty.
  std::unique_ptr<State> TakePreDownloadState() { return std::move(pre_download_state_); }

  // The passes' own flags (worker only; the directory reply's "?t=" switch
  // is read by the download engine too).
  int32_t patch_option() const { return patch_option_; }
  void set_patch_option(int32_t option) { patch_option_ = option; }
  bool pre_dlc_check() const { return pre_dlc_check_; }
  void set_pre_dlc_check(bool check) { pre_dlc_check_ = check; }
  bool force_update_launcher() const { return force_update_launcher_; }
  void set_force_update_launcher(bool force) { force_update_launcher_ = force; }
  bool restart_prompt_armed() const { return restart_prompt_armed_; }
  void set_restart_prompt_armed(bool armed) { restart_prompt_armed_ = armed; }
  bool use_web_extra_param() const { return use_web_extra_param_; }
  void set_use_web_extra_param(bool use) { use_web_extra_param_ = use; }
  // Whether the pass began with the temporary map of an earlier pass of its
  // kind that never ended: PrepareState notes it before this pass writes
  // that map, and the version check then looks for files a cut-short apply
  // put in place.
  bool update_unfinished() const { return update_unfinished_; }
  void set_update_unfinished(bool unfinished) { update_unfinished_ = unfinished; }

 private:
  std::unique_ptr<State> current_state_;
  std::unique_ptr<State> pre_download_state_;
  int32_t patch_option_ = 2;
  std::atomic<bool> pre_dlc_check_{false};
  std::atomic<bool> force_update_launcher_{false};
  std::atomic<bool> restart_prompt_armed_{true};
  std::atomic<bool> use_web_extra_param_{false};
  bool update_unfinished_ = false;

  // A new pass, unless no state can be made.
  void StartPassOnWorker(int32_t pass, bool enter_game);
  void PublishCurrentState();

  LauncherController* const controller_;
  VersionStore versions_;
  LauncherDownloadDelegate download_delegate_{this};
};

#endif  // UPDATE_STATES_UPDATE_ENGINE_H_
