/*
 * Reads the patch container into one stream and parses its header. Each control triple then adds
 * diff bytes to old bytes and copies extra bytes, all into a block writer that gathers the new
 * file. PatchFileStreamed keeps the output in a PatchOutputFile, so the target is replaced only
 * after a clean apply and, when an expectation is given, a matching size and digest.
 */
#include "update/patch/streamed_patch.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "update/patch/old_file_reader.h"
#include "update/patch/patch_block_writer.h"
#include "update/patch/patch_cancel_flag.h"
#include "update/patch/patch_container.h"
#include "update/patch/patch_cursor.h"
#include "update/patch/patch_file_util.h"
#include "update/patch/patch_header.h"
#include "update/patch/patch_output_file.h"
#include "update/patch/patch_status.h"

namespace {

// Each triple holds three integers at offsets 0, 8 and 16: add, copy and step. The old position
// moves by add + step, and step is not checked for sign. The new position moves by add + copy.
// Example: from 0,0 a triple of 10, 5, -3 leaves old at 7 and new at 15.
base::Status RunTriples(OldFileReader* old, PatchBlockWriter* writer, int64_t new_size,
                        PatchCursor* control, PatchCursor* diff, PatchCursor* extra) {
  int64_t new_position = 0;
  int64_t old_position = 0;
  for (;;) {
    const uint8_t* triple = control->Read(kPatchTripleSize);
    if (!triple) return PatchStepFailure(kPatchStepControlCut, "control block cut off");
    int64_t add = 0, copy = 0, step = 0;
    if (!ReadPatchInteger(triple, &add) || !ReadPatchInteger(triple + 8, &copy) ||
        !ReadPatchInteger(triple + 16, &step)) {
      return PatchStepFailure(kPatchStepBadTriple, "unreadable triple");
    }
    // The add length is checked before the diff write and the copy length only after it, so a bad
    // copy gets its own step code once the diff bytes are already with the writer.
    if (add < 0 || copy < 0 || new_position + add > new_size)
      return PatchStepFailure(kPatchStepBadTriple, "bad triple");
    base::Status written = diff->WriteRange(add, writer, old, old_position);
    if (!written.ok()) return PatchStepFailure(kPatchStepDiffFailed, "diff segment", written);
    if (new_position + add + copy > new_size)
      return PatchStepFailure(kPatchStepCopyPastEnd, "copy past the new size");
    written = extra->WriteRange(copy, writer, nullptr, 0);
    if (!written.ok()) return PatchStepFailure(kPatchStepExtraFailed, "extra segment", written);
    if (PatchCancelFlag.load(std::memory_order_relaxed))
      return PatchStepFailure(kPatchStepCancelled, kPatchCancelled);
    old_position += add + step;
    new_position += add + copy;
    // The loop ends only when new_size bytes have been produced; a control block that runs out
    // first fails at the next Read.
    if (new_position >= new_size) break;
  }
  // Bytes still gathered in the block buffer reach the file only here.
  if (!writer->Flush())
    return PatchStepFailure(kPatchStepFinalWriteFailed, "last block", writer->status());
  return base::Status();
}

}  // namespace

base::Status PatchFileStreamed(const base::FilePath& old_path, const base::FilePath& new_path,
                               const base::FilePath& patch_path,
                               const PatchExpectation* expected) {
  std::unique_ptr<uint8_t[]> stream;
  int64_t stream_length = 0;
  {
    // The patch handle lives only in this block, so it is closed before the old and new files are
    // opened.
    ScopedFileHandle patch(OpenFileForPatchRead(patch_path));
    if (!patch.valid()) {
      return PatchFailure(kPatchUnreadable, static_cast<int>(GetLastError()));
    }
    base::Status container = ReadPatchContainer(patch.get(), &stream, &stream_length);
    // The container's own code says where it broke; the caller is told 0.
    if (!container.ok()) return base::Status(0, container.message());
  }
  PatchHeader header;
  base::Status parsed = ParsePatchHeader(stream.get(), stream_length, &header);
  if (!parsed.ok()) return parsed;

  ScopedFileHandle old_file(OpenFileForPatchRead(old_path));
  LARGE_INTEGER old_size;
  if (!old_file.valid() || !GetFileSizeEx(old_file.get(), &old_size))
    return PatchFailure(kPatchOldFileFailed);
  PatchOutputFile output;
  // From here on, every early return leaves output's destructor to delete the new file.
  if (!output.Create(new_path)) return PatchFailure(kPatchNewFileFailed);

  Md5Context digest;
  // The digest is passed only with an expectation, so MeetsExpectation sees exactly the bytes
  // written.
  base::Status applied = ApplyPatchStreamed(old_file.get(), old_size.QuadPart, output.handle(),
                                            header.new_size, stream.get(), stream_length,
                                            expected ? &digest : nullptr);
  old_file.Close();
  if (!applied.ok()) return applied;  // the output is deleted unseen
  // A negative new_size writes nothing, so it is compared as 0.
  if (expected && !MeetsExpectation(&digest, std::max<int64_t>(0, header.new_size), *expected))
    return PatchFailure(kPatchWrongResult);
  if (!output.Commit()) return PatchFailure(kPatchReplaceFailed, static_cast<int>(GetLastError()));
  return base::Status();
}

base::Status ApplyPatchStreamed(HANDLE old_file, int64_t old_size, HANDLE new_file,
                                int64_t new_size, const uint8_t* stream, int64_t stream_length,
                                Md5Context* digest) {
  PatchHeader header;
  base::Status parsed = ParsePatchHeader(stream, stream_length, &header);
  if (!parsed.ok()) return parsed;
  // Example: control length 48 puts the diff block at 32 + 48 = 80. A diff length of 30 then puts
  // the extra block at 110, which fails against a 100-byte stream.
  const int64_t diff_begin = kPatchHeaderSize + header.control_length;
  if (diff_begin > stream_length) return PatchFailure(kPatchDiffPastEnd);
  const int64_t extra_begin = diff_begin + header.diff_length;
  if (extra_begin > stream_length) return PatchFailure(kPatchExtraPastEnd);

  // A zero or negative new size needs no buffers and no triples.
  if (new_size <= 0) return base::Status();

  // The buffers need not exceed what they will hold.
  const int64_t block_capacity = std::min(kPatchWriteBlockSize, new_size);
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[block_capacity]);
  if (!block) return PatchFailure(kPatchNoMemory, 0, "block buffer");
  // The buffer is at least 1 byte, so an empty old file still gets one. A 1 MiB old file gets a 1
  // MiB window; a 10 MiB file gets the 4 MiB cap.
  const int64_t old_capacity = std::max<int64_t>(1, std::min(kPatchOldWindowSize, old_size));
  std::unique_ptr<uint8_t[]> old_data(new (std::nothrow) uint8_t[old_capacity]);
  if (!old_data) return PatchFailure(kPatchNoMemory, 0, "old-data buffer");

  PatchCursor control(stream, kPatchHeaderSize, diff_begin);
  // Diff and extra reads may run on to the stream's end, never past it.
  PatchCursor diff(stream, diff_begin, stream_length);
  PatchCursor extra(stream, extra_begin, stream_length);
  OldFileReader old(old_file, std::max<int64_t>(0, old_size), old_data.get(), old_capacity);
  PatchBlockWriter writer(new_file, block.get(), block_capacity, digest);
  return RunTriples(&old, &writer, new_size, &control, &diff, &extra);
}
