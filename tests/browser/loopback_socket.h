// A TCP socket of a test's own on 127.0.0.1, bound to a port the system
// picks; Winsock is started for its life.
#ifndef TESTS_BROWSER_LOOPBACK_SOCKET_H_
#define TESTS_BROWSER_LOOPBACK_SOCKET_H_

#include <winsock2.h>
#include <windows.h>

namespace browser_test {

class LoopbackSocket {
 public:
  // Listening: it takes connections; otherwise a connection to it is refused.
  explicit LoopbackSocket(bool listening) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof(address);
    if (bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) == 0 &&
        (!listening || listen(socket_, 8) == 0)) {
      port_ = ntohs(address.sin_port);
    }
  }
  ~LoopbackSocket() {
    closesocket(socket_);
    WSACleanup();
  }
  LoopbackSocket(const LoopbackSocket&) = delete;
  LoopbackSocket& operator=(const LoopbackSocket&) = delete;

  SOCKET get() const { return socket_; }
  // 0 when the socket could not be set up.
  int port() const { return port_; }

 private:
  SOCKET socket_ = INVALID_SOCKET;
  int port_ = 0;
};

}  // namespace browser_test

#endif  // TESTS_BROWSER_LOOPBACK_SOCKET_H_
