/*
 * Tests parsing and comparing version maps, file lists and server replies. ParseVersionMap accepts
 * two layouts and refuses malformed JSON, wrong types, bad sizes or digests, and any file name
 * that could leave the game folder or name a device. On failure it empties the map.
 * DiffVersionMaps sorts the remote entries into a fetch map and a delete list. FileList files are
 * written and read back. The two server replies are parsed into address lists: the directory
 * reply, whose "Others" member holds JSON inside a string, and the region reply.
 */
#include "update/versions/version_map.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test_support/file_bytes.h"
#include "test_support/temp_folder.h"
#include "update/versions/file_list.h"
#include "update/versions/server_replies.h"

namespace {

// These are two distinct 32-digit lowercase hex digests, the form the parser requires of an md5.
const char kMd5A[] = "0123456789abcdef0123456789abcdef";
const char kMd5B[] = "fedcba9876543210fedcba9876543210";

// A failed ASSERT here returns only from this helper; the calling test keeps running.
void WriteFile(const std::wstring& path, const std::string& text) {
  ASSERT_TRUE(testing_support::WriteFileBytes(path, text));
}

std::string ReadFile(const std::wstring& path) { return testing_support::ReadFileBytes(path); }

TEST(VersionMapTest, BothLayouts) {
  // In the flat layout, the version is a pseudo-entry named "version" whose md5 holds the version
  // string, so it lands in the map as one of the 2 entries.
  const std::string flat = std::string(R"({"version": {"md5": "1_2_3"}, "a/b.dll": {"md5": ")") +
                           kMd5A + R"(", "size": 10}})";
  const std::string list = std::string(R"({"version": "1_2_3", "list": {"a/b.dll": {"md5": ")") +
                           kMd5A + R"(", "size": 10}}})";
  VersionMap map;
  std::string error;
  ASSERT_TRUE(ParseVersionMap(flat, &map, &error)) << error;
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(GetMapVersion(map), "1_2_3");
  EXPECT_EQ(map["a/b.dll"].md5, kMd5A);
  EXPECT_EQ(map["a/b.dll"].size, 10);

  // In the list layout, the top-level version stays out of the map, so GetMapVersion finds
  // nothing. The reused map is cleared, leaving 1 entry rather than 3.
  ASSERT_TRUE(ParseVersionMap(list, &map, &error)) << error;
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(GetMapVersion(map), "");
  EXPECT_EQ(map["a/b.dll"].md5, kMd5A);

  testing_support::TempFolder folder;
  const std::wstring flat_path = folder.Join(L"flat.txt");
  const std::wstring list_path = folder.Join(L"list.txt");
  WriteFile(flat_path, flat);
  WriteFile(list_path, list);
  std::string version;
  // ReadVersionFromFile reads the version from either layout. Its third argument is what the
  // version becomes when none can be taken.
  ReadVersionFromFile(flat_path, &version, "x");
  EXPECT_EQ(version, "1_2_3");
  ReadVersionFromFile(list_path, &version, "x");
  EXPECT_EQ(version, "1_2_3");
  ReadVersionFromFile(folder.Join(L"missing.txt"), &version, "1.0.0");
  EXPECT_EQ(version, "1.0.0");
  // A version containing path characters is refused and the fallback is used instead, just as for
  // a missing file.
  WriteFile(list_path, R"({"version": "../../evil", "list": null})");
  ReadVersionFromFile(list_path, &version, "1.0.0");
  EXPECT_EQ(version, "1.0.0");

  ASSERT_TRUE(LoadVersionMapFile(flat_path, &map, &error)) << error;
  EXPECT_EQ(map.size(), 2u);
  // A failed load empties a map that held 2 entries a moment before.
  EXPECT_FALSE(LoadVersionMapFile(folder.Join(L"missing.txt"), &map, &error));
  EXPECT_TRUE(map.empty());
}

TEST(VersionMapTest, MapsOfNothingAndLargeFiles) {
  VersionMap map;
  std::string error;
  // What the tool writes when it hashed nothing.
  ASSERT_TRUE(ParseVersionMap(R"({"list": null, "version": "1.0.0"})", &map, &error)) << error;
  EXPECT_TRUE(map.empty());
  // Sizes are 64-bit; missing members read as empty and 0.
  ASSERT_TRUE(ParseVersionMap(std::string(R"({"version": "1_2_3", "list": {"big.pak": {"md5": ")") +
                                  kMd5B + R"(", "size": 6000000000}, "x": {}}})",
                              &map, &error))
      << error;
  EXPECT_EQ(map["big.pak"].size, 6000000000LL);
  EXPECT_EQ(map["x"].md5, "");
  EXPECT_EQ(map["x"].size, 0);
}

TEST(VersionMapTest, BrokenAndHostileMapsAreRefused) {
  const std::string md5 = kMd5A;
  // This builds a list-layout map with one file under the given name and a valid digest, so only
  // the name decides each case.
  auto entry = [&md5](const std::string& name) {
    return R"({"version": "1_2_3", "list": {")" + name + R"(": {"md5": ")" + md5 +
           R"(", "size": 1}}})";
  };
  // The cases cover several kinds of bad input: input that is not JSON or not an object, and
  // members of the wrong type. They also include negative, fractional or quoted sizes, md5 values
  // that are not 32 hex digits, and versions containing path parts in either layout. Names that
  // are refused include "..", absolute, drive-relative and UNC paths, empty or "." segments, and a
  // trailing slash. Also refused are "...", a segment with a trailing space, control characters, a
  // colon stream, device names in any case or with an extension, and bytes that are not UTF-8.
  // Inside JSON, "\\\\" decodes to one backslash.
  const std::string cases[] = {
      "",
      "not json",
      "[1, 2]",
      R"("text")",
      R"({"list": [1]})",
      R"({"list": {"a": 5}})",
      R"({"list": {"a": {"md5": 5}}})",
      R"({"list": {"a": {"size": "12"}}})",
      R"({"list": {"a": {"size": -1}}})",
      R"({"list": {"a": {"size": 1.5}}})",
      R"({"list": {"a": {"md5": "0123"}}})",
      R"({"list": {"a": {"md5": "0123456789abcdef0123456789abcdeg"}}})",
      R"({"a": "flat layout member that is not an object"})",
      R"({"version": {"md5": "..\\..\\x"}})",
      R"({"version": "1/2", "list": {}})",
      entry(".."),
      entry("../launcher.exe"),
      entry("a/../../b"),
      entry("a\\\\..\\\\..\\\\b"),
      entry("/etc/passwd"),
      entry("\\\\server\\\\share\\\\x"),
      entry("C:/Windows/x.dll"),
      entry("c:x.dll"),
      entry("a/./b"),
      entry("a//b"),
      entry("a/"),
      entry("..."),
      entry("a/.. /b"),
      entry("a\\u0001b"),
      entry("a\\nb"),
      entry("file.txt:stream"),
      entry("NUL"),
      entry("a/con.txt"),
      entry("Com1.dll"),
      entry("lpt9"),
      // Not UTF-8: no file's name.
      entry("a\xff.bin"),
      entry("data/\xe6\xb8.bin"),
  };
  for (const std::string& text : cases) {
    VersionMap map{{"stale", {}}};
    std::string error;
    EXPECT_FALSE(ParseVersionMap(text, &map, &error)) << text;
    EXPECT_TRUE(map.empty()) << text;
    // The empty input is the one case allowed to fail without an error message.
    if (!text.empty()) {
      EXPECT_FALSE(error.empty()) << text;
    }
  }
  // Ordinary names pass, non-ASCII ones included.
  for (const std::string name : {"a", "TOLM_Data/Plugins/x86_64/a b.dll", "cef/locales/ko.pak",
                                 "\xed\x95\x9c.txt", ".hidden", "a..b", "console.txt",
                                 "COM10", "nul_data/x"}) {
    VersionMap map;
    std::string error;
    EXPECT_TRUE(ParseVersionMap(entry(name), &map, &error)) << name << ": " << error;
  }
}

// The staging folder holds a file's patch beside it under either suffix: a
// map may not list both, or one would overwrite the other there.
TEST(VersionMapTest, AFileAndItsPatchNameAreRefusedTogether) {
  // This builds a list-layout map with two names that share one valid digest.
  auto map = [](const std::string& a, const std::string& b) {
    return std::string(R"({"list": {")") + a + R"(": {"md5": ")" + kMd5A + R"(", "size": 1}, ")" +
           b + R"(": {"md5": ")" + kMd5A + R"(", "size": 1}}})";
  };
  VersionMap parsed;
  std::string error;
  // The suffix is matched without regard to case: "A.DLL.CVDIFF" clashes with "a.dll". The same
  // patch name beside an unrelated "b.dll" is accepted.
  for (const char* patch : {"a.dll.patch", "A.DLL.CVDIFF"}) {
    EXPECT_FALSE(ParseVersionMap(map("a.dll", patch), &parsed, &error)) << patch;
    EXPECT_TRUE(ParseVersionMap(map("b.dll", patch), &parsed, &error)) << patch << error;
  }
}

TEST(VersionMapTest, Diff) {
  // Entries a and b differ in both md5 and size, and a_upper differs from a only in the case of
  // its digest.
  const VersionMapEntry a{kMd5A, 1};
  const VersionMapEntry b{kMd5B, 2};
  std::string upper = kMd5A;
  for (char& c : upper) c = static_cast<char>(toupper(c));
  const VersionMapEntry a_upper{upper, 1};
  // This is a flat-layout version pseudo-entry. It may appear on either side, and the remote one
  // must never be fetched.
  const VersionMapEntry version{"1_2_3", 0};

  struct Case {
    const char* name;
    VersionMap local;
    VersionMap remote;
    VersionMap fetch;
    std::vector<std::string> deleted;
    VersionMap local_after;
  };
  // Reading the expected fields: fetch holds remote entries whose md5 is new or different, leaving
  // out "version". Sizes are ignored and md5 case is not folded. The deleted list holds local
  // names that are absent from the remote map, "version" included. Afterwards, local keeps only
  // those deleted entries; for "dropped file" that is 1 entry, otherwise 0.
  const Case cases[] = {
      {"empty local fetches all", {}, {{"version", version}, {"x", a}, {"y", b}},
       {{"x", a}, {"y", b}}, {}, {}},
      {"same files", {{"x", a}}, {{"x", a}}, {}, {}, {}},
      {"no case folding", {{"x", a}}, {{"x", a_upper}}, {{"x", a_upper}}, {}, {}},
      {"sizes are not compared", {{"x", a}}, {{"x", {kMd5A, 99}}}, {}, {}, {}},
      {"new and changed", {{"x", a}, {"y", a}}, {{"x", a}, {"y", b}, {"z", b}},
       {{"y", b}, {"z", b}}, {}, {}},
      {"dropped file", {{"gone", a}, {"x", a}}, {{"x", a}}, {}, {"gone"}, {{"gone", a}}},
      {"version is never fetched but may be deleted", {{"version", {"1_2_2", 0}}, {"x", a}},
       {{"x", a}}, {}, {"version"}, {{"version", {"1_2_2", 0}}}},
  };
  for (const Case& c : cases) {
    VersionMap local = c.local;
    VersionMap fetch{{"stale", a}};
    std::vector<std::string> deleted;
    DiffVersionMaps(&local, c.remote, &fetch, &deleted);
    EXPECT_EQ(fetch.size(), c.fetch.size()) << c.name;
    for (const auto& item : c.fetch) {
      ASSERT_EQ(fetch.count(item.first), 1u) << c.name << ": " << item.first;
      EXPECT_EQ(fetch[item.first].md5, item.second.md5) << c.name;
    }
    EXPECT_EQ(deleted, c.deleted) << c.name;
    EXPECT_EQ(local.size(), c.local_after.size()) << c.name;
  }
}

TEST(VersionMapTest, IsValidJson) {
  std::string error;
  // The length is passed separately: 8 is the byte count of {"a": 1}. On success the error is left
  // empty.
  EXPECT_TRUE(IsValidJson("{\"a\": 1}", 8, &error));
  EXPECT_TRUE(error.empty());
  EXPECT_FALSE(IsValidJson("<html>", 6, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(IsValidJson("", 0, &error));
  // A null pointer with a length of 0 is refused rather than read.
  EXPECT_FALSE(IsValidJson(nullptr, 0, &error));
}

TEST(FileListTest, ReadAndWrite) {
  testing_support::TempFolder folder;
  const std::wstring path = folder.Join(L"apply_list.txt");

  FileList list{"10_1_2", {"b.dll", "a/c.pak"}};
  ASSERT_TRUE(WriteFileList(path, list));
  // This pins the writer's formatting: the "fileList" key sits on a tab-indented line of the file.
  EXPECT_NE(ReadFile(path).find("\t\"fileList\""), std::string::npos) << ReadFile(path);
  FileList read;
  ASSERT_TRUE(ReadFileList(path, &read));
  EXPECT_EQ(read.version, "10_1_2");
  EXPECT_EQ(read.files, list.files);

  // An empty list or version writes nothing; the older file stays.
  EXPECT_FALSE(WriteFileList(path, FileList{"10_1_3", {}}));
  EXPECT_FALSE(WriteFileList(path, FileList{"", {"x"}}));
  ASSERT_TRUE(ReadFileList(path, &read));
  EXPECT_EQ(read.version, "10_1_2");

  // The reader takes the version before it checks the files. So a refusal caused by the file list
  // still leaves the version set, while the files stay empty.
  struct Case {
    const char* text;
    const char* version;  // what the reader took before refusing
  };
  const Case cases[] = {
      {"not json", ""},
      {R"({"version": 5, "fileList": []})", ""},
      {R"({"version": "1_1_1", "fileList": "a"})", "1_1_1"},
      {R"({"version": "1_1_1", "fileList": ["a", 5]})", "1_1_1"},
      {R"({"version": "1_1_1", "fileList": ["a", "../../b"]})", "1_1_1"},
  };
  for (const Case& c : cases) {
    WriteFile(path, c.text);
    FileList out;
    EXPECT_FALSE(ReadFileList(path, &out)) << c.text;
    EXPECT_EQ(out.version, c.version) << c.text;
    EXPECT_TRUE(out.files.empty()) << c.text;
  }
  FileList out;
  // A missing list file is a plain false.
  EXPECT_FALSE(ReadFileList(folder.Join(L"missing.txt"), &out));
}

TEST(ServerRepliesTest, DirectoryReply) {
  // take_pre decides whether PreDlcAddr is read at all. When it is false, the "kept" seed in pre
  // stays as it was.
  struct Case {
    const char* reply;
    bool take_pre;
    bool ok;
    std::vector<std::string> download;
    std::vector<std::string> pre;
    bool error;
  };
  // Either address key may be one string or an array of strings. "Others" is a string that holds
  // JSON of its own. A bad "Others" still succeeds, with pre emptied and an error set, while a
  // missing "Others" succeeds without an error. A missing, null or non-string DlcAddr, or a reply
  // that is not JSON, fails. The empty reply fails with no error message.
  const Case cases[] = {
      {R"({"DlcAddr": ["http://a/", "http://b/"], "Others": "{\"PreDlcAddr\": [\"http://p/\"]}"})",
       true, true, {"http://a/", "http://b/"}, {"http://p/"}, false},
      {R"({"DlcAddr": "http://a/", "Others": "{\"PreDlcAddr\": \"http://p/\"}"})", false, true,
       {"http://a/"}, {"kept"}, false},
      {R"({"DlcAddr": "http://a/", "Others": "not json"})", true, true, {"http://a/"}, {}, true},
      {R"({"DlcAddr": "http://a/"})", true, true, {"http://a/"}, {}, false},
      {R"({"Others": "{}"})", true, false, {}, {}, true},
      {R"({"DlcAddr": null})", true, false, {}, {}, true},
      {R"({"DlcAddr": [{"x": 1}]})", true, false, {}, {}, true},
      {"<html>", true, false, {}, {}, true},
      {"", true, false, {}, {}, false},
  };
  for (const Case& c : cases) {
    // The stale seed shows that download is replaced in every case, including the failed ones.
    std::vector<std::string> download{"stale"};
    std::vector<std::string> pre{"kept"};
    std::string error;
    EXPECT_EQ(ParseDlcAddresses(c.reply, &download, &pre, &error, c.take_pre), c.ok) << c.reply;
    EXPECT_EQ(download, c.download) << c.reply;
    EXPECT_EQ(pre, c.pre) << c.reply;
    EXPECT_EQ(!error.empty(), c.error) << c.reply << ": " << error;
  }
  std::vector<std::string> download, pre;
  std::string error;
  ParseDlcAddresses(R"({"Others": "{}"})", &download, &pre, &error, true);
  // This pins the exact message for a reply without DlcAddr.
  EXPECT_EQ(error, "Get DlcAddr failed");
}

TEST(ServerRepliesTest, RegionReply) {
  struct Case {
    const char* reply;
    bool ok;
    std::vector<std::string> servers;
  };
  // "info" may be an array, of which these cases use the first string, or a single string. Each
  // string holds JSON whose KOREA_pc_addr is one address or several. Any missing or unreadable
  // level fails.
  const Case cases[] = {
      {R"({"info": ["{\"KOREA_pc_addr\": [\"http://p1/\", \"http://p2/\"]}"]})", true,
       {"http://p1/", "http://p2/"}},
      {R"({"info": "{\"KOREA_pc_addr\": \"http://p1/\"}"})", true, {"http://p1/"}},
      {R"({"info": ["{\"other\": 1}"]})", false, {}},
      {R"({"info": ["not json"]})", false, {}},
      {R"({"info": []})", false, {}},
      {R"({"nothing": 1})", false, {}},
      {"broken", false, {}},
  };
  for (const Case& c : cases) {
    // The servers list is replaced on every call, so a failure leaves it empty rather than holding
    // "stale".
    std::vector<std::string> servers{"stale"};
    std::string error;
    EXPECT_EQ(ParseRegionAddresses(c.reply, &servers, &error), c.ok) << c.reply;
    EXPECT_EQ(servers, c.servers) << c.reply;
  }
}

}  // namespace
