// LauncherController::ApplySettings: what a changed record saves, applies,
// writes to the registry and tracks.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/config/save_files.h"
#include "app/controller/launcher_controller.h"
#include "app/util/file_util.h"
#include "app/app_test_support.h"

namespace {

using app_testing::RecordingCommands;
using app_testing::RecordingServices;
using app_testing::ScopedWorkingFolder;

// Drives LauncherController::ApplySettings against recording fakes and checks, for each kind of
// change, whether EnvConfig.json is written, which speed-limit modes reach the update engine, what
// the one tracked record carries, whether the Run value is written or deleted, and whether a
// language change is left pending. Before each test the fixture makes the save folder, sets the
// game path to C:\Game and attaches the recording engine. The members are declared so the working
// folder and the fakes exist before the controller that points at services_. Tests that need fresh
// fakes build their own controller, and a second controller calling LoadSettings reads back what
// the first one saved.
class ApplySettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDirectoriesA("save");
    app_testing::UseGamePath(&controller_, L"C:\\Game");
    controller_.SetUpdateEngine(&engine_);
  }
  // Tests use only the file's existence to tell whether ApplySettings saved the settings, so each
  // case must delete the file first.
  bool SettingsSaved() {
    return GetFileAttributesA(SaveFilePath("EnvConfig.json").c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  ScopedWorkingFolder working_;
  RecordingServices services_;
  RecordingCommands engine_;
  LauncherController controller_{&services_};
};

// Handing back the record already in force is checked against every outcome at once: no file, no
// limits, no tracking, no pending language and no registry access.
TEST_F(ApplySettingsTest, AnIdenticalRecordChangesNothing) {
  LauncherSettings same = controller_.SettingsInForce();
  controller_.ApplySettings(same);
  EXPECT_FALSE(SettingsSaved());
  EXPECT_TRUE(engine_.speed_limit_modes.empty());
  EXPECT_TRUE(services_.tracked.empty());
  EXPECT_FALSE(controller_.IsLanguageChangePending());
  // The sum is zero only when there was neither a write nor a delete of the Run value.
  EXPECT_EQ(0, services_.run_writes + services_.run_deletes);
}

// limit_modes lists the modes sent in order: 1 for pre-download and 0 for the game download, as
// the loop below reads them. The tracked limit is the speed only when its limit is on. For
// example, "pre-download speed only" sends mode 1 but tracks 0, while "pre-download limit on"
// tracks the default speed 4096. "both limits" changes two speeds, so modes 0 and 1 are both sent,
// and it tracks 0 and 0 because neither limit is on.
TEST_F(ApplySettingsTest, EachChangeAppliesWhatItConcerns) {
  struct Case {
    const char* name;
    void (*change)(LauncherSettings*);
    std::vector<int32_t> limit_modes;
    const char* start_text;
    const char* close_text;
    int32_t game_limit;
    int32_t predownload_limit;
  } cases[] = {
      {"pre-download speed only", [](LauncherSettings* s) { s->predlcSpeed = 100; }, {1}, "", "",
       0, 0},
      {"pre-download limit on", [](LauncherSettings* s) { s->predlcLimit = true; }, {1}, "", "", 0,
       4096},
      {"game limit and speed",
       [](LauncherSettings* s) {
         s->downloadLimit = true;
         s->downloadSpeed = 512;
       },
       {0}, "", "", 512, 0},
      {"both limits",
       [](LauncherSettings* s) {
         s->downloadSpeed = 1;
         s->predlcSpeed = 2;
       },
       {0, 1}, "", "", 0, 0},
      {"close to tray", [](LauncherSettings* s) { s->closeToHide = true; }, {}, "", "1", 0, 0},
      {"game folder", [](LauncherSettings* s) { s->gamePath = L"D:\\Other"; }, {}, "", "", 0, 0},
      {"automatic update", [](LauncherSettings* s) { s->autoUpdate = false; }, {}, "", "", 0, 0},
      {"start with Windows", [](LauncherSettings* s) { s->automaticStart = true; }, {}, "1", "",
       0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own fakes, so recorded modes and tracked records from one case cannot
    // show up in the next.
    RecordingServices services;
    RecordingCommands engine;
    LauncherController controller(&services);
    controller.SetUpdateEngine(&engine);
    app_testing::UseGamePath(&controller, L"C:\\Game");
    // Without this delete, a file written by an earlier case would make SettingsSaved pass for
    // this one.
    DeleteFileA(SaveFilePath("EnvConfig.json").c_str());
    LauncherSettings changed = controller.SettingsInForce();
    c.change(&changed);
    controller.ApplySettings(changed);

    EXPECT_TRUE(SettingsSaved());
    EXPECT_EQ(c.limit_modes, engine.speed_limit_modes);
    // Each change carries the new limit itself to the engine's thread.
    ASSERT_EQ(engine.speed_limit_modes.size(), engine.speed_limits.size());
    for (size_t i = 0; i < engine.speed_limits.size(); ++i) {
      // Mode 1 is checked against the pre-download fields, and any other mode against the game
      // download fields.
      const bool pre_download = engine.speed_limit_modes[i] == 1;
      EXPECT_EQ(pre_download ? changed.predlcLimit : changed.downloadLimit,
                engine.speed_limits[i].limited);
      EXPECT_EQ(pre_download ? changed.predlcSpeed : changed.downloadSpeed,
                engine.speed_limits[i].speed);
    }
    // Exactly one record is tracked even when no tracked field differs, as in the "game folder"
    // and "automatic update" rows, whose expected texts are empty and limits zero.
    ASSERT_EQ(1u, services.tracked.size());
    EXPECT_EQ(c.start_text, services.tracked[0].start_text);
    EXPECT_EQ(c.close_text, services.tracked[0].close_text);
    EXPECT_EQ(c.game_limit, services.tracked[0].game_limit);
    EXPECT_EQ(c.predownload_limit, services.tracked[0].predownload_limit);
    EXPECT_FALSE(controller.IsLanguageChangePending());

    // A second controller on the same services shows that the change was written to disk and not
    // only applied in memory.
    LauncherController reloaded(&services);
    ASSERT_TRUE(reloaded.LoadSettings());
    EXPECT_EQ(changed.gamePath.Get(), reloaded.SettingsInForce().gamePath.Get());
    EXPECT_EQ(changed.closeToHide, reloaded.SettingsInForce().closeToHide);
    EXPECT_EQ(changed.predlcSpeed, reloaded.SettingsInForce().predlcSpeed);
    EXPECT_EQ(changed.downloadLimit, reloaded.SettingsInForce().downloadLimit);
    EXPECT_EQ(changed.autoUpdate, reloaded.SettingsInForce().autoUpdate);
  }
}

// Index 14 gives "ru". Index 40 lies outside the table: it is still kept as languageType but takes
// the "en" code.
TEST_F(ApplySettingsTest, ALanguageChangeIsMarkedForTheMainWindow) {
  LauncherSettings changed = controller_.SettingsInForce();
  changed.languageType = 14;
  controller_.ApplySettings(changed);
  EXPECT_TRUE(controller_.IsLanguageChangePending());
  EXPECT_EQ("ru", controller_.SettingsInForce().languageCode.Get());

  changed.languageType = 40;
  controller_.ApplySettings(changed);
  EXPECT_EQ(40, controller_.SettingsInForce().languageType);
  EXPECT_EQ("en", controller_.SettingsInForce().languageCode.Get());
}

TEST_F(ApplySettingsTest, StartWithWindowsStaysOffWhenTheValueCannotBeWritten) {
  // A -1 result makes the fake's Run-value write fail. automaticStart then stays off in force, in
  // the tracked record ("0") and in the saved file.
  services_.run_write_result = -1;
  LauncherSettings changed = controller_.SettingsInForce();
  changed.automaticStart = true;
  controller_.ApplySettings(changed);
  EXPECT_FALSE(controller_.SettingsInForce().automaticStart);
  ASSERT_EQ(1u, services_.tracked.size());
  EXPECT_EQ("0", services_.tracked[0].start_text);
  LauncherController reloaded(&services_);
  ASSERT_TRUE(reloaded.LoadSettings());
  EXPECT_FALSE(reloaded.SettingsInForce().automaticStart);
}

// Looks in the WOW6432Node view first and then in the native Run key under HKEY_LOCAL_MACHINE. An
// empty result means neither key holds the value, which is how a delete is detected. size is in
// bytes, as RegGetValueW expects.
std::wstring ReadRunValue() {
  for (const wchar_t* key : {L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run",
                             L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"}) {
    wchar_t data[MAX_PATH] = {};
    DWORD size = sizeof(data);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, L"ZQVLauncher", RRF_RT_REG_SZ, nullptr, data,
                     &size) == ERROR_SUCCESS) {
      return data;
    }
  }
  return L"";
}

TEST_F(ApplySettingsTest, StartWithWindowsWritesAndDeletesTheRunValue) {
  // real_registry makes the fake write the machine's real Run key, so ReadRunValue can see it. The
  // expected value is the path of this test executable.
  services_.real_registry = true;
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);

  LauncherSettings changed = controller_.SettingsInForce();
  changed.automaticStart = true;
  controller_.ApplySettings(changed);
  EXPECT_TRUE(controller_.SettingsInForce().automaticStart);
  EXPECT_EQ(std::wstring(exe), ReadRunValue());

  changed.automaticStart = false;
  controller_.ApplySettings(changed);
  EXPECT_FALSE(controller_.SettingsInForce().automaticStart);
  EXPECT_EQ(L"", ReadRunValue());
  // Both applies are tracked, "1" when turning on and "0" when turning off.
  ASSERT_EQ(2u, services_.tracked.size());
  EXPECT_EQ("1", services_.tracked[0].start_text);
  EXPECT_EQ("0", services_.tracked[1].start_text);
}

// The shutdown answer and a game folder chosen in the install-folder dialog
// or on the resources page are saved alone: no settings record goes out.
TEST_F(ApplySettingsTest, TheShutdownAnswerAndAChosenFolderAreSavedWithoutARecord) {
  // These setters save the file directly: tracked stays empty while a reload sees both values.
  controller_.SetCloseToHide(false);
  controller_.SetGamePath(L"D:\\Quorvel Game");
  EXPECT_TRUE(services_.tracked.empty());
  LauncherController reloaded(&services_);
  ASSERT_TRUE(reloaded.LoadSettings());
  EXPECT_FALSE(reloaded.SettingsInForce().closeToHide);
  EXPECT_EQ(L"D:\\Quorvel Game", reloaded.SettingsInForce().gamePath.Get());
}

}  // namespace
