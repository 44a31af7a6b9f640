// The language rules: the tables, the first run's locale, Japanese turned
// into Korean, and a command-line language that lasts for one run.

#include <gtest/gtest.h>

#include <json/json.h>

#include <string>

#include "app/config/languages.h"
#include "app/config/save_files.h"
#include "app/controller/launcher_controller.h"
#include "app/util/file_util.h"
#include "app/util/json_util.h"
#include "app/app_test_support.h"

namespace {

using app_testing::RecordingServices;
using app_testing::ScopedWorkingFolder;

// Tests the language table helpers and how LauncherController::Init picks the language: from the
// first run's locale, from the stored languageType, or from a command-line code held by
// CommandLineOverrides, with "ja" (index 2) always taken as "ko" (index 3). A command-line
// language is in force for the run but is never saved; the stored value changes only when the
// player picks a language through ApplySettings. Indexes outside 0..17 map to "en", and
// FindLanguageCode is case-sensitive, returning -1 for unknown codes.
TEST(LanguagesTest, CodesAndIndexes) {
  EXPECT_EQ("en", LanguageCodeOfIndex(0));
  EXPECT_EQ("ja", LanguageCodeOfIndex(2));
  EXPECT_EQ("pt_BR", LanguageCodeOfIndex(12));
  EXPECT_EQ("ms", LanguageCodeOfIndex(17));
  EXPECT_EQ("en", LanguageCodeOfIndex(18));
  EXPECT_EQ("en", LanguageCodeOfIndex(-1));
  EXPECT_STREQ("STRING_LANG_SPAISH", kLanguageNameIds[9]);
  EXPECT_EQ(15, FindLanguageCode("de"));
  EXPECT_EQ(-1, FindLanguageCode("DE"));
  EXPECT_EQ(-1, FindLanguageCode("xx"));
}

// Locales with no entry map to 0, including some near mapped ones, for example 0x080C gives 0
// while 0x040C gives 6. Here 0x0411 still gives 2; the change to Korean happens later, in Init.
TEST(LanguagesTest, FirstRunLocales) {
  struct Case {
    uint32_t lcid;
    int32_t index;
  } cases[] = {
      {0x0409, 0},  {0x0804, 1},  {0x20804, 1}, {0x0411, 2},  {0x0412, 3},  {0x0C04, 4},
      {0x30404, 4}, {0x042A, 5},  {0x040C, 6},  {0x080C, 0},  {0x0421, 7},  {0x0810, 8},
      {0x500A, 9},  {0x540A, 0},  {0x041F, 10}, {0x041E, 11}, {0x0416, 12}, {0x0816, 12},
      {0x3C01, 13}, {0x0401, 0},  {0x2801, 0},  {0x0419, 14}, {0x0819, 0},  {0x10407, 15},
      {0x0415, 16}, {0x083E, 17}, {0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.index, LanguageIndexOfLocale(c.lcid)) << std::hex << c.lcid;
  }
}

class LanguageStartTest : public ::testing::Test {
 protected:
  // A file holding only languageType is enough for Init to treat the run as no first run.
  void StoreLanguage(int32_t index) {
    CreateDirectoriesA("save");
    Json::Value root(Json::objectValue);
    root["languageType"] = index;
    ASSERT_TRUE(WriteJsonFile(SaveFilePath("EnvConfig.json"), root));
  }
  // A missing languageType reads as 0.
  int32_t SavedLanguage() {
    std::string text;
    Json::Value root;
    ReadFileTextA(SaveFilePath("EnvConfig.json"), &text);
    EXPECT_TRUE(ParseJson(text, &root, nullptr));
    return root["languageType"].asInt();
  }
  void SetCommandLineLanguage(const wchar_t* code) {
    CommandLineOverrides& overrides = CommandLineOverrides::Get();
    // Store refuses empty or overlong values, so the assert makes sure the test's premise holds.
    ASSERT_TRUE(CommandLineOverrides::Store(&overrides.languageCode, code));
  }

  ScopedWorkingFolder working_;
  RecordingServices services_;
  LauncherController controller_{&services_};
};

TEST_F(LanguageStartTest, AJapaneseFirstRunStartsInKorean) {
  // This locale gives index 2 in the table, and Init replaces it with 3.
  services_.locale = 0x0411;
  controller_.Init();
  EXPECT_EQ(3, controller_.SettingsInForce().languageType);
  EXPECT_EQ("ko", controller_.SettingsInForce().languageCode.Get());
}

// A stored 2 becomes 3 ("ko"). The out-of-range 25 and -1 are kept as indexes but take "en". Each
// StoreLanguage call overwrites the file for the next controller.
TEST_F(LanguageStartTest, StoredIndexes) {
  struct Case {
    int32_t stored;
    int32_t index;
    const char* code;
  } cases[] = {{2, 3, "ko"}, {25, 25, "en"}, {-1, -1, "en"}, {13, 13, "ar"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    StoreLanguage(c.stored);
    LauncherController controller(&services_);
    controller.Init();
    EXPECT_FALSE(controller.IsFirstRun());
    EXPECT_EQ(c.index, controller.SettingsInForce().languageType);
    EXPECT_EQ(c.code, controller.SettingsInForce().languageCode.Get());
  }
}

TEST_F(LanguageStartTest, TheCommandLineLanguageWinsForThisRunOnly) {
  StoreLanguage(0);
  SetCommandLineLanguage(L"de");
  controller_.Init();
  EXPECT_EQ(15, controller_.SettingsInForce().languageType);
  EXPECT_EQ("de", controller_.SettingsInForce().languageCode.Get());

  // Another setting saved during the run keeps the player's language.
  LauncherSettings changed = controller_.SettingsInForce();
  changed.closeToHide = true;
  controller_.ApplySettings(changed);
  EXPECT_EQ(0, SavedLanguage());
  EXPECT_FALSE(controller_.IsLanguageChangePending());

  // A language the player picks is theirs and is saved.
  changed.languageType = 6;
  controller_.ApplySettings(changed);
  EXPECT_EQ("fr", controller_.SettingsInForce().languageCode.Get());
  EXPECT_EQ(6, SavedLanguage());
}

TEST_F(LanguageStartTest, CommandLineLanguagesThatDoNotCount) {
  StoreLanguage(4);
  // "xx" is not in the table, so the stored 4 stays in force.
  SetCommandLineLanguage(L"xx");
  controller_.Init();
  EXPECT_EQ(4, controller_.SettingsInForce().languageType);
  EXPECT_EQ("zh_TW", controller_.SettingsInForce().languageCode.Get());

  // Japanese from the command line is Korean too.
  SetCommandLineLanguage(L"ja");
  LauncherController second(&services_);
  second.Init();
  EXPECT_EQ(3, second.SettingsInForce().languageType);
  second.SaveSettings();
  // Index 3 is in force, but SaveSettings still writes the stored 4.
  EXPECT_EQ(4, SavedLanguage());
}

TEST_F(LanguageStartTest, AFirstRunSavesTheLocaleLanguageNotTheCommandLineOne) {
  // On a first run the locale's index 6 is saved, while the command line's "ru" (14) is the one in
  // force.
  services_.locale = 0x040C;
  SetCommandLineLanguage(L"ru");
  controller_.Init();
  EXPECT_TRUE(controller_.IsFirstRun());
  EXPECT_EQ(14, controller_.SettingsInForce().languageType);
  EXPECT_EQ(6, SavedLanguage());
}

// Values of 1 to 31 wide characters are stored. An empty value or one of 32 fails and leaves set
// false.
TEST(CommandLineOverridesTest, OnlyValuesThatFitAreStored) {
  CommandLineOverrides::Text text;
  EXPECT_FALSE(CommandLineOverrides::Store(&text, L""));
  EXPECT_FALSE(text.set);
  EXPECT_FALSE(CommandLineOverrides::Store(&text, std::wstring(32, L'a')));
  EXPECT_FALSE(text.set);
  EXPECT_TRUE(CommandLineOverrides::Store(&text, std::wstring(31, L'b')));
  EXPECT_TRUE(text.set);
  EXPECT_EQ(std::wstring(31, L'b'), text.value);
}

}  // namespace
