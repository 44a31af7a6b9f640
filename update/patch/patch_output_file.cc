/*
 * Writes the new file under the target's name plus kSuffix and moves it over the target only in
 * Commit. Create and the destructor both begin with Discard, so any earlier unfinished file is
 * closed and deleted first. A non-empty path_ means a file is still on the disk for Discard to
 * delete.
 */
#include "update/patch/patch_output_file.h"

PatchOutputFile::~PatchOutputFile() { Discard(); }

bool PatchOutputFile::Create(const base::FilePath& target) {
  Discard();
  if (target.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  target_ = target;
  // Example: target "data\a.pak" gives "data\a.pak.qvpatch" in the same folder.
  path_ = target_.AddSuffix(std::wstring(kSuffix));
  handle_ = CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) {
    path_ = base::FilePath();
    return false;
  }
  return true;
}

bool PatchOutputFile::Commit() {
  if (handle_ == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
  if (!MoveFileExW(path_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DWORD error = GetLastError();
    // Discard closes and deletes, which may change the last error, so the move's error is saved
    // and set again for the caller.
    Discard();
    SetLastError(error);
    return false;
  }
  path_ = base::FilePath();
  return true;
}

void PatchOutputFile::Discard() {
  if (handle_ != INVALID_HANDLE_VALUE) {
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }
  if (!path_.empty()) {
    DeleteFileW(path_.c_str());
    path_ = base::FilePath();
  }
}
