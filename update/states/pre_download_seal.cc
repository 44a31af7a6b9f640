#include "update/states/pre_download_seal.h"

#include <windows.h>

#include <cstdint>
#include "app/util/file_util.h"
#include "app/util/md5_context.h"
#include "base/util/string_format.h"

namespace {

const char kEmptyMd5[] = "d41d8cd98f00b204e9800998ecf8427e";

// What tells this file from a later one under the same name: its digest,
// size, identity on its volume and last write time.
bool Fingerprint(const base::FilePath& file, const std::string& md5, std::string* text) {
  HANDLE handle = CreateFileW(file.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(handle, &info) != FALSE;
  CloseHandle(handle);
  if (!known || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  const uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  // An empty file is made without any check: only an empty digest fits it.
  if (size == 0 && !SameMd5(md5, kEmptyMd5)) return false;
  const uint64_t index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  const uint64_t written = (static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                           info.ftLastWriteTime.dwLowDateTime;
  *text = base::StringFormat("%s %llu %lu %llu %llu\n", md5.c_str(),
                             static_cast<unsigned long long>(size), info.dwVolumeSerialNumber,
                             static_cast<unsigned long long>(index),
                             static_cast<unsigned long long>(written));
  return true;
}

}  // namespace

base::FilePath SealPath(const base::FilePath& file) { return file.AddSuffix(L".ok"); }

bool SealVerifiedFile(const base::FilePath& file, const std::string& md5) {
  std::string text;
  if (md5.size() != 32 || !Fingerprint(file, md5, &text)) {
    DeleteSeal(file);
    return false;
  }
  return WriteFileTextW(SealPath(file), text);
}

bool IsSealedUnchanged(const base::FilePath& file, const std::string& md5) {
  std::string sealed, now;
  if (!ReadFileTextW(SealPath(file), &sealed)) return false;
  if (!Fingerprint(file, md5, &now)) return false;
  // The digest compares without regard to case; the rest byte for byte.
  if (sealed.size() != now.size() || sealed.size() < 32) return false;
  return SameMd5(sealed.substr(0, 32), now.substr(0, 32)) && sealed.compare(32, std::string::npos, now, 32, std::string::npos) == 0;
}

void DeleteSeal(const base::FilePath& file) { DeleteFileW(SealPath(file).c_str()); }
