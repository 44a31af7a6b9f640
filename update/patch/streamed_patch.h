// The streamed patch applier: turns an old file and a patch file into the new
// file through two small fixed buffers (the block buffer that gathers the new
// file and the old-data buffer), so its memory is the unpacked patch stream
// plus those two buffers whatever the file sizes. It stops when
// PatchCancelFlag is set. The file-level entries write the new file beside its
// target and move it into place only when it is complete: a refused, failed or
// cancelled patch leaves the target untouched. Called on the engine thread or
// a patch worker (PatchBatch); keeps no state between calls.
#ifndef UPDATE_PATCH_STREAMED_PATCH_H_
#define UPDATE_PATCH_STREAMED_PATCH_H_

#include <windows.h>
#include <stdint.h>

#include "base/file/file_path.h"
#include "base/util/status.h"
#include "update/patch/patch_expectation.h"

constexpr int64_t kPatchBlockSize = 52428800;  // 50 MiB: the most either buffer holds
// What the buffers hold in fact: blocks this small are still in the cache
// when they are written and digested, and each file's buffers come from few
// fresh pages, which matters when several files are patched at once.
constexpr int64_t kPatchWriteBlockSize = 1024 * 1024;
constexpr int64_t kPatchOldWindowSize = 4 * 1024 * 1024;

// A failure is one of patch_status.h's kinds: kPatchUnreadable (code: the
// system's error when the file could not be opened, ERROR_INVALID_NAME for an
// empty path, else 0), kPatchBadHeader, kPatchOldFileFailed,
// kPatchNewFileFailed, those of ApplyPatchStreamed, kPatchReplaceFailed (code:
// the system's error) and kPatchWrongResult. With `expected`, the new file is
// digested as it is written and replaces the target only when it is that file.
base::Status PatchFileStreamed(const base::FilePath& old_path, const base::FilePath& new_path,
                               const base::FilePath& patch_path,
                               const PatchExpectation* expected = nullptr);

// Applies `stream` to the old file (read from the positions the triples give)
// and writes `new_size` bytes at the new file's current position. Control
// triples are read only inside the control block, diff and extra segments
// only up to the stream's end (anything else is refused), and old bytes are
// added only where they lie inside the old file's `old_size` bytes. `digest`
// (optional) takes every byte written, in order. Fails with kPatchBadHeader,
// kPatchDiffPastEnd, kPatchExtraPastEnd, kPatchNoMemory, or kPatchApplyFailed
// with the step (kPatchStep*) as its code.
base::Status ApplyPatchStreamed(HANDLE old_file, int64_t old_size, HANDLE new_file,
                                int64_t new_size, const uint8_t* stream, int64_t stream_length,
                                Md5Context* digest = nullptr);

#endif  // UPDATE_PATCH_STREAMED_PATCH_H_
