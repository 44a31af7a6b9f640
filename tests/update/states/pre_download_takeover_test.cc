// Taking files over from a pre-download folder into the staging folder:
// every combination of what the pre-download holds and what the staging
// folder already has.
#include "update/states/pre_download_takeover.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "app/util/file_util.h"
#include "test_support/file_bytes.h"
#include "test_support/release/release_files.h"
#include "test_support/temp_folder.h"
#include "update/download/resume_info.h"

namespace {

using testing_support::Md5Of;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

// Any attribute result counts, directories included, so a folder at the target also counts as
// present.
bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// kPartial is its first 9 bytes, which is why Record's range begins at 9.
const char kWhole[] = "the whole file as the servers hold it";
const char kPartial[] = "the whole";  // the first bytes, the rest to come
const char kOwn[] = "the staging folder's own first bytes";

// The record beside a file the test names in UTF-8.
std::string RecordOf(const std::string& path) {
  return ResumeRecordPath(base::FilePath::FromUtf8(path)).AsUtf8();
}

// A resume record for `md5` with the bytes from 9 on still to fetch.
std::string Record(const std::string& md5) {
  // sizeof(kWhole) is 38 because it counts the terminating null, so end is 36, the index of the
  // text's last byte.
  return "{\"infoList\":[{\"begin\":9,\"end\":" + std::to_string(sizeof(kWhole) - 2) +
         ",\"index\":0}],\"md5\":\"" + md5 + "\"}";
}

// What the pre-download folder holds: nothing, the right bytes, bytes that do not hash to md5, or
// kPartial with a resume record for md5.
enum Cache { kNoCache, kCompleteCache, kWrongCache, kPartialCache };
// What the staging folder holds: nothing, or kOwn with a record for the same md5, a record for
// another digest, or no record.
enum Target { kNoTarget, kTargetSameRecord, kTargetOtherRecord, kTargetNoRecord };

struct TakeoverCase {
  const char* name;
  Cache cache;
  Target target;
  const char* file;       // the name below the staging folder
  // The expected result of TakePreDownloadedFile; in the cases below it is 1 only when a complete,
  // matching file was moved into place.
  int returned;
  const char* staged;     // the staged file's bytes afterwards ("" none)
  bool staged_record;     // a record beside it afterwards
  bool cache_left;        // the pre-download file still there
};

class TakeoverTest : public ::testing::TestWithParam<TakeoverCase> {};

TEST_P(TakeoverTest, TakesOnlyWhatIsRightAndLosesNothing) {
  const TakeoverCase& c = GetParam();
  testing_support::TempFolder folder;
  const std::string root(folder.path().begin(), folder.path().end());
  const std::string cache_folder = root + "\\predownload\\3_2_0";
  const std::string staging = root + "\\update";
  CreateDirectoriesA(cache_folder);
  CreateDirectoriesA(staging);
  // The pre-download file is named by the digest of kWhole, the content the staged file must end
  // up with.
  const std::string md5 = Md5Of(kWhole);
  const std::string cache = cache_folder + "\\" + md5;
  switch (c.cache) {
    case kNoCache: break;
    case kCompleteCache: WriteFileBytes(cache, kWhole); break;
    // One extra byte changes the digest while the name still claims md5.
    case kWrongCache: WriteFileBytes(cache, std::string(kWhole) + "?"); break;
    case kPartialCache:
      WriteFileBytes(cache, kPartial);
      WriteFileBytes(RecordOf(cache), Record(md5));
      break;
  }
  // Built the same way for every case, including "../evil.dll", which points above the staging
  // folder.
  const std::string target = NormalizePathA(staging + "\\" + c.file, false);
  if (c.target != kNoTarget) {
    CreateParentFoldersA(target);
    WriteFileBytes(target, kOwn);
  }
  // The same md5 in the record marks kOwn as an earlier part of this very file; another digest
  // marks it as other content.
  if (c.target == kTargetSameRecord) WriteFileBytes(RecordOf(target), Record(md5));
  if (c.target == kTargetOtherRecord) {
    WriteFileBytes(RecordOf(target), Record(Md5Of("another file")));
  }

  EXPECT_EQ(c.returned, TakePreDownloadedFile(base::FilePath::FromUtf8(cache_folder),
                                                   base::FilePath::FromUtf8(staging), c.file, md5));
  if (*c.staged) {
    EXPECT_EQ(c.staged, ReadFileBytes(target));
  } else {
    EXPECT_FALSE(Exists(target));
  }
  EXPECT_EQ(c.staged_record, Exists(RecordOf(target)));
  // When the same record was already staged, its presence cannot show that the pre-download's
  // record was carried over, so that case is left out.
  if (c.staged_record && c.cache == kPartialCache && c.target != kTargetSameRecord) {
    // The pre-download's record came along.
    EXPECT_TRUE(ResumeInfoMatches(base::FilePath::FromUtf8(target), md5));
  }
  // The pre-download file is gone when it was moved or dropped as wrong, and stays when the staged
  // part goes on, a recordless target is left alone, or the name leaves the folder.
  EXPECT_EQ(c.cache_left, Exists(cache));
  // Nothing ever lands outside the staging folder.
  EXPECT_FALSE(Exists(root + "\\evil.dll"));
}

// Cases are named by their name field; for example, OwnPartGoesOn returns 0 and keeps kOwn with
// its record while the partial pre-download file stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, TakeoverTest,
    ::testing::Values(
        TakeoverCase{"NothingPreDownloaded", kNoCache, kNoTarget, "a.dll", 0, "", false, false},
        TakeoverCase{"WholeFileMoves", kCompleteCache, kNoTarget, "a.dll", 1, kWhole, false,
                     false},
        TakeoverCase{"WholeFileIntoNewFolders", kCompleteCache, kNoTarget, "x/y/a.dll", 1,
                     kWhole, false, false},
        TakeoverCase{"WrongFileIsDroppedAndFetched", kWrongCache, kNoTarget, "a.dll", 0, "",
                     false, false},
        TakeoverCase{"WrongFileLeavesTheOwnPartAlone", kWrongCache, kTargetSameRecord, "a.dll", 0,
                     kOwn, true, false},
        TakeoverCase{"PartialFileMovesWithItsRecord", kPartialCache, kNoTarget, "a.dll", 0,
                     kPartial, true, false},
        TakeoverCase{"WholeFileReplacesOwnPart", kCompleteCache, kTargetSameRecord, "a.dll", 1,
                     kWhole, false, false},
        TakeoverCase{"OwnPartGoesOn", kPartialCache, kTargetSameRecord, "a.dll", 0, kOwn, true,
                     true},
        TakeoverCase{"WholeFileReplacesOtherContent", kCompleteCache, kTargetOtherRecord, "a.dll",
                     1, kWhole, false, false},
        TakeoverCase{"PartialFileReplacesOtherContent", kPartialCache, kTargetOtherRecord, "a.dll",
                     0, kPartial, true, false},
        TakeoverCase{"FileWithoutRecordIsLeftToTheEngine", kCompleteCache, kTargetNoRecord,
                     "a.dll", 0, kOwn, false, true},
        TakeoverCase{"NameLeavingTheFolderFindsNothing", kCompleteCache, kNoTarget, "../evil.dll",
                     0, "", false, true}),
    [](const ::testing::TestParamInfo<TakeoverCase>& info) { return std::string(info.param.name); });

}  // namespace
