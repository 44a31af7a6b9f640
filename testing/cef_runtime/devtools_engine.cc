#include "testing/cef_runtime/devtools_engine.h"

#include <windows.h>
#include <objidl.h>
#include <shlwapi.h>
#include <wincrypt.h>
// GDI+ wants min and max from windows.h's old macros.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include <curl/curl.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "app/util/json_util.h"
#include "testing/cef_runtime/devtools_socket.h"
#include "testing/cef_runtime/standin_runtime.h"

namespace standin {

namespace {

constexpr long kVersionTimeoutMs = 5000;
constexpr size_t kMaxVersionReply = 64 << 10;
constexpr int kCallTimeoutMs = 10000;
constexpr int kCallSliceMs = 100;

DevToolsSocket* g_socket = nullptr;  // start-up thread makes and drops it
std::thread* g_reader = nullptr;
ULONG_PTR g_gdiplus = 0;
std::atomic<bool> g_up{false};
std::atomic<int> g_next_id{1};

// A reply marked direct runs on the reader thread: its sender waits.
struct PendingReply {
  EngineReply reply;
  bool direct = false;
};
SlimMutex g_replies_lock;
std::map<int, PendingReply> g_replies;

// UI thread.
std::map<std::string, EngineSink> g_sinks;

size_t KeepBody(char* data, size_t size, size_t count, void* body) {
  auto* text = static_cast<std::string*>(body);
  if (text->size() + size * count > kMaxVersionReply) return 0;
  text->append(data, size * count);
  return size * count;
}

// GET /json/version: the browser's WebSocket path, "" with `error`.
std::string BrowserSocketPath(int port, std::string* error) {
  CURL* curl = curl_easy_init();
  if (!curl) {
    *error = "no curl handle";
    return std::string();
  }
  std::string body;
  std::string url = "http://127.0.0.1:" + std::to_string(port) + "/json/version";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kVersionTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &KeepBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  if (code != CURLE_OK || status != 200) {
    *error = "GET " + url + ": " + curl_easy_strerror(code) + " status " + std::to_string(status);
    return std::string();
  }
  Json::Value version;
  if (!ParseJson(body, &version, error) || !version.isObject() ||
      !version["webSocketDebuggerUrl"].isString()) {
    *error = "/json/version without webSocketDebuggerUrl";
    return std::string();
  }
  std::string socket_url = version["webSocketDebuggerUrl"].asString();
  size_t host = socket_url.find("://");
  size_t path = host == std::string::npos ? host : socket_url.find('/', host + 3);
  if (path == std::string::npos) {
    *error = "odd webSocketDebuggerUrl " + socket_url;
    return std::string();
  }
  return socket_url.substr(path);
}

std::string Base64Decode(const std::string& text) {
  DWORD size = 0;
  if (!CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64,
                            nullptr, &size, nullptr, nullptr)) {
    return std::string();
  }
  std::string bytes(size, '\0');
  if (!CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64,
                            reinterpret_cast<BYTE*>(&bytes[0]), &size, nullptr, nullptr)) {
    return std::string();
  }
  bytes.resize(size);
  return bytes;
}

}  // namespace

std::shared_ptr<const EngineFrame> DecodeEngineFrame(const std::string& base64) {
  std::string png = Base64Decode(base64);
  if (png.empty()) return nullptr;
  IStream* stream =
      SHCreateMemStream(reinterpret_cast<const BYTE*>(png.data()), static_cast<UINT>(png.size()));
  if (!stream) return nullptr;
  std::shared_ptr<EngineFrame> frame;
  {
    Gdiplus::Bitmap bitmap(stream);
    int width = static_cast<int>(bitmap.GetWidth());
    int height = static_cast<int>(bitmap.GetHeight());
    Gdiplus::Rect all(0, 0, width, height);
    Gdiplus::BitmapData data = {};
    if (bitmap.GetLastStatus() == Gdiplus::Ok && width > 0 && height > 0 && width <= 16384 &&
        height <= 16384 &&
        bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data) ==
            Gdiplus::Ok) {
      frame = std::make_shared<EngineFrame>();
      frame->width = width;
      frame->height = height;
      frame->pixels.resize(size_t(width) * height);
      for (int y = 0; y < height; ++y) {
        std::memcpy(&frame->pixels[size_t(y) * width],
                    static_cast<const char*>(data.Scan0) + ptrdiff_t(y) * data.Stride,
                    size_t(width) * 4);
      }
      bitmap.UnlockBits(&data);
    }
  }
  stream->Release();
  return frame;
}

namespace {

// The listener a browser-level event is for.
std::string EventKey(const Json::Value& message, const Json::Value& params) {
  if (message["sessionId"].isString()) return message["sessionId"].asString();
  if (!params.isObject()) return std::string();
  const Json::Value& info = params["targetInfo"];
  if (info.isObject()) {
    if (info["openerId"].isString() && !info["openerId"].asString().empty() &&
        message["method"].asString() == "Target.targetCreated") {
      return info["openerId"].asString();
    }
    if (info["targetId"].isString()) return info["targetId"].asString();
  }
  return params["targetId"].isString() ? params["targetId"].asString() : std::string();
}

void Deliver(const std::string& key, const EngineEvent& event) {
  auto sink = g_sinks.find(key);
  if (sink == g_sinks.end()) return;
  EngineSink copy = sink->second;  // the sink may unlisten itself
  copy(event);
}

void HandleReply(const Json::Value& message) {
  int id = message["id"].isInt() ? message["id"].asInt() : 0;
  PendingReply pending;
  {
    std::lock_guard<SlimMutex> hold(g_replies_lock);
    auto found = g_replies.find(id);
    if (found == g_replies.end()) return;
    pending = std::move(found->second);
    g_replies.erase(found);
  }
  EngineReply reply = std::move(pending.reply);
  if (!reply) return;
  std::string error;
  if (message["error"].isObject()) {
    const Json::Value& text = message["error"]["message"];
    error = text.isString() ? text.asString() : "error";
  }
  Json::Value result = message["result"];
  if (pending.direct) {
    reply(result, error);
    return;
  }
  PostToUi([reply, result, error] { reply(result, error); });
}

void HandleEvent(const Json::Value& message) {
  auto event = std::make_shared<EngineEvent>();
  event->method = message["method"].asString();
  event->params = message["params"];
  std::string key = EventKey(message, event->params);
  if (event->method == "Page.screencastFrame" && event->params["data"].isString()) {
    event->frame = DecodeEngineFrame(event->params["data"].asString());
    event->params.removeMember("data");
    if (!event->frame) Log("engine: a frame that does not decode");
  }
  PostToUi([key, event] { Deliver(key, *event); });
}

void ReaderMain(DevToolsSocket* socket) {
  // GDI+ decodes through COM's imaging codecs.
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  std::string text, error;
  while (socket->Receive(&text, &error)) {
    Json::Value message;
    std::string parse_error;
    if (!ParseJson(text, &message, &parse_error) || !message.isObject()) {
      Log("engine: a message that is not a JSON object: " + parse_error);
      continue;
    }
    if (message.isMember("id")) {
      HandleReply(message);
    } else if (message["method"].isString()) {
      HandleEvent(message);
    }
  }
  bool was_up = g_up.exchange(false);
  if (was_up) Log("engine: gone (" + error + "); pages are drawn by the stand-in");
  {
    std::lock_guard<SlimMutex> hold(g_replies_lock);
    g_replies.clear();
  }
  CoUninitialize();
  PostToUi([] {
    std::map<std::string, EngineSink> sinks = g_sinks;
    EngineEvent gone;
    gone.method = kEngineGone;
    for (auto& sink : sinks) sink.second(gone);
  });
}

}  // namespace

bool ConnectEngine() {
  char variable[32] = {};
  DWORD length = GetEnvironmentVariableA("QUORVEL_STANDIN_DEVTOOLS_PORT", variable,
                                         sizeof(variable));
  if (length == 0 || length >= sizeof(variable)) return false;
  int port = std::atoi(variable);
  std::string error;
  std::string path;
  if (port <= 0 || port > 65535) {
    error = std::string("port \"") + variable + "\" is no port";
  } else {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    path = BrowserSocketPath(port, &error);
  }
  auto* socket = new DevToolsSocket();
  if (path.empty() || !socket->Open(port, path, &error)) {
    delete socket;
    Log("engine: not used (" + error + "); pages are drawn by the stand-in");
    return false;
  }
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&g_gdiplus, &input, nullptr);
  g_socket = socket;
  g_up = true;
  g_reader = new std::thread(&ReaderMain, socket);
  // Pop-ups and title changes come as the browser's target events.
  Json::Value discover(Json::objectValue);
  discover["discover"] = true;
  EngineSend("", "Target.setDiscoverTargets", discover);
  Log("engine: connected on port " + std::to_string(port));
  return true;
}

void DisconnectEngine() {
  if (!g_socket) return;
  g_up = false;
  g_socket->Close();
  g_reader->join();
  delete g_reader;
  g_reader = nullptr;
  delete g_socket;
  g_socket = nullptr;
  Gdiplus::GdiplusShutdown(g_gdiplus);
  g_gdiplus = 0;
}

bool EngineUp() { return g_up; }

namespace {

bool SendCommand(const std::string& session, const std::string& method, const Json::Value& params,
                 EngineReply reply, bool direct) {
  if (!g_up) return false;
  int id = g_next_id++;
  Json::Value message(Json::objectValue);
  message["id"] = id;
  message["method"] = method;
  if (!params.isNull()) message["params"] = params;
  if (!session.empty()) message["sessionId"] = session;
  if (reply) {
    std::lock_guard<SlimMutex> hold(g_replies_lock);
    g_replies[id] = PendingReply{std::move(reply), direct};
  }
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return g_socket->Send(Json::writeString(writer, message));
}

}  // namespace

bool EngineSend(const std::string& session, const std::string& method, const Json::Value& params,
                EngineReply reply) {
  return SendCommand(session, method, params, std::move(reply), false);
}

bool EngineCall(const std::string& session, const std::string& method, const Json::Value& params,
                Json::Value* result, std::string* error) {
  struct Answer {
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Json::Value result;
    std::string error;
    ~Answer() { CloseHandle(done); }
  };
  auto answer = std::make_shared<Answer>();
  bool sent = SendCommand(
      session, method, params,
      [answer](const Json::Value& value, const std::string& text) {
        answer->result = value;
        answer->error = text;
        SetEvent(answer->done);
      },
      true);
  if (!sent) {
    *error = "engine gone";
    return false;
  }
  // The engine may die, or the page's script may never end: checked in
  // slices, bounded as a whole.
  for (int waited = 0; waited < kCallTimeoutMs; waited += kCallSliceMs) {
    if (WaitForSingleObject(answer->done, kCallSliceMs) == WAIT_OBJECT_0) {
      *result = answer->result;
      *error = answer->error;
      return error->empty();
    }
    if (!g_up) break;
  }
  *error = g_up ? "no answer in time" : "engine gone";
  return false;
}

void EngineListen(const std::string& key, EngineSink sink) { g_sinks[key] = std::move(sink); }
void EngineUnlisten(const std::string& key) { g_sinks.erase(key); }

void EngineKill() { EngineSend("", "Browser.close", Json::Value()); }

}  // namespace standin
