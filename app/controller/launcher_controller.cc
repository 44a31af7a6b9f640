#include "app/controller/launcher_controller.h"

#include <utility>

#include "app/config/command_line_overrides.h"
#include "app/config/languages.h"
#include "app/config/save_files.h"
#include "app/controller/launcher_services.h"
#include "app/util/file_util.h"
#include "app/util/string_util.h"
#include "base/file/path_util.h"
#include "base/thread/thread_checker.h"
#include "base/thread/thread_registry.h"

namespace {

constexpr wchar_t kGameExecutable[] = L"TOLM.exe";

}  // namespace

LauncherController* LauncherController::GetInstance() {
  static LauncherController controller;
  return &controller;
}

LauncherController::LauncherController(LauncherServices* services)
    : snapshot_(std::make_shared<const Snapshot>()) {
  SetServices(services);
}

LauncherController::~LauncherController() = default;

void LauncherController::Init() {
  LauncherServices* services = services_;

  if (!IsDirectoryW(GetSaveFolderW())) CreateDirectoriesW(GetSaveFolderW());
  firstRun = false;
  closeQuestionPending = false;

  if (!LoadExtraConfig()) installPackageType.clear();

  if (!LoadSettings()) {
    firstRun = true;
    closeQuestionPending = true;
    settings.languageType = LanguageIndexOfLocale(services->GetUserLocale());
    std::wstring launcher_folder = base::GetModuleDirectory();
    if (FileOpensForReading(launcher_folder + kGameExecutable)) {
      settings.gamePath = NormalizePathW(launcher_folder, false);
    } else {
      settings.gamePath = GetDefaultGamePath();
    }
    SaveSettings();
  }

  if (!LoadDownloadRecord()) {
    downloadRecord.firstInstall = true;
    downloadRecord.downloadSize = 0;
    downloadRecord.downloadSpeed = 0;
    downloadRecord.downloadTime = 0;
    downloadRecord.downloadVersion = "";
    SaveDownloadRecord();
  }

  LoadGid();

  if (settings.gamePath.empty()) settings.gamePath = GetDefaultGamePath();

  // A language given on the command line is in force for this run only.
  const CommandLineOverrides::Text& language = CommandLineOverrides::Get().languageCode;
  if (language.set) {
    std::string code;
    WideToUtf8(language.value, &code);
    int32_t index = FindLanguageCode(code);
    if (index >= 0) {
      playerLanguageType_ = settings.languageType;
      commandLineLanguageInForce_ = true;
      settings.languageType = index;
    }
  }

  services->SetUiChannel(L"KR");

  // Japanese is never in force, wherever it came from.
  if (settings.languageType == kJapaneseLanguageIndex) settings.languageType = kKoreanLanguageIndex;
  settings.languageCode = LanguageCodeOfIndex(settings.languageType);

  LoadServerOverrides();
  services->InstallFonts();

  fileAliases.clear();
  fileAliases[L"TOLM_Data/Resources/unity_default_resources"] =
      L"TOLM_Data/Resources/unity default resources";
  fileAliases[L"TOLM_Data/Plugins/x86_64/VuplexWebViewChromium/Vuplex_WebView.vuplex"] =
      L"TOLM_Data/Plugins/x86_64/VuplexWebViewChromium/Vuplex WebView.vuplex";
}

void LauncherController::BeginEngineRun() {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  ResetUpdateFlags();
  languageChangePending = false;
}

void LauncherController::ClearStagedReplacement() {
  launcherReplaced = false;
  cefFilesStaged = false;
  fontsStaged = false;
}

void LauncherController::ResetUpdateFlags() {
  ClearStagedReplacement();
  replacementStarted = false;
  resourceReload = 0;
}

void LauncherController::SetPublicAddress(const std::string& address) {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  publicAddress = address;
}

std::string LauncherController::GetPublicAddress() const {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  return publicAddress;
}

std::map<std::wstring, std::wstring> LauncherController::GetFileAliases() const {
  return fileAliases;
}

std::shared_ptr<const LauncherController::Snapshot> LauncherController::GetSnapshot() const {
  std::lock_guard<std::mutex> hold(snapshotLock_);
  return snapshot_;
}

LauncherSettings LauncherController::GetSettings() const {
  std::lock_guard<std::mutex> hold(settingsLock_);
  return settings;
}

SpeedSetting LauncherController::SpeedSettingOf(const LauncherSettings& settings, int32_t mode) {
  SpeedSetting setting;
  setting.limited = mode == 1 ? settings.predlcLimit : settings.downloadLimit;
  setting.speed = mode == 1 ? settings.predlcSpeed : settings.downloadSpeed;
  return setting;
}

DownloadRecord LauncherController::GetDownloadRecord() const {
  std::lock_guard<std::mutex> hold(recordLock_);
  return downloadRecord;
}

bool LauncherController::ClearFirstInstall() {
  std::lock_guard<std::mutex> hold(recordLock_);
  const bool was = downloadRecord.firstInstall;
  downloadRecord.firstInstall = false;
  return was;
}

void LauncherController::SetDownloadStatistics(int64_t size, int64_t speed, int64_t time) {
  std::lock_guard<std::mutex> hold(recordLock_);
  downloadRecord.downloadSize = size;
  downloadRecord.downloadSpeed = speed;
  downloadRecord.downloadTime = time;
}
