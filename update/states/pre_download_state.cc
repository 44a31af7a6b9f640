/*
 * Drives one pre-download run as a step machine. Update runs each tick and, while result is
 * positive, issues what the current step asks for. The reply callbacks, reached through the
 * OnPreDlc routers and the pre-download slot, parse each answer, then set the next step together
 * with a positive result. Steps 1 to 4 find the servers, the next version's map and its patch
 * list; step 5 probes the patch suffix, queues one download per distinct digest, and counts
 * pending down as files arrive, sealing each. A failure is recorded by FailWith and acted on by
 * Fail at the next tick. Complete and Fail may empty the slot, which deletes this object, so
 * nothing may touch a member after them.
 */
#include "update/states/pre_download_state.h"

#include <windows.h>

#include <algorithm>
#include <set>
#include <vector>

#include "update/states/update_engine.h"
#include "app/controller/launcher_messages.h"
#include "app/controller/launcher_services.h"
#include "app/util/file_util.h"
#include "base/util/text_convert.h"
#include "update/download/download_manager.h"
#include "update/states/patch_suffix_mode.h"
#include "update/states/pre_download_seal.h"
#include "update/states/state_routing.h"
#include "update/versions/pre_download_folders.h"
#include "update/versions/server_replies.h"
#include "update/versions/version_keys.h"
#include "update/versions/version_map.h"
#include "update/versions/version_text.h"

namespace {

// Every request carries the state's type as its user value; the routers ignore it and look up the
// slot instead.
constexpr int kUserValue = kPreDownloadState;

// The panel's pages.
constexpr WPARAM kPageNothing = 0;
constexpr WPARAM kPageAvailable = 1;
constexpr WPARAM kPageDownloading = 2;
constexpr WPARAM kPageComplete = 3;
// What the game's windows are told.
constexpr LPARAM kGameStatusDownloading = 3;
constexpr LPARAM kGameStatusComplete = 4;

// Resolved when a reply arrives, not when it was queued: null when no engine is routed or the slot
// is empty, so an answer after LeaveSlot is dropped.
State* SlotState() {
  UpdateEngine* engine = RoutedEngine();
  return engine ? engine->pre_download_state() : nullptr;
}

// For example, an error "timeout" gives "PreDlc Request:7 Failed:timeout".
std::string RequestFailed(const std::string& error) { return "PreDlc Request:7 Failed:" + error; }

}  // namespace

void OnPreDlcFileDone(int, const std::string& url, const base::Status& status) {
  if (State* state = SlotState()) state->OnDownloadFinished(url, status);
}

void OnPreDlcRequestDone(int, const std::string& url, const base::Status& status, const char* data,
                         int length) {
  if (State* state = SlotState()) state->OnRequestFinished(url, status, data, length);
}

void OnPreDlcProbeDone(int, const std::string& url, const base::Status& status, bool exists) {
  if (State* state = SlotState()) state->OnProbeFinished(url, status, exists);
}

void OnPreDlcSpeed(int, double speed) {
  if (State* state = SlotState()) state->OnSpeed(speed);
}

PreDownloadState::PreDownloadState() : State(1) {}

// Result 1 with step 1 makes the first Update issue the region request; the root folder exists
// before any version folder is made below it.
void PreDownloadState::Enter(State*) {
  const base::FilePath root = PreDownloadRoot();
  if (!IsDirectoryW(root)) CreateDirectoriesW(root);
  hasFiles = false;
  result = 1;
  SetStep(1);
  engine().NotifyMainWindow(MsgPreDlcPage, kPageDownloading, 0);
}

void PreDownloadState::Exit(State*) {
  // Not only in step 5: a run that failed while downloading has moved on to
  // step 7 or 0 with transfers still queued, and their late answers would
  // reach the next pre-download.
  CancelTransfers();
  // Cleared only after CancelTransfers, which reads pending to decide whether anything is left to
  // cancel.
  step = 0;
  pending = 0;
  result = 0;
}

// Every step change goes through here, so the step the engine publishes always follows this one.
void PreDownloadState::SetStep(int32_t next) {
  step = next;
  engine().PublishPreDownloadStep(next);
}

void PreDownloadState::Update() {
  // Only the sign of result is read here; the value set beside it repeats the step, as in
  // SetStep(3) with result 3.
  if (result > 0) {
    switch (step) {
      case 1:
      case 2:
      case 3:
      case 4:
        result = 0;
        IssueRequest();
        return;
      case 5:
        IssueProbe();
        return;
      case 6:
        Complete();  // leaves the slot: nothing of this object after it
        return;
      default:
        return;
    }
  }
  // A result of 0 in step 5 means the downloads are queued, and each tick checks whether they have
  // all arrived; a negative result in step 7 is a recorded failure, acted on once because Fail
  // moves to step 0.
  if (result == 0 && step == 5) {
    CheckFinished();
  } else if (result < 0 && step == 7) {
    Fail();  // may leave the slot
  }
}

// Steps 1 and 2 ask the directory servers; steps 3 and 4 ask the download servers, which step 1 or
// step 2 has just replaced with the addresses it parsed.
void PreDownloadState::IssueRequest() {
  DownloadManager* downloads = engine().downloads();
  std::string path;
  switch (step) {
    case 1:
      downloads->set_active_servers(downloads->directory_servers());
      path = BuildPreDownloadUrl();
      break;
    case 2:
      downloads->set_active_servers(downloads->directory_servers());
      path = BuildGateUrl(engine());
      break;
    case 3:
      downloads->set_active_servers(downloads->download_servers());
      path = "version_map.txt";
      break;
    default:
      downloads->set_active_servers(downloads->download_servers());
      path = BuildPatchUrl("patch_list.txt");
      break;
  }
  // Blocking: the reply has come through OnPreDlcRequestDone when it returns.
  downloads->DownloadMemory(path, "", OnPreDlcRequestDone, kUserValue);
}

// The answer, whether the patch of TOLM.exe exists, is needed before QueueDownloads builds any
// patch path.
void PreDownloadState::IssueProbe() {
  DownloadManager* downloads = engine().downloads();
  downloads->set_active_servers(downloads->download_servers());
  // Without a server the probe answers nothing; asking again every tick
  // would never end, so that is a failure of its own.
  if (!downloads->ProbeUrl(BuildPatchUrl("TOLM.exe.patch"), "", OnPreDlcProbeDone, kUserValue)) {
    FailWith(-1, RequestFailed("no download server"), "");
  }
}

void PreDownloadState::OnRequestFinished(const std::string& url, const base::Status& status,
                                         const char* data, int length) {
  // Set first, so every branch below leaves a definite outcome: either a positive result for the
  // next step or a failure.
  result = -1;
  // Unanswered: a missing patch list only means no patches, and a missing region reply falls back
  // to the directory; at steps 2 and 3 it ends the run.
  if (NotAnswered(status)) {
    if (step == 4) {  // no patch list: every file whole
      SetStep(5);
      result = 5;
    } else if (step == 1) {  // the directory names the servers too
      SetStep(2);
      result = 2;
    } else {
      FailWith(status.code(), RequestFailed(status.message()), url);
    }
    return;
  }
  const std::string reply = ReplyText(data, length);
  switch (step) {
    case 1: {
      std::vector<std::string> servers;
      std::string parse_error;
      // A region reply that does not parse, or names no server, also falls back to step 2; one
      // that names servers skips step 2.
      if (ParseRegionAddresses(reply, &servers, &parse_error) && !servers.empty()) {
        engine().downloads()->SetDownloadUrls(servers);
        SetStep(3);
        result = 3;
      } else {
        SetStep(2);
        result = 2;
      }
      return;
    }
    case 2:
      OnGateReply(reply);
      return;
    case 3:
      OnRemoteVersionMap(reply);
      return;
    case 4: {
      std::string parse_error;
      VersionMap parsed;
      // A list that does not parse leaves the patch map as it was.
      if (ParseVersionMap(reply, &parsed, &parse_error)) {
        // The patch map was emptied before step 4 was chosen, so a list that does not parse leaves
        // every file to be fetched whole.
        engine().versions().maps[kPreDownloadPatchVersionKey].swap(parsed);
      }
      SetStep(5);
      result = 5;
      return;
    }
    default:
      FailWith(0, RequestFailed(" unknown"), url);
      return;
  }
}

void PreDownloadState::OnGateReply(const std::string& reply) {
  std::vector<std::string> download;
  std::vector<std::string> pre_download;
  std::string error;
  if (!ParseDlcAddresses(reply, &download, &pre_download, &error, true)) {
    FailWith(0, "PreDlc parse gate dlcAddr Failed:" + error, reply);
    return;
  }
  if (pre_download.empty()) {  // nothing to pre-download: end without a word
    // An empty message makes Fail leave the slot without asking the player anything.
    FailWith(0, "", "");
    return;
  }
  // From here on, the pre-download addresses, not the regular download addresses, serve steps 3
  // and 4 and the files.
  engine().downloads()->SetDownloadUrls(pre_download);
  SetStep(3);
  result = 3;
}

void PreDownloadState::OnRemoteVersionMap(const std::string& reply) {
  VersionMap& remote = engine().versions().ResetVersionMap(kRemotePreDownloadVersionKey);
  std::string error;
  if (!ParseVersionMap(reply, &remote, &error)) {
    FailWith(0, "PreDlc parse remote Failed: :" + error, reply);
    return;
  }
  const std::string version = GetMapVersion(remote);
  const int verdict = CompareVersions(version, engine().versions().localGameVersion.Get(),
                                      engine().versions().remoteGameVersion.Get());
  // Verdicts -7, -6 and -5 have texts in the player's language; any other value is reported with
  // its number, for example "PreDlc check failed:-3". Each of these messages is non-empty, so Fail
  // shows it and waits for the player.
  if (verdict != 1) {
    std::string message;
    LauncherServices* services = engine().services();
    switch (verdict) {
      case -7:
        message = base::WideToUtf8(services->GetLanguageText(L"STRING_ERROR_DLC_OUTDATED"));
        break;
      case -6:
        message = base::WideToUtf8(services->GetLanguageText(L"STRING_ERROR_DLC_LAST"));
        break;
      case -5:
        message = base::WideToUtf8(services->GetLanguageText(L"STRING_ERROR_DLC_FIRST"));
        break;
      default:
        message = "PreDlc check failed:" + std::to_string(verdict);
        break;
    }
    FailWith(0, message, "");
    return;
  }
  // A verdict of 1 means three digit-only parts: a plain folder name.
  engine().versions().preDownloadVersion = version;
  engine().PublishVersions();
  versionFolder_ = PreDownloadFolderOf(version);
  if (!IsDirectoryW(versionFolder_)) CreateDirectoriesW(versionFolder_);
  // The reply is kept as a temporary map only in a run that downloads; CheckFinished renames it
  // once pending reaches zero, so the map under its final name appears only after every queued
  // file has reported success.
  if (engine().IsPreDownloadResumeRequested()) {
    WriteFileTextW(versionFolder_.AppendUtf8(kTempPreDownloadVersionMapFile), reply);
  }

  VersionMap& fetch = engine().versions().ResetVersionMap(kUpdatePreDownloadVersionKey);
  if (!engine().LoadLocalGameVersionMap()) {
    // Without the installed map nothing can be compared; calling that
    // "nothing to fetch" would report a pre-download that never ran as
    // complete.
    FailWith(0, "PreDlc load local version map Failed", "");
    return;
  }
  std::vector<std::string> deleted;
  DiffVersionMaps(&engine().versions().maps[kLocalGameVersionKey], remote, &fetch, &deleted);
  // Nothing differs from the installed map: hasFiles stays false, and Complete records the version
  // as pre-downloaded.
  if (fetch.empty()) {
    SetStep(6);
    result = 6;
    return;
  }
  // In a check-only run, hasFiles stays true, so Complete offers the download to the player
  // instead of fetching anything.
  hasFiles = true;
  if (!engine().IsPreDownloadResumeRequested()) {  // a check only
    SetStep(6);
    result = 6;
    return;
  }
  engine().versions().ResetVersionMap(kPreDownloadPatchVersionKey);
  // A patch list is asked for only when the gate allows patches and an installed version is known
  // to patch from.
  if (engine().patch_option() > 0 && !engine().versions().localGameVersion.Get().empty()) {
    SetStep(4);
    result = 4;
  } else {
    SetStep(5);
    result = 5;
  }
}

void PreDownloadState::OnProbeFinished(const std::string& url, const base::Status& status,
                                       bool exists) {
  if (status.ok()) {
    // Set before QueueDownloads builds the patch paths from PatchSuffix.
    PatchSuffixMode = exists ? 0 : 1;
    QueueDownloads();
    return;
  }
  // Only the first failure is recorded: once result is negative, a later failing probe leaves that
  // outcome alone.
  if (result >= 0) FailWith(status.code(), status.message(), url);
}

void PreDownloadState::QueueDownloads() {
  DownloadManager* downloads = engine().downloads();
  downloads->set_active_servers(downloads->download_servers());
  // Transfers of this mode left from an earlier queue are cancelled before the new ones start;
  // result 0 then makes Update wait on CheckFinished.
  downloads->CancelAll(kDownloadModePreDownload);
  result = 0;
  downloads->ResetStats();

  const VersionMap& fetch = engine().versions().maps[kUpdatePreDownloadVersionKey];
  const VersionMap& patches = engine().versions().maps[kPreDownloadPatchVersionKey];
  const bool patching = engine().patch_option() > 0 && !patches.empty();
  struct Job {
    std::string path;
    std::string md5;
    int64_t size;
  };
  std::vector<Job> jobs;
  std::set<std::string> names;
  for (const auto& entry : fetch) {
    Job job{entry.first, entry.second.md5, entry.second.size};
    // A file with a patch of the same name is fetched as its patch: the path gains the suffix, and
    // the digest and size become the patch's, so the folder file is named by the patch's digest.
    if (patching) {
      auto patch = patches.find(entry.first);
      if (patch != patches.end()) {
        job = Job{BuildPatchUrl(entry.first + PatchSuffix()), patch->second.md5, patch->second.size};
      }
    }
    // The file is named by its digest: only a digest may name it.
    if (!IsMd5Text(job.md5)) {
      FailWith(0, "PreDlc bad md5 of " + entry.first, "");
      return;
    }
    // Two entries of one content are one file: a second transfer into the
    // same file at once would tear it.
    std::string key = job.md5;
    // Digests are compared in lower case, so upper-case and lower-case spellings of one digest
    // count once; the first entry in key order is kept.
    std::transform(key.begin(), key.end(), key.begin(), ::tolower);
    if (names.insert(key).second) jobs.push_back(job);
  }

  // Counts distinct files only, one for each DownloadFile call below, so CheckFinished waits for
  // exactly those.
  pending = static_cast<int32_t>(jobs.size());
  transfersQueued_ = true;
  queuedFiles_.clear();
  // Each file is named by its digest (checked above).
  for (const Job& job : jobs) {
    // Looked up by the url that OnDownloadFinished receives; a success whose url is not listed
    // here still counts down pending but gets no seal.
    queuedFiles_[job.path] = {versionFolder_.AppendUtf8(job.md5), job.md5};
  }
  int64_t total = 0;
  for (const Job& job : jobs) {
    // Sums the deduplicated jobs, with patch sizes where patched, so progress measures the bytes
    // actually requested.
    total += job.size;
    downloads->DownloadFile(job.path, versionFolder_.AppendUtf8(job.md5), job.md5, job.size,
                            OnPreDlcFileDone, OnPreDlcSpeed, kUserValue, 0, 0);
  }
  downloads->set_total_bytes(total);
  downloads->set_stat_start_tick(downloads->EngineTick());
  engine().NotifyMainWindow(MsgDownloadProgress, static_cast<WPARAM>(downloads->total_bytes()),
                            static_cast<LPARAM>(downloads->done_bytes()));
  engine().NotifyMainWindow(MsgPreDlcPage, kPageDownloading, 1);
  engine().NotifyGameWindows(MsgGamePreDlcStatus, 0, kGameStatusDownloading);
}

// A seal that cannot be written is not an error here: the file stays valid, and is only read again
// on release day.
void PreDownloadState::OnDownloadFinished(const std::string& url, const base::Status& status) {
  if (status.ok()) {
    // The engine found the bytes to be the digest (or kept a file that was).
    auto queued = queuedFiles_.find(url);
    if (queued != queuedFiles_.end()) {
      SealVerifiedFile(queued->second.first, queued->second.second);
      queuedFiles_.erase(queued);
    }
    --pending;
    return;
  }
  // As with the probe, later failing files do not overwrite the first recorded failure.
  if (result >= 0) FailWith(status.code(), status.message(), url);
}

void PreDownloadState::OnSpeed(double speed) { engine().downloads()->AddSpeedSample(speed); }

void PreDownloadState::CheckFinished() {
  // Cleared here so that the Exit after Complete finds nothing to cancel.
  if (pending > 0) return;
  transfersQueued_ = false;
  const base::FilePath temporary = versionFolder_.AppendUtf8(kTempPreDownloadVersionMapFile);
  // The temporary map exists only in a run that downloaded; it replaces any earlier final map.
  // hasFiles is cleared because everything has now been fetched.
  if (GetFileAttributesW(temporary.c_str()) != INVALID_FILE_ATTRIBUTES) {
    MoveFileExW(temporary.c_str(),
                versionFolder_.AppendUtf8(kPreDownloadVersionMapFile).c_str(),
                MOVEFILE_REPLACE_EXISTING);
  }
  hasFiles = false;
  SetStep(6);
  result = 6;
  engine().downloads()->ReportSpeed("done");
}

void PreDownloadState::Complete() {
  SetStep(0);
  result = 0;
  // hasFiles is true here only in a check-only run that found files. Otherwise the version is
  // added to preDownloadFolders once; a version already listed is not pushed again.
  if (hasFiles) {
    engine().NotifyMainWindow(MsgPreDlcPage, kPageAvailable, 0);
  } else {
    const std::string version = engine().versions().preDownloadVersion.Get();
    std::vector<std::string>& folders = engine().versions().preDownloadFolders;
    if (std::find(folders.begin(), folders.end(), version) == folders.end()) {
      folders.push_back(version);
    }
    engine().NotifyMainWindow(MsgPreDlcPage, kPageComplete, 0);
    engine().NotifyGameWindows(MsgGamePreDlcStatus, 0, kGameStatusComplete);
  }
  // Cleared on both outcomes.
  engine().ClearPreDownloadResume();
  LeaveSlot();
}

void PreDownloadState::FailWith(int32_t code, const std::string& message, const std::string& url) {
  // Update sees step 7 with a negative result at the next tick and calls Fail; an empty message
  // marks a quiet end.
  result = -1;
  SetStep(7);
  outcome = base::Status(code, message, url);
}

void PreDownloadState::Fail() {
  // Step 0 comes first, so later ticks do nothing while the report waits; the confirm callback
  // captures only the engine, not this object.
  SetStep(0);
  engine().NotifyMainWindow(MsgPreDlcPage, kPageNothing, 0);
  engine().ClearPreDownloadResume();
  CancelTransfers();
  if (outcome.message().empty()) {
    LeaveSlot();
    return;
  }
  ReportError(L"", L"STRING_CONFIRM", [engine = &engine()](int) { engine->StopPreDownload(); });
}

void PreDownloadState::CancelTransfers() {
  // The flag is cleared first, so Fail followed by Exit cancels once; nothing is cancelled when no
  // download is still pending.
  if (!transfersQueued_) return;
  transfersQueued_ = false;
  // In the mode the engine is in: a new game pass has already cancelled
  // everything and switched to its own.
  DownloadManager* downloads = engine().downloads();
  if (pending > 0) downloads->CancelAll(downloads->mode());
}

void PreDownloadState::LeaveSlot() {
  // Exit runs while the slot still owns this object; TakePreDownloadState then hands ownership to
  // `self`, and -1 is published as the step of an empty slot.
  Exit(nullptr);
  std::unique_ptr<State> self = engine().TakePreDownloadState();
  engine().PublishPreDownloadStep(-1);
  // `self` is this object: it is deleted as the function returns.
}
