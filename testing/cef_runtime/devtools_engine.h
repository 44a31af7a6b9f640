// The stand-in's link to a real headless engine over its DevTools protocol:
// QUORVEL_STANDIN_ENGINE names the folder of the engine's pipe (the run
// command or the test harness starts the engine through with_chromium.sh).
// Without that variable, or when the engine does not answer, the stand-in
// draws its pages itself.
//
// One reader thread receives everything; replies and events run on the
// runtime's UI thread. Screencast frames are decoded (GDI+) on the reader
// thread, so the UI thread only hands the pixels over.
#ifndef TESTING_CEF_RUNTIME_DEVTOOLS_ENGINE_H_
#define TESTING_CEF_RUNTIME_DEVTOOLS_ENGINE_H_

#include <json/json.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace standin {

// A decoded frame: premultiplied BGRA, top-down.
struct EngineFrame {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

struct EngineEvent {
  std::string method;
  Json::Value params;
  std::shared_ptr<const EngineFrame> frame;  // Page.screencastFrame only
};

// UI thread. `error` is empty on success.
using EngineReply = std::function<void(const Json::Value& result, const std::string& error)>;
using EngineSink = std::function<void(const EngineEvent& event)>;

// The method of the event every sink gets when the engine is gone.
constexpr char kEngineGone[] = "standin.engineGone";

// Start-up thread, before the runtime's threads run: true when the engine
// answered. Says once in the log why it did not.
bool ConnectEngine();
// Shut-down thread, after the runtime's threads stopped.
void DisconnectEngine();
// Any thread.
bool EngineUp();
// Any thread: sends a command to `session` ("" for the browser itself);
// `reply` runs on the UI thread, in the lane of the sender. False when the
// engine is gone.
bool EngineSend(const std::string& session, const std::string& method, const Json::Value& params,
                EngineReply reply = nullptr);
// Any thread: closes the target `target_id` (nothing when empty).
void EngineCloseTarget(const std::string& target_id);
// Sends a command and waits for its reply (at most a few seconds), which
// comes on the reader thread: for callers that need the answer now. False
// with `error` when the engine failed, went or did not answer in time.
bool EngineCall(const std::string& session, const std::string& method, const Json::Value& params,
                Json::Value* result, std::string* error);
// The same in two steps: the command goes now, and the wait for its reply
// only comes if someone asks for it (null when the engine is gone).
struct EngineAnswer;
std::shared_ptr<EngineAnswer> EngineCallLater(const std::string& session,
                                              const std::string& method,
                                              const Json::Value& params);
// Waits at most `bound_ms`.
constexpr int kEngineCallBoundMs = 10000;
bool EngineWait(const std::shared_ptr<EngineAnswer>& answer, Json::Value* result,
                std::string* error, int bound_ms = kEngineCallBoundMs);
// Shut-down: every wait for an answer ends now, and later ones at once, until
// the engine is connected again.
void EngineEndWaits();
// UI thread: events naming `key` (a session id, or a target id for the
// browser's own events about that target, or the opener's target id for a
// new target it opened) go to `sink` until Unlisten, in the lane Listen
// was called in.
void EngineListen(const std::string& key, EngineSink sink);
void EngineUnlisten(const std::string& key);
// A PNG in base64, as the engine sends frames and screenshots, decoded;
// null when it does not decode. Any thread that started COM.
std::shared_ptr<const EngineFrame> DecodeEngineFrame(const std::string& base64);
// Test entry: asks the engine to exit, as if it died.
void EngineKill();

}  // namespace standin

#endif  // TESTING_CEF_RUNTIME_DEVTOOLS_ENGINE_H_
