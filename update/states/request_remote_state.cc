/*
 * Fetches the pass's remote version map, parses it under the remote key and stores the exact text
 * in the temporary map file. It then notes the versions the map names. OnRequestFinished sets
 * result to -1 first and raises it to 1 only after the parse and the store have both succeeded.
 * Update then makes CheckVersionState on success; otherwise it makes the failure successor
 * (EnterGameState for pass 0, ExceptionState for pass 1).
 */
#include "update/states/request_remote_state.h"

#include "update/states/update_engine.h"
#include "app/controller/launcher_messages.h"
#include "app/util/file_util.h"
#include "base/util/text_convert.h"
#include "update/download/download_manager.h"
#include "update/states/state_routing.h"
#include "update/states/successor_states.h"
#include "update/versions/version_map.h"

namespace {
// Equal to kRequestRemoteState, so OnRequestDone hands the reply to this state while it is
// current.
constexpr int kRemoteUserValue = 2;
}  // namespace

std::wstring TemporaryMapPath(UpdateEngine& engine, int32_t pass) {
  // Pass 0 writes into the launcher's base folder; every other pass writes under the game path
  // from the settings.
  if (pass == 0) return NormalizePathW(GetBaseFolderW(), true) + L"tmp_launcher_version_map.txt";
  const std::wstring game = engine.GetSettings().gamePath.Get();
  return NormalizePathW(game, true) + L"tmp_version_map.txt";
}

void RequestRemoteState::Enter(State*) {
  DownloadManager* downloads = engine().downloads();
  engine().NotifyMainWindow(MsgRefreshVersion, 0, 0);
  remoteKey_ = pass == 0 ? "_remote_launcher_version_" : "_remote_game_version_";
  tmpMapPath_ = TemporaryMapPath(engine(), pass);
  result = 0;
  downloads->set_active_servers(downloads->download_servers());
  downloads->DownloadMemory(pass == 0 ? "launcher_version_map.txt" : "version_map.txt", "",
                            OnRequestDone, kRemoteUserValue);
  engine().NotifyMainWindow(MsgCheckProgress, 0, 95);
}

void RequestRemoteState::OnRequestFinished(const std::string& url, const base::Status& status,
                                           const char* data, int length) {
  result = -1;
  if (NotAnswered(status)) {
    RecordFailure(this, status.code(), "Request Failed:" + status.message(), url);
    return;
  }
  const std::string reply = ReplyText(data, length);
  VersionMap& remote = engine().versions().ResetVersionMap(remoteKey_);
  std::string parse_error;
  if (!ParseVersionMap(reply, &remote, &parse_error)) {
    // A map that fails to parse keeps outcome's current code and takes the reply text as its
    // subject, so the error detail shows what came back.
    outcome = base::Status(outcome.code(), "Load Failed:" + parse_error, reply);
    return;
  }
  if (!StoreRemoteMapCopy(tmpMapPath_, reply)) {
    RecordFailure(this, kDownloadWriteFailed, "Write Failed:", base::WideToUtf8(tmpMapPath_));
    return;
  }
  // The version is read back from the stored copy; a failed read-back leaves
  // downloadingVersion as it was.
  std::string stored;
  if (!ReadFileTextW(tmpMapPath_, &stored)) stored.clear();
  NoteRemoteMapVersions(engine(), pass, remote, stored);
  result = 1;
}

void RequestRemoteState::Update() {
  if (result == 0) return;
  engine().SetState(result > 0 ? MakeSuccessor(kCheckVersionState, *this)
                               : MakeFailureSuccessor(*this));
}
