/*
 * Copies stream bytes to the block writer, adding old-file bytes when a reader is given.
 * WriteRange checks the whole count against the end first. It then loops over WriteBlock, each
 * piece filling whatever room the writer reserves, and moves the old position on by what was
 * written.
 */
#include "update/patch/patch_cursor.h"

#include <string.h>

#include <algorithm>

#include "update/patch/old_file_reader.h"
#include "update/patch/patch_block_writer.h"
#include "update/patch/patch_status.h"

PatchCursor::PatchCursor(const uint8_t* stream, int64_t begin, int64_t end)
    : stream_(stream), position_(begin), end_(end) {}

const uint8_t* PatchCursor::Read(int64_t count) {
  if (count < 0 || count > remaining()) return nullptr;
  const uint8_t* bytes = stream_ + position_;
  position_ += count;
  return bytes;
}

base::Status PatchCursor::WriteRange(int64_t count, PatchBlockWriter* writer, OldFileReader* old,
                                     int64_t old_position) {
  // Checking the whole range up front ensures that every Read inside WriteBlock finds enough
  // bytes.
  if (count < 0 || count > remaining()) return PatchFailure(kPatchReadShort, 0, "past the block");
  int64_t left = count;
  while (left > 0) {
    int64_t wrote = 0;
    base::Status status = WriteBlock(left, &wrote, writer, old, old_position);
    if (!status.ok()) return status;
    left -= wrote;
    old_position += wrote;
  }
  return base::Status();
}

base::Status PatchCursor::WriteBlock(int64_t count, int64_t* wrote, PatchBlockWriter* writer,
                                     OldFileReader* old, int64_t old_position) {
  int64_t room = 0;
  uint8_t* block = writer->Reserve(&room);
  if (!block) return writer->status();
  if (room <= 0) return PatchFailure(kPatchWriteShort);
  const int64_t take = std::min(count, room);
  memcpy(block, Read(take), static_cast<size_t>(take));
  if (old) {
    base::Status added = old->AddTo(block, take, old_position);
    // The reader's failure kind becomes kPatchOldFileFailed, keeping only its message.
    if (!added.ok()) return PatchFailure(kPatchOldFileFailed, 0, added.message());
  }
  writer->Commit(take);
  *wrote = take;
  return base::Status();
}
