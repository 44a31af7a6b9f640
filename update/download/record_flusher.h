// RecordFlusher: puts the bytes written to a file on the disk and then
// writes the file's resume record, on a thread of its own. A record claims
// only bytes handed over to be written before its job was, waits until they
// are in the file (the digester writes some of them), and is written only
// once the flush that followed succeeded: after a power cut it never claims
// bytes the disk lacks. The transfers never wait for the disk, and
// the disk writes while they go on, so the flush before a file's verdict
// finds little left.
//
// Owned by FileAssembly. Submit, Busy and Settle come from the owner's
// thread (the engine thread), Clear from it or, at shut-down, from the
// thread that ends the engine; the flushing thread touches only its jobs,
// under the lock. Destroying it drops the jobs not yet begun and waits for
// the one under way.
#ifndef UPDATE_DOWNLOAD_RECORD_FLUSHER_H_
#define UPDATE_DOWNLOAD_RECORD_FLUSHER_H_

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/file/file_path.h"
#include "base/thread/thread_checker.h"
#include "update/download/resume_info.h"

class RecordFlusher {
 public:
  // Puts a file's written bytes on the disk; true when it did.
  using FlushFunction = bool (*)(HANDLE file);

  explicit RecordFlusher(FlushFunction flush) : flush_(flush) {}
  ~RecordFlusher();
  RecordFlusher(const RecordFlusher&) = delete;
  RecordFlusher& operator=(const RecordFlusher&) = delete;

  // Flushes `file_path`, then records `pieces` as its unfinished ones.
  // `written`, when given, runs first on the flushing thread: it waits until
  // the bytes the record claims are in the file, and false (a write of them
  // failed) leaves the older record.
  void Submit(const base::FilePath& file_path, const std::string& md5,
              std::vector<PieceInfo> pieces, std::function<bool()> written = nullptr);
  // A job of the file waits or runs.
  bool Busy(const base::FilePath& file_path);
  // Returns once no job of the file waits or runs: before the owner writes,
  // deletes or reads the record itself, or deletes the file.
  void Settle(const base::FilePath& file_path);
  // Drops every job not yet begun and waits for the one under way.
  void Clear();

 private:
  struct Job {
    base::FilePath file_path;
    std::string md5;
    std::vector<PieceInfo> pieces;
    std::function<bool()> written;
  };

  void Run();
  void Do(const Job& job);

  const FlushFunction flush_;
  std::mutex lock_;
  std::condition_variable wake_;  // a job came, or stop
  std::condition_variable idle_;  // a job ended
  std::deque<Job> jobs_;
  base::FilePath current_;  // the file whose job runs; empty when none
  bool stop_ = false;
  std::thread thread_;  // started with the first job
  THREAD_CHECKER(owner_);
};

#endif  // UPDATE_DOWNLOAD_RECORD_FLUSHER_H_
