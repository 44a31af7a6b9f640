#include "testing/cef_runtime/engine_page.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "testing/cef_runtime/engine_script.h"
#include "testing/cef_runtime/standin_runtime.h"

namespace standin {

namespace {

std::wstring Wide(const std::string& text) { return CefString(text).ToWString(); }
std::wstring Wide(const Json::Value& text) {
  return text.isString() ? Wide(text.asString()) : std::wstring();
}

// The runtime's modifier flags as the protocol's (Alt 1, Ctrl 2, Shift 8).
int Modifiers(uint32_t flags) {
  return ((flags & EVENTFLAG_ALT_DOWN) ? 1 : 0) | ((flags & EVENTFLAG_CONTROL_DOWN) ? 2 : 0) |
         ((flags & EVENTFLAG_SHIFT_DOWN) ? 8 : 0);
}

// The buttons held, as the protocol's bit field (left 1, right 2, middle 4).
int Buttons(uint32_t flags) {
  return ((flags & EVENTFLAG_LEFT_MOUSE_BUTTON) ? 1 : 0) |
         ((flags & EVENTFLAG_RIGHT_MOUSE_BUTTON) ? 2 : 0) |
         ((flags & EVENTFLAG_MIDDLE_MOUSE_BUTTON) ? 4 : 0);
}

const char* ButtonName(cef_mouse_button_type_t button) {
  switch (button) {
    case MBT_MIDDLE: return "middle";
    case MBT_RIGHT: return "right";
    default: return "left";
  }
}

Json::Value MouseParams(const char* type, int x, int y, uint32_t modifiers) {
  Json::Value params(Json::objectValue);
  params["type"] = type;
  params["x"] = x;
  params["y"] = y;
  params["modifiers"] = Modifiers(modifiers);
  params["buttons"] = Buttons(modifiers);
  return params;
}

// The engine tells of no title a page sets after its load (no target
// event comes for it): the page says so through a binding of its own.
constexpr char kTitleBinding[] = "__quorvelTitle";
constexpr char kTitleScript[] = R"JS((() => {
  const send = globalThis.__quorvelTitle;
  if (typeof send !== 'function' || window !== window.top) return;
  addEventListener('load', () => {
    let last = document.title;
    new MutationObserver(() => {
      if (document.title !== last) send(last = document.title);
    }).observe(document, {subtree: true, childList: true, characterData: true});
  }, {once: true});
})();
)JS";

// The engine may hand an address of another scheme (mailto: and the like)
// to the desktop as soon as its navigation starts: the page's own
// navigations there stop in the page and go to the launcher instead, in
// every frame. What slips past (a navigation the page cannot stop) is still
// reported, and the engine's handlers hand nothing on (engine_host.py).
constexpr char kSchemeBinding[] = "__quorvelScheme";
constexpr char kSchemeScript[] = R"JS((() => {
  const send = globalThis.__quorvelScheme;
  if (typeof send !== 'function' || !globalThis.navigation) return;
  navigation.addEventListener('navigate', (event) => {
    const url = event.destination.url;
    if (/^(https?|file|about|data|blob|javascript):/i.test(url) || !event.cancelable) return;
    event.preventDefault();
    send(url);
  });
})();
)JS";

// The engine's window.open returns the window it made, but the launcher
// may refuse it, and the runtime then makes none: the page gets null. A
// refused window is marked before it runs (its first document still is
// the page's origin's, so the page may look).
constexpr char kRefusedMark[] = "__quorvelRefused";
constexpr char kWindowScript[] = R"JS((() => {
  const open = window.open;
  window.open = function (...args) {
    const made = open.apply(this, args);
    try {
      if (made && made.__quorvelRefused === true) return null;
    } catch (e) {}
    return made;
  };
})();
)JS";

// How many of the browser's own navigations are remembered at most.
constexpr size_t kAskedKept = 8;

// The engine shows its own page for a failed load; the browser keeps the
// address it was asked for.
bool ErrorPage(const std::string& url) { return url.compare(0, 13, "chrome-error:") == 0; }

// Whether the engine loads `url` itself; an address of any other scheme
// is the launcher's to decide on.
bool EngineLoads(const std::string& url) {
  static const char* const kSchemes[] = {"http:", "https:", "file:", "about:",
                                         "data:", "blob:",  "javascript:"};
  for (const char* scheme : kSchemes) {
    if (url.size() >= std::strlen(scheme) &&
        _strnicmp(url.c_str(), scheme, std::strlen(scheme)) == 0) {
      return true;
    }
  }
  return false;
}

// Subframes the engine runs in processes of their own (another site's)
// attach to `session` waiting, so that they get the scheme script before
// their first document.
void AttachSubframes(const std::string& session) {
  Json::Value held(Json::objectValue);
  held["autoAttach"] = true;
  held["waitForDebuggerOnStart"] = true;
  held["flatten"] = true;
  held["filter"][0]["type"] = "iframe";
  EngineSend(session, "Target.setAutoAttach", held);
}

std::string Text(const Json::Value& value) { return value.isString() ? value.asString() : ""; }

// The address the launcher asked for, as the engine reports it (an address
// with no path gains a "/").
bool IsAskedAddress(const std::string& asked, const std::string& url) {
  return url == asked || url == asked + "/";
}

}  // namespace

cef_errorcode_t EngineErrorCode(const std::string& text) {
  static const struct {
    const char* text;
    cef_errorcode_t code;
  } kCodes[] = {
      {"net::ERR_NAME_NOT_RESOLVED", ERR_NAME_NOT_RESOLVED},
      {"net::ERR_CONNECTION_REFUSED", ERR_CONNECTION_REFUSED},
      {"net::ERR_TIMED_OUT", ERR_TIMED_OUT},
      {"net::ERR_ABORTED", ERR_ABORTED},
      {"net::ERR_INTERNET_DISCONNECTED", ERR_INTERNET_DISCONNECTED},
  };
  for (const auto& known : kCodes) {
    if (text == known.text) return known.code;
  }
  return ERR_FAILED;
}

EnginePage::EnginePage(EnginePageOwner* owner, const std::string& name, int width, int height)
    : owner_(owner),
      name_(name),
      alive_(std::make_shared<EnginePage*>(this)),
      width_(width > 0 && height > 0 ? width : 0),
      height_(width > 0 && height > 0 ? height : 0) {
  Open();
}

void EnginePage::Open() {
  Json::Value params(Json::objectValue);
  params["url"] = "about:blank";
  // A window each: a newer tab in the same window would hide this page,
  // and a hidden page paints no frames.
  params["newWindow"] = true;
  std::weak_ptr<EnginePage*> alive = alive_;
  EngineSend("", "Target.createTarget", params,
             [alive](const Json::Value& result, const std::string& error) {
               auto page = alive.lock();
               if (!page) {
                 // The browser closed first: the target goes too.
                 EngineCloseTarget(result["targetId"].isString() ? result["targetId"].asString()
                                                                 : std::string());
                 return;
               }
               if (!error.empty() || !result["targetId"].isString()) {
                 Log((*page)->name_ + " engine: no target (" + error + ")");
                 (*page)->owner_->EngineGone();
                 return;
               }
               (*page)->Attach(result["targetId"].asString());
             });
}

// The page's renderer does not answer (a script that never yields holds
// it): its target goes, and a new one takes its place with the launcher's
// last navigation. The browser stays the same for the launcher.
void EnginePage::Replace() {
  Log(name_ + " engine: the page does not answer; a new one takes its place");
  Forget();
  EngineCloseTarget(target_);
  // Replies still due to the old target are not this page's any more.
  alive_ = std::make_shared<EnginePage*>(this);
  target_.clear();
  session_.clear();
  calls_ = nullptr;
  ready_ = false;
  casting_ = false;
  committed_ = false;
  main_context_ = 0;
  launcher_pending_ = 0;
  overtaken_.clear();
  input_.clear();
  input_out_ = false;
  input_watched_ = false;
  windows_.clear();
  contexts_.clear();
  frame_urls_.clear();
  frame_numbers_.clear();
  owner_->EngineScriptContextGone(0);
  std::vector<std::pair<std::string, Json::Value>> waiting;
  if (!last_asked_.empty()) {
    Json::Value params(Json::objectValue);
    params["url"] = last_asked_;
    waiting.emplace_back("Page.navigate", params);
  }
  waiting.insert(waiting.end(), waiting_.begin(), waiting_.end());
  waiting_.swap(waiting);
  Open();
}

// Each of the launcher's navigations asks the page for a sign of life
// until it commits: a page that gives none within the bound holds its
// renderer (a script that never yields), and is replaced.
void EnginePage::Probe(int navigation) {
  auto answered = std::make_shared<bool>(false);
  std::weak_ptr<EnginePage*> alive = alive_;
  calls_->Ping([answered](const Json::Value&, const std::string&) { *answered = true; });
  RunOnUiLater(kPageAnswerBoundMs, [alive, answered, navigation] {
    auto page = alive.lock();
    if (!page || (*page)->navigations_ != navigation || (*page)->landed_ == navigation) return;
    if (*answered) {
      (*page)->Probe(navigation);
    } else {
      (*page)->Replace();
    }
  });
}


EnginePage::~EnginePage() {
  Forget();
  EngineCloseTarget(target_);
}

void EnginePage::Forget() {
  opened_.clear();
  if (!target_.empty()) EngineUnlisten(target_);
  if (!session_.empty()) EngineUnlisten(session_);
  while (!subframes_.empty()) Disown(subframes_.begin()->first);
}

void EnginePage::Attach(const std::string& target) {
  target_ = target;
  EngineListen(target_, [this](const EngineEvent& event) { OnTargetEvent(event); });
  Json::Value params(Json::objectValue);
  params["targetId"] = target_;
  params["flatten"] = true;
  std::weak_ptr<EnginePage*> alive = alive_;
  EngineSend("", "Target.attachToTarget", params,
             [alive](const Json::Value& result, const std::string& error) {
               auto page = alive.lock();
               if (!page) return;
               if (!error.empty() || !result["sessionId"].isString()) {
                 Log((*page)->name_ + " engine: not attached (" + error + ")");
                 (*page)->owner_->EngineGone();
                 return;
               }
               (*page)->Attached(result["sessionId"].asString());
             });
}

void EnginePage::Attached(const std::string& session) {
  session_ = session;
  calls_ = std::make_shared<EnginePageCalls>(name_, session_);
  Log(name_ + " engine: attached to " + target_);
  EngineListen(session_, [this](const EngineEvent& event) { OnEvent(event); });
  EngineSend(session_, "Page.enable", Json::Value());
  EngineSend(session_, "Network.enable", Json::Value());
  // Every document request stops until the launcher has had its say; the
  // browser's own navigations were asked about before they were sent.
  Json::Value documents(Json::objectValue);
  documents["patterns"][0]["urlPattern"] = "*";
  documents["patterns"][0]["resourceType"] = "Document";
  documents["patterns"][0]["requestStage"] = "Request";
  EngineSend(session_, "Fetch.enable", documents);
  // The late title and the bridge: a binding and a script in every new
  // document, both before the first navigation.
  AddPageScript(kTitleBinding, kTitleScript);
  AddPageScript(kSchemeBinding, kSchemeScript);
  AddPageScript(nullptr, kWindowScript);
  AttachSubframes(session_);
  std::string bridge = EngineBridgeScript(ExtensionSource());
  if (!bridge.empty()) AddPageScript(kEngineBinding, bridge);
  // The page's events are on once the engine has answered: a navigation
  // sent earlier can commit in a new renderer before they are.
  std::weak_ptr<EnginePage*> alive = alive_;
  EngineSend(session_, "Runtime.enable", Json::Value(),
             [alive](const Json::Value&, const std::string&) {
               auto page = alive.lock();
               if (page) (*page)->Ready();
             });
  // Where the page paints no background the launcher's shows through.
  Json::Value transparent(Json::objectValue);
  transparent["color"]["r"] = 0;
  transparent["color"]["g"] = 0;
  transparent["color"]["b"] = 0;
  transparent["color"]["a"] = 0;
  EngineSend(session_, "Emulation.setDefaultBackgroundColorOverride", transparent);
}

void EnginePage::AddPageScript(const char* binding, const std::string& source) {
  AddScript(session_, binding, source);
}

void EnginePage::AddScript(const std::string& session, const char* binding,
                           const std::string& source) {
  if (binding) {
    Json::Value name(Json::objectValue);
    name["name"] = binding;
    EngineSend(session, "Runtime.addBinding", name);
  }
  Json::Value script(Json::objectValue);
  script["source"] = source;
  EngineSend(session, "Page.addScriptToEvaluateOnNewDocument", script);
}

void EnginePage::Ready() {
  ready_ = true;
  int width = width_, height = height_;
  width_ = height_ = 0;
  Resize(width, height);
  AskViewSize();
  std::vector<std::pair<std::string, Json::Value>> waiting;
  waiting.swap(waiting_);
  for (auto& command : waiting) Send(command.first, command.second);
  NextInput();
}

// Moves coalesce while they wait; a page that takes nothing is not sent
// an unbounded backlog.
void EnginePage::Input(const char* method, const Json::Value& params) {
  constexpr size_t kInputKept = 256;
  const bool move = params["type"].asString() == "mouseMoved";
  if (move && !input_.empty() && input_.back().second["type"].asString() == "mouseMoved") {
    input_.back().second = params;
  } else {
    if (input_.size() >= kInputKept) input_.pop_front();
    input_.emplace_back(method, params);
  }
  NextInput();
}

void EnginePage::NextInput() {
  if (!ready_ || input_out_ || !windows_.empty() || input_.empty()) return;
  std::pair<std::string, Json::Value> next = std::move(input_.front());
  input_.pop_front();
  input_out_ = true;
  int sent = ++inputs_sent_;
  std::weak_ptr<EnginePage*> alive = alive_;
  EngineSend(session_, next.first, next.second,
             [alive, sent](const Json::Value&, const std::string&) {
               auto page = alive.lock();
               if (page) (*page)->InputTaken(sent);
             });
  WatchInput();
}

void EnginePage::InputTaken(int sent) {
  if (!input_out_ || sent != inputs_sent_) return;
  input_out_ = false;
  if (!opened_.empty()) {
    for (const std::string& url : opened_) {
      Log(name_ + " engine: a window the engine did not open is dropped: " + url);
    }
    opened_.clear();
  }
  NextInput();
}

// A page whose script never yields takes no input: the next goes after
// the bound all the same.
void EnginePage::WatchInput() {
  if (input_watched_) return;
  input_watched_ = true;
  std::weak_ptr<EnginePage*> alive = alive_;
  int sent = inputs_sent_;
  RunOnUiLater(kPageAnswerBoundMs, [alive, sent] {
    auto page = alive.lock();
    if (!page) return;
    EnginePage* self = *page;
    self->input_watched_ = false;
    if (!self->input_out_) return;
    if (self->inputs_sent_ == sent) {
      self->InputTaken(sent);
    } else {
      self->WatchInput();
    }
  });
}

// The view may have had no size when the browser was made; the launcher
// is asked again, as the runtime does, before a page is shown.
void EnginePage::AskViewSize() {
  int width = 0, height = 0;
  if (owner_->EngineViewSize(&width, &height)) Resize(width, height);
}

void EnginePage::Send(const std::string& method, const Json::Value& params, EngineReply reply) {
  if (!ready_) {
    // Only navigations and input wait; their replies matter to no one.
    waiting_.emplace_back(method, params);
    return;
  }
  if (method == "Page.navigate") {
    std::weak_ptr<EnginePage*> alive = alive_;
    std::wstring url = Wide(params["url"]);
    status_ = 0;
    failed_ = false;
    int navigation = ++navigations_;
    launcher_pending_ = navigation;
    launcher_loader_.clear();
    asked_.push_back(params["url"].asString());
    if (asked_.size() > kAskedKept) asked_.pop_front();
    EngineSend(session_, method, params,
               [alive, url, navigation](const Json::Value& result, const std::string& error) {
                 auto page = alive.lock();
                 if (!page) return;
                 EnginePage* self = *page;
                 std::string text = !error.empty() ? error
                                    : result["errorText"].isString() ? result["errorText"].asString()
                                                                    : std::string();
                 Log(self->name_ + " engine: the navigation to " + Utf8(url) + " answered" +
                     (text.empty() ? std::string() : ": " + text));
                 // Its response came: it commits next, under this loader
                 // (none within the document or for a download).
                 if (self->launcher_pending_ == navigation) {
                   self->launcher_loader_ = Text(result["loaderId"]);
                   // The commit may have come first.
                   if (!text.empty() || self->launcher_loader_.empty() ||
                       self->launcher_loader_ == self->committed_loader_ ||
                       result["isDownload"].asBool()) {
                     self->launcher_pending_ = 0;
                   }
                 }
                 if (text.empty()) return;
                 // A load cut short by a newer one fails alone: the newer
                 // one still ends.
                 if ((*page)->navigations_ == navigation) (*page)->failed_ = true;
                 (*page)->owner_->EngineLoadError(url, EngineErrorCode(text));
               });
    return;
  }
  EngineSend(session_, method, params, std::move(reply));
}

void EnginePage::Navigate(const std::wstring& url) {
  Json::Value params(Json::objectValue);
  params["url"] = Utf8(url);
  blank_asked_ = url == L"about:blank";
  last_asked_ = params["url"].asString();
  bool probe = ready_;
  Send("Page.navigate", params);
  if (probe) Probe(navigations_);
}

void EnginePage::Resize(int width, int height) {
  if (width <= 0 || height <= 0 || (width == width_ && height == height_)) return;
  width_ = width;
  height_ = height;
  if (!ready_) return;
  // The cast keeps the size it started with; it sends frames only as the
  // page paints, which the new size makes it do.
  if (casting_) Send("Page.stopScreencast", Json::Value());
  casting_ = false;
  Screencast();
  Json::Value metrics(Json::objectValue);
  metrics["width"] = width;
  metrics["height"] = height;
  metrics["deviceScaleFactor"] = 1;
  metrics["mobile"] = false;
  Send("Emulation.setDeviceMetricsOverride", metrics);
  Capture();
}

void EnginePage::Show(bool shown) {
  bool was_shown = shown_;
  shown_ = shown;
  Screencast();
  if (shown && !was_shown) Capture();
}

// Casts frames of the view's size while shown; restarted after a resize.
// An empty view gets none.
void EnginePage::Screencast() {
  if (!ready_ || width_ <= 0 || height_ <= 0) return;
  if (!shown_) {
    if (casting_) Send("Page.stopScreencast", Json::Value());
    casting_ = false;
    return;
  }
  if (casting_) return;
  Json::Value params(Json::objectValue);
  params["format"] = "png";
  params["maxWidth"] = width_;
  params["maxHeight"] = height_;
  params["everyNthFrame"] = 1;
  Send("Page.startScreencast", params);
  casting_ = true;
}

void EnginePage::MouseClick(int x, int y, uint32_t modifiers, cef_mouse_button_type_t button,
                            bool up, int click_count) {
  Json::Value params = MouseParams(up ? "mouseReleased" : "mousePressed", x, y, modifiers);
  params["button"] = ButtonName(button);
  params["clickCount"] = click_count;
  Input("Input.dispatchMouseEvent", params);
}

void EnginePage::MouseMove(int x, int y, uint32_t modifiers) {
  Json::Value params = MouseParams("mouseMoved", x, y, modifiers);
  int buttons = Buttons(modifiers);
  params["button"] = (buttons & 1) ? "left" : (buttons & 2) ? "right" : (buttons & 4) ? "middle"
                                                                                       : "none";
  Input("Input.dispatchMouseEvent", params);
}

void EnginePage::MouseWheel(int x, int y, uint32_t modifiers, int delta_x, int delta_y) {
  Json::Value params = MouseParams("mouseWheel", x, y, modifiers);
  // The runtime's wheel counts up as positive; the protocol scrolls down.
  params["deltaX"] = -delta_x;
  params["deltaY"] = -delta_y;
  Input("Input.dispatchMouseEvent", params);
}

void EnginePage::Key(const CefKeyEvent& event) {
  Json::Value params(Json::objectValue);
  params["modifiers"] = Modifiers(event.modifiers);
  params["windowsVirtualKeyCode"] = event.windows_key_code;
  params["nativeVirtualKeyCode"] = event.native_key_code;
  params["isSystemKey"] = event.is_system_key != 0;
  switch (event.type) {
    case KEYEVENT_KEYUP: params["type"] = "keyUp"; break;
    case KEYEVENT_CHAR: {
      params["type"] = "char";
      wchar_t typed[2] = {static_cast<wchar_t>(event.character ? event.character
                                                               : event.windows_key_code),
                          0};
      params["text"] = Utf8(std::wstring(typed));
      params["unmodifiedText"] = params["text"];
      break;
    }
    default: params["type"] = "rawKeyDown"; break;
  }
  Input("Input.dispatchKeyEvent", params);
}

void EnginePage::OnEvent(const EngineEvent& event) {
  if (event.method == kEngineGone) {
    Forget();
    target_.clear();
    session_.clear();
    owner_->EngineGone();  // may drop this page
    return;
  }
  if (event.method == "Page.screencastFrame") {
    // Frames cast before the last resize took are dropped: the view has
    // the size the browser was given.
    if (event.frame && shown_ && event.frame->width == width_ && event.frame->height == height_) {
      ++casts_shown_;
      owner_->EnginePaint(event.frame);
    } else if (event.frame) {
      Log(name_ + " engine: a " + std::to_string(event.frame->width) + "x" +
          std::to_string(event.frame->height) + " frame dropped");
    }
    return;
  }
  OnPageEvent(event.method, event.params);
}

void EnginePage::OnPageEvent(const std::string& method, const Json::Value& params) {
  FrameEvent(session_, method, params);
  // The main frame's id is its target's.
  bool main_frame = params["frameId"].isString() && params["frameId"].asString() == target_;
  if (method == "Page.frameNavigated" && params["frame"].isObject() &&
             !params["frame"].isMember("parentId")) {
    std::string url = Text(params["frame"]["url"]);
    // The blank page every target starts on is not a load of the browser's.
    if (url == "about:blank" && !blank_asked_) return;
    committed_ = true;
    // A commit after the launcher's: what the page before it started has
    // had its request by now.
    if (launcher_pending_ == 0) overtaken_.clear();
    landed_ = navigations_;
    committed_loader_ = Text(params["frame"]["loaderId"]);
    if (!launcher_loader_.empty() && committed_loader_ == launcher_loader_) {
      launcher_pending_ = 0;
    }
    // The engine's own page for a failed load (also when it retries one).
    if (ErrorPage(url)) {
      failed_ = true;
      return;
    }
    // A page came: an error page an older load left before it is past.
    failed_ = false;
    owner_->EngineLoading(true);
    owner_->EngineAddress(Wide(params["frame"]["url"]));
    owner_->EngineLoadStart();
  } else if (method == "Page.frameRequestedNavigation" && main_frame && launcher_pending_ != 0 &&
             params["url"].isString()) {
    page_requested_.push_back(params["url"].asString());
    if (page_requested_.size() > kAskedKept) page_requested_.pop_front();
  } else if (method == "Page.frameStartedNavigating" && main_frame && launcher_pending_ != 0 &&
             !launcher_loader_.empty() && Text(params["loaderId"]) != launcher_loader_) {
    // Started after the launcher's request went out, so not the launcher's:
    // the page's document may start one while the launcher's commits, and
    // its request may come only after that commit.
    overtaken_.insert(Text(params["loaderId"]));
  } else if (method == "Page.navigatedWithinDocument" && main_frame) {
    owner_->EngineAddress(Wide(params["url"]));
  } else if (method == "Network.responseReceived" && main_frame &&
             params["type"].isString() && params["type"].asString() == "Document" &&
             params["response"]["status"].isNumeric()) {
    status_ = params["response"]["status"].asInt();
  } else if (method == "Page.frameStoppedLoading" && main_frame && committed_) {
    committed_ = false;
    // The engine tells of no title the page sets while it loads: asked for
    // here, it comes before the end, as in the runtime.
    Json::Value target(Json::objectValue);
    target["targetId"] = target_;
    std::weak_ptr<EnginePage*> alive = alive_;
    EngineSend("", "Target.getTargetInfo", target,
               [alive](const Json::Value& result, const std::string&) {
                 auto page = alive.lock();
                 if (!page) return;
                 (*page)->TitleFrom(result["targetInfo"]);
                 (*page)->LoadStopped();
               });
  } else if (method == "Runtime.executionContextCreated") {
    const Json::Value& context = params["context"];
    const Json::Value& about = context["auxData"];
    if (context["id"].isInt() && about["isDefault"].isBool() && about["isDefault"].asBool() &&
        about["frameId"].isString() && about["frameId"].asString() == target_) {
      main_context_ = context["id"].asInt();
      owner_->EngineScriptContextCreated(main_context_);
    }
  } else if (method == "Runtime.executionContextDestroyed" &&
             params["executionContextId"].isInt()) {
    owner_->EngineScriptContextGone(params["executionContextId"].asInt());
  } else if (method == "Runtime.executionContextsCleared") {
    owner_->EngineScriptContextGone(0);
  } else if (method == "Runtime.bindingCalled" && params["name"].isString() &&
             params["name"].asString() == kEngineBinding && params["payload"].isString() &&
             params["executionContextId"].isInt()) {
    owner_->EngineBindingCalled(params["executionContextId"].asInt(),
                                params["payload"].asString());
  } else if (method == "Runtime.bindingCalled" && params["name"].isString() &&
             params["name"].asString() == kTitleBinding && params["payload"].isString() &&
             params["executionContextId"].isInt() &&
             params["executionContextId"].asInt() == main_context_) {
    NewTitle(Wide(params["payload"]));
  } else if (method == "Fetch.requestPaused") {
    Paused(params);
  } else if (method == "Target.attachedToTarget") {
    Adopt(params);
  } else if (method == "Target.detachedFromTarget" && params["sessionId"].isString()) {
    Disown(params["sessionId"].asString());
  } else if (method == "Page.windowOpen") {
    Opening(params);
  } else if (method == "Page.javascriptDialogOpening") {
    Dialog(session_, params);
  } else if (method == "Runtime.exceptionThrown") {
    const Json::Value& details = params["exceptionDetails"];
    const Json::Value& thrown = details["exception"]["description"];
    std::string text = details["text"].isString() ? details["text"].asString() : "?";
    if (thrown.isString()) text += " " + thrown.asString().substr(0, thrown.asString().find('\n'));
    Log(name_ + " engine: page script threw: " + text);
  } else if (method == "Inspector.targetCrashed") {
    Log(name_ + " engine: page crashed");
  }
}

// Dismissed at once: the page goes on (a confirm says no, a prompt gives
// null) and its load still ends. The question whether the page may be left
// is the browser's to answer: the navigation waits for it.
void EnginePage::Dialog(const std::string& session, const Json::Value& params) {
  std::string type = Text(params["type"]);
  if (type == "beforeunload") {
    owner_->EngineBeforeUnload(Wide(params["message"]), [session](bool leave) {
      Json::Value answer(Json::objectValue);
      answer["accept"] = leave;
      EngineSend(session, "Page.handleJavaScriptDialog", answer);
    });
    return;
  }
  Json::Value dismiss(Json::objectValue);
  dismiss["accept"] = false;
  EngineSend(session, "Page.handleJavaScriptDialog", dismiss);
  owner_->EngineDialog(type == "confirm"  ? JSDIALOGTYPE_CONFIRM
                       : type == "prompt" ? JSDIALOGTYPE_PROMPT
                                          : JSDIALOGTYPE_ALERT,
                       Wide(params["message"]));
}

// The frames' script contexts and addresses, and their navigations to
// other schemes: the page's script reports those it stopped through its
// binding (taken only from a default context of one of this page's
// frames), the engine those the page could not stop.
void EnginePage::FrameEvent(const std::string& session, const std::string& method,
                            const Json::Value& params) {
  if (method == "Runtime.executionContextCreated") {
    const Json::Value& context = params["context"];
    const Json::Value& about = context["auxData"];
    if (context["id"].isInt() && about["isDefault"].isBool() && about["isDefault"].asBool() &&
        about["frameId"].isString()) {
      contexts_[{session, context["id"].asInt()}] = about["frameId"].asString();
    }
  } else if (method == "Runtime.executionContextDestroyed" &&
             params["executionContextId"].isInt()) {
    contexts_.erase({session, params["executionContextId"].asInt()});
  } else if (method == "Runtime.executionContextsCleared") {
    contexts_.erase(contexts_.lower_bound({session, INT_MIN}),
                    contexts_.upper_bound({session, INT_MAX}));
  } else if (method == "Runtime.bindingCalled" && Text(params["name"]) == kSchemeBinding &&
             params["payload"].isString() && params["executionContextId"].isInt()) {
    auto context = contexts_.find({session, params["executionContextId"].asInt()});
    if (context != contexts_.end() && !EngineLoads(params["payload"].asString())) {
      OtherScheme(params["payload"].asString(), context->second);
    }
  } else if (method == "Page.frameRequestedNavigation" && params["url"].isString() &&
             params["frameId"].isString() && !EngineLoads(params["url"].asString())) {
    OtherScheme(params["url"].asString(), params["frameId"].asString());
  } else if (method == "Page.frameNavigated" && params["frame"].isObject() &&
             params["frame"]["id"].isString() &&
             params["frame"]["id"].asString() != target_) {
    frame_urls_[params["frame"]["id"].asString()] = Text(params["frame"]["url"]);
  } else if (method == "Page.frameDetached" && params["frameId"].isString() &&
             Text(params["reason"]) != "swap") {
    frame_urls_.erase(params["frameId"].asString());
    frame_numbers_.erase(params["frameId"].asString());
  }
}

void EnginePage::LoadStopped() {
  if (!failed_) owner_->EngineLoadEnd(status_);
  failed_ = false;
  owner_->EngineLoading(false);
  AskViewSize();
  Capture();
}

// The cast sends frames only as the page paints: a page painted before it
// started, or while hidden, would not be seen. One screenshot shows it.
// The engine now and then draws a screenshot at a new size around the old
// layout, and on a busy machine one can come after frames the cast drew
// since: shown then, it would stay. So it shows only while the cast has
// shown nothing since it was asked; the cast, live, shows what follows.
void EnginePage::Capture() {
  if (!ready_ || !shown_ || width_ <= 0 || height_ <= 0) return;
  std::weak_ptr<EnginePage*> alive = alive_;
  int capture = ++captures_;
  int casts = casts_shown_;
  Json::Value params(Json::objectValue);
  params["format"] = "png";
  Send("Page.captureScreenshot", params,
       [alive, capture, casts](const Json::Value& result, const std::string&) {
         auto page = alive.lock();
         if (!page || !result["data"].isString()) return;
         std::shared_ptr<const EngineFrame> frame = DecodeEngineFrame(result["data"].asString());
         if (!frame) return;
         std::string screenshot = (*page)->name_ + " engine: a " +
                                  std::to_string(frame->width) + "x" +
                                  std::to_string(frame->height) + " screenshot ";
         auto show = [alive, capture, casts, frame, screenshot] {
           auto page = alive.lock();
           if (!page) return;
           EnginePage* self = *page;
           if (self->casts_shown_ != casts) {
             Log(screenshot + "overtaken by the cast");
           } else if (self->captures_ != capture || !self->shown_ ||
                      frame->width != self->width_ || frame->height != self->height_) {
             Log(screenshot + "dropped");
           } else {
             Log(screenshot + "shown");
             self->owner_->EnginePaint(frame);
           }
         };
         if (CurrentOptions().slow_screenshots) {
           Log(screenshot + "held");
           RunOnUiLater(3000, show);
         } else {
           show();
         }
       });
}

void EnginePage::TitleFrom(const Json::Value& info) {
  if (!info.isObject()) return;
  std::wstring title = Wide(info["title"]);
  std::string url = Text(info["url"]);
  // The blank page the target starts on is not the browser's.
  if (ErrorPage(url) || url == "about:blank") return;
  NewTitle(title);
}

void EnginePage::NewTitle(const std::wstring& title) {
  if (title == title_) return;
  title_ = title;
  owner_->EngineTitle(title);
}

// A document request the engine holds: the launcher decides on the page's
// own navigations of the main frame, and on every redirect of one.
void EnginePage::Paused(const Json::Value& params) {
  if (!params["requestId"].isString()) return;
  const Json::Value& request = params["request"];
  std::string url = Text(request["url"]);
  std::string method = request["method"].isString() ? request["method"].asString() : "GET";
  bool main = params["frameId"].isString() && params["frameId"].asString() == target_;
  bool redirect = params["redirectedRequestId"].isString();
  std::string session = session_;
  bool cancel = false;
  const bool asked = main && !redirect && TakeAsked(url);
  const std::string loader = Text(params["networkId"]);
  // The launcher's request came: any other of the main frame from now
  // until its commit is the page's (one its document started as the
  // launcher's was about to commit, which the engine lets through).
  if (asked && launcher_pending_ != 0 && IsAskedAddress(last_asked_, url)) {
    launcher_loader_ = loader;
  }
  bool gives_way = false;
  if (main && !redirect && !asked) {
    auto requested = std::find(page_requested_.begin(), page_requested_.end(), url);
    const bool page_own = requested != page_requested_.end();
    if (page_own) page_requested_.erase(requested);
    gives_way = overtaken_.erase(loader) != 0 ||
                (launcher_pending_ != 0 && (page_own || !launcher_loader_.empty()));
  }
  if (gives_way) {
    // The launcher's navigation wins: a page that starts one of its own on
    // every load would otherwise cut it short now and then.
    Log(name_ + " engine: the page's own navigation to " + url +
        " gives way to the launcher's");
    Json::Value answer(Json::objectValue);
    answer["requestId"] = params["requestId"];
    answer["errorReason"] = "Aborted";
    EngineSend(session, "Fetch.failRequest", answer);
    return;
  }
  if (main && !asked) {
    std::weak_ptr<EnginePage*> alive = alive_;
    cancel = owner_->EngineBeforeBrowse(Wide(request["url"]), method, redirect, EngineFrameRef());
    if (!alive.lock()) return;  // the browser closed: its target goes with it
  }
  Json::Value answer(Json::objectValue);
  answer["requestId"] = params["requestId"];
  if (cancel) {
    answer["errorReason"] = "Aborted";
    EngineSend(session, "Fetch.failRequest", answer);
    // A refused redirect of the browser's own load shows no error page
    // whose end would end the loading.
    if (redirect) owner_->EngineLoading(false);
  } else {
    EngineSend(session, "Fetch.continueRequest", answer);
  }
}

// Whether `url` is the request of one of the browser's own navigations
// (the engine may add the root path); that one and older ones are done.
bool EnginePage::TakeAsked(const std::string& url) {
  for (auto it = asked_.begin(); it != asked_.end(); ++it) {
    if (IsAskedAddress(*it, url)) {
      asked_.erase(asked_.begin(), it + 1);
      return true;
    }
  }
  return false;
}

// The page asked for an address of a scheme no page loads (mailto: and
// the like): the launcher is asked as the runtime asks, first whether to
// browse there, then whether the system may handle it. The engine hands
// nothing to the system itself.
void EnginePage::OtherScheme(const std::string& url, const std::string& frame) {
  if (owner_->EngineBeforeBrowse(Wide(url), "GET", false, FrameRef(frame))) return;
  owner_->EngineProtocol(Wide(url));
}

EngineFrameRef EnginePage::FrameRef(const std::string& frame) {
  EngineFrameRef ref;
  if (frame == target_) return ref;
  int& number = frame_numbers_[frame];
  if (number == 0) number = ++last_frame_number_;
  ref.number = number;
  auto url = frame_urls_.find(frame);
  if (url != frame_urls_.end()) ref.url = Wide(url->second);
  return ref;
}

// A subframe of another site, in a process of its own, attached to this
// page's session (or to a subframe's) and waiting: its session gets the
// scheme script and binding and is listened to, then it runs. A window it
// opens is told of by its own target.
void EnginePage::Adopt(const Json::Value& params) {
  const Json::Value& info = params["targetInfo"];
  std::string session = Text(params["sessionId"]);
  if (!info.isObject() || session.empty()) return;
  std::string target = Text(info["targetId"]);
  if (!target.empty() && Text(info["type"]) == "iframe") {
    Log(name_ + " engine: attached to subframe " + target);
    subframes_[session] = target;
    std::weak_ptr<EnginePage*> alive = alive_;
    EngineListen(session, [alive, session](const EngineEvent& event) {
      auto page = alive.lock();
      if (page) (*page)->OnSubframeEvent(session, event);
    });
    EngineListen(target, [alive, target](const EngineEvent& event) {
      auto page = alive.lock();
      if (!page || !event.params["targetInfo"].isObject() ||
          Text(event.params["targetInfo"]["targetId"]) == target) {
        return;
      }
      if (event.method == "Target.targetCreated") {
        (*page)->Made(event.params["targetInfo"]);
      } else if (event.method == "Target.attachedToTarget") {
        (*page)->Held(event.params);
      }
    });
    EngineSend(session, "Page.enable", Json::Value());
    AddScript(session, kSchemeBinding, kSchemeScript);
    AddScript(session, nullptr, kWindowScript);
    EngineSend(session, "Runtime.enable", Json::Value());
    AttachSubframes(session);
  }
  EngineSend(session, "Runtime.runIfWaitingForDebugger", Json::Value());
}

void EnginePage::Disown(const std::string& session) {
  auto subframe = subframes_.find(session);
  if (subframe == subframes_.end()) return;
  EngineUnlisten(session);
  EngineUnlisten(subframe->second);
  subframes_.erase(subframe);
  contexts_.erase(contexts_.lower_bound({session, INT_MIN}),
                  contexts_.upper_bound({session, INT_MAX}));
}

void EnginePage::OnSubframeEvent(const std::string& session, const EngineEvent& event) {
  // The page's own session tells of the engine's end.
  if (event.method == kEngineGone) return;
  FrameEvent(session, event.method, event.params);
  if (event.method == "Target.attachedToTarget") {
    Adopt(event.params);
  } else if (event.method == "Target.detachedFromTarget") {
    Disown(Text(event.params["sessionId"]));
  } else if (event.method == "Page.windowOpen") {
    Opening(event.params);
  } else if (event.method == "Page.javascriptDialogOpening") {
    Dialog(session, event.params);
  }
}

// A window the page asks for. The engine blocks one asked for without a
// gesture: no window comes for it, and its address must not name the
// window of a later click.
void EnginePage::Opening(const Json::Value& params) {
  if (!params["userGesture"].isBool() || !params["userGesture"].asBool()) {
    Log(name_ + " engine: a window opened without a gesture is blocked: " + Text(params["url"]));
    return;
  }
  opened_.push_back(Text(params["url"]));
}

// A window the engine makes for the page: the address the page asked for
// it is its (the engine names none before the window runs), and the page
// takes no input until it is closed.
void EnginePage::Made(const Json::Value& info) {
  std::string target = Text(info["targetId"]);
  if (target.empty() || windows_.count(target)) return;
  std::string url = Text(info["url"]);
  if (!opened_.empty()) {
    url = opened_.front();
    opened_.pop_front();
  }
  windows_[target] = url;
  // One that never runs (its target went at once) does not keep the
  // page's input back: a held one is closed within the bound.
  std::weak_ptr<EnginePage*> alive = alive_;
  RunOnUiLater(2 * kPageAnswerBoundMs, [alive, target] {
    auto page = alive.lock();
    if (page) (*page)->WindowClosed(target);
  });
}

// A window the page opened, held by the engine before its first request:
// the launcher decides on its address, and the window itself goes without
// ever loading it (the launcher has no place for one). The page's
// window.open returns only once the window runs: it runs with every
// request of its own failed, and is closed.
void EnginePage::Held(const Json::Value& params) {
  const Json::Value& info = params["targetInfo"];
  std::string target = Text(info["targetId"]);
  std::string session = Text(params["sessionId"]);
  if (target.empty() || session.empty()) return;
  Made(info);
  std::string url = windows_[target];
  // A window opened without an address.
  if (url == "about:blank") url.clear();
  if (!owner_->EnginePopup(Wide(url))) {
    Json::Value mark(Json::objectValue);
    mark["expression"] = std::string("globalThis.") + kRefusedMark + " = true";
    EngineSend(session, "Runtime.evaluate", mark);
  }
  // The engine answers the first only once the window runs; the page's
  // window.open returns once the window has started to, so it is closed
  // then (or after the bound, when the engine does not say).
  Json::Value all(Json::objectValue);
  all["patterns"][0]["urlPattern"] = "*";
  std::string closed = name_ + " engine: pop-up closed before it loaded: " + url;
  std::weak_ptr<EnginePage*> alive = alive_;
  auto close = [alive, target, session, closed, done = std::make_shared<bool>(false)] {
    if (*done) return;
    *done = true;
    Log(closed);
    EngineUnlisten(session);
    EngineCloseTarget(target);
    auto page = alive.lock();
    if (page) (*page)->WindowClosed(target);
  };
  // Each request of the window fails before it is sent, and the window
  // goes once its first has: a request still held when its window goes is
  // let through by the engine, and a window whose first request is held
  // may not be said to run.
  EngineListen(session, [session, close](const EngineEvent& event) {
    if (event.method != "Fetch.requestPaused" || !event.params["requestId"].isString()) return;
    Json::Value answer(Json::objectValue);
    answer["requestId"] = event.params["requestId"];
    answer["errorReason"] = "BlockedByClient";
    EngineSend(session, "Fetch.failRequest", answer,
               [close](const Json::Value&, const std::string&) { close(); });
  });
  // The window runs only once the engine holds its requests: the engine
  // may set that up after it has taken a command sent behind it. A window
  // with no web address sends no request: it goes once it runs.
  const bool blank =
      _strnicmp(url.c_str(), "http:", 5) != 0 && _strnicmp(url.c_str(), "https:", 6) != 0;
  EngineSend(session, "Fetch.enable", all,
             [session, close, blank](const Json::Value&, const std::string& error) {
               if (!error.empty()) {
                 close();
                 return;
               }
               EngineSend(session, "Runtime.runIfWaitingForDebugger", Json::Value(),
                          [close, blank](const Json::Value&, const std::string&) {
                            if (blank) close();
                          });
             });
  RunOnUiLater(kPageAnswerBoundMs, close);
}

// The window opened in front of the page, which then paints no frames
// and takes no input; its closing does not always bring the page back.
void EnginePage::WindowClosed(const std::string& target) {
  if (!windows_.erase(target) || !windows_.empty()) return;
  Json::Value page(Json::objectValue);
  page["targetId"] = target_;
  std::weak_ptr<EnginePage*> alive = alive_;
  EngineSend("", "Target.activateTarget", page, [alive](const Json::Value&, const std::string&) {
    auto page = alive.lock();
    if (page) (*page)->NextInput();
  });
}

void EnginePage::OnTargetEvent(const EngineEvent& event) {
  const Json::Value& info = event.params["targetInfo"];
  if (!info.isObject()) return;
  std::string target = Text(info["targetId"]);
  if (event.method == "Target.targetCreated" && target != target_) {
    Made(info);
  } else if (event.method == "Target.attachedToTarget" && target != target_) {
    Held(event.params);
  } else if (event.method == "Target.targetInfoChanged" && target == target_) {
    TitleFrom(info);
  }
}

}  // namespace standin
