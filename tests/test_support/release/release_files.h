// The sample release's files as tests read them: its JSON files, its trees
// copied into place, and the digest of bytes and of every file of an
// installed tree.
// Plain functions on the test's thread.
#ifndef TESTS_TEST_SUPPORT_RELEASE_RELEASE_FILES_H_
#define TESTS_TEST_SUPPORT_RELEASE_RELEASE_FILES_H_

#include <gtest/gtest.h>
#include <json/json.h>

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/util/file_util.h"
#include "app/util/json_util.h"
#include "app/util/md5_context.h"
#include "base/file/file_path.h"

namespace testing_support {

// The file's JSON; a file that cannot be read or parsed fails the test.
inline Json::Value ReadJson(const std::string& path) {
  std::string text, error;
  Json::Value root;
  EXPECT_TRUE(ReadFileTextA(path, &text)) << path;
  EXPECT_TRUE(ParseJson(text, &root, &error)) << path << " " << error;
  return root;
}

// Copies a folder tree; a file that cannot be copied fails the test.
inline void CopyTree(const std::string& from, const std::string& to) {
  std::vector<std::string> files;
  ASSERT_GE(ListFiles(from, &files, {}), 0) << from;
  for (const std::string& file : files) {
    const std::string target = to + file.substr(from.size());
    CreateParentFoldersA(target);
    // The listing's names are UTF-8: a name the code page cannot spell
    // reaches the disk only through the wide call.
    ASSERT_TRUE(CopyFileW(base::FilePath::FromUtf8(file).c_str(),
                          base::FilePath::FromUtf8(target).c_str(), FALSE))
        << file;
  }
}

// The digest of `bytes` as a version map names it.
inline std::string Md5Of(const std::string& bytes) {
  Md5Context context;
  context.Update(bytes.data(), bytes.size());
  context.Final();
  return context.DigestText();
}

// "/"-separated relative name -> md5 of every file below `folder`.
inline std::map<std::string, std::string> TreeDigests(const std::string& folder) {
  std::map<std::string, std::string> digests;
  std::vector<std::string> files;
  if (ListFiles(folder, &files, {}) < 0) return digests;
  for (const std::string& file : files) {
    std::string name = file.substr(NormalizePathA(folder, true).size());
    for (char& c : name) {
      if (c == '\\') c = '/';
    }
    std::string digest;
    int64_t size = 0;
    FileMatchesMd5(base::FilePath::FromUtf8(file), "", &digest, &size);
    digests[name] = digest;
  }
  return digests;
}

}  // namespace testing_support

#endif  // TESTS_TEST_SUPPORT_RELEASE_RELEASE_FILES_H_
