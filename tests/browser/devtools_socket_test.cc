// The stand-in's DevTools socket against a WebSocket peer of the test's own,
// which writes raw frames and reads the socket's: the upgrade, messages of
// every length both ways, a message larger than any read, pings, the
// closing handshake, and the ways a connection ends.

#include <gtest/gtest.h>

#include <winsock2.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "browser/loopback_socket.h"
#include "test_support/pump_until.h"
#include "testing/cef_runtime/devtools_socket.h"

namespace {

using standin::DevToolsSocket;

constexpr char kPath[] = "/devtools/browser/4f1c";

std::string Pattern(size_t length) {
  std::string text(length, ' ');
  for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 13) % 26);
  return text;
}

// A frame as the engine writes it: unmasked.
std::string ServerFrame(uint8_t head, const std::string& payload) {
  std::string frame(1, static_cast<char>(head));
  uint64_t length = payload.size();
  if (length < 126) {
    frame.push_back(static_cast<char>(length));
  } else if (length <= 0xffff) {
    frame.push_back(126);
    frame.push_back(static_cast<char>(length >> 8));
    frame.push_back(static_cast<char>(length));
  } else {
    frame.push_back(127);
    for (int shift = 56; shift >= 0; shift -= 8) frame.push_back(static_cast<char>(length >> shift));
  }
  return frame + payload;
}

// One client on a loopback port. Its reads are bounded, so a client that
// never writes fails the test instead of hanging it.
class FakeEngine {
 public:
  FakeEngine() { EXPECT_NE(0, listener_.port()); }
  ~FakeEngine() { Hangup(); }
  int port() const { return listener_.port(); }

  // Takes the client's upgrade and answers with `status`; the request.
  std::string Accept(const std::string& status) {
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(listener_.get(), &ready);
    timeval bound = {testing_support::kWaitBoundMs / 1000, 0};
    if (select(0, &ready, nullptr, nullptr, &bound) != 1) return std::string();
    peer_ = accept(listener_.get(), nullptr, nullptr);
    DWORD read_bound = testing_support::kWaitBoundMs;
    setsockopt(peer_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&read_bound),
               sizeof(read_bound));
    std::string request;
    while (request.find("\r\n\r\n") == std::string::npos) {
      char buffer[1024];
      int got = recv(peer_, buffer, sizeof(buffer), 0);
      if (got <= 0) return request;
      request.append(buffer, got);
    }
    // libcurl does not check the accept key.
    Write(status + "\r\n" +
          (status.find(" 101 ") != std::string::npos
               ? "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: x\r\n"
               : "Content-Length: 0\r\n") +
          "\r\n");
    return request;
  }

  bool Write(const std::string& bytes) {
    for (size_t at = 0; at < bytes.size();) {
      int sent = send(peer_, bytes.data() + at, static_cast<int>(bytes.size() - at), 0);
      if (sent <= 0) return false;
      at += sent;
    }
    return true;
  }

  // The client's next frame: its first byte and its unmasked payload.
  bool ReadFrame(uint8_t* head, std::string* payload) {
    unsigned char start[2];
    if (!ReadExactly(start, 2)) return false;
    *head = start[0];
    EXPECT_TRUE(start[1] & 0x80) << "a client frame without a mask";
    uint64_t length = start[1] & 0x7f;
    if (length >= 126) {
      unsigned char extended[8];
      size_t size = length == 126 ? 2 : 8;
      if (!ReadExactly(extended, size)) return false;
      length = 0;
      for (size_t i = 0; i < size; ++i) length = (length << 8) | extended[i];
    }
    unsigned char mask[4];
    payload->assign(static_cast<size_t>(length), '\0');
    if (!ReadExactly(mask, 4) ||
        (length && !ReadExactly(reinterpret_cast<unsigned char*>(&(*payload)[0]), length))) {
      return false;
    }
    for (size_t i = 0; i < payload->size(); ++i) (*payload)[i] ^= mask[i & 3];
    return true;
  }

  // The client's next text message, its fragments joined.
  bool ReadMessage(std::string* text) {
    text->clear();
    for (bool first = true;; first = false) {
      uint8_t head = 0;
      std::string part;
      if (!ReadFrame(&head, &part)) return false;
      EXPECT_EQ(first ? 0x1 : 0x0, head & 0x0f) << "frame of a message " << text->size();
      *text += part;
      if (head & 0x80) return true;
    }
  }

  void Hangup() {
    if (peer_ == INVALID_SOCKET) return;
    shutdown(peer_, SD_BOTH);
    closesocket(peer_);
    peer_ = INVALID_SOCKET;
  }

 private:
  bool ReadExactly(unsigned char* into, size_t length) {
    while (length > 0) {
      int got = recv(peer_, reinterpret_cast<char*>(into), static_cast<int>(length), 0);
      if (got <= 0) return false;
      into += got;
      length -= got;
    }
    return true;
  }

  browser_test::LoopbackSocket listener_{true};
  SOCKET peer_ = INVALID_SOCKET;
};

// Opens `socket` on `engine`, which answers the upgrade with `status`.
bool Open(FakeEngine* engine, DevToolsSocket* socket, std::string* request, std::string* error,
          const std::string& status = "HTTP/1.1 101 Switching Protocols") {
  std::thread server([&] { *request = engine->Accept(status); });
  bool open = socket->Open(engine->port(), kPath, error);
  server.join();
  return open;
}

// Receive on a thread of its own: one that never ends is closed after the
// bound and fails the test.
bool ReceiveBounded(DevToolsSocket* socket, std::string* text, std::string* error) {
  std::atomic<bool> done{false};
  bool received = false;
  std::thread reader([&] {
    received = socket->Receive(text, error);
    done = true;
  });
  bool ended = testing_support::PumpUntil([&] { return done.load(); });
  if (!ended) socket->Close();
  reader.join();
  EXPECT_TRUE(ended) << "Receive did not end";
  return received;
}

TEST(DevToolsSocketTest, UpgradesWithoutAnOriginAndSendsMessagesOfAnyLength) {
  FakeEngine engine;
  DevToolsSocket socket;
  std::string request, error;
  ASSERT_TRUE(Open(&engine, &socket, &request, &error)) << error;
  EXPECT_EQ(0u, request.find(std::string("GET ") + kPath + " HTTP/1.1\r\n")) << request;
  EXPECT_NE(std::string::npos, request.find("Upgrade: websocket\r\n")) << request;
  // The engine refuses a request with an Origin.
  EXPECT_EQ(std::string::npos, request.find("Origin:")) << request;

  // Around each limit of the frame's length field and of one frame.
  for (size_t length : {0, 1, 125, 126, 127, 65535, 65536, 300000}) {
    std::string text = Pattern(length);
    ASSERT_TRUE(socket.Send(text)) << length;
    std::string received;
    ASSERT_TRUE(engine.ReadMessage(&received)) << length;
    EXPECT_TRUE(received == text) << length << " bytes arrived as " << received.size();
  }
}

TEST(DevToolsSocketTest, ReceivesWholeMessagesAnswersPingsAndTheEnginesClose) {
  FakeEngine engine;
  DevToolsSocket socket;
  std::string request, error;
  ASSERT_TRUE(Open(&engine, &socket, &request, &error)) << error;

  // A frame far larger than a read, written in uneven pieces; then a ping
  // and a message in one write; then the engine closes.
  const std::string big = Pattern(5u << 20);
  std::string pong, goodbye;
  uint8_t pong_head = 0, goodbye_head = 0;
  std::thread server([&] {
    std::string frame = ServerFrame(0x81, big);
    size_t pieces[] = {1, 3, 70000, 1u << 20, 5};
    size_t at = 0;
    for (size_t piece : pieces) {
      engine.Write(frame.substr(at, piece));
      at += piece;
    }
    engine.Write(frame.substr(at) + ServerFrame(0x89, "still there?") + ServerFrame(0x81, "after"));
    engine.ReadFrame(&pong_head, &pong);
    engine.Write(ServerFrame(0x88, std::string("\x03\xe8", 2)));
    engine.ReadFrame(&goodbye_head, &goodbye);
  });
  std::string text;
  EXPECT_TRUE(ReceiveBounded(&socket, &text, &error)) << error;
  EXPECT_TRUE(text == big) << text.size();
  EXPECT_TRUE(ReceiveBounded(&socket, &text, &error)) << error;
  EXPECT_EQ("after", text);
  EXPECT_FALSE(ReceiveBounded(&socket, &text, &error));
  EXPECT_EQ("closed by the engine", error);
  // A failure above must not leave the engine waiting for the client.
  if (HasFailure()) socket.Close();
  server.join();
  EXPECT_EQ(0x8a, pong_head);
  EXPECT_EQ("still there?", pong);
  EXPECT_EQ(0x88, goodbye_head);
}

// A read may end inside a frame's header (libcurl 7.88's curl_ws_recv never
// reads on from there).
TEST(DevToolsSocketTest, AHeaderSplitBetweenReadsIsJoined) {
  FakeEngine engine;
  DevToolsSocket socket;
  std::string request, error;
  ASSERT_TRUE(Open(&engine, &socket, &request, &error)) << error;
  std::string text;
  ASSERT_TRUE(engine.Write(ServerFrame(0x81, "first") + "\x81"));
  ASSERT_TRUE(ReceiveBounded(&socket, &text, &error)) << error;
  EXPECT_EQ("first", text);
  ASSERT_TRUE(engine.Write("\x06second"));
  ASSERT_TRUE(ReceiveBounded(&socket, &text, &error)) << error;
  EXPECT_EQ("second", text);
}

TEST(DevToolsSocketTest, AConnectionEndsWhenEitherSideCloses) {
  std::string request, error, text;
  {
    FakeEngine engine;
    DevToolsSocket socket;
    ASSERT_TRUE(Open(&engine, &socket, &request, &error)) << error;
    engine.Hangup();
    EXPECT_FALSE(ReceiveBounded(&socket, &text, &error));
    EXPECT_FALSE(error.empty());
  }
  {
    // Another thread closes the socket while the reader waits.
    FakeEngine engine;
    DevToolsSocket socket;
    ASSERT_TRUE(Open(&engine, &socket, &request, &error)) << error;
    std::atomic<bool> done{false};
    bool received = true;
    std::thread reader([&] {
      received = socket.Receive(&text, &error);
      done = true;
    });
    socket.Close();
    EXPECT_TRUE(testing_support::PumpUntil([&] { return done.load(); }));
    reader.join();
    EXPECT_FALSE(received);
    EXPECT_FALSE(socket.Send("{}"));
  }
}

TEST(DevToolsSocketTest, ARefusedUpgradeOrNoEngineIsAnError) {
  std::string request, error;
  {
    FakeEngine engine;
    DevToolsSocket socket;
    EXPECT_FALSE(Open(&engine, &socket, &request, &error, "HTTP/1.1 403 Forbidden"));
    EXPECT_NE(std::string::npos, error.find("403")) << error;
  }
  int port;
  {
    FakeEngine gone;
    port = gone.port();
  }
  DevToolsSocket socket;
  error.clear();
  EXPECT_FALSE(socket.Open(port, kPath, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(socket.Send("{}"));
}

}  // namespace
