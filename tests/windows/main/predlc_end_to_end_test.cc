// The pre-download as a player meets it, against the sample publisher: the
// game installed at 3_2_0, the publisher announcing 3_3_0 for pre-download.
// The panel offers it, the confirm dialog starts it, the panel's button
// pauses and continues it, it finishes; on release day a new launcher run
// offers the update, which takes the pre-downloaded files without fetching
// them again and leaves the game at 3_3_0.

#include <gtest/gtest.h>
#include <json/json.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/util/file_util.h"
#include "main_window_driver.h"
#include "predlc_panel_nodes.h"
#include "road_launcher_files.h"
#include "test_support/publisher_client.h"
#include "test_support/release/release_files.h"

namespace {

using testing_support::CopyTree;
using testing_support::FindNode;
using testing_support::PumpUntil;
using testing_support::ReadJson;
using testing_support::TreeDigests;
using windows_testing::FindMainNode;
using windows_testing::LookOf;
using windows_testing::MainWindowDriver;
using windows_testing::PageOf;
using windows_testing::PanelClick;
using windows_testing::PanelNode;
using windows_testing::PngFolder;
using windows_testing::RoadConfig;
using windows_testing::ServeSampleFolders;
using windows_testing::WaitForWindowOfClass;
using windows_testing::WriteRoadLauncherFiles;

// The file that trickles, so that a pause lands while it is under way: too
// slowly to end within the tests' wait bound (one request, 190 s), until the
// test clears the faults and its rest comes at once.
const char kSlowFile[] = "Tolm_Data/level0";

std::string Narrow(const std::wstring& wide) { return std::string(wide.begin(), wide.end()); }

bool FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A file of the release: its digest and size.
struct Entry {
  std::string md5;
  int64_t size = 0;
};

// Bytes the publisher sent for requests of game files below `folder`
// ("/release-3/"): the maps, patch lists and patches left out.
struct Fetched {
  int64_t bytes = 0;
  std::map<std::string, int64_t> by_file;  // relative name -> bytes
};

class PreDownloadEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Versions 2 and 3 as the servers hold them.
    ServeSampleFolders(publisher_, {"release-2", "release-3"}, &release_);
    if (HasFatalFailure()) return;
    const Json::Value summary = ReadJson(release_ + "\\release.json");
    for (const char* tree : {"game-2", "game-3"}) {
      for (const std::string& name : summary["trees"][tree].getMemberNames()) {
        const Json::Value& file = summary["trees"][tree][name];
        trees_[tree][name] = {file["md5"].asString(), file["size"].asInt64()};
      }
    }
    for (const auto& file : trees_["game-3"]) {
      auto old = trees_["game-2"].find(file.first);
      if (old == trees_["game-2"].end() || old->second.md5 != file.second.md5) {
        changed_.push_back(file.first);
      }
    }
    ASSERT_FALSE(changed_.empty());
    ASSERT_EQ(1u, trees_["game-3"].count(kSlowFile));
  }

  // The game's servers serve `game_folder`, the pre-download servers
  // release 3.
  void Serve(const std::string& game_folder) {
    ASSERT_TRUE(publisher_.SetConfig(RoadConfig(release_, game_folder)));
  }

  // The launcher's files, its game in the folder "game" beside it.
  void WriteLauncherFiles() {
    game_ = Narrow(driver_.launcher().Path(L"game"));
    WriteRoadLauncherFiles(driver_.launcher(), publisher_, game_);
  }

  testing_support::LauncherChannel& channel() { return driver_.channel(); }
  std::string VersionFolder() {
    return Narrow(driver_.launcher().Path(L"update\\predownload\\3_3_0"));
  }
  std::string Text(const char* id) {
    Json::Value request(Json::objectValue);
    request["id"] = id;
    return channel().Call("text", request)["text"].asString();
  }

  template <typename Check>
  bool WaitForTree(Check check) {
    return PumpUntil([&] {
      last_ = channel().Tree(driver_.main());
      return check(last_);
    });
  }
  bool WaitForPanel(int page, const std::string& look, const std::string& title = "") {
    return WaitForTree([&](const Json::Value& tree) {
      if (PageOf(tree) != page || (!look.empty() && LookOf(tree) != look)) return false;
      if (title.empty()) return true;
      const Json::Value* node = PanelNode(tree, "text_title");
      return node && (*node)["text"].asString().rfind(title, 0) == 0;
    });
  }
  bool ClickPanel(const std::string& name) {
    const Json::Value tree = channel().Tree(driver_.main());
    const Json::Value* node = PanelNode(tree, name);
    return node && channel().Call("click", PanelClick(driver_.main(), *node))["ok"].asBool();
  }
  void KeepPng(const wchar_t* name) {
    const std::wstring folder = PngFolder();
    if (!folder.empty()) {
      EXPECT_TRUE(channel().SavePng(driver_.main(), folder + L"\\" + name));
    }
  }

  // The last request number of the publisher's log.
  int LastSeq() {
    int last = 0;
    for (const Json::Value& entry : publisher_.Log()) last = std::max(last, entry["seq"].asInt());
    return last;
  }
  Fetched FetchedSince(int seq, const std::string& folder) {
    Fetched fetched;
    for (const Json::Value& entry : publisher_.Log("since=" + std::to_string(seq))) {
      const std::string path = entry["path"].asString();
      if (entry["method"].asString() != "GET" || path.rfind(folder, 0) != 0) continue;
      const std::string name = path.substr(folder.size());
      if (trees_["game-3"].count(name) == 0) continue;  // maps, patch lists, patches
      fetched.bytes += entry["bytes_sent"].asInt64();
      fetched.by_file[name] += entry["bytes_sent"].asInt64();
    }
    return fetched;
  }

  testing_support::PublisherClient publisher_;
  MainWindowDriver driver_;
  std::string release_;
  std::string game_;
  std::map<std::string, std::map<std::string, Entry>> trees_;
  std::vector<std::string> changed_;  // game files that differ in version 3
  Json::Value last_;
};

TEST_F(PreDownloadEndToEndTest, PausedAndContinuedThenTheUpdateTakesItsFiles) {
  // The launcher's own files are not served: its pass ends at once and the
  // idle state follows. The next version's largest file trickles.
  Json::Value no_launcher_map;
  no_launcher_map["path"] = "*/launcher_version_map.txt";
  no_launcher_map["status"] = 404;
  ASSERT_TRUE(publisher_.AddFault(no_launcher_map));
  Json::Value slow;
  slow["server"] = "dl2";
  slow["path"] = std::string("/release-3/") + kSlowFile;
  slow["trickle_bytes"] = 512;
  slow["trickle_ms"] = 100;
  ASSERT_TRUE(publisher_.AddFault(slow));
  Serve("release-2");
  WriteLauncherFiles();
  CopyTree(release_ + "\\installed\\game-2", game_);

  // The idle probe finds 3_3_0 and the panel offers it; the game is current.
  ASSERT_TRUE(driver_.Launch());
  ASSERT_TRUE(WaitForPanel(1, "download")) << last_.toStyledString();
  EXPECT_TRUE(driver_.WaitFor("btn_game", [](const Json::Value& n) {
    return n["enabled"].asBool() && n["textId"].asString() == "STRING_START_GAME";
  })) << driver_.last();
  EXPECT_EQ("STRING_PREDLC_BEFORE", (*PanelNode(last_, "text_info"))["textId"].asString());

  // The confirm dialog shows the size to fetch; OK starts the pre-download.
  int64_t to_fetch = 0;
  for (const std::string& name : changed_) to_fetch += trees_["game-3"][name].size;
  char size_text[32];
  snprintf(size_text, sizeof(size_text), "%.2fM", static_cast<float>(to_fetch) / (1 << 20));
  const int before_start = LastSeq();
  ASSERT_TRUE(ClickPanel("btn_download_ctrl"));
  HWND form = WaitForWindowOfClass(channel(), "PreDlcForm");
  ASSERT_NE(nullptr, form);
  const Json::Value form_tree = channel().Tree(form);
  ASSERT_NE(nullptr, FindNode(form_tree, "text_size_value"));
  EXPECT_EQ(size_text, (*FindNode(form_tree, "text_size_value"))["text"].asString());
  ASSERT_TRUE(channel().Click(form, "btn_confirm"));

  // Downloading: the pause look, the running title and a percent that
  // moves once the smaller files are in.
  const std::string downloading = Text("STRING_PREDLC_DOWNLOAD");
  ASSERT_TRUE(WaitForPanel(2, "pause", downloading)) << last_.toStyledString();
  ASSERT_TRUE(WaitForTree([](const Json::Value& tree) {
    const Json::Value* info = PanelNode(tree, "text_info");
    const std::string text = info ? (*info)["text"].asString() : "";
    return !text.empty() && text != "0%";
  })) << last_.toStyledString();
  KeepPng(L"e2e_downloading.png");

  // Paused through the button while the slow file is under way.
  const std::string slow_file = VersionFolder() + "\\" + trees_["game-3"][kSlowFile].md5;
  ASSERT_FALSE(FileExists(slow_file)) << "finished before the pause could land";
  ASSERT_TRUE(ClickPanel("btn_download_ctrl"));
  const std::string paused = Text("STRING_PREDLC_PAUSE");
  ASSERT_TRUE(WaitForPanel(2, "continue", paused)) << last_.toStyledString();
  EXPECT_TRUE(PanelNode(last_, "btn_download_ctrl")->get("enabled", false).asBool());
  EXPECT_FALSE(FileExists(slow_file));
  EXPECT_FALSE(FileExists(VersionFolder() + "\\predownload_version_map.txt"));

  // Continued: the pause look and the running title again; then the slow
  // file's rest comes at once (the launcher's files still not served), and
  // the end.
  ASSERT_TRUE(ClickPanel("btn_download_ctrl"));
  ASSERT_TRUE(WaitForPanel(2, "pause", downloading)) << last_.toStyledString();
  ASSERT_TRUE(publisher_.ClearFaults());
  ASSERT_TRUE(publisher_.AddFault(no_launcher_map));
  ASSERT_TRUE(WaitForPanel(3, "")) << last_.toStyledString();
  EXPECT_EQ("STRING_PREDLC_FINISH", (*PanelNode(last_, "text_info"))["textId"].asString());
  KeepPng(L"e2e_finished.png");

  // Every changed file lies under its digest, the map marks the folder
  // complete, and the installed game is untouched.
  EXPECT_TRUE(FileExists(VersionFolder() + "\\predownload_version_map.txt"));
  std::map<std::string, std::string> cached = TreeDigests(VersionFolder());
  for (const std::string& name : changed_) {
    const std::string& md5 = trees_["game-3"][name].md5;
    EXPECT_EQ(md5, cached[md5]) << name;
  }
  std::map<std::string, std::string> installed = TreeDigests(game_);
  for (const auto& file : trees_["game-2"]) EXPECT_EQ(file.second.md5, installed[file.first]);
  const Fetched pre_download = FetchedSince(before_start, "/release-3/");
  for (const std::string& name : changed_) {
    EXPECT_GE(pre_download.by_file.count(name) ? pre_download.by_file.at(name) : 0,
              trees_["game-3"][name].size)
        << name;
  }

  // Release day: the game's servers serve 3_3_0. The player starts the
  // launcher again; it offers the update and shows the pre-download done.
  driver_.SystemClose();
  ASSERT_EQ(0, driver_.launcher().WaitForExit());
  Serve("release-3");
  const int before_update = LastSeq();
  ASSERT_TRUE(driver_.Launch());
  ASSERT_TRUE(driver_.WaitFor("btn_game", [](const Json::Value& n) {
    return n["enabled"].asBool() && n["textId"].asString() == "STRING_UPDATE_GAME";
  })) << driver_.last();
  EXPECT_TRUE(WaitForPanel(3, "")) << last_.toStyledString();

  // The update runs and ends with the game at 3_3_0, not started.
  ASSERT_TRUE(channel().Click(driver_.main(), "btn_game"));
  ASSERT_TRUE(driver_.WaitFor("btn_game", [](const Json::Value& n) {
    return n["enabled"].asBool() && n["textId"].asString() == "STRING_START_GAME";
  })) << driver_.last();
  installed = TreeDigests(game_);
  std::string served_map, installed_map;
  ASSERT_TRUE(ReadFileTextA(publisher_.root() + "\\release-3\\version_map.txt", &served_map));
  ASSERT_TRUE(ReadFileTextA(game_ + "\\version_map.txt", &installed_map));
  EXPECT_EQ(served_map, installed_map);
  installed.erase("version_map.txt");
  std::map<std::string, std::string> expected;
  for (const auto& file : trees_["game-3"]) expected[file.first] = file.second.md5;
  EXPECT_EQ(expected, installed);

  // No game file was fetched again: only maps and patch lists went out.
  const Fetched update = FetchedSince(before_update, "/release-3/");
  for (const auto& file : update.by_file) ADD_FAILURE() << "fetched again: " << file.first;
  EXPECT_EQ(0, update.bytes);
  printf("game file bytes fetched: pre-download %lld (%lld to fetch), update %lld\n",
         static_cast<long long>(pre_download.bytes), static_cast<long long>(to_fetch),
         static_cast<long long>(update.bytes));

  // The taken-over version's folder is pruned, and the panel has nothing
  // more to offer.
  EXPECT_TRUE(WaitForPanel(0, "")) << last_.toStyledString();
  EXPECT_TRUE(PumpUntil([&] { return !IsDirectoryA(VersionFolder()); }));
}

// An ordinary update, release 1 to 2, whose pre-download servers serve the
// very version the update brings: nothing is on offer ahead of it. From the
// launch to the update's end the panel shows nothing: the launcher's record
// of every page its panel switched to stays empty, and no tree read while
// the update runs shows a page.
TEST_F(PreDownloadEndToEndTest, AnUpdateWithNothingAheadShowsNoPanel) {
  Json::Value no_launcher_map;
  no_launcher_map["path"] = "*/launcher_version_map.txt";
  no_launcher_map["status"] = 404;
  ASSERT_TRUE(publisher_.AddFault(no_launcher_map));
  Json::Value config = RoadConfig(release_, "release-2");
  Json::Value same(Json::arrayValue);
  same.append("{url:dl2}/release-2/");
  config["directory"]["Others"]["PreDlcAddr"] = same;
  config["region"]["info"][0]["KOREA_pc_addr"] = same;
  ASSERT_TRUE(publisher_.SetConfig(config));
  WriteLauncherFiles();
  CopyTree(release_ + "\\installed\\game-1", game_);

  const int before = LastSeq();
  ASSERT_TRUE(driver_.Launch());
  ASSERT_TRUE(driver_.WaitFor("btn_game", [](const Json::Value& n) {
    return n["enabled"].asBool() && n["textId"].asString() == "STRING_UPDATE_GAME";
  })) << driver_.last();
  // The idle probe asked the pre-download servers for their version.
  ASSERT_TRUE(PumpUntil([&] {
    for (const Json::Value& entry : publisher_.Log("since=" + std::to_string(before))) {
      if (entry["server"].asString() == "dl2" &&
          entry["path"].asString() == "/release-2/version_map.txt")
        return true;
    }
    return false;
  }));

  ASSERT_TRUE(channel().Click(driver_.main(), "btn_game"));
  std::vector<int> seen;  // pages a tree read showed while the update ran
  ASSERT_TRUE(WaitForTree([&](const Json::Value& tree) {
    if (PageOf(tree) != 0) seen.push_back(PageOf(tree));
    const Json::Value* button = FindMainNode(tree, "btn_game");
    return button && (*button)["enabled"].asBool() &&
           (*button)["textId"].asString() == "STRING_START_GAME";
  })) << last_.toStyledString();
  EXPECT_TRUE(seen.empty()) << "a tree read showed page " << seen.front();
  const Json::Value record = channel().Call("pages");
  ASSERT_TRUE(record["ok"].asBool()) << channel().last_error();
  for (const Json::Value& change : record["switches"]) {
    if (change["box"].asString() == "tab_predlc")
      ADD_FAILURE() << "the panel switched to page " << change["page"].asInt();
  }
}

}  // namespace
