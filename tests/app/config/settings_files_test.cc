// The settings, statistics, extra configuration and gid files: defaults when
// they are missing, round trips, and files that are broken or partly wrong.

#include <gtest/gtest.h>

#include <json/json.h>

#include <string>

#include "app/config/save_files.h"
#include "app/controller/launcher_controller.h"
#include "app/util/file_util.h"
#include "app/util/json_util.h"
#include "app/app_test_support.h"
#include "base/file/path_util.h"

namespace {

using app_testing::RecordingServices;
using app_testing::ScopedWorkingFolder;

void WriteSaveFile(const char* name, const std::string& text) {
  CreateDirectoriesA("save");
  ASSERT_TRUE(WriteFileTextA(SaveFilePath(name), text));
}

// A missing file leaves the text empty, so ReadSaveJson's parse expectation then fails.
std::string ReadSaveFile(const char* name) {
  std::string text;
  ReadFileTextA(SaveFilePath(name), &text);
  return text;
}

Json::Value ReadSaveJson(const char* name) {
  Json::Value root;
  EXPECT_TRUE(ParseJson(ReadSaveFile(name), &root, nullptr)) << name;
  return root;
}

// gamePath is not checked here because its first-run value depends on where the launcher sits.
void ExpectDefaultSettings(const LauncherSettings& s) {
  EXPECT_EQ(0, s.languageType);
  EXPECT_FALSE(s.closeToHide);
  EXPECT_TRUE(s.autoUpdate);
  EXPECT_FALSE(s.downloadLimit);
  EXPECT_EQ(4096, s.downloadSpeed);
  EXPECT_FALSE(s.predlcLimit);
  EXPECT_EQ(4096, s.predlcSpeed);
  EXPECT_FALSE(s.automaticStart);
}

class SettingsFilesTest : public ::testing::Test {
 protected:
  ScopedWorkingFolder working_;
  RecordingServices services_;
  LauncherController controller_{&services_};
};

// Starting from an empty working folder, Init creates save, marks both the first run and the close
// question, sets the channel, installs fonts once, registers two file aliases and writes both
// files.
TEST_F(SettingsFilesTest, FirstRunTakesEveryDefaultAndWritesTheFiles) {
  controller_.Init();

  EXPECT_TRUE(IsDirectoryW(L"save"));
  EXPECT_TRUE(controller_.IsFirstRun());
  EXPECT_TRUE(controller_.IsCloseQuestionPending());
  ExpectDefaultSettings(controller_.SettingsInForce());
  EXPECT_EQ("en", controller_.SettingsInForce().languageCode.Get());
  EXPECT_EQ(std::wstring(GetDefaultGamePath()), controller_.SettingsInForce().gamePath.Get());

  EXPECT_TRUE(controller_.GetDownloadRecord().firstInstall);
  EXPECT_EQ(0, controller_.GetDownloadRecord().downloadSize);
  EXPECT_EQ(0, controller_.GetDownloadRecord().downloadSpeed);
  EXPECT_EQ(0, controller_.GetDownloadRecord().downloadTime);
  EXPECT_TRUE(controller_.GetDownloadRecord().downloadVersion.empty());

  EXPECT_TRUE(controller_.GetGid().empty());
  EXPECT_TRUE(controller_.GetInstallPackageType().empty());
  const ServerOverrides& o = controller_.GetServerOverrides();
  EXPECT_TRUE(o.GateKey.empty() && o.GateURLs.empty() && o.DlcURLs.empty());
  EXPECT_TRUE(o.ActivityURL.empty() && o.TrackURL.empty());
  EXPECT_FALSE(o.QaGate || o.DisableAutoEnterGame);
  EXPECT_EQ(0, o.RefreshInterval);
  EXPECT_EQ(0, o.UpdateInterval);

  EXPECT_EQ(L"KR", services_.channel);
  EXPECT_EQ(1, services_.font_installs);
  ASSERT_EQ(2u, controller_.GetFileAliases().size());
  EXPECT_EQ(L"TOLM_Data/Resources/unity default resources",
            controller_.GetFileAliases()[L"TOLM_Data/Resources/unity_default_resources"]);

  // Both files hold every key, tab-indented.
  std::string settings_text = ReadSaveFile("EnvConfig.json");
  // The search pins the format: a newline, one tab, the key, then " : ".
  EXPECT_NE(std::string::npos, settings_text.find("\n\t\"autoUpdate\" : true"));
  Json::Value settings = ReadSaveJson("EnvConfig.json");
  // Nine keys are stored; languageCode is not among them, only languageType.
  EXPECT_EQ(9u, settings.size());
  for (const char* key : {"languageType", "gamePath", "closeToHide", "downloadLimit",
                          "downloadSpeed", "predlcLimit", "predlcSpeed", "automaticStart",
                          "autoUpdate"}) {
    EXPECT_TRUE(settings.isMember(key)) << key;
  }
  Json::Value record = ReadSaveJson("Log.json");
  EXPECT_EQ(5u, record.size());
  EXPECT_TRUE(record["firstInstall"].asBool());
  EXPECT_EQ("", record["downloadVersion"].asString());
}

TEST_F(SettingsFilesTest, FirstRunWithTheGameBesideTheLauncherUsesTheLauncherFolder) {
  std::wstring folder = base::GetModuleDirectory();
  std::wstring game = folder + L"TOLM.exe";
  // GetModuleDirectory ends with a separator, which the stored gamePath drops, hence the substr
  // below. The file is deleted right after Init so that it cannot affect later tests.
  ASSERT_TRUE(WriteFileTextW(game, "MZ"));
  controller_.Init();
  DeleteFileW(game.c_str());
  EXPECT_EQ(folder.substr(0, folder.size() - 1), controller_.SettingsInForce().gamePath.Get());
}

// These values check wide non-ASCII paths, the largest int32 speed and a download size beyond 32
// bits. They are set with ReplaceSettings and ReplaceDownloadRecord and saved explicitly, so
// ApplySettings plays no part.
TEST_F(SettingsFilesTest, EveryFieldSurvivesARoundTrip) {
  LauncherSettings s = controller_.GetSettings();
  s.languageType = 15;
  s.gamePath = L"D:\\Spiele\\Quorvel \u00dcberall \uac8c\uc784";
  s.closeToHide = true;
  s.autoUpdate = false;
  s.downloadLimit = true;
  s.downloadSpeed = 123;
  s.predlcLimit = true;
  s.predlcSpeed = 2147483647;
  s.automaticStart = true;
  controller_.ReplaceSettings(s);
  DownloadRecord r = controller_.GetDownloadRecord();
  r.firstInstall = false;
  r.downloadSize = 9000000000000LL;
  r.downloadSpeed = 1048576;
  r.downloadTime = 3601;
  r.downloadVersion = "10077_3_15";
  controller_.ReplaceDownloadRecord(r);
  // Init is not called in this test, so the save folder is made here before saving.
  CreateDirectoriesA("save");
  controller_.SaveSettings();
  controller_.SaveDownloadRecord();

  LauncherController reloaded(&services_);
  ASSERT_TRUE(reloaded.LoadSettings());
  ASSERT_TRUE(reloaded.LoadDownloadRecord());
  const LauncherSettings& t = reloaded.SettingsInForce();
  EXPECT_EQ(15, t.languageType);
  EXPECT_EQ(s.gamePath.Get(), t.gamePath.Get());
  EXPECT_TRUE(t.closeToHide);
  EXPECT_FALSE(t.autoUpdate);
  EXPECT_TRUE(t.downloadLimit);
  EXPECT_EQ(123, t.downloadSpeed);
  EXPECT_TRUE(t.predlcLimit);
  EXPECT_EQ(2147483647, t.predlcSpeed);
  EXPECT_TRUE(t.automaticStart);
  const DownloadRecord& u = reloaded.GetDownloadRecord();
  EXPECT_FALSE(u.firstInstall);
  EXPECT_EQ(9000000000000LL, u.downloadSize);
  EXPECT_EQ(1048576, u.downloadSpeed);
  EXPECT_EQ(3601, u.downloadTime);
  EXPECT_EQ("10077_3_15", u.downloadVersion.Get());
}

TEST_F(SettingsFilesTest, UnreadableFilesLeaveEveryDefault) {
  // The texts are an empty one, a truncated one, non-JSON, and bytes that are not valid UTF-8.
  // Each must fail both loads and leave every default, with firstInstall true.
  for (const char* text : {"", "{ \"languageType\": 3", "not json", "\xff\xfe{}"}) {
    SCOPED_TRACE(text);
    WriteSaveFile("EnvConfig.json", text);
    WriteSaveFile("Log.json", text);
    LauncherController fresh(&services_);
    EXPECT_FALSE(fresh.LoadSettings());
    EXPECT_FALSE(fresh.LoadDownloadRecord());
    ExpectDefaultSettings(fresh.SettingsInForce());
    EXPECT_TRUE(fresh.GetDownloadRecord().firstInstall);
  }
  LauncherController missing(&services_);
  DeleteFileA(SaveFilePath("EnvConfig.json").c_str());
  EXPECT_FALSE(missing.LoadSettings());
}

// The integer 1 and null are not booleans, the string "3" is not a number, and 3.5 is not an
// integer. The whole-valued 3.0 is taken as 3.
TEST_F(SettingsFilesTest, WrongKeysKeepTheirDefaultsAndGoodKeysAreTaken) {
  WriteSaveFile("EnvConfig.json", R"({
      "languageType": "3", "gamePath": 5, "closeToHide": "yes",
      "downloadLimit": 1, "downloadSpeed": 3.0, "predlcLimit": true,
      "predlcSpeed": 3.5, "automaticStart": null, "autoUpdate": false,
      "unknown": [1, 2]})");
  ASSERT_TRUE(controller_.LoadSettings());
  const LauncherSettings& s = controller_.SettingsInForce();
  EXPECT_EQ(0, s.languageType);
  EXPECT_TRUE(s.gamePath.empty());
  EXPECT_FALSE(s.closeToHide);
  EXPECT_FALSE(s.downloadLimit);
  EXPECT_EQ(3, s.downloadSpeed);
  EXPECT_TRUE(s.predlcLimit);
  EXPECT_EQ(4096, s.predlcSpeed);
  EXPECT_FALSE(s.automaticStart);
  EXPECT_FALSE(s.autoUpdate);

  WriteSaveFile("EnvConfig.json", R"({"languageType": 3.0, "downloadSpeed": 2147483648})");
  ASSERT_TRUE(controller_.LoadSettings());
  // s refers to the settings in force, so it sees the reload. 2147483648 is above the int32 range,
  // so downloadSpeed keeps the 3 from the previous load rather than the 4096 default: a load does
  // not reset fields first.
  EXPECT_EQ(3, s.languageType);
  EXPECT_EQ(3, s.downloadSpeed);  // out of range: kept

  DownloadRecord before = controller_.GetDownloadRecord();
  // Setting 77 beforehand tells a kept earlier value apart from the 0 default when -5 is refused.
  // The string "false", 1.5 and the number for downloadVersion are refused too, and 7.0 is taken.
  before.downloadSize = 77;
  controller_.ReplaceDownloadRecord(before);
  WriteSaveFile("Log.json", R"({"firstInstall": "false", "downloadSize": -5,
      "downloadSpeed": 1.5, "downloadTime": 7.0, "downloadVersion": 12})");
  ASSERT_TRUE(controller_.LoadDownloadRecord());
  const DownloadRecord& r = controller_.GetDownloadRecord();
  EXPECT_TRUE(r.firstInstall);
  EXPECT_EQ(77, r.downloadSize);
  EXPECT_EQ(0, r.downloadSpeed);
  EXPECT_EQ(7, r.downloadTime);
  EXPECT_TRUE(r.downloadVersion.empty());

  // A top level that is no object parses, so it is no first run, and keeps
  // everything.
  WriteSaveFile("EnvConfig.json", "[1, 2]");
  EXPECT_TRUE(controller_.LoadSettings());
  EXPECT_EQ(3, s.languageType);
}

// Any parsed settings file, even with one key, means no first run and no close question; the other
// keys take their defaults.
TEST_F(SettingsFilesTest, ASettingsFileWithOnlyTheGameFolderIsNoFirstRun) {
  WriteSaveFile("EnvConfig.json", R"({"gamePath": "E:\\Games\\Q"})");
  controller_.Init();
  EXPECT_FALSE(controller_.IsFirstRun());
  EXPECT_FALSE(controller_.IsCloseQuestionPending());
  EXPECT_EQ(L"E:\\Games\\Q", controller_.SettingsInForce().gamePath.Get());
  ExpectDefaultSettings(controller_.SettingsInForce());

  // An empty stored folder becomes the default one at start-up.
  WriteSaveFile("EnvConfig.json", R"({"gamePath": ""})");
  LauncherController second(&services_);
  second.Init();
  EXPECT_EQ(std::wstring(GetDefaultGamePath()), second.SettingsInForce().gamePath.Get());
}

TEST_F(SettingsFilesTest, ExtraConfigGivesTheInstallPackageType) {
  WriteSaveFile("extra_config.txt", R"({"install_package_type": "steam"})");
  controller_.Init();
  EXPECT_EQ("steam", controller_.GetInstallPackageType());

  // A number is not taken: the earlier "steam" stays, and the load still returns true.
  WriteSaveFile("extra_config.txt", R"({"install_package_type": 4})");
  EXPECT_TRUE(controller_.LoadExtraConfig());
  EXPECT_EQ("steam", controller_.GetInstallPackageType());

  WriteSaveFile("extra_config.txt", "broken");
  EXPECT_FALSE(controller_.LoadExtraConfig());
  LauncherController fresh(&services_);
  // "stale" is put in before Init, so the empty result shows that an unparsable extra_config.txt
  // leaves no earlier type in place.
  fresh.SetIdentity(fresh.GetGid(), "stale");
  fresh.Init();
  EXPECT_TRUE(fresh.GetInstallPackageType().empty());
}

// With no gid.txt in save, the gid comes from save\gid.txt under gamePath. Here that is "game",
// relative to the working folder.
TEST_F(SettingsFilesTest, GidComesFromTheSaveFolderThenFromTheGameFolder) {
  CreateDirectoriesA("game\\save");
  ASSERT_TRUE(WriteFileTextA("game\\save\\gid.txt", "from-game"));
  WriteSaveFile("EnvConfig.json", R"({"gamePath": "game"})");
  controller_.Init();
  EXPECT_EQ("from-game", controller_.GetGid());

  // Byte for byte, line break included.
  WriteSaveFile("gid.txt", "g-123\r\n");
  // When both files exist, the one in the save folder wins.
  controller_.LoadGid();
  EXPECT_EQ("g-123\r\n", controller_.GetGid());

  DeleteFileA(SaveFilePath("gid.txt").c_str());
  DeleteFileA("game\\save\\gid.txt");
  // With neither file present the gid becomes empty: LoadGid replaces the earlier value rather
  // than keeping it.
  controller_.LoadGid();
  EXPECT_TRUE(controller_.GetGid().empty());
}

}  // namespace
