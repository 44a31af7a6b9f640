/*
 * Checks Md5Context against known digests, across every split of one input into two Update calls,
 * and after Final followed by further Updates. It then checks GetStreamMd5 and FileMatchesMd5 on
 * files, including large ones prepared outside the test. The same vectors drive both the in-memory
 * and the file tests, so each digest is checked both ways.
 */
#include "app/util/md5_context.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "app/util/file_util.h"
#include "app/util/string_util.h"
#include "test_support/temp_folder.h"

namespace {

// Pairs an input with its expected lowercase hex digest.
struct Vector {
  std::string input;
  const char* digest;
};

// RFC 1321's test suite, then lengths around the padding boundary.
const Vector kVectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
    {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
    {std::string(57, 'a'), "652b906d60af96844ebd21b674f35e93"},
    {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
    {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
    {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
    {std::string(127, 'a'), "020406e1d05cdc2aa287641f7ae2cc39"},
    {std::string(128, 'a'), "e510683b3f5ffe4093d021808bc6ff70"},
    {std::string(129, 'a'), "b325dc1c6f5e7a2b7cf465b9feab7948"},
};

std::string Digest(const std::string& input) {
  Md5Context context;
  context.Update(input.data(), input.size());
  context.Final();
  return context.DigestText();
}

// Lengths 55 to 57 straddle the point where MD5's 0x80 byte and 8-byte length no longer fit in the
// 64-byte block holding the message tail, adding a block; 63 to 65 and 127 to 129 straddle whole
// blocks.
TEST(Md5ContextTest, KnownDigests) {
  for (const Vector& v : kVectors) EXPECT_EQ(v.digest, Digest(v.input)) << v.input.size();
}

TEST(Md5ContextTest, ChunkingDoesNotMatter) {
  std::string input(300, '\0');
  for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<char>(i * 31 + 7);
  const std::string whole = Digest(input);
  // Every cut from 0 to 300 is tried, ends included. At the ends one of the two Updates is empty,
  // and the split falls both on and off 64-byte boundaries.
  for (size_t cut = 0; cut <= input.size(); ++cut) {
    Md5Context context;
    context.Update(input.data(), cut);
    context.Update(input.data() + cut, input.size() - cut);
    context.Final();
    EXPECT_EQ(whole, context.DigestText()) << cut;
  }
}

TEST(Md5ContextTest, FinalLeavesTheRunningContext) {
  Md5Context context;
  context.Update("abc", 3);
  context.Final();
  EXPECT_TRUE(context.finalised());
  EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", context.DigestText());
  // Final does not end the context: further Updates continue from "abc". So "abc" plus these 23
  // letters gives the 26-letter alphabet's digest from kVectors, and finalised() turns false
  // again.
  context.Update("defghijklmnopqrstuvwxyz", 23);
  EXPECT_FALSE(context.finalised());
  context.Final();
  EXPECT_EQ("c3fcd3d76192e4007dfb496cca67e13b", context.DigestText());
}

TEST(StreamMd5Test, FilesGiveDigestAndSize) {
  testing_support::TempFolder temp;
  for (const Vector& v : kVectors) {
    const std::wstring path = temp.Join(L"vector.bin");
    ASSERT_TRUE(WriteFileTextW(path, v.input));
    std::ifstream stream(path.c_str(), std::ios::in | std::ios::binary);
    ASSERT_TRUE(stream.is_open());
    std::string digest;
    int64_t size = -1;
    EXPECT_TRUE(GetStreamMd5(stream, &digest, &size));
    // GetStreamMd5 closes the stream it is given.
    EXPECT_FALSE(stream.is_open());
    EXPECT_EQ(v.digest, digest);
    EXPECT_EQ(static_cast<int64_t>(v.input.size()), size);

    EXPECT_TRUE(FileMatchesMd5(path, v.digest, &digest, &size));
    EXPECT_EQ(v.digest, digest);
    EXPECT_EQ(static_cast<int64_t>(v.input.size()), size);
  }
}

TEST(StreamMd5Test, MatchIgnoresLetterCaseOnly) {
  testing_support::TempFolder temp;
  const std::wstring path = temp.Join(L"abc.txt");
  ASSERT_TRUE(WriteFileTextW(path, "abc"));
  std::string digest;
  int64_t size = -1;
  EXPECT_TRUE(FileMatchesMd5(path, "900150983CD24FB0D6963F7D28E17F72", &digest, &size));
  EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", digest);
  // A one-digit change fails, as do a 31-character prefix and an empty string, so only letter case
  // is forgiven.
  EXPECT_FALSE(FileMatchesMd5(path, "900150983CD24FB0D6963F7D28E17F73", &digest, &size));
  EXPECT_FALSE(FileMatchesMd5(path, "900150983cd24fb0d6963f7d28e17f7", &digest, &size));
  // The size is still filled when the digest does not match.
  EXPECT_EQ(3, size);
  EXPECT_FALSE(FileMatchesMd5(path, "", &digest, &size));

  digest = "stale";
  size = 7;
  EXPECT_FALSE(FileMatchesMd5(temp.Join(L"missing.txt"),
                              "d41d8cd98f00b204e9800998ecf8427e", &digest, &size));
  // A missing file resets both outputs to empty and zero.
  EXPECT_EQ("", digest);
  EXPECT_EQ(0, size);
}

// Large files written and hashed by the host (md5sum) before this test runs;
// one of them is past 2 GiB, where 32-bit sizes and bit counts break.
TEST(StreamMd5Test, LargeFilesMatchHostDigests) {
  const char* folder = getenv("QUORVEL_MD5_FIXTURE");
  if (!folder) GTEST_SKIP() << "QUORVEL_MD5_FIXTURE is set by CTest";
  // The fixture folder is a host path reached through drive Z:, with its slashes turned into
  // backslashes.
  std::string windows_folder = std::string("Z:") + folder;
  ReplaceAllA("/", "\\", &windows_folder);
  std::string list;
  ASSERT_TRUE(ReadFileTextA(windows_folder + "\\digests.txt", &list));
  std::istringstream lines(list);
  std::string expected_digest, name;
  int64_t expected_size = 0;
  int files = 0;
  // Each line of digests.txt holds a digest, a byte size and a file name, separated by white
  // space, so names cannot contain blanks.
  while (lines >> expected_digest >> expected_size >> name) {
    std::string digest;
    int64_t size = -1;
    EXPECT_TRUE(FileMatchesMd5(base::FilePath::FromUtf8(windows_folder + "\\" + name),
                               expected_digest, &digest, &size))
        << name;
    EXPECT_EQ(expected_digest, digest) << name;
    EXPECT_EQ(expected_size, size) << name;
    ++files;
  }
  // Exactly two fixture files are expected, so a short or empty list fails.
  EXPECT_EQ(2, files);
}

}  // namespace
