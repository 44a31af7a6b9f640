/*
 * The fetching step of a pass puts every file of the update map into the staging folder, either as
 * its patch when the pass has patches or as the whole file. The game pass first asks a download
 * server whether a known patch file exists, and its answer queues the downloads; the launcher pass
 * queues them at once. Files already waiting whole in the served version's pre-download folder may
 * first be re-read in the background, and the bad ones are deleted; after that they are taken over
 * rather than downloaded. Update polls that check, waits until the queued downloads have each
 * succeeded, and then hands over to the apply step.
 */
#include "update/states/download_files_state.h"

#include <windows.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "update/states/update_engine.h"
#include "app/controller/launcher_messages.h"
#include "app/util/file_util.h"
#include "update/download/download_manager.h"
#include "update/download/resume_info.h"
#include "update/states/patch_suffix_mode.h"
#include "update/states/pre_download_seal.h"
#include "update/states/pre_download_takeover.h"
#include "update/states/state_routing.h"
#include "update/states/successor_states.h"
#include "update/versions/pre_download_folders.h"
#include "update/versions/version_keys.h"
#include "update/versions/version_map.h"

namespace {

// Whether this file exists on the server sets PatchSuffixMode: 0 when it exists, 1 when it does
// not.
const char kSuffixProbeFile[] = "TOLM.exe.patch";

// What one file of the update map is fetched as.
struct FetchJob {
  std::string name;          // below the staging folder
  std::string request_path;  // below a download server
  VersionMapEntry entry;     // the fetched bytes' digest and size
};

// A file with no entry in `patches`, or a null `patches`, is fetched whole under its own path. A
// patched file is staged as path plus PatchSuffix(), requested through BuildPatchUrl, and checked
// against the patch map's digest and size instead of the file's.
FetchJob MakeJob(const State& state, const std::string& path, const VersionMapEntry& entry,
                 const VersionMap* patches) {
  FetchJob job{path, path, entry};
  if (patches != nullptr) {
    auto patch = patches->find(path);
    if (patch != patches->end()) {
      job.name = path + PatchSuffix();
      job.request_path = state.BuildPatchUrl(job.name);
      job.entry = patch->second;
    }
  }
  return job;
}

// The jobs of the pass's update map, in its order.
std::vector<FetchJob> MakeJobs(const State& state) {
  UpdateEngine& engine = state.engine();
  const VersionMap& update =
      engine.versions().maps[state.pass == 0 ? kUpdateLauncherVersionKey : kUpdateGameVersionKey];
  const VersionMap& patches =
      engine.versions().maps[state.pass == 0 ? kLauncherPatchVersionKey : kGamePatchVersionKey];
  // An empty patch map makes every job whole, even with the option on.
  const bool use_patches = engine.patch_option() > 0 && !patches.empty();
  std::vector<FetchJob> jobs;
  for (const auto& item : update) {
    jobs.push_back(MakeJob(state, item.first, item.second, use_patches ? &patches : nullptr));
  }
  return jobs;
}

// Gives -1 for a path that cannot be read or is a directory, so TrimStagedFile has nothing to cut.
// For example, a high part of 1 and a low part of 16 give 4294967312.
int64_t FileLength(const base::FilePath& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return -1;
  }
  return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

base::FilePath StagingFolder() { return base::FilePath(GetUpdateFolder()); }

// An empty appended path is returned unnormalized.
base::FilePath StagedFilePath(const std::string& name) {
  const base::FilePath path = StagingFolder().AppendUtf8(name);
  if (path.empty()) return path;
  return base::FilePath(NormalizePathW(path.value(), false));
}

// Cuts a staged file that is longer than the expected size back to that size, so that a resumed
// download keeps no bytes past the end. A shorter or missing file needs nothing. The result is
// false only when the open or the cut fails.
bool TrimStagedFile(const base::FilePath& path, int64_t size) {
  if (FileLength(path) <= size) return true;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER end;
  end.QuadPart = size;
  const bool cut = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
  CloseHandle(file);
  return cut;
}

void DownloadFilesState::Enter(State*) {
  if (pass == 0) {
    QueueDownloads();
    return;
  }
  DownloadManager* downloads = engine().downloads();
  downloads->set_active_servers(downloads->download_servers());
  // Only OnProbeFinished sets this, so the test after ProbeUrl sees whether an answer came during
  // that call.
  probe_answered_ = false;
  const std::string path = BuildPatchUrl(kSuffixProbeFile);
  downloads->ProbeUrl(path, "", OnProbeDone, kDownloadFilesState);
  // Without an answer nothing was queued: the pass must not go on to apply.
  if (!probe_answered_) FailUnansweredProbe(path);
}

void DownloadFilesState::FailUnansweredProbe(const std::string& url) {
  // Both cases share kRequestNoServers and differ only in their text.
  RecordFailure(this, kRequestNoServers,
                engine().downloads()->active_servers().empty() ? "ProbeUrl URL is empty"
                                                               : "ProbeUrl got no answer",
                url);
}

void DownloadFilesState::OnProbeFinished(const std::string& url, const base::Status& status,
                                         bool exists) {
  probe_answered_ = true;
  if (!status.ok()) {
    RecordFailure(this, status.code(), status.message(), url);
    return;
  }
  // This is set before QueueDownloads builds any job name.
  PatchSuffixMode = exists ? 0 : 1;
  QueueDownloads();
}

void DownloadFilesState::NoteUnfinishedPreDownload() {
  engine().ShowMessageBox(
      nullptr, L"STRING_ERROR_NOTICE", L"STRING_ERROR_DLC_CLOSE", L"", L"STRING_CONFIRM",
      [engine = &engine()](int) { engine->NotifyMainWindow(MsgPreDlcPage, 0, 0); }, false);
}

void DownloadFilesState::QueueDownloads() {
  DownloadManager* downloads = engine().downloads();
  engine().NotifyMainWindow(MsgRefreshVersion, 0, 0);
  result = 0;
  downloads->set_active_servers(downloads->download_servers());
  // Game-mode downloads left from before are cancelled before the new queue starts.
  downloads->CancelAll(kDownloadModeGame);

  cache_folder_ = base::FilePath();
  if (pass != 0) {
    // The folder is used only when it is an existing directory. A temporary map inside it marks an
    // unfinished pre-download; the user is told, but its finished files are still taken.
    cache_folder_ = PreDownloadFolderOf(engine().versions().remoteGameVersion.Get());
    if (!cache_folder_.empty() && !IsDirectoryW(cache_folder_)) cache_folder_ = base::FilePath();
    if (!cache_folder_.empty() &&
        GetFileAttributesW(cache_folder_.AppendUtf8(kTempPreDownloadVersionMapFile).c_str()) !=
            INVALID_FILE_ATTRIBUTES) {
      NoteUnfinishedPreDownload();
    }
  }

  downloads->ResetStats();
  queued_ = 0;
  done_ = 0;
  // Whole files waiting in the pre-download (no record beside them), each
  // content once, are read again before they are taken over: all of them
  // when the directory asks for the check, else those not sealed as
  // verified by their download or changed since.
  std::vector<std::pair<base::FilePath, std::string>> whole;
  if (!cache_folder_.empty()) {
    const bool check_all = engine().pre_dlc_check();
    std::set<std::string> seen;
    for (const FetchJob& job : MakeJobs(*this)) {
      // A digest that is not MD5 text is skipped. Each digest is checked once, because files of
      // the same content share one cached copy named by that digest.
      if (!IsMd5Text(job.entry.md5) || !seen.insert(job.entry.md5).second) continue;
      const base::FilePath cache = cache_folder_.AppendUtf8(job.entry.md5);
      // A missing copy, or one with a resume record (still part way), is not checked.
      if (GetFileAttributesW(cache.c_str()) == INVALID_FILE_ATTRIBUTES ||
          GetFileAttributesW(ResumeRecordPath(cache).c_str()) != INVALID_FILE_ATTRIBUTES) {
        continue;
      }
      if (check_all || !IsSealedUnchanged(cache, job.entry.md5)) {
        whole.emplace_back(cache, job.entry.md5);
      }
    }
  }
  if (!whole.empty()) {
    // The -1 makes the first poll always report progress. Queueing waits until Update sees the
    // check finish.
    shown_percent_ = -1;
    check_.reset(new PreDownloadCheck(std::move(whole)));
    return;
  }
  QueueJobs();
}

void DownloadFilesState::FinishPreDownloadCheck() {
  // A whole file whose bytes went bad since its download is fetched anew.
  for (const base::FilePath& wrong : check_->Wrong()) {
    DeleteFileW(wrong.c_str());
    DeleteSeal(wrong);
  }
  check_.reset();
  QueueJobs();
}

void DownloadFilesState::QueueJobs() {
  DownloadManager* downloads = engine().downloads();
  const base::FilePath staging = StagingFolder();
  int64_t total = 0;
  const std::vector<FetchJob> jobs = MakeJobs(*this);
  // Files of the same content share one pre-downloaded copy: each taker but
  // the last copies it.
  std::map<std::string, int> takers;
  // For example, three jobs with digest X give a count of 3. The first two then see 2 and 1 and
  // keep the copy; the last sees 0 and takes the copy itself.
  for (const FetchJob& job : jobs) ++takers[job.entry.md5];
  for (const FetchJob& job : jobs) {
    const bool keep = --takers[job.entry.md5] > 0;
    if (!cache_folder_.empty() &&
        TakePreDownloadedFile(cache_folder_, staging, job.name, job.entry.md5, keep, true) == 1) {
      const base::FilePath cache = cache_folder_.AppendUtf8(job.entry.md5);
      // Once the take-over has removed the cached copy, its seal is dropped too.
      if (GetFileAttributesW(cache.c_str()) == INVALID_FILE_ATTRIBUTES) DeleteSeal(cache);
      continue;
    }
    const base::FilePath staged = StagedFilePath(job.name);
    // The trim runs before the download, so that a longer leftover cannot corrupt the resumed
    // file.
    TrimStagedFile(staged, job.entry.size);
    ++queued_;
    // Only queued jobs count toward the total, so files taken from the pre-download add nothing to
    // the progress.
    total += job.entry.size;
    downloads->DownloadFile(job.request_path, staged, job.entry.md5, job.entry.size,
                            OnDownloadFileDone, OnDownloadSpeed, kDownloadFilesState, 0, 0);
  }
  downloads->set_total_bytes(total);
  downloads->set_stat_start_tick(downloads->TickCount());
  engine().NotifyMainWindow(MsgDownloadProgress, static_cast<WPARAM>(downloads->total_bytes()),
                            static_cast<LPARAM>(downloads->done_bytes()));
}

void DownloadFilesState::OnDownloadFinished(const std::string& url, const base::Status& status) {
  if (!status.ok()) {
    // A later failure overwrites an earlier one.
    RecordFailure(this, status.code(), status.message(), url);
    return;
  }
  // Only successes count. A failed download never raises done_, so the pass can leave only through
  // the result test in Update.
  ++done_;
}

void DownloadFilesState::Update() {
  if (result < 0) {
    // Jobs still running are left to end; the router drops their answers.
    engine().SetState(MakeFailureSuccessor(*this));
    return;
  }
  if (check_) {
    // Done is read first: a check ending between the two reads would
    // otherwise never show its end.
    const bool finished = check_->done();
    const int32_t percent = finished ? 100 : check_->percent();
    if (percent != shown_percent_) {
      shown_percent_ = percent;
      engine().NotifyMainWindow(MsgCheckProgress, 0, percent);
    }
    if (!finished) return;
    // The jobs are queued in this same tick, so the done_ test below already sees the new queued_.
    FinishPreDownloadCheck();
  }
  // When every file was taken from the pre-download, queued_ stays 0 and the pass goes straight to
  // the apply step.
  if (done_ < queued_) return;
  DownloadManager* downloads = engine().downloads();
  downloads->ReportSpeed("done");
  if (pass != 0) {
    // The event reported depends on whether this download is the game's first install.
    if (engine().GetDownloadRecord().firstInstall) {
      downloads->ReportSpeedEvent("17", "download_game_finish", true);
    } else {
      downloads->ReportSpeedEvent("22", "update_game_finish", true);
    }
  }
  engine().SetState(MakeSuccessor(kApplyUpdateState, *this));
}

// The check and the counters are cleared so that a later Enter starts from zero.
void DownloadFilesState::Exit(State*) {
  check_.reset();
  queued_ = 0;
  done_ = 0;
}
