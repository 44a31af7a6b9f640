// The first states of a game pass against the sample release served by the
// sample publisher, through the real download engine: hashing the installed
// files, the directory request and its failures, and the remote map.
#include <gtest/gtest.h>
#include <json/json.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/controller/launcher_controller.h"
#include "app/controller/launcher_messages.h"
#include "app/util/file_util.h"
#include "app/util/json_util.h"
#include "update/download/download_manager.h"
#include "update/states/road_fixture.h"
#include "update/states/prepare_state.h"
#include "update/states/successor_states.h"

namespace {

using engine_testing::WindowMessage;
using road_testing::CopyTree;
using road_testing::ReadJson;

// Runs the first states of a game pass; each test seeds game_ from the sample installs and reads
// engine state back on the worker.
class FirstStatesTest : public road_testing::RoadTest {
 protected:
  // Installs a game-pass PrepareState and runs `ticks` ticks of the worker.
  void RunGamePass(int ticks) {
    // PrepareState(1) starts pass 1, which later shows up as Current().pass.
    harness_->Install(std::make_unique<PrepareState>(1));
    harness_->Tick(ticks);
  }
};

TEST_F(FirstStatesTest, GamePassWithoutMapHashesTheGameAndFetchesTheRemoteMap) {
  CopyTree(release_ + "\\installed\\game-1", game_);
  // Without a local map the pass must hash every installed file.
  DeleteFileA((game_ + "\\version_map.txt").c_str());
  // Files under a folder named "save" at any depth are the player's, not the game's.
  CreateDirectoriesA(game_ + "\\Tolm_Data\\save");
  WriteFileTextA(game_ + "\\Tolm_Data\\save\\slot.dat", "mine");
  // Only lowercase "save" is excluded: the capitalized folder is hashed, as the expected map
  // shows.
  CreateDirectoriesA(game_ + "\\Save");
  WriteFileTextA(game_ + "\\Save\\kept.dat", "hashed");

  RunGamePass(1);

  // The local map is what is on disk, the "Save" file included (read before
  // the comparison consumes it).
  std::map<std::string, std::pair<std::string, int64_t>> expected;
  for (const auto& name : summary_["trees"]["game-1"].getMemberNames()) {
    const Json::Value& entry = summary_["trees"]["game-1"][name];
    expected[name] = {entry["md5"].asString(), entry["size"].asInt64()};
  }
  // Its digest is blanked on both sides, so only its size is compared: 6 bytes for "hashed".
  expected["Save/kept.dat"] = {"", 6};
  std::map<std::string, std::pair<std::string, int64_t>> local;
  harness_->OnWorker([&] {
    for (const auto& entry : engine_->versions().maps["_local_game_version_"]) {
      local[entry.first] = {entry.first == "Save/kept.dat" ? "" : entry.second.md5,
                            entry.second.size};
    }
  });
  EXPECT_EQ(expected, local);
  // One more tick runs the comparison, which sends the last progress messages.
  harness_->Tick();
  harness_->Settle();

  // One progress message per hashed file, ending at 90, then 95 for the map
  // and 100 for the comparison.
  std::vector<LPARAM> progress;
  for (const WindowMessage& m : harness_->MessagesOf(MsgCheckProgress)) progress.push_back(m.lparam);
  std::string shown;
  for (LPARAM value : progress) shown += std::to_string(value) + " ";
  // One message per hashed file plus the 95 and the 100.
  ASSERT_EQ(expected.size() + 2, progress.size()) << shown;
  // 90 is the value sent for the last hashed file.
  EXPECT_EQ(90, progress[progress.size() - 3]);
  EXPECT_EQ(95, progress[progress.size() - 2]);
  EXPECT_EQ(100, progress.back());

  // The remote map is kept as served, its version noted; the pass goes on
  // to the comparison.
  std::string served, kept;
  ASSERT_TRUE(ReadFileTextA(release_ + "\\release-2\\version_map.txt", &served));
  ASSERT_TRUE(ReadFileTextA(game_ + "\\tmp_version_map.txt", &kept));
  EXPECT_EQ(served, kept);
  EXPECT_EQ("3_2_0", engine_->versions().remoteGameVersion.Get());
  EXPECT_EQ("3_2_0", engine_->versions().downloadingVersion.Get());
  // Published at once: the tracking reports read them there.
  EXPECT_EQ("3_2_0", controller_->GetSnapshot()->remoteGameVersion);
  EXPECT_EQ("3_2_0", controller_->GetSnapshot()->downloadingVersion);
  EXPECT_EQ(kCheckVersionState, Current().type);
  EXPECT_EQ(1, Current().pass);

  const std::vector<std::string> paths = RequestedPaths();
  ASSERT_EQ(2u, paths.size());
  EXPECT_EQ("/get/urls", paths[0]);
  EXPECT_EQ("/version_map.txt", paths[1]);
}

// The values are 90 times the share done, truncated after single-precision arithmetic: for 5 files
// the exact 18 and 36 come out as 17 and 35, while 54, 72 and 90 survive; for 4 files, 22.5 and
// 67.5 drop to 22 and 67.
TEST(HashProgressTest, SinglePrecisionTruncates) {
  const struct {
    int32_t total;
    std::vector<int32_t> values;
  } cases[] = {{5, {17, 35, 54, 72, 90}}, {4, {22, 45, 67, 90}}, {1, {90}}};
  for (const auto& c : cases) {
    std::vector<int32_t> values;
    // left counts the files still to hash after each one, so the first call has one of total done.
    for (int32_t left = c.total - 1; left >= 0; --left) values.push_back(HashProgress(left, c.total));
    EXPECT_EQ(c.values, values) << c.total;
  }
}

TEST_F(FirstStatesTest, DirectoryFailuresReachTheRetryWithTheirText) {
  CopyTree(release_ + "\\installed\\game-1", game_);
  const std::string long_reply(200, 'x');
  // Each fault replaces the gate's reply: a 503, a 200-character body that is not JSON, and JSON
  // whose Others is a string and so has no DlcAddr.
  const struct {
    const char* name;
    Json::Value fault;
    int32_t code;
    std::string message_prefix;
    std::string url;
  } cases[] = {
      {"down", [] { Json::Value f; f["server"] = "gate"; f["status"] = 503; return f; }(), -2,
       "Request Failed:", ""},
      {"long non-JSON", [&] { Json::Value f; f["server"] = "gate"; f["body"] = long_reply; return f; }(),
       0, "Parse Failed:", "The information has been saved to file:exception/response.txt"},
      {"no DlcAddr", [] { Json::Value f; f["server"] = "gate"; f["body"] = "{\"Others\":\"{}\"}"; return f; }(),
       0, "Invalid DlcAddr", "{\"Others\":\"{}\"}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(publisher_.Reset());
    ASSERT_TRUE(publisher_.AddFault(c.fault));
    RunGamePass(1);
    EXPECT_EQ(kExceptionState, Current().type);
    std::string message, url;
    // Starts nonzero so that a read which never ran fails the zero check.
    int32_t code = 1;
    harness_->OnWorker([&] {
      message = engine_->current_state()->outcome.message();
      url = engine_->current_state()->outcome.subject();
      code = engine_->current_state()->outcome.code();
    });
    // rfind from position 0 can only match at the start, so this checks the message's prefix.
    EXPECT_EQ(0u, message.rfind(c.message_prefix, 0)) << message;
    // Only the sign of a failed request's code is fixed; parse and content failures carry 0.
    if (c.code == 0) {
      EXPECT_EQ(0, code);
    } else {
      EXPECT_LT(code, 0);
    }
    if (!c.url.empty()) {
      EXPECT_EQ(c.url, url);
    }
    // Nothing but the directory was asked.
    for (const std::string& path : RequestedPaths()) EXPECT_EQ("/get/urls", path);
  }
  std::string saved;
  // The long non-JSON reply is kept whole in the exception folder, as its subject text said.
  ASSERT_TRUE(ReadFileTextW(std::wstring(GetExceptionFolder()) + L"\\response.txt", &saved));
  EXPECT_EQ(long_reply, saved);
}

TEST_F(FirstStatesTest, TheDirectorysOwnMapSkipsTheRemoteRequestAndNamesItsVersion) {
  CopyTree(release_ + "\\installed\\game-1", game_);
  // This directory carries its own map, so the pass needs no separate map request.
  Json::Value config = ReadJson(release_ + "\\release-2\\directory-cdn.json");
  ASSERT_TRUE(publisher_.SetConfig(config));
  RunGamePass(1);
  EXPECT_EQ(kCheckVersionState, Current().type);
  EXPECT_EQ("3_2_0", engine_->versions().remoteGameVersion.Get());
  EXPECT_EQ("3_2_0", engine_->versions().downloadingVersion.Get());
  const std::vector<std::string> paths = RequestedPaths();
  EXPECT_EQ(std::vector<std::string>{"/get/urls"}, paths);
}

TEST_F(FirstStatesTest, TheDirectorysOwnMapOnAFirstInstallMakesTheGameFolder) {
  // With the game folder gone this is a first install; the pass must create the folder to write
  // tmp_version_map.txt into it.
  ASSERT_TRUE(RemoveDirectoryA(game_.c_str()));
  ASSERT_TRUE(publisher_.SetConfig(ReadJson(release_ + "\\release-2\\directory-cdn.json")));
  RunGamePass(1);
  EXPECT_EQ(kCheckVersionState, Current().type);
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((game_ + "\\tmp_version_map.txt").c_str()));
  EXPECT_EQ(std::vector<std::string>{"/get/urls"}, RequestedPaths());
}

TEST_F(FirstStatesTest, HostileRemoteMapIsRefusedWholeAndNothingIsKept) {
  CopyTree(release_ + "\\installed\\game-1", game_);
  Json::Value fault;
  fault["path"] = "/version_map.txt";
  // The entry's name climbs out of the game folder, so the whole map is refused.
  fault["body"] = "{\"version\":\"3_2_0\",\"list\":{\"../evil.dll\":{\"md5\":"
                  "\"0123456789abcdef0123456789abcdef\",\"size\":1}}}";
  ASSERT_TRUE(publisher_.AddFault(fault));
  RunGamePass(2);
  EXPECT_EQ(kExceptionState, Current().type);
  // Nothing of the refused map is written to disk.
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((game_ + "\\tmp_version_map.txt").c_str()));
  std::string message;
  harness_->OnWorker([&] { message = engine_->current_state()->outcome.message(); });
  EXPECT_EQ(0u, message.rfind("Load Failed:", 0)) << message;
}

}  // namespace
