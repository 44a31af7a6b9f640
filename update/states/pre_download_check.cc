/*
 * Hashes a list of files on a background thread and collects the paths whose MD5 does not match.
 * The constructor sums the files' sizes as the progress total, then starts Run. Run checks the
 * files in order and stops early once the destructor sets stop_. Progress is read_ over total_,
 * and the wrong list is handed out only after done_ is set.
 */
#include "update/states/pre_download_check.h"

#include <windows.h>

#include <algorithm>
#include <memory>

#include "app/util/md5_context.h"

namespace {

const DWORD kReadBlock = 1024 * 1024;

}  // namespace

PreDownloadCheck::PreDownloadCheck(std::vector<std::pair<base::FilePath, std::string>> files)
    : files_(std::move(files)) {
  for (const auto& file : files_) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExW(file.first.c_str(), GetFileExInfoStandard, &data)) {
      // A file whose attributes cannot be read adds nothing to the total. It is still checked, and
      // it fails when it cannot be opened.
      total_ += (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
  }
  // The thread starts last, after files_ and total_ are set, because Run reads them.
  thread_ = std::thread([this] { Run(); });
}

PreDownloadCheck::~PreDownloadCheck() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

int32_t PreDownloadCheck::percent() const {
  // With an empty total this gives 0 until done, then 100. Otherwise, 150 of 200 bytes read gives
  // 75.
  if (total_ <= 0) return done() ? 100 : 0;
  // The cap holds 100 when more bytes are read than the size scan counted.
  return static_cast<int32_t>(std::min<int64_t>(100, read_.load() * 100 / total_));
}

std::vector<base::FilePath> PreDownloadCheck::Wrong() const {
  return done() ? wrong_ : std::vector<base::FilePath>();
}

void PreDownloadCheck::Run() {
  for (const auto& file : files_) {
    if (stop_) break;
    if (!Matches(file.first, file.second)) wrong_.push_back(file.first);
  }
  done_ = true;
}

bool PreDownloadCheck::Matches(const base::FilePath& path, const std::string& md5) {
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  std::unique_ptr<char[]> buffer(new char[kReadBlock]);
  Md5Context context;
  bool ok = true;
  for (;;) {
    DWORD got = 0;
    // A stop or a read error counts the file as wrong.
    if (stop_ || !ReadFile(handle, buffer.get(), kReadBlock, &got, nullptr)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    context.Update(buffer.get(), got);
    read_ += got;
  }
  CloseHandle(handle);
  if (!ok) return false;
  context.Final();
  return SameMd5(context.DigestText(), md5);
}
