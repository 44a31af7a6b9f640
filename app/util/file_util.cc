/*
 * Path and file helpers for the launcher. The fixed folders (save, update, pre-download,
 * exception) are relative to the current directory, while the default game path hangs off the
 * module's folder. Narrow paths are UTF-8 text converted to FilePath, and slashes are normalized
 * to backslashes. Folder walks use FindFirstFileW to list files recursively, delete trees, and
 * prune empty folders bottom-up. Text is written by filling a numbered sibling file and moving it
 * over the target, so an interrupted write leaves the old file whole; DeleteUnfinishedWrites
 * clears siblings left behind. ReadWholeHandle reads a known byte count and always closes the
 * handle.
 */
#include "app/util/file_util.h"

#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>

#include "app/util/string_util.h"
#include "base/file/path_util.h"
#include "base/util/string_format.h"
#include "base/util/text_convert.h"

namespace {

// Largest single ReadFile/WriteFile request; the calls take 32-bit counts.
constexpr DWORD kMaxIoChunk = 64u * 1024 * 1024;
// ReadStreamText reads in 1 MiB blocks, allocated on the heap rather than the stack.
constexpr size_t kStreamReadSize = 1024 * 1024;

// A narrow path is UTF-8 text; one that is not names no file.
base::FilePath FromUtf8(const std::string& text) { return base::FilePath::FromUtf8(text); }

// Overloads by string type, so the NormalizePath template can call ReplaceAll for both narrow and
// wide strings.
int64_t ReplaceAll(const std::string& find, const std::string& replacement, std::string* target) {
  return ReplaceAllA(find, replacement, target);
}
int64_t ReplaceAll(const std::wstring& find, const std::wstring& replacement,
                   std::wstring* target) {
  return ReplaceAllW(find, replacement, target);
}

template <typename String>
String NormalizePath(const String& path, bool add_separator, const String& slash,
                     const String& backslash) {
  // Example: "a/b//" without a separator becomes "a\b", with every trailing separator stripped;
  // "a/b" with a separator becomes "a\b\". An empty path with a separator becomes "\".
  String result = path;
  ReplaceAll(slash, backslash, &result);
  if (add_separator) {
    if (result.empty() || (result.back() != '\\' && result.back() != '/')) result += backslash;
  } else {
    while (!result.empty() && (result.back() == '\\' || result.back() == '/')) result.pop_back();
  }
  return result;
}

template <typename String>
bool SplitPath(const String& normalized, String* folder, String* file) {
  if (normalized.empty()) return false;
  size_t position = normalized.find_last_of('\\');
  // A separator at position 0 ("\name") gives no folder, and is refused just like a name with no
  // separator. "dir\f.txt" splits into "dir" and "f.txt"; "dir\" gives the file "".
  if (position == String::npos || position == 0) return false;
  *folder = normalized.substr(0, position);
  *file = normalized.substr(position + 1);
  return true;
}

void CreateDirectoryChain(const std::wstring& normalized) {
  // Starts at 1, so a leading separator creates nothing by itself. Each prefix up to a backslash
  // is created in turn: "C:\a\b\" tries "C:\", "C:\a\" and then "C:\a\b\".
  for (size_t i = 1; i < normalized.size(); ++i) {
    if (normalized[i] != L'\\') continue;
    std::wstring prefix = normalized.substr(0, i + 1);
    // Skips ".\", the current folder.
    if (prefix.size() == 2 && prefix[0] == L'.') continue;
    // Existing folders, drive roots and share roots simply fail.
    CreateDirectoryW(prefix.c_str(), nullptr);
  }
}

// The excluded names as the listing gives names.
std::vector<std::wstring> WideNames(const std::vector<std::string>& names) {
  std::vector<std::wstring> wide;
  for (const std::string& name : names) wide.push_back(base::Utf8ToWide(name));
  return wide;
}

bool IsExcluded(const std::vector<std::wstring>& excluded, const wchar_t* name) {
  return std::find(excluded.begin(), excluded.end(), name) != excluded.end();
}

bool IsDotEntry(const wchar_t* name) {
  // True only for "." and "..", which every listing returns and which must never be walked or
  // deleted.
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

bool ListFilesInto(const std::wstring& folder, std::vector<base::FilePath>* files,
                   const std::vector<std::wstring>& excluded) {
  const std::wstring base = NormalizePathW(folder, true);
  WIN32_FIND_DATAW data;
  // The trailing separator from NormalizePathW makes this "folder\*", which matches every entry in
  // the folder.
  HANDLE find = FindFirstFileW((base + L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  std::vector<std::wstring> subfolders;
  do {
    if (IsDotEntry(data.cFileName)) continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // Exclusion is by folder name at any depth; files are never excluded.
      if (!IsExcluded(excluded, data.cFileName)) subfolders.push_back(data.cFileName);
    } else {
      files->push_back(base::FilePath(base + data.cFileName));
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
  // Subfolders are walked only after this handle is closed, so only one search handle is open at a
  // time. A subfolder that cannot be listed adds nothing and does not fail the whole walk.
  for (const std::wstring& name : subfolders) ListFilesInto(base + name, files, excluded);
  return true;
}

void DeleteDirectoryTree(const std::wstring& path) {
  const std::wstring base = NormalizePathW(path, true);
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((base + L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  DWORD error = ERROR_SUCCESS;
  do {
    if (IsDotEntry(data.cFileName)) continue;
    const std::wstring child = base + data.cFileName;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // A linked folder is removed as a link: what it points at is not ours.
      if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        RemoveDirectoryW(child.c_str());
      } else {
        DeleteDirectoryTree(child);
      }
    } else if (SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL)) {
      DeleteFileW(child.c_str());
    }
  } while (FindNextFileW(find, &data));
  // The error comes from the FindNextFileW call that ended the loop. The folder itself is removed
  // only when the listing ran to its end.
  error = GetLastError();
  FindClose(find);
  if (error == ERROR_NO_MORE_FILES) RemoveDirectoryW(base.c_str());
}

// A new file beside `path` that nobody else uses, open for writing.
HANDLE CreateSiblingFile(const std::wstring& path, std::wstring* sibling) {
  // Shared by every caller and thread, so two concurrent writes never pick the same name:
  // "cfg.json" becomes "cfg.json.~0", then "cfg.json.~1", and so on.
  static std::atomic<unsigned int> counter{0};
  for (int attempt = 0; attempt < 1000; ++attempt) {
    *sibling = path + StringPrintf(L".~%u", counter++);
    // CREATE_NEW fails on an existing name, so a sibling left over from earlier is never reused. A
    // share mode of 0 keeps others out while it is written.
    HANDLE file = CreateFileW(sibling->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    DWORD error = GetLastError();
    // Only a name clash moves on to the next number; any other error gives up at once. At most
    // 1000 names are tried.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}

bool WriteAll(HANDLE file, const std::string& text) {
  const char* data = text.data();
  size_t remaining = text.size();
  while (remaining > 0) {
    // Each request is at most 64 MiB, so the DWORD count cannot overflow. A short write counts as
    // failure.
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(remaining, kMaxIoChunk));
    DWORD written = 0;
    if (!WriteFile(file, data, chunk, &written, nullptr) || written != chunk) return false;
    data += written;
    remaining -= written;
  }
  return true;
}

}  // namespace

const char* GetBaseFolderA() {
  static const std::string folder(".");
  return folder.c_str();
}

const wchar_t* GetBaseFolderW() {
  static const std::wstring folder(L".");
  return folder.c_str();
}

const char* GetSaveFolderA() {
  static const std::string folder = base::StringFormat("%s\\%s", GetBaseFolderA(), "save");
  return folder.c_str();
}

const wchar_t* GetSaveFolderW() {
  static const std::wstring folder = StringPrintf(L"%ls\\%ls", GetBaseFolderW(), L"save");
  return folder.c_str();
}

const wchar_t* GetUpdateFolder() {
  static const std::wstring folder = StringPrintf(L"%ls\\%ls", GetBaseFolderW(), L"update");
  return folder.c_str();
}

const wchar_t* GetExceptionFolder() {
  static const std::wstring folder = StringPrintf(L"%ls\\%ls", GetBaseFolderW(), L"exception");
  return folder.c_str();
}

const wchar_t* GetPreDownloadFolder() {
  static const std::wstring folder = StringPrintf(L"%ls\\%ls", GetUpdateFolder(), L"predownload");
  return folder.c_str();
}

const wchar_t* GetDefaultGamePath() {
  // The module directory ends in a separator, so the name is appended without one.
  static const std::wstring folder =
      StringPrintf(L"%ls%ls", base::GetModuleDirectory().c_str(), L"Quorvel Game");
  return folder.c_str();
}

std::string NormalizePathA(const std::string& path, bool add_separator) {
  return NormalizePath<std::string>(path, add_separator, "/", "\\");
}

std::wstring GetFullPathW(const std::wstring& path) {
  // The first call returns the size needed, including the terminator. The second returns the
  // length without it; a length that does not fit the buffer is treated as failure.
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return std::wstring();
  std::wstring full(size, L'\0');
  DWORD length = GetFullPathNameW(path.c_str(), size, &full[0], nullptr);
  if (length == 0 || length >= size) return std::wstring();
  full.resize(length);
  return full;
}

std::wstring NormalizePathW(const std::wstring& path, bool add_separator) {
  return NormalizePath<std::wstring>(path, add_separator, L"/", L"\\");
}

bool SplitPathA(const std::string& path, std::string* folder, std::string* file) {
  if (path.empty()) return false;
  std::string normalized = path;
  ReplaceAllA("/", "\\", &normalized);
  return SplitPath(normalized, folder, file);
}

bool SplitPathW(const std::wstring& path, std::wstring* folder, std::wstring* file) {
  if (path.empty()) return false;
  std::wstring normalized = path;
  ReplaceAllW(L"/", L"\\", &normalized);
  return SplitPath(normalized, folder, file);
}

int ListFiles(const base::FilePath& folder, std::vector<base::FilePath>* files,
              const std::vector<std::string>& excluded) {
  // The names are widened once, for comparison against the wide names the listing returns.
  if (!ListFilesInto(folder.value(), files, WideNames(excluded))) return -1;
  // files is not cleared first, so the count includes any entries it already held.
  return static_cast<int>(files->size());
}

int ListFiles(const std::string& folder, std::vector<std::string>* files,
              const std::vector<std::string>& excluded) {
  std::vector<base::FilePath> found;
  if (ListFiles(FromUtf8(folder), &found, excluded) < 0) return -1;
  for (const base::FilePath& file : found) files->push_back(file.AsUtf8());
  return static_cast<int>(files->size());
}

int ListSubfolders(const base::FilePath& folder, std::vector<std::string>* names) {
  names->clear();
  WIN32_FIND_DATAW data;
  // One level only: names of the direct subfolders, with no path prefix, and names is cleared
  // first.
  HANDLE find = FindFirstFileW((NormalizePathW(folder.value(), true) + L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return -1;
  do {
    if (IsDotEntry(data.cFileName)) continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      names->push_back(base::WideToUtf8(data.cFileName));
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return static_cast<int>(names->size());
}

int ListSubfolders(const std::string& folder, std::vector<std::string>* names) {
  return ListSubfolders(FromUtf8(folder), names);
}

namespace {

// Depth-first: children are emptied before their parent is tried, so a chain of empty folders
// disappears bottom-up. Links and excluded names are neither entered nor removed, and the starting
// folder itself is kept.
void RemoveEmptyBelow(const std::wstring& folder, const std::vector<std::wstring>& excluded) {
  const std::wstring base = NormalizePathW(folder, true);
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((base + L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  std::vector<std::wstring> subfolders;
  do {
    if (IsDotEntry(data.cFileName) || !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        IsExcluded(excluded, data.cFileName)) {
      continue;
    }
    subfolders.push_back(base + data.cFileName);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  for (const std::wstring& subfolder : subfolders) {
    RemoveEmptyBelow(subfolder, excluded);
    // Fails, and keeps it, when something is still in it.
    RemoveDirectoryW(subfolder.c_str());
  }
}

}  // namespace

void RemoveEmptySubfolders(const base::FilePath& folder, const std::vector<std::string>& excluded) {
  RemoveEmptyBelow(folder.value(), WideNames(excluded));
}

bool ReadStreamText(std::ifstream& stream, std::string* text) {
  text->clear();
  std::unique_ptr<char[]> buffer(new char[kStreamReadSize]);
  // The last short read sets failbit but still reports its count through gcount, so the tail is
  // appended before the loop ends. An empty file yields empty text. The result is always true.
  while (stream) {
    stream.read(buffer.get(), kStreamReadSize);
    std::streamsize count = stream.gcount();
    if (count <= 0) break;
    text->append(buffer.get(), static_cast<size_t>(count));
  }
  stream.close();
  return true;
}

bool ReadFileTextA(const std::string& path, std::string* text) {
  return ReadFileTextW(FromUtf8(path), text);
}

bool ReadFileTextW(const base::FilePath& path, std::string* text) {
  std::ifstream stream(path.c_str(), std::ios::in | std::ios::binary);
  if (!stream.is_open()) return false;
  return ReadStreamText(stream, text);
}

bool WriteFileTextA(const std::string& path, const std::string& text) {
  return WriteFileTextW(FromUtf8(path), text);
}

bool WriteFileTextW(const base::FilePath& path, const std::string& text) {
  if (path.empty()) return false;
  // What could not be opened for writing is not replaced either.
  DWORD attributes = GetFileAttributesW(path.c_str());
  // A directory or read-only target is refused here, before any sibling file is created.
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
    return false;
  std::wstring sibling;
  HANDLE file = CreateSiblingFile(path.value(), &sibling);
  if (file == INVALID_HANDLE_VALUE) return false;
  // The sibling is flushed and closed before the move, and a failed close also counts as a failed
  // write.
  bool written = WriteAll(file, text) && FlushFileBuffers(file);
  written = CloseHandle(file) && written;
  // Moves the sibling over the target, replacing it, with write-through so the move reaches the
  // disk before the call returns. On any failure the sibling is deleted and the target is left
  // untouched.
  if (written &&
      MoveFileExW(sibling.c_str(), path.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  DeleteFileW(sibling.c_str());
  return false;
}

void DeleteUnfinishedWrites(const base::FilePath& path) {
  std::wstring folder, name;
  // With no folder part, the search runs in the current folder.
  if (!SplitPathW(path.value(), &folder, &name)) folder = L".";
  WIN32_FIND_DATAW found;
  // "~*" also matches foreign names, so each candidate is checked below.
  HANDLE search = FindFirstFileW((path.value() + L".~*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  const std::wstring prefix = name + L".~";
  do {
    const std::wstring candidate = found.cFileName;
    // Only the name followed by ".~" and digits is deleted: "cfg.json.~12" goes, while
    // "cfg.json.~" and "cfg.json.~bak" stay.
    if (candidate.size() <= prefix.size() || candidate.compare(0, prefix.size(), prefix) != 0 ||
        candidate.find_first_not_of(L"0123456789", prefix.size()) != std::wstring::npos) {
      continue;
    }
    DeleteFileW((folder + L"\\" + candidate).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

bool CreateDirectoriesA(const std::string& path) { return CreateDirectoriesW(FromUtf8(path)); }

bool CreateDirectoriesW(const base::FilePath& path) {
  if (path.empty()) return false;
  // The added separator makes the last folder end in a backslash too, so CreateDirectoryChain
  // creates it: "a\b" becomes "a\b\". The result is true for any non-empty path, whether or not
  // the folders could be created.
  CreateDirectoryChain(NormalizePathW(path.value(), true));
  return true;
}

void CreateParentFoldersA(const std::string& file_path) {
  CreateParentFolders(FromUtf8(file_path));
}

void CreateParentFolders(const base::FilePath& file_path) {
  const base::FilePath folder = file_path.DirName();
  if (!folder.empty()) CreateDirectoriesW(folder);
}

HANDLE OpenFileMakingFolders(const base::FilePath& path, DWORD access, DWORD share,
                             DWORD disposition) {
  HANDLE file = CreateFileW(path.c_str(), access, share, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  // Only a missing folder triggers the retry: the parents are created once and the open is tried
  // one more time. Any other error returns the invalid handle at once.
  if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PATH_NOT_FOUND) {
    CreateParentFolders(path);
    file = CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  }
  return file;
}

void DeleteDirectory(const std::string& path) { DeleteDirectory(FromUtf8(path)); }

void DeleteDirectory(const base::FilePath& path) {
  if (!path.empty()) DeleteDirectoryTree(path.value());
}

bool IsDirectoryA(const std::string& path) { return IsDirectoryW(FromUtf8(path)); }

bool IsDirectoryW(const base::FilePath& path) {
  if (path.empty()) return false;
  // A relative path is first resolved against the current directory, then tested.
  if (!PathIsRelativeW(path.c_str())) return PathIsDirectoryW(path.c_str()) != FALSE;
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return false;
  std::wstring full(size, L'\0');
  DWORD length = GetFullPathNameW(path.c_str(), size, &full[0], nullptr);
  if (length == 0 || length >= size) return false;
  full.resize(length);
  return PathIsDirectoryW(full.c_str()) != FALSE;
}

char* ReadWholeHandle(HANDLE handle, int64_t count, int64_t* length) {
  char* buffer = nullptr;
  // A count of SIZE_MAX or more is refused, so count + 1 cannot wrap to a tiny allocation.
  if (handle != INVALID_HANDLE_VALUE && handle != nullptr && count >= 0 &&
      static_cast<uint64_t>(count) < SIZE_MAX) {
    buffer = static_cast<char*>(malloc(static_cast<size_t>(count) + 1));
  }
  if (buffer) {
    int64_t done = 0;
    while (done < count) {
      DWORD chunk = static_cast<DWORD>(std::min<int64_t>(count - done, kMaxIoChunk));
      DWORD read = 0;
      // A zero-byte read means the file ended early. The short total then frees the buffer and
      // returns null.
      if (!ReadFile(handle, buffer + done, chunk, &read, nullptr) || read == 0) break;
      done += read;
    }
    if (done != count) {
      free(buffer);
      buffer = nullptr;
    } else if (length) {
      *length = count;
    }
  }
  // The handle is closed on every path, including failure. A non-null result is a malloc buffer
  // that the caller must release with free.
  if (handle != INVALID_HANDLE_VALUE && handle != nullptr) CloseHandle(handle);
  return buffer;
}
