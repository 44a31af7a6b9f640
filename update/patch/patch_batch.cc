/*
 * Runs a list of patch jobs on a pool of threads under a memory budget. Run builds a JobQueue that
 * estimates every job's memory up front, then works the queue on helper threads and on the calling
 * thread. Each worker takes the next index, runs that job's applier into its status, then gives
 * back the job's estimate so that waiting workers can start.
 */
#include "update/patch/patch_batch.h"

#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "update/patch/in_memory_patch.h"
#include "update/patch/streamed_patch.h"

namespace {

int64_t SizeOf(const base::FilePath& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  // A missing or unreadable file counts as size 0 in the estimate.
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void RunJob(PatchJob* job) {
  if (job->in_memory) {
    job->status = PatchFile(job->old_path, job->new_path, job->patch_path, &job->expected);
  } else {
    job->status =
        PatchFileStreamed(job->old_path, job->new_path, job->patch_path, &job->expected);
  }
}

// Hands out the jobs in order, each once the memory allows it.
class JobQueue {
 public:
  JobQueue(std::vector<PatchJob>* jobs, int64_t budget) : jobs_(jobs), budget_(budget) {
    for (const PatchJob& job : *jobs) estimates_.push_back(PatchBatch::MemoryEstimate(job));
  }

  // The next job's index, or -1 when none is left.
  int Take() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (next_ >= jobs_->size()) return -1;
    // The index is claimed before waiting, so each job goes to exactly one thread even while that
    // thread waits for memory.
    const size_t index = next_++;
    // A job larger than the budget runs alone.
    ready_.wait(lock, [&] { return running_ == 0 || running_ + estimates_[index] <= budget_; });
    running_ += estimates_[index];
    return static_cast<int>(index);
  }

  void Done(int index) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      running_ -= estimates_[index];
    }
    // Notified after unlocking; every waiter rechecks its own job's estimate against what is now
    // running.
    ready_.notify_all();
  }

  void Work() {
    for (int index = Take(); index >= 0; index = Take()) {
      RunJob(&(*jobs_)[index]);
      Done(index);
    }
  }

 private:
  std::vector<PatchJob>* jobs_;
  const int64_t budget_;
  std::vector<int64_t> estimates_;
  std::mutex mutex_;
  std::condition_variable ready_;
  size_t next_ = 0;
  int64_t running_ = 0;
};

}  // namespace

PatchBatch::PatchBatch(int workers, int64_t memory_budget)
    : workers_(std::max(1, workers)), memory_budget_(memory_budget) {}

int PatchBatch::DefaultWorkers() {
  const int processors = static_cast<int>(std::thread::hardware_concurrency());
  // Example: 8 processors give min(4, 7) = 4; a reported 0 gives max(1, -1) = 1.
  return std::min(4, std::max(1, processors - 1));
}

int64_t PatchBatch::MemoryEstimate(const PatchJob& job) {
  // The unpacked stream is about the new file's size; the streamed applier
  // adds its two small buffers, the in-memory one the whole old and new files.
  const int64_t new_size = std::max<int64_t>(0, job.expected.size);
  const int64_t old_size = SizeOf(job.old_path);
  // Example: in memory, a new size of 100 MiB and an old size of 90 MiB give 2 * 100 + 90 = 290
  // MiB.
  if (job.in_memory) return 2 * new_size + old_size;
  return new_size + std::min(new_size, kPatchWriteBlockSize) + std::min(old_size, kPatchOldWindowSize);
}

void PatchBatch::Run(std::vector<PatchJob>* jobs) {
  CHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  JobQueue queue(jobs, memory_budget_);
  // Example: 10 jobs and 4 workers start 3 helpers beside the caller; 2 jobs start 1; no jobs
  // start none.
  const size_t helpers = std::min(jobs->size(), static_cast<size_t>(workers_)) - (jobs->empty() ? 0 : 1);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < helpers; ++i) threads.emplace_back([&queue] { queue.Work(); });
  queue.Work();
  for (std::thread& thread : threads) thread.join();
}
