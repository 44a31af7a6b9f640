/*
 * Runs the update road on the worker thread. Commands from any thread are posted to the worker as
 * closures, which make states and install them in one of two slots: the current pass's slot or the
 * pre-download slot. Tick gives each slot its Update and then pumps the process-wide
 * DownloadManager, so states advance only on the worker. Every change of a slot, a pre-download
 * step or a version text is copied into the controller's snapshot, which is what the windows read.
 * Start sets up the download engine and the version store, and Shutdown stops the engine and
 * empties both slots.
 */
#include "update/states/update_engine.h"

#include <utility>

#include "app/tracking/tracking_senders.h"
#include "base/thread/thread_checker.h"
#include "base/thread/thread_registry.h"
#include "update/download/download_manager.h"
#include "update/states/pre_download_state.h"
#include "update/states/prepare_state.h"
#include "update/states/state_routing.h"

UpdateEngine::UpdateEngine(LauncherController* controller) : controller_(controller) {
  RouteAnswersTo(this);
}

UpdateEngine::~UpdateEngine() {
  // The route is cleared only while it still points here, so a later engine that routed answers to
  // itself is left alone.
  if (RoutedEngine() == this) RouteAnswersTo(nullptr);
}

// The DownloadManager singleton is not owned by the engine; every caller reaches the same
// instance.
DownloadManager* UpdateEngine::downloads() const { return DownloadManager::GetInstance(); }

void UpdateEngine::Start() {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  InitDownloadEngine();
  // Thread 0 waits for this start-up, so the settings hold still here; later
  // changes come with their values from ApplySettings.
  const LauncherSettings settings = controller_->GetSettings();
  // Both download modes, 0 and 1, take their limits from the same settings copy.
  ApplySpeedLimit(0, LauncherController::SpeedSettingOf(settings, 0));
  ApplySpeedLimit(1, LauncherController::SpeedSettingOf(settings, 1));
  restart_prompt_armed_ = true;
  controller_->BeginEngineRun();
  // Reset takes the game path from that copy; PublishVersions then makes the loaded texts visible
  // to the windows.
  versions_.Reset(settings.gamePath.Get());
  PublishVersions();
}

void UpdateEngine::Shutdown() {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  StopDownloadEngine();

  if (current_state_) {
    // Exit gets null because no state follows; PublishCurrentState then reports the empty slot as
    // type -1, pass -1.
    current_state_->Exit(nullptr);
    current_state_.reset();
    PublishCurrentState();
  }
  if (pre_download_state_) {
    // The pre-download state is dropped without its Exit, and step -1 marks the slot empty.
    pre_download_state_.reset();
    PublishPreDownloadStep(-1);
  }
  versions_.Clear();
}

void UpdateEngine::Tick() {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  // Update may replace (and so delete) the state: look each slot up afresh.
  if (current_state_) current_state_->Update();
  if (pre_download_state_) pre_download_state_->Update();
  PumpDownloadEngine();
}

// Pass 0 and any other pass count as two kinds. For example, type T pass 1 current and type T pass
// 2 next is dropped, while type T pass 0 current and type T pass 2 next is installed. A null
// `next` with a current state empties the slot.
bool UpdateEngine::SetState(std::unique_ptr<State> next) {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  // HandTo runs before the comparison, so even a dropped state has been handed in.
  if (next) next->HandTo(this);
  State* current = current_state_.get();
  int32_t current_type = current ? current->GetType() : -1;
  int32_t next_type = next ? next->GetType() : -1;
  if (current_type == next_type &&
      (!current || !next || (current->pass == 0) == (next->pass == 0))) {
    return false;  // `next` is dropped unentered
  }
  // Exit sees its successor while it is still the current state.
  if (current) current->Exit(next.get());
  // `old` stays alive until this method returns, so Enter can still read it.
  std::unique_ptr<State> old = std::move(current_state_);
  current_state_ = std::move(next);
  // Published before Enter, which may block on a request for a long while.
  PublishCurrentState();
  if (current_state_) current_state_->Enter(old.get());
  return true;
}

void UpdateEngine::PublishVersions() {
  // Each text is read from the store first, so the change closure only moves finished strings into
  // the next snapshot.
  std::string launcher = versions_.launcherVersion.Get();
  std::string local = versions_.localGameVersion.Get();
  std::string remote = versions_.remoteGameVersion.Get();
  std::string display = versions_.displayGameVersion.Get();
  std::string downloading = versions_.downloadingVersion.Get();
  std::string pre_download = versions_.preDownloadVersion.Get();
  PublishSnapshot([&](LauncherController::Snapshot* next) {
    next->launcherVersion = std::move(launcher);
    next->localGameVersion = std::move(local);
    next->remoteGameVersion = std::move(remote);
    next->displayGameVersion = std::move(display);
    next->downloadingVersion = std::move(downloading);
    next->preDownloadVersion = std::move(pre_download);
  });
}

void UpdateEngine::LoadLauncherVersion() {
  versions_.LoadLauncherVersion();
  PublishVersions();
}

void UpdateEngine::LoadGameVersion() {
  // Each call reads the game path from a fresh settings copy.
  versions_.LoadGameVersion(GetSettings().gamePath.Get());
  PublishVersions();
}

bool UpdateEngine::LoadLocalGameVersionMap() {
  // Nothing is published here: the maps are not part of the snapshot.
  return versions_.LoadLocalGameVersionMap(GetSettings().gamePath.Get());
}

void UpdateEngine::PublishPreDownloadStep(int32_t step) {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  controller_->PublishSnapshot(
      [step](LauncherController::Snapshot* next) { next->preDownloadStep = step; });
}

void UpdateEngine::InstallPreDownloadState(std::unique_ptr<State> state) {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  // A null state leaves the slot empty; any state already there is replaced without its Exit.
  if (state) state->HandTo(this);
  pre_download_state_ = std::move(state);
  if (pre_download_state_) pre_download_state_->Enter(nullptr);
}

void UpdateEngine::PublishCurrentState() {
  // -1, -1 stands for an empty slot.
  LauncherController::StateInfo info{-1, -1};
  if (current_state_)
    info = LauncherController::StateInfo{current_state_->GetType(), current_state_->pass};
  controller_->PublishSnapshot([info](LauncherController::Snapshot* next) { next->state = info; });
}

void UpdateEngine::PostErrorBox(DetailMessageBoxRequest request) {
  // The request carries the controller to thread 0, where the posted task shows the box.
  request.controller = controller_;
  base::ThreadRegistry::Post(base::kUiThreadId, MakeMsgBoxTask(std::move(request)));
}

void UpdateEngine::StartPass(int32_t pass, bool enter_game) {
  // `this` is captured, so the engine must outlive every task it posts to the worker.
  base::ThreadRegistry::Post(base::kMiscThreadId,
                             [this, pass, enter_game] { StartPassOnWorker(pass, enter_game); });
}

// A new pass, unless no state can be made: an empty slot would end the
// current pass for nothing. A request that starts no pass (none can be made,
// or one is being prepared already) still has the last word on entering the
// game: the pass that goes on takes it.
void UpdateEngine::StartPassOnWorker(int32_t pass, bool enter_game) {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  std::unique_ptr<State> state = MakePrepareState(pass);
  // The flag is set before SetState, because Enter may already read it.
  if (state) state->enterGameAfter = enter_game;
  // Example: if MakePrepareState returns null, or a state of the same type and pass kind is
  // current, SetState does not install it, and the current state takes enter_game instead.
  if (state && SetState(std::move(state))) return;
  if (current_state_) current_state_->enterGameAfter = enter_game;
}

void UpdateEngine::StartPreDownload() {
  base::ThreadRegistry::Post(base::kMiscThreadId, [this] {
    // A second start while a pre-download state runs does nothing.
    if (pre_download_state_) return;
    InstallPreDownloadState(MakePreDownloadState());
  });
}

void UpdateEngine::EndPreDownloadState() {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  // The slot must be full: the pointer is used without a check.
  pre_download_state_->Exit(nullptr);
  pre_download_state_.reset();
  PublishPreDownloadStep(-1);
}

void UpdateEngine::StopPreDownload() {
  base::ThreadRegistry::Post(base::kMiscThreadId, [this] {
    // The emptiness check makes a repeated stop harmless.
    if (!pre_download_state_) return;
    EndPreDownloadState();
  });
}

void UpdateEngine::TogglePauseDownloads() {
  // The paused flag is read and acted on inside one worker task.
  base::ThreadRegistry::Post(base::kMiscThreadId, [this] { PauseOrResumeDownloads(); });
}

void UpdateEngine::ApplySpeedLimit(int32_t mode, SpeedSetting setting) {
  // Unlike the other commands, this is not posted: the limit reaches the download manager on the
  // calling thread.
  downloads()->ApplySpeedLimit(mode, setting);
}

void UpdateEngine::TrackUiClick(const std::string& uitype, const std::string& action) {
  // The strings are captured by value because the caller's references may be gone by the time the
  // task runs.
  base::ThreadRegistry::Post(base::kMiscThreadId, [this, uitype, action] {
    SendUiClickRecord(controller_, downloads(), uitype, action);
  });
}

void UpdateEngine::TrackLauncherDetail(const std::string& action_id, const std::string& speed,
                                       const std::string& size,
                                       const std::string& download_time) {
  base::ThreadRegistry::Post(base::kMiscThreadId, [this, action_id, speed, size, download_time] {
    SendLauncherDetailRecord(controller_, downloads(), action_id, speed, size, download_time);
  });
}

void UpdateEngine::TrackActivity(const std::string& event_name, const std::string& value1,
                                 const std::string& value2, const std::string& value3) {
  base::ThreadRegistry::Post(base::kMiscThreadId, [this, event_name, value1, value2, value3] {
    SendActivityQuery(controller_, downloads(), event_name, value1, value2, value3);
  });
}

void UpdateEngine::TrackLauncherStep(const std::string& print_info, const std::string& speed,
                                     const std::string& size, const std::string& action_type,
                                     const std::string& step, bool immediate) {
  base::ThreadRegistry::Post(
      base::kMiscThreadId, [this, print_info, speed, size, action_type, step, immediate] {
        SendLauncherStepRecord(controller_, downloads(), print_info, speed, size, action_type,
                               step, immediate);
      });
}

void UpdateEngine::TrackSettingChange(const std::string& autostart, const std::string& close,
                                      int32_t install_speed_limit,
                                      int32_t pre_install_speed_limit) {
  base::ThreadRegistry::Post(
      base::kMiscThreadId,
      [this, autostart, close, install_speed_limit, pre_install_speed_limit] {
        SendSettingChangeRecord(controller_, downloads(), autostart, close, install_speed_limit,
                                pre_install_speed_limit);
      });
}

void UpdateEngine::AppendTrace(const std::string& line) {
  // The trace file belongs to the engine's thread.
  base::ThreadRegistry::Post(base::kMiscThreadId,
                             [this, line] { downloads()->AppendTrace(line); });
}

void UpdateEngine::InitDownloadEngine() {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  const ServerOverrides& overrides = controller_->GetServerOverrides();
  DownloadManager::ServerOverrides servers;
  // The controller's overrides are copied into the download manager's own struct before Init.
  servers.gate_urls = overrides.GateURLs;
  servers.dlc_urls = overrides.DlcURLs;
  servers.track_url = overrides.TrackURL;
  downloads()->Init(servers);
  // The delegate is a member, so it lives exactly as long as the engine.
  downloads()->set_delegate(&download_delegate_);
}

void UpdateEngine::StopDownloadEngine() { downloads()->Shutdown(); }

void UpdateEngine::PumpDownloadEngine() { downloads()->Pump(); }

void UpdateEngine::PauseOrResumeDownloads() {
  DownloadManager* engine = downloads();
  if (engine->paused()) {
    engine->Resume();
  } else {
    engine->Pause();
  }
}

// This runs on the calling thread rather than being posted, so it does not wait for a worker that
// may be inside a blocking request.
void UpdateEngine::ClearDownloadEngineRunning() { downloads()->set_running(false); }

std::unique_ptr<State> UpdateEngine::MakePrepareState(int32_t pass) {
  // The default factories never return null; overrides may, and the commands then start nothing.
  return std::make_unique<PrepareState>(pass);
}

std::unique_ptr<State> UpdateEngine::MakePreDownloadState() {
  return std::make_unique<PreDownloadState>();
}
