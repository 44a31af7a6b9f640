/*
 * Builds the pre-download test fixture on top of RoadTest, plus small Windows file helpers that
 * the pre-download tests use to inspect folders and compare bytes. SetUp and Restart both run
 * PrepareHarness. It installs a PreDownloadState factory and, on the worker, resets the engine's
 * pre-download version, its resume and pause flags and its folder list. ServeGameAndNext rewrites
 * the release-2 publisher directory so the game servers and the pre-download servers point at
 * chosen folders. It remembers both folders so Restart can serve them again after the harness is
 * rebuilt.
 */
#include "update/states/pre_download_fixture.h"

#include <windows.h>

#include <algorithm>
#include <memory>

#include "app/util/file_util.h"
#include "update/states/pre_download_state.h"
#include "update/versions/pre_download_folders.h"

namespace road_testing {

namespace {

// An empty folder yields an empty array, so such a config names no pre-download servers; server
// "dl2" with folder "release-3" yields one entry, "{url:dl2}/release-3/".
Json::Value Servers(const std::string& server, const std::string& folder) {
  Json::Value list(Json::arrayValue);
  if (!folder.empty()) list.append("{url:" + server + "}/" + folder + "/");
  return list;
}

}  // namespace

std::string WindowsPath(const std::string& path) {
  std::string windows = path;
  std::replace(windows.begin(), windows.end(), '/', '\\');
  return windows;
}

bool FileExistsA(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  // The invalid check must come first, because INVALID_FILE_ATTRIBUTES has every bit set, the
  // directory bit included.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool SameBytes(const std::string& a, const std::string& b) {
  std::string x, y;
  // False if either file cannot be read, so two missing files never compare equal.
  return ReadFileTextA(a, &x) && ReadFileTextA(b, &y) && x == y;
}

std::vector<std::string> FileNames(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((NormalizePathA(folder, true) + "*").c_str(), &data);
  // A missing folder gives an empty list rather than an error; subfolders are skipped and names
  // sorted so callers can compare with a sorted expectation.
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(data.cFileName);
  } while (FindNextFileA(find, &data));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

void PreDownloadFixture::SetUp() {
  RoadTest::SetUp();
  // After a fatal failure in the base setup there is no usable harness, so preparation is skipped.
  if (HasFatalFailure()) return;
  PrepareHarness();
}

void PreDownloadFixture::PrepareHarness() {
  harness_->make_pre_download_state = [] { return std::make_unique<PreDownloadState>(); };
  harness_->pump_engine = true;
  // Runs on the worker, where the engine state lives; the folder list is rescanned from disk so
  // folders left before a Restart are seen.
  harness_->OnWorker([this] {
    engine_->versions().preDownloadVersion.Set("");
    controller_->ClearPreDownloadResume();
    controller_->RememberPreDownloadPause(false);
    engine_->versions().preDownloadFolders = ListPreDownloadFolders(PreDownloadRoot());
    engine_->LoadGameVersion();
  });
}

void PreDownloadFixture::ServeGameAndNext(const std::string& game_folder,
                                          const std::string& pre_folder) {
  game_folder_ = game_folder;
  pre_folder_ = pre_folder;
  Json::Value config;
  config["directory"] = ReadJson(release_ + "\\release-2\\publisher.json")["directory"];
  Json::Value& directory = config["directory"];
  // An empty game_folder leaves every download address as served; "release-3" turns each address A
  // into A/release-3/.
  const std::string suffix = game_folder.empty() ? "" : "/" + game_folder + "/";
  for (Json::Value* list : {&directory["DlcAddr"], &directory["Others"]["DlcAddr"]}) {
    for (Json::Value& url : *list) url = url.asString() + suffix;
  }
  directory["Others"]["PreDlcAddr"] = Servers("dl2", pre_folder);
  Json::Value region;
  region["KOREA_pc_addr"] = Servers("dl2", pre_folder);
  config["region"]["info"].append(region);
  ASSERT_TRUE(publisher_.SetConfig(config));
}

void PreDownloadFixture::Restart() {
  RoadTest::TearDown();
  RoadTest::SetUp();  // a new harness in the same folders; the publisher reset
  if (HasFatalFailure()) return;
  PrepareHarness();
  // The publisher was reset with the harness, so the remembered folders must be served again.
  ServeGameAndNext(game_folder_, pre_folder_);
}

bool PreDownloadFixture::PreDownloadRunning() const {
  bool running = false;
  // Any non-null pre-download state counts as running, including one still waiting on a report
  // box.
  harness_->OnWorker([&] { running = engine_->pre_download_state() != nullptr; });
  return running;
}

std::vector<std::string> PreDownloadFixture::ChangedFiles(const std::string& from,
                                                          const std::string& to) const {
  const std::map<std::string, std::string> old_tree = TreeOf(from);
  std::vector<std::string> changed;
  for (const auto& entry : TreeOf(to)) {
    auto old = old_tree.find(entry.first);
    // Files present only in `from` are not reported; new or changed digests are, in `to`'s key
    // order.
    if (old == old_tree.end() || old->second != entry.second) changed.push_back(entry.first);
  }
  return changed;
}

}  // namespace road_testing
