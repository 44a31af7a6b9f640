// A WebSocket client for the engine's DevTools endpoint on a loopback port,
// over libcurl's WebSocket API: text messages only, no Origin header (the
// engine refuses one).
//
// The connection is one libcurl transfer whose write callback hands the
// decoded frames on; libcurl 7.88's curl_ws_recv stalls for good once a read
// ends inside a frame's header, its callback path does not.
//
// One thread receives (Receive waits for the socket, never holding the lock);
// any thread may Send. libcurl's handles are not thread-safe, so every call
// into them runs under one lock, and each such call returns at once: the
// transfer runs on a non-blocking socket, and a send switches the socket to
// blocking only for its own frames. Close may come from any thread and ends a
// waiting Receive; the handles go with the object, after the reader stopped.
#ifndef TESTING_CEF_RUNTIME_DEVTOOLS_SOCKET_H_
#define TESTING_CEF_RUNTIME_DEVTOOLS_SOCKET_H_

#include <winsock2.h>

#include <curl/curl.h>

#include <atomic>
#include <deque>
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
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  static size_t OnFrame(char* data, size_t size, size_t count, void* self);
  static int OnSocket(void* self, curl_socket_t s, curlsocktype purpose);
  // One non-blocking step of the transfer; false once it has ended.
  bool Step();
  // True when the socket has bytes (or was closed) before Close.
  bool WaitReadable();
  bool SendFrames(const std::string& text);

  CURLM* multi_ = nullptr;
  CURL* curl_ = nullptr;
  SlimMutex lock_;
  std::atomic<SOCKET> socket_{INVALID_SOCKET};
  std::atomic<bool> closed_{false};
  // Under lock_: the transfer has ended, with `end_` saying why.
  bool ended_ = false;
  std::string end_;
  // The reader's (inside the transfer): the upgrade's state, the message
  // being joined, and the whole ones not taken yet.
  bool headers_done_ = false;
  bool continued_ = false;
  std::string message_;
  std::deque<std::string> messages_;
};

}  // namespace standin

#endif  // TESTING_CEF_RUNTIME_DEVTOOLS_SOCKET_H_
