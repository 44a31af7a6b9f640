/*
 * Applies the stateless version-key and pre-download functions to this store's maps, folder list
 * and locked version texts. Reset runs on the misc thread before the maps are used. It empties
 * every key's map, lists the pre-download folders, then loads the launcher's and the game's
 * versions. Clear erases the same keys.
 */
#include "update/versions/version_store.h"

#include "base/thread/thread_checker.h"
#include "base/thread/thread_registry.h"
#include "update/versions/pre_download_folders.h"
#include "update/versions/version_keys.h"

void VersionStore::Reset(const std::wstring& game_path) {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  for (const char* key : kVersionKeys) ResetVersionMap(key);
  preDownloadFolders = ListPreDownloadFolders(PreDownloadRoot());
  LoadLauncherVersion();
  LoadGameVersion(game_path);
}

void VersionStore::Clear() {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  for (const char* key : kVersionKeys) maps.erase(key);
}

VersionMap& VersionStore::ResetVersionMap(const std::string& key) {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  return ::ResetVersionMap(&maps, key);
}

// There is no thread check here or in LoadGameVersion: these only assign the locked texts, so
// another thread may call them.
void VersionStore::LoadLauncherVersion() { launcherVersion = ::LoadLauncherVersion(); }

void VersionStore::LoadGameVersion(const std::wstring& game_path) {
  // The three texts are stored one by one, so a reader may briefly see the new local version
  // beside the old remote one.
  GameVersions versions = ::LoadGameVersion(game_path);
  localGameVersion = versions.local;
  remoteGameVersion = versions.remote;
  displayGameVersion = versions.display;
}

bool VersionStore::GameVersionChanged() const {
  return ::GameVersionChanged(localGameVersion.Get(), remoteGameVersion.Get());
}

bool VersionStore::LoadLocalGameVersionMap(const std::wstring& game_path) {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  // The callers act on false alone; the reason still needs a place to go.
  std::string error;
  // operator[] creates the key's map again if Clear erased it, and the callee empties it before
  // reading.
  return ::LoadLocalGameVersionMap(game_path, &maps[kLocalGameVersionKey], &error);
}

int VersionStore::GetPreDownloadStatus() {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  return ::GetPreDownloadStatus(PreDownloadRoot(), preDownloadVersion.Get(), preDownloadFolders,
                                &maps[kLocalPreDownloadVersionKey]);
}

int VersionStore::PrunePreDownloads() {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  // The folder list is passed by pointer, so the folders that are pruned leave this store's list
  // too.
  return ::PrunePreDownloads(PreDownloadRoot(), localGameVersion.Get(), &preDownloadFolders);
}
