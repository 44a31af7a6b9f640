// VersionStore: what the update engine knows of versions: the twelve
// version-key maps, the launcher's and the game's version texts, the
// pre-download version and the pre-download folders, with the operations
// over them (the functions of version_keys.h and pre_download_folders.h
// applied to this store's own data).
//
// The update engine owns one. The maps and the folder list belong to the
// engine thread (1); the texts are locked, so thread 0 may load the game's
// version into them too. Whoever changes a text publishes it to the windows'
// snapshot, which is all that the windows and the tracking reports read of
// versions: the store does not know the snapshot.
#ifndef UPDATE_VERSIONS_VERSION_STORE_H_
#define UPDATE_VERSIONS_VERSION_STORE_H_

#include <map>
#include <string>
#include <vector>

#include "base/synchronization/locked_string.h"
#include "update/versions/version_map.h"

class VersionStore {
 public:
  VersionStore() = default;
  VersionStore(const VersionStore&) = delete;
  VersionStore& operator=(const VersionStore&) = delete;

  // Thread 1, at its start: every key's map empty, the pre-download folders
  // listed, the launcher's and the game's versions of `game_path` loaded.
  void Reset(const std::wstring& game_path);
  // Thread 1, at its end: the keys' maps erased.
  void Clear();

  // Makes the key's map exist and be empty; returns it. Thread 1.
  VersionMap& ResetVersionMap(const std::string& key);
  // The launcher's version from its map in the working folder.
  void LoadLauncherVersion();
  // The game's local, remote and shown versions from the game folder.
  void LoadGameVersion(const std::wstring& game_path);
  // Both game versions known and different.
  bool GameVersionChanged() const;
  // The game folder's map into the local game key's map. Thread 1.
  bool LoadLocalGameVersionMap(const std::wstring& game_path);
  // The pre-download's state (GetPreDownloadStatus of pre_download_folders.h)
  // over the listed folders. Thread 1.
  int GetPreDownloadStatus();
  // Drops the folders of versions not above the installed game. Thread 1.
  int PrunePreDownloads();

  // Thread 1 only.
  std::map<std::string, VersionMap> maps;
  std::vector<std::string> preDownloadFolders;

  LockedStringA launcherVersion{"1.0.0"};
  LockedStringA localGameVersion;
  LockedStringA downloadingVersion;
  LockedStringA displayGameVersion;
  LockedStringA remoteGameVersion;
  LockedStringA preDownloadVersion;
};

#endif  // UPDATE_VERSIONS_VERSION_STORE_H_
