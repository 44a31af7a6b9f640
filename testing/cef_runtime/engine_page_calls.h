// Calls into the script of one engine page (one target, through its
// session). The render side makes them on its browser's render thread and waits
// there for their values, at most the page's answer bound each; the runtime's UI
// thread never waits for a page. A page that let a call go unanswered gets
// none until it answers a sign of life again: each would wait the whole
// bound. Made by the page on the UI thread for each target it attaches,
// shared with its script contexts; any thread.
#ifndef TESTING_CEF_RUNTIME_ENGINE_PAGE_CALLS_H_
#define TESTING_CEF_RUNTIME_ENGINE_PAGE_CALLS_H_

#include <json/json.h>

#include <atomic>
#include <memory>
#include <string>

#include "testing/cef_runtime/devtools_engine.h"

namespace standin {

// How long the launcher waits for the page at most, in one call or for the
// sign of life each of its navigations asks for. A renderer starved by a
// busy machine can take seconds to answer, and a page judged stuck is
// replaced: 3 s took live pages for looping ones under load.
constexpr unsigned kPageAnswerBoundMs = 10000;

class EnginePageCalls : public std::enable_shared_from_this<EnginePageCalls> {
 public:
  // `name` starts the page's lines in the log.
  EnginePageCalls(std::string name, std::string session);
  EnginePageCalls(const EnginePageCalls&) = delete;
  EnginePageCalls& operator=(const EnginePageCalls&) = delete;

  // Script in the page's context `context_id`, sent now; its value is waited
  // for only when asked (Finish). Null when it could not be sent.
  std::shared_ptr<EngineAnswer> Start(int context_id, const std::string& expression);
  // The value by value; false when it threw, the page did not answer or the
  // engine went.
  bool Finish(const std::shared_ptr<EngineAnswer>& answer, Json::Value* value);
  // Script whose value no one wants.
  void Send(int context_id, const std::string& expression) const;
  // A script of nothing: `answered` runs (on the UI thread) once the page's
  // renderer is free.
  void Ping(EngineReply answered) const;

 private:
  const std::string name_;
  const std::string session_;
  std::atomic<bool> stuck_{false};
  std::atomic<bool> probing_{false};
};

}  // namespace standin

#endif  // TESTING_CEF_RUNTIME_ENGINE_PAGE_CALLS_H_
