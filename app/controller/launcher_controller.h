// LauncherController: the one process-wide object through which the UI
// thread (0) and the update engine's worker thread (1) share the launcher's
// state: settings and server overrides, download statistics and identity
// texts, the main window and the game's windows, the update flags that the
// windows read too, the skin's titles and links, and the options of the
// directory reply. The update road itself (the state slots, the version
// store, the pass flags, the download engine) is the update engine's
// (update/states/update_engine.h), which this controller reaches only
// through UpdateCommands; what the windows see of versions is the snapshot
// the engine publishes here.
//
// Made on first use by GetInstance and destroyed at process exit, after both
// threads have ended. A field that two threads touch is one of:
//  - fixed before thread 1 starts (Init on thread 0, which then waits for
//    thread 1's UpdateEngine::Start): server_overrides_, gid_,
//    install_package_type_, file_aliases_;
//  - atomic: the flags, pre_download_bytes_;
//  - locked: the activity address; the settings, which thread 0 changes
//    under settings_lock_ (ApplySettings) and other threads read whole with
//    GetSettings; the download record, which both threads read and write
//    through the record operations below;
//  - in the snapshot that thread 1 publishes for the windows (GetSnapshot):
//    the current state's type and pass, the pre-download step, the versions,
//    the download progress, speed and pause.
// Every other field belongs to one thread, named beside it; the operations
// that touch such fields check that they run on that thread while it exists
// (CHECK_CALLED_ON_THREAD_ID, in builds with thread checks).
//
// Each operation names the thread it runs on.
#ifndef APP_CONTROLLER_LAUNCHER_CONTROLLER_H_
#define APP_CONTROLLER_LAUNCHER_CONTROLLER_H_

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/config/download_record.h"
#include "app/config/jump_link.h"
#include "app/config/launcher_settings.h"
#include "app/config/server_overrides.h"
#include "app/controller/launcher_services.h"
#include "app/controller/message_box_request.h"
#include "app/controller/update_commands.h"
#include "base/synchronization/locked_string.h"
#include "update/download/download_delegate.h"

class LauncherController {
 public:
  // What thread 0 may know of the current update state.
  struct StateInfo {
    int32_t type;  // StateType, -1 when the slot is empty
    int32_t pass;  // 0 launcher, 1 game, -1 when the slot is empty
  };

  // What the windows may know of the update engine: one immutable copy,
  // replaced whole whenever a part changes.
  struct Snapshot {
    StateInfo state{-1, -1};
    int32_t preDownloadStep = -1;  // -1 when the pre-download slot is empty
    std::string launcherVersion;
    std::string localGameVersion;
    std::string remoteGameVersion;
    std::string displayGameVersion;
    std::string downloadingVersion;
    std::string preDownloadVersion;
    int64_t totalBytes = 0;  // of the current downloads
    int64_t doneBytes = 0;
    int64_t secondsLeft = 0;
    int64_t bytesPerSecond = 0;
    bool paused = false;
  };

  // The process-wide controller; made on the first call, from any thread.
  static LauncherController* GetInstance();

  // Every field at its default, calling `services` (null: a base of its
  // own, which reaches no layer above). Tests make controllers of their own.
  explicit LauncherController(LauncherServices* services = nullptr);
  ~LauncherController();
  LauncherController(const LauncherController&) = delete;
  LauncherController& operator=(const LauncherController&) = delete;

  // Start-up on thread 0, before thread 1 exists: the save folder, the
  // extra configuration, the settings (first-run defaults when missing), the
  // statistics, the gid, the language, the UI channel, the server overrides,
  // the fonts and the game-file aliases.
  void Init();
  // Thread 1, once, after it enrolled (UpdateEngine::Start, after the
  // download engine, before the engine's version state): the update flags
  // reset and no language change pending.
  void BeginEngineRun();
  // The process entry (or a test), before thread 1 starts and after it
  // ended: the update engine that the bridges below post to; null forgets it.
  void SetUpdateEngine(UpdateCommands* engine) { engine_ = engine; }
  // The process entry (or a test), once, before Init and before thread 1
  // starts: the services this controller calls; null puts its own base back.
  void SetServices(LauncherServices* services) {
    services_ = services ? services : &base_services_;
  }
  // The services handed in (never null), for what this controller hands on:
  // its box requests and the update engine's states. Each call runs on the
  // thread it names.
  LauncherServices* services() const { return services_; }

  // A copy of file_aliases_, for either thread to walk.
  std::map<std::wstring, std::wstring> GetFileAliases() const;

  // Settings files, thread 0 (SaveDownloadRecord also on thread 1).
  bool LoadSettings();
  void SaveSettings();
  bool LoadDownloadRecord();
  void SaveDownloadRecord();
  void LoadServerOverrides();
  bool LoadExtraConfig();
  void LoadGid();
  // Thread 0: takes over every field of `changed` that differs: saves, hands
  // the changed speed limits to the engine, writes or deletes the
  // start-with-Windows value, marks a language change and tracks the change.
  void ApplySettings(const LauncherSettings& changed);
  // Thread 0: the shutdown answer and a game folder chosen outside the
  // settings dialog: stored and saved, with no settings record (the choice
  // is not a change of the player's settings page).
  void SetCloseToHide(bool close_to_hide);
  void SetGamePath(const std::wstring& path);
  // Any thread: a copy of the settings in force.
  LauncherSettings GetSettings() const;
  // The player's speed limit of a download mode (0 game, 1 pre-download), as
  // the engine takes it. Thread 0, or under GetSettings' copy.
  static SpeedSetting SpeedSettingOf(const LauncherSettings& settings, int32_t mode);

  // The download record, any thread: a copy, and the statistics that the
  // engine's speed reports keep.
  DownloadRecord GetDownloadRecord() const;
  void SetDownloadStatistics(int64_t size, int64_t speed, int64_t time);
  // The game has been started since its install: firstInstall := false.
  // True when it was set.
  bool ClearFirstInstall();

  // Thread 0: remembers the main window and marks it with the property
  // kLauncherInstanceName, whose value is the window itself; null removes the
  // mark from the window remembered and forgets it.
  void SetMainWindow(HWND window);
  // Any thread: sends the message to the main window from thread 0. Dropped
  // when thread 0 or the main window does not exist when it gets there.
  void NotifyMainWindow(uint32_t message, WPARAM wparam, LPARAM lparam);

  // The game's windows (game_windows.cc). A game window carries the property
  // kGameWindowProperty with its own handle as value; only such windows get
  // the launcher's messages. Any thread.
  // Rebuilds game_windows_ from the top-level windows that carry the property.
  void FindGameWindows();
  // Posts the sending of the message to every live game window to thread 1;
  // dropped when thread 1 does not exist. The list is searched again when it
  // is empty.
  void NotifyGameWindows(uint32_t message, WPARAM wparam, LPARAM lparam);
  // Thread 1's side of NotifyGameWindows. Waits for no game window: each
  // message is queued for the window's thread, so a slow game gets every
  // message in order and a hung one holds nothing up.
  void SendToGameWindows(uint32_t message, WPARAM wparam, LPARAM lparam);
  // The main window's answer to MsgGameRegister: forgets windows that no
  // longer exist and appends `window` when it is a window not yet listed.
  void RegisterGameWindow(HWND window);
  // A copy of game_windows_.
  std::vector<HWND> GetGameWindows() const;

  // The game's process and the disk-space questions (game_process.cc).
  // Thread 1: starts the game in slot 0 (other slots start nothing) with the
  // MD5 text of its version map as `arguments`.
  void RunGame(const std::string& arguments, int32_t slot);
  // Brings a game window to the front; false when there is none.
  bool ActivateGameWindow();
  // Whether the game's executable is in `path`, or in the game folder when
  // `path` is empty.
  bool GameExeExists(const std::wstring& path) const;
  // Thread 0: deletes the aliased game files and the game's version map,
  // then starts a game pass that hashes every file.
  void RepairGame();
  // Whether the drive of `path` has kNeededDiskSpace available. When it has
  // less, asks the player with `content_text` and the two button ids and
  // returns false; the answer reaches `callback` on thread 0. A drive that
  // cannot be read gives a notice and counts as passed.
  bool CheckDiskSpace(const std::wstring& path, const std::wstring& content_text,
                      const std::wstring& no_id, const std::wstring& yes_id,
                      MessageBoxCallback callback);
  // Before a game download: the game's drive, then the launcher's; at most
  // one question, worded by "STRING_ERROR_NEED_DISKSPACE_R".
  bool CheckUpdateDiskSpace(MessageBoxCallback callback);
  // Before the player chooses to install: the same with
  // "STRING_ERROR_NEED_DISKSPACE".
  bool CheckInstallDiskSpace(MessageBoxCallback callback);

  // Bridges to the worker (launcher_controller_bridges.cc). Each posts its
  // command to the update engine on thread 1 and returns at once; with no
  // engine or no thread 1 nothing happens.
  // A new launcher pass: a PrepareState of pass 0 on thread 1 that does not
  // start the game (dropped there while one is current).
  void RestartLauncherCheck();
  // A new game pass: a PrepareState of pass 1 on thread 1 that starts the
  // game at its end when auto_enter, unless honour_disable and the server
  // overrides disable it. The word is taken here and travels with the post.
  void RestartGameCheck(bool auto_enter, bool honour_disable);
  // A PreDownloadState in the pre-download slot, unless one is there.
  void StartPreDownload();
  // The pre-download state's Exit, then the slot is emptied.
  void StopPreDownload();
  // Pauses every download, or resumes them when they are paused.
  void TogglePauseDownloads();
  // Any thread: on thread 0, the skin archive and the UI's resources again,
  // resource_reload_ := 0, the common configuration again (MsgReloadAll when it
  // changed); then `continuation` is posted to thread 1.
  void ReloadResources(std::function<void()> continuation);
  // Thread 0, the main window on MsgWindowListChanged: when a language
  // change is pending, clears it and posts ApplyLanguage of the settings'
  // language code to thread 0.
  void ApplyPendingLanguageChange();
  // Thread 0: switches the UI to `code` unless it is in force already.
  void ApplyLanguage(const std::wstring& code);

  // Message and options boxes (message_box_requests.cc), any thread; the
  // boxes are shown on thread 0. ShowMessageBox marks a box as open (until
  // that box closes) and as shown in this run, then posts it; PostMessageBox
  // only posts. A caller that waits for the answer passes
  // answer_when_dropped, and gets 0 when there is nothing to show the box
  // over.
  void ShowMessageBox(HWND owner, const std::wstring& title_id, const std::wstring& content_id,
                      const std::wstring& no_id, const std::wstring& yes_id,
                      MessageBoxCallback callback, bool swap_button_styles,
                      bool answer_when_dropped = false);
  void PostMessageBox(HWND owner, const std::wstring& title_id, const std::wstring& title_text,
                      const std::wstring& content_id, const std::wstring& content_text,
                      const std::wstring& no_id, const std::wstring& yes_id,
                      const std::wstring& no_text, const std::wstring& yes_text,
                      MessageBoxCallback callback, bool swap_button_styles,
                      bool answer_when_dropped = false);
  // Over the main window; the first option is preselected whatever
  // `selected_index` says.
  void ShowOptionsBox(const std::wstring& content_id, const std::wstring& group_name,
                      const std::vector<std::wstring>& option_ids, int32_t selected_index,
                      const std::wstring& button_id, MessageBoxCallback callback);
  // Thread 0, as a message box closes: the open flag when this box held it,
  // and MsgRefreshVersion to the main window.
  void MessageBoxClosed(bool held_open_flag);
  // Gives up one box's hold on message_box_open_; the last clears it.
  void ReleaseMessageBoxOpen();

  // Tracking reports, from any thread: each hands its texts to the update
  // engine's command of the same name (UpdateCommands), which posts them to
  // thread 1; there the matching sender (app/tracking/tracking_senders.h)
  // reads this controller's shared fields and hands the report to the
  // download engine. Nothing is sent without an engine or thread 1.
  void TrackUiClick(const std::string& uitype, const std::string& action);
  void TrackLauncherDetail(const std::string& action_id, const std::string& speed,
                           const std::string& size, const std::string& download_time);
  void TrackActivity(const std::string& event_name, const std::string& value1,
                     const std::string& value2, const std::string& value3);
  void TrackLauncherStep(const std::string& print_info, const std::string& speed,
                         const std::string& size, const std::string& action_type,
                         const std::string& step, bool immediate);
  void TrackSettingChange(const std::string& autostart, const std::string& close,
                          int32_t install_speed_limit, int32_t pre_install_speed_limit);
  // Any thread: `line` for the download engine's trace file, by the same way.
  void AppendTrace(const std::string& line);

  // Any thread: the newest snapshot, and two of its parts.
  std::shared_ptr<const Snapshot> GetSnapshot() const;
  StateInfo GetCurrentStateInfo() const { return GetSnapshot()->state; }
  int32_t GetPreDownloadStep() const { return GetSnapshot()->preDownloadStep; }
  // Thread 1 (and the engine's version loads on thread 0): replaces the
  // snapshot by a copy that `change` has altered. Publishers never
  // interleave.
  template <typename Change>
  void PublishSnapshot(Change change) {
    std::lock_guard<std::mutex> hold(snapshot_lock_);
    auto next = std::make_shared<Snapshot>(*snapshot_);
    change(next.get());
    snapshot_ = std::move(next);
  }
  // Thread 0: the engine loads the game's versions from the game folder of
  // the settings at once, into its store and the snapshot (the windows do so
  // as the player picks a game folder, and show them right after). Nothing
  // without an engine.
  void LoadGameVersion();

  // Server overrides, fixed before thread 1 starts: LoadServerOverrides at
  // start-up, or a test's own through SetServerOverrides between passes.
  const ServerOverrides& GetServerOverrides() const { return server_overrides_; }
  void SetServerOverrides(const ServerOverrides& overrides);

  // Thread 0: the settings in force, read in place. Other threads use
  // GetSettings.
  const LauncherSettings& SettingsInForce() const { return settings_; }
  // Thread 0: the settings in force become `replacement` whole, under the
  // settings' lock; nothing is saved, applied or recorded. The set-up of a
  // controller that did not load them (tests, benches).
  void ReplaceSettings(const LauncherSettings& replacement);
  // The download record in force becomes `replacement` whole, unsaved.
  void ReplaceDownloadRecord(const DownloadRecord& replacement);

  // Identity, for the tracking records (fixed before thread 1 starts).
  const std::string& GetGid() const { return gid_; }
  const std::string& GetInstallPackageType() const { return install_package_type_; }
  // Before thread 1 starts: the identity given, as LoadGid and the extra
  // configuration would have set it.
  void SetIdentity(const std::string& new_gid, const std::string& package_type);
  // Before thread 1 starts: the game file `server_name` lives in the game
  // folder as `local_name`.
  void SetFileAlias(const std::wstring& server_name, const std::wstring& local_name);

  // Thread 0: the window SetMainWindow remembered; null when there is none.
  HWND GetMainWindow() const;

  // The first run's close question, thread 0. TakeCloseQuestion is true
  // once, when the question still waits in a first run, and clears it.
  bool IsFirstRun() const { return first_run_; }
  bool IsCloseQuestionPending() const { return close_question_pending_; }
  bool TakeCloseQuestion();
  // Whether the settings dialog chose a language that is not in force yet;
  // MarkLanguageChangePending is what ApplySettings does on such a change.
  bool IsLanguageChangePending() const { return language_change_pending_; }
  void MarkLanguageChangePending() { language_change_pending_ = true; }

  // The skin configuration (thread 0 only): the titles, links and jump links
  // of the common configuration, taken over whole.
  void TakeSkinConfiguration(std::map<std::string, std::wstring> new_titles,
                             std::map<std::string, std::string> new_links,
                             std::vector<JumpLink> new_jump_links);
  // The title of `key`; empty when there is none.
  std::wstring GetTitle(const std::string& key) const;
  const std::vector<JumpLink>& GetJumpLinks() const { return jump_links_; }
  // Opens the address kept under the key in the system's browser; only
  // http and https addresses are opened. False when nothing was opened.
  bool OpenLink(const std::string& key, bool lookup);

  // What a launcher pass leaves for the replacement at exit, any thread: the
  // launcher itself replaced, browser-runtime files or fonts staged. The
  // update states mark them; the restart prompt and the process exit read
  // them. ClearStagedReplacement forgets all three as a pass applies afresh.
  void MarkLauncherReplaced() { launcher_replaced_ = true; }
  bool IsLauncherReplaced() const { return launcher_replaced_; }
  // Whether the launcher was replaced, forgetting it: the restart that
  // takes it over.
  bool TakeLauncherReplaced() { return launcher_replaced_.exchange(false); }
  void MarkCefFilesStaged() { cef_files_staged_ = true; }
  bool AreCefFilesStaged() const { return cef_files_staged_; }
  void MarkFontsStaged() { fonts_staged_ = true; }
  bool AreFontsStaged() const { return fonts_staged_; }
  bool IsReplacementWaiting() const {
    return launcher_replaced_ || cef_files_staged_ || fonts_staged_;
  }
  void ClearStagedReplacement();
  // The restart after a launcher update started the replacement already:
  // the exit does not start a second one. Any thread.
  void MarkReplacementStarted() { replacement_started_ = true; }
  bool IsReplacementStarted() const { return replacement_started_; }
  // Whether the skin archive was replaced or removed by the pass, so the
  // UI's resources are loaded again (ReloadResources forgets it). Any thread.
  void MarkResourcesReplaced() { resource_reload_ = 1; }
  void MarkResourcesRemoved() { resource_reload_ = -1; }
  void ClearResourceReload() { resource_reload_ = 0; }
  bool IsResourceReloadPending() const { return resource_reload_ != 0; }
  // What a new run of the update engine starts from: nothing staged or
  // started, no reload pending. BeginEngineRun begins with it.
  void ResetUpdateFlags();

  // Pre-download, any thread: the bytes the next version still needs, the
  // player's wish that the pre-download runs (not only checks), and the
  // player's own pause, which a new launcher pass keeps.
  void SetPreDownloadBytes(uint64_t bytes) { pre_download_bytes_ = bytes; }
  uint64_t GetPreDownloadBytes() const { return pre_download_bytes_; }
  void RequestPreDownloadResume() { resume_requested_ = true; }
  void ClearPreDownloadResume() { resume_requested_ = false; }
  bool IsPreDownloadResumeRequested() const { return resume_requested_; }
  void RememberPreDownloadPause(bool paused) { paused_by_user_ = paused; }
  bool IsPreDownloadPausedByPlayer() const { return paused_by_user_; }

  // Directory reply options: the activity page's address (any thread), and
  // the player's public address for the tracking records (thread 1).
  void SetActivityAddress(const std::string& address) { activity_address_.Set(address); }
  std::string GetActivityAddress() const { return activity_address_.Get(); }
  void SetPublicAddress(const std::string& address);
  std::string GetPublicAddress() const;

  // Whether the current pass showed an error box; a new state clears it.
  // Any thread.
  void MarkErrorShown() { error_shown_ = true; }
  void ClearErrorShown() { error_shown_ = false; }
  bool WasErrorShown() const { return error_shown_; }
  // While a box of ShowMessageBox is open, and whether one was shown in this
  // run.
  bool IsMessageBoxOpen() const { return message_box_open_; }
  bool WasMessageBoxShown() const { return message_box_shown_; }

 private:
  // Server overrides (fixed before thread 1 starts).
  ServerOverrides server_overrides_;

  // Windows (thread 0 only).
  HWND main_window_ = nullptr;

  std::atomic<bool> launcher_replaced_{false};
  std::atomic<bool> cef_files_staged_{false};
  std::atomic<bool> fonts_staged_{false};
  std::atomic<bool> replacement_started_{false};
  std::atomic<int32_t> resource_reload_{0};  // 1 replaced, -1 removed, 0 unchanged

  // Pre-download.
  std::atomic<uint64_t> pre_download_bytes_{0};
  std::atomic<bool> resume_requested_{false};
  std::atomic<bool> paused_by_user_{false};

  // Directory reply options.
  LockedStringA activity_address_;
  std::string public_address_;  // thread 1 only

  std::atomic<bool> error_shown_{false};

  // Player settings: thread 0 writes them, under settings_lock_ once thread 1
  // exists; other threads read GetSettings.
  LauncherSettings settings_;

  // Download statistics: through the record operations once thread 1 exists.
  DownloadRecord download_record_;

  std::string gid_;
  std::string install_package_type_;

  // Rebuilt on both threads and appended to by the main window: only under
  // game_windows_lock_, which is never held while a message is sent.
  std::vector<HWND> game_windows_;
  mutable std::mutex game_windows_lock_;

  // Game file name on the servers -> name in the game folder (fixed before
  // thread 1 starts).
  std::map<std::wstring, std::wstring> file_aliases_;

  std::atomic<bool> first_run_{false};
  std::atomic<bool> close_question_pending_{false};
  std::atomic<bool> language_change_pending_{false};

  // Skin configuration (thread 0 only).
  std::map<std::string, std::wstring> titles_;
  std::map<std::string, std::string> links_;
  std::vector<JumpLink> jump_links_;

  std::atomic<bool> message_box_open_{false};
  std::atomic<bool> message_box_shown_{false};

  // Posts the request's Show to thread 0.
  void PostRequest(MessageBoxRequest request);

  std::mutex message_box_lock_;
  int32_t open_flag_holders_ = 0;  // boxes of ShowMessageBox not yet closed

  mutable std::mutex settings_lock_;
  mutable std::mutex record_lock_;
  mutable std::mutex snapshot_lock_;
  std::shared_ptr<const Snapshot> snapshot_;
  UpdateCommands* engine_ = nullptr;
  LauncherServices base_services_;
  LauncherServices* services_ = &base_services_;

  // A command-line language is in force for this run only: the settings file
  // keeps the player's own choice until the player picks a language.
  bool command_line_language_in_force_ = false;
  int32_t player_language_type_ = 0;
};

#endif  // APP_CONTROLLER_LAUNCHER_CONTROLLER_H_
