// The replace mode as a process. It waits 4 s for the launcher that started
// it, takes no window and no single-instance semaphore, so it runs beside the
// other process tests instead of under their lock, and its two cases wait at
// the same time.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "app/main/launcher_copy.h"
#include "app/util/file_util.h"
#include "test_support/pump_until.h"

namespace {

using app_testing::LauncherCopy;
using testing_support::PumpUntil;

// The temporary copy does the work and deletes itself; the installed
// launcher.exe started in the mode (a wrong shortcut, another program) ends
// touching nothing, itself included.
TEST(LauncherReplaceTest, OnlyTheTemporaryCopyReplacesAndDeletesItself) {
  LauncherCopy replacer(L"launcher_temp.exe");
  LauncherCopy started;
  ASSERT_TRUE(WriteFileTextW(replacer.Path(L"new.bin"), "new"));
  ASSERT_TRUE(WriteFileTextW(replacer.Path(L"old.bin"), "old"));
  // The command is started as it stands: here another launcher's tool mode.
  std::wstring command = started.exe() + L" make_version 9_9_9";
  // Empty arguments copy nothing and start nothing.
  LauncherCopy empty(L"launcher_temp.exe");
  ASSERT_TRUE(WriteFileTextW(empty.Path(L"old.bin"), "old"));
  LauncherCopy installed_empty;
  LauncherCopy installed_full;
  ASSERT_TRUE(WriteFileTextW(installed_full.Path(L"new.bin"), "new"));
  ASSERT_TRUE(WriteFileTextW(installed_full.Path(L"old.bin"), "old"));
  LauncherCopy not_started;

  ASSERT_TRUE(replacer.Start({L"replace", replacer.Path(L"new.bin"), replacer.Path(L"old.bin"),
                              command}));
  ASSERT_TRUE(empty.Start({L"replace", L"", L"", L""}));
  ASSERT_TRUE(installed_empty.Start({L"replace", L"", L"", L""}));
  ASSERT_TRUE(installed_full.Start({L"replace", installed_full.Path(L"new.bin"),
                                    installed_full.Path(L"old.bin"),
                                    not_started.exe() + L" make_version 9_9_9"}));
  ASSERT_EQ(0, replacer.WaitForExit());
  ASSERT_EQ(0, empty.WaitForExit());
  ASSERT_EQ(0, installed_empty.WaitForExit());
  ASSERT_EQ(0, installed_full.WaitForExit());

  std::string text;
  ASSERT_TRUE(ReadFileTextW(replacer.Path(L"old.bin"), &text));
  EXPECT_EQ("new", text);
  EXPECT_TRUE(PumpUntil([&] { return started.MapVersion(L"launcher_version_map.txt") == "9_9_9"; }));
  EXPECT_TRUE(PumpUntil([&] { return !replacer.Exists(L"launcher_temp.exe"); }));

  ASSERT_TRUE(ReadFileTextW(empty.Path(L"old.bin"), &text));
  EXPECT_EQ("old", text);
  EXPECT_FALSE(empty.Exists(L"save"));

  // The deletion runs in a process of its own: give it the time the
  // temporary copy's took, then look.
  EXPECT_TRUE(PumpUntil([&] { return !empty.Exists(L"launcher_temp.exe"); }));
  for (LauncherCopy* installed : {&installed_empty, &installed_full}) {
    EXPECT_TRUE(installed->Exists(L"launcher.exe"));
    EXPECT_FALSE(installed->Exists(L"save"));
  }
  ASSERT_TRUE(ReadFileTextW(installed_full.Path(L"old.bin"), &text));
  EXPECT_EQ("old", text);
  EXPECT_TRUE(installed_full.Exists(L"new.bin"));
  EXPECT_EQ("", not_started.MapVersion(L"launcher_version_map.txt"));
}

}  // namespace
