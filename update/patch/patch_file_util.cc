/*
 * Loops Win32 reads and writes in pieces of at most kPatchIoChunk until the whole size is done. It
 * also opens patch inputs with no sharing.
 */
#include "update/patch/patch_file_util.h"

#include <algorithm>

#include "update/patch/patch_status.h"

base::Status ReadFully(HANDLE file, void* buffer, int64_t size, int64_t* done) {
  int64_t total = 0;
  base::Status result;
  while (total < size) {
    DWORD piece = static_cast<DWORD>(std::min(size - total, kPatchIoChunk));
    DWORD got = 0;
    if (!ReadFile(file, static_cast<uint8_t*>(buffer) + total, piece, &got, nullptr)) {
      result = PatchFailure(kPatchReadFailed);
      break;
    }
    // A successful read of zero bytes means end of file; without this check the loop would never
    // end.
    if (got == 0) {
      result = PatchFailure(kPatchReadShort);
      break;
    }
    total += got;
  }
  // On failure, `done` still receives the bytes moved before it.
  if (done) *done = total;
  return result;
}

base::Status WriteFully(HANDLE file, const void* buffer, int64_t size, int64_t* done) {
  int64_t total = 0;
  base::Status result;
  while (total < size) {
    DWORD piece = static_cast<DWORD>(std::min(size - total, kPatchIoChunk));
    DWORD wrote = 0;
    if (!WriteFile(file, static_cast<const uint8_t*>(buffer) + total, piece, &wrote, nullptr)) {
      result = PatchFailure(kPatchWriteFailed);
      break;
    }
    if (wrote == 0) {
      result = PatchFailure(kPatchWriteShort);
      break;
    }
    total += wrote;
  }
  if (done) *done = total;
  return result;
}

HANDLE OpenFileForPatchRead(const base::FilePath& path) {
  if (path.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  // Share mode 0: while this handle is open, other opens of the file fail.
  return CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}
