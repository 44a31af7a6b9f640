// LauncherModel: what the launcher's windows show, read and changed on
// thread 0: the player's settings, the skin's titles, links and jump links,
// the main window, message and options boxes, the engine's snapshot
// (versions, progress, the state and the pre-download step) and the flags
// the windows decide by.
//
// Made once by the process entry over the controller, which outlives it,
// and handed to the windows as they are made. Every operation runs on
// thread 0 (checked in builds with thread checks).
#ifndef APP_CONTROLLER_LAUNCHER_MODEL_H_
#define APP_CONTROLLER_LAUNCHER_MODEL_H_

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/config/jump_link.h"
#include "app/config/launcher_settings.h"
#include "app/controller/launcher_controller.h"
#include "app/controller/message_box_request.h"

class LauncherModel {
 public:
  using Snapshot = LauncherController::Snapshot;
  using StateInfo = LauncherController::StateInfo;

  explicit LauncherModel(LauncherController* controller) : controller_(controller) {}
  LauncherModel(const LauncherModel&) = delete;
  LauncherModel& operator=(const LauncherModel&) = delete;

  // The settings in force, and their changes (LauncherController's
  // ApplySettings, SetCloseToHide and SetGamePath).
  const LauncherSettings& settings() const;
  void ApplySettings(const LauncherSettings& changed);
  void SetCloseToHide(bool close_to_hide);
  void SetGamePath(const std::wstring& path);
  // Switches the UI to the language the settings dialog chose, once it has
  // gone; nothing when no change waits.
  void ApplyPendingLanguageChange();

  // The skin's title of `key`; empty when it has none.
  std::wstring Title(const std::string& key) const;
  const std::vector<JumpLink>& jump_links() const;
  // Opens the link kept under `key` (or `key` itself when !lookup) in the
  // system's browser; web addresses only.
  bool OpenLink(const std::string& key, bool lookup);
  // The activity page's address from the directory reply, and the one the
  // server overrides force (empty when none).
  std::string ActivityAddress() const;
  std::string ActivityUrlOverride() const;

  // The main window: remembered (null forgets it), and messages sent to it.
  HWND main_window() const;
  void SetMainWindow(HWND window);
  void NotifyMainWindow(uint32_t message, WPARAM wparam, LPARAM lparam);

  // Message and options boxes, as LauncherController shows them.
  void ShowMessageBox(HWND owner, const std::wstring& title_id, const std::wstring& content_id,
                      const std::wstring& no_id, const std::wstring& yes_id,
                      MessageBoxCallback callback, bool swap_button_styles);
  void ShowOptionsBox(const std::wstring& content_id, const std::wstring& group_name,
                      const std::vector<std::wstring>& option_ids, int32_t selected_index,
                      const std::wstring& button_id, MessageBoxCallback callback);

  // The engine's newest snapshot, and two of its parts.
  std::shared_ptr<const Snapshot> snapshot() const;
  StateInfo state() const;
  int32_t pre_download_step() const;

  // Version texts and questions, over the versions the engine published.
  std::string LauncherVersion() const;
  std::string DisplayGameVersion() const;
  bool GameVersionChanged() const;
  bool HasUnfinishedPreDownload() const;
  // The size the next pre-download needs, in bytes.
  uint64_t PreDownloadBytes() const;

  // Flags the main button decides by.
  bool ErrorShown() const;
  bool MessageBoxOpen() const;
  bool MessageBoxShown() const;
  // The first run's close question, asked once: true (and never again) when
  // it is still to be asked.
  bool TakeCloseQuestion();

 private:
  LauncherController* controller_;
};

#endif  // APP_CONTROLLER_LAUNCHER_MODEL_H_
