// FileAssembly: how the download engine puts a file together from its
// pieces: what each piece's transfer writes (into the file, or, for a small
// staged file, into memory), the pieces still missing and their resume
// record, and the file's digest, fed as the bytes arrive (the digest's
// frontier) and judged by the FileDigester once every piece is in.
//
// The engine owns the tasks; this keeps plain pointers to those of files
// with a digest, and to the last pieces waiting for their file's verdict.
// Engine thread only.
#ifndef UPDATE_DOWNLOAD_FILE_ASSEMBLY_H_
#define UPDATE_DOWNLOAD_FILE_ASSEMBLY_H_

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/file/file_path.h"
#include "update/download/download_trace.h"
#include "update/download/file_digester.h"
#include "update/download/record_flusher.h"
#include "update/download/resume_info.h"

struct DownloadTask;

class FileAssembly {
 public:
  // A file whose check has ended: its last piece, and the digest's verdict.
  struct Verdict {
    DownloadTask* task = nullptr;
    std::shared_ptr<HashedFile> hash;
  };

  // How a file's written bytes are put on the disk (FlushFileBuffers by
  // default); true when they are.
  using FlushFunction = bool (*)(HANDLE file);
  static bool FlushToDisk(HANDLE file);

  // Each digester's room for copies (see file_assembly.cc); tests give a
  // small one so that bytes overflow it.
  static const int64_t kDigesterRingBytes;

  explicit FileAssembly(const DownloadTrace* trace, FlushFunction flush = &FlushToDisk,
                        int64_t ring_bytes = kDigesterRingBytes)
      : trace_(trace), ring_bytes_(ring_bytes), flusher_(flush) {}
  FileAssembly(const FileAssembly&) = delete;
  FileAssembly& operator=(const FileAssembly&) = delete;

  // --- Pieces and records ------------------------------------------------
  // The task's piece is one its file still misses.
  void Track(const DownloadTask* task);
  // The task's piece is in (or dropped); the number its file still misses.
  size_t Untrack(const DownloadTask* task);
  // The file's record as it stands, written in place: nothing is downloaded
  // yet, so a torn record would cost nothing.
  void SaveFirstRecord(const base::FilePath& file_path, const std::string& md5);
  // No record of the file is being flushed and written any more: before the
  // record is deleted, or the file deleted or started anew.
  void SettleRecord(const base::FilePath& file_path);

  // --- The digest --------------------------------------------------------
  // A fresh digest for the file (Forget its old one first).
  void StartDigest(const base::FilePath& file_path, const std::string& md5, int64_t size);
  // Forgets the file's pieces and digest (once the digester is done with it).
  void Forget(const base::FilePath& file_path);
  // Forgets every file.
  void Clear();
  // Forgets every file and stops the digester's thread (at shut-down).
  void Stop();
  // The task is one of its file's pieces (when the file has a digest).
  void Join(DownloadTask* task);
  // The task ends: a file without pieces left forgets its digest.
  void Leave(DownloadTask* task);

  // --- Bytes -------------------------------------------------------------
  // `length` bytes of the task's reply at its position: handed to the
  // file's digester, which writes them (written here when it has no room;
  // kept in memory, staged), handed to the digest, and the record rewritten
  // when due. The bytes that got in; fewer than `length` when a write failed
  // (0 once a write of the digester's failed).
  int64_t Write(DownloadTask* task, const char* data, int64_t length, uint32_t tick);

  // --- Verdicts ----------------------------------------------------------
  // Every piece of the task's file is in: the digester checks the file (and
  // puts a staged one in place), and the task waits for the verdict.
  void Verify(DownloadTask* task);
  std::vector<Verdict> TakeVerdicts();
  // The tasks waiting for a verdict, taken away (to be cancelled).
  std::vector<DownloadTask*> TakeVerifying();
  size_t verifying_count() const { return verifying_.size(); }
  // Waits up to `milliseconds` for a verdict.
  void WaitForVerdict(int milliseconds);
  // The digester starts on the work handed over in this tick.
  void Wake();

 private:
  // A file's digest while its pieces arrive: bytes [0, hash->queued()) have
  // been handed to the digester. Bytes before a piece's position are final,
  // so that frontier only moves on.
  struct FileDigest {
    std::shared_ptr<HashedFile> hash;
    FileDigester* digester = nullptr;  // does all of the file's work, in order
    int64_t size = 0;
    std::vector<DownloadTask*> tasks;  // the file's unfinished pieces
  };

  // Hands the digester the file's bytes from the digest's frontier up to the
  // first byte not yet written (to be read back from the file).
  void AdvanceDigest(const base::FilePath& write_path, FileDigest* digest);
  // After `written` bytes reached the file at `offset` from `data`, or were
  // `handed` to the digester to be written.
  void DigestWritten(DownloadTask* task, int64_t offset, const char* data, int64_t written,
                     bool handed);
  // Writes to the task's open file; the bytes written.
  int64_t WriteToFile(DownloadTask* task, const char* data, int64_t length, bool* ok);
  // The file's pieces as its tasks have written them, to be recorded once
  // those bytes are on the disk.
  void SubmitRecord(const base::FilePath& file_path, const std::string& md5);
  // Records that fell due while the file's previous one was still being
  // flushed go as soon as it is done.
  void SubmitWaitingRecords(uint32_t tick);
  void ForgetDigest(const base::FilePath& file_path);
  // The digester for a new file: files take turns over a few, each with a
  // thread of its own, so that several files are hashed (and small ones put
  // in place) at once.
  FileDigester* NextDigester();

  const DownloadTrace* trace_;
  const int64_t ring_bytes_;
  // File path -> when its record was last handed to the flusher.
  std::map<base::FilePath, uint32_t> record_ticks_;
  // File path -> digest, of the files whose record is due but waits for
  // their previous one.
  std::map<base::FilePath, std::string> records_waiting_;
  // File path -> the file's unfinished pieces.
  std::map<base::FilePath, std::vector<PieceInfo>> pieces_;
  // File path -> the digest of the file's bytes, kept as the pieces arrive,
  // so a finished file need not be read again whole.
  std::map<base::FilePath, std::unique_ptr<FileDigest>> digests_;
  // Made as files come to need them.
  std::vector<std::unique_ptr<FileDigester>> digesters_;
  size_t next_digester_ = 0;
  // Last pieces of files whose digest is being checked (no transfer).
  std::vector<DownloadTask*> verifying_;
  // Declared last: its thread ends first, before anything it was handed.
  RecordFlusher flusher_;
};

#endif  // UPDATE_DOWNLOAD_FILE_ASSEMBLY_H_
