/*
 * Runs script in one page's session through Runtime.evaluate, either in two steps (Start sends and
 * returns an answer handle, Finish waits for it within a bound) or without waiting via Send. When
 * a wait runs out while the engine is up, the calls are marked stuck; later Starts then refuse and
 * send a single ping whose reply clears the mark.
 */
#include "testing/cef_runtime/engine_page_calls.h"

#include <utility>

#include "testing/cef_runtime/standin_runtime.h"

namespace standin {

EnginePageCalls::EnginePageCalls(std::string name, std::string session)
    : name_(std::move(name)), session_(std::move(session)) {}

std::shared_ptr<EngineAnswer> EnginePageCalls::Start(int context_id,
                                                     const std::string& expression) {
  if (stuck_) {
    Log(name_ + " engine: script not run (the page does not answer)");
    // While stuck nothing is evaluated; the exchange lets only the first refused Start send a
    // ping, so at most one is out at a time.
    if (!probing_.exchange(true)) {
      // Held weakly so a reply arriving after these calls are dropped does nothing.
      std::weak_ptr<EnginePageCalls> alive = shared_from_this();
      Ping([alive](const Json::Value&, const std::string&) {
        auto calls = alive.lock();
        if (!calls) return;
        calls->stuck_ = false;
        calls->probing_ = false;
      });
    }
    return nullptr;
  }
  Json::Value params(Json::objectValue);
  params["expression"] = expression;
  params["contextId"] = context_id;
  // Asks for the result by value, so Finish can read it from result.value as JSON.
  params["returnByValue"] = true;
  return EngineCallLater(session_, "Runtime.evaluate", params);
}

bool EnginePageCalls::Finish(const std::shared_ptr<EngineAnswer>& answer, Json::Value* value) {
  Log(name_ + " engine: waiting for the page's answer");
  Json::Value result;
  std::string error;
  bool answered;
  {
    // Only this page's calls wait with it.
    ScopedRenderSideWait others_go_on;
    answered = EngineWait(answer, &result, &error, kPageAnswerBoundMs);
  }
  if (!answered) {
    Log(name_ + " engine: script not run (" + error + ")");
    // A timeout counts as a stuck page only if the engine itself is still up.
    if (EngineUp()) stuck_ = true;
    return false;
  }
  // A thrown exception yields false and leaves *value untouched.
  if (result.isMember("exceptionDetails")) {
    const Json::Value& thrown = result["exceptionDetails"]["exception"]["description"];
    Log(name_ + " engine: script threw: " + (thrown.isString() ? thrown.asString() : "?"));
    return false;
  }
  *value = result["result"]["value"];
  return true;
}

void EnginePageCalls::Send(int context_id, const std::string& expression) const {
  Json::Value params(Json::objectValue);
  params["expression"] = expression;
  params["contextId"] = context_id;
  EngineSend(session_, "Runtime.evaluate", params);
}

void EnginePageCalls::Ping(EngineReply answered) const {
  Json::Value params(Json::objectValue);
  params["expression"] = "0";
  EngineSend(session_, "Runtime.evaluate", params, std::move(answered));
}

}  // namespace standin
