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

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "app/util/json_util.h"
#include "testing/cef_runtime/devtools_pipe.h"
#include "testing/cef_runtime/standin_runtime.h"

namespace standin {

namespace {

constexpr int kCallSliceMs = 100;
// The wait for the first answer: the tests' one bound (tests/test_support/
// pump_until.h). The host has seen the engine answer already, so only a
// starved machine makes it slow; an engine that ends cuts it short.
constexpr int kFirstAnswerBoundMs = 120000;

DevToolsPipe* g_pipe = nullptr;  // start-up thread makes and drops it
std::thread* g_reader = nullptr;
ULONG_PTR g_gdiplus = 0;
std::atomic<bool> g_up{false};
std::atomic<bool> g_waits_ended{false};
std::atomic<int> g_next_id{1};

// A reply marked direct runs on the reader thread: its sender waits. Any
// other runs in its sender's lane.
struct PendingReply {
  EngineReply reply;
  bool direct = false;
  int lane = 0;
};
SlimMutex g_replies_lock;
std::map<int, PendingReply> g_replies;

// The lane of each key listened to: its events run in their listener's.
SlimMutex g_lanes_lock;
std::map<std::string, int> g_lanes;

int LaneOf(const std::string& key) {
  std::lock_guard<SlimMutex> hold(g_lanes_lock);
  auto found = g_lanes.find(key);
  return found == g_lanes.end() ? 0 : found->second;
}

// UI thread.
std::map<std::string, EngineSink> g_sinks;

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
    const std::string& method = message["method"].asString();
    if (info["openerId"].isString() && !info["openerId"].asString().empty() &&
        (method == "Target.targetCreated" || method == "Target.attachedToTarget")) {
      return info["openerId"].asString();
    }
    if (info["targetId"].isString()) return info["targetId"].asString();
  }
  return params["targetId"].isString() ? params["targetId"].asString() : std::string();
}

bool Deliver(const std::string& key, const EngineEvent& event) {
  auto sink = g_sinks.find(key);
  if (sink == g_sinks.end()) return false;
  EngineSink copy = sink->second;  // the sink may unlisten itself
  copy(event);
  return true;
}

// Every new page waits, before its first request, until its session lets
// it run (see ConnectEngine). The browsers' own pages run at once: they are
// driven through sessions of their own. A window a page opened goes to
// that page, which decides; one whose page is gone is closed.
bool HeldTarget(const Json::Value& message) {
  if (message["method"].asString() != "Target.attachedToTarget" ||
      message.isMember("sessionId")) {
    return false;
  }
  const Json::Value& params = message["params"];
  // Also the sessions the stand-in attaches itself are told of here.
  if (!params["waitingForDebugger"].isBool() || !params["waitingForDebugger"].asBool()) return true;
  const Json::Value& opener = params["targetInfo"]["openerId"];
  if (opener.isString() && !opener.asString().empty()) return false;
  if (!params["sessionId"].isString()) return true;
  std::string session = params["sessionId"].asString();
  EngineSend(session, "Runtime.runIfWaitingForDebugger", Json::Value());
  Json::Value detach(Json::objectValue);
  detach["sessionId"] = session;
  EngineSend("", "Target.detachFromTarget", detach);
  return true;
}

void CloseOrphan(const EngineEvent& event) {
  if (event.method != "Target.attachedToTarget") return;
  const Json::Value& target = event.params["targetInfo"]["targetId"];
  if (target.isString()) EngineCloseTarget(target.asString());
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
  PostToUi(pending.lane, [reply, result, error] { reply(result, error); });
}

void HandleEvent(const Json::Value& message) {
  if (HeldTarget(message)) return;
  auto event = std::make_shared<EngineEvent>();
  event->method = message["method"].asString();
  event->params = message["params"];
  std::string key = EventKey(message, event->params);
  if (event->method == "Page.screencastFrame" && event->params["data"].isString()) {
    // The cast holds back its next frame until this one is acknowledged, and
    // drops what the page draws meanwhile: acknowledged before the slow
    // decoding, the page's last drawing is not lost on a busy machine.
    Json::Value ack(Json::objectValue);
    ack["sessionId"] = event->params["sessionId"];
    EngineSend(message["sessionId"].asString(), "Page.screencastFrameAck", ack);
    event->frame = DecodeEngineFrame(event->params["data"].asString());
    event->params.removeMember("data");
    if (!event->frame) Log("engine: a frame that does not decode");
  }
  PostToUi(LaneOf(key), [key, event] {
    if (!Deliver(key, *event)) CloseOrphan(*event);
  });
}

// A message too large to take: a reply among them fails alone, an event is
// lost; the stream goes on.
void Dropped(const std::string& head) {
  static const char kReply[] = "{\"id\":";
  Log("engine: a message over " + std::to_string(DevToolsPipe::kMaxMessage >> 20) +
      " MiB dropped: " + head);
  if (head.compare(0, sizeof(kReply) - 1, kReply) != 0) return;
  Json::Value failed(Json::objectValue);
  failed["id"] = std::atoi(head.c_str() + sizeof(kReply) - 1);
  failed["error"]["message"] = "message too large";
  HandleReply(failed);
}

void ReaderMain(DevToolsPipe* pipe) {
  // GDI+ decodes through COM's imaging codecs.
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  std::string text, error;
  bool dropped = false;
  while (pipe->Receive(&text, &dropped, &error)) {
    if (dropped) {
      Dropped(text);
      continue;
    }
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
  // After the events that came before.
  PostToUiAfterAll([] {
    std::map<std::string, EngineSink> sinks = g_sinks;
    EngineEvent gone;
    gone.method = kEngineGone;
    for (auto& sink : sinks) sink.second(gone);
  });
}

}  // namespace

bool ConnectEngine() {
  wchar_t variable[MAX_PATH] = {};
  DWORD length = GetEnvironmentVariableW(L"QUORVEL_STANDIN_ENGINE", variable, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  // The host's folder by its Unix path, reached through Wine's Z: drive.
  std::wstring folder = variable;
  std::string error;
  auto* pipe = new DevToolsPipe();
  bool opened = false;
  if (folder.empty() || folder[0] != L'/') {
    error = "\"" + Utf8(folder) + "\" is no folder";
  } else {
    for (wchar_t& c : folder) {
      if (c == L'/') c = L'\\';
    }
    opened = pipe->Open(L"Z:" + folder, &error);
  }
  if (!opened) {
    delete pipe;
    Log("engine: not used (" + error + "); pages are drawn by the stand-in");
    return false;
  }
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&g_gdiplus, &input, nullptr);
  g_pipe = pipe;
  g_up = true;
  g_waits_ended = false;
  g_reader = new std::thread(&ReaderMain, pipe);
  // Its first answer to us says the pipe reaches it.
  Json::Value version;
  if (!EngineWait(EngineCallLater("", "Browser.getVersion", Json::Value()), &version, &error,
                  kFirstAnswerBoundMs)) {
    Log("engine: not used (no answer: " + error + "); pages are drawn by the stand-in");
    g_up = false;
    DisconnectEngine();
    return false;
  }
  // Pop-ups and title changes come as the browser's target events.
  Json::Value discover(Json::objectValue);
  discover["discover"] = true;
  EngineSend("", "Target.setDiscoverTargets", discover);
  // New pages wait before their first request: a window a page opens is
  // the launcher's to decide on before its address is ever asked for.
  Json::Value held(Json::objectValue);
  held["autoAttach"] = true;
  held["waitForDebuggerOnStart"] = true;
  held["flatten"] = true;
  held["filter"][0]["type"] = "page";
  EngineSend("", "Target.setAutoAttach", held);
  Log("engine: connected through its pipe");
  return true;
}

void DisconnectEngine() {
  if (!g_pipe) return;
  g_up = false;
  g_pipe->Close();
  g_reader->join();
  delete g_reader;
  g_reader = nullptr;
  delete g_pipe;
  g_pipe = nullptr;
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
    g_replies[id] = PendingReply{std::move(reply), direct, CurrentLane()};
  }
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return g_pipe->Send(Json::writeString(writer, message));
}

}  // namespace

bool EngineSend(const std::string& session, const std::string& method, const Json::Value& params,
                EngineReply reply) {
  return SendCommand(session, method, params, std::move(reply), false);
}

void EngineCloseTarget(const std::string& target_id) {
  if (target_id.empty()) return;
  Json::Value params(Json::objectValue);
  params["targetId"] = target_id;
  EngineSend("", "Target.closeTarget", params);
}

struct EngineAnswer {
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  Json::Value result;
  std::string error;
  ~EngineAnswer() { CloseHandle(done); }
};

std::shared_ptr<EngineAnswer> EngineCallLater(const std::string& session,
                                              const std::string& method,
                                              const Json::Value& params) {
  auto answer = std::make_shared<EngineAnswer>();
  bool sent = SendCommand(
      session, method, params,
      [answer](const Json::Value& value, const std::string& text) {
        answer->result = value;
        answer->error = text;
        SetEvent(answer->done);
      },
      true);
  return sent ? answer : nullptr;
}

bool EngineWait(const std::shared_ptr<EngineAnswer>& answer, Json::Value* result,
                std::string* error, int bound_ms) {
  if (!answer) {
    *error = "engine gone";
    return false;
  }
  // The engine may die, or the page's script may never end: checked in
  // slices, bounded as a whole.
  for (int waited = 0; waited < bound_ms; waited += kCallSliceMs) {
    if (WaitForSingleObject(answer->done, kCallSliceMs) == WAIT_OBJECT_0) {
      *result = answer->result;
      *error = answer->error;
      return error->empty();
    }
    if (!g_up || g_waits_ended) break;
  }
  *error = !g_up ? "engine gone" : g_waits_ended ? "the runtime ends" : "no answer in time";
  return false;
}

void EngineEndWaits() { g_waits_ended = true; }

bool EngineCall(const std::string& session, const std::string& method, const Json::Value& params,
                Json::Value* result, std::string* error) {
  return EngineWait(EngineCallLater(session, method, params), result, error);
}

void EngineListen(const std::string& key, EngineSink sink) {
  g_sinks[key] = std::move(sink);
  std::lock_guard<SlimMutex> hold(g_lanes_lock);
  g_lanes[key] = CurrentLane();
}

void EngineUnlisten(const std::string& key) {
  g_sinks.erase(key);
  std::lock_guard<SlimMutex> hold(g_lanes_lock);
  g_lanes.erase(key);
}

void EngineKill() { EngineSend("", "Browser.close", Json::Value()); }

}  // namespace standin
