/*
 * Implements the road fixture and a harness whose drive space the test sets. SetUp joins the
 * sample publisher, makes a fresh temporary folder the working folder with its update and
 * exception folders and a game folder, then resets the long-lived controller and engine on the
 * worker and aims the download manager at the publisher's gate. ServeFrom and InstallGame set what
 * a pass will see, RunPass starts one from PrepareState and ticks it, and the remaining helpers
 * read back the publisher's log, the staging folder, the release summary and the current state's
 * error. TearDown shuts the download manager down on the worker before the harness goes.
 */
#include "update/states/road_fixture.h"

#include <windows.h>

#include <cstdlib>

#include "update/states/state.h"
#include "app/util/file_util.h"
#include "app/util/json_util.h"
#include "app/util/md5_context.h"
#include "update/download/download_manager.h"
#include "update/states/patch_suffix_mode.h"
#include "update/states/prepare_state.h"

namespace road_testing {

// An unset variable reads as an empty string, not null.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The path is ignored and the call always succeeds: every drive has 1 TiB (1 << 40) in all, with
// free_bytes available (64 GiB unless a test lowers it).
bool RoadHarness::GetDriveSpace(const std::wstring&, uint64_t* total, uint64_t* available) {
  *total = 1ULL << 40;
  *available = free_bytes;
  return true;
}

void RoadTest::SetUp() {
  std::string error;
  ASSERT_TRUE(publisher_.Connect(&error)) << error;
  ASSERT_TRUE(publisher_.Reset());
  release_ = NormalizePathA(Env("QUORVEL_SAMPLE_RELEASE"), false);
  ASSERT_FALSE(release_.empty());
  // Saved so TearDown can restore the working folder; an empty value means there is nothing to
  // restore.
  wchar_t cwd[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, cwd);
  old_cwd_ = cwd;
  // The launcher's own folder is the working folder: a fresh one per test,
  // with the folders the launcher pass would have made.
  ASSERT_TRUE(SetCurrentDirectoryW(folder_.path().c_str()));
  CreateDirectoriesW(GetExceptionFolder());
  CreateDirectoriesW(GetUpdateFolder());
  summary_ = ReadJson(release_ + "\\release.json");
  base_ = std::string(folder_.path().begin(), folder_.path().end());
  game_ = base_ + "\\game";
  CreateDirectoriesA(game_);
  harness_ = std::make_unique<RoadHarness>();
  controller_ = harness_->controller();
  engine_ = harness_->engine();
  LauncherSettings settings = controller_->GetSettings();
  settings.gamePath = std::wstring(game_.begin(), game_.end());
  controller_->ReplaceSettings(settings);
  harness_->OnWorker([this] {
    controller_->SetPublicAddress("127.0.0.1");  // no echo request to the real endpoint
    // The controller outlives each test: what a pass reads starts afresh.
    engine_->versions().maps.clear();
    engine_->set_patch_option(2);
    controller_->ClearResourceReload();
    engine_->set_pre_dlc_check(false);
    controller_->ClearErrorShown();
    engine_->versions().localGameVersion.Set("");
    engine_->versions().remoteGameVersion.Set("");
    engine_->versions().downloadingVersion.Set("");
    engine_->versions().launcherVersion.Set("1.0.0");
    PatchSuffixMode = 0;
    DownloadManager::ServerOverrides overrides;
    // The trailing slash is added to the publisher's gate URL.
    overrides.gate_urls = {publisher_.Url("gate") + "/"};
    DownloadManager::GetInstance()->Init(overrides);
  });
}

void RoadTest::TearDown() {
  // Guarded because SetUp can stop before harness_ is made.
  if (harness_) harness_->OnWorker([] { DownloadManager::GetInstance()->Shutdown(); });
  harness_.reset();
  if (!old_cwd_.empty()) SetCurrentDirectoryW(old_cwd_.c_str());
}

void RoadTest::ServeFrom(const std::string& folder, bool cdn) {
  // The directory reply is always built from release-2's publisher.json, whatever the folder. Each
  // DlcAddr URL gets "/folder/" appended, e.g. "X" becomes "X/release-1/"; an empty folder leaves
  // the URLs as they are.
  Json::Value config = ReadJson(release_ + "\\release-2\\publisher.json");
  Json::Value directory = config["directory"];
  const std::string suffix = folder.empty() ? "" : "/" + folder + "/";
  for (Json::Value* list : {&directory["DlcAddr"], &directory["Others"]["DlcAddr"]}) {
    for (Json::Value& url : *list) url = url.asString() + suffix;
  }
  // E.g. "release-1" gives "release-1/version_map.txt"; the root gives "version_map.txt".
  if (cdn) directory["CDN"]["file"] = (folder.empty() ? "" : folder + "/") + "version_map.txt";
  Json::Value change;
  change["directory"] = directory;
  ASSERT_TRUE(publisher_.SetConfig(change));
}

void RoadTest::InstallGame(const std::string& tree) {
  CopyTree(release_ + "\\installed\\" + tree, game_);
  // Run on the worker so the engine's local version reflects the copied tree before a pass starts.
  harness_->OnWorker([this] { engine_->LoadGameVersion(); });
}

int32_t RoadTest::RunPass(int32_t pass, int max_ticks, bool enter_game) {
  // With this set, each tick also drives the download engine.
  harness_->pump_engine = true;
  auto state = std::make_unique<PrepareState>(pass);
  state->enterGameAfter = enter_game;
  harness_->Install(std::move(state));
  return RunUntilSettled(max_ticks);
}

int32_t RoadTest::RunUntilSettled(int max_ticks) {
  for (int i = 0; i < max_ticks; ++i) {
    const int32_t type = Current().type;
    // Stops as soon as the type lies outside the range kPrepareState through kDownloadFilesState.
    if (type < kPrepareState || type > kDownloadFilesState) {
      // What the worker posted to the window on its way there (the check's
      // last progress) has reached it once this returns, on a busy machine too.
      harness_->Settle();
      return type;
    }
    harness_->Tick();
  }
  // If max_ticks runs out, the state returned may still be inside the fetching range.
  harness_->Settle();
  return Current().type;
}

std::vector<std::string> RoadTest::RequestedPaths() const {
  std::vector<std::string> paths;
  for (const Json::Value& entry : publisher_.Log()) paths.push_back(entry["path"].asString());
  return paths;
}

std::map<std::string, std::string> RoadTest::StagedFiles() const {
  std::map<std::string, std::string> files = TreeDigests(base_ + "\\update");
  for (auto it = files.begin(); it != files.end();) {
    // An rfind at position 0 is a prefix test; erase returns the next iterator, so the loop only
    // advances by hand when nothing is erased.
    it = it->first.rfind("predownload/", 0) == 0 ? files.erase(it) : std::next(it);
  }
  return files;
}

std::map<std::string, std::string> RoadTest::TreeOf(const std::string& tree) const {
  std::map<std::string, std::string> files;
  const Json::Value& entries = summary_["trees"][tree];
  // A tree the summary does not name is a null value with no members, so the map comes back empty.
  for (const std::string& name : entries.getMemberNames()) files[name] = entries[name]["md5"].asString();
  return files;
}

std::string RoadTest::CurrentErrorMessage() const {
  std::string message;
  // The current state is read on the worker; with no state, the message stays empty.
  harness_->OnWorker([&] {
    if (engine_->current_state()) message = engine_->current_state()->outcome.message();
  });
  return message;
}

}  // namespace road_testing
