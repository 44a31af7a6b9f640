#include "testing/cef_runtime/devtools_socket.h"

#include <curl/curl.h>

#include <mutex>

namespace standin {

namespace {

// Larger messages are refused: a frame of the biggest view is well below.
constexpr size_t kMaxMessage = 64u << 20;
// One read from the socket: a whole screencast frame in few reads.
constexpr long kReadBuffer = 1 << 20;
constexpr long kHandshakeTimeoutMs = 5000;
constexpr int kHandshakeSliceMs = 50;
// A send to an engine that stopped reading fails instead of hanging.
constexpr DWORD kSendTimeoutMs = 10000;
// libcurl 7.88's curl_ws_send writes the length of a 126-byte payload and of
// one over 65535 bytes wrongly, and sends at most its upload buffer less 10
// bytes in one frame: longer messages go in fragments below both limits, and
// no frame carries exactly 126 bytes.
constexpr size_t kMaxFrame = 60000;
constexpr size_t kBadFrame = 126;

// The next fragment's length for `left` bytes still to send.
size_t FrameLength(size_t left) {
  size_t length = left < kMaxFrame ? left : kMaxFrame;
  return length == kBadFrame ? kBadFrame - 1 : length;
}

void SetBlocking(SOCKET s, bool blocking) {
  u_long non_blocking = blocking ? 0 : 1;
  ioctlsocket(s, FIONBIO, &non_blocking);
}

}  // namespace

DevToolsSocket::DevToolsSocket() = default;

DevToolsSocket::~DevToolsSocket() {
  Close();
  if (multi_ && curl_) curl_multi_remove_handle(multi_, curl_);
  if (curl_) curl_easy_cleanup(curl_);
  if (multi_) curl_multi_cleanup(multi_);
}

size_t DevToolsSocket::OnHeader(char* data, size_t size, size_t count, void* self) {
  size_t length = size * count;
  // The blank line after the upgrade's reply.
  if (length == 0 || data[0] == '\r' || data[0] == '\n') {
    static_cast<DevToolsSocket*>(self)->headers_done_ = true;
  }
  return length;
}

int DevToolsSocket::OnSocket(void* self, curl_socket_t s, curlsocktype) {
  // A send to an engine that stopped reading fails instead of hanging.
  DWORD timeout = kSendTimeoutMs;
  setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout),
             sizeof(timeout));
  static_cast<DevToolsSocket*>(self)->socket_ = s;
  return CURL_SOCKOPT_OK;
}

// Inside the transfer, on the reader thread with lock_ held.
size_t DevToolsSocket::OnFrame(char* data, size_t size, size_t count, void* self) {
  auto* socket = static_cast<DevToolsSocket*>(self);
  size_t length = size * count;
  const curl_ws_frame* frame = curl_ws_meta(socket->curl_);
  if (!frame) return length;
  if (frame->flags & CURLWS_CLOSE) {
    if (frame->bytesleft == 0 && !socket->ended_) {
      // The closing handshake's answer, as a courtesy.
      size_t sent = 0;
      curl_ws_send(socket->curl_, "", 0, &sent, 0, CURLWS_CLOSE);
      socket->ended_ = true;
      socket->end_ = "closed by the engine";
    }
    return length;
  }
  // libcurl answers pings itself; a ping's payload or a pong is no message.
  if (frame->flags & (CURLWS_PING | CURLWS_PONG)) return length;
  bool starts_message = frame->flags & (CURLWS_TEXT | CURLWS_BINARY);
  if (frame->offset == 0 && starts_message == socket->continued_) {
    socket->end_ = socket->continued_ ? "a new message inside a fragmented one"
                                      : "a continuation frame without its message";
    return 0;
  }
  if (socket->message_.size() + length > kMaxMessage) {
    socket->end_ = "a message over " + std::to_string(kMaxMessage >> 20) + " MiB";
    return 0;
  }
  socket->message_.append(data, length);
  if (frame->bytesleft > 0) return length;
  socket->continued_ = frame->flags & CURLWS_CONT;
  if (!socket->continued_) {
    socket->messages_.push_back(std::move(socket->message_));
    socket->message_.clear();
  }
  return length;
}

bool DevToolsSocket::Open(int port, const std::string& path, std::string* error) {
  multi_ = curl_multi_init();
  curl_ = curl_easy_init();
  if (!multi_ || !curl_) {
    *error = "no curl handle";
    return false;
  }
  std::string url = "ws://127.0.0.1:" + std::to_string(port) + path;
  curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl_, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS, kHandshakeTimeoutMs);
  curl_easy_setopt(curl_, CURLOPT_BUFFERSIZE, kReadBuffer);
  // Small commands go out at once, not after the peer's delayed ACK.
  curl_easy_setopt(curl_, CURLOPT_TCP_NODELAY, 1L);
  curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &DevToolsSocket::OnHeader);
  curl_easy_setopt(curl_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &DevToolsSocket::OnFrame);
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(curl_, CURLOPT_SOCKOPTFUNCTION, &DevToolsSocket::OnSocket);
  curl_easy_setopt(curl_, CURLOPT_SOCKOPTDATA, this);
  curl_multi_add_handle(multi_, curl_);
  // No other thread has the handles yet.
  const ULONGLONG start = GetTickCount64();
  bool going = true;
  while (going && !headers_done_ && GetTickCount64() - start < kHandshakeTimeoutMs) {
    going = Step();
    if (going && !headers_done_) curl_multi_poll(multi_, nullptr, 0, kHandshakeSliceMs, nullptr);
  }
  long status = 0;
  curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
  if (!going || !headers_done_ || status != 101) {
    *error = "upgrade of " + url + ": " + (end_.empty() ? "no answer" : end_) + ", status " +
             std::to_string(status);
    return false;
  }
  return true;
}

bool DevToolsSocket::Step() {
  std::lock_guard<SlimMutex> hold(lock_);
  if (ended_) return false;
  int running = 0;
  CURLMcode code = curl_multi_perform(multi_, &running);
  if (code != CURLM_OK) {
    ended_ = true;
    if (end_.empty()) end_ = std::string("transfer: ") + curl_multi_strerror(code);
  }
  int left = 0;
  while (CURLMsg* done = curl_multi_info_read(multi_, &left)) {
    if (done->msg != CURLMSG_DONE) continue;
    ended_ = true;
    if (end_.empty()) {
      end_ = done->data.result == CURLE_OK
                 ? "connection closed by the engine"
                 : std::string("transfer: ") + curl_easy_strerror(done->data.result);
    }
  }
  return !ended_;
}

bool DevToolsSocket::SendFrames(const std::string& text) {
  size_t offset = 0;
  do {
    size_t length = FrameLength(text.size() - offset);
    bool last = offset + length == text.size();
    size_t sent = 0;
    CURLcode code = curl_ws_send(curl_, text.data() + offset, length, &sent, 0,
                                 CURLWS_TEXT | (last ? 0 : CURLWS_CONT));
    // A frame cut short cannot be finished: the stream is lost.
    if (code != CURLE_OK || sent != length) return false;
    offset += length;
  } while (offset < text.size());
  return true;
}

bool DevToolsSocket::Send(const std::string& text) {
  bool sent = false;
  {
    // A whole message under the lock: its fragments must not meet another
    // message's, nor a pong libcurl sends from inside the transfer. Blocking
    // for its length only: the engine reads all the time (a send to one that
    // does not ends after kSendTimeoutMs).
    std::lock_guard<SlimMutex> hold(lock_);
    SOCKET s = socket_;
    // libcurl's send needs the transfer's connection.
    if (closed_ || ended_ || s == INVALID_SOCKET) return false;
    SetBlocking(s, true);
    sent = SendFrames(text);
    SetBlocking(s, false);
  }
  if (!sent) Close();
  return sent;
}

bool DevToolsSocket::WaitReadable() {
  while (!closed_) {
    SOCKET s = socket_;
    if (s == INVALID_SOCKET) return false;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    // Close shuts the socket down, which wakes this; the slice only guards
    // against a wake-up that never comes.
    timeval slice = {1, 0};
    int ready = select(0, &readable, nullptr, nullptr, &slice);
    if (ready < 0) return false;
    if (ready > 0) return !closed_;
  }
  return false;
}

bool DevToolsSocket::Receive(std::string* text, std::string* error) {
  for (;;) {
    if (!messages_.empty()) {
      *text = std::move(messages_.front());
      messages_.pop_front();
      return true;
    }
    if (closed_) {
      *error = "connection closed";
      return false;
    }
    bool going = Step();
    if (!messages_.empty()) continue;
    if (!going) {
      std::lock_guard<SlimMutex> hold(lock_);
      *error = end_;
      return false;
    }
    if (!WaitReadable()) {
      *error = "connection closed";
      return false;
    }
  }
}

void DevToolsSocket::Close() {
  closed_ = true;
  // Ends a wait for the socket and a blocked send; libcurl closes it.
  SOCKET s = socket_.exchange(INVALID_SOCKET);
  if (s != INVALID_SOCKET) shutdown(s, SD_BOTH);
}

}  // namespace standin
