// PatchBatch: applies the patches of independent files side by side. Each
// job names its own old, new and patch files and what the new file must be;
// the jobs run on up to `workers` threads (the calling thread is one of them)
// and Run returns once every job has its result. A job starts only while the
// memory the running jobs may hold (unpacked stream plus buffers, estimated
// from the sizes) stays under the budget, so large files are patched one or
// two at a time and small ones many at a time.
//
// Each job's result is written by the thread that ran it and read by the
// caller after Run has joined that thread. A PatchBatch belongs to the
// thread that made it; PatchCancelFlag stops every job as it stops one.
#ifndef UPDATE_PATCH_PATCH_BATCH_H_
#define UPDATE_PATCH_PATCH_BATCH_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "base/file/file_path.h"
#include "base/thread/thread_checker.h"
#include "base/util/status.h"
#include "update/patch/patch_expectation.h"

struct PatchJob {
  base::FilePath old_path;
  base::FilePath new_path;
  base::FilePath patch_path;
  PatchExpectation expected;
  bool in_memory = false;  // PatchFile instead of the streamed applier

  // What the applier answered.
  base::Status status;
};

class PatchBatch {
 public:
  static constexpr int64_t kDefaultMemoryBudget = 384ll * 1024 * 1024;

  // `workers` below 1 counts as 1.
  explicit PatchBatch(int workers, int64_t memory_budget = kDefaultMemoryBudget);
  PatchBatch(const PatchBatch&) = delete;
  PatchBatch& operator=(const PatchBatch&) = delete;

  // One less than the machine's processors, between 1 and 4.
  static int DefaultWorkers();
  // The memory one job may hold at once, from its files' sizes.
  static int64_t MemoryEstimate(const PatchJob& job);

  void Run(std::vector<PatchJob>* jobs);

 private:
  const int workers_;
  const int64_t memory_budget_;
  THREAD_CHECKER(thread_checker_);
};

#endif  // UPDATE_PATCH_PATCH_BATCH_H_
