// UpdateCommands: what the controller's side may ask of the update engine.
// The engine (update/states/update_engine.h) lies above the controller's
// library, so the controller knows it only through this face; the process
// entry hands the engine to the controller (LauncherController::
// SetUpdateEngine) before the worker starts.
//
// Every command but LoadGameVersion carries its data and is posted to the
// engine's thread (kMiscThreadId); it returns at once, and does nothing when
// that thread does not exist. The results come back as before: in the
// controller's snapshot and as messages to the main window.
#ifndef APP_CONTROLLER_UPDATE_COMMANDS_H_
#define APP_CONTROLLER_UPDATE_COMMANDS_H_

#include <cstdint>
#include <string>

#include "update/download/download_delegate.h"

class UpdateCommands {
 public:
  virtual ~UpdateCommands() = default;

  // A new pass (0 launcher, 1 game) that starts the game at its end when
  // `enter_game`.
  virtual void StartPass(int32_t pass, bool enter_game) = 0;
  // A pre-download state in the pre-download slot, unless one is there.
  virtual void StartPreDownload() = 0;
  // The pre-download state's Exit, then its slot is emptied.
  virtual void StopPreDownload() = 0;
  // Pauses every download, or resumes them when they are paused.
  virtual void TogglePauseDownloads() = 0;
  // Any thread: the player's limit of mode 0 (game downloads) or 1 (the
  // pre-download) becomes `setting` on the engine's thread.
  virtual void ApplySpeedLimit(int32_t mode, SpeedSetting setting) = 0;

  // Tracking reports, any thread: the engine's thread builds each record
  // when it gets there (tracking_senders.h, from the controller's shared
  // fields and the download engine's statistics of that moment) and hands
  // it to the download engine, queued or sent at once as its sender says.
  virtual void TrackUiClick(const std::string& uitype, const std::string& action) = 0;
  virtual void TrackLauncherDetail(const std::string& action_id, const std::string& speed,
                                   const std::string& size,
                                   const std::string& download_time) = 0;
  virtual void TrackActivity(const std::string& event_name, const std::string& value1,
                             const std::string& value2, const std::string& value3) = 0;
  virtual void TrackLauncherStep(const std::string& print_info, const std::string& speed,
                                 const std::string& size, const std::string& action_type,
                                 const std::string& step, bool immediate) = 0;
  virtual void TrackSettingChange(const std::string& autostart, const std::string& close,
                                  int32_t install_speed_limit,
                                  int32_t pre_install_speed_limit) = 0;
  // Any thread: `line` appended to the download engine's trace file.
  virtual void AppendTrace(const std::string& line) = 0;
  // Thread 0, not posted: the game's versions from the game folder of the
  // settings into the engine's store, published in the snapshot before it
  // returns, so that the window that changed the folder shows them at once.
  // Only the store's locked texts are touched, never its maps.
  virtual void LoadGameVersion() = 0;
};

#endif  // APP_CONTROLLER_UPDATE_COMMANDS_H_
