// The in-memory patch applier: reads the whole old file, builds the whole new
// file in memory and writes it out at once, beside its target, moving it into
// place only when it is complete (a refused patch leaves the target untouched).
// Its failures are patch_status.h's kinds, about the file concerned (its
// codes are not reported: the caller has one number for this applier's
// failures). Called on the engine thread; keeps no state between calls.
#ifndef UPDATE_PATCH_IN_MEMORY_PATCH_H_
#define UPDATE_PATCH_IN_MEMORY_PATCH_H_

#include <stdint.h>

#include "base/file/file_path.h"
#include "base/util/status.h"
#include "update/patch/patch_expectation.h"

// An empty path is a failure like any other. With `expected`, a new file that
// is not that file is never written.
base::Status PatchFile(const base::FilePath& old_path, const base::FilePath& new_path,
                       const base::FilePath& patch_path,
                       const PatchExpectation* expected = nullptr);

// Builds `new_size` bytes into `new_bytes` from the old bytes and `stream`.
// `new_size` must equal the header's new size. Control triples, diff and extra
// bytes are taken only from their own blocks and old bytes only from inside the
// old file; a patch that asks for anything else is refused (`new_bytes` may
// then hold a partial result).
base::Status ApplyPatchInMemory(const uint8_t* old_bytes, int64_t old_size, uint8_t* new_bytes,
                                int64_t new_size, const uint8_t* stream, int64_t stream_length);

#endif  // UPDATE_PATCH_IN_MEMORY_PATCH_H_
