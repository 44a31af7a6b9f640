// The page-script bridge over the real engine. The launcher's render side
// (its extension handler and bridge) runs in this process on the runtime's
// script thread, as the stand-in plays it for drawn pages; the engine page
// reaches it through a binding, and a small script made from the
// launcher's own extension source gives the page `CefWebInstance`.
// Page values cross as handles: a function the page hands over stays in
// the page, and calling it evaluates there.
#ifndef TESTING_CEF_RUNTIME_ENGINE_SCRIPT_H_
#define TESTING_CEF_RUNTIME_ENGINE_SCRIPT_H_

#include <json/json.h>

#include <memory>
#include <string>

#include "browser/runtime/cef_values.h"
#include "testing/cef_runtime/devtools_engine.h"
#include "testing/cef_runtime/engine_page_calls.h"

namespace standin {

// The name of the binding the page script sends through.
constexpr char kEngineBinding[] = "__quorvelBridge";

// The script every new document of an engine page runs first; empty when
// there is no extension to serve.
std::string EngineBridgeScript(const std::string& extension_source);

// The main frame's script context of an engine page. Made on the UI
// thread, used on the script thread.
class EngineScriptContext : public CefV8Context {
 public:
  EngineScriptContext(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                      std::shared_ptr<EnginePageCalls> calls, int id);

  CefRefPtr<CefBrowser> GetBrowser() override { return browser_; }
  CefRefPtr<CefFrame> GetFrame() override { return frame_; }
  CefRefPtr<CefV8Value> GetGlobal() override;
  bool Enter() override { return true; }
  bool Exit() override { return true; }
  bool IsSame(CefRefPtr<CefV8Context> other) override { return other.get() == this; }

  int id() const { return id_; }
  // Runs `expression` in the page; its value is waited for only in
  // Evaluated, false there when the page is gone, it threw or it did not
  // answer. Null when it could not be sent.
  std::shared_ptr<EngineAnswer> EvaluateStart(const std::string& expression);
  bool Evaluated(const std::shared_ptr<EngineAnswer>& answer, Json::Value* value);
  void EvaluateLater(const std::string& expression);
  // The context was released: nothing reaches the page any more, and the
  // browser and frame are let go.
  void Drop();

 private:
  CefRefPtr<CefBrowser> browser_;
  CefRefPtr<CefFrame> frame_;
  std::shared_ptr<EnginePageCalls> calls_;
  const int id_;
  CEF_IMPLEMENT_REFCOUNTING(EngineScriptContext);
};

// A call the page made through the binding: the extension's handler runs
// with `context` current; an exception it gives is thrown in the page.
void EngineBindingCalled(CefRefPtr<EngineScriptContext> context, const std::string& payload);

}  // namespace standin

#endif  // TESTING_CEF_RUNTIME_ENGINE_SCRIPT_H_
