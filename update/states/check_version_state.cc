#include "update/states/check_version_state.h"

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <vector>

#include "update/states/update_engine.h"
#include "app/controller/launcher_messages.h"
#include "app/util/file_util.h"
#include "base/util/text_convert.h"
#include "update/states/apply_update_state.h"
#include "base/thread/thread_registry.h"
#include "update/states/request_remote_state.h"
#include "update/states/successor_states.h"
#include "update/versions/file_list.h"
#include "update/versions/version_keys.h"
#include "update/versions/version_map.h"

namespace {

const char kSkinArchive[] = "resources.zip";

std::wstring MapPath(UpdateEngine& engine, int32_t pass) {
  if (pass == 0) return NormalizePathW(GetBaseFolderW(), true) + L"launcher_version_map.txt";
  const std::wstring game = engine.GetSettings().gamePath.Get();
  return NormalizePathW(game, true) + L"version_map.txt";
}

// Whether the staging folder holds anything of the file at `staged` (its
// staging path): the file, its patch, a part or a resume record of either.
bool HasStagedCopy(const std::wstring& staged) {
  for (const wchar_t* kind : {L"", L".patch", L".cvdiff"}) {
    for (const wchar_t* suffix : {L"", L".cfg", L".part"}) {
      if (GetFileAttributesW((staged + kind + suffix).c_str()) != INVALID_FILE_ATTRIBUTES) {
        return true;
      }
    }
  }
  return false;
}

bool FileExistsW(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

base::FilePath ApplyListPath() {
  return base::FilePath(GetUpdateFolder()).Append(L"apply_list.txt");
}

std::unique_ptr<State> MakeFetchingState(UpdateEngine& engine, int32_t pass, bool enter_game,
                                         const std::string& version) {
  const bool patches = engine.patch_option() > 0 && !version.empty();
  return MakeStateOfPass(patches ? kRequestPatchState : kDownloadFilesState, pass, enter_game);
}

void CheckVersionState::Enter(State*) {
  engine().NotifyMainWindow(MsgRefreshVersion, 0, 0);
  local_key_ = pass == 0 ? kLocalLauncherVersionKey : kLocalGameVersionKey;
  remote_key_ = pass == 0 ? kRemoteLauncherVersionKey : kRemoteGameVersionKey;
  update_key_ = pass == 0 ? kUpdateLauncherVersionKey : kUpdateGameVersionKey;
  tmp_map_path_ = TemporaryMapPath(engine(), pass);
  map_path_ = MapPath(engine(), pass);
  delete_list_.clear();
  VersionMap& update = engine().versions().ResetVersionMap(update_key_);
  DiffVersionMaps(&engine().versions().maps[local_key_], engine().versions().maps[remote_key_],
                  &update, &delete_list_);
  engine().NotifyMainWindow(MsgCheckProgress, 0, 100);
  result = 1;
}

void CheckVersionState::Exit(State*) { delete_list_.clear(); }

void CheckVersionState::Update() {
  if (result == 0) return;
  DropAppliedFiles();
  if (pass == 0) DropSkinArchive();
  if (!engine().versions().maps[update_key_].empty()) {
    StartFetching();
  } else {
    FinishWithoutFetching();
  }
}

void CheckVersionState::DropAppliedFiles() {
  VersionMap& update = engine().versions().maps[update_key_];
  // An apply cut short before it wrote a list (it writes none while the list
  // would be empty) leaves only the pass's temporary map behind.
  bool cut_short = engine().update_unfinished();
  const base::FilePath path = ApplyListPath();
  FileList applied;
  if (pass != 0 && ReadFileList(path, &applied)) {
    if (applied.version != engine().versions().remoteGameVersion.Get()) {
      DeleteFileW(path.c_str());
    } else {
      for (const std::string& file : applied.files) update.erase(file);
      cut_short = true;
    }
  }
  if (cut_short) DropMovedFiles(&update);
}

void CheckVersionState::DropMovedFiles(VersionMap* update) {
  // Every file the cut-short apply had not yet put in place still has
  // something staged (itself, its patch, a part or a resume record). One with
  // nothing staged was put in place, or never fetched: it is left out when
  // its copy (and the game's alias of it) holds the new bytes. Only those
  // files are read.
  const std::wstring staging = NormalizePathW(GetUpdateFolder(), true);
  const std::wstring base = NormalizePathW(
      pass == 0 ? std::wstring(GetBaseFolderW()) : engine().GetSettings().gamePath.Get(), true);
  std::map<std::wstring, std::wstring> aliases;
  if (pass != 0) aliases = engine().GetFileAliases();
  for (auto it = update->begin(); it != update->end();) {
    // A key ends at its first zero.
    const std::wstring name = base::Utf8ToWide(it->first.c_str());
    const base::FilePath copy(base + name);
    bool moved = !HasStagedCopy(staging + name) && FileHoldsEntry(copy, it->second);
    auto alias = aliases.find(name);
    if (moved && alias != aliases.end()) {
      // Cut short between the move and the alias's copy: the apply's last
      // step for the file is done here.
      const base::FilePath alias_copy(base + alias->second);
      moved = FileHoldsEntry(alias_copy, it->second) || CopyIntoPlace(copy, alias_copy);
    }
    it = moved ? update->erase(it) : std::next(it);
  }
}

void CheckVersionState::DropSkinArchive() {
  auto found = std::find(delete_list_.begin(), delete_list_.end(), kSkinArchive);
  if (found == delete_list_.end()) return;
  delete_list_.erase(found);
  const base::FilePath archive = base::FilePath(GetBaseFolderW()).AppendUtf8(kSkinArchive);
  if (GetFileAttributesW(archive.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  DeleteFileW(archive.c_str());
  engine().MarkResourcesRemoved();
}

void CheckVersionState::StartFetching() {
  const std::string version = pass != 0 ? engine().versions().localGameVersion.Get()
                                        : engine().versions().launcherVersion.Get();
  engine().versions().ResetVersionMap(pass != 0 ? kGamePatchVersionKey : kLauncherPatchVersionKey);
  if (pass != 0) {
    // The answer comes on the UI thread; the work it starts runs here, after
    // the ExceptionState below, which it replaces.
    auto resume = [engine = &engine(), version, enter_game = enterGameAfter](int answer) {
      if (answer == 0) return;
      base::ThreadRegistry::Post(base::kMiscThreadId, [engine, version, enter_game] {
        engine->ClearErrorShown();
        engine->SetState(MakeFetchingState(*engine, 1, enter_game, version));
      });
    };
    if (!engine().CheckUpdateDiskSpace(resume)) {
      // The question is the pass's only message: no retry, nothing shown.
      engine().SetState(MakeFailureSuccessor(*this, /*offer_retry=*/false));
      return;
    }
  }
  engine().SetState(MakeFetchingState(engine(), pass, enterGameAfter, version));
}

void CheckVersionState::FinishWithoutFetching() {
  if (FileExistsW(tmp_map_path_)) {
    // The temporary map stays when it cannot be promoted: the next start
    // then finds an unfinished update instead of a map that lost its copy.
    if (CopyFileW(tmp_map_path_.c_str(), map_path_.c_str(), FALSE)) {
      DeleteFileW(tmp_map_path_.c_str());
    }
    if (pass != 0) {
      engine().LoadGameVersion();
      DeleteFileW(ApplyListPath().c_str());
    } else {
      engine().LoadLauncherVersion();
    }
  }
  // The game holds the served version: whatever a cut-short apply left
  // staged for it is of no more use.
  if (pass != 0) {
    DeleteGameLeftovers(engine().versions().maps[remote_key_],
                        engine().versions().maps[kRemoteLauncherVersionKey]);
  }
  DeleteInterruptedWritesOfPass(engine(), pass);
  if (engine().IsResourceReloadPending()) {
    result = 0;
    engine().ReloadResources([engine = &engine(), enter_game = enterGameAfter] {
      engine->SetState(MakeStateOfPass(kEnterGameState, 1, enter_game));
    });
    return;
  }
  engine().SetState(MakeStateOfPass(kEnterGameState, 1, enterGameAfter));
}
