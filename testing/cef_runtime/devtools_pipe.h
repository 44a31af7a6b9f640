// The stand-in's end of the engine's DevTools pipe: two FIFOs the engine's
// host made in a folder only the run's user can enter, opened as files
// (Wine maps them to the Unix ones). Messages are JSON texts, each ended by
// a NUL byte.
//
// One thread receives; any thread may Send (whole messages under a lock, so
// that two never interleave). A message over the limit is dropped alone:
// Receive hands over its head, marked, and the stream goes on at the next
// message. Close may come from any thread and ends a waiting Receive.
#ifndef TESTING_CEF_RUNTIME_DEVTOOLS_PIPE_H_
#define TESTING_CEF_RUNTIME_DEVTOOLS_PIPE_H_

#include <windows.h>

#include <atomic>
#include <string>

#include "testing/cef_runtime/standin_runtime.h"

namespace standin {

class DevToolsPipe {
 public:
  // Larger messages are dropped: a frame of the biggest view is well below.
  static constexpr size_t kMaxMessage = 64u << 20;
  // How much of a dropped message is kept, to know what it was.
  static constexpr size_t kDroppedHead = 64;

  DevToolsPipe() = default;
  ~DevToolsPipe();
  DevToolsPipe(const DevToolsPipe&) = delete;
  DevToolsPipe& operator=(const DevToolsPipe&) = delete;

  // Opens the FIFOs `to_engine` and `from_engine` of the Windows folder
  // `folder`; false with `error`.
  bool Open(const std::wstring& folder, std::string* error);
  // One message; false once the pipe is closed or broken.
  bool Send(const std::string& text);
  // The next message, or the head of a dropped one with `dropped` set; false
  // when the engine's end closed or Close was called (`error` says which).
  bool Receive(std::string* text, bool* dropped, std::string* error);
  void Close();

 private:
  std::wstring from_path_;
  HANDLE to_ = INVALID_HANDLE_VALUE;
  HANDLE from_ = INVALID_HANDLE_VALUE;
  SlimMutex send_lock_;
  std::atomic<bool> closed_{false};
  // The reader's: bytes read and not yet handed over, and whether the
  // message being read is dropped.
  std::string buffer_;
  size_t scanned_ = 0;
  bool dropping_ = false;
};

}  // namespace standin

#endif  // TESTING_CEF_RUNTIME_DEVTOOLS_PIPE_H_
