/*
 * Brings the process-wide controller up on thread 0 and holds the small accessors that other
 * threads read through. Init creates the save folder and loads the extra configuration, the
 * settings and the download record, writing first-run defaults for the settings or the record when
 * either is missing. It then loads the gid, applies a command-line language for this run only,
 * sets the UI channel and the Korean fallback, loads the server overrides and fonts, and fills the
 * game-file aliases. The settings and the download record are read whole under their own mutexes,
 * and the snapshot pointer is read under its own.
 */
#include "app/controller/launcher_controller.h"

#include <utility>

#include "app/config/command_line_overrides.h"
#include "app/config/languages.h"
#include "app/config/save_files.h"
#include "app/controller/launcher_services.h"
#include "app/util/file_util.h"
#include "base/file/path_util.h"
#include "base/thread/thread_checker.h"
#include "base/thread/thread_registry.h"
#include "base/util/text_convert.h"

namespace {

// The game executable's file name; finding it in the launcher's own folder on a first run makes
// that folder the game path.
constexpr wchar_t kGameExecutable[] = L"TOLM.exe";

}  // namespace

LauncherController* LauncherController::GetInstance() {
  // A function-local static, built on the first call with the default (null) services and
  // destroyed at process exit; C++ makes its construction safe against concurrent first calls.
  static LauncherController controller;
  return &controller;
}

LauncherController::LauncherController(LauncherServices* services)
    : snapshot_(std::make_shared<const Snapshot>()) {
  // Going through SetServices means a null argument falls back to base_services_, so services_ is
  // never null.
  SetServices(services);
}

LauncherController::~LauncherController() = default;

void LauncherController::Init() {
  LauncherServices* services = services_;

  if (!IsDirectoryW(GetSaveFolderW())) CreateDirectoriesW(GetSaveFolderW());
  first_run_ = false;
  close_question_pending_ = false;

  // A failed load leaves the package type empty.
  if (!LoadExtraConfig()) install_package_type_.clear();

  // A settings file that cannot be loaded marks a first run: the close question is armed and the
  // language follows the user's locale. The game path is the launcher's folder when the executable
  // opens there, else the default, and these defaults are saved at once.
  if (!LoadSettings()) {
    first_run_ = true;
    close_question_pending_ = true;
    settings_.languageType = LanguageIndexOfLocale(services->GetUserLocale());
    std::wstring launcher_folder = base::GetModuleDirectory();
    if (FileOpensForReading(launcher_folder + kGameExecutable)) {
      settings_.gamePath = NormalizePathW(launcher_folder, false);
    } else {
      settings_.gamePath = GetDefaultGamePath();
    }
    SaveSettings();
  }

  // A missing record starts as a first install with zero statistics and an empty version, saved
  // straight away.
  if (!LoadDownloadRecord()) {
    download_record_.firstInstall = true;
    download_record_.downloadSize = 0;
    download_record_.downloadSpeed = 0;
    download_record_.downloadTime = 0;
    download_record_.downloadVersion = "";
    SaveDownloadRecord();
  }

  LoadGid();

  // A loaded settings file may carry an empty game path, which the default then fills.
  if (settings_.gamePath.empty()) settings_.gamePath = GetDefaultGamePath();

  // A language given on the command line is in force for this run only.
  const CommandLineOverrides::Text& language = CommandLineOverrides::Get().languageCode;
  if (language.set) {
    int32_t index = FindLanguageCode(base::WideToUtf8(language.value));
    if (index >= 0) {
      // The saved index is kept before the override replaces it, so the file can keep the player's
      // own choice; a code not found (index below 0) changes nothing.
      player_language_type_ = settings_.languageType;
      command_line_language_in_force_ = true;
      settings_.languageType = index;
    }
  }

  services->SetUiChannel(L"KR");

  // Japanese is never in force, wherever it came from.
  if (settings_.languageType == kJapaneseLanguageIndex) {
    settings_.languageType = kKoreanLanguageIndex;
  }
  // The code is derived only after both the override and the Korean fallback, so it matches the
  // index in force.
  settings_.languageCode = LanguageCodeOfIndex(settings_.languageType);

  LoadServerOverrides();
  services->InstallFonts();

  // Cleared first so a repeated Init leaves no stale entries; each key is the server's name with
  // underscores, each value the local name with spaces.
  file_aliases_.clear();
  file_aliases_[L"TOLM_Data/Resources/unity_default_resources"] =
      L"TOLM_Data/Resources/unity default resources";
  file_aliases_[L"TOLM_Data/Plugins/x86_64/VuplexWebViewChromium/Vuplex_WebView.vuplex"] =
      L"TOLM_Data/Plugins/x86_64/VuplexWebViewChromium/Vuplex WebView.vuplex";
}

void LauncherController::BeginEngineRun() {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  // Each engine run on thread 1 starts with nothing staged or started, no reload pending and any
  // earlier language choice forgotten.
  ResetUpdateFlags();
  language_change_pending_ = false;
}

void LauncherController::ClearStagedReplacement() {
  launcher_replaced_ = false;
  cef_files_staged_ = false;
  fonts_staged_ = false;
}

void LauncherController::ResetUpdateFlags() {
  ClearStagedReplacement();
  replacement_started_ = false;
  resource_reload_ = 0;
}

void LauncherController::SetPublicAddress(const std::string& address) {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  public_address_ = address;
}

std::string LauncherController::GetPublicAddress() const {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  return public_address_;
}

std::map<std::wstring, std::wstring> LauncherController::GetFileAliases() const {
  return file_aliases_;
}

// Copying the shared pointer under the lock lets the caller keep this snapshot alive and unchanged
// after PublishSnapshot swaps in a new one.
std::shared_ptr<const LauncherController::Snapshot> LauncherController::GetSnapshot() const {
  std::lock_guard<std::mutex> hold(snapshot_lock_);
  return snapshot_;
}

LauncherSettings LauncherController::GetSettings() const {
  // The whole struct is copied under settings_lock_, so a reader never sees a change that
  // ApplySettings has only half made.
  std::lock_guard<std::mutex> hold(settings_lock_);
  return settings_;
}

SpeedSetting LauncherController::SpeedSettingOf(const LauncherSettings& settings, int32_t mode) {
  SpeedSetting setting;
  // Only mode 1 selects the pre-download values; any other mode selects the game download's. For
  // example, mode 2 returns downloadLimit and downloadSpeed.
  setting.limited = mode == 1 ? settings.predlcLimit : settings.downloadLimit;
  setting.speed = mode == 1 ? settings.predlcSpeed : settings.downloadSpeed;
  return setting;
}

DownloadRecord LauncherController::GetDownloadRecord() const {
  std::lock_guard<std::mutex> hold(record_lock_);
  return download_record_;
}

bool LauncherController::ClearFirstInstall() {
  // Reading and clearing under one lock means that of two callers only the first gets true.
  std::lock_guard<std::mutex> hold(record_lock_);
  const bool was = download_record_.firstInstall;
  download_record_.firstInstall = false;
  return was;
}

void LauncherController::SetDownloadStatistics(int64_t size, int64_t speed, int64_t time) {
  // The three values change together under record_lock_, so a copy from GetDownloadRecord never
  // mixes old and new; nothing is saved here.
  std::lock_guard<std::mutex> hold(record_lock_);
  download_record_.downloadSize = size;
  download_record_.downloadSpeed = speed;
  download_record_.downloadTime = time;
}
