#include "update/download/file_digester.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "app/util/file_util.h"
#include "base/util/string_format.h"
#include "update/download/resume_info.h"

namespace {

// Reads back from the system's cache: large enough to cost few calls, small
// enough that four digesters' buffers weigh little.
const size_t kReadBlock = 128 * 1024;
// Waking the thread is a round trip through the system each time, so work is
// handed over in batches: the thread is woken once this share of the ring is
// copied, or by Wake.
const int64_t kWakeShare = 8;

}  // namespace

FileDigester::FileDigester(int64_t ring_bytes)
    : ring_bytes_(ring_bytes), ring_(new char[ring_bytes]) {
  thread_ = std::thread([this] { Run(); });
}

FileDigester::~FileDigester() {
  {
    std::lock_guard<base::SlimLock> hold(lock_);
    stop_ = true;
    for (Job& job : jobs_) job.file->abandoned_ = true;
    if (current_ != nullptr) const_cast<HashedFile*>(current_)->abandoned_ = true;
    if (writing_ != nullptr) const_cast<HashedFile*>(writing_)->abandoned_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

HashedFile::~HashedFile() {
  if (write_handle_ != INVALID_HANDLE_VALUE) CloseHandle(write_handle_);
}

bool FileDigester::Add(const std::shared_ptr<HashedFile>& file, const char* data,
                       int64_t length) {
  CHECK_CALLED_ON_VALID_THREAD(owner_);
  Job job{kBytes, file};
  return Copy(&job, data, length);
}

bool FileDigester::Write(const std::shared_ptr<HashedFile>& file, const base::FilePath& path,
                         int64_t offset, const char* data, int64_t length) {
  CHECK_CALLED_ON_VALID_THREAD(owner_);
  Job job{kBytes, file};
  job.path = path;
  job.write = true;
  job.file_offset = offset;
  job.hash = offset == file->queued_;
  if (!Copy(&job, data, length)) return false;
  file->handed_ += length;
  return true;
}

bool FileDigester::Copy(Job* job, const char* data, int64_t length) {
  if (length <= 0) return true;
  // The room past the head is free until the job below is queued, so the
  // copy is made without holding the lock the thread takes per job.
  if (ring_used_ + length > ring_bytes_) return false;
  const int64_t first = std::min(length, ring_bytes_ - ring_head_);
  memcpy(ring_.get() + ring_head_, data, static_cast<size_t>(first));
  if (first < length) memcpy(ring_.get(), data + first, static_cast<size_t>(length - first));
  ring_used_ += length;
  job->ring_offset = ring_head_;
  job->length = length;
  HashedFile* file = job->file.get();
  bool wake = false;
  {
    std::lock_guard<base::SlimLock> hold(lock_);
    const bool hash = job->hash;
    if (job->write) writes_waiting_ = true;
    jobs_.push_back(std::move(*job));
    ring_head_ = (ring_head_ + length) % ring_bytes_;
    if (hash) file->queued_ += length;
    unwoken_ = true;
    unwoken_bytes_ += length;
    if (unwoken_bytes_ >= ring_bytes_ / kWakeShare) {
      unwoken_ = false;
      unwoken_bytes_ = 0;
      wake = true;
    }
  }
  if (wake) wake_.notify_one();
  return true;
}

void FileDigester::WaitWritten(const std::shared_ptr<HashedFile>& file) {
  CHECK_CALLED_ON_VALID_THREAD(owner_);
  WaitWrittenUpTo(*file, file->handed_);
}

std::function<bool()> FileDigester::WrittenCheck(const std::shared_ptr<HashedFile>& file) {
  CHECK_CALLED_ON_VALID_THREAD(owner_);
  const int64_t target = file->handed_;
  return [this, file, target] { return WaitWrittenUpTo(*file, target); };
}

bool FileDigester::WaitWrittenUpTo(const HashedFile& file, int64_t target) {
  auto settled = [&file, target] {
    return file.written_ >= target || file.write_failed() || file.abandoned_;
  };
  if (!settled()) {
    Wake();
    std::unique_lock<base::SlimLock> hold(lock_);
    idle_.wait(hold, settled);
  }
  return file.written_ >= target && !file.write_failed();
}

void FileDigester::ReadBack(const std::shared_ptr<HashedFile>& file, const base::FilePath& path,
                            int64_t until) {
  CHECK_CALLED_ON_VALID_THREAD(owner_);
  until = std::min(until, file->size_);
  if (until <= file->queued_) return;
  {
    std::lock_guard<base::SlimLock> hold(lock_);
    // Each read-back opens the file: one waiting for the same file grows
    // instead of another being queued behind it.
    if (!jobs_.empty() && jobs_.back().kind == kReadBack && jobs_.back().file == file &&
        jobs_.back().path == path) {
      jobs_.back().until = until;
    } else {
      jobs_.push_back(Job{kReadBack, file, 0, 0, path, until});
    }
    unwoken_ = true;
  }
  file->queued_ = until;
}

void FileDigester::Finish(const std::shared_ptr<HashedFile>& file, const base::FilePath& path) {
  CHECK_CALLED_ON_VALID_THREAD(owner_);
  {
    std::lock_guard<base::SlimLock> hold(lock_);
    jobs_.push_back(Job{kFinish, file, 0, 0, path, file->size_, false, {}, {}});
    unwoken_ = true;
  }
  file->queued_ = file->size_;
}

void FileDigester::Finish(const std::shared_ptr<HashedFile>& file, const base::FilePath& path,
                          std::string bytes, const base::FilePath& place) {
  CHECK_CALLED_ON_VALID_THREAD(owner_);
  {
    std::lock_guard<base::SlimLock> hold(lock_);
    jobs_.push_back(Job{kFinish, file, 0, 0, path, file->size_, true, std::move(bytes), place});
    unwoken_ = true;
  }
  file->queued_ = file->size_;
}

void FileDigester::Wake() {
  {
    std::lock_guard<base::SlimLock> hold(lock_);
    if (!unwoken_) return;
    unwoken_ = false;
    unwoken_bytes_ = 0;
  }
  wake_.notify_one();
}

std::vector<std::shared_ptr<HashedFile>> FileDigester::TakeFinished() {
  CHECK_CALLED_ON_VALID_THREAD(owner_);
  std::vector<std::shared_ptr<HashedFile>> finished;
  if (!have_finished_) return finished;
  std::lock_guard<base::SlimLock> hold(lock_);
  finished.swap(finished_);
  have_finished_ = false;
  return finished;
}

void FileDigester::WaitForFinished(int milliseconds) {
  CHECK_CALLED_ON_VALID_THREAD(owner_);
  Wake();
  std::unique_lock<base::SlimLock> hold(lock_);
  finished_ready_.wait_for(hold, std::chrono::milliseconds(milliseconds),
                           [this] { return !finished_.empty(); });
}

void FileDigester::Abandon(const std::shared_ptr<HashedFile>& file) {
  CHECK_CALLED_ON_VALID_THREAD(owner_);
  if (!file) return;
  std::unique_lock<base::SlimLock> hold(lock_);
  // Its jobs stay queued (their copies are freed in order) and are skipped.
  file->abandoned_ = true;
  finished_.erase(std::remove(finished_.begin(), finished_.end(), file), finished_.end());
  have_finished_ = !finished_.empty();
  idle_.wait(hold, [this, &file] { return current_ != file.get() && writing_ != file.get(); });
  // No job of the file runs now, nor will: the engine may delete or reopen it.
  if (file->write_handle_ != INVALID_HANDLE_VALUE) {
    CloseHandle(file->write_handle_);
    file->write_handle_ = INVALID_HANDLE_VALUE;
  }
}

void FileDigester::Run() {
  buffer_.resize(kReadBlock);
  std::unique_lock<base::SlimLock> hold(lock_);
  for (;;) {
    wake_.wait(hold, [this] { return stop_ || !jobs_.empty(); });
    if (stop_) return;
    if (writes_waiting_) {
      hold.unlock();
      WriteAhead();
      hold.lock();
      if (stop_) return;
    }
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    // Copies that follow each other in the ring and in the file go as one:
    // a reply comes in a great many small reads, and each write is a call
    // into the system.
    while (job.kind == kBytes && !jobs_.empty()) {
      const Job& next = jobs_.front();
      if (next.kind != kBytes || next.file != job.file || next.write != job.write ||
          next.written != job.written || next.hash != job.hash ||
          next.ring_offset != (job.ring_offset + job.length) % ring_bytes_ ||
          (job.write && next.file_offset != job.file_offset + job.length)) {
        break;
      }
      job.length += next.length;
      jobs_.pop_front();
    }
    current_ = job.file.get();
    hold.unlock();
    Do(&job);
    hold.lock();
    ring_used_ -= job.length;
    current_ = nullptr;
    if (job.kind == kFinish && !job.file->abandoned_) {
      finished_.push_back(job.file);
      have_finished_ = true;
      finished_ready_.notify_all();
    }
    idle_.notify_all();
  }
}

void FileDigester::Do(Job* job) {
  HashedFile* file = job->file.get();
  if (file->abandoned_) return;
  switch (job->kind) {
    case kBytes:
      if (job->write && !job->written) WriteCopy(job);
      if (job->hash && file->usable_) {
        // The copy's room stays taken until this job ends: no lock needed.
        ForEachPart(*job, [file](const char* data, int64_t length) {
          file->context_.Update(data, static_cast<size_t>(length));
        });
        file->hashed_ += job->length;
      }
      return;
    case kReadBack:
      HashFromFile(file, job->path, job->until);
      return;
    case kFinish:
      if (job->whole) {
        file->context_.Update(job->bytes.data(), job->bytes.size());
        file->hashed_ += static_cast<int64_t>(job->bytes.size());
      }
      // Every write of the file came before this job.
      if (file->write_handle_ != INVALID_HANDLE_VALUE) {
        CloseHandle(file->write_handle_);
        file->write_handle_ = INVALID_HANDLE_VALUE;
      }
      if (file->write_failed()) {
        // The file lacks bytes the digest would have seen: no verdict on it.
        file->place_error_ = file->write_error_;
        return;
      }
      HashFromFile(file, job->path, file->size_);
      if (file->abandoned_) return;
      if (file->usable_ && file->hashed_ == file->size_) {
        file->context_.Final();
        file->actual_ = file->context_.DigestText();
        file->right_ = SameMd5(file->actual_, file->md5_);
      } else {
        // Some bytes could not be read on the way: judge the file whole.
        int64_t size = 0;
        file->right_ = FileMatchesMd5(job->path, file->md5_, &file->actual_, &size);
      }
      if (!file->right_) return;
      if (job->whole) {
        Place(job);
      } else {
        Flush(job);
      }
      return;
  }
}

template <typename Use>
void FileDigester::ForEachPart(const Job& job, Use use) const {
  const int64_t first = std::min(job.length, ring_bytes_ - job.ring_offset);
  use(ring_.get() + job.ring_offset, first);
  if (first < job.length) use(ring_.get(), job.length - first);
}

void FileDigester::WriteCopy(Job* job) {
  HashedFile* file = job->file.get();
  if (file->write_failed()) return;
  if (file->write_handle_ == INVALID_HANDLE_VALUE) {
    file->write_handle_ = CreateFileW(job->path.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  bool ok = file->write_handle_ != INVALID_HANDLE_VALUE;
  int64_t offset = job->file_offset;
  // The handle is this thread's alone, so its position is set and written
  // at: under Wine a write at an offset given with the call costs a round
  // trip through its server, to report a completion nobody waits for.
  LARGE_INTEGER position;
  position.QuadPart = offset;
  ok = ok && SetFilePointerEx(file->write_handle_, position, nullptr, FILE_BEGIN);
  ForEachPart(*job, [&](const char* data, int64_t length) {
    while (ok && length > 0) {
      DWORD wrote = 0;
      ok = WriteFile(file->write_handle_, data, static_cast<DWORD>(length), &wrote, nullptr) &&
           wrote > 0;
      data += wrote;
      length -= wrote;
      offset += wrote;
    }
  });
  if (!ok) {
    const DWORD error = GetLastError();
    file->write_error_ = base::StringFormat("write:(%s) failed at %lld,errno:%lu",
                                            job->path.AsUtf8().c_str(),
                                            static_cast<long long>(offset), error);
    file->write_failed_.store(true, std::memory_order_release);
    return;
  }
  file->written_ += job->length;
}

void FileDigester::WriteAhead() {
  if (!writes_waiting_.exchange(false)) return;
  std::unique_lock<base::SlimLock> hold(lock_);
  // Only this thread takes jobs out of the queue, and adding to its end
  // moves none, so the jobs stay where they are while the lock is let go.
  for (size_t i = 0; i < jobs_.size(); ++i) {
    Job& first = jobs_[i];
    if (first.kind != kBytes || !first.write || first.written || first.file->abandoned_) continue;
    Job run{kBytes, first.file, first.ring_offset, first.length, first.path};
    run.file_offset = first.file_offset;
    size_t last = i;
    while (last + 1 < jobs_.size()) {
      const Job& next = jobs_[last + 1];
      if (next.kind != kBytes || !next.write || next.written || next.file != run.file ||
          next.ring_offset != (run.ring_offset + run.length) % ring_bytes_ ||
          next.file_offset != run.file_offset + run.length) {
        break;
      }
      run.length += next.length;
      ++last;
    }
    writing_ = run.file.get();
    hold.unlock();
    WriteCopy(&run);
    hold.lock();
    for (size_t k = i; k <= last; ++k) jobs_[k].written = true;
    writing_ = nullptr;
    idle_.notify_all();
    i = last;
  }
}

void FileDigester::HashFromFile(HashedFile* file, const base::FilePath& path, int64_t until) {
  if (!file->usable_ || until <= file->hashed_) return;
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    file->usable_ = false;
    return;
  }
  LARGE_INTEGER offset;
  offset.QuadPart = file->hashed_;
  bool ok = SetFilePointerEx(handle, offset, nullptr, FILE_BEGIN) != 0;
  while (ok && file->hashed_ < until && !file->abandoned_) {
    WriteAhead();
    until = FreeWrittenCopies(file, path, until);
    const DWORD want = static_cast<DWORD>(
        std::min<int64_t>(until - file->hashed_, static_cast<int64_t>(buffer_.size())));
    DWORD read = 0;
    ok = ReadFile(handle, buffer_.data(), want, &read, nullptr) && read == want;
    if (ok) {
      file->context_.Update(buffer_.data(), read);
      file->hashed_ += read;
    }
  }
  CloseHandle(handle);
  if (!ok) file->usable_ = false;
}

int64_t FileDigester::FreeWrittenCopies(const HashedFile* file, const base::FilePath& path,
                                        int64_t until) {
  std::lock_guard<base::SlimLock> hold(lock_);
  while (!jobs_.empty()) {
    const Job& front = jobs_.front();
    if (front.kind == kReadBack && front.file.get() == file && front.path == path) {
      // The next read-back of the same file goes on from here.
      until = std::max(until, front.until);
      jobs_.pop_front();
      continue;
    }
    if (front.kind != kBytes || (front.write && !front.written)) break;
    if (front.hash) {
      // The file's next bytes to hash are in it already: read them back with
      // the rest rather than hold their copy until this read-back ends.
      if (front.file.get() != file) break;
      until += front.length;
    }
    ring_used_ -= front.length;
    jobs_.pop_front();
  }
  return until;
}

void FileDigester::Flush(Job* job) {
  HashedFile* file = job->file.get();
  HANDLE handle = CreateFileW(job->path.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const bool ok = handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0;
  if (!ok) {
    const DWORD error = GetLastError();
    file->place_error_ =
        base::StringFormat("flush:(%s) failed,errno:%lu", job->path.AsUtf8().c_str(), error);
  }
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  file->placed_ = ok;
}

void FileDigester::Place(Job* job) {
  HashedFile* file = job->file.get();
  // Delete access: the file is renamed through this handle.
  HANDLE written = OpenFileMakingFolders(job->path, GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                                         CREATE_ALWAYS);
  bool ok = written != INVALID_HANDLE_VALUE;
  size_t done = 0;
  while (ok && done < job->bytes.size()) {
    DWORD wrote = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(job->bytes.size() - done, 1 << 30));
    ok = WriteFile(written, job->bytes.data() + done, chunk, &wrote, nullptr) && wrote > 0;
    done += wrote;
  }
  // On the disk before it takes its name: after a power loss the name never
  // holds a torn file.
  if (ok) ok = FlushFileBuffers(written) != 0;
  if (!ok) {
    const DWORD error = GetLastError();
    file->place_error_ =
        base::StringFormat("write:(%s) failed,errno:%lu", job->path.AsUtf8().c_str(), error);
    if (written != INVALID_HANDLE_VALUE) CloseHandle(written);
    DeleteFileW(job->path.c_str());  // never left as if whole
    return;
  }
  // A record left from an earlier, bigger version of the file would make
  // the finished file look partial later.
  DeleteResumeInfo(job->place);
  // Renaming the open file costs a fraction of a move by name, which opens
  // it again. The rename takes the system's own form of a full path.
  bool moved = false;
  const std::wstring full = GetFullPathW(job->place.value());
  if (!full.empty()) {
    const std::wstring target = L"\\??\\" + full;
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + sizeof(wchar_t) * target.size(), 0);
    FILE_RENAME_INFO* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(sizeof(wchar_t) * target.size());
    memcpy(info->FileName, target.data(), sizeof(wchar_t) * target.size());
    moved = SetFileInformationByHandle(written, FileRenameInfo, info,
                                       static_cast<DWORD>(buffer.size())) != 0;
  }
  CloseHandle(written);
  if (!moved) {
    moved = MoveFileExW(job->path.c_str(), job->place.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  }
  if (!moved) {
    const DWORD error = GetLastError();
    file->place_error_ =
        base::StringFormat("move:(%s) failed,errno:%lu", job->place.AsUtf8().c_str(), error);
    DeleteFileW(job->path.c_str());
    return;
  }
  file->placed_ = true;
}
