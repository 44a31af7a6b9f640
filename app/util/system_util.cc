/*
 * Reports drive capacity and the UTC clock as text. GetDriveSpaceW reduces the path to its drive
 * letter through GetDriveLetter, which first makes relative paths absolute. It then asks the
 * system about that drive's root.
 */
#include "app/util/system_util.h"

#include <windows.h>
#include <shlwapi.h>

#include "app/util/file_util.h"
#include "app/util/string_util.h"
#include "base/util/string_format.h"

namespace {

std::wstring AbsolutePath(const std::wstring& path) {
  // Relative paths are made absolute, so a bare name takes the working folder's drive.
  return PathIsRelativeW(path.c_str()) ? GetFullPathW(path) : path;
}

}  // namespace

bool GetDriveSpaceW(const base::FilePath& path, uint64_t* total, uint64_t* available) {
  std::wstring drive = GetDriveLetter(path.value());
  if (drive.empty()) return false;
  ULARGE_INTEGER free_to_caller = {};
  ULARGE_INTEGER total_bytes = {};
  // The root is built from the letter: "C" becomes "C:\". free_to_caller accounts for per-user
  // quotas, so it can be less than the drive's free space.
  if (!GetDiskFreeSpaceExW((drive + L":\\").c_str(), &free_to_caller, &total_bytes, nullptr))
    return false;
  *total = total_bytes.QuadPart;
  *available = free_to_caller.QuadPart;
  return true;
}

std::wstring GetDriveLetter(const std::wstring& path) {
  std::wstring absolute = AbsolutePath(path);
  size_t colon = absolute.find(L':');
  // A path with no colon (a share such as \\server\share), or with the colon first, has no drive.
  if (colon == std::wstring::npos || colon == 0) return std::wstring();
  return absolute.substr(0, colon);
}

bool GetUtcDateTime(std::string* date, std::string* time) {
  SYSTEMTIME now = {};
  // GetSystemTime reports UTC, not local time.
  GetSystemTime(&now);
  *date = base::StringFormat("%4d-%02d-%02d", now.wYear, now.wMonth, now.wDay);
  *time = base::StringFormat("%02d:%02d:%02d", now.wHour, now.wMinute, now.wSecond);
  return true;
}
