// The streamed applier's way to the new file: segments are gathered in the
// block buffer and written out each time it fills and once at the end, so the
// new file is written sequentially in large pieces whatever the size of the
// segments. After each full block it looks at PatchCancelFlag. Given a
// digest, it feeds it every byte it writes, in order. It does not own the
// buffer, the file handle or the digest; it lives for one application on the
// thread that applies the patch.
#ifndef UPDATE_PATCH_PATCH_BLOCK_WRITER_H_
#define UPDATE_PATCH_PATCH_BLOCK_WRITER_H_

#include <windows.h>
#include <stdint.h>

#include "base/util/status.h"

class Md5Context;

class PatchBlockWriter {
 public:
  PatchBlockWriter(HANDLE file, uint8_t* buffer, int64_t capacity, Md5Context* digest = nullptr);
  PatchBlockWriter(const PatchBlockWriter&) = delete;
  PatchBlockWriter& operator=(const PatchBlockWriter&) = delete;

  // Free space of the buffer, writing out a full buffer first; nullptr when that
  // write fails or the cancel flag is found set after it (status() says which:
  // kPatchWriteFailed, kPatchWriteShort or kPatchCancelled).
  uint8_t* Reserve(int64_t* available);
  // Counts `count` bytes of the reserved space as filled.
  void Commit(int64_t count);
  // Writes out whatever is gathered. False on failure (status() says which).
  bool Flush();

  const base::Status& status() const { return status_; }
  int64_t written() const { return written_; }

 private:
  HANDLE file_;
  Md5Context* digest_;
  uint8_t* buffer_;
  int64_t capacity_;
  int64_t filled_ = 0;
  int64_t written_ = 0;
  base::Status status_;
};

#endif  // UPDATE_PATCH_PATCH_BLOCK_WRITER_H_
