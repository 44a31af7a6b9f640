// Patches given what their new file must be: the appliers digest the bytes as
// they write them and a wrong result never takes the target's place; a batch
// of such patches run side by side gives each file its own result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/util/md5_context.h"
#include "test_support/temp_folder.h"
#include "update/patch/in_memory_patch.h"
#include "update/patch/patch_batch.h"
#include "update/patch/patch_output_file.h"
#include "update/patch/patch_status.h"
#include "update/patch/patch_test_util.h"
#include "update/patch/streamed_patch.h"

namespace {

using patch_test::Bytes;
using patch_test::MakeContainer;
using patch_test::MakeStream;
using patch_test::ReadFileBytes;
using patch_test::ToBytes;
using patch_test::WriteFileBytes;

// Builds what an applier is held to: the MD5 digest text of the whole buffer and its length in
// bytes. Final is called before DigestText is read.
PatchExpectation ExpectationOf(const Bytes& bytes) {
  Md5Context digest;
  digest.Update(bytes.data(), bytes.size());
  digest.Final();
  return {digest.DigestText(), static_cast<int64_t>(bytes.size())};
}

// An old file of `size` bytes and a patch that adds one to every byte, with
// `extra` appended from the extra block.
struct Pair {
  Bytes old_bytes;
  Bytes patch;
  Bytes expected;
};

// Old byte i is seed + 7*i, taken mod 256. The patch is one triple {size, extra length, 0} with a
// diff of all ones, so each old byte gains one and the extra bytes follow. For example, size 2,
// seed 5 and extra "t" give old {5, 12}, expected {6, 13, 't'}, triple {2, 1, 0} and new size 3.
Pair MakePair(size_t size, uint8_t seed, const std::string& extra) {
  Pair pair;
  for (size_t i = 0; i < size; ++i) pair.old_bytes.push_back(static_cast<uint8_t>(seed + i * 7));
  const Bytes diff(size, 1);
  pair.expected = pair.old_bytes;
  for (uint8_t& b : pair.expected) b = static_cast<uint8_t>(b + 1);
  pair.expected.insert(pair.expected.end(), extra.begin(), extra.end());
  const int64_t add = static_cast<int64_t>(size), copy = static_cast<int64_t>(extra.size());
  pair.patch = MakeContainer(MakeStream({{add, copy, 0}}, diff, ToBytes(extra), add + copy));
  return pair;
}

class PatchBatchTest : public ::testing::Test {
 protected:
  std::wstring Path(const std::wstring& name) { return temp_.Join(name.c_str()); }
  void Write(const std::wstring& name, const Bytes& bytes) {
    // An ASSERT in a void helper returns only from the helper, so the test goes on after a failed
    // write.
    ASSERT_TRUE(WriteFileBytes(Path(name), bytes));
  }
  Bytes Read(const std::wstring& name) {
    Bytes bytes;
    // A missing file fails here and also yields empty bytes, so the comparison that follows fails
    // too.
    EXPECT_TRUE(ReadFileBytes(Path(name), &bytes)) << "missing file";
    return bytes;
  }

  // Google Test makes a new fixture for each test, so each test gets its own folder.
  testing_support::TempFolder temp_;
};

TEST_F(PatchBatchTest, OnlyTheExpectedFileTakesTheTargetsPlace) {
  // Larger than one write block, so the digest spans several writes.
  const Pair pair = MakePair(3 * 1024 * 1024 + 17, 5, "tail");
  Write(L"old.bin", pair.old_bytes);
  Write(L"p.patch", pair.patch);
  const PatchExpectation right = ExpectationOf(pair.expected);
  PatchExpectation wrong_digest = right;
  // Flips the first hex character, '0' to '1' and anything else to '0', so the digest always
  // differs from the right one.
  wrong_digest.md5[0] = wrong_digest.md5[0] == '0' ? '1' : '0';
  PatchExpectation wrong_size = right;
  // The digest stays right and only the size is off by one, so the size is checked on its own.
  wrong_size.size += 1;
  PatchExpectation upper_case = right;
  // Expected to apply: the case of the digest text is not held against the result.
  for (char& c : upper_case.md5) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  struct Case {
    const char* name;
    const PatchExpectation* expected;
    bool applies;
  };
  const Case cases[] = {
      {"right", &right, true},
      {"right, digest in capitals", &upper_case, true},
      {"another digest", &wrong_digest, false},
      {"another size", &wrong_size, false},
  };
  const Bytes original = ToBytes("ORIGINAL");
  for (const Case& c : cases) {
    for (bool in_memory : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (in_memory ? " (in memory)" : " (streamed)"));
      // The target is rewritten before every run. A failing case can then show the target
      // untouched, and an earlier success cannot pass for this one.
      Write(L"new.bin", original);
      const base::Status result =
          in_memory ? PatchFile(Path(L"old.bin").c_str(), Path(L"new.bin").c_str(),
                                 Path(L"p.patch").c_str(), c.expected)
                    : PatchFileStreamed(Path(L"old.bin").c_str(), Path(L"new.bin").c_str(),
                                        Path(L"p.patch").c_str(), c.expected);
      if (c.applies) {
        EXPECT_EQ(result, base::Status());
        EXPECT_TRUE(Read(L"new.bin") == pair.expected);
      } else {
        EXPECT_TRUE(IsPatchFailure(result, kPatchWrongResult)) << result.message();
        // A wrong result carries code 0, unlike the system or step codes of other failures.
        EXPECT_EQ(result.code(), 0);
        EXPECT_TRUE(Read(L"new.bin") == original);
      }
      // Whether the patch succeeds or fails, no half-written output with the suffix may remain.
      EXPECT_FALSE(patch_test::FileExists(Path(L"new.bin") + PatchOutputFile::kSuffix));
      EXPECT_TRUE(Read(L"old.bin") == pair.old_bytes);
    }
  }
}

TEST_F(PatchBatchTest, EachFileOfABatchGetsItsOwnResult) {
  // Good files of several sizes with both appliers, one broken patch, one
  // right patch held to another digest, one missing old file; a budget that
  // lets only small files run together.
  enum Kind { kGood, kBrokenPatch, kWrongDigest, kNoOldFile };
  const Kind kinds[] = {kGood, kGood, kBrokenPatch, kGood, kWrongDigest, kGood,
                        kNoOldFile, kGood, kGood, kGood, kGood, kGood};
  std::vector<PatchJob> jobs;
  std::vector<Pair> pairs;
  for (size_t i = 0; i < sizeof(kinds) / sizeof(kinds[0]); ++i) {
    const std::wstring n = std::to_wstring(i);
    // Indices 0, 3, 6 and 9 get 2 MiB + i bytes; the others get 1000 + i. Each pair has seed i and
    // extra "x" + i, so no two files are alike.
    pairs.push_back(MakePair((i % 3 == 0 ? 2 * 1024 * 1024 : 1000) + i, static_cast<uint8_t>(i),
                             "x" + std::to_string(i)));
    const Pair& pair = pairs.back();
    if (kinds[i] != kNoOldFile) Write(L"old" + n, pair.old_bytes);
    Bytes patch = pair.patch;
    // Halving the patch cuts into its packed bytes, so the container cannot be read.
    if (kinds[i] == kBrokenPatch) patch.resize(patch.size() / 2);
    Write(L"p" + n, patch);
    Write(L"new" + n, ToBytes("ORIGINAL"));
    PatchJob job;
    job.old_path = Path(L"old" + n);
    job.new_path = Path(L"new" + n);
    job.patch_path = Path(L"p" + n);
    job.expected = ExpectationOf(kinds[i] == kWrongDigest ? ToBytes("other") : pair.expected);
    // This overrides the size for every job. The wrong-digest job then differs from the truth in
    // its digest only.
    job.expected.size = static_cast<int64_t>(pair.expected.size());
    // Odd indices use the in-memory applier and even ones the streamed one, so the failing jobs 2,
    // 4 and 6 all go to the streamed applier.
    job.in_memory = i % 2 == 1;
    job.status = base::Status(99, "not run");
    jobs.push_back(job);
  }
  // Run writes each job's result into that job's status field.
  PatchBatch(4, 3 * 1024 * 1024).Run(&jobs);
  for (size_t i = 0; i < jobs.size(); ++i) {
    SCOPED_TRACE(i);
    const std::wstring n = std::to_wstring(i);
    if (kinds[i] == kGood) {
      EXPECT_EQ(jobs[i].status, base::Status());
      EXPECT_TRUE(Read(L"new" + n) == pairs[i].expected);
    } else {
      EXPECT_FALSE(jobs[i].status.ok());
      EXPECT_NE(jobs[i].status.code(), 99);
      EXPECT_TRUE(Read(L"new" + n) == ToBytes("ORIGINAL"));
    }
    EXPECT_FALSE(patch_test::FileExists(Path(L"new" + n) + PatchOutputFile::kSuffix));
  }
  // Job 2 (broken patch) is checked only as a failure; jobs 4 and 6 must also name their kind.
  EXPECT_TRUE(IsPatchFailure(jobs[4].status, kPatchWrongResult)) << jobs[4].status.message();
  EXPECT_TRUE(IsPatchFailure(jobs[6].status, kPatchOldFileFailed)) << jobs[6].status.message();

  // Nothing to do is no work.
  std::vector<PatchJob> none;
  // An empty job list must return without touching anything.
  PatchBatch(4).Run(&none);
}

}  // namespace
