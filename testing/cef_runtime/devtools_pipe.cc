#include "testing/cef_runtime/devtools_pipe.h"

#include <cstring>
#include <mutex>

namespace standin {

namespace {

constexpr DWORD kReadChunk = 1 << 20;

HANDLE OpenFifo(const std::wstring& path, DWORD access) {
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}

}  // namespace

DevToolsPipe::~DevToolsPipe() {
  Close();
  if (to_ != INVALID_HANDLE_VALUE) CloseHandle(to_);
  if (from_ != INVALID_HANDLE_VALUE) CloseHandle(from_);
}

bool DevToolsPipe::Open(const std::wstring& folder, std::string* error) {
  // The host holds both FIFOs open while the engine lives and removes them
  // before it lets go, so neither open waits for a peer.
  std::wstring to_path = folder + L"\\to_engine";
  from_path_ = folder + L"\\from_engine";
  to_ = OpenFifo(to_path, GENERIC_WRITE);
  from_ = to_ == INVALID_HANDLE_VALUE ? INVALID_HANDLE_VALUE : OpenFifo(from_path_, GENERIC_READ);
  if (to_ == INVALID_HANDLE_VALUE || from_ == INVALID_HANDLE_VALUE) {
    *error = "the pipe in " + Utf8(folder) + " does not open (" +
             std::to_string(GetLastError()) + ")";
    return false;
  }
  return true;
}

bool DevToolsPipe::Send(const std::string& text) {
  std::lock_guard<SlimMutex> hold(send_lock_);
  if (closed_ || to_ == INVALID_HANDLE_VALUE) return false;
  // A JSON text holds no NUL: the one after it ends the message.
  const char* data = text.c_str();
  size_t left = text.size() + 1;
  while (left > 0) {
    DWORD written = 0;
    DWORD length = left > kReadChunk ? kReadChunk : static_cast<DWORD>(left);
    if (!WriteFile(to_, data, length, &written, nullptr) || written == 0) return false;
    data += written;
    left -= written;
  }
  return true;
}

bool DevToolsPipe::Receive(std::string* text, bool* dropped, std::string* error) {
  for (;;) {
    if (closed_) {
      *error = "pipe closed";
      return false;
    }
    size_t end = buffer_.find('\0', scanned_);
    if (end == 0 && !dropping_) {
      // An empty message: a wake-up another session of this pipe left.
      buffer_.erase(0, 1);
      continue;
    }
    if (end != std::string::npos) {
      *dropped = dropping_;
      if (dropping_) {
        // Its head was kept at the buffer's start.
        *text = buffer_.substr(0, kDroppedHead);
        dropping_ = false;
      } else {
        text->assign(buffer_, 0, end);
      }
      buffer_.erase(0, end + 1);
      scanned_ = 0;
      return true;
    }
    scanned_ = buffer_.size();
    if (buffer_.size() > kMaxMessage && !dropping_) dropping_ = true;
    if (dropping_ && buffer_.size() > kDroppedHead) {
      // Only the head of a dropped message is kept.
      buffer_.resize(kDroppedHead);
      scanned_ = kDroppedHead;
    }
    size_t had = buffer_.size();
    buffer_.resize(had + kReadChunk);
    DWORD read = 0;
    BOOL ok = ReadFile(from_, &buffer_[had], kReadChunk, &read, nullptr);
    buffer_.resize(had + (ok ? read : 0));
    if (!ok || read == 0) {
      *error = closed_ ? "pipe closed" : "the engine's end closed";
      return false;
    }
  }
}

void DevToolsPipe::Close() {
  if (closed_.exchange(true)) return;
  // A read waiting on the FIFO ends with a byte of our own: a message end,
  // which the reader, seeing the pipe closed, does not hand over.
  if (from_ == INVALID_HANDLE_VALUE) return;
  HANDLE wake = OpenFifo(from_path_, GENERIC_WRITE);
  if (wake == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(wake, "", 1, &written, nullptr);
  CloseHandle(wake);
}

}  // namespace standin
