// EngineClient: what the launcher's windows ask of the update engine and of
// the game, as named calls: the passes (a game pass that enters the game
// afterwards, a launcher pass, a repair), the pre-download's start and the
// pause, the disk-space question before an install, the game's windows and
// files, the tracking reports and the engine's trace.
//
// Made once by the process entry over the controller, which outlives it,
// and handed to the windows as they are made. Thread 0, except AppendTrace
// and the tracking calls, which any thread may make.
#ifndef APP_CONTROLLER_ENGINE_CLIENT_H_
#define APP_CONTROLLER_ENGINE_CLIENT_H_

#include <windows.h>

#include <cstdint>
#include <string>

#include "app/controller/message_box_request.h"

class LauncherController;

class EngineClient {
 public:
  explicit EngineClient(LauncherController* controller) : controller_(controller) {}
  EngineClient(const EngineClient&) = delete;
  EngineClient& operator=(const EngineClient&) = delete;

  // A game pass that enters the game at its end when `enter_game`, unless
  // `honour_disable` and the server overrides disable it.
  void RestartGameCheck(bool enter_game, bool honour_disable);
  void RestartLauncherCheck();
  // Deletes the aliased game files and the game's map, then a game pass that
  // hashes every file.
  void RepairGame();
  // Starts the pre-download, going on from the files it has; with
  // `forget_player_pause` the player's earlier pause no longer holds it.
  void StartPreDownload(bool forget_player_pause);
  // The player's pause of the pre-download, as the engine last reported it.
  void RememberPreDownloadPause(bool paused);
  // Pauses every download, or resumes them when they are paused.
  void TogglePauseDownloads();
  // Whether the drive of the game folder has room for an install; when not,
  // the player is told and false comes back.
  bool CheckInstallDiskSpace();

  // The game's files and windows.
  bool GameExeExists(const std::wstring& path) const;
  // Whether an install or update of the game in the settings' game folder
  // was cut short after the remote version map was stored there.
  bool HasUnfinishedUpdate() const;
  // The engine loads the game's versions from the game folder of the
  // settings, and has published them when this returns.
  void LoadGameVersion();
  bool ActivateGameWindow();
  void NotifyGameWindows(uint32_t message, WPARAM wparam, LPARAM lparam);
  void RegisterGameWindow(HWND window);

  // Tracking reports (LauncherController's of the same names).
  void TrackUiClick(const std::string& uitype, const std::string& action);
  void TrackLauncherDetail(const std::string& action_id, const std::string& speed,
                           const std::string& size, const std::string& download_time);
  void TrackActivity(const std::string& event_name, const std::string& value1,
                     const std::string& value2, const std::string& value3);
  void TrackLauncherStep(const std::string& print_info, const std::string& speed,
                         const std::string& size, const std::string& action_type,
                         const std::string& step, bool immediate);

  // A line for the engine's trace file, written on the engine's thread.
  void AppendTrace(const std::string& line);

 private:
  LauncherController* controller_;
};

#endif  // APP_CONTROLLER_ENGINE_CLIENT_H_
