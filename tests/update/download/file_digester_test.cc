// The digester's thread: copies and read-backs in any mix give the file's
// digest; bytes handed over to be written reach the file; unreadable or short
// files are judged whole; an abandoned file is let go of at once.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/util/md5_context.h"
#include "test_support/file_bytes.h"
#include "test_support/pump_until.h"
#include "test_support/temp_folder.h"
#include "update/download/file_digester.h"

namespace {


std::string Md5Text(const std::string& bytes) {
  Md5Context context;
  context.Update(bytes.data(), bytes.size());
  context.Final();
  return context.DigestText();
}

std::string Pattern(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  unsigned value = seed;
  for (char& c : bytes) {
    value = value * 1103515245u + 12345u;
    c = static_cast<char>(value >> 16);
  }
  return bytes;
}

// Waits for `file` to come back from the digester, waking it as the engine
// does.
bool WaitFor(FileDigester* digester, const std::shared_ptr<HashedFile>& file) {
  digester->Wake();
  return testing_support::PumpUntil([&] {
    for (const auto& done : digester->TakeFinished()) {
      if (done == file) return true;
    }
    return false;
  });
}

class FileDigesterTest : public testing::Test {
 protected:
  std::wstring Path(const char* name) {
    return folder_.Join(std::wstring(name, name + strlen(name)));
  }

  testing_support::TempFolder folder_;
  FileDigester digester_;
};

// Each step hands over [queued, until): as a copy ('c') or to be read back
// ('r'); a copy too big for the ring is refused and read back instead.
TEST_F(FileDigesterTest, AnyMixOfCopiesAndReadBacksGivesTheDigest) {
  struct Case {
    const char* name;
    size_t size;
    std::vector<std::pair<char, size_t>> steps;  // kind, until
  };
  const size_t kMiB = 1024 * 1024;
  const std::vector<Case> cases = {
      {"copies", 300000, {{'c', 1000}, {'c', 70000}, {'c', 300000}}},
      {"read_back", 3 * kMiB + 7, {{'r', kMiB}, {'r', 3 * kMiB + 7}}},
      {"mixed", 2 * kMiB, {{'c', 4096}, {'r', kMiB + 3}, {'c', kMiB + 5000}, {'r', 2 * kMiB}}},
      {"finish_reads_the_rest", kMiB, {{'c', 100}}},
      {"over_the_ring", 17 * kMiB, {{'c', 17 * kMiB}}},
      {"around_the_ring", 40 * kMiB + 3, {}},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    if (c.steps.empty()) {
      // Copies of uneven sizes, past the ring's end more than once.
      for (size_t until = 999999; until < c.size; until += 999999) c.steps.push_back({'c', until});
      c.steps.push_back({'c', c.size});
    }
    const std::string bytes = Pattern(c.size, static_cast<unsigned>(c.size));
    const std::wstring path = Path(c.name);
    ASSERT_TRUE(testing_support::WriteFileBytes(path, bytes));
    auto file = std::make_shared<HashedFile>(Md5Text(bytes), static_cast<int64_t>(c.size));
    for (const auto& step : c.steps) {
      const int64_t from = file->queued();
      const int64_t until = static_cast<int64_t>(step.second);
      if (step.first == 'c') {
        // A full ring refuses the copy (always so past its size): the engine
        // then leaves the bytes to be read back.
        const bool taken = digester_.Add(file, bytes.data() + from, until - from);
        if (until - from > 16 * static_cast<int64_t>(kMiB)) {
          EXPECT_FALSE(taken);
        }
        if (!taken) digester_.ReadBack(file, path, until);
      } else {
        digester_.ReadBack(file, path, until);
      }
      EXPECT_EQ(file->queued(), until);
    }
    digester_.Finish(file, path);
    ASSERT_TRUE(WaitFor(&digester_, file));
    EXPECT_TRUE(file->right());
    EXPECT_EQ(file->actual(), Md5Text(bytes));
    // A right file written in place is flushed before its verdict.
    EXPECT_TRUE(file->placed()) << file->place_error();
  }
}

// Two pieces of a file arrive interleaved, in uneven chunks, and are handed
// over to be written: the frontier's bytes are hashed as they come, the other
// piece's are read back, while later copies are written ahead of that. A
// small ring refuses some chunks; the caller writes those itself, as the
// engine does. Once the check a record makes has passed, on another thread,
// the file holds every byte.
TEST_F(FileDigesterTest, BytesHandedOverAreWrittenWhereverTheyGo) {
  const int64_t size = 3 * 1024 * 1024 + 11;
  const int64_t half = size / 2;
  const std::string bytes = Pattern(static_cast<size_t>(size), 17);
  for (int64_t ring : {int64_t{16} * 1024 * 1024, int64_t{96} * 1024}) {
    SCOPED_TRACE(ring);
    FileDigester digester(ring);
    const std::wstring path = Path(ring > 1024 * 1024 ? "wide_ring" : "small_ring");
    ASSERT_TRUE(testing_support::WriteFileBytes(path, std::string()));
    HANDLE own = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, own);
    auto file = std::make_shared<HashedFile>(Md5Text(bytes), size);
    int64_t at[2] = {0, half};
    const int64_t end[2] = {half, size};
    int refused = 0;
    for (int64_t chunk = 1000; at[0] < end[0] || at[1] < end[1]; chunk = chunk * 7 % 65521 + 1) {
      for (int piece = 0; piece < 2; ++piece) {
        const int64_t n = std::min(chunk, end[piece] - at[piece]);
        if (n <= 0) continue;
        if (!digester.Write(file, path, at[piece], bytes.data() + at[piece], n)) {
          ++refused;
          OVERLAPPED where = {};
          where.Offset = static_cast<DWORD>(at[piece]);
          DWORD wrote = 0;
          ASSERT_TRUE(WriteFile(own, bytes.data() + at[piece], static_cast<DWORD>(n), &wrote,
                                &where));
          ASSERT_EQ(n, static_cast<int64_t>(wrote));
        }
        at[piece] += n;
        // The first piece is in: the bytes up to it are read back (as the
        // engine does) while the second piece's copies keep coming.
        if (piece == 0 && at[0] == end[0]) digester.ReadBack(file, path, end[0]);
      }
    }
    CloseHandle(own);
    EXPECT_EQ(ring < 1024 * 1024, refused > 0);
    std::function<bool()> check = digester.WrittenCheck(file);
    bool written = false;
    std::thread([&] { written = check(); }).join();
    EXPECT_TRUE(written);
    EXPECT_FALSE(file->write_failed());
    EXPECT_TRUE(testing_support::ReadFileBytes(path) == bytes);
    digester.ReadBack(file, path, size);
    digester.Finish(file, path);
    ASSERT_TRUE(WaitFor(&digester, file));
    EXPECT_TRUE(file->right());
    EXPECT_TRUE(file->placed()) << file->place_error();
  }
}

// Two files share a digester, their work queued in one batch: a read-back of
// one is followed by its own next copies (handed to be written, and plain),
// the other file's copies and another read-back. A read-back takes over the
// copies of its file that follow it once they are in the file; another
// file's copy or an unwritten one stops it. Both digests come out right and
// every handed byte is in its file.
TEST_F(FileDigesterTest, CopiesBehindAReadBackOfTwoFilesStayInOrder) {
  const int64_t kKiB = 1024;
  const int64_t size = 900 * kKiB + 5;
  const std::string bytes[2] = {Pattern(static_cast<size_t>(size), 3),
                                Pattern(static_cast<size_t>(size), 4)};
  const std::wstring path[2] = {Path("first"), Path("second")};
  std::shared_ptr<HashedFile> file[2];
  for (int i = 0; i < 2; ++i) {
    // The first 300 KiB are in the file already, to be read back.
    ASSERT_TRUE(testing_support::WriteFileBytes(path[i], bytes[i].substr(0, 300 * kKiB)));
    file[i] = std::make_shared<HashedFile>(Md5Text(bytes[i]), size);
  }
  // One batch: nothing below wakes the thread (the copies stay under an
  // eighth of the ring), so the read-backs find the copies queued behind them.
  FileDigester digester;
  auto handed = [&](int i, int64_t from, int64_t until) {
    ASSERT_TRUE(digester.Write(file[i], path[i], from, bytes[i].data() + from, until - from));
  };
  digester.ReadBack(file[0], path[0], 300 * kKiB);
  handed(0, 300 * kKiB, 400 * kKiB);
  handed(0, 400 * kKiB, 500 * kKiB);
  digester.ReadBack(file[1], path[1], 300 * kKiB);
  handed(1, 300 * kKiB, 450 * kKiB);
  handed(0, 500 * kKiB, 600 * kKiB);
  handed(1, 450 * kKiB, 600 * kKiB);
  // A piece further on, written but not at the frontier.
  handed(0, 800 * kKiB, size);
  handed(1, 800 * kKiB, size);
  for (int i = 0; i < 2; ++i) {
    // The gap [600 KiB, 800 KiB) is written by the caller, then read back.
    HANDLE own = CreateFileW(path[i].c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, own);
    OVERLAPPED where = {};
    where.Offset = static_cast<DWORD>(600 * kKiB);
    DWORD wrote = 0;
    ASSERT_TRUE(WriteFile(own, bytes[i].data() + 600 * kKiB, 200 * kKiB, &wrote, &where));
    CloseHandle(own);
  }
  for (int i = 0; i < 2; ++i) digester.Finish(file[i], path[i]);
  // Both may finish before the first look: every look keeps what it took.
  std::vector<std::shared_ptr<HashedFile>> finished;
  digester.Wake();
  ASSERT_TRUE(testing_support::PumpUntil([&] {
    for (const auto& done : digester.TakeFinished()) finished.push_back(done);
    return finished.size() == 2;
  }));
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(finished.end(), std::find(finished.begin(), finished.end(), file[i]));
    EXPECT_TRUE(file[i]->right());
    EXPECT_EQ(file[i]->actual(), Md5Text(bytes[i]));
    EXPECT_FALSE(file[i]->write_failed());
    EXPECT_TRUE(testing_support::ReadFileBytes(path[i]) == bytes[i]);
  }
}

// A write that cannot be made (the file is gone) is never taken for a whole
// file: the verdict says why, whatever the digest says.
TEST_F(FileDigesterTest, FailedWriteIsNeverAWholeFile) {
  const std::string bytes = Pattern(100000, 5);
  auto file = std::make_shared<HashedFile>(Md5Text(bytes), 100000);
  const std::wstring path = Path("gone");
  ASSERT_TRUE(digester_.Write(file, path, 0, bytes.data(), 100000));
  digester_.WaitWritten(file);
  EXPECT_TRUE(file->write_failed());
  EXPECT_FALSE(digester_.WrittenCheck(file)());  // no record may claim them
  EXPECT_NE(std::string::npos, file->write_error().find("gone"));
  digester_.Finish(file, path);
  ASSERT_TRUE(WaitFor(&digester_, file));
  EXPECT_FALSE(file->placed());
  EXPECT_EQ(file->write_error(), file->place_error());
}

TEST_F(FileDigesterTest, WrongShortOrMissingFilesAreNotRight) {
  const std::string bytes = Pattern(200000, 7);
  std::string changed = bytes;
  changed[123456] ^= 1;
  const std::wstring changed_path = Path("changed");
  ASSERT_TRUE(testing_support::WriteFileBytes(changed_path, changed));
  const std::wstring short_path = Path("short");
  ASSERT_TRUE(testing_support::WriteFileBytes(short_path, bytes.substr(0, 150000)));

  struct Case {
    const char* name;
    std::wstring path;
    std::string expected_actual;
  };
  const std::vector<Case> cases = {
      {"changed_bytes", changed_path, Md5Text(changed)},
      // A read-back runs short: the file is judged whole, and it is short.
      {"short_file", short_path, Md5Text(bytes.substr(0, 150000))},
      {"missing_file", Path("missing"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = std::make_shared<HashedFile>(Md5Text(bytes), 200000);
    digester_.ReadBack(file, c.path, 180000);
    digester_.Finish(file, c.path);
    ASSERT_TRUE(WaitFor(&digester_, file));
    EXPECT_FALSE(file->right());
    EXPECT_EQ(file->actual(), c.expected_actual);
    EXPECT_FALSE(file->placed());
  }
}

TEST_F(FileDigesterTest, AbandonedFileIsLetGoAtOnce) {
  const std::string bytes = Pattern(48 * 1024 * 1024, 3);
  const std::wstring path = Path("big");
  ASSERT_TRUE(testing_support::WriteFileBytes(path, bytes));
  auto file = std::make_shared<HashedFile>(Md5Text(bytes), static_cast<int64_t>(bytes.size()));
  digester_.ReadBack(file, path, static_cast<int64_t>(bytes.size()));
  digester_.Finish(file, path);
  digester_.Wake();
  // The digester is reading the file: it has hashed a part of it.
  ASSERT_TRUE(testing_support::PumpUntil([&] { return file->hashed() > 0; }));
  digester_.Abandon(file);
  const int64_t hashed = file->hashed();
  // Nothing of it is read any more: it can be replaced and reopened at once.
  ASSERT_TRUE(DeleteFileW(path.c_str()));
  HANDLE again = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);
  EXPECT_EQ(hashed, file->hashed()) << "hashed on after it was abandoned";

  // The digester goes on with other files, in order: the abandoned file,
  // had it been reported, would come first.
  auto other = std::make_shared<HashedFile>(Md5Text("abc"), 3);
  EXPECT_TRUE(digester_.Add(other, "abc", 3));
  digester_.Finish(other, path);
  digester_.Wake();
  std::vector<std::shared_ptr<HashedFile>> finished;
  ASSERT_TRUE(testing_support::PumpUntil([&] {
    for (const auto& done : digester_.TakeFinished()) finished.push_back(done);
    return std::find(finished.begin(), finished.end(), other) != finished.end();
  }));
  EXPECT_EQ(std::vector<std::shared_ptr<HashedFile>>{other}, finished);
  EXPECT_TRUE(other->right());
}

// A small file's bytes come whole: when right they are written beside their
// place and moved there; otherwise, or when that fails, nothing is left.
TEST_F(FileDigesterTest, WholeBytesArePlacedOnlyWhenRight) {
  const std::string bytes = Pattern(70000, 9);
  std::string wrong = bytes;
  wrong[5] ^= 1;
  // A file where a folder should be: nothing can be written under it.
  const std::wstring blocker = Path("blocker");
  ASSERT_TRUE(testing_support::WriteFileBytes(blocker, "x"));
  // A file the game holds open cannot be replaced.
  const std::wstring held_place = Path("held");
  ASSERT_TRUE(testing_support::WriteFileBytes(held_place, "old"));
  HANDLE held = CreateFileW(held_place.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  struct Case {
    const char* name;
    std::string content;
    std::wstring place;
    bool placed;
    const char* error;  // start of place_error()
    std::string left;   // what the place holds afterwards
  };
  const std::vector<Case> cases = {
      {"right", bytes, Path("right"), true, "", bytes},
      {"new_folder", bytes, Path("made\\below\\it"), true, "", bytes},
      {"wrong", wrong, Path("wrong"), false, "", "<missing>"},
      {"unwritable", bytes, blocker + L"\\a.bin", false, "write:", "<missing>"},
      {"held", bytes, held_place, false, "move:", "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = std::make_shared<HashedFile>(Md5Text(bytes), static_cast<int64_t>(bytes.size()));
    const std::wstring staged = c.place + L".part";
    digester_.Finish(file, staged, c.content, c.place);
    ASSERT_TRUE(WaitFor(&digester_, file));
    EXPECT_EQ(file->right(), c.content == bytes);
    EXPECT_EQ(file->placed(), c.placed);
    EXPECT_EQ(file->place_error().rfind(c.error, 0), 0u) << file->place_error();
    EXPECT_EQ(testing_support::ReadFileBytes(c.place), c.left);
    EXPECT_EQ(GetFileAttributesW(staged.c_str()), INVALID_FILE_ATTRIBUTES);
  }
  CloseHandle(held);

  // Abandoned before its turn: nothing is written (or, had it been reached
  // first, all of it).
  auto file = std::make_shared<HashedFile>(Md5Text(bytes), static_cast<int64_t>(bytes.size()));
  digester_.Finish(file, Path("abandoned.part"), bytes, Path("abandoned"));
  digester_.Abandon(file);
  const std::string there = testing_support::ReadFileBytes(Path("abandoned"));
  EXPECT_TRUE(there == "<missing>" || there == bytes);
}

TEST(FileDigesterLifetimeTest, DestroyedWithWorkPending) {
  testing_support::TempFolder folder;
  const std::wstring path = folder.Join(L"pending");
  const std::string bytes = Pattern(32 * 1024 * 1024, 5);
  ASSERT_TRUE(testing_support::WriteFileBytes(path, bytes));
  {
    FileDigester digester;
    for (int i = 0; i < 4; ++i) {
      auto file = std::make_shared<HashedFile>(Md5Text(bytes), static_cast<int64_t>(bytes.size()));
      digester.ReadBack(file, path, static_cast<int64_t>(bytes.size()));
      digester.Finish(file, path);
    }
    digester.Wake();
  }  // must return promptly, without the pending work
  EXPECT_TRUE(DeleteFileW(path.c_str()));
}

}  // namespace
