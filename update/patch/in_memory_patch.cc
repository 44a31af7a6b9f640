/*
 * Applies a patch with the old file, the patch stream and the new file all held in memory.
 * PatchFile reads the patch container into a stream, parses its header and loads the whole old
 * file. It then allocates the new bytes, runs ApplyPatchInMemory, checks the digest when an
 * expectation is given, and writes and commits through PatchOutputFile. ApplyPatchInMemory splits
 * the stream after the header into control, diff and extra regions. It then walks control triples:
 * add bytes are diff bytes plus old bytes, copy bytes come straight from extra, and step moves the
 * old position.
 */
#include "update/patch/in_memory_patch.h"

#include <windows.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "update/patch/patch_container.h"
#include "update/patch/patch_cursor.h"
#include "update/patch/patch_file_util.h"
#include "update/patch/patch_header.h"
#include "update/patch/patch_output_file.h"
#include "update/patch/patch_status.h"

namespace {

// The largest signed 32-bit value; larger files are refused.
constexpr int64_t kMaxInMemoryFileSize = 0x7FFFFFFF;

// The whole file in memory; false for a file that cannot be read or is 2 GiB
// or larger.
bool ReadWholeFile(const base::FilePath& path, std::unique_ptr<uint8_t[]>* bytes, int64_t* size) {
  ScopedFileHandle file(OpenFileForPatchRead(path));
  LARGE_INTEGER file_size;
  if (!file.valid() || !GetFileSizeEx(file.get(), &file_size)) return false;
  if (file_size.QuadPart < 0 || file_size.QuadPart > kMaxInMemoryFileSize) return false;
  // One byte more than the size, so an empty file still gets an allocation.
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[file_size.QuadPart + 1]);
  if (!buffer) return false;
  if (!ReadFully(file.get(), buffer.get(), file_size.QuadPart).ok()) return false;
  *bytes = std::move(buffer);
  *size = file_size.QuadPart;
  return true;
}

}  // namespace

base::Status PatchFile(const base::FilePath& old_path, const base::FilePath& new_path,
                       const base::FilePath& patch_path, const PatchExpectation* expected) {
  std::unique_ptr<uint8_t[]> stream;
  int64_t stream_length = 0;
  {
    // The patch handle lives only in this block and is closed once the container is read.
    ScopedFileHandle patch(OpenFileForPatchRead(patch_path));
    if (!patch.valid()) {
      return PatchFailure(kPatchUnreadable, static_cast<int>(GetLastError()))
          .About(patch_path.AsUtf8());
    }
    base::Status container = ReadPatchContainer(patch.get(), &stream, &stream_length);
    if (!container.ok()) return base::Status(0, container.message(), patch_path.AsUtf8());
  }
  PatchHeader header;
  base::Status parsed = ParsePatchHeader(stream.get(), stream_length, &header);
  if (!parsed.ok()) return parsed.About(patch_path.AsUtf8());

  std::unique_ptr<uint8_t[]> old_bytes;
  int64_t old_size = 0;
  // The whole old file is read because a step may move the old position anywhere.
  if (!ReadWholeFile(old_path, &old_bytes, &old_size))
    return PatchFailure(kPatchOldFileFailed).About(old_path.AsUtf8());
  // Sized from the header; ApplyPatchInMemory checks that size again against the header it parses.
  std::unique_ptr<uint8_t[]> new_bytes(new (std::nothrow) uint8_t[header.new_size + 1]);
  if (!new_bytes) return PatchFailure(kPatchNoMemory, 0, "new file").About(new_path.AsUtf8());
  base::Status applied = ApplyPatchInMemory(old_bytes.get(), old_size, new_bytes.get(),
                                            header.new_size, stream.get(), stream_length);
  if (!applied.ok()) return applied.About(patch_path.AsUtf8());
  // Freed before hashing and writing, so only the new file's bytes stay in memory.
  old_bytes.reset();
  stream.reset();
  if (expected) {
    Md5Context digest;
    digest.Update(new_bytes.get(), static_cast<size_t>(header.new_size));
    if (!MeetsExpectation(&digest, header.new_size, *expected))
      return PatchFailure(kPatchWrongResult).About(new_path.AsUtf8());
  }

  PatchOutputFile output;
  if (!output.Create(new_path)) return PatchFailure(kPatchNewFileFailed).About(new_path.AsUtf8());
  int64_t wrote = 0;
  // `wrote` reports partial progress, as in "(4096 of 10000 bytes)".
  base::Status written = WriteFully(output.handle(), new_bytes.get(), header.new_size, &wrote);
  if (!written.ok()) {
    return PatchFailure(kPatchNewFileFailed, 0,
                        written.message() + " (" + std::to_string(wrote) + " of " +
                            std::to_string(header.new_size) + " bytes)")
        .About(new_path.AsUtf8());
  }
  // Only a committed output replaces the new file; a failed commit carries GetLastError.
  if (!output.Commit()) {
    return PatchFailure(kPatchReplaceFailed, static_cast<int>(GetLastError()))
        .About(new_path.AsUtf8());
  }
  return base::Status();
}

base::Status ApplyPatchInMemory(const uint8_t* old_bytes, int64_t old_size, uint8_t* new_bytes,
                                int64_t new_size, const uint8_t* stream, int64_t stream_length) {
  PatchHeader header;
  base::Status parsed = ParsePatchHeader(stream, stream_length, &header);
  if (!parsed.ok()) return parsed;
  // The caller's buffer must match the size the header names.
  if (header.new_size != new_size) return PatchFailure(kPatchBadHeader, 0, "another new size");
  // Layout: header, control block, diff block, then extra running to the stream's end.
  const int64_t diff_begin = kPatchHeaderSize + header.control_length;
  if (diff_begin > stream_length) return PatchFailure(kPatchDiffPastEnd);
  const int64_t extra_begin = diff_begin + header.diff_length;
  if (extra_begin > stream_length) return PatchFailure(kPatchExtraPastEnd);

  // Bounded by diff_begin, so triples are never read from the diff block.
  PatchCursor control(stream, kPatchHeaderSize, diff_begin);
  // Diff and extra reads may run on to the stream's end, never past it.
  PatchCursor diff(stream, diff_begin, stream_length);
  PatchCursor extra(stream, extra_begin, stream_length);
  int64_t new_position = 0;
  int64_t old_position = 0;
  while (new_position < new_size) {
    const uint8_t* triple = control.Read(kPatchTripleSize);
    if (!triple) return PatchStepFailure(kPatchStepControlCut, "control block cut off");
    int64_t add = 0, copy = 0, step = 0;
    // Each triple holds three integers at offsets 0, 8 and 16: add, copy and step.
    if (!ReadPatchInteger(triple, &add) || !ReadPatchInteger(triple + 8, &copy) ||
        !ReadPatchInteger(triple + 16, &step)) {
      return PatchStepFailure(kPatchStepBadTriple, "unreadable triple");
    }
    // Negative add or copy is refused, but step may be negative and move the old position back.
    if (add < 0 || copy < 0 || new_position + add > new_size)
      return PatchStepFailure(kPatchStepBadTriple, "bad triple");
    const uint8_t* diff_bytes = diff.Read(add);
    if (!diff_bytes) return PatchStepFailure(kPatchStepDiffFailed, "diff segment past the stream");
    uint8_t* out = new_bytes + new_position;
    memcpy(out, diff_bytes, static_cast<size_t>(add));
    // Old bytes are added only where they lie inside the old file.
    const int64_t first = std::min(add, std::max<int64_t>(0, -old_position));
    // With old_position -3 and add 5: first 3, last 5, so out[3] and out[4] add old[0] and old[1].
    const int64_t last = std::max(first, std::min(add, old_size - old_position));
    for (int64_t i = first; i < last; ++i)
      out[i] = static_cast<uint8_t>(out[i] + old_bytes[old_position + i]);
    new_position += add;
    old_position += add;
    // Checked before the extra read, so a copy never writes past new_size.
    if (new_position + copy > new_size)
      return PatchStepFailure(kPatchStepCopyPastEnd, "copy past the new size");
    const uint8_t* extra_bytes = extra.Read(copy);
    if (!extra_bytes)
      return PatchStepFailure(kPatchStepExtraFailed, "extra segment past the stream");
    memcpy(new_bytes + new_position, extra_bytes, static_cast<size_t>(copy));
    new_position += copy;
    // Applied after the copy, which does not advance the old position; first and last clamp any
    // position outside the old file.
    old_position += step;
  }
  // Reached when new_position equals new_size; unread control, diff or extra bytes are ignored.
  return base::Status();
}
