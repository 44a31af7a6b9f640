/*
 * Builds the page-side bridge script from the extension source, and plays V8 values and a script
 * context over an engine page for the launcher's extension handler. A page's binding call arrives
 * as JSON text. EngineBindingCalled turns its arguments into strings or page-function handles and
 * runs the handler with the context current; an exception the handler reports is sent back to be
 * thrown in the page. Calling a handed-over function evaluates `__quorvel.run` in the page, and
 * its value is waited for only when something inspects it. EngineScriptContext forwards every
 * evaluation to EnginePageCalls until Drop cuts it off.
 */
#include "testing/cef_runtime/engine_script.h"

#include <regex>
#include <utility>
#include <vector>

#include "app/util/json_util.h"
#include "testing/cef_runtime/standin_runtime.h"
#include "testing/cef_runtime/standin_values.h"

namespace standin {

namespace {

// The page's side: values the page hands over are sent as {s: text} or
// {f: handle} (the function stays in the page under its handle) or {o:
// type}; `__quorvel` runs and drops handled functions and throws what the
// launcher's handler threw.
constexpr char kPrelude[] = R"JS((() => {
  const send = globalThis.__quorvelBridge;
  if (typeof send !== 'function' || globalThis.__quorvel) return;
  const held = new Map();
  let next = 0;
  const wrap = (v) => {
    if (typeof v === 'function') { held.set(++next, v); return {f: next}; }
    if (typeof v === 'string') return {s: v};
    return {o: typeof v};
  };
  // The binding cannot answer at once, so what the launcher's handler
  // refuses is refused here too, while the page's try/catch still sees it;
  // anything it refuses later still comes as an uncaught error.
  const registered = new Set();
  const refusal = (name, args) => {
    const text = (v) => typeof v === 'string';
    const callable = (v) => typeof v === 'function';
    if (args.length < 2) return 'Invalid arguments.';
    if (name === 'call') {
      if (text(args[0]) && callable(args[1])) return '';
      if (args.length > 2 && text(args[0]) && text(args[1]) && callable(args[2])) return '';
      return 'Invalid arguments.';
    }
    if (!text(args[0]) || !callable(args[1])) return 'Invalid arguments.';
    if (registered.has(args[0])) return 'Failed to register function.';
    registered.add(args[0]);
    return '';
  };
  const native = (name) => (...args) => {
    const refused = refusal(name, args);
    if (refused) throw new Error(refused);
    send(JSON.stringify({n: name, a: args.map(wrap)}));
  };
  Object.defineProperty(globalThis, '__quorvel', {value: Object.freeze({
    run(id, args) {
      const f = held.get(id);
      if (!f) return {object: false};
      let r;
      try { r = f(...args); } catch (e) { setTimeout(() => { throw e; }); return {object: false}; }
      const object = r !== null && (typeof r === 'object' || typeof r === 'function');
      return object ? {object: true, json: String(JSON.stringify(r))} : {object: false};
    },
    drop(id) { held.delete(id); },
    fail(message) { setTimeout(() => { throw new Error(message); }); },
  })});
  const call = native('call');
  const register = native('register');
)JS";
// Publishes `CefWebInstance`, which the extension source placed between the prelude and this must
// declare, then closes the function the prelude opened.
constexpr char kEnd[] = R"JS(
  globalThis.CefWebInstance = CefWebInstance;
})();
)JS";

// A JSON string literal is also a valid script string literal, so text enters generated script
// quoted and escaped, on one line with UTF-8 kept as is: a"b becomes "a\"b".
std::string Literal(const std::string& text) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  writer["emitUTF8"] = true;
  return Json::writeString(writer, Json::Value(text));
}

// Values as the launcher's render side sees them: the page's global
// object and its JSON, JSON text parsed (it is parsed in the page when it
// is handed to a page function), a page function, a page function's answer.
class EngineValue : public CefV8Value {
 public:
  // kPending: a page function's answer not waited for yet. Answers to the
  // page's own calls are never looked at, so nothing waits for them.
  enum Kind { kGlobal, kJson, kParse, kStringify, kParsed, kFunction, kPending, kAnswer, kOther };
  // `handle_` means something only for kFunction, where it is the number the page's `wrap` gave
  // the function.
  EngineValue(Kind kind, CefRefPtr<EngineScriptContext> context, std::string text = std::string(),
              int handle = 0)
      : kind_(kind), context_(context), text_(std::move(text)), handle_(handle) {}
  // Only a function handle released on the script thread tells the page to forget its function;
  // the drop is sent without waiting, so releasing a value never blocks on the page.
  ~EngineValue() override {
    if (kind_ == kFunction && OnScriptThread()) {
      context_->EvaluateLater("__quorvel.drop(" + std::to_string(handle_) + ")");
    }
  }

  bool IsBool() override { return false; }
  bool IsString() override { return false; }
  // For a pending answer this waits for the page through Resolve, up to the page's answer bound.
  bool IsObject() override { return Resolve() != kOther; }
  bool IsFunction() override {
    Kind kind = Resolve();
    return kind == kParse || kind == kStringify || kind == kFunction;
  }
  bool GetBoolValue() override { return false; }
  CefString GetStringValue() override { return CefString(); }
  CefRefPtr<CefV8Value> GetValue(const CefString& key) override {
    std::string name = key.ToString();
    // Only the path global, then JSON, then parse or stringify is offered; any other key gives
    // null.
    if (kind_ == kGlobal && name == "JSON") return new EngineValue(kJson, context_);
    if (kind_ == kJson && name == "parse") return new EngineValue(kParse, context_);
    if (kind_ == kJson && name == "stringify") return new EngineValue(kStringify, context_);
    return nullptr;
  }
  CefRefPtr<CefV8Value> ExecuteFunction(CefRefPtr<CefV8Value>,
                                        const CefV8ValueList& arguments) override {
    if (kind_ == kParse) {
      if (arguments.empty() || !arguments[0] || !arguments[0]->IsString()) return nullptr;
      // Nothing is parsed here: the text is kept and parsed in the page when it is handed to a
      // page function.
      return new EngineValue(kParsed, context_, arguments[0]->GetStringValue().ToString());
    }
    if (kind_ == kStringify) {
      auto* value = arguments.empty() ? nullptr : dynamic_cast<EngineValue*>(arguments[0].get());
      // Stringify gives the kept text back unchanged: the page's JSON for an answer, the original
      // text for a parsed value; anything else, our functions included, gives null.
      if (!value || (value->Resolve() != kAnswer && value->kind_ != kParsed)) return nullptr;
      return new V8Value(CefString(value->text_));
    }
    if (kind_ != kFunction) return nullptr;
    // With a string "a" and a parsed `{"x":1}` handed to handle 3, the page runs
    // `__quorvel.run(3,["a",JSON.parse("{\"x\":1}")])`.
    std::string list;
    for (const CefRefPtr<CefV8Value>& argument : arguments) {
      if (!list.empty()) list += ",";
      list += Expression(argument);
    }
    std::shared_ptr<EngineAnswer> answer =
        context_->EvaluateStart("__quorvel.run(" + std::to_string(handle_) + ",[" + list + "])");
    // Null when the call could not be sent; otherwise the answer is not waited for here.
    if (!answer) return nullptr;
    auto* pending = new EngineValue(kPending, context_);
    pending->answer_ = std::move(answer);
    return pending;
  }

 private:
  // A pending answer becomes what the page's function gave (waiting for
  // it); anything else is what it is.
  Kind Resolve() {
    if (kind_ != kPending) return kind_;
    Json::Value answer;
    // Set before waiting, so a failed, thrown or unanswered call leaves kOther.
    kind_ = kOther;
    if (context_->Evaluated(answer_, &answer) && answer["object"].isBool() &&
        answer["object"].asBool() && answer["json"].isString()) {
      // E.g. {object:true,json:"{\"a\":1}"} gives kAnswer with text {"a":1}; {object:false} stays
      // kOther.
      kind_ = kAnswer;
      text_ = answer["json"].asString();
    }
    // Cleared so the page is waited for at most once per value.
    answer_ = nullptr;
    return kind_;
  }

  // A value handed to a page function, as the page's script.
  static std::string Expression(const CefRefPtr<CefV8Value>& value) {
    if (!value) return "undefined";
    if (auto* ours = dynamic_cast<EngineValue*>(value.get())) {
      ours->Resolve();
      if (ours->kind_ == kParsed || ours->kind_ == kAnswer) {
        return "JSON.parse(" + Literal(ours->text_) + ")";
      }
      // A handle cannot be handed back to the page as its function, so it goes as undefined.
      if (ours->kind_ == kFunction) return "undefined";
    }
    if (value->IsBool()) return value->GetBoolValue() ? "true" : "false";
    if (value->IsString()) return Literal(value->GetStringValue().ToString());
    return "undefined";
  }

  Kind kind_;
  CefRefPtr<EngineScriptContext> context_;
  std::string text_;
  const int handle_;
  std::shared_ptr<EngineAnswer> answer_;
  CEF_IMPLEMENT_REFCOUNTING(EngineValue);
};

}  // namespace

std::string EngineBridgeScript(const std::string& extension_source) {
  if (extension_source.empty()) return std::string();
  // The extension's native functions are the prelude's `call` and
  // `register`; its own declarations of them go.
  static const std::regex kNative("native function [A-Za-z_$][\\w$]*\\([^)]*\\);");
  // A declaration such as `native function register(a, b);` is cut, so the extension's calls reach
  // the prelude's `call` and `register` instead.
  return kPrelude + std::regex_replace(extension_source, kNative, "") + kEnd;
}

EngineScriptContext::EngineScriptContext(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                         std::shared_ptr<EnginePageCalls> calls, int id)
    : browser_(browser), frame_(frame), calls_(std::move(calls)), id_(id) {}

CefRefPtr<CefV8Value> EngineScriptContext::GetGlobal() {
  // A new value on each call; it holds this context.
  return new EngineValue(EngineValue::kGlobal, this);
}

std::shared_ptr<EngineAnswer> EngineScriptContext::EvaluateStart(const std::string& expression) {
  // After Drop, Start is never reached and the result is null, as for a call that could not be
  // sent.
  return calls_ ? calls_->Start(id_, expression) : nullptr;
}

bool EngineScriptContext::Evaluated(const std::shared_ptr<EngineAnswer>& answer,
                                    Json::Value* value) {
  // False after Drop, without waiting.
  return calls_ && calls_->Finish(answer, value);
}

void EngineScriptContext::EvaluateLater(const std::string& expression) {
  if (calls_) calls_->Send(id_, expression);
}

void EngineScriptContext::Drop() {
  // Clearing `calls_` is what stops every later evaluation reaching the page.
  calls_ = nullptr;
  browser_ = nullptr;
  frame_ = nullptr;
}

void EngineBindingCalled(CefRefPtr<EngineScriptContext> context, const std::string& payload) {
  Json::Value call;
  std::string error;
  // The payload must be an object with a string `n` and an array `a`, as the prelude's `native`
  // sends it.
  if (!ParseJson(payload, &call, &error) || !call.isObject() || !call["n"].isString() ||
      !call["a"].isArray()) {
    Log("engine: a page's bridge call that does not read: " + error);
    return;
  }
  CefRefPtr<CefV8Handler> handler = ExtensionHandler();
  // With no extension registered, the call is dropped without a log line.
  if (!handler) return;
  CefV8ValueList arguments;
  for (const Json::Value& argument : call["a"]) {
    // {s} becomes a string, {f} a handle whose function stays in the page, and anything else an
    // opaque value that reports not being an object.
    if (argument.isObject() && argument["s"].isString()) {
      arguments.push_back(new V8Value(CefString(argument["s"].asString())));
    } else if (argument.isObject() && argument["f"].isInt()) {
      arguments.push_back(
          new EngineValue(EngineValue::kFunction, context, std::string(), argument["f"].asInt()));
    } else {
      arguments.push_back(new EngineValue(EngineValue::kOther, context));
    }
  }
  std::string name = call["n"].asString();
  CefRefPtr<CefV8Value> result;
  CefString exception;
  bool handled;
  {
    // The context is current only for the handler's run, so values it builds resolve against this
    // page.
    ScopedScriptContext current(context);
    handled = handler->Execute(name, nullptr, arguments, result, exception);
  }
  Log("engine: page called " + name + " -> " + std::to_string(handled) +
      (exception.empty() ? std::string() : " (" + exception.ToString() + ")"));
  if (!exception.empty()) {
    // The prelude's `fail` throws from a timer, so the page sees it as an uncaught error, not in
    // the caller's try/catch.
    context->EvaluateLater("__quorvel.fail(" + Literal(exception.ToString()) + ")");
  }
}

}  // namespace standin
