/*
 * Flushes a file's written bytes and then saves its resume record, one job at a time on a worker
 * thread started by the first Submit. Run pops jobs in queue order, records the running file in
 * current_ and calls Do with the lock released. It then clears current_ and signals idle_. Busy
 * and Settle check both current_ and the queue, so a job already popped still counts. Clear and
 * the destructor drop queued jobs; the destructor also sets stop_ so Run returns.
 */
#include "update/download/record_flusher.h"

#include <algorithm>
#include <utility>

RecordFlusher::~RecordFlusher() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Set under the lock so Run's wait predicate cannot miss it.
    stop_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  // Run checks stop_ only between jobs, so this join waits for a job under way.
  if (thread_.joinable()) thread_.join();
}

void RecordFlusher::Submit(const base::FilePath& file_path, const std::string& md5,
                           std::vector<PieceInfo> pieces, std::function<bool()> written) {
  CHECK_CALLED_ON_VALID_THREAD(owner_);
  {
    std::lock_guard<std::mutex> hold(lock_);
    jobs_.push_back(Job{file_path, md5, std::move(pieces), std::move(written)});
  }
  // Started after the job is queued, so the thread's first wait already finds work.
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  wake_.notify_one();
}

bool RecordFlusher::Busy(const base::FilePath& file_path) {
  CHECK_CALLED_ON_VALID_THREAD(owner_);
  std::lock_guard<std::mutex> hold(lock_);
  // A popped, running job is no longer in jobs_; current_ is what keeps it visible.
  if (current_ == file_path) return true;
  return std::any_of(jobs_.begin(), jobs_.end(),
                     [&](const Job& job) { return job.file_path == file_path; });
}

void RecordFlusher::Settle(const base::FilePath& file_path) {
  CHECK_CALLED_ON_VALID_THREAD(owner_);
  std::unique_lock<std::mutex> hold(lock_);
  idle_.wait(hold, [&] {
    return current_ != file_path &&
           std::none_of(jobs_.begin(), jobs_.end(),
                        [&](const Job& job) { return job.file_path == file_path; });
  });
}

void RecordFlusher::Clear() {
  std::unique_lock<std::mutex> hold(lock_);
  jobs_.clear();
  idle_.wait(hold, [&] { return current_.empty(); });
  // Shut-down may come from another thread once the engine's has ended; a
  // later run binds to whichever thread drives it.
  DETACH_FROM_THREAD(owner_);
}

void RecordFlusher::Run() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    // stop_ wins over queued jobs, so shut-down never starts another flush.
    wake_.wait(hold, [&] { return stop_ || !jobs_.empty(); });
    if (stop_) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    // Set before unlocking, so Busy and Settle see no gap between the pop and the run.
    current_ = job.file_path;
    // Unlocked during disk work, so Submit, Busy and Settle do not wait for the flush.
    hold.unlock();
    Do(job);
    hold.lock();
    // An empty path is what Clear's predicate waits for.
    current_ = base::FilePath();
    idle_.notify_all();
  }
}

void RecordFlusher::Do(const Job& job) {
  // False from `written` skips both the flush and the record.
  if (job.written && !job.written()) return;
  HANDLE file = CreateFileW(job.file_path.c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A file that cannot be opened drops the job without a record.
  if (file == INVALID_HANDLE_VALUE) return;
  const bool flushed = flush_(file);
  CloseHandle(file);
  // Unflushed bytes are not claimed: the older record stays, claiming less.
  if (flushed) SaveResumeInfo(job.file_path, job.md5, job.pieces);
}
