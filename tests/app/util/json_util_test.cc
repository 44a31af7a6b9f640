/*
 * Exercises the JSON helpers: ParseJson on valid, cut-off and malformed text, WriteJsonFile's
 * exact on-disk layout and its failure paths, and JsonToStringList's search for a named member.
 * Files are written into a TempFolder and read back with the file_util readers. Each write is
 * checked byte for byte and then parsed again to prove the round trip.
 */
#include "app/util/json_util.h"

#include <gtest/gtest.h>

#include "app/util/file_util.h"
#include "base/util/text_convert.h"
#include "test_support/temp_folder.h"

namespace {

TEST(ParseJsonTest, GoodAndBrokenText) {
  Json::Value root;
  std::string error = "untouched";
  // Not every failure fills error: an empty text fails and leaves the string as it was.
  EXPECT_FALSE(ParseJson("", &root, &error));
  EXPECT_EQ("untouched", error);

  EXPECT_TRUE(ParseJson("{\"version\": \"1_2_3\", \"list\": {}}", &root, &error));
  EXPECT_TRUE(error.empty());
  ASSERT_TRUE(root.isObject());
  EXPECT_EQ("1_2_3", root["version"].asString());

  const std::string broken[] = {
      "word",
      "{\"version\": \"1_2_3\", \"list\": {",  // cut off, as by a full disk
      "{\"a\" 1}",
      "[1, 2",
      std::string(100000, '['),  // deeper than the reader allows
  };
  for (const std::string& text : broken) {
    Json::Value kept("kept");
    error.clear();
    // Each text must fail with a non-empty error; substr(0, 40) keeps the 100000-character case
    // from flooding the failure message.
    EXPECT_FALSE(ParseJson(text, &kept, &error)) << text.substr(0, 40);
    EXPECT_FALSE(error.empty()) << text.substr(0, 40);
    // A failed parse leaves the caller's value alone.
    EXPECT_EQ(Json::Value("kept"), kept);
  }
  EXPECT_FALSE(ParseJson("nope", &root, nullptr));
}

TEST(WriteJsonFileTest, TabIndentedAndSortedByBytes) {
  testing_support::TempFolder temp;
  const std::string path = base::WideToUtf8(temp.Join(L"settings.txt"));
  // Keys are ordered by raw bytes, so "Alpha" (0x41) precedes "alpha", and the UTF-8 key starting
  // with byte 0xc3 sorts after "zeta".
  Json::Value root(Json::objectValue);
  root["zeta"] = "z";
  root["Alpha"] = 1;
  root["alpha"] = true;
  root["\xc3\xa9t\xc3\xa9"] = "utf-8 name";
  root["list"].append("a");
  root["list"].append("b");
  root["nested"]["b"] = 2;
  root["nested"]["a"] = 1;
  ASSERT_TRUE(WriteJsonFile(path, root));

  std::string text;
  ASSERT_TRUE(ReadFileTextA(path, &text));
  EXPECT_EQ(
      "{\n"
      "\t\"Alpha\" : 1,\n"
      "\t\"alpha\" : true,\n"
      "\t\"list\" : \n"
      "\t[\n"
      "\t\t\"a\",\n"
      "\t\t\"b\"\n"
      "\t],\n"
      "\t\"nested\" : \n"
      "\t{\n"
      "\t\t\"a\" : 1,\n"
      "\t\t\"b\" : 2\n"
      "\t},\n"
      "\t\"zeta\" : \"z\",\n"
      "\t\"\\u00e9t\\u00e9\" : \"utf-8 name\"\n"
      "}",
      text);
  Json::Value back;
  ASSERT_TRUE(ParseJson(text, &back, nullptr));
  // The escaped key reads back as the same UTF-8 bytes, so the whole tree compares equal.
  EXPECT_EQ(root, back);
}

TEST(WriteJsonFileTest, FailureKeepsOldFile) {
  testing_support::TempFolder temp;
  const std::wstring path = temp.Join(L"version_map.txt");
  ASSERT_TRUE(WriteFileTextW(path, "{\"version\" : \"1_0_0\"}"));
  // A read-only target makes the write fail, and the old content must survive.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
  Json::Value root;
  root["version"] = "2_0_0";
  EXPECT_FALSE(WriteJsonFile(base::WideToUtf8(path), root));
  // A missing parent folder is not created; the write just fails.
  EXPECT_FALSE(WriteJsonFile(base::WideToUtf8(temp.Join(L"missing\\map.txt")), root));
  // Cleared again, since Windows will not delete a read-only file when the temporary folder is
  // removed.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  std::string text;
  ASSERT_TRUE(ReadFileTextW(path, &text));
  EXPECT_EQ("{\"version\" : \"1_0_0\"}", text);
}

TEST(JsonToStringListTest, MemberSearch) {
  struct Case {
    const char* json;
    std::vector<std::string> list;
  } cases[] = {
      {"{\"a\": [{\"DlcAddr\": [\"x\", \"y\"]}]}", {"x", "y"}},
      {"{\"a\": {\"DlcAddr\": [\"x\"]}}", {}},
      {"{\"DlcAddr\": \"x\"}", {"x"}},
      {"{\"DlcAddr\": null}", {}},
      {"{\"DlcAddr\": null, \"b\": [{\"DlcAddr\": \"late\"}]}", {"late"}},
      {"{\"DlcAddr\": []}", {}},
      {"[{\"DlcAddr\": \"x\"}]", {}},
      {"\"DlcAddr\"", {}},
      // Wrong-typed elements: scalars become text, arrays and objects are left out.
      {"{\"DlcAddr\": [\"x\", 7, true, [\"in\"], {\"o\": 1}, \"y\"]}", {"x", "7", "true", "y"}},
      {"{\"DlcAddr\": {\"o\": \"x\"}}", {}},
      {"{\"DlcAddr\": 5}", {"5"}},
      // Names are visited in byte order: "A" before "b".
      {"{\"b\": [{\"DlcAddr\": \"from b\"}], \"A\": [{\"DlcAddr\": \"from A\"}]}", {"from A"}},
  };
  for (const Case& c : cases) {
    Json::Value root;
    ASSERT_TRUE(ParseJson(c.json, &root, nullptr)) << c.json;
    std::vector<std::string> list = {"stale"};
    // The result is true exactly when something was found. The expected list replaces "stale" in
    // every case, so the output is cleared even on failure. Matches count at the root or in
    // objects held by root-level arrays, not in nested objects. A null match does not stop the
    // search, and only the first match in byte order is kept.
    EXPECT_EQ(!c.list.empty(), JsonToStringList(root, "DlcAddr", &list)) << c.json;
    EXPECT_EQ(c.list, list) << c.json;
  }
}

TEST(JsonFileTest, DamagedFilesReadAsFailures) {
  testing_support::TempFolder temp;
  const std::wstring path = temp.Join(L"apply_list.txt");
  Json::Value root;
  root["version"] = "1_2_3";
  root["fileList"].append("a.dat");
  ASSERT_TRUE(WriteJsonFile(base::WideToUtf8(path), root));
  std::string text;
  ASSERT_TRUE(ReadFileTextW(path, &text));
  // Every cut of the file is rejected, none throws.
  for (size_t length = 1; length < text.size(); ++length) {
    Json::Value parsed;
    std::string error;
    // Each prefix ends before the closing brace, so none is complete JSON.
    EXPECT_FALSE(ParseJson(text.substr(0, length), &parsed, &error)) << length;
  }
  Json::Value parsed;
  ASSERT_TRUE(ParseJson(text, &parsed, nullptr));
  EXPECT_EQ(root, parsed);
}

}  // namespace
