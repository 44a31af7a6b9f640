/*
 * Tests the pre-download folder helpers and the loading of version keys, game versions and the
 * installed map. PreDownloadTest puts a "predownload" folder under a temp folder, with one
 * subfolder per name, each holding a data.bin file. The first test lists those folders and prunes
 * them against a current version. The second checks each folder's map files to report a folder's
 * status. The last two tests run without the fixture: they reset the version maps, read game and
 * launcher versions from folders, and load the installed map through VersionStore.
 */
#include "update/versions/pre_download_folders.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "test_support/file_bytes.h"
#include "test_support/temp_folder.h"
#include "update/versions/version_keys.h"
#include "update/versions/version_store.h"

namespace {

// Each wide character is cast to char by value, so the result matches the wide path only when that
// path is ASCII.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

void WriteFile(const std::string& path, const std::string& text) {
  // A failed ASSERT inside a void helper returns only from the helper, so the calling test keeps
  // running after recording the failure.
  ASSERT_TRUE(testing_support::WriteFileBytes(path, text));
}

bool Exists(const std::string& path) {
  // This is true for folders as well as files, and the prune checks rely on that.
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class PreDownloadTest : public ::testing::Test {
 protected:
  // Only the path is set here; the folder itself is made by the first MakeFolder, so a test that
  // makes none sees no root at all.
  void SetUp() override { root_ = Narrow(folder_.path()) + "\\predownload"; }

  void MakeFolder(const std::string& name) {
    // The result is ignored because this fails harmlessly on every call after the first, once the
    // root exists.
    CreateDirectoryA(root_.c_str(), nullptr);
    // A duplicate name fails here, because CreateDirectoryA refuses an existing folder.
    ASSERT_TRUE(CreateDirectoryA((root_ + "\\" + name).c_str(), nullptr)) << name;
    // Every folder gets content, so pruning must remove folders that are not empty, and survival
    // can be checked through data.bin.
    WriteFile(root_ + "\\" + name + "\\data.bin", "x");
  }

  testing_support::TempFolder folder_;
  base::FilePath Root() const { return base::FilePath::FromUtf8(root_); }
  std::string root_;
};

TEST_F(PreDownloadTest, PruneKeepsOnlyNewerVersions) {
  for (const char* name : {"10_4_3", "10_6_2", "10_5_3", "10_4_4", "temp"}) MakeFolder(name);
  std::vector<std::string> folders = ListPreDownloadFolders(Root());
  // The listing order is not assumed, so the list is sorted before it is used.
  std::sort(folders.begin(), folders.end());
  ASSERT_EQ(folders.size(), 5u);

  // The current version is 10_5_3, and only 10_4_4 survives: its third part, 4, is above 3. 10_6_2
  // is removed although its middle part is higher, so these expectations weigh the third part
  // above the second. The return value, 1, equals the size of the list that is left. "temp" drops
  // out of the list but stays on disk.
  EXPECT_EQ(PrunePreDownloads(Root(), "10_5_3", &folders), 1);
  EXPECT_EQ(folders, std::vector<std::string>{"10_4_4"});
  EXPECT_FALSE(Exists(root_ + "\\10_4_3"));  // C equal, B below
  EXPECT_FALSE(Exists(root_ + "\\10_6_2"));  // C below
  EXPECT_FALSE(Exists(root_ + "\\10_5_3"));  // equal
  EXPECT_TRUE(Exists(root_ + "\\10_4_4\\data.bin"));
  EXPECT_TRUE(Exists(root_ + "\\temp\\data.bin"));  // not a version: left alone

  std::vector<std::string> empty;
  // An empty list is not an error; it yields 0.
  EXPECT_EQ(PrunePreDownloads(Root(), "10_5_3", &empty), 0);
  std::vector<std::string> some{"10_4_4"};
  EXPECT_EQ(PrunePreDownloads(Root(), "", &some), -1);
  EXPECT_EQ(PrunePreDownloads(Root(), "1.0.0", &some), -2);
  EXPECT_EQ(some.size(), 1u);
  // A root that does not exist lists as empty rather than failing.
  EXPECT_TRUE(ListPreDownloadFolders(base::FilePath::FromUtf8(root_ + "\\missing")).empty());
}

TEST_F(PreDownloadTest, Status) {
  MakeFolder("10_1_2");
  MakeFolder("10_1_3");
  MakeFolder("10_1_4");
  WriteFile(root_ + "\\10_1_2\\predownload_version_map.txt",
            R"({"version": {"md5": "10_1_2"}, "a": {"md5": "0123456789abcdef0123456789abcdef"}})");
  WriteFile(root_ + "\\10_1_3\\predownload_version_map.txt", R"({"version": {"md5": "10_1_1"}})");
  WriteFile(root_ + "\\10_1_4\\tmp_predownload_version_map.txt", "{}");
  const std::vector<std::string> folders{"10_1_2", "10_1_3", "10_1_4"};

  // The stale entry shows that a successful status call replaces the map, leaving 2 entries
  // ("version" and "a").
  VersionMap map{{"stale", {}}};
  // An empty version is refused with -1 before any folder is read.
  EXPECT_EQ(GetPreDownloadStatus(Root(), "", folders, &map), -1);
  EXPECT_EQ(GetPreDownloadStatus(Root(), "10_1_2", folders, &map), 0);
  EXPECT_EQ(map.size(), 2u);
  // 10_1_3 holds a finished map, but that map names 10_1_1, so the result is 1 and not 0.
  EXPECT_EQ(GetPreDownloadStatus(Root(), "10_1_3", folders, &map), 1);  // another version
  // 10_1_4 has only the tmp_ map, so its download counts as unfinished, which also gives 1.
  EXPECT_EQ(GetPreDownloadStatus(Root(), "10_1_4", folders, &map), 1);  // unfinished
  // The list is read once at start: a folder made since does not count.
  EXPECT_EQ(GetPreDownloadStatus(Root(), "10_1_2", {"10_1_3"}, &map), 1);

  // Only the tmp_ map file marks a folder as unfinished. A folder with a finished map, or a folder
  // that is missing, reads false.
  EXPECT_TRUE(HasUnfinishedPreDownload(Root(), "10_1_4"));
  EXPECT_FALSE(HasUnfinishedPreDownload(Root(), "10_1_2"));
  EXPECT_FALSE(HasUnfinishedPreDownload(Root(), "10_1_9"));
  // A hostile version never names a path.
  MakeFolder("x");
  WriteFile(root_ + "\\x\\tmp_predownload_version_map.txt", "{}");
  // Joined as a path, "..\x" from root\sub would reach root\x, which has a tmp_ map; false shows
  // the version is not used that way.
  EXPECT_FALSE(HasUnfinishedPreDownload(base::FilePath::FromUtf8(root_ + "\\sub"), "..\\x"));
}

TEST(VersionKeysTest, ResetAndLoad) {
  VersionMaps maps;
  // Resetting every key creates one map per key, and the 12 map entries show kVersionKeys holds 12
  // distinct keys.
  for (const char* key : kVersionKeys) ResetVersionMap(&maps, key);
  EXPECT_EQ(maps.size(), 12u);
  maps[kLocalGameVersionKey]["a"] = {"x", 1};
  // Reset returns the map it cleared, so the returned map and the stored one are both empty.
  EXPECT_TRUE(ResetVersionMap(&maps, kLocalGameVersionKey).empty());
  EXPECT_TRUE(maps[kLocalGameVersionKey].empty());

  testing_support::TempFolder game;
  // A folder with no version_map.txt gives empty local and display versions rather than an error.
  GameVersions versions = LoadGameVersion(game.path());
  EXPECT_EQ(versions.local, "");
  EXPECT_EQ(versions.display, "");
  WriteFile(Narrow(game.Join(L"version_map.txt")),
            R"({"version": "101_2_3", "list": {"TOLM.exe": {"md5": "0123456789abcdef0123456789abcdef", "size": 3}}})");
  versions = LoadGameVersion(game.path());
  EXPECT_EQ(versions.local, "101_2_3");
  EXPECT_EQ(versions.remote, "101_2_3");
  // This is the display form the test pins for 101_2_3; local and remote both take the raw value.
  EXPECT_EQ(versions.display, "0.1.1.3.2");
  EXPECT_FALSE(GameVersionChanged(versions.local, versions.remote));
  EXPECT_TRUE(GameVersionChanged("101_2_3", "101_2_4"));
  // An empty local version never counts as a change, even against a real remote version.
  EXPECT_FALSE(GameVersionChanged("", "101_2_4"));

  VersionMap map;
  std::string error;
  // This is the list layout: file entries sit under "list", and the entry for TOLM.exe keeps its
  // size of 3.
  ASSERT_TRUE(LoadLocalGameVersionMap(game.path(), &map, &error)) << error;
  EXPECT_EQ(map["TOLM.exe"].size, 3);

  // The launcher's version is read from the working folder.
  wchar_t previous[MAX_PATH];
  // LoadLauncherVersion reads from the process's working folder, which all code shares, so the
  // folder is saved here and restored at the end. The steps in between use only EXPECT and the
  // helper, so the restore is always reached.
  GetCurrentDirectoryW(MAX_PATH, previous);
  testing_support::TempFolder launcher;
  SetCurrentDirectoryW(launcher.path().c_str());
  // With no launcher map in the working folder, the version falls back to "1.0.0".
  EXPECT_EQ(LoadLauncherVersion(), "1.0.0");
  WriteFile("launcher_version_map.txt", R"({"version": "3_4_5", "list": null})");
  // A "list" of null does not stop the version from being read.
  EXPECT_EQ(LoadLauncherVersion(), "3_4_5");
  SetCurrentDirectoryW(previous);
}

// The store's load of the installed map: a missing or broken map is a plain
// false with the map left empty, never a crash.
TEST(VersionStoreTest, LocalGameMapLoadsOrFails) {
  // Three cases are covered: no map, truncated JSON, and a whole map. Only the whole map loads.
  const struct Case {
    const char* name;
    const char* text;  // null: no map at all
    bool loads;
  } cases[] = {
      {"no map", nullptr, false},
      {"not json", "{\"version\": ", false},
      {"whole",
       R"({"version": "101_2_3", "list": {"TOLM.exe": {"md5": "0123456789abcdef0123456789abcdef", "size": 3}}})",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempFolder game;
    // The map file is written only when the case has text, which leaves the "no map" case with an
    // empty folder.
    if (c.text) WriteFile(Narrow(game.Join(L"version_map.txt")), c.text);
    VersionStore store;
    // The seeded entry must be gone after every load, failed or not, so a failure never leaves old
    // entries behind.
    store.maps[kLocalGameVersionKey]["stale"] = {"x", 1};
    EXPECT_EQ(c.loads, store.LoadLocalGameVersionMap(game.path()));
    const VersionMap& map = store.maps[kLocalGameVersionKey];
    EXPECT_EQ(0u, map.count("stale"));
    EXPECT_EQ(c.loads ? 1u : 0u, map.count("TOLM.exe"));
  }
}

}  // namespace
