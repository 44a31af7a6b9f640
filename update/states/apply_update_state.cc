#include "update/states/apply_update_state.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "update/states/update_engine.h"
#include "app/controller/launcher_messages.h"
#include "app/util/file_util.h"
#include "app/util/md5_context.h"
#include "app/util/self_replacement.h"
#include "base/util/text_convert.h"
#include "update/download/download_manager.h"
#include "update/patch/patch_cancel_flag.h"
#include "update/patch/patch_status.h"
#include "update/states/download_files_state.h"
#include "update/states/patch_suffix_mode.h"
#include "update/states/state_clock.h"
#include "update/states/state_routing.h"
#include "update/states/successor_states.h"
#include "update/versions/version_keys.h"

namespace {

constexpr char kApplyListName[] = "apply_list.txt";
constexpr int kInMemoryPatchFailure = 10000;
constexpr char kApplyFailed[] = "Apply Failed";

// ".\update"; its lists and the staged files lie in it.
base::FilePath UpdateFolder() { return base::FilePath(GetUpdateFolder()); }

bool FileExists(const base::FilePath& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void CreateFolderOf(const base::FilePath& file) {
  const base::FilePath folder = file.DirName();
  if (!folder.empty() && !IsDirectoryW(folder)) CreateDirectoriesW(folder);
}

bool IsStagedFont(const std::string& path) {
  const size_t at = path.find(".ttf");
  return at != std::string::npos && at + 4 == path.size();
}

void Trace(UpdateEngine& engine, const std::string& line) {
  engine.downloads()->AppendTrace(line + "\n");
}

// Puts the file's bytes on the disk: a map that names a file is written only
// once the file itself would survive a power cut.
bool FlushFile(const base::FilePath& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool flushed = FlushFileBuffers(file) != FALSE;
  CloseHandle(file);
  return flushed;
}

void AddOnce(const std::string& path, std::vector<std::string>* names) {
  if (std::find(names->begin(), names->end(), path) == names->end()) names->push_back(path);
}

bool IsStagedCef(const std::string& path) { return path.compare(0, 3, "cef") == 0; }

}  // namespace

// The files of one staged list (`list_name`) that still wait in "update":
// those the list names, and, should the list be lost, those of the local
// launcher map whose staged copy has the map's size. A file this pass
// updates anew is left to the pass.
void ApplyUpdateState::CarryWaitingFiles(const char* list_name, const VersionMap& update_map,
                                         std::vector<std::string>* names) {
  names->clear();
  const bool fonts = std::string(list_name) == kStagedFontListName;
  std::vector<std::string> listed;
  ReadJsonFileList(UpdateFolder().AppendUtf8(list_name), &listed);
  VersionMap local;
  std::string error;
  LoadVersionMapFile(NormalizePathW(GetBaseFolderW(), true) + L"launcher_version_map.txt", &local,
                     &error);
  for (const auto& entry : local) {
    if (fonts ? !IsStagedFont(entry.first) : !IsStagedCef(entry.first)) continue;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(StagedPath(entry.first).c_str(), GetFileExInfoStandard, &data)) {
      continue;
    }
    const int64_t size = (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    if (size == entry.second.size) AddOnce(entry.first, &listed);
  }
  for (const std::string& path : listed) {
    if (update_map.count(path) || !IsSafeRelativePath(path)) continue;
    if (FileExists(StagedPath(path))) AddOnce(path, names);
  }
}

void DeleteInterruptedWritesOfPass(UpdateEngine& engine, int32_t pass) {
  const base::FilePath update = UpdateFolder();
  std::vector<base::FilePath> written;
  if (pass == 0) {
    const base::FilePath base(GetBaseFolderW());
    written = {base.Append(L"launcher_version_map.txt"),
               base.Append(L"tmp_launcher_version_map.txt"),
               update.AppendUtf8(kStagedCefListName), update.AppendUtf8(kStagedFontListName)};
  } else {
    const base::FilePath game(engine.GetSettings().gamePath.Get());
    written = {game.Append(L"version_map.txt"), game.Append(L"tmp_version_map.txt"),
               update.AppendUtf8(kApplyListName)};
  }
  for (const base::FilePath& path : written) DeleteUnfinishedWrites(path);
}

void DeleteGameLeftovers(const VersionMap& game_map, const VersionMap& launcher_map) {
  const std::wstring update = NormalizePathW(GetUpdateFolder(), false);
  std::vector<base::FilePath> files;
  if (ListFiles(base::FilePath(update), &files, {"predownload"}) < 0) return;
  // What staging and patching add to a game file's name.
  static const char* const kSuffixes[] = {".cfg.writing", ".cfg", ".part", ".patch", ".cvdiff"};
  for (const base::FilePath& file : files) {
    // The map's key: UTF-8 with "/" between folders.
    std::string name = base::WideToUtf8(file.value().substr(update.size() + 1));
    std::replace(name.begin(), name.end(), '\\', '/');
    // Suffixes stack up: "X.patch.cfg.writing" is a record of X's patch.
    for (bool stripped = true; stripped && !game_map.count(name);) {
      stripped = false;
      for (const char* suffix : kSuffixes) {
        const size_t length = strlen(suffix);
        if (name.size() > length && name.compare(name.size() - length, length, suffix) == 0) {
          name.resize(name.size() - length);
          stripped = true;
          break;
        }
      }
    }
    if (!game_map.count(name) || launcher_map.count(name)) continue;
    DeleteFileW(file.c_str());
  }
  // Also the folders an earlier apply emptied by moving their files out.
  RemoveEmptySubfolders(base::FilePath(update), {"predownload"});
}

bool CopyIntoPlace(const base::FilePath& from, const base::FilePath& to) {
  return CopyFileW(from.c_str(), to.c_str(), FALSE) && FlushFile(to);
}

bool ApplyUpdateState::PromoteMap(const base::FilePath& tmp_map, const base::FilePath& map) {
  std::string text;
  if (!ReadFileTextW(tmp_map, &text) || !WriteFileTextW(map, text)) return false;
  DeleteFileW(tmp_map.c_str());
  return true;
}

// The download engine fetched the file into the same path.
base::FilePath ApplyUpdateState::StagedPath(const std::string& path) const {
  return StagedFilePath(path);
}

base::FilePath ApplyUpdateState::TargetPath(const std::string& path) const {
  const base::FilePath base(pass == 0 ? std::wstring(GetBaseFolderW()) : gameFolder_);
  return base.AppendUtf8(path);
}

base::FilePath ApplyUpdateState::PatchPath(const std::string& path) const {
  return StagedPath(path).AddSuffix(PatchSuffix());
}

const VersionMapEntry* ApplyUpdateState::Expected(const std::string& path) const {
  const VersionMap& update =
      engine().versions().maps[pass == 0 ? kUpdateLauncherVersionKey : kUpdateGameVersionKey];
  auto found = update.find(path);
  return found == update.end() ? nullptr : &found->second;
}

void ApplyUpdateState::Enter(State*) {
  engine().NotifyMainWindow(MsgRefreshVersion, 0, 0);
  result = 0;
  failureCode_ = 0;
  PatchCancelFlag = false;
  gameFolder_ = engine().GetSettings().gamePath.Get();
  if (pass == 0) {
    ApplyLauncherUpdate();
    return;
  }
  const base::FilePath list_path = UpdateFolder().AppendUtf8(kApplyListName);
  const std::string version = engine().versions().remoteGameVersion.Get();
  if (ReadFileList(list_path, &applyList) && applyList.version != version) {
    applyList.files.clear();
  }
  applyList.version = version;
  // Written before the first file moves when it names files already (an
  // empty list is not written). Either way the next version check finds
  // what a cut-short batch moved in before the list heard of it: nothing of
  // it is staged any more and its copy holds the new bytes (see
  // CheckVersionState).
  WriteFileList(list_path, applyList);
  pending.clear();
  for (const auto& entry : engine().versions().maps[kUpdateGameVersionKey]) {
    // The launcher's own executable is never the game's.
    if (entry.first != "launcher.exe") pending.push_back(entry.first);
  }
  total = static_cast<int32_t>(pending.size());
  failed.clear();
  engine().NotifyMainWindow(MsgCheckProgress, 0, 0);
}

void ApplyUpdateState::Exit(State*) {
  total = 0;
  pending.clear();
}

void ApplyUpdateState::Update() {
  if (pass != 0) {
    if (result == 0) {
      ApplyGameBatch();
      return;
    }
    if (result > 0) {
      engine().SetState(MakeSuccessor(kEnterGameState, *this));
    } else {
      engine().SetState(MakeFailureSuccessor(*this));
    }
    return;
  }
  if (result == 0) {
    if (reloading_) return;
    while (!refetched_.empty()) {
      const std::string path = refetched_.front();
      refetched_.pop_front();
      ApplyLauncherFile(path);
    }
    if (refetching_.empty()) FinishLauncherPass();
    return;
  }
  if (engine().IsResourceReloadPending()) {
    result = 0;
    reloading_ = true;
    engine().ReloadResources([engine = &engine(), enter_game = enterGameAfter] {
      engine->SetState(MakeStateOfPass(kEnterGameState, 0, enter_game));
    });
    return;
  }
  engine().SetState(MakeSuccessor(kEnterGameState, *this));
}

bool ApplyUpdateState::MakePatchJob(const std::string& path, PatchJob* job) const {
  const VersionMapEntry* expected = Expected(path);
  if (!expected) return false;
  job->old_path = TargetPath(path);
  if (pass != 0) {
    const std::map<std::wstring, std::wstring> aliases = engine().GetFileAliases();
    auto alias = aliases.find(base::Utf8ToWide(path));
    if (alias != aliases.end()) job->old_path = base::FilePath(gameFolder_).Append(alias->second);
  }
  job->new_path = StagedPath(path);
  job->patch_path = PatchPath(path);
  job->expected.md5 = expected->md5;
  job->expected.size = expected->size;
  job->in_memory = engine().patch_option() == 1;
  return true;
}

void ApplyUpdateState::PatchGroup(const std::vector<std::string>& paths) {
  const VersionMap& patches = engine().versions().maps[kGamePatchVersionKey];
  std::vector<std::string> names;
  std::vector<PatchJob> jobs;
  for (const std::string& path : paths) {
    PatchJob job;
    if (!patching_ || !patches.count(path) || whole_.count(path) || grouped_.count(path) ||
        !MakePatchJob(path, &job)) {
      continue;
    }
    CreateFolderOf(TargetPath(path));
    names.push_back(path);
    jobs.push_back(std::move(job));
  }
  if (jobs.size() < 2) return;  // nothing to gain: PatchOne patches it
  PatchBatch(PatchBatch::DefaultWorkers()).Run(&jobs);
  for (size_t i = 0; i < jobs.size(); ++i) grouped_[names[i]] = std::move(jobs[i]);
}

ApplyUpdateState::Outcome ApplyUpdateState::PatchOne(const std::string& path,
                                                     const VersionMap&, bool* in_place) {
  const VersionMapEntry* expected = Expected(path);
  const base::FilePath staged = StagedPath(path);
  const base::FilePath target = TargetPath(path);
  const base::FilePath patch = PatchPath(path);
  PatchJob job;
  auto grouped = grouped_.find(path);
  if (grouped != grouped_.end()) {
    job = std::move(grouped->second);
    grouped_.erase(grouped);
  } else if (MakePatchJob(path, &job)) {
    std::vector<PatchJob> one(1, std::move(job));
    PatchBatch(1).Run(&one);
    job = std::move(one[0]);
  } else {
    job.status = PatchFailure(kPatchWrongResult);
  }
  // The applier put the staged file in place only if it holds the map's
  // bytes (digested as they were written).
  if (job.status.ok()) return Outcome::kApplied;
  const int code = job.in_memory ? kInMemoryPatchFailure : job.status.code();
  DeleteFileW(staged.c_str());
  // Cut short after its move last time: the target is already the new file,
  // which is why the patch no longer fits it.
  if (expected && FileHoldsEntry(target, *expected)) {
    DeleteFileW(patch.c_str());
    *in_place = true;
    return Outcome::kApplied;
  }
  Trace(engine(), "apply: patch of " + path + " failed (" + job.status.ToString() +
                      "), fetching it whole");
  DeleteFileW(patch.c_str());
  patchCodes_[path] = code;
  Refetch(path);
  return Outcome::kRefetching;
}

void ApplyUpdateState::Refetch(const std::string& path) {
  const VersionMapEntry* expected = Expected(path);
  DownloadManager* downloads = engine().downloads();
  refetching_.insert(path);
  whole_.insert(path);
  downloads->set_active_servers(downloads->download_servers());
  // May answer at once (no servers, or the file is already whole).
  downloads->DownloadFile(path, StagedPath(path), expected ? expected->md5 : std::string(),
                          expected ? expected->size : 0, OnDownloadFileDone, OnDownloadSpeed,
                          kApplyUpdateState, 0, 0);
}

void ApplyUpdateState::OnDownloadFinished(const std::string& url, const base::Status& status) {
  auto found = refetching_.find(url);
  if (found == refetching_.end()) return;
  refetching_.erase(found);
  if (status.ok()) {
    refetched_.push_back(url);
    return;
  }
  const int code = status.code();
  auto patch_code = patchCodes_.find(url);
  const std::string entry =
      url + " (" + std::to_string(patch_code == patchCodes_.end() ? code : patch_code->second) + ")";
  if (pass == 0) {
    failureText_ += " " + entry;
  } else {
    failed.push_back(entry);
  }
  // A whole file that could not be written or found no room is this
  // machine's failure; others are the connection's.
  if (failureCode_ == 0 && (code == kDownloadWriteFailed || code == kDownloadNoRoom)) {
    failureCode_ = code;
  }
}

ApplyUpdateState::Outcome ApplyUpdateState::FailLocally(const std::string& path) {
  if (pass == 0) {
    failureText_ += " " + path;
  } else {
    failed.push_back(path);
  }
  failureCode_ = kDownloadWriteFailed;
  return Outcome::kFailed;
}

void ApplyUpdateState::ApplyLauncherUpdate() {
  // What an earlier pass staged and the replacement has not yet put in place
  // stays listed: the local map names those files' new digests already, so
  // no pass would fetch them again.
  const VersionMap& update_map = engine().versions().maps[kUpdateLauncherVersionKey];
  CarryWaitingFiles(kStagedCefListName, update_map, &cefFiles_);
  CarryWaitingFiles(kStagedFontListName, update_map, &fontFiles_);
  carriedCef_ = cefFiles_.size();
  carriedFonts_ = fontFiles_.size();
  engine().ClearStagedReplacement();
  DeleteFileW(UpdateFolder().AppendUtf8(kStagedCefListName).c_str());
  DeleteFileW(UpdateFolder().AppendUtf8(kStagedFontListName).c_str());
  usedPatches_.clear();
  failureText_.clear();
  patching_ =
      engine().patch_option() > 0 && !engine().versions().maps[kLauncherPatchVersionKey].empty();
  for (const auto& entry : engine().versions().maps[kUpdateLauncherVersionKey]) {
    ApplyLauncherFile(entry.first);
  }
  if (refetching_.empty() && refetched_.empty()) FinishLauncherPass();
}

ApplyUpdateState::Outcome ApplyUpdateState::ApplyLauncherFile(const std::string& path) {
  const VersionMap& patches = engine().versions().maps[kLauncherPatchVersionKey];
  const base::FilePath target = TargetPath(path);
  const base::FilePath staged = StagedPath(path);
  CreateFolderOf(target);
  bool in_place = false;
  if (patching_ && patches.count(path) && !whole_.count(path)) {
    Outcome outcome = PatchOne(path, patches, &in_place);
    if (outcome != Outcome::kApplied) return outcome;
    if (!in_place && !FlushFile(staged)) return FailLocally(path);
    // Deleted only once the whole pass has succeeded.
    usedPatches_.push_back(PatchPath(path));
  }
  const VersionMapEntry* expected = Expected(path);
  // Nothing staged but the target already right: this file was done before.
  if (!in_place && !FileExists(staged) && expected && FileHoldsEntry(target, *expected)) {
    in_place = true;
  }
  if (in_place) return Outcome::kApplied;
  if (path == "launcher.exe") {
    launcherStaged_ = true;
    return Outcome::kApplied;
  }
  if (IsStagedCef(path)) {
    AddOnce(path, &cefFiles_);
    return Outcome::kApplied;
  }
  if (IsStagedFont(path)) {
    AddOnce(path, &fontFiles_);
    return Outcome::kApplied;
  }
  if (!CopyIntoPlace(staged, target)) return FailLocally(path);
  DeleteFileW(staged.c_str());
  if (path == "resources.zip") engine().MarkResourcesReplaced();
  return Outcome::kApplied;
}

void ApplyUpdateState::FinishLauncherPass() {
  const base::FilePath cef_list = UpdateFolder().AppendUtf8(kStagedCefListName);
  const base::FilePath font_list = UpdateFolder().AppendUtf8(kStagedFontListName);
  // The lists go first: a pass cut short before its map is promoted runs
  // again and writes them again, while a promoted map with no list would
  // strand the staged files.
  if (failureText_.empty() && !cefFiles_.empty() &&
      !WriteJsonFileList(cef_list, cefFiles_)) {
    FailLocally(kStagedCefListName);
  }
  if (failureText_.empty() && !fontFiles_.empty() &&
      !WriteJsonFileList(font_list, fontFiles_)) {
    FailLocally(kStagedFontListName);
  }
  const base::FilePath base(GetBaseFolderW());
  if (failureText_.empty() && !PromoteMap(base.Append(L"tmp_launcher_version_map.txt"),
                                          base.Append(L"launcher_version_map.txt"))) {
    FailLocally("launcher_version_map.txt");
  }
  if (!failureText_.empty()) {
    // Staged files and patches stay for the next pass; what earlier passes
    // staged still goes in at the replacement.
    cefFiles_.resize(carriedCef_);
    fontFiles_.resize(carriedFonts_);
    if (!cefFiles_.empty() && WriteJsonFileList(cef_list, cefFiles_)) {
      engine().MarkCefFilesStaged();
    }
    if (!fontFiles_.empty() && WriteJsonFileList(font_list, fontFiles_)) {
      engine().MarkFontsStaged();
    }
    outcome = base::Status(failureCode_, kApplyFailed, failureText_);
    result = -1;
    return;
  }
  DeleteInterruptedWritesOfPass(engine(), pass);
  engine().LoadLauncherVersion();
  if (launcherStaged_) {
    engine().MarkLauncherReplaced();
    engine().set_restart_prompt_armed(true);
  }
  if (!cefFiles_.empty()) engine().MarkCefFilesStaged();
  if (!fontFiles_.empty()) engine().MarkFontsStaged();
  for (const base::FilePath& patch : usedPatches_) DeleteFileW(patch.c_str());
  result = 1;
}

void ApplyUpdateState::ApplyGameBatch() {
  const int64_t start = StateClockNow();
  const VersionMap& patches = engine().versions().maps[kGamePatchVersionKey];
  patching_ = engine().patch_option() > 0 && !patches.empty();
  // Files fetched whole go first, in the order they came.
  while (!refetched_.empty()) {
    pending.push_front(refetched_.back());
    refetched_.pop_back();
  }
  usedPatches_.clear();
  bool applied_any = false;
  while (!pending.empty()) {
    if (StateClockDue(StateClockNow(), start, kApplyBatchMs)) break;
    const std::string path = pending.front();
    // The next files are patched side by side; they are moved in one by one.
    if (!grouped_.count(path)) {
      PatchGroup(std::vector<std::string>(
          pending.begin(), pending.begin() + std::min(pending.size(), kApplyGroupSize)));
    }
    pending.pop_front();
    if (ApplyGameFile(path) != Outcome::kApplied) continue;
    applyList.files.push_back(path);
    applied_any = true;
    if (total > 0) {
      const size_t left = pending.size() + refetching_.size() + refetched_.size();
      const float done = 100.0f - static_cast<float>(left) * 100.0f / static_cast<float>(total);
      engine().NotifyMainWindow(MsgCheckProgress, 0, static_cast<LPARAM>(done));
    }
  }
  if (applied_any) {
    WriteFileList(UpdateFolder().AppendUtf8(kApplyListName), applyList);
    // Only once the list says the file is in place: a patch still lying
    // there is harmless, a file counted as done without it is not.
    for (const base::FilePath& patch : usedPatches_) DeleteFileW(patch.c_str());
  }
  if (pending.empty() && refetching_.empty() && refetched_.empty()) FinishGamePass();
}

ApplyUpdateState::Outcome ApplyUpdateState::ApplyGameFile(const std::string& path) {
  const VersionMap& patches = engine().versions().maps[kGamePatchVersionKey];
  const base::FilePath target = TargetPath(path);
  const base::FilePath staged = StagedPath(path);
  CreateFolderOf(target);
  bool in_place = false;
  const bool patched = patching_ && patches.count(path) && !whole_.count(path);
  if (patched) {
    Outcome outcome = PatchOne(path, patches, &in_place);
    if (outcome != Outcome::kApplied) return outcome;
  }
  if (!in_place && !FileExists(staged)) {
    const VersionMapEntry* expected = Expected(path);
    if (expected && FileHoldsEntry(target, *expected)) {
      in_place = true;  // moved before the pass was cut short
    } else if (!whole_.count(path)) {
      Refetch(path);
      return Outcome::kRefetching;
    } else {
      return FailLocally(path);
    }
  }
  // On the disk before it is moved in (a move carries its bytes along), so
  // the map promoted after it never names a torn file.
  if (!in_place && !FlushFile(staged)) return FailLocally(path);
  if (!in_place && !MoveFileExW(staged.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    if (!CopyIntoPlace(staged, target)) return FailLocally(path);
    DeleteFileW(staged.c_str());
  }
  const std::map<std::wstring, std::wstring> aliases = engine().GetFileAliases();
  auto alias = aliases.find(base::Utf8ToWide(path));
  if (alias != aliases.end()) {
    const base::FilePath copy = base::FilePath(gameFolder_).Append(alias->second);
    if (!CopyIntoPlace(target, copy)) return FailLocally(path);
  }
  if (patched) usedPatches_.push_back(PatchPath(path));
  return Outcome::kApplied;
}

void ApplyUpdateState::FinishGamePass() {
  if (!failed.empty()) {
    std::string files = " ";
    for (const std::string& entry : failed) files += entry + " ";
    outcome = base::Status(failureCode_, kApplyFailed, files);
    result = -1;
    return;
  }
  const base::FilePath game(gameFolder_);
  // The local map names the new version only once every file it names is
  // in place; a map that cannot be written fails the pass.
  if (!PromoteMap(game.Append(L"tmp_version_map.txt"), game.Append(L"version_map.txt"))) {
    outcome = base::Status(kDownloadWriteFailed, kApplyFailed, " version_map.txt ");
    result = -1;
    return;
  }
  // Patches of files an earlier, interrupted pass applied and listed.
  for (const std::string& path : applyList.files) DeleteFileW(PatchPath(path).c_str());
  DeleteGameLeftovers(engine().versions().maps[kRemoteGameVersionKey],
                      engine().versions().maps[kRemoteLauncherVersionKey]);
  DeleteFileW(UpdateFolder().AppendUtf8(kApplyListName).c_str());
  DeleteInterruptedWritesOfPass(engine(), pass);
  engine().LoadGameVersion();
  if (!engine().GetDownloadRecord().firstInstall) {
    engine().downloads()->ReportSpeedEvent("23", "apply_update_game_success", false);
  }
  result = 1;
}
