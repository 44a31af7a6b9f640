// patch_update_bench.exe: the game pass's apply step (ApplyUpdateState) on
// the sample release's update from game 1 to game 2 by patches, timed.
//
//   patch_update_bench.exe RELEASE WORK RUNS    stages and times RUNS runs
//   patch_update_bench.exe stage RELEASE WORK   stages one run, untimed
//   patch_update_bench.exe apply RELEASE WORK   times the run staged before
//
// RELEASE is the folder make_sample_release.py wrote; WORK a scratch folder
// (the launcher's folder, with "game" and "update" inside). Staging installs
// game 1 and puts the patches and the new files in "update"; the time runs
// from the state's Enter to its hand-over, patches, digests and moves
// included. Prints one line per run and "median_ms N" ("apply_ms N" for
// apply alone); a run that does not end with game 2 in place fails.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/controller/launcher_controller.h"
#include "app/util/file_util.h"
#include "app/util/json_util.h"
#include "update/states/apply_update_state.h"
#include "update/states/update_engine.h"
#include "update/versions/version_keys.h"
#include "update/versions/version_map.h"

namespace {

struct Release {
  std::string root;
  VersionMap update;   // what game 2 changes
  VersionMap patches;  // what of it comes as patches
  std::string patch_folder;
};

VersionMap TreeOf(const Json::Value& summary, const std::string& name) {
  VersionMap map;
  const Json::Value& files = summary["trees"][name];
  for (const std::string& path : files.getMemberNames()) {
    map[path] = {files[path]["md5"].asString(), files[path]["size"].asInt64()};
  }
  return map;
}

bool Copy(const std::string& from, const std::string& to) {
  CreateParentFoldersA(to);
  return CopyFileA(from.c_str(), to.c_str(), FALSE) != FALSE;
}

bool LoadRelease(const std::string& root, Release* release) {
  std::string text;
  Json::Value summary;
  if (!ReadFileTextA(root + "\\release.json", &text) || !ParseJson(text, &summary, nullptr)) {
    std::printf("no release.json\n");
    return false;
  }
  release->root = root;
  const VersionMap old_tree = TreeOf(summary, "game-1");
  for (const auto& entry : TreeOf(summary, "game-2")) {
    auto old = old_tree.find(entry.first);
    if (old == old_tree.end() || old->second.md5 != entry.second.md5) {
      release->update.insert(entry);
    }
  }
  release->patch_folder = root + "\\release-2\\patchs\\3_1_0\\";
  if (!ReadFileTextA(release->patch_folder + "patch_list.txt", &text) ||
      !ParseVersionMap(text, &release->patches, nullptr)) {
    std::printf("no patch list\n");
    return false;
  }
  return true;
}

void Stage(const Release& release, const std::string& work) {
  const std::string game = work + "\\game";
  DeleteDirectory(game);
  DeleteDirectory(work + "\\update");
  std::vector<std::string> files;
  const std::string installed = release.root + "\\installed\\game-1";
  ListFiles(installed, &files, {});
  for (const std::string& file : files) Copy(file, game + file.substr(installed.size()));
  for (const auto& entry : release.update) {
    const bool patched = release.patches.count(entry.first) != 0;
    const std::string source = patched ? release.patch_folder + entry.first + ".patch"
                                       : release.root + "\\release-2\\" + entry.first;
    Copy(source, work + "\\update\\" + entry.first + (patched ? ".patch" : ""));
  }
  Copy(release.root + "\\release-2\\version_map.txt", game + "\\tmp_version_map.txt");
}

// The staged run's apply step in milliseconds, or -1 when it did not install
// game 2.
double TimeApply(const Release& release, const std::string& work) {
  CreateDirectoriesA(work);
  SetCurrentDirectoryA(work.c_str());
  const std::string game = work + "\\game";
  LauncherController* controller = LauncherController::GetInstance();
  LauncherSettings settings = controller->GetSettings();
  settings.gamePath = std::wstring(game.begin(), game.end());
  controller->ReplaceSettings(settings);
  UpdateEngine engine(controller);
  engine.versions().maps[kUpdateGameVersionKey] = release.update;
  engine.versions().maps[kGamePatchVersionKey] = release.patches;
  engine.versions().remoteGameVersion.Set("3_2_0");
  engine.set_patch_option(2);

  const auto start = std::chrono::steady_clock::now();
  engine.SetState(std::make_unique<ApplyUpdateState>(1));
  while (engine.current_state() && engine.current_state()->GetType() == kApplyUpdateState) {
    engine.current_state()->Update();
  }
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const bool ok = engine.current_state() && engine.current_state()->GetType() == kEnterGameState &&
                  engine.versions().localGameVersion.Get() == "3_2_0";
  return ok ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool one_step = argc == 4 && (std::strcmp(argv[1], "stage") == 0 ||
                                      std::strcmp(argv[1], "apply") == 0);
  if (argc != 4) {
    std::printf("usage: patch_update_bench RELEASE WORK RUNS | stage|apply RELEASE WORK\n");
    return 2;
  }
  Release release;
  if (!LoadRelease(one_step ? argv[2] : argv[1], &release)) return 1;
  const std::string work = one_step ? argv[3] : argv[2];
  if (one_step && std::strcmp(argv[1], "stage") == 0) {
    Stage(release, work);
    return 0;
  }
  if (one_step) {
    const double ms = TimeApply(release, work);
    std::printf(ms < 0 ? "apply FAILED\n" : "apply_ms %.1f\n", ms);
    return ms < 0 ? 1 : 0;
  }
  const int runs = std::max(1, std::atoi(argv[3]));
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    Stage(release, work);
    const double ms = TimeApply(release, work);
    std::printf("run %d: %.1f ms%s\n", run + 1, ms, ms < 0 ? " (FAILED)" : "");
    if (ms < 0) return 1;
    times.push_back(ms);
  }
  std::sort(times.begin(), times.end());
  std::printf("median_ms %.1f\n", times[times.size() / 2]);
  return 0;
}
