/*
 * Builds each state through one switch over StateType and carries the pass and the enterGameAfter
 * flag from a state to its successor. Failure routing, the failure record on a state, and the
 * storing of a fetched remote map with its versions also live here, so every state of a pass
 * follows the same rules.
 */
#include "update/states/successor_states.h"

#include "update/states/update_engine.h"
#include "app/util/file_util.h"
#include "app/util/json_util.h"
#include "json/json.h"
#include "update/states/apply_update_state.h"
#include "update/states/check_version_state.h"
#include "update/states/download_files_state.h"
#include "update/states/enter_game_state.h"
#include "update/states/pre_download_state.h"
#include "update/states/prepare_state.h"
#include "update/states/request_patch_state.h"
#include "update/states/request_remote_state.h"

namespace {

std::unique_ptr<State> NewStateOfPass(int32_t type, int32_t pass) {
  switch (type) {
    case kPrepareState:
      return std::make_unique<PrepareState>(pass);
    case kRequestRemoteState:
      return std::make_unique<RequestRemoteState>(pass);
    case kCheckVersionState:
      return std::make_unique<CheckVersionState>(pass);
    case kRequestPatchState:
      return std::make_unique<RequestPatchState>(pass);
    case kDownloadFilesState:
      return std::make_unique<DownloadFilesState>(pass);
    case kApplyUpdateState:
      return std::make_unique<ApplyUpdateState>(pass);
    case kEnterGameState:
      return std::make_unique<EnterGameState>();
    case kExceptionState:
      // An ExceptionState made by type alone carries a status with code 0 and an empty message,
      // and offers a retry.
      return std::make_unique<ExceptionState>(base::Status(0, ""), true);
    case kPreDownloadState:
      return std::make_unique<PreDownloadState>();
    default:
      // Any other value, kStateBase included, becomes a PendingState that reports the requested
      // type.
      return std::make_unique<PendingState>(type, pass);
  }
}

}  // namespace

std::unique_ptr<State> MakeStateOfPass(int32_t type, int32_t pass, bool enter_game) {
  std::unique_ptr<State> state = NewStateOfPass(type, pass);
  state->enterGameAfter = enter_game;
  return state;
}

std::unique_ptr<State> MakeSuccessor(int32_t type, const State& state) {
  return MakeStateOfPass(type, state.pass, state.enterGameAfter);
}

std::unique_ptr<State> MakeFailureSuccessor(const State& failed, bool offer_retry) {
  // The launcher pass goes straight to EnterGameState, and its outcome is not carried on.
  if (failed.pass == 0) return MakeSuccessor(kEnterGameState, failed);
  auto state = std::make_unique<ExceptionState>(failed.outcome, offer_retry);
  state->enterGameAfter = failed.enterGameAfter;
  return state;
}

void RecordFailure(State* state, int code, const std::string& message, const std::string& url) {
  state->result = -1;
  state->outcome = base::Status(code, message, url);
}

bool StoreRemoteMapCopy(const std::wstring& path, const std::string& text) {
  std::wstring folder, file;
  // The folder is made only when the path splits into folder and file; the value returned is the
  // write's alone.
  if (SplitPathW(path, &folder, &file)) CreateDirectoriesW(folder);
  return WriteFileTextW(path, text);
}

void NoteRemoteMapVersions(UpdateEngine& engine, int32_t pass, const VersionMap& remote,
                           const std::string& text) {
  // Only the game pass sets remoteGameVersion; the launcher pass still updates downloadingVersion
  // and publishes.
  if (pass != 0) engine.versions().remoteGameVersion.Set(GetMapVersion(remote));
  Json::Value root;
  std::string error;
  // downloadingVersion changes only when `text` is a JSON object whose "version" is a string, or
  // an object with a string "md5". For example, {"version":{"md5":"ab"}} sets it to "ab"; in every
  // other case it keeps its value.
  if (ParseJson(text, &root, &error) && root.isObject() && root.isMember("version")) {
    const Json::Value& version = root["version"];
    if (version.isString()) {
      engine.versions().downloadingVersion.Set(version.asString());
    } else if (version.isObject() && version["md5"].isString()) {
      engine.versions().downloadingVersion.Set(version["md5"].asString());
    }
  }
  // The tracking reports read the versions from the snapshot.
  engine.PublishVersions();
}
