/*
 * Gathers bytes in a caller's buffer and writes it out when full or on Flush, feeding the digest
 * after each write. The first failure stays in status_, so every later call refuses.
 */
#include "update/patch/patch_block_writer.h"

#include "app/util/md5_context.h"
#include "update/patch/patch_cancel_flag.h"
#include "update/patch/patch_file_util.h"
#include "update/patch/patch_status.h"

PatchBlockWriter::PatchBlockWriter(HANDLE file, uint8_t* buffer, int64_t capacity,
                                   Md5Context* digest)
    : file_(file), digest_(digest), buffer_(buffer), capacity_(capacity) {}

uint8_t* PatchBlockWriter::Reserve(int64_t* available) {
  if (!status_.ok()) return nullptr;
  // The buffer is written only when full, so cancellation is checked once per block rather than
  // once per segment.
  if (filled_ == capacity_) {
    if (!Flush()) return nullptr;
    if (PatchCancelFlag.load(std::memory_order_relaxed)) {
      status_ = PatchFailure(kPatchCancelled);
      return nullptr;
    }
  }
  *available = capacity_ - filled_;
  return buffer_ + filled_;
}

void PatchBlockWriter::Commit(int64_t count) { filled_ += count; }

bool PatchBlockWriter::Flush() {
  if (!status_.ok()) return false;
  status_ = WriteFully(file_, buffer_, filled_);
  if (!status_.ok()) return false;
  // Hashed while the bytes are still in the cache, instead of read back.
  if (digest_) digest_->Update(buffer_, static_cast<size_t>(filled_));
  // Counts only bytes already on disk; gathered bytes join it at the final Flush.
  written_ += filled_;
  filled_ = 0;
  return true;
}
