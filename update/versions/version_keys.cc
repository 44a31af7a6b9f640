/*
 * Names the twelve version-map keys and the map files. Loads the launcher's version, the game's
 * version and the game's version map from files under their folders, and decides whether the
 * game's local and remote versions differ.
 */
#include "update/versions/version_keys.h"

#include "app/util/file_util.h"
#include "base/util/text_convert.h"
#include "update/versions/version_text.h"

const char kLocalLauncherVersionKey[] = "_local_launcher_version_";
const char kRemoteLauncherVersionKey[] = "_remote_launcher_version_";
const char kUpdateLauncherVersionKey[] = "_update_launcher_version_";
const char kLauncherPatchVersionKey[] = "_launcher_patch_version_";
const char kLocalGameVersionKey[] = "_local_game_version_";
const char kRemoteGameVersionKey[] = "_remote_game_version_";
const char kUpdateGameVersionKey[] = "_update_game_version_";
const char kGamePatchVersionKey[] = "_game_patch_version_";
const char kLocalPreDownloadVersionKey[] = "_local_predownload_version_";
const char kRemotePreDownloadVersionKey[] = "_remote_predownload_version_";
const char kUpdatePreDownloadVersionKey[] = "_update_predownload_version_";
const char kPreDownloadPatchVersionKey[] = "_predownload_patch_version_";

// The array is grouped as launcher, game, pre-download, with each group ordered patch, local,
// remote, update.
const char* const kVersionKeys[12] = {
    kLauncherPatchVersionKey,     kLocalLauncherVersionKey,     kRemoteLauncherVersionKey,
    kUpdateLauncherVersionKey,    kGamePatchVersionKey,         kLocalGameVersionKey,
    kRemoteGameVersionKey,        kUpdateGameVersionKey,        kPreDownloadPatchVersionKey,
    kLocalPreDownloadVersionKey,  kRemotePreDownloadVersionKey, kUpdatePreDownloadVersionKey,
};

const char kLauncherVersionMapFile[] = "launcher_version_map.txt";
const char kGameVersionMapFile[] = "version_map.txt";
const char kPreDownloadVersionMapFile[] = "predownload_version_map.txt";
const char kTempPreDownloadVersionMapFile[] = "tmp_predownload_version_map.txt";

VersionMap& ResetVersionMap(VersionMaps* maps, const std::string& key) {
  // operator[] creates the entry if it is missing, so the returned reference is always valid while
  // the entry stays in `maps`.
  VersionMap& map = (*maps)[key];
  map.clear();
  return map;
}

std::string LoadLauncherVersion() {
  std::string version;
  // The launcher's map is read from the working folder and passes "1.0.0" where the game's read
  // passes an empty string.
  ReadVersionFromFile(NormalizePathW(L".", true) + base::Utf8ToWide(kLauncherVersionMapFile),
                      &version, "1.0.0");
  return version;
}

GameVersions LoadGameVersion(const std::wstring& game_path) {
  GameVersions versions;
  ReadVersionFromFile(NormalizePathW(game_path, true) + base::Utf8ToWide(kGameVersionMapFile),
                      &versions.local, std::string());
  // Remote starts equal to local, so GameVersionChanged reports no change until a remote value is
  // stored.
  versions.remote = versions.local;
  // The display text is formatted only from a non-empty local version.
  if (!versions.local.empty()) FormatGameVersion(versions.local, &versions.display);
  return versions;
}

bool GameVersionChanged(const std::string& local, const std::string& remote) {
  // Example: "1.2.3" and "" gives false; "1.2.3" and "1.2.4" gives true.
  return !local.empty() && !remote.empty() && local != remote;
}

bool LoadLocalGameVersionMap(const std::wstring& game_path, VersionMap* map, std::string* error) {
  return LoadVersionMapFile(NormalizePathW(game_path, true) + base::Utf8ToWide(kGameVersionMapFile),
                            map, error);
}
