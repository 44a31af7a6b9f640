/*
 * Carries calls between page script and native code in both directions over process messages. The
 * half that works in V8 contexts runs in the page process: it sends page calls to native
 * functions, keeps each page callback by id until the answer returns, and runs page functions
 * registered per frame. The browser half keeps native functions keyed by name and browser id, plus
 * native callbacks keyed by id, both under `native_lock_`. It runs every native function and
 * callback on thread 0. The page-side maps take no lock.
 */
#include "browser/cef_js_bridge.h"

#include <memory>

#include "base/thread/thread_checker.h"
#include "base/thread/thread_registry.h"
#include "browser/process_messages.h"

namespace comp {

namespace {

// `global.JSON[method]` called with one argument; null when the page has no
// such function or it throws.
CefRefPtr<CefV8Value> CallJson(CefRefPtr<CefV8Context> context, const char* method,
                               CefRefPtr<CefV8Value> argument) {
  CefRefPtr<CefV8Value> global = context->GetGlobal();
  CefRefPtr<CefV8Value> json = global ? global->GetValue("JSON") : nullptr;
  CefRefPtr<CefV8Value> function = json ? json->GetValue(method) : nullptr;
  // Each lookup is skipped once an earlier one came back null, so a page without `JSON` yields
  // null rather than a failed call.
  if (!function || !function->IsFunction() || !argument) return nullptr;
  return function->ExecuteFunction(nullptr, CefV8ValueList{argument});
}

}  // namespace

bool CefJSBridge::CallCppFunction(const CefString& function_name, const CefString& params,
                                  CefRefPtr<CefV8Value> callback) {
  int id = next_page_callback_id_;
  // A pending id is refused rather than overwritten, which can only happen after the counter wraps
  // back onto a call still waiting for its answer.
  if (pending_page_callbacks_.count(id)) return false;
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(kMsgCallCppFunction);
  if (!context || !message) return false;
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  arguments->SetString(0, function_name);
  arguments->SetString(1, params);
  arguments->SetInt(2, id);
  // Wraps round the int range instead of overflowing.
  next_page_callback_id_ = static_cast<int>(static_cast<unsigned>(id) + 1u);
  // The callback is stored before the message goes out. With no browser the message is never sent,
  // yet true is returned, and the entry waits until ForgetCallbacks drops its context.
  pending_page_callbacks_[id] = PageCallback{context, callback};
  if (CefRefPtr<CefBrowser> browser = context->GetBrowser()) {
    browser->SendProcessMessage(PID_BROWSER, message);
  }
  return true;
}

bool CefJSBridge::RegisterJsFunction(const CefString& function_name,
                                     CefRefPtr<CefV8Value> function) {
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  CefRefPtr<CefFrame> frame = context ? context->GetFrame() : nullptr;
  if (!frame) return false;
  // Keying by frame lets one name exist in several frames. A second registration in the same frame
  // is refused, so the first one stays.
  auto key = std::make_pair(function_name, frame->GetIdentifier());
  if (page_functions_.count(key)) return false;
  page_functions_[key] = function;
  return true;
}

bool CefJSBridge::HandleExecuteJsCallback(int id, bool has_error, const CefString& result) {
  auto found = pending_page_callbacks_.find(id);
  if (found == pending_page_callbacks_.end()) return false;
  PageCallback callback = found->second;
  // The entry is copied and erased before the page runs, so a callback that calls CallCppFunction
  // again cannot disturb the map under a live iterator.
  pending_page_callbacks_.erase(found);
  // Entering the stored context makes JSON.parse and the callback run in the page that made the
  // call.
  callback.context->Enter();
  CefRefPtr<CefV8Value> text = CefV8Value::CreateString(result);
  // A result that is no JSON text reaches the page as the text itself.
  CefRefPtr<CefV8Value> parsed = CallJson(callback.context, "parse", text);
  if (!parsed) parsed = text;
  if (callback.function) {
    // The page callback gets (has_error, value).
    callback.function->ExecuteFunction(nullptr,
                                       CefV8ValueList{CefV8Value::CreateBool(has_error), parsed});
  }
  callback.context->Exit();
  return true;
}

bool CefJSBridge::HandleCallJsFunction(const CefString& function_name, const CefString& params,
                                       CefRefPtr<CefFrame> frame, int native_callback_id) {
  if (!frame) return false;
  auto found = page_functions_.find(std::make_pair(function_name, frame->GetIdentifier()));
  // Returning false here sends no answer, so the browser side's callback for `native_callback_id`
  // stays stored.
  if (found == page_functions_.end()) return false;
  CefRefPtr<CefV8Value> function = found->second;
  CefRefPtr<CefV8Context> context = frame->GetV8Context();
  if (!context) return false;
  context->Enter();
  CefRefPtr<CefV8Value> parsed = CallJson(context, "parse", CefV8Value::CreateString(params));
  // When `params` is not valid JSON the function is not run and nothing is answered, though true
  // is still returned.
  CefRefPtr<CefV8Value> result =
      parsed ? function->ExecuteFunction(nullptr, CefV8ValueList{parsed}) : nullptr;
  // Only an object is answered.
  if (result && result->IsObject()) {
    CefRefPtr<CefV8Value> text = CallJson(context, "stringify", result);
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(kMsgExecuteCppCallback);
    CefRefPtr<CefBrowser> browser = context->GetBrowser();
    // When stringify fails, or a message or browser is missing, nothing is sent and the native
    // callback keeps waiting.
    if (text && message && browser) {
      message->GetArgumentList()->SetString(0, text->GetStringValue());
      message->GetArgumentList()->SetInt(1, native_callback_id);
      browser->SendProcessMessage(PID_BROWSER, message);
    }
  }
  // Exit pairs the Enter on every path past it, including the ones that send no answer.
  context->Exit();
  return true;
}

// Drops the pending page callbacks made in `context`. An answer that arrives later finds no id,
// and HandleExecuteJsCallback returns false.
void CefJSBridge::ForgetCallbacks(CefRefPtr<CefV8Context> context) {
  if (!context) return;
  for (auto it = pending_page_callbacks_.begin(); it != pending_page_callbacks_.end();) {
    it = it->second.context->IsSame(context) ? pending_page_callbacks_.erase(it) : std::next(it);
  }
}

void CefJSBridge::ForgetContext(CefRefPtr<CefFrame> frame) {
  CefRefPtr<CefBrowser> browser = frame ? frame->GetBrowser() : nullptr;
  CefRefPtr<CefV8Context> context = frame ? frame->GetV8Context() : nullptr;
  if (!browser || !context) return;
  for (auto it = page_functions_.begin(); it != page_functions_.end();) {
    // Each entry's frame is found again through `frame`'s browser. Entries whose frame that
    // browser no longer returns are kept.
    CefRefPtr<CefFrame> owner = browser->GetFrame(it->first.second);
    CefRefPtr<CefV8Context> owner_context = owner ? owner->GetV8Context() : nullptr;
    it = owner_context && owner_context->IsSame(context) ? page_functions_.erase(it)
                                                          : std::next(it);
  }
}

// ---- Browser side ----------------------------------------------------------------

bool CefJSBridge::RegisterCppFunction(const CefString& function_name, CppFunction function,
                                      int browser_id) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // An empty function is refused. emplace never replaces, so a name already registered for this
  // browser id returns false.
  if (!function) return false;
  base::AutoLock hold(native_lock_);
  return native_functions_.emplace(std::make_pair(function_name, browser_id), std::move(function))
      .second;
}

void CefJSBridge::UnRegisterCppFunction(const CefString& function_name, int browser_id) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  base::AutoLock hold(native_lock_);
  // Erasing a key that is not present does nothing.
  native_functions_.erase(std::make_pair(function_name, browser_id));
}

bool CefJSBridge::CallJSFunction(const CefString& function_name, const CefString& params,
                                 CefRefPtr<CefBrowser> browser, int frame_id,
                                 CallJsFunctionCallback callback) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(kMsgCallJsFunction);
  if (!browser || !message) return false;
  int id;
  {
    base::AutoLock hold(native_lock_);
    id = next_native_callback_id_;
    // Wraps round the int range; an id still waiting is not reused.
    while (native_callbacks_.count(id)) id = static_cast<int>(static_cast<unsigned>(id) + 1u);
    next_native_callback_id_ = static_cast<int>(static_cast<unsigned>(id) + 1u);
    // A null callback is not stored, so a later answer for this id is ignored by
    // HandleExecuteCppCallback.
    if (callback) native_callbacks_[id] = std::move(callback);
  }
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  arguments->SetString(0, function_name);
  arguments->SetString(1, params);
  arguments->SetInt(2, id);
  arguments->SetInt(3, frame_id);
  // The callback stays stored even when sending fails.
  return browser->SendProcessMessage(PID_RENDERER, message);
}

bool CefJSBridge::HandleCallCppFunction(const CefString& function_name, const CefString& params,
                                        int js_callback_id, CefRefPtr<CefBrowser> browser) {
  CefRefPtr<CefProcessMessage> reply = CefProcessMessage::Create(kMsgExecuteJsCallback);
  if (!reply || !browser) return false;
  CppFunction function;
  {
    base::AutoLock hold(native_lock_);
    auto found = native_functions_.find(std::make_pair(function_name, browser->GetIdentifier()));
    if (found == native_functions_.end()) {
      // A function registered for this browser wins over one registered for kAnyBrowser. It is
      // copied out so it runs without the lock held.
      found = native_functions_.find(std::make_pair(function_name, kAnyBrowser));
    }
    if (found != native_functions_.end()) function = found->second;
  }
  if (!function) {
    CefRefPtr<CefListValue> arguments = reply->GetArgumentList();
    arguments->SetInt(0, js_callback_id);
    arguments->SetBool(1, true);
    arguments->SetString(2, R"({"message":"Function does not exist."})");
    browser->SendProcessMessage(PID_RENDERER, reply);
    // A missing function is answered at once with an error, so the page's pending callback is
    // released.
    return false;
  }
  std::string text = params.ToString();
  // The native function runs on thread 0. The result tells only whether the task was posted, not
  // whether the function answered.
  return base::ThreadRegistry::Post(base::kUiThreadId, [function, text, reply, js_callback_id,
                                                        browser] {
    // The flag is shared by every copy of the responder, so only the first answer is sent and
    // later ones are dropped.
    auto answered = std::make_shared<bool>(false);
    // The answer goes to the browser that asked, once.
    function(text, [reply, js_callback_id, browser, answered](bool has_error,
                                                               const std::string& result) {
      if (*answered) return;
      *answered = true;
      CefRefPtr<CefListValue> arguments = reply->GetArgumentList();
      arguments->SetInt(0, js_callback_id);
      arguments->SetBool(1, has_error);
      arguments->SetString(2, result);
      browser->SendProcessMessage(PID_RENDERER, reply);
    });
  });
}

void CefJSBridge::HandleExecuteCppCallback(int cpp_callback_id, const CefString& json_string) {
  CallJsFunctionCallback callback;
  {
    base::AutoLock hold(native_lock_);
    auto found = native_callbacks_.find(cpp_callback_id);
    if (found == native_callbacks_.end()) return;
    callback = std::move(found->second);
    // Removing the callback under the lock means only one answer per id reaches it. Unknown ids
    // are ignored.
    native_callbacks_.erase(found);
  }
  std::string text = json_string.ToString();
  // The callback gets the page's JSON text and runs on thread 0.
  base::ThreadRegistry::Post(base::kUiThreadId, [callback, text] { callback(text); });
}

}  // namespace comp
