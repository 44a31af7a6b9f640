/*
 * Resets the pass's patch map in Enter and asks the download servers for patch_list.txt in the
 * BuildPatchUrl folder of the version being left. OnRequestFinished fills the map from the reply.
 * Update moves on to DownloadFilesState once result is set, whether the request succeeded or not.
 */
#include "update/states/request_patch_state.h"

#include "update/states/update_engine.h"
#include "update/download/download_manager.h"
#include "update/states/state_routing.h"
#include "update/states/successor_states.h"
#include "update/versions/version_keys.h"
#include "update/versions/version_map.h"

void RequestPatchState::Enter(State*) {
  DownloadManager* downloads = engine().downloads();
  // Pass 0 uses the launcher's patch map and any other pass uses the game's; OnRequestFinished
  // reads the same key back.
  patch_key_ = pass == 0 ? kLauncherPatchVersionKey : kGamePatchVersionKey;
  engine().versions().ResetVersionMap(patch_key_);
  result = 0;
  downloads->set_active_servers(downloads->download_servers());
  downloads->DownloadMemory(BuildPatchUrl("patch_list.txt"), "", OnRequestDone, kRequestPatchState);
}

void RequestPatchState::OnRequestFinished(const std::string&, const base::Status& status,
                                          const char* data, int length) {
  // This is set before the check so that an unanswered request also ends the wait. Update only
  // tests for non-zero, not for the sign.
  result = -1;
  if (NotAnswered(status)) return;
  // A list the map checks refuse leaves the patch map empty: whole files.
  const std::string reply = ReplyText(data, length);
  std::string ignored;
  ParseVersionMap(reply, &engine().versions().maps[patch_key_], &ignored);
  result = 1;
}

void RequestPatchState::Update() {
  if (result == 0) return;
  engine().SetState(MakeSuccessor(kDownloadFilesState, *this));
}
