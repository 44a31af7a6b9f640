// The launcher's process killed while DownloadFilesState fetches, then
// started again: it resumes, asks for no byte a finished piece holds, and
// ends with the same files as an uninterrupted install. Killed in the apply
// right after its first move, the restart fetches no file again.
#include <gtest/gtest.h>
#include <json/json.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/util/file_util.h"
#include "app/util/json_util.h"
#include "test_support/temp_folder.h"
#include "test_support/pump_until.h"
#include "update/states/road_fixture.h"

namespace {

using road_testing::RoadTest;
using road_testing::TreeDigests;
using Intervals = std::vector<std::pair<int64_t, int64_t>>;

constexpr int64_t kPieceBytes = 64 * 1024;

std::string RunnerPath() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder, file;
  SplitPathA(path, &folder, &file);
  return folder + "\\road_runner.exe";
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// What the staging folder holds at one moment: files whole (no record beside
// them) and, for each file with a record, the byte ranges still to fetch.
struct StagingSnapshot {
  std::set<std::string> whole;
  std::map<std::string, Intervals> missing;
};

bool TakeSnapshot(const std::string& staging, StagingSnapshot* snapshot) {
  std::vector<std::string> files;
  if (ListFiles(staging, &files, {}) < 0) return false;
  std::set<std::string> names;
  for (std::string file : files) {
    file = file.substr(staging.size() + 1);
    for (char& c : file) {
      if (c == '\\') c = '/';
    }
    names.insert(file);
  }
  for (const std::string& name : names) {
    if (EndsWith(name, ".cfg") || EndsWith(name, ".part") || EndsWith(name, ".writing")) continue;
    if (!names.count(name + ".cfg")) {
      snapshot->whole.insert(name);
      continue;
    }
    std::string text, error;
    Json::Value record;
    if (!ReadFileTextA(staging + "\\" + NormalizePathA(name, false) + ".cfg", &text) ||
        !ParseJson(text, &record, &error) || !record["infoList"].isArray()) {
      return false;  // being replaced: look again
    }
    Intervals& missing = snapshot->missing[name];
    for (const Json::Value& piece : record["infoList"]) {
      const int64_t begin = piece["begin"].asInt64(), end = piece["end"].asInt64();
      if (begin <= end) missing.push_back({begin, end});
    }
  }
  return true;
}

// Whether [first, last] lies inside one of the intervals.
bool Inside(const Intervals& intervals, int64_t first, int64_t last) {
  for (const auto& interval : intervals) {
    if (first >= interval.first && last <= interval.second) return true;
  }
  return false;
}

class RunnerProcess {
 public:
  bool Start(const std::string& command_line) {
    STARTUPINFOA startup = {sizeof(startup)};
    std::string line = command_line;
    return CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &info_) != 0;
  }
  ~RunnerProcess() {
    if (info_.hProcess) {
      TerminateProcess(info_.hProcess, 9);
      testing_support::WaitForSignal(info_.hProcess);
      CloseHandle(info_.hProcess);
      CloseHandle(info_.hThread);
    }
  }
  bool Running() const { return WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }
  void Kill() {
    TerminateProcess(info_.hProcess, 9);
    testing_support::WaitForSignal(info_.hProcess);
  }
  // The exit code once it ended within the tests' one bound, else -1.
  int Wait() {
    if (!testing_support::WaitForSignal(info_.hProcess)) return -1;
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return static_cast<int>(code);
  }

 private:
  PROCESS_INFORMATION info_ = {};
};

TEST_F(RoadTest, KilledMidDownloadResumesWithoutFetchingFinishedPiecesAgain) {
  ServeFrom("release-1");
  // Slow replies, so the kill lands while pieces are in flight.
  Json::Value slow;
  slow["path"] = "/release-1/Tolm_Data/*";
  slow["trickle_bytes"] = 8192;
  slow["trickle_ms"] = 40;
  ASSERT_TRUE(publisher_.AddFault(slow));
  const std::string staging = base_ + "\\update";
  const std::string command = "\"" + RunnerPath() + "\" \"" + base_ + "\" \"" + game_ + "\" " +
                              publisher_.Url("gate") + "/ " + std::to_string(kPieceBytes);

  StagingSnapshot before;
  {
    RunnerProcess first;
    ASSERT_TRUE(first.Start(command));
    // Until the largest file has finished pieces and unfinished ones.
    bool caught = false;
    testing_support::PumpUntil([&] {
      if (!first.Running()) return true;
      StagingSnapshot now;
      if (!TakeSnapshot(staging, &now)) return false;
      auto level0 = now.missing.find("Tolm_Data/level0");
      if (level0 == now.missing.end()) return false;
      int64_t missing = 0;
      for (const auto& interval : level0->second) missing += interval.second - interval.first + 1;
      if (missing > 0 && missing <= 921600 - 2 * kPieceBytes) {
        before = now;
        caught = true;
      }
      return caught;
    });
    ASSERT_TRUE(caught) << "the download ended before it could be interrupted";
    first.Kill();
  }

  ASSERT_TRUE(publisher_.Reset());
  ServeFrom("release-1");
  RunnerProcess second;
  ASSERT_TRUE(second.Start(command));
  EXPECT_EQ(0, second.Wait());
  EXPECT_EQ(TreeOf("game-1"), StagedFiles());

  int64_t bytes = 0;
  for (const Json::Value& entry : publisher_.Log()) {
    const std::string path = entry["path"].asString();
    if (path.rfind("/release-1/", 0) != 0 || EndsWith(path, "version_map.txt") ||
        path.find("/patchs/") != std::string::npos) {
      continue;
    }
    bytes += entry["bytes_sent"].asInt64();
    const std::string name = path.substr(strlen("/release-1/"));
    EXPECT_EQ(0u, before.whole.count(name)) << name << " was whole, yet fetched again";
    auto missing = before.missing.find(name);
    if (missing == before.missing.end()) continue;
    long long first = 0, last = 0;
    ASSERT_EQ(2, std::sscanf(entry["range"].asString().c_str(), "bytes=%lld-%lld", &first, &last))
        << entry["range"].asString();
    // The publisher's reset keeps the killed run's replies out of this log,
    // however late their handlers end.
    EXPECT_TRUE(Inside(missing->second, first, last))
        << name << " bytes " << first << "-" << last << " were finished before the kill";
  }
  std::printf("killed with %zu files whole and %zu in pieces; the restart fetched %lld bytes\n",
              before.whole.size(), before.missing.size(), static_cast<long long>(bytes));
}

// The apply killed right after it moved the update's first file into the
// game folder, before any apply list named that file: the next start fetches
// no byte of any file a second time, neither that file (whole, or its patch)
// nor the ones still staged, and the game ends as the served map says.
TEST_F(RoadTest, KilledRightAfterTheFirstMoveFetchesNoFileAgain) {
  const struct {
    const char* installed;
    const char* served;
    const char* target;
  } cases[] = {
      {"game-2", "release-3", "game-3"},  // whole files
      {"game-1", "release-2", "game-2"},  // patches, and one whole new file
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.served);
    for (const std::string& folder : {game_, base_ + "\\update"}) {
      testing_support::TempFolder::RemoveTree(std::wstring(folder.begin(), folder.end()));
      CreateDirectoriesA(folder);
    }
    InstallGame(c.installed);
    ASSERT_TRUE(publisher_.Reset());
    ServeFrom(c.served);
    // The apply's first file: the first changed one in the map's order.
    const std::map<std::string, std::string> installed = TreeOf(c.installed);
    const std::map<std::string, std::string> target = TreeOf(c.target);
    std::string first;
    for (const auto& file : target) {
      auto old = installed.find(file.first);
      if (old == installed.end() || old->second != file.second) {
        first = file.first;
        break;
      }
    }
    ASSERT_FALSE(first.empty());
    const std::string command = "\"" + RunnerPath() + "\" \"" + base_ + "\" \"" + game_ +
                                "\" " + publisher_.Url("gate") + "/ 0 0";
    {
      RunnerProcess killed;
      ASSERT_TRUE(killed.Start(command + " " + first));
      ASSERT_EQ(9, killed.Wait());
    }
    // The moment the fault needs: the file moved in, no list naming it.
    EXPECT_EQ(target.at(first), TreeDigests(game_)[first]);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES,
              GetFileAttributesA((base_ + "\\update\\apply_list.txt").c_str()));
    const Json::Value before = publisher_.Log();
    {
      RunnerProcess again;
      ASSERT_TRUE(again.Start(command));
      ASSERT_EQ(0, again.Wait());
    }

    // Bytes of each file (or patch) sent, in each run.
    const std::string prefix = std::string("/") + c.served + "/";
    std::map<std::string, std::pair<int64_t, int64_t>> sent;
    const Json::Value after = publisher_.Log();
    for (Json::ArrayIndex i = 0; i < after.size(); ++i) {
      const std::string path = after[i]["path"].asString();
      // Each pass's patch-suffix probe asks for one byte; it fetches nothing.
      const bool probe =
          EndsWith(path, "/TOLM.exe.patch") && after[i]["range"].asString() == "bytes=0-0";
      if (path.rfind(prefix, 0) != 0 || EndsWith(path, "version_map.txt") ||
          EndsWith(path, "patch_list.txt") || probe) {
        continue;
      }
      int64_t& bytes = i < before.size() ? sent[path].first : sent[path].second;
      bytes += after[i]["bytes_sent"].asInt64();
    }
    int64_t first_bytes = 0;
    for (const auto& file : sent) {
      std::printf("%s: %lld bytes before the kill, %lld after\n", file.first.c_str(),
                  static_cast<long long>(file.second.first),
                  static_cast<long long>(file.second.second));
      EXPECT_EQ(0, file.second.second) << file.first << " was sent again";
      if (EndsWith(file.first, "/" + first) || EndsWith(file.first, "/" + first + ".patch")) {
        first_bytes += file.second.first;
      }
    }
    EXPECT_GT(first_bytes, 0) << first << " came neither whole nor as a patch";

    std::map<std::string, std::string> now = TreeDigests(game_);
    std::string map, served;
    EXPECT_TRUE(ReadFileTextA(game_ + "\\version_map.txt", &map));
    EXPECT_TRUE(ReadFileTextA(release_ + "\\" + c.served + "\\version_map.txt", &served));
    EXPECT_EQ(served, map);
    now.erase("version_map.txt");
    now.erase("Tolm_Data/old_only_in_1.bin");  // the game pass leaves what a release dropped
    EXPECT_EQ(target, now);
    EXPECT_EQ((std::map<std::string, std::string>{}), StagedFiles());
  }
}

}  // namespace
