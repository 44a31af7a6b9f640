/*
 * Each sender first gathers every record input afresh, then builds one record and hands it to the
 * download manager. Most records go through QueueReport, whose last argument chooses between
 * queueing and sending at once; activity queries go through PostReport to the attribution URL.
 * Inputs come from three places: the controller's settings copy and published snapshot, the
 * engine's speed statistics, and the machine itself (registry, locale, drive space, clock, and
 * whether the game's named mutex exists).
 */
#include "app/tracking/tracking_senders.h"

#include <windows.h>

#include <ctime>

#include "app/controller/launcher_controller.h"
#include "app/util/machine_id.h"
#include "app/util/registry_util.h"
#include "app/util/system_util.h"
#include "base/file/path_util.h"
#include "base/util/text_convert.h"
#include "update/download/download_manager.h"

namespace {

const wchar_t kCryptographyKey[] = L"SOFTWARE\\Microsoft\\Cryptography\\";
const wchar_t kWindowsKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\";
const wchar_t kGameMutex[] = L"_Tolm_Instance_";

// PROVISIONAL: the UI framework's current language code once the framework
// lands; it starts with the settings' code, which stands in until then.
std::string UiLanguageCode(const LauncherSettings& settings) {
  // Gives the same code as the language field, so both fields carry the settings' language for
  // now.
  return settings.languageCode.Get();
}

// PROVISIONAL: IsGameRunning once the game control lands: the game holds its
// single-instance mutex while it runs.
bool GameRunning() {
  // The handle is opened only to learn whether the mutex exists, and is closed at once. Any
  // failure to open it is reported as the game not running.
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, kGameMutex);
  if (mutex == nullptr) return false;
  CloseHandle(mutex);
  return true;
}

}  // namespace

TrackingInputs GatherTrackingInputs(LauncherController* controller, DownloadManager* engine) {
  // The settings' own thread may be changing them.
  const LauncherSettings settings = controller->GetSettings();
  TrackingInputs in;
  in.install_package_type = controller->GetInstallPackageType();
  in.machine_id = GetMachineId();
  in.machine_guid = ReadRegistryString(kCryptographyKey, "MachineGuid");
  in.gid = controller->GetGid();
  in.language = settings.languageCode.Get();
  // The versions as the engine last published them.
  const std::shared_ptr<const LauncherController::Snapshot> published = controller->GetSnapshot();
  in.local_game_version = published->localGameVersion;
  in.remote_game_version = published->remoteGameVersion;
  in.downloading_version = published->downloadingVersion;
  in.pre_download_version = published->preDownloadVersion;
  in.public_address = controller->GetPublicAddress();
  in.cpu = GetCpuName();
  in.windows_version = GetWindowsVersion();
  wchar_t country[260] = {};
  // LOCALE_SISO3166CTRYNAME gives the system's ISO 3166 country code. When the call fails,
  // country_known stays false and country keeps its default.
  if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_SISO3166CTRYNAME, country, 260) > 0) {
    in.country_known = true;
    in.country = base::WideToUtf8(country);
  }
  // Date and time come from the UTC clock, and created_at from time(), in seconds since the epoch.
  GetUtcDateTime(&in.event_date, &in.event_time);
  in.created_at = static_cast<int64_t>(time(nullptr));
  // The lowest and highest download speeds and the location of the lowest, as the download manager
  // has recorded them.
  in.lowest_speed = engine->lowest_speed();
  in.highest_speed = engine->highest_speed();
  in.lowest_speed_location = engine->lowest_speed_location();
  const std::wstring game_path = settings.gamePath.Get();
  in.game_path = base::WideToUtf8(game_path.c_str());  // up to a zero, as the settings hold it
  // The launcher's own folder, absolute, with its trailing separator.
  in.launcher_folder = base::WideToUtf8(base::GetModuleDirectory());
  in.download_speed_setting = settings.downloadSpeed;
  in.system_language = UiLanguageCode(settings);
  in.product_name = ReadRegistryString(kWindowsKey, "ProductName");
  // Only the free space is used; total is filled in by the call but not recorded.
  uint64_t total = 0, available = 0;
  // A drive that cannot be asked reports no free space.
  if (GetDriveSpaceW(game_path, &total, &available)) in.left_capacity = available;
  in.game_running = GameRunning();
  return in;
}

void SendUiClickRecord(LauncherController* controller, DownloadManager* engine,
                       const std::string& uitype, const std::string& action) {
  const TrackingInputs in = GatherTrackingInputs(controller, engine);
  // false queues the record for the download manager's idle tick.
  engine->QueueReport(BuildUiClickRecord(in, uitype, action), engine->tracking_url(), false);
}

void SendLauncherDetailRecord(LauncherController* controller, DownloadManager* engine,
                              const std::string& action_id, const std::string& speed,
                              const std::string& size, const std::string& download_time) {
  const TrackingInputs in = GatherTrackingInputs(controller, engine);
  // true sends the record at once.
  engine->QueueReport(BuildLauncherDetailRecord(in, action_id, speed, size, download_time),
                      engine->tracking_url(), true);
}

void SendActivityQuery(LauncherController* controller, DownloadManager* engine,
                       const std::string& event_name, const std::string& value1,
                       const std::string& value2, const std::string& value3) {
  const TrackingInputs in = GatherTrackingInputs(controller, engine);
  // A GET of the attribution URL with the built query; nothing is queued.
  engine->PostReport(BuildActivityQuery(in, event_name, value1, value2, value3),
                     engine->attribution_url());
}

void SendLauncherStepRecord(LauncherController* controller, DownloadManager* engine,
                            const std::string& print_info, const std::string& speed,
                            const std::string& size, const std::string& action_type,
                            const std::string& step, bool immediate) {
  const TrackingInputs in = GatherTrackingInputs(controller, engine);
  // The caller's immediate flag chooses between queueing the record and sending it at once.
  engine->QueueReport(BuildLauncherStepRecord(in, print_info, speed, size, action_type, step),
                      engine->tracking_url(), immediate);
}

void SendSettingChangeRecord(LauncherController* controller, DownloadManager* engine,
                             const std::string& autostart, const std::string& close,
                             int32_t install_speed_limit, int32_t pre_install_speed_limit) {
  const TrackingInputs in = GatherTrackingInputs(controller, engine);
  // Queued, like the UI click record.
  engine->QueueReport(BuildSettingChangeRecord(in, autostart, close, install_speed_limit,
                                               pre_install_speed_limit),
                      engine->tracking_url(), false);
}
