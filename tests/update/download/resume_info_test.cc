// Resume records: what is trusted, how files are cut into pieces, and the
// files that need no transfer at all. No server is asked here.
#include "update/download/resume_info.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "test_support/file_bytes.h"
#include "test_support/pump_until.h"
#include "test_support/temp_folder.h"
#include "update/download/download_manager.h"
#include "update/download/download_task.h"
#include "update/download/file_assembly.h"
#include "update/download/download_test_support.h"

namespace {

using namespace download_testing;

class ResumeInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetCurrentDirectoryW(MAX_PATH, previous_);
    ASSERT_TRUE(SetCurrentDirectoryW(folder_.path().c_str()));
    CreateDirectoryW(L"save", nullptr);
  }
  void TearDown() override { SetCurrentDirectoryW(previous_); }

  testing_support::TempFolder folder_;
  wchar_t previous_[MAX_PATH] = {};
};

const char kMd5[] = "0123456789abcdef0123456789abcdef";

TEST_F(ResumeInfoTest, SavedRecordReadsBack) {
  std::vector<PieceInfo> pieces = {{0, 10, 99}, {1, 150, 199}, {2, 250, 200}};
  ASSERT_TRUE(SaveResumeInfo(L"deep\\folder\\a.dat", kMd5, pieces));
  std::string text;
  ASSERT_TRUE(ReadBytes("deep\\folder\\a.dat.cfg", &text));
  EXPECT_EQ(text,
            "{\n\t\"infoList\" : \n\t[\n"
            "\t\t{\n\t\t\t\"begin\" : 10,\n\t\t\t\"end\" : 99,\n\t\t\t\"index\" : 0\n\t\t},\n"
            "\t\t{\n\t\t\t\"begin\" : 150,\n\t\t\t\"end\" : 199,\n\t\t\t\"index\" : 1\n\t\t},\n"
            "\t\t{\n\t\t\t\"begin\" : 250,\n\t\t\t\"end\" : 200,\n\t\t\t\"index\" : 2\n\t\t}\n"
            "\t],\n\t\"md5\" : \"0123456789abcdef0123456789abcdef\"\n}");
  EXPECT_FALSE(Exists("deep\\folder\\a.dat.cfg.writing"));
  EXPECT_TRUE(ResumeInfoMatches(L"deep\\folder\\a.dat", kMd5));
  EXPECT_FALSE(ResumeInfoMatches(L"deep\\folder\\a.dat", "ffff"));

  // Bytes 0-9, 100-149 and 200-299 are claimed: the partial file must hold
  // them.
  ASSERT_TRUE(WriteBytes("deep\\folder\\a.dat", std::string(299, 'x')));
  std::vector<PieceInfo> loaded;
  EXPECT_FALSE(LoadResumeInfo(L"deep\\folder\\a.dat", kMd5, 300, &loaded));
  ASSERT_TRUE(WriteBytes("deep\\folder\\a.dat", std::string(300, 'x')));
  ASSERT_TRUE(LoadResumeInfo(L"deep\\folder\\a.dat", kMd5, 300, &loaded));
  ASSERT_EQ(loaded.size(), 2u);  // the finished piece 2 is left out
  EXPECT_EQ(loaded[0].index, 0);
  EXPECT_EQ(loaded[0].begin, 10);
  EXPECT_EQ(loaded[1].begin, 150);
  EXPECT_EQ(loaded[1].end, 199);

  DeleteResumeInfo(L"deep\\folder\\a.dat");
  EXPECT_FALSE(Exists("deep\\folder\\a.dat.cfg"));
  EXPECT_TRUE(Exists("deep\\folder\\a.dat"));  // the data is not the record's to delete
}

// Records that must not be trusted, whatever they say.
TEST_F(ResumeInfoTest, UntrustedRecords) {
  struct Case {
    const char* name;
    std::string record;
    int64_t file_length;  // -1: no partial file
    bool trusted;
  };
  auto record = [](const std::string& md5, const std::string& list) {
    return "{\"md5\": \"" + md5 + "\", \"infoList\": [" + list + "]}";
  };
  const std::string md5 = kMd5;
  const std::vector<Case> cases = {
      {"good", record(md5, R"({"index":0,"begin":40,"end":99})"), 40, true},
      {"nothing written yet, no file", record(md5, R"({"index":0,"begin":0,"end":99})"), -1,
       true},
      {"other digest", record("ffffffffffffffffffffffffffffffff",
                              R"({"index":0,"begin":40,"end":99})"),
       40, false},
      {"every piece finished", record(md5, R"({"index":0,"begin":100,"end":99})"), 100, false},
      {"empty list", record(md5, ""), 100, false},
      {"begin below 0", record(md5, R"({"index":0,"begin":-5,"end":99})"), 40, false},
      {"end past the file", record(md5, R"({"index":0,"begin":40,"end":100})"), 40, false},
      {"overlapping pieces",
       record(md5, R"({"index":0,"begin":10,"end":60},{"index":1,"begin":50,"end":99})"), 10,
       false},
      {"index twice",
       record(md5, R"({"index":0,"begin":10,"end":49},{"index":0,"begin":50,"end":99})"), 10,
       false},
      {"partial file shorter than claimed", record(md5, R"({"index":0,"begin":40,"end":99})"), 39,
       false},
      {"claimed bytes missing, no file", record(md5, R"({"index":0,"begin":40,"end":99})"), -1,
       false},
      {"partial file longer than the file", record(md5, R"({"index":0,"begin":40,"end":99})"),
       101, false},
      {"begin not a number", record(md5, R"({"index":0,"begin":"40","end":99})"), 40, false},
      {"md5 not a string", R"({"md5": 5, "infoList": []})", 40, false},
      {"torn record", R"({"md5": "0123456789abcdef0123456789abcdef", "infoLi)", 40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileA("f.dat");
    ASSERT_TRUE(WriteBytes("f.dat.cfg", c.record));
    if (c.file_length >= 0) {
      ASSERT_TRUE(WriteBytes("f.dat", std::string(c.file_length, 'x')));
    }
    std::vector<PieceInfo> pieces;
    EXPECT_EQ(LoadResumeInfo(L"f.dat", md5, 100, &pieces), c.trusted);
    EXPECT_EQ(pieces.empty(), !c.trusted);
    // Loading deletes nothing.
    EXPECT_TRUE(Exists("f.dat.cfg"));
    EXPECT_EQ(Exists("f.dat"), c.file_length >= 0);
  }
}

// Files are cut into pieces of the piece size; the record is written when
// the file is queued. A small file of one piece is fetched beside its name
// instead and has no record.
TEST_F(ResumeInfoTest, PiecesOfAFile) {
  DownloadManager manager;
  manager.Init(DownloadManager::ServerOverrides());
  manager.set_active_servers({"http://127.0.0.1:1"});
  struct Case {
    int64_t piece_size;
    int64_t size;
    std::vector<std::vector<int64_t>> pieces;  // index, begin, end; empty: staged
  };
  const int64_t mib32 = 33554432;
  const std::vector<Case> cases = {
      {kPieceSize, mib32, {{0, 0, mib32 - 1}}},
      {kPieceSize, mib32 + 1, {{0, 0, mib32 - 1}, {1, mib32, mib32}}},
      {kPieceSize, 2 * mib32, {{0, 0, mib32 - 1}, {1, mib32, 2 * mib32 - 1}}},
      {kPieceSize, kStagedFileLimit + 1, {{0, 0, kStagedFileLimit}}},
      {kPieceSize, kStagedFileLimit, {}},
      {kPieceSize, 5, {}},
      {1000, 2500, {{0, 0, 999}, {1, 1000, 1999}, {2, 2000, 2499}}},
      {1000, 1001, {{0, 0, 999}, {1, 1000, 1000}}},
      {1000, 1000, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    manager.SetPieceSizeForTesting(c.piece_size);
    manager.DownloadFile("a.dat", L"cut\\a.dat", kMd5, c.size, &Completions::OnDone, nullptr, 5, 0,
                         0);
    EXPECT_EQ(manager.waiting_task_count(), std::max<size_t>(c.pieces.size(), 1));
    if (c.pieces.empty()) {
      EXPECT_FALSE(Exists("cut\\a.dat.cfg"));
      manager.CancelAll(kDownloadModeGame);
      continue;
    }
    std::string text;
    Json::Value record;
    ASSERT_TRUE(ReadBytes("cut\\a.dat.cfg", &text));
    ASSERT_TRUE(ParseJsonText(text, &record));
    EXPECT_EQ(record["md5"].asString(), kMd5);
    ASSERT_EQ(record["infoList"].size(), c.pieces.size());
    for (Json::ArrayIndex i = 0; i < record["infoList"].size(); ++i) {
      const Json::Value& piece = record["infoList"][i];
      EXPECT_EQ(piece["index"].asInt64(), c.pieces[i][0]);
      EXPECT_EQ(piece["begin"].asInt64(), c.pieces[i][1]);
      EXPECT_EQ(piece["end"].asInt64(), c.pieces[i][2]);
    }
    // Cancelling keeps the record, and nothing was fetched or created.
    manager.CancelAll(kDownloadModeGame);
    EXPECT_EQ(manager.waiting_task_count(), 0u);
    EXPECT_TRUE(Exists("cut\\a.dat.cfg"));
    EXPECT_FALSE(Exists("cut\\a.dat"));
    DeleteFileA("cut\\a.dat.cfg");
  }
}

// Files that need no transfer: empty ones, ones already whole, and no servers.
// A record claims only bytes the disk is known to hold: the file is flushed
// before each record, and a record whose flush failed is not written (a
// power cut then costs the last second of transfer, never the whole piece).
int g_flushes = 0;
bool g_flush_works = true;
int64_t g_claimed_at_flush = -1;
bool CountingFlush(HANDLE) {
  ++g_flushes;
  std::vector<PieceInfo> pieces;
  g_claimed_at_flush = -1;
  if (LoadResumeInfo(L"piece.dat", kMd5, 4096, &pieces)) g_claimed_at_flush = pieces[0].begin;
  return g_flush_works;
}

TEST_F(ResumeInfoTest, ARecordFollowsAFlushOfTheBytesItClaims) {
  for (bool flush_works : {true, false}) {
    SCOPED_TRACE(flush_works);
    g_flushes = 0;
    g_flush_works = flush_works;
    DownloadTrace trace;
    FileAssembly assembly(&trace, &CountingFlush);
    DownloadTask task;
    task.path = "piece.dat";
    task.file_path = task.write_path = L"piece.dat";
    task.md5 = kMd5;
    task.end = 4095;
    task.file_size = 4096;
    task.file = CreateFileA("piece.dat", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, task.file);
    assembly.Track(&task);
    assembly.SaveFirstRecord(task.file_path, kMd5);

    const std::string bytes(1000, 'x');
    EXPECT_EQ(1000, assembly.Write(&task, bytes.data(), 1000, 10));     // no record due yet
    EXPECT_EQ(1000, assembly.Write(&task, bytes.data(), 1000, 2000));   // a second later
    assembly.SettleRecord(task.file_path);
    std::vector<PieceInfo> pieces;
    ASSERT_TRUE(LoadResumeInfo(L"piece.dat", kMd5, 4096, &pieces));
    EXPECT_EQ(1, g_flushes);
    EXPECT_EQ(0, g_claimed_at_flush);  // flushed before the record moved on
    EXPECT_EQ(flush_works ? 2000 : 0, pieces[0].begin);
    CloseHandle(task.file);
    assembly.Clear();
    DeleteResumeInfo(L"piece.dat");
    DeleteFileA("piece.dat");
  }
}

// The flush runs beside the transfers: they go on writing while it runs,
// and the record claims only what was written before it began. All pieces
// of a file share one flush and one record.
std::atomic<int> g_flush_calls{0};
std::atomic<bool> g_flush_may_end{false};
bool HeldFlush(HANDLE file) {
  ++g_flush_calls;
  testing_support::PumpUntil([] { return g_flush_may_end.load(); });
  return FlushFileBuffers(file) != FALSE;
}

// The two halves of `name`, `half` bytes each, as pieces of one checked
// file under way, each with its own handle, as the engine has them.
void OpenTwoPieces(const std::string& name, const std::string& md5, int64_t half,
                   FileAssembly* assembly, DownloadTask (&tasks)[2]) {
  for (int i = 0; i < 2; ++i) {
    DownloadTask& task = tasks[i];
    task.path = name;
    task.file_path = task.write_path = LocalPath(name);
    task.md5 = md5;
    task.piece_index = i;
    task.position = i * half;
    task.end = i * half + half - 1;
    task.file_size = 2 * half;
    task.file = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, task.file);
    assembly->Track(&task);
  }
  assembly->StartDigest(LocalPath(name), md5, 2 * half);
  for (DownloadTask& task : tasks) assembly->Join(&task);
}

TEST_F(ResumeInfoTest, TransfersGoOnWhileTheirBytesAreFlushed) {
  g_flush_calls = 0;
  g_flush_may_end = false;
  DownloadTrace trace;
  FileAssembly assembly(&trace, &HeldFlush);
  DownloadTask tasks[2];
  OpenTwoPieces("two.dat", kMd5, 4096, &assembly, tasks);
  if (HasFatalFailure()) return;
  assembly.SaveFirstRecord(L"two.dat", kMd5);

  const std::string bytes(1000, 'x');
  EXPECT_EQ(1000, assembly.Write(&tasks[1], bytes.data(), 1000, 10));
  EXPECT_EQ(1000, assembly.Write(&tasks[0], bytes.data(), 1000, 2000));  // due: one flush begins
  ASSERT_TRUE(testing_support::PumpUntil([] { return g_flush_calls.load() == 1; }));
  // The flush is held: writing goes on, and nothing more is claimed yet.
  EXPECT_EQ(1000, assembly.Write(&tasks[0], bytes.data(), 1000, 3100));
  EXPECT_EQ(1000, assembly.Write(&tasks[1], bytes.data(), 1000, 3200));
  std::vector<PieceInfo> pieces;
  ASSERT_TRUE(LoadResumeInfo(L"two.dat", kMd5, 8192, &pieces));
  EXPECT_EQ(0, pieces[0].begin);
  EXPECT_EQ(4096, pieces[1].begin);

  g_flush_may_end = true;
  assembly.SettleRecord(L"two.dat");
  EXPECT_EQ(1, g_flush_calls.load());
  ASSERT_TRUE(LoadResumeInfo(L"two.dat", kMd5, 8192, &pieces));
  ASSERT_EQ(2u, pieces.size());
  EXPECT_EQ(1000, pieces[0].begin);  // both pieces, as written when the flush began
  EXPECT_EQ(4096 + 1000, pieces[1].begin);
  for (DownloadTask& task : tasks) CloseHandle(task.file);
  assembly.Clear();
  DeleteResumeInfo(L"two.dat");
  DeleteFileA("two.dat");
}

// A record that falls due while its file's previous one is being flushed
// is not lost: it goes once that flush is done, on the next write of any
// file (its own file may have nothing more to write).
TEST_F(ResumeInfoTest, ARecordDueDuringAFlushGoesAfterIt) {
  g_flush_calls = 0;
  g_flush_may_end = false;
  DownloadTrace trace;
  FileAssembly assembly(&trace, &HeldFlush);
  DownloadTask tasks[2];
  OpenTwoPieces("due.dat", kMd5, 4096, &assembly, tasks);
  if (HasFatalFailure()) return;
  assembly.SaveFirstRecord(L"due.dat", kMd5);
  DownloadTask other;
  other.path = "other.dat";
  other.file_path = other.write_path = L"other.dat";
  other.md5 = kMd5;
  other.end = (1 << 20) - 1;
  other.file_size = 1 << 20;
  other.file = CreateFileA("other.dat", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, other.file);
  assembly.Track(&other);

  const std::string bytes(1000, 'x');
  EXPECT_EQ(1000, assembly.Write(&tasks[0], bytes.data(), 1000, 10));
  EXPECT_EQ(1000, assembly.Write(&tasks[0], bytes.data(), 1000, 2000));  // due: flush held
  ASSERT_TRUE(testing_support::PumpUntil([] { return g_flush_calls.load() == 1; }));
  EXPECT_EQ(1000, assembly.Write(&tasks[1], bytes.data(), 1000, 3000));  // due again: waits
  g_flush_may_end = true;
  // Only the other file writes now (a byte at a time): once the held
  // record is done, the waiting one goes.
  ASSERT_TRUE(testing_support::PumpUntil([&] {
    assembly.Write(&other, bytes.data(), 1, 3100);
    return g_flush_calls.load() == 2;
  }));
  assembly.SettleRecord(L"due.dat");
  std::vector<PieceInfo> pieces;
  ASSERT_TRUE(LoadResumeInfo(L"due.dat", kMd5, 8192, &pieces));
  EXPECT_EQ(2000, pieces[0].begin);
  EXPECT_EQ(4096 + 1000, pieces[1].begin);
  for (DownloadTask& task : tasks) CloseHandle(task.file);
  CloseHandle(other.file);
  assembly.Clear();
  DeleteResumeInfo(L"due.dat");
  DeleteFileA("due.dat");
  DeleteFileA("other.dat");
}

// A record whose bytes are still being written (by a digester) waits for
// them on the flushing thread, not the caller's; one whose bytes failed to
// be written is never written, nor its file flushed.
TEST_F(ResumeInfoTest, ARecordWaitsForItsBytesOffTheCallersThread) {
  ASSERT_TRUE(testing_support::WriteFileBytes("held.dat", std::string(4096, 'x')));
  for (bool bytes_written : {true, false}) {
    SCOPED_TRACE(bytes_written);
    ASSERT_TRUE(SaveResumeInfo(L"held.dat", kMd5, {PieceInfo{0, 0, 4095}}, true));
    g_flush_calls = 0;
    std::atomic<bool> may_end{false};
    std::atomic<bool> checked{false};
    RecordFlusher flusher([](HANDLE) { return ++g_flush_calls > 0; });
    flusher.Submit(L"held.dat", kMd5, {PieceInfo{0, 1000, 4095}}, [&] {
      checked = true;
      testing_support::PumpUntil([&] { return may_end.load(); });
      return bytes_written;
    });
    // Submit came back while the check holds: nothing flushed or claimed yet.
    ASSERT_TRUE(testing_support::PumpUntil([&] { return checked.load(); }));
    EXPECT_TRUE(flusher.Busy(L"held.dat"));
    EXPECT_EQ(0, g_flush_calls.load());
    may_end = true;
    flusher.Settle(L"held.dat");
    EXPECT_EQ(bytes_written ? 1 : 0, g_flush_calls.load());
    std::vector<PieceInfo> pieces;
    ASSERT_TRUE(LoadResumeInfo(L"held.dat", kMd5, 4096, &pieces));
    EXPECT_EQ(bytes_written ? 1000 : 0, pieces[0].begin);
  }
  DeleteResumeInfo(L"held.dat");
  DeleteFileA("held.dat");
}

// Two pieces of a file arrive in turns, in reads of mixed sizes, and a
// digester with little room takes some of them while the rest is written
// here: whichever way each read goes, every byte lands at its offset and the
// file proves right.
TEST_F(ResumeInfoTest, ReadsHandedOverOrWrittenHereLandAtTheirPlace) {
  const int64_t kHalf = 160 * 1024;
  const std::string bytes = MakeBytes(static_cast<size_t>(2 * kHalf), 7);
  const std::string md5 = Md5Hex(bytes);
  DownloadTrace trace;
  FileAssembly assembly(&trace, &FileAssembly::FlushToDisk, 8 * 1024);
  DownloadTask tasks[2];
  OpenTwoPieces("mix.dat", md5, kHalf, &assembly, tasks);
  if (HasFatalFailure()) return;

  // Reads that fit the digester's room when it has drained, and reads that
  // never fit, so one piece's writes go both ways.
  const int64_t sizes[] = {4096, 20000, 1000, 4096, 65536, 3000};
  for (size_t turn = 0; !tasks[0].whole() || !tasks[1].whole(); ++turn) {
    DownloadTask& task = tasks[turn % 2];
    if (task.whole()) continue;
    const int64_t n = std::min(sizes[turn % 6], task.end - task.position + 1);
    ASSERT_EQ(n, assembly.Write(&task, bytes.data() + task.position, n, 10));
    if (turn % 3 == 0) assembly.Wake();
  }
  EXPECT_EQ(1u, assembly.Untrack(&tasks[0]));
  EXPECT_EQ(0u, assembly.Untrack(&tasks[1]));
  for (DownloadTask& task : tasks) {
    CloseHandle(task.file);
    task.file = INVALID_HANDLE_VALUE;
  }
  assembly.Leave(&tasks[0]);
  assembly.Verify(&tasks[1]);
  std::vector<FileAssembly::Verdict> verdicts;
  ASSERT_TRUE(testing_support::PumpUntil([&] {
    assembly.WaitForVerdict(1);
    verdicts = assembly.TakeVerdicts();
    return !verdicts.empty();
  }));
  EXPECT_TRUE(verdicts[0].hash->right()) << verdicts[0].hash->actual();
  EXPECT_TRUE(verdicts[0].hash->placed());
  assembly.Clear();
  std::string local;
  ASSERT_TRUE(ReadBytes("mix.dat", &local));
  EXPECT_TRUE(local == bytes);
  DeleteResumeInfo(L"mix.dat");
  DeleteFileA("mix.dat");
}

TEST_F(ResumeInfoTest, FilesDoneWithoutTransfer) {
  DownloadManager manager;
  manager.Init(DownloadManager::ServerOverrides());
  Completions::Get().Clear();

  manager.DownloadFile("none.dat", L"none.dat", kMd5, 10, &Completions::OnDone, nullptr, 5, 0, 0);
  EXPECT_EQ(Completions::Get().Of("none.dat").code, kDownloadNoServers);
  EXPECT_EQ(Completions::Get().Of("none.dat").error, "DownloadFile URL is empty");

  manager.set_active_servers({"http://127.0.0.1:1"});
  manager.DownloadFile("empty.dat", L"sub\\empty.dat", "", 0, &Completions::OnDone, nullptr, 5, 0,
                       0);
  EXPECT_EQ(Completions::Get().Of("empty.dat").code, kDownloadDone);
  std::string bytes;
  ASSERT_TRUE(ReadBytes("sub\\empty.dat", &bytes));
  EXPECT_EQ(bytes, "");
  // An "empty" file that has bytes in it is emptied, not passed as done.
  ASSERT_TRUE(WriteBytes("sub\\empty.dat", "junk"));
  manager.DownloadFile("empty.dat", L"sub\\empty.dat", "", 0, &Completions::OnDone, nullptr, 5, 0,
                       0);
  ASSERT_TRUE(ReadBytes("sub\\empty.dat", &bytes));
  EXPECT_EQ(bytes, "");

  // Already whole: done at once, its size counted, no record written.
  const std::string whole = MakeBytes(3000, 1);
  ASSERT_TRUE(WriteBytes("whole.dat", whole));
  manager.DownloadFile("whole.dat", L"whole.dat", Md5Hex(whole), 3000, &Completions::OnDone,
                       nullptr, 5, 0, 0);
  EXPECT_EQ(Completions::Get().Of("whole.dat").code, kDownloadDone);
  EXPECT_EQ(Completions::Get().Of("whole.dat").user_value, 5);
  EXPECT_EQ(manager.done_bytes(), 3000);
  EXPECT_FALSE(Exists("whole.dat.cfg"));
  EXPECT_EQ(manager.waiting_task_count(), 0u);

  // Whole, but its record was left behind (every piece had finished when the
  // launcher stopped): the digest decides before anything is thrown away.
  ASSERT_TRUE(SaveResumeInfo(L"whole.dat", Md5Hex(whole), {{0, 3000, 2999}}));
  manager.DownloadFile("whole.dat", L"whole.dat", Md5Hex(whole), 3000, &Completions::OnDone,
                       nullptr, 5, 0, 0);
  EXPECT_EQ(Completions::Get().Of("whole.dat").calls, 2);
  EXPECT_EQ(Completions::Get().Of("whole.dat").code, kDownloadDone);
  EXPECT_FALSE(Exists("whole.dat.cfg"));
  ASSERT_TRUE(ReadBytes("whole.dat", &bytes));
  EXPECT_EQ(bytes, whole);

  // Not whole and no record to trust: the stale bytes go, the file is
  // fetched anew (small: beside its name, without a record).
  ASSERT_TRUE(WriteBytes("stale.dat", "stale bytes that are longer than nothing"));
  ASSERT_TRUE(SaveResumeInfo(L"stale.dat", "ffffffffffffffffffffffffffffffff", {{0, 5, 2999}}));
  manager.DownloadFile("stale.dat", L"stale.dat", Md5Hex(whole), 3000, &Completions::OnDone,
                       nullptr, 5, 0, 0);
  EXPECT_EQ(Completions::Get().Of("stale.dat").calls, 0);
  EXPECT_FALSE(Exists("stale.dat"));
  EXPECT_FALSE(Exists("stale.dat.cfg"));
  EXPECT_EQ(manager.waiting_task_count(), 1u);
}

}  // namespace
