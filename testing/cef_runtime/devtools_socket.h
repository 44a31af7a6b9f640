// A WebSocket client for the engine's DevTools endpoint on a loopback port:
// text messages only, client frames masked, no Origin header (the engine
// refuses one). libcurl's WebSocket API is compiled out of the libcurl we
// build (its curl_ws_* entries answer CURLE_NOT_BUILT_IN), hence this small
// client over Winsock.
//
// One thread receives (Receive blocks); any thread may Send (sends are
// serialised); Close may come from any thread and ends a blocked Receive.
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
  // One text message in one send(); false once the socket is closed.
  bool Send(const std::string& text);
  // The next whole text message; false when the peer closed, the socket was
  // closed, or a frame broke the protocol (`error` says which).
  bool Receive(std::string* text, std::string* error);
  void Close();

 private:
  bool ReadExactly(char* into, size_t length);
  bool SendAll(const char* data, size_t length);

  std::atomic<SOCKET> socket_{INVALID_SOCKET};
  SlimMutex send_lock_;
  // Bytes read past the handshake's reply (reader thread).
  std::string pending_;
};

}  // namespace standin

#endif  // TESTING_CEF_RUNTIME_DEVTOOLS_SOCKET_H_
