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
// A send to an engine that stopped reading fails instead of hanging.
constexpr DWORD kSendTimeoutMs = 10000;
// libcurl 7.88's curl_ws_send writes the length of a 126-byte payload and of
// one over 65535 bytes wrongly, and sends at most its upload buffer less 10
// bytes in one frame: longer messages go in fragments below both limits, and
// no frame carries exactly 126 bytes.
constexpr size_t kMaxFrame = 60000;
constexpr size_t kBadFrame = 126;

CURL* Handle(void* curl) { return static_cast<CURL*>(curl); }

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
  if (curl_) curl_easy_cleanup(Handle(curl_));
}

bool DevToolsSocket::Open(int port, const std::string& path, std::string* error) {
  CURL* curl = curl_easy_init();
  if (!curl) {
    *error = "no curl handle";
    return false;
  }
  curl_ = curl;
  std::string url = "ws://127.0.0.1:" + std::to_string(port) + path;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // 2: the upgrade, then the socket is ours through curl_ws_send/recv.
  curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 2L);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kHandshakeTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReadBuffer);
  // Small commands go out at once, not after the peer's delayed ACK.
  curl_easy_setopt(curl, CURLOPT_TCP_NODELAY, 1L);
  CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (code != CURLE_OK || status != 101) {
    *error = "upgrade of " + url + ": " + curl_easy_strerror(code) + " status " +
             std::to_string(status);
    return false;
  }
  curl_socket_t s = CURL_SOCKET_BAD;
  if (curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &s) != CURLE_OK || s == CURL_SOCKET_BAD) {
    *error = "upgrade of " + url + ": no socket";
    return false;
  }
  // libcurl leaves it blocking after the upgrade; receives must not wait
  // inside libcurl, where they would hold the lock.
  SetBlocking(s, false);
  DWORD timeout = kSendTimeoutMs;
  setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout),
             sizeof(timeout));
  socket_ = s;
  return true;
}

bool DevToolsSocket::SendFrames(const std::string& text) {
  size_t offset = 0;
  do {
    size_t length = FrameLength(text.size() - offset);
    bool last = offset + length == text.size();
    size_t sent = 0;
    CURLcode code = curl_ws_send(Handle(curl_), text.data() + offset, length, &sent, 0,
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
    // message's, nor a pong libcurl sends from inside a receive. Blocking
    // for its length only: the engine reads all the time (a send to one that
    // does not ends after kSendTimeoutMs).
    std::lock_guard<SlimMutex> hold(lock_);
    SOCKET s = socket_;
    if (closed_ || s == INVALID_SOCKET) return false;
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
  text->clear();
  // The frames received so far want a continuation frame.
  bool continued = false;
  char buffer[64 << 10];
  for (;;) {
    if (closed_) {
      *error = "connection closed";
      return false;
    }
    size_t got = 0;
    curl_ws_frame* frame = nullptr;
    CURLcode code;
    {
      std::lock_guard<SlimMutex> hold(lock_);
      code = curl_ws_recv(Handle(curl_), buffer, sizeof(buffer), &got, &frame);
    }
    if (code == CURLE_AGAIN) {
      if (!WaitReadable()) {
        *error = "connection closed";
        return false;
      }
      continue;
    }
    if (code == CURLE_GOT_NOTHING) {
      *error = "connection closed by the engine";
      return false;
    }
    if (code != CURLE_OK) {
      *error = std::string("receive: ") + curl_easy_strerror(code);
      return false;
    }
    if (got == 0) {
      // libcurl 7.88 returns nothing, and reads no more, once a read ended
      // inside a frame's header: this stream cannot go on.
      *error = "receive: libcurl stalled on a frame header split between reads";
      return false;
    }
    if (frame->flags & CURLWS_CLOSE) {
      if (frame->bytesleft > 0) continue;
      // The closing handshake's answer, as a courtesy.
      size_t sent = 0;
      std::lock_guard<SlimMutex> hold(lock_);
      curl_ws_send(Handle(curl_), "", 0, &sent, 0, CURLWS_CLOSE);
      *error = "closed by the engine";
      return false;
    }
    // libcurl answers pings itself; a ping's payload or a pong is no message.
    if (frame->flags & (CURLWS_PING | CURLWS_PONG)) continue;
    bool starts_message = frame->flags & (CURLWS_TEXT | CURLWS_BINARY);
    if (frame->offset == 0 && starts_message == continued) {
      *error = continued ? "a new message inside a fragmented one"
                         : "a continuation frame without its message";
      return false;
    }
    if (text->size() + got > kMaxMessage) {
      *error = "message over " + std::to_string(kMaxMessage >> 20) + " MiB";
      return false;
    }
    text->append(buffer, got);
    if (frame->bytesleft > 0) continue;
    continued = frame->flags & CURLWS_CONT;
    if (!continued) return true;
  }
}

void DevToolsSocket::Close() {
  closed_ = true;
  // Ends a wait for the socket and a blocked send; the handle closes it.
  SOCKET s = socket_.exchange(INVALID_SOCKET);
  if (s != INVALID_SOCKET) shutdown(s, SD_BOTH);
}

}  // namespace standin
