/*
 * Checks the 32-byte BSDIFN40 header and decodes its three sign-magnitude lengths.
 */
#include "update/patch/patch_header.h"

#include <string.h>

#include "update/patch/patch_status.h"

const char kPatchMagic[8] = {'B', 'S', 'D', 'I', 'F', 'N', '4', '0'};

namespace {

// Why a header is refused.
const char kTooShort[] = "stream shorter than its header";
const char kBadMagic[] = "not a BSDIFN40 stream";
const char kBadLength[] = "negative or unreadable length";

}  // namespace

bool ReadPatchInteger(const uint8_t* bytes, int64_t* value) {
  uint32_t low = uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
                 (uint32_t{bytes[3]} << 24);
  if (low & 0x80000000u) return false;
  // Bytes 4 to 6 and the low seven bits of byte 7 must be zero, so the magnitude is the low 32
  // bits, already below 2^31. Example: 05 00 00 00 00 00 00 80 reads as -5.
  if (bytes[4] | bytes[5] | bytes[6] | (bytes[7] & 0x7F)) return false;
  *value = (bytes[7] & 0x80) ? -int64_t{low} : int64_t{low};
  return true;
}

base::Status ParsePatchHeader(const uint8_t* stream, int64_t length, PatchHeader* header) {
  if (!stream || length < kPatchHeaderSize) return PatchFailure(kPatchBadHeader, 0, kTooShort);
  if (memcmp(stream, kPatchMagic, sizeof(kPatchMagic)) != 0)
    return PatchFailure(kPatchBadHeader, 0, kBadMagic);
  // Parsed into a local, so `header` stays untouched on any failure.
  PatchHeader parsed;
  if (!ReadPatchInteger(stream + 8, &parsed.control_length) ||
      !ReadPatchInteger(stream + 16, &parsed.diff_length) ||
      !ReadPatchInteger(stream + 24, &parsed.new_size)) {
    return PatchFailure(kPatchBadHeader, 0, kBadLength);
  }
  // A sign bit on a zero magnitude yields 0 and passes; any negative length is refused.
  if (parsed.control_length < 0 || parsed.diff_length < 0 || parsed.new_size < 0)
    return PatchFailure(kPatchBadHeader, 0, kBadLength);
  *header = parsed;
  return base::Status();
}
