// The controller's settings, statistics, overrides and identity files.

#include <mutex>
#include <string>

#include "app/config/json_fields.h"
#include "app/config/languages.h"
#include "app/config/save_files.h"
#include "app/controller/launcher_controller.h"
#include "app/controller/launcher_services.h"
#include "app/util/file_util.h"
#include "base/thread/thread_checker.h"
#include "base/thread/thread_registry.h"

namespace {

// File names passed to ReadSaveFileJson and WriteSaveFileJson; the gid name is wide because
// LoadGid joins it onto wide folder paths.
constexpr char kSettingsFile[] = "EnvConfig.json";
constexpr char kDownloadRecordFile[] = "Log.json";
constexpr char kServerOverridesFile[] = "setting.json";
constexpr char kExtraConfigFile[] = "extra_config.txt";
constexpr wchar_t kGidFile[] = L"gid.txt";

}  // namespace

bool LauncherController::LoadSettings() {
  Json::Value root;
  // An unreadable file returns false and leaves settings_ exactly as it was.
  if (!ReadSaveFileJson(kSettingsFile, &root)) return false;
  ReadLauncherSettings(root, &settings_);
  return true;
}

void LauncherController::SaveSettings() {
  Json::Value root = LauncherSettingsToJson(settings_);
  // While the language comes from the command line, the file keeps the player's own choice, so
  // that forced language is never saved as the player's. ApplySettings clears the flag once the
  // player picks a language.
  if (command_line_language_in_force_) root["languageType"] = player_language_type_;
  WriteSaveFileJson(kSettingsFile, root);
}

bool LauncherController::LoadDownloadRecord() {
  Json::Value root;
  // The file is read before record_lock_ is taken, so the lock is held only while the parsed
  // values are copied into download_record_.
  if (!ReadSaveFileJson(kDownloadRecordFile, &root)) return false;
  std::lock_guard<std::mutex> hold(record_lock_);
  ReadDownloadRecord(root, &download_record_);
  return true;
}

void LauncherController::SaveDownloadRecord() {
  WriteSaveFileJson(kDownloadRecordFile, DownloadRecordToJson(GetDownloadRecord()));
}

void LauncherController::LoadServerOverrides() {
  Json::Value root;
  // A missing or unreadable file leaves server_overrides_ as they were, and the caller is not
  // told.
  if (ReadSaveFileJson(kServerOverridesFile, &root)) ReadServerOverrides(root, &server_overrides_);
}

bool LauncherController::LoadExtraConfig() {
  Json::Value root;
  if (!ReadSaveFileJson(kExtraConfigFile, &root)) return false;
  // Only reading the file decides the result: a file without this field still returns true.
  ReadJsonString(root, "install_package_type", &install_package_type_);
  return true;
}

void LauncherController::LoadGid() {
  // Cleared first, so every early return below leaves gid_ empty rather than stale.
  gid_.clear();
  std::wstring path = NormalizePathW(GetSaveFolderW(), true) + kGidFile;
  if (!FileOpensForReading(path)) {
    // Without a game folder there is no second place: its "save" would
    // resolve against the drive's root.
    std::wstring game_path = settings_.gamePath.Get();
    if (game_path.empty()) return;
    // Second place to look: the "save" folder inside the game folder.
    path = NormalizePathW(game_path, true) + L"save\\" + kGidFile;
    if (!FileOpensForReading(path)) return;
  }
  ReadFileTextW(path, &gid_);
}

void LauncherController::ReplaceSettings(const LauncherSettings& replacement) {
  // Same locks as the readers use, so another thread never sees a half-copied settings or record.
  std::lock_guard<std::mutex> hold(settings_lock_);
  settings_ = replacement;
}

void LauncherController::ReplaceDownloadRecord(const DownloadRecord& replacement) {
  std::lock_guard<std::mutex> hold(record_lock_);
  download_record_ = replacement;
}

void LauncherController::SetIdentity(const std::string& new_gid,
                                     const std::string& package_type) {
  gid_ = new_gid;
  install_package_type_ = package_type;
}

void LauncherController::SetServerOverrides(const ServerOverrides& overrides) {
  server_overrides_ = overrides;
}

void LauncherController::SetFileAlias(const std::wstring& server_name,
                                      const std::wstring& local_name) {
  // A second alias for the same server name replaces the first.
  file_aliases_[server_name] = local_name;
}

bool LauncherController::TakeCloseQuestion() {
  // True once, on a first run only: clearing the pending flag makes every later call return false.
  if (!first_run_ || !close_question_pending_) return false;
  close_question_pending_ = false;
  return true;
}

void LauncherController::SetCloseToHide(bool close_to_hide) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  std::unique_lock<std::mutex> hold(settings_lock_);
  settings_.closeToHide = close_to_hide;
  // Unlocked before the write, so other threads reading the settings are not held up by file I/O.
  hold.unlock();
  SaveSettings();
}

void LauncherController::SetGamePath(const std::wstring& path) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  std::unique_lock<std::mutex> hold(settings_lock_);
  settings_.gamePath = path;
  hold.unlock();
  SaveSettings();
}

// Only the field groups that differ from settings_ are copied. The local flags then decide, after
// the lock is released, what follows: a save, new engine limits, a deferred language switch and
// the tracking report.
void LauncherController::ApplySettings(const LauncherSettings& changed) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  LauncherServices* services = services_;
  bool language_changed = false;
  bool game_limit_changed = false;
  bool predownload_limit_changed = false;
  bool anything_changed = false;
  std::string start_text;
  std::string close_text;

  // Other threads read the settings whole, through GetSettings.
  std::unique_lock<std::mutex> hold(settings_lock_);
  if (changed.languageType != settings_.languageType) {
    settings_.languageType = changed.languageType;
    // The language code is derived from the chosen index, so the two always agree.
    settings_.languageCode = LanguageCodeOfIndex(changed.languageType);
    // From now on the language in force is the player's choice.
    command_line_language_in_force_ = false;
    language_changed = anything_changed = true;
  }
  std::wstring game_path = changed.gamePath.Get();
  if (game_path != settings_.gamePath.Get()) {
    settings_.gamePath = game_path;
    anything_changed = true;
  }
  if (changed.closeToHide != settings_.closeToHide) {
    settings_.closeToHide = changed.closeToHide;
    // Tracking texts: close to hide gives "1", close to quit gives "2". A group that did not
    // change leaves its text empty.
    close_text = settings_.closeToHide ? "1" : "2";
    anything_changed = true;
  }
  if (changed.downloadSpeed != settings_.downloadSpeed ||
      changed.downloadLimit != settings_.downloadLimit) {
    settings_.downloadSpeed = changed.downloadSpeed;
    settings_.downloadLimit = changed.downloadLimit;
    game_limit_changed = anything_changed = true;
  }
  if (changed.predlcSpeed != settings_.predlcSpeed ||
      changed.predlcLimit != settings_.predlcLimit) {
    settings_.predlcSpeed = changed.predlcSpeed;
    settings_.predlcLimit = changed.predlcLimit;
    predownload_limit_changed = anything_changed = true;
  }
  if (changed.automaticStart != settings_.automaticStart) {
    if (changed.automaticStart) {
      // Stays off when the value could not be written.
      settings_.automaticStart = services->WriteRunValue() >= 0;
    } else {
      settings_.automaticStart = false;
      // Deleting never reports a failure, so the setting is off whatever the registry did.
      services->DeleteRunValue();
    }
    start_text = settings_.automaticStart ? "1" : "0";
    anything_changed = true;
  }
  if (changed.autoUpdate != settings_.autoUpdate) {
    settings_.autoUpdate = changed.autoUpdate;
    anything_changed = true;
  }

  // Released before the file write, the engine calls and the tracking call, none of which need the
  // lock.
  hold.unlock();

  if (anything_changed) SaveSettings();
  // The engine's thread gets the new limits themselves, never these fields.
  if (engine_ && game_limit_changed) engine_->ApplySpeedLimit(0, SpeedSettingOf(settings_, 0));
  if (engine_ && predownload_limit_changed) {
    engine_->ApplySpeedLimit(1, SpeedSettingOf(settings_, 1));
  }
  // The switch waits for ApplyPendingLanguageChange, called once the settings dialog has gone.
  if (language_changed) language_change_pending_ = true;
  if (anything_changed) {
    // A limit that is turned off is reported as 0: downloadLimit false with downloadSpeed 500
    // sends 0. The report goes through the services, so a test subclass can watch it.
    services->TrackSettingChange(this, start_text, close_text,
                                 settings_.downloadLimit ? settings_.downloadSpeed : 0,
                                 settings_.predlcLimit ? settings_.predlcSpeed : 0);
  }
}
