// A WebSocket client for the engine's DevTools endpoint on a loopback port,
// over libcurl's WebSocket API: text messages only, no Origin header (the
// engine refuses one).
//
// One thread receives (Receive waits for the socket, never holding the lock);
// any thread may Send. libcurl's handle is not thread-safe, so every call
// into it runs under one lock, and each such call returns at once: receives
// run on a non-blocking socket, and a send switches the socket to blocking
// only for its own frames. Close may come from any thread and ends a waiting
// Receive; the handle goes with the object, after the reader has stopped.
#ifndef TESTING_CEF_RUNTIME_DEVTOOLS_SOCKET_H_
#define TESTING_CEF_RUNTIME_DEVTOOLS_SOCKET_H_

#include <winsock2.h>

#include <atomic>
#include <string>

#include "testing/cef_runtime/standin_runtime.h"

namespace standin {

class DevToolsSocket {
 public:
  DevToolsSocket();
  ~DevToolsSocket();
  DevToolsSocket(const DevToolsSocket&) = delete;
  DevToolsSocket& operator=(const DevToolsSocket&) = delete;

  // Connects to 127.0.0.1:`port` and upgrades `path`; false with `error`.
  bool Open(int port, const std::string& path, std::string* error);
  // One text message; false once the socket is closed or broken.
  bool Send(const std::string& text);
  // The next whole text message; false when the peer closed, the socket was
  // closed, or the stream broke (`error` says which).
  bool Receive(std::string* text, std::string* error);
  void Close();

 private:
  // True when the socket has bytes (or was closed) before Close.
  bool WaitReadable();
  bool SendFrames(const std::string& text);

  void* curl_ = nullptr;  // CURL*, under lock_ once open
  SlimMutex lock_;
  std::atomic<SOCKET> socket_{INVALID_SOCKET};
  std::atomic<bool> closed_{false};
};

}  // namespace standin

#endif  // TESTING_CEF_RUNTIME_DEVTOOLS_SOCKET_H_
