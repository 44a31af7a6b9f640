// An install started from the main button checks the stored install path
// whatever wrote it (a settings file edited by hand): a path too long, a
// folder that cannot be written and a drive without room each get their own
// message, and no install starts.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "main_window_driver.h"
#include "test_support/pump_until.h"
#include "windows/dialogs/setup_path_form.h"

namespace {

using testing_support::FindNode;
using testing_support::PumpUntil;
using windows_testing::MainWindowDriver;
using windows_testing::WaitForWindowOfClass;

constexpr uint64_t kGiB = 1ull << 30;

std::string JsonString(const std::string& text) {
  std::string quoted;
  for (char c : text) {
    if (c == '\\') quoted += '\\';
    quoted += c;
  }
  return "\"" + quoted + "\"";
}

TEST(InstallFolderTest, TheMainButtonRefusesAPathItCannotInstallInto) {
  struct Case {
    const char* what;
    std::string path;
    uint64_t available;
    const char* message;
  } cases[] = {
      // 205 characters: past the install-folder dialog's limit.
      {"too long", "C:\\" + std::string(202, 'g'), 100 * kGiB, "The path of this folder is too long"},
      // A system folder nobody may write in (the host's /proc).
      {"cannot be written", "Z:\\proc\\Quorvel Game", 100 * kGiB,
       "The launcher cannot write in this folder."},
      {"no room", "C:\\Games\\Quorvel Game", 1 * kGiB, "Not enough disk space."},
  };
  ASSERT_EQ(205u, cases[0].path.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MainWindowDriver driver;
    ASSERT_TRUE(driver.Start(R"({"closeToHide": false, "autoUpdate": false, "gamePath": )" +
                             JsonString(c.path) + "}"))
        << driver.last();
    Json::Value drive(Json::objectValue);
    drive["available"] = static_cast<Json::UInt64>(c.available);
    ASSERT_TRUE(driver.channel().Call("drive", drive)["ok"].asBool());
    ASSERT_TRUE(driver.channel().Click(driver.main(), "btn_game"));
    HWND box = WaitForWindowOfClass(driver.channel(), "MsgBox");
    ASSERT_NE(nullptr, box);
    const Json::Value tree = driver.channel().Tree(box);
    const Json::Value* content = FindNode(tree, "content");
    ASSERT_NE(nullptr, content);
    EXPECT_EQ(0u, (*content)["text"].asString().find(c.message)) << (*content)["text"].asString();
    ASSERT_TRUE(driver.channel().Click(box, "btn_yes"));
    ASSERT_TRUE(PumpUntil([&] { return driver.channel().WindowEntry(box).isNull(); }));
    // Nothing started: no folder was made, and the button still offers the install.
    const std::wstring wide(c.path.begin(), c.path.end());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(wide.c_str()));
    EXPECT_TRUE(driver.WaitFor("btn_game", [](const Json::Value& n) {
      return n["enabled"].asBool() && n["textId"].asString() == "STRING_GET_GAME";
    })) << driver.last();
  }
}

}  // namespace
