#include "testing/cef_runtime/devtools_socket.h"

#include <ws2tcpip.h>

#include <cstring>
#include <mutex>
#include <random>

namespace standin {

namespace {

// Larger messages are refused: a frame of the biggest view is well below.
constexpr uint64_t kMaxMessage = 64u << 20;
constexpr size_t kMaxHandshake = 16 << 10;

enum Opcode : uint8_t {
  kContinuation = 0x0,
  kText = 0x1,
  kBinary = 0x2,
  kClose = 0x8,
  kPing = 0x9,
  kPong = 0xa,
};

bool WinsockReady() {
  static const bool ready = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}

// A frame from the client: FIN set, masked, header and payload in one buffer.
std::string Frame(uint8_t opcode, const std::string& payload) {
  std::string frame;
  frame.push_back(static_cast<char>(0x80 | opcode));
  uint64_t length = payload.size();
  if (length < 126) {
    frame.push_back(static_cast<char>(0x80 | length));
  } else if (length <= 0xffff) {
    frame.push_back(static_cast<char>(0x80 | 126));
    frame.push_back(static_cast<char>(length >> 8));
    frame.push_back(static_cast<char>(length));
  } else {
    frame.push_back(static_cast<char>(0x80 | 127));
    for (int shift = 56; shift >= 0; shift -= 8) frame.push_back(static_cast<char>(length >> shift));
  }
  static thread_local std::mt19937 random(GetCurrentThreadId() ^ GetTickCount());
  uint32_t mask_word = random();
  char mask[4];
  std::memcpy(mask, &mask_word, 4);
  frame.append(mask, 4);
  size_t start = frame.size();
  frame += payload;
  for (size_t i = 0; i < payload.size(); ++i) frame[start + i] ^= mask[i & 3];
  return frame;
}

}  // namespace

DevToolsSocket::DevToolsSocket() = default;
DevToolsSocket::~DevToolsSocket() { Close(); }

bool DevToolsSocket::Open(int port, const std::string& path, std::string* error) {
  if (!WinsockReady()) {
    *error = "Winsock did not start";
    return false;
  }
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    *error = "no socket: " + std::to_string(WSAGetLastError());
    return false;
  }
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    *error = "connect to port " + std::to_string(port) + " failed: " +
             std::to_string(WSAGetLastError());
    closesocket(s);
    return false;
  }
  // Small commands go out at once, not after the peer's delayed ACK.
  BOOL no_delay = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&no_delay),
             sizeof(no_delay));
  socket_ = s;
  std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                        "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                        "Sec-WebSocket-Key: cXVvcnZlbHN0YW5kaW4xMg==\r\n"
                        "Sec-WebSocket-Version: 13\r\n\r\n";
  if (!SendAll(request.data(), request.size())) {
    *error = "handshake not sent";
    Close();
    return false;
  }
  std::string reply;
  size_t end = std::string::npos;
  while ((end = reply.find("\r\n\r\n")) == std::string::npos) {
    char buffer[1024];
    int got = recv(s, buffer, sizeof(buffer), 0);
    if (got <= 0 || reply.size() > kMaxHandshake) {
      *error = "handshake: no reply";
      Close();
      return false;
    }
    reply.append(buffer, got);
  }
  if (reply.compare(0, 12, "HTTP/1.1 101") != 0) {
    *error = "handshake refused: " + reply.substr(0, reply.find("\r\n"));
    Close();
    return false;
  }
  pending_ = reply.substr(end + 4);
  return true;
}

bool DevToolsSocket::SendAll(const char* data, size_t length) {
  SOCKET s = socket_;
  while (length > 0 && s != INVALID_SOCKET) {
    int sent = send(s, data, static_cast<int>(length < (1u << 30) ? length : (1u << 30)), 0);
    if (sent <= 0) return false;
    data += sent;
    length -= sent;
  }
  return length == 0;
}

bool DevToolsSocket::Send(const std::string& text) {
  std::string frame = Frame(kText, text);
  std::lock_guard<SlimMutex> hold(send_lock_);
  return SendAll(frame.data(), frame.size());
}

bool DevToolsSocket::ReadExactly(char* into, size_t length) {
  size_t from_pending = length < pending_.size() ? length : pending_.size();
  if (from_pending) {
    std::memcpy(into, pending_.data(), from_pending);
    pending_.erase(0, from_pending);
    into += from_pending;
    length -= from_pending;
  }
  while (length > 0) {
    SOCKET s = socket_;
    if (s == INVALID_SOCKET) return false;
    int got = recv(s, into, static_cast<int>(length < (1u << 30) ? length : (1u << 30)), 0);
    if (got <= 0) return false;
    into += got;
    length -= got;
  }
  return true;
}

bool DevToolsSocket::Receive(std::string* text, std::string* error) {
  text->clear();
  bool in_message = false;
  for (;;) {
    unsigned char head[2];
    if (!ReadExactly(reinterpret_cast<char*>(head), 2)) {
      *error = "connection closed";
      return false;
    }
    bool fin = head[0] & 0x80;
    uint8_t opcode = head[0] & 0x0f;
    uint64_t length = head[1] & 0x7f;
    if (head[1] & 0x80) {
      *error = "masked frame from the server";
      return false;
    }
    if (length >= 126) {
      unsigned char extended[8];
      size_t size = length == 126 ? 2 : 8;
      if (!ReadExactly(reinterpret_cast<char*>(extended), size)) {
        *error = "connection closed";
        return false;
      }
      length = 0;
      for (size_t i = 0; i < size; ++i) length = (length << 8) | extended[i];
    }
    if (length > kMaxMessage || text->size() + length > kMaxMessage) {
      *error = "message over " + std::to_string(kMaxMessage >> 20) + " MiB";
      return false;
    }
    std::string payload(static_cast<size_t>(length), '\0');
    if (length && !ReadExactly(&payload[0], payload.size())) {
      *error = "connection closed";
      return false;
    }
    switch (opcode) {
      case kPing: {
        std::string pong = Frame(kPong, payload);
        std::lock_guard<SlimMutex> hold(send_lock_);
        SendAll(pong.data(), pong.size());
        continue;
      }
      case kPong: continue;
      case kClose: *error = "closed by the engine"; return false;
      case kText:
      case kBinary:
        if (in_message) {
          *error = "new message inside a fragmented one";
          return false;
        }
        in_message = true;
        break;
      case kContinuation:
        if (!in_message) {
          *error = "continuation without a message";
          return false;
        }
        break;
      default: *error = "unknown opcode " + std::to_string(opcode); return false;
    }
    *text += payload;
    if (fin) return true;
  }
}

void DevToolsSocket::Close() {
  SOCKET s = socket_.exchange(INVALID_SOCKET);
  if (s == INVALID_SOCKET) return;
  shutdown(s, SD_BOTH);
  closesocket(s);
}

}  // namespace standin
