// The application object in a render process: the page script extension
// and the bridge's render half, with this test playing the page (its
// values, contexts, frames) and the stand-in runtime making the process
// messages.

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/file/path_util.h"
#include "browser/browser_test_support.h"
#include "browser/page_script.h"
#include "browser/cef_js_handler.h"
#include "browser/cef_manager.h"
#include "browser/client_app.h"
#include "browser/process_messages.h"
#include "browser/runtime/cef_runtime.h"
#include "testing/cef_runtime/standin_api.h"

namespace {

using browser_test::StandinEntry;

using browser_test::GlobalWithJson;
using browser_test::PageValue;

// Declared ahead because PageContext and PageFrame keep PageBrowser pointers; their GetBrowser
// bodies are defined after PageBrowser is complete.
class PageBrowser;

// A script context that reads its frame through a pointer into PageBrowser and counts how often it
// is entered and left.
class PageContext : public CefV8Context {
 public:
  PageContext(PageBrowser* browser, CefRefPtr<CefFrame>* frame) : browser_(browser), frame_(frame) {}
  CefRefPtr<CefBrowser> GetBrowser() override;
  CefRefPtr<CefFrame> GetFrame() override { return *frame_; }
  CefRefPtr<CefV8Value> GetGlobal() override { return global_; }
  // Returns true because the incremented count is nonzero; tests compare entered with exited to
  // check that a callback ran inside a balanced Enter/Exit pair.
  bool Enter() override { return ++entered; }
  bool Exit() override { return ++exited; }
  // Identity comparison, so only the very same context object matches; this is how a release of
  // one context can be told apart from the other frame's.
  bool IsSame(CefRefPtr<CefV8Context> other) override { return other.get() == this; }

  int entered = 0;
  int exited = 0;

 private:
  PageBrowser* browser_;
  // Points at PageBrowser::main_frame or child_frame and is read on each GetFrame call, so the
  // frame assigned after this context was built is seen; valid only while that PageBrowser lives.
  CefRefPtr<CefFrame>* frame_;
  // Each context gets its own global object from GlobalWithJson, so the main and child frames do
  // not share globals.
  CefRefPtr<PageValue> global_ = GlobalWithJson();
  CEF_IMPLEMENT_REFCOUNTING(PageContext);
};

// A frame with a fixed id, main flag and context; navigation does nothing and its URL is empty.
class PageFrame : public CefFrame {
 public:
  PageFrame(PageBrowser* browser, int64_t id, bool main, CefRefPtr<CefV8Context> context)
      : browser_(browser), id_(id), main_(main), context_(context) {}
  void LoadURL(const CefString&) override {}
  CefString GetURL() override { return CefString(); }
  bool IsMain() override { return main_; }
  int64_t GetIdentifier() override { return id_; }
  CefRefPtr<CefBrowser> GetBrowser() override;
  CefRefPtr<CefV8Context> GetV8Context() override { return context_; }

 private:
  PageBrowser* browser_;
  int64_t id_;
  bool main_;
  CefRefPtr<CefV8Context> context_;
  CEF_IMPLEMENT_REFCOUNTING(PageFrame);
};

// A browser with a main frame (id 5) and a child frame (id 6), each with its
// own context; records what it sends.
class PageBrowser : public CefBrowser {
 public:
  // Contexts come first, holding pointers to the still-null frame fields; the frames are then
  // built with those contexts and fill the fields. Frames and contexts keep raw browser pointers,
  // so they hold no reference back to the browser.
  PageBrowser() {
    main_context = new PageContext(this, &main_frame);
    child_context = new PageContext(this, &child_frame);
    main_frame = new PageFrame(this, 5, true, main_context);
    child_frame = new PageFrame(this, 6, false, child_context);
  }
  CefRefPtr<CefBrowserHost> GetHost() override { return nullptr; }
  int GetIdentifier() override { return 1; }
  bool IsSame(CefRefPtr<CefBrowser> other) override { return other.get() == this; }
  void Reload() override {}
  CefRefPtr<CefFrame> GetMainFrame() override { return main_frame; }
  CefRefPtr<CefFrame> GetFrame(int64_t id) override {
    // Any other id, including -1, gives null, so a lookup of -1 never reaches a frame here.
    return id == 5 ? main_frame : id == 6 ? child_frame : nullptr;
  }
  // Every message must go to the browser process; each one is kept in order until Sent() drains
  // it.
  bool SendProcessMessage(cef_process_id_t target, CefRefPtr<CefProcessMessage> message) override {
    EXPECT_EQ(PID_BROWSER, target);
    sent.push_back(message);
    return true;
  }

  CefRefPtr<CefFrame> main_frame;
  CefRefPtr<CefFrame> child_frame;
  CefRefPtr<PageContext> main_context;
  CefRefPtr<PageContext> child_context;
  std::vector<CefRefPtr<CefProcessMessage>> sent;

 private:
  CEF_IMPLEMENT_REFCOUNTING(PageBrowser);
};

CefRefPtr<CefBrowser> PageContext::GetBrowser() { return browser_; }
CefRefPtr<CefBrowser> PageFrame::GetBrowser() { return browser_; }

// A failed creation fails the test but still returns the null message, so the caller goes on.
CefRefPtr<CefProcessMessage> Message(const char* name) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
  EXPECT_TRUE(message);
  return message;
}

// "CallCppFunction getInfo {} 0": a sent message's name and arguments.
std::string Describe(CefRefPtr<CefProcessMessage> message) {
  CefRefPtr<CefListValue> a = message->GetArgumentList();
  std::string name = message->GetName().ToString();
  // Arguments are name, JSON text and call id, e.g. "CallCppFunction ping {} 1" for the second
  // page call.
  if (name == comp::kMsgCallCppFunction) {
    return name + " " + a->GetString(0).ToString() + " " + a->GetString(1).ToString() + " " +
           std::to_string(a->GetInt(2));
  }
  // Arguments are the reply text and the id the launcher sent, e.g. "ExecuteCppCallback json:reply
  // 9" where 9 comes from CallPageFunction.
  if (name == comp::kMsgExecuteCppCallback) {
    return name + " " + a->GetString(0).ToString() + " " + std::to_string(a->GetInt(1));
  }
  return name;
}

class RenderSideTest : public testing::Test {
 protected:
  // The order matters: the runtime folder must be on the path before the runtime and its entry
  // points are found; OnWebKitInitialized registers the page extension before the extension
  // handler is fetched; the main context is made current last, so page calls act in the main
  // frame.
  void SetUp() override {
    ASSERT_TRUE(comp::PrependCefFolderToPath());
    ASSERT_TRUE(CefRuntimeLoaded());
    set_current_ = StandinEntry<quorvel_standin_set_current_context_fn>(
        "quorvel_standin_set_current_context");
    auto handler_entry =
        StandinEntry<quorvel_standin_extension_handler_fn>("quorvel_standin_extension_handler");
    ASSERT_TRUE(set_current_ && handler_entry);
    application_ = new comp::ClientApp();
    application_->OnWebKitInitialized();
    application_->OnBrowserCreated(browser_);
    // The entry returns an object that already carries a reference, which Adopt takes over without
    // adding another.
    handler_ = CefRefPtr<CefV8Handler>::Adopt(handler_entry());
    ASSERT_TRUE(handler_);
    set_current_(browser_->main_context.get());
  }
  // Clears the current context so the runtime keeps no pointer to this fixture's context, which
  // goes away with the fixture.
  void TearDown() override { set_current_(nullptr); }

  // The page calls a native function of the extension.
  bool PageCalls(const char* name, const CefV8ValueList& arguments, std::string* exception) {
    CefRefPtr<CefV8Value> result;
    CefString thrown;
    bool handled = handler_->Execute(name, nullptr, arguments, result, thrown);
    *exception = thrown.ToString();
    return handled;
  }
  void Receive(CefRefPtr<CefProcessMessage> message) {
    // Each delivered message must come back unhandled; its effects are checked through sent
    // messages and callback calls instead.
    EXPECT_FALSE(application_->OnProcessMessageReceived(browser_, PID_BROWSER, message));
  }
  // Arguments are call id, error flag and result JSON, in the order the application reads a
  // browser answer.
  void AnswerPageCall(int id, bool has_error, const std::string& result) {
    CefRefPtr<CefProcessMessage> message = Message(comp::kMsgExecuteJsCallback);
    message->GetArgumentList()->SetInt(0, id);
    message->GetArgumentList()->SetBool(1, has_error);
    message->GetArgumentList()->SetString(2, result);
    Receive(message);
  }
  // The JSON text and the id 9 are fixed, so every reply reads "json:reply 9"; only the name and
  // the frame id vary.
  void CallPageFunction(const std::string& name, int frame_id) {
    CefRefPtr<CefProcessMessage> message = Message(comp::kMsgCallJsFunction);
    message->GetArgumentList()->SetString(0, name);
    message->GetArgumentList()->SetString(1, "{\"x\":1}");
    message->GetArgumentList()->SetInt(2, 9);
    message->GetArgumentList()->SetInt(3, frame_id);
    Receive(message);
  }
  // Drains the browser's record, so each call reports only what was sent since the previous one.
  std::vector<std::string> Sent() {
    std::vector<std::string> sent;
    for (const auto& message : browser_->sent) sent.push_back(Describe(message));
    browser_->sent.clear();
    return sent;
  }

  quorvel_standin_set_current_context_fn set_current_ = nullptr;
  CefRefPtr<comp::ClientApp> application_;
  // Created when the fixture is built, before SetUp hands it to the application.
  CefRefPtr<PageBrowser> browser_ = new PageBrowser();
  CefRefPtr<CefV8Handler> handler_;
};

TEST_F(RenderSideTest, ThePageObjectIsRegisteredAsAnExtension) {
  // The runtime's log beside the module must show one registration whose code length equals the
  // script source's length.
  EXPECT_TRUE(browser_test::Contains(
      browser_test::ReadLog(base::GetModuleDirectory() + L"cef\\standin.log"),
      "cef_register_extension v8/extern code=" +
          std::to_string(strlen(comp::kCefWebInstanceSource)) + " characters"));
  std::string source = comp::kCefWebInstanceSource;
  EXPECT_NE(std::string::npos, source.find("var CefWebInstance = {};"));
  EXPECT_NE(std::string::npos, source.find("native function call(functionName, jsonString, arg2);"));
  EXPECT_NE(std::string::npos, source.find("native function register(functionName, callback);"));
}

TEST_F(RenderSideTest, PageCallsGoToTheBrowserAndTheirAnswersComeBackOnce) {
  CefRefPtr<PageValue> callback = PageValue::Function(nullptr);
  CefRefPtr<PageValue> other = PageValue::Function(nullptr);
  std::string exception;
  // A call with name, JSON and callback takes id 0.
  ASSERT_TRUE(PageCalls("call", {PageValue::String("getInfo"), PageValue::String("{\"a\":1}"),
                                 callback}, &exception));
  ASSERT_TRUE(PageCalls("call", {PageValue::String("ping"), other}, &exception));
  EXPECT_EQ("", exception);
  // Ids count from 0; a call with a callback only sends "{}".
  EXPECT_EQ((std::vector<std::string>{"CallCppFunction getInfo {\"a\":1} 0",
                                      "CallCppFunction ping {} 1"}),
            Sent());

  // Answers call 0 with the error flag set; its callback gets the flag and the result text turned
  // into a page value.
  AnswerPageCall(0, true, "{\"message\":\"Function does not exist.\"}");
  ASSERT_EQ(1u, callback->calls.size());
  const CefV8ValueList& arguments = callback->calls[0];
  ASSERT_EQ(2u, arguments.size());
  EXPECT_TRUE(arguments[0]->IsBool() && arguments[0]->GetBoolValue());
  EXPECT_EQ("parsed:{\"message\":\"Function does not exist.\"}",
            static_cast<PageValue*>(arguments[1].get())->tag());
  // The callback ran inside exactly one Enter/Exit pair of the main frame's context.
  EXPECT_EQ(1, browser_->main_context->entered);
  EXPECT_EQ(1, browser_->main_context->exited);

  // A second answer for the same id, or one for an unknown id, is ignored.
  AnswerPageCall(0, false, "{}");
  AnswerPageCall(7, false, "{}");
  EXPECT_EQ(1u, callback->calls.size());
  // Call 1 was never answered, so its callback stays untouched.
  EXPECT_TRUE(other->calls.empty());
}

TEST_F(RenderSideTest, WrongArgumentsThrowInThePage) {
  CefRefPtr<PageValue> function = PageValue::Function(nullptr);
  struct Case {
    const char* name;
    CefV8ValueList arguments;
    bool handled;
    const char* exception;
  } cases[] = {
      {"call", {PageValue::String("getInfo")}, false, "Invalid arguments."},
      {"call", {PageValue::String("getInfo"), PageValue::String("{}"), PageValue::String("x")},
       false, "Invalid arguments."},
      {"call", {PageValue::Object("o"), function}, false, "Invalid arguments."},
      {"register", {PageValue::String("f"), PageValue::String("x")}, false, "Invalid arguments."},
      {"send", {PageValue::String("f"), function}, false, ""},
      {"register", {PageValue::String("f"), function}, true, ""},
      // The first registration in a frame stays.
      {"register", {PageValue::String("f"), function}, false, "Failed to register function."},
  };
  // SCOPED_TRACE labels a failure with the function name; cases run in order, which the duplicate
  // registration needs.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string exception;
    EXPECT_EQ(c.handled, PageCalls(c.name, c.arguments, &exception));
    EXPECT_EQ(c.exception, exception);
  }
  // Outside any script context nothing can be sent.
  set_current_(nullptr);
  std::string exception;
  EXPECT_FALSE(PageCalls("call", {PageValue::String("getInfo"), function}, &exception));
  EXPECT_EQ("Failed to call function getInfo.", exception);
  // None of the cases above, nor the call without a context, sent anything.
  EXPECT_TRUE(Sent().empty());
}

TEST_F(RenderSideTest, TheLauncherCallsPageFunctionsUntilTheirContextGoes) {
  CefRefPtr<PageValue> on_event = PageValue::Function([](const CefV8ValueList&) {
    return CefRefPtr<CefV8Value>(PageValue::Object("reply"));
  });
  CefRefPtr<PageValue> plain = PageValue::Function([](const CefV8ValueList&) {
    return CefRefPtr<CefV8Value>(PageValue::String("not an object"));
  });
  std::string exception;
  ASSERT_TRUE(PageCalls("register", {PageValue::String("onEvent"), on_event}, &exception));
  ASSERT_TRUE(PageCalls("register", {PageValue::String("plain"), plain}, &exception));

  // Frame id -1 is the main frame, where the functions were registered.
  CallPageFunction("onEvent", -1);
  // The explicit main-frame id 5 reaches the same registration as -1.
  CallPageFunction("onEvent", 5);
  ASSERT_EQ(2u, on_event->calls.size());
  EXPECT_EQ("parsed:{\"x\":1}", static_cast<PageValue*>(on_event->calls[0][0].get())->tag());
  EXPECT_EQ((std::vector<std::string>{"ExecuteCppCallback json:reply 9",
                                      "ExecuteCppCallback json:reply 9"}),
            Sent());
  // Another frame, an unknown name, or an answer that is no object: no reply.
  CallPageFunction("onEvent", 6);
  CallPageFunction("missing", -1);
  CallPageFunction("plain", -1);
  EXPECT_EQ(2u, on_event->calls.size());
  // The function without an object answer ran once but produced no reply.
  EXPECT_EQ(1u, plain->calls.size());
  EXPECT_TRUE(Sent().empty());

  // A page call waiting for its answer, then the main frame's context goes.
  CefRefPtr<PageValue> callback = PageValue::Function(nullptr);
  ASSERT_TRUE(PageCalls("call", {PageValue::String("getInfo"), callback}, &exception));
  ASSERT_EQ(1u, Sent().size());
  // Releasing the main context drops both the waiting call and the functions registered there, so
  // neither the later answer nor the later call reaches the page.
  application_->OnContextReleased(browser_, browser_->main_frame, browser_->main_context);
  AnswerPageCall(0, false, "{}");
  CallPageFunction("onEvent", -1);
  EXPECT_TRUE(callback->calls.empty());
  EXPECT_EQ(2u, on_event->calls.size());
  EXPECT_TRUE(Sent().empty());
}

}  // namespace
