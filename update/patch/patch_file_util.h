// Small file helpers of the patch engine: whole reads and writes, and the
// exclusive read-only open every input of a patch uses. Stateless; any thread.
#ifndef UPDATE_PATCH_PATCH_FILE_UTIL_H_
#define UPDATE_PATCH_PATCH_FILE_UTIL_H_

#include <windows.h>
#include <stdint.h>

#include <string>

#include "base/file/file_path.h"
#include "base/util/status.h"

// Reads and writes go in pieces of at most this size, far below the 32-bit
// count of one ReadFile or WriteFile.
constexpr int64_t kPatchIoChunk = 8 * 1024 * 1024;

// Reads `size` bytes from the current position; `done` (optional) receives the
// count read. A kPatchReadShort failure when the file ends first,
// kPatchReadFailed when a read fails.
base::Status ReadFully(HANDLE file, void* buffer, int64_t size, int64_t* done = nullptr);
// Writes `size` bytes at the current position; kPatchWriteShort when a write
// takes nothing, kPatchWriteFailed when one fails.
base::Status WriteFully(HANDLE file, const void* buffer, int64_t size, int64_t* done = nullptr);

// An existing file opened for reading with no sharing; INVALID_HANDLE_VALUE on
// failure (GetLastError tells why; ERROR_INVALID_NAME for an empty path).
HANDLE OpenFileForPatchRead(const base::FilePath& path);

// Closes the handle it holds when it goes out of scope.
class ScopedFileHandle {
 public:
  explicit ScopedFileHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~ScopedFileHandle() { Close(); }
  ScopedFileHandle(const ScopedFileHandle&) = delete;
  ScopedFileHandle& operator=(const ScopedFileHandle&) = delete;

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  void Close() {
    if (valid()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

#endif  // UPDATE_PATCH_PATCH_FILE_UTIL_H_
