// The update road on a system whose ANSI code page cannot spell the player's
// folders: Wine with the C.UTF-8 locale gives programs code page 1252 (and
// writes the host's file names in UTF-8), and the launcher's and the game's
// folders are named in Cyrillic and Chinese. Any path that goes through the
// code page turns into question marks there. The engine's own paths are
// relative to the launcher's folder (".\update\..."), and a relative path
// in plain letters opens through a folder the code page cannot spell even
// when it is narrowed: so the game also has two files whose folder and name
// the code page cannot spell, one large enough to go through the download
// engine's file writer, digester and resume records on the disk, one small
// enough to be kept in memory and written by the digester once whole, and
// both through the apply. Against the sample publisher,
// one launcher folder goes the whole road: the first install (3_1_0), the
// update by patches (3_2_0), the pre-download of 3_3_0 and its takeover on
// release day, the launcher's own update (a newer test launcher), and a
// repair of damaged game files. Each step ends with the files on disk
// matching the served map and the main button offering to start the game.

#include <gtest/gtest.h>
#include <json/json.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/util/text_convert.h"
#include "main_window_driver.h"
#include "predlc_panel_nodes.h"
#include "road_launcher_files.h"
#include "test_support/file_bytes.h"
#include "test_support/publisher_client.h"
#include "test_support/release/release_files.h"

namespace {

using testing_support::CopyTree;
using testing_support::FindNode;
using testing_support::HwndJson;
using testing_support::LauncherChannel;
using testing_support::Md5Of;
using testing_support::PumpUntil;
using testing_support::ReadFileBytes;
using testing_support::ReadJson;
using testing_support::WriteFileBytes;
using windows_testing::FindMainNode;
using windows_testing::LookOf;
using windows_testing::MainWindowDriver;
using windows_testing::PageOf;
using windows_testing::PanelClick;
using windows_testing::PanelNode;
using windows_testing::RoadConfig;
using windows_testing::ServeSampleFolders;
using windows_testing::WaitForWindowOfClass;
using windows_testing::WriteRoadLauncherFiles;

// "Launcher" and "Game" in Russian and Chinese: none of their letters is in
// code page 1252.
const wchar_t kLauncherFolder[] = L"\u041b\u0430\u0443\u043d\u0447\u0435\u0440 \u542f\u52a8\u5668";
const wchar_t kGameFolder[] = L"\u0418\u0433\u0440\u0430 \u6e38\u620f";
constexpr unsigned kLegacyCodePage = 1252;
// A game file whose folder and name code page 1252 cannot spell ("Voice" in
// Russian and Chinese, twice); "_" for a blank, as the servers name files.
const wchar_t kUnspeltFile[] =
    L"Tolm_Data/StreamingAssets/\u041e\u0437\u0432\u0443\u0447\u043a\u0430_\u914d\u97f3/"
    L"\u0413\u043e\u043b\u043e\u0441_\u58f0\u97f3.bank";
// Another such file, small, in a folder of its own ("Subtitles" and
// "Line").
const wchar_t kSmallUnspeltFile[] =
    L"Tolm_Data/\u0421\u0443\u0431\u0442\u0438\u0442\u0440\u044b_\u5b57\u5e55/"
    L"\u0420\u0435\u043f\u043b\u0438\u043a\u0430_\u53f0\u8bcd.txt";
// The large file's size: above the 1 MiB the engine keeps in memory until
// the digest is right, so its pieces are written to the file as they come.
// The small one's is far below it.
constexpr size_t kUnspeltSize = 1536 * 1024;
constexpr size_t kSmallUnspeltSize = 40 * 1024;

// An unspelt file's bytes in release `n`: one content in releases 1 and 2,
// another in 3.
std::string UnspeltBytes(size_t size, int n) {
  const uint32_t seed = n == 3 ? 3 : 1;
  std::string bytes(size + 100 * seed, '\0');
  uint32_t state = 2166136261u ^ seed ^ static_cast<uint32_t>(size);
  for (char& c : bytes) {
    state = state * 1664525u + 1013904223u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

std::string Write(const Json::Value& value) {
  Json::StreamWriterBuilder writer;
  return Json::writeString(writer, value);
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// "/"-separated relative name -> md5 of every file below `folder`; the
// listing and the reads take wide paths, so the check never meets the code
// page.
std::map<std::string, std::string> TreeDigestsW(const std::wstring& folder) {
  return testing_support::TreeDigests(base::WideToUtf8(folder));
}

// A launcher run the test did not start itself (the one the launcher's own
// update starts): its channel, its main window, and its end.
class ForeignLauncher {
 public:
  ~ForeignLauncher() {
    if (!process_) return;
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) TerminateProcess(process_, 1);
    testing_support::WaitForSignal(process_);
    CloseHandle(process_);
  }
  bool Attach(HWND main) {
    main_ = main;
    DWORD pid = 0;
    GetWindowThreadProcessId(main, &pid);
    process_ = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
    return process_ && channel_.Connect(pid);
  }
  bool Ended() const { return WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; }
  LauncherChannel& channel() { return channel_; }
  HWND main() const { return main_; }

 private:
  LauncherChannel channel_;
  HWND main_ = nullptr;
  HANDLE process_ = nullptr;
};

class CodePageRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ServeSampleFolders(publisher_, {"release-1", "release-2", "release-3"}, &release_);
    if (HasFatalFailure()) return;
    summary_ = ReadJson(release_ + "\\release.json");
    channel_ = &driver_.channel();
    game_ = driver_.launcher().Path(kGameFolder);
    ServeUnspeltFiles();
  }

  // Puts the unspelt files into the served releases and their maps, and
  // into the trees the installed game is compared with.
  void ServeUnspeltFiles() {
    ServeUnspeltFile(kUnspeltFile, kUnspeltSize);
    ServeUnspeltFile(kSmallUnspeltFile, kSmallUnspeltSize);
  }
  void ServeUnspeltFile(const wchar_t* file, size_t size) {
    const std::string name = base::WideToUtf8(file);
    for (int n = 1; n <= 3; ++n) {
      const std::string release = "release-" + std::to_string(n);
      const std::string bytes = UnspeltBytes(size, n);
      ASSERT_TRUE(publisher_.PutFile(release + "/" + name, bytes));
      Json::Value entry;
      entry["md5"] = Md5Of(bytes);
      entry["size"] = static_cast<Json::Int64>(bytes.size());
      const std::string map_path = publisher_.root() + "\\" + release + "\\version_map.txt";
      Json::Value map = ReadJson(map_path);
      map[name] = entry;
      ASSERT_TRUE(WriteFileBytes(base::Utf8ToWide(map_path), Write(map)));
      summary_["trees"]["game-" + std::to_string(n)][name] = entry;
    }
  }

  // The resume record of the unspelt file's download, as the engine keeps
  // it in the launcher's folder.
  std::wstring UnspeltRecord() {
    std::wstring name = kUnspeltFile;
    std::replace(name.begin(), name.end(), L'/', L'\\');
    return driver_.launcher().Path(L"update\\" + name + L".cfg");
  }

  // The game's servers serve `game_folder`, the pre-download servers
  // release 3; with `force_launcher_update`, a newer launcher must be taken.
  void Serve(const std::string& game_folder, bool force_launcher_update = false) {
    Json::Value config = RoadConfig(release_, game_folder);
    if (force_launcher_update) config["directory"]["Others"]["ForceUpdateLauncher"] = "1";
    ASSERT_TRUE(publisher_.SetConfig(config));
  }

  // The launcher's own files are not served: its pass ends at once.
  void HideLauncherFiles() {
    Json::Value no_launcher_map;
    no_launcher_map["path"] = "*/launcher_version_map.txt";
    no_launcher_map["status"] = 404;
    ASSERT_TRUE(publisher_.AddFault(no_launcher_map));
  }

  // The launcher's process sees the legacy code page, so a pass below
  // cannot be green only because the code page spelt the folders.
  void ExpectLegacyCodePage(LauncherChannel& channel) {
    const Json::Value reply = channel.Call("codepage");
    ASSERT_TRUE(reply["ok"].asBool()) << channel.last_error();
    ASSERT_EQ(kLegacyCodePage, reply["acp"].asUInt());
  }

  // The main button's state, waited for.
  bool WaitForButton(const char* text_id) {
    return PumpUntil([&] {
      const Json::Value tree = channel_->Tree(main_);
      const Json::Value* node = FindMainNode(tree, "btn_game");
      last_ = node ? node->toStyledString() : "btn_game missing";
      if (!node) return false;
      return (*node)["enabled"].asBool() && (*node)["textId"].asString() == text_id;
    });
  }
  // Starts the launcher again, with the channel and window of its run.
  bool Launch() {
    if (!driver_.Launch()) return false;
    channel_ = &driver_.channel();
    main_ = driver_.main();
    return true;
  }
  void Close() {
    ASSERT_TRUE(driver_.SystemClose());
    ASSERT_EQ(0, driver_.launcher().WaitForExit());
  }

  template <typename Check>
  bool WaitForTree(Check check) {
    return PumpUntil([&] {
      tree_ = channel_->Tree(main_);
      return check(tree_);
    });
  }
  bool WaitForPanel(int page, const std::string& look) {
    return WaitForTree([&](const Json::Value& tree) {
      return PageOf(tree) == page && (look.empty() || LookOf(tree) == look);
    });
  }
  bool ClickPanel(const std::string& name) {
    const Json::Value tree = channel_->Tree(main_);
    const Json::Value* node = PanelNode(tree, name);
    return node && channel_->Call("click", PanelClick(main_, *node))["ok"].asBool();
  }

  // The installed game is release `n`: every file as its tree has it, and the
  // served map beside them.
  void ExpectGame(int n) {
    SCOPED_TRACE("game of release " + std::to_string(n));
    std::map<std::string, std::string> installed = TreeDigestsW(game_);
    const std::string served_map = ReadFileBytes(base::Utf8ToWide(
        publisher_.root() + "\\release-" + std::to_string(n) + "\\version_map.txt"));
    EXPECT_EQ(Md5Of(served_map), installed["version_map.txt"]);
    installed.erase("version_map.txt");
    // Left on disk by the update that dropped it from the release, and the
    // launcher's hand-over to the game.
    if (!summary_["trees"]["game-" + std::to_string(n)].isMember("Tolm_Data/old_only_in_1.bin"))
      installed.erase("Tolm_Data/old_only_in_1.bin");
    installed.erase("save/TransToGame");
    std::map<std::string, std::string> expected;
    const Json::Value& tree = summary_["trees"]["game-" + std::to_string(n)];
    for (const std::string& name : tree.getMemberNames()) expected[name] = tree[name]["md5"].asString();
    EXPECT_EQ(expected, installed);
  }

  int LastSeq() {
    int last = 0;
    for (const Json::Value& entry : publisher_.Log()) last = std::max(last, entry["seq"].asInt());
    return last;
  }
  // Bytes the publisher sent per path for GET requests since `seq`.
  std::map<std::string, int64_t> FetchedSince(int seq) {
    std::map<std::string, int64_t> fetched;
    for (const Json::Value& entry : publisher_.Log("since=" + std::to_string(seq))) {
      if (entry["method"].asString() != "GET") continue;
      fetched[entry["path"].asString()] += entry["bytes_sent"].asInt64();
    }
    return fetched;
  }

  testing_support::PublisherClient publisher_;
  MainWindowDriver driver_{kLauncherFolder};
  LauncherChannel* channel_ = nullptr;
  HWND main_ = nullptr;
  std::string release_;
  Json::Value summary_;
  std::wstring game_;
  Json::Value tree_;
  std::string last_;
};

TEST_F(CodePageRoadTest, InstallPatchPreDownloadSelfUpdateAndRepairInFoldersTheCodePageCannotSpell) {
  ASSERT_EQ(kLegacyCodePage, GetACP()) << "the test runs under the wrong locale";
  char spelt[64] = {};
  BOOL lossy = FALSE;
  WideCharToMultiByte(CP_ACP, 0, kLauncherFolder, -1, spelt, sizeof(spelt), nullptr, &lossy);
  ASSERT_TRUE(lossy) << "the code page spells the launcher's folder: " << spelt;

  // First install: release 1 served, no game yet; the button offers it.
  HideLauncherFiles();
  Serve("release-1");
  WriteRoadLauncherFiles(driver_.launcher(), publisher_, base::WideToUtf8(game_));
  // The unspelt file comes slowly (slower than the tests' wait bound, so
  // it cannot end first), so that the engine records how far it got: the
  // record claims bytes only once they are flushed to the file.
  Json::Value slow;
  slow["path"] = "/release-1/" + base::WideToUtf8(kUnspeltFile);
  slow["trickle_bytes"] = 4096;
  slow["trickle_ms"] = 500;
  ASSERT_TRUE(publisher_.AddFault(slow));
  ASSERT_TRUE(Launch());
  ExpectLegacyCodePage(*channel_);
  ASSERT_TRUE(WaitForButton("STRING_GET_GAME")) << last_;
  ASSERT_TRUE(channel_->Click(main_, "btn_game"));
  std::string record;
  EXPECT_TRUE(PumpUntil([&] {
    record = ReadFileBytes(UnspeltRecord());
    Json::Value root;
    return ParseJson(record, &root, nullptr) && root["infoList"].isArray() &&
           root["infoList"].size() == 1 && root["infoList"][0]["begin"].isInt64() &&
           root["infoList"][0]["begin"].asInt64() > 0;
  })) << "no progress recorded for the unspelt file: " << record;
  // The rest at once; the launcher's own files stay unserved.
  ASSERT_TRUE(publisher_.ClearFaults());
  HideLauncherFiles();
  ASSERT_TRUE(WaitForButton("STRING_START_GAME")) << last_;
  ExpectGame(1);
  EXPECT_FALSE(Exists(UnspeltRecord()));
  Close();

  // Release 2 by patches: each changed file's patch is fetched, not the
  // file itself; the added file comes whole.
  Serve("release-2");
  int before = LastSeq();
  ASSERT_TRUE(Launch());
  ASSERT_TRUE(WaitForButton("STRING_UPDATE_GAME")) << last_;
  ASSERT_TRUE(channel_->Click(main_, "btn_game"));
  ASSERT_TRUE(WaitForButton("STRING_START_GAME")) << last_;
  ExpectGame(2);
  std::map<std::string, int64_t> fetched = FetchedSince(before);
  const Json::Value& patches = summary_["trees"]["patches-3_1_0"];
  ASSERT_FALSE(patches.getMemberNames().empty());
  const std::string suffix = "." + summary_["patch_suffix"].asString();
  for (const std::string& file : patches.getMemberNames()) {
    EXPECT_GE(fetched["/release-2/patchs/3_1_0/" + file + suffix], patches[file]["size"].asInt64())
        << file;
    EXPECT_EQ(0u, fetched.count("/release-2/" + file)) << file << " fetched whole";
  }
  Close();

  // Pre-download: the panel offers 3_3_0, the confirm dialog starts it, it
  // ends with every changed file cached in the launcher's folder.
  Serve("release-2");
  ASSERT_TRUE(Launch());
  ASSERT_TRUE(WaitForButton("STRING_START_GAME")) << last_;
  ASSERT_TRUE(WaitForPanel(1, "download")) << tree_.toStyledString();
  ASSERT_TRUE(ClickPanel("btn_download_ctrl"));
  HWND form = WaitForWindowOfClass(*channel_, "PreDlcForm");
  ASSERT_NE(nullptr, form);
  ASSERT_TRUE(channel_->Click(form, "btn_confirm"));
  ASSERT_TRUE(WaitForPanel(3, "")) << tree_.toStyledString();
  const std::wstring cache = driver_.launcher().Path(L"update\\predownload\\3_3_0");
  EXPECT_TRUE(Exists(cache + L"\\predownload_version_map.txt"));
  const Json::Value& game2 = summary_["trees"]["game-2"];
  const Json::Value& game3 = summary_["trees"]["game-3"];
  std::vector<std::string> changed;
  for (const std::string& name : game3.getMemberNames()) {
    if (!game2.isMember(name) || game2[name]["md5"] != game3[name]["md5"]) changed.push_back(name);
  }
  ASSERT_FALSE(changed.empty());
  std::map<std::string, std::string> cached = TreeDigestsW(cache);
  for (const std::string& name : changed) {
    const std::string md5 = game3[name]["md5"].asString();
    EXPECT_EQ(md5, cached[md5]) << name;
  }
  ExpectGame(2);
  Close();

  // Release day: the update takes the cached files, fetching no game file.
  Serve("release-3");
  before = LastSeq();
  ASSERT_TRUE(Launch());
  ASSERT_TRUE(WaitForButton("STRING_UPDATE_GAME")) << last_;
  ASSERT_TRUE(channel_->Click(main_, "btn_game"));
  ASSERT_TRUE(WaitForButton("STRING_START_GAME")) << last_;
  ExpectGame(3);
  for (const auto& request : FetchedSince(before)) {
    const std::string prefix = "/release-3/";
    if (request.first.rfind(prefix, 0) == 0 && game3.isMember(request.first.substr(prefix.size())))
      ADD_FAILURE() << "fetched again: " << request.first;
  }
  EXPECT_TRUE(PumpUntil([&] { return !Exists(cache); }));
  Close();

  // The launcher's own update: a newer test launcher (its bytes and a
  // trailer, which Windows ignores) and a browser file, forced. The notice
  // is answered; the temporary copy puts them in place and starts the new
  // launcher from the same folder.
  const std::string self = publisher_.root() + "\\self";
  CopyTree(publisher_.root() + "\\release-3", self);
  const std::string new_exe =
      ReadFileBytes(driver_.launcher().exe()) + "\r\nquorvel launcher 1.0.1\r\n";
  const std::string pak = ReadFileBytes(base::Utf8ToWide(self + "\\cef\\locales\\en-US.pak"));
  ASSERT_TRUE(WriteFileBytes(base::Utf8ToWide(self + "\\launcher.exe"), new_exe));
  Json::Value launcher_map;
  launcher_map["version"]["md5"] = "1_0_1";
  launcher_map["launcher.exe"]["md5"] = Md5Of(new_exe);
  launcher_map["launcher.exe"]["size"] = static_cast<Json::Int64>(new_exe.size());
  launcher_map["cef/locales/en-US.pak"]["md5"] = Md5Of(pak);
  launcher_map["cef/locales/en-US.pak"]["size"] = static_cast<Json::Int64>(pak.size());
  const std::string served_launcher_map = Write(launcher_map);
  ASSERT_TRUE(
      WriteFileBytes(base::Utf8ToWide(self + "\\launcher_version_map.txt"), served_launcher_map));
  ASSERT_TRUE(publisher_.ClearFaults());
  Serve("self", true);
  ASSERT_TRUE(Launch());
  const DWORD old_pid = driver_.launcher().pid();
  HWND notice = WaitForWindowOfClass(*channel_, "MsgBox");
  ASSERT_NE(nullptr, notice);
  ASSERT_TRUE(channel_->Key(notice, VK_RETURN));
  EXPECT_EQ(0, driver_.launcher().WaitForExit());
  ASSERT_TRUE(PumpUntil([&] { return ReadFileBytes(driver_.launcher().exe()) == new_exe; }));
  ForeignLauncher updated;
  HWND window = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    window = SingleInstance::FindLauncherWindow();
    DWORD pid = 0;
    if (window) GetWindowThreadProcessId(window, &pid);
    return window && pid != old_pid;
  }));
  ASSERT_TRUE(updated.Attach(window));
  channel_ = &updated.channel();
  main_ = updated.main();
  ExpectLegacyCodePage(*channel_);
  EXPECT_TRUE(PumpUntil([&] { return !driver_.launcher().Exists(L"launcher_temp.exe"); }));
  EXPECT_EQ(pak, ReadFileBytes(driver_.launcher().Path(L"cef\\locales\\en-US.pak")));
  EXPECT_EQ(served_launcher_map,
            ReadFileBytes(driver_.launcher().Path(L"launcher_version_map.txt")));
  EXPECT_FALSE(driver_.launcher().Exists(L"update\\launcher.exe"));
  ASSERT_TRUE(WaitForButton("STRING_START_GAME")) << last_;
  ExpectGame(3);

  // Repair, from the settings dialog's last page: a damaged and a missing
  // game file are fetched again.
  ASSERT_TRUE(WriteFileBytes(game_ + L"\\Tolm_Data\\level0", "damaged"));
  ASSERT_TRUE(DeleteFileW((game_ + L"\\UnityPlayer.dll").c_str()));
  ASSERT_TRUE(channel_->Click(main_, "btn_settings"));
  HWND settings = WaitForWindowOfClass(*channel_, "SettingForm");
  ASSERT_NE(nullptr, settings);
  // The repair button enabled, then wheeled wholly into the page list's view.
  ASSERT_TRUE(PumpUntil([&] {
    const Json::Value dialog = channel_->Tree(settings);
    const Json::Value* repair = FindNode(dialog, "btn_repair_game");
    return repair && (*repair)["enabled"].asBool();
  }));
  ASSERT_TRUE(channel_->WheelIntoView(settings, "setting_pages", "btn_repair_game"))
      << channel_->Tree(settings).toStyledString();
  before = LastSeq();
  ASSERT_TRUE(channel_->Click(settings, "btn_repair_game"));
  ASSERT_TRUE(PumpUntil([&] { return channel_->WindowEntry(settings).isNull(); }))
      << channel_->Tree(settings).toStyledString();
  const std::string level0 = game3["Tolm_Data/level0"]["md5"].asString();
  ASSERT_TRUE(PumpUntil([&] {
    return Exists(game_ + L"\\UnityPlayer.dll") &&
           Md5Of(ReadFileBytes(game_ + L"\\Tolm_Data\\level0")) == level0;
  }));
  ASSERT_TRUE(WaitForButton("STRING_START_GAME")) << last_;
  ExpectGame(3);
  // Only the two broken files were fetched again: the intact ones were
  // hashed in place and kept.
  std::set<std::string> repaired;
  for (const auto& request : FetchedSince(before)) {
    const std::string prefix = "/self/";
    if (request.first.rfind(prefix, 0) == 0 && game3.isMember(request.first.substr(prefix.size())))
      repaired.insert(request.first.substr(prefix.size()));
  }
  EXPECT_EQ((std::set<std::string>{"Tolm_Data/level0", "UnityPlayer.dll"}), repaired);

  ASSERT_TRUE(channel_->Call("syscommand", [&] {
    Json::Value close(Json::objectValue);
    close["hwnd"] = HwndJson(main_);
    close["command"] = SC_CLOSE;
    return close;
  }())["ok"].asBool());
  EXPECT_TRUE(PumpUntil([&] { return updated.Ended(); }));
}

}  // namespace
