// The browser runtime's start-up and shut-down against the stand-in runtime
// in the "cef" folder beside this program: the settings and switches it is
// given, the order of the application object's hooks, the ways start-up can
// fail, the wait for the last browser, and the stand-in's browsers.

#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/file/path_util.h"
#include "base/loop_test_util.h"
#include "base/thread/framework_thread.h"
#include "base/thread/thread_registry.h"
#include "browser/browser_test_support.h"
#include "browser/cef_manager.h"
#include "browser/client_app.h"
#include "browser/runtime/cef_client.h"
#include "browser/runtime/cef_runtime.h"
#include "browser/recording_handlers.h"
#include "test_support/temp_folder.h"
#include "testing/cef_runtime/standin_api.h"

namespace {

using browser_test::Contains;
using browser_test::CountStarting;
using browser_test::InOrder;
using browser_test::PumpUntil;
using browser_test::ProbePopups;
using browser_test::ReadLog;
using browser_test::StandinEntry;

// Paths are joined by plain concatenation onto the module directory, so every name passed here is
// relative and has no leading separator.
std::wstring Beside(const std::wstring& name) { return base::GetModuleDirectory() + name; }
std::wstring LogPath() { return Beside(L"cef\\standin.log"); }
// The trailing backslash lets callers append a file name directly, as in CacheFolder() +
// L"cef.log".
std::wstring CacheFolder() { return Beside(L"cef_temp\\"); }

// Any result other than INVALID_FILE_ATTRIBUTES counts, so folders pass as well as files, and a
// path that cannot be queried reads as absent.
bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Each test begins with the log and cache folder removed and the runtime's options reset. TearDown
// shuts the runtime down and clears the manager's flag, so the next test's Start runs the whole
// start-up again.
class RuntimeTest : public testing::Test {
 protected:
  void SetUp() override {
    // Deleting the log first means every line ReadLog returns later was written during this test.
    DeleteFileW(LogPath().c_str());
    testing_support::TempFolder::RemoveTree(Beside(L"cef_temp"));
    // The cef folder is put on the search path before the runtime check, so a failure message can
    // name the folder that was searched.
    ASSERT_TRUE(comp::PrependCefFolderToPath());
    ASSERT_TRUE(CefRuntimeLoaded()) << "no stand-in runtime in " << CefString(Beside(L"cef")).ToString();
    // The configure entry is looked up by name in the loaded runtime and is null if it is missing;
    // the assert ends the test before any call through it.
    configure_ = StandinEntry<quorvel_standin_configure_fn>("quorvel_standin_configure");
    ASSERT_TRUE(configure_);
    // An empty option string puts the runtime back on its defaults; tests that need "still" or a
    // failure mode call configure_ again themselves.
    configure_("");
  }
  void TearDown() override {
    // This runs even when the test already shut down or start-up failed; the failed-start test
    // shows the runtime then only logs "cef_shutdown: not running".
    cef_shutdown();
    // The manager from GetInstance is one object kept across tests, so its flag is reset here to
    // match the runtime that was just stopped.
    manager()->initialized = false;
    // The probe pop-up is destroyed by this thread's messages.
    EXPECT_TRUE(PumpUntil([] { return ProbePopups() == 0; }));
  }

  comp::CefManager* manager() { return comp::CefManager::GetInstance(); }
  // Default CefSettings go in; the expected log shows Initialize itself filling in the sandbox,
  // windowless, cache and log settings from the folder given.
  bool Start() {
    CefSettings settings;
    return manager()->Initialize(CacheFolder(), settings);
  }

  quorvel_standin_configure_fn configure_ = nullptr;
};

TEST_F(RuntimeTest, StartsWithTheLauncherSettingsAndHooksInOrder) {
  ASSERT_TRUE(Start());
  EXPECT_TRUE(manager()->initialized);
  EXPECT_TRUE(manager()->offscreen_rendering);
  // "task runs on UI" is the last start-up line, so once it appears the log holds all of start-up
  // and can be read.
  ASSERT_TRUE(browser_test::WaitForLine(LogPath(), "task runs on UI"));
  // The probe: a child made on the runtime's thread, then closed here.
  EXPECT_TRUE(PumpUntil([] { return ProbePopups() == 0; }));
  std::vector<std::string> log = ReadLog(LogPath());

  // The cache folder as a narrow string is joined into the expected settings lines; its trailing
  // backslash gives, for example, "...cef_temp\CefLocalStorage".
  std::string cache = CefString(CacheFolder()).ToString();
  // The calls of start-up on this thread, in order.
  EXPECT_TRUE(InOrder(
      log, {"cef_enable_highdpi_support",
            "cef_api_hash 0",
            "cef_execute_process -> -1",
            "cef_initialize",
            "settings size=336 no_sandbox=1 single_process=0 multi_threaded_message_loop=1 "
            "windowless_rendering_enabled=1",
            "settings cache_path=" + cache + "CefLocalStorage",
            "settings log_file=" + cache + "cef.log",
            "settings browser_subprocess_path=.\\cef\\cef_helper.exe",
            "OnBeforeCommandLineProcessing type= switches=--ppapi-flash-version=20.0.0.228 "
            "--ppapi-flash-path=PepperFlash\\pepflashplayer.dll --process-per-site --disable-gpu "
            "--disable-gpu-compositing --disable-surfaces --enable-begin-frame-scheduling",
            "OnRegisterCustomSchemes",
            "GetBrowserProcessHandler -> handler",
            "cef_initialize -> 1",
            "cef_post_task UI -> 1"}));
  // No scheme of the launcher's own; the two cookie schemes once the
  // context exists, then the probe task, on the runtime's UI thread.
  EXPECT_FALSE(Contains(log, "AddCustomScheme http"));
  EXPECT_TRUE(InOrder(log, {"OnContextInitialized", "cef_cookie_manager_get_global_manager",
                            "SetSupportedSchemes http,https", "task runs on UI"}));
  // The runtime's cache and log land in "cef_temp", made by start-up.
  EXPECT_TRUE(Exists(CacheFolder() + L"CefLocalStorage"));
  EXPECT_TRUE(Exists(CacheFolder() + L"cef.log"));

  // The explicit shut-down lets the "done" line be checked here; TearDown's later call then finds
  // nothing running.
  cef_shutdown();
  EXPECT_TRUE(Contains(ReadLog(LogPath()), "cef_shutdown done"));
}

TEST_F(RuntimeTest, FailedStartUpsLeaveTheLauncherWithoutABrowser) {
  // "fail_initialize" reaches cef_initialize and gets a failure back, while "wrong_version" stops
  // before the runtime is asked to start, so nothing of start-up's later steps appears.
  struct Case {
    const char* options;
    bool settings_given;  // the runtime was asked to start
  } cases[] = {{"fail_initialize", true}, {"wrong_version", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    // The log and cache folder are cleared for each case, or lines and folders from the previous
    // case would make Contains and Exists pass.
    DeleteFileW(LogPath().c_str());
    testing_support::TempFolder::RemoveTree(Beside(L"cef_temp"));
    configure_(c.options);

    EXPECT_FALSE(Start());
    EXPECT_FALSE(manager()->initialized);
    std::vector<std::string> log = ReadLog(LogPath());
    EXPECT_EQ(c.settings_given, Contains(log, "cef_initialize"));
    // For "wrong_version" the folder is absent, so it is made only on the path that goes on to
    // call cef_initialize.
    EXPECT_EQ(c.settings_given, Exists(CacheFolder()));
    // Neither failure reaches the application's command-line hook, so no launcher switches are
    // ever applied.
    EXPECT_FALSE(Contains(log, "OnBeforeCommandLineProcessing type= switches=--ppapi-flash-version="
                               "20.0.0.228 --ppapi-flash-path=PepperFlash\\pepflashplayer.dll "
                               "--process-per-site --disable-gpu --disable-gpu-compositing "
                               "--disable-surfaces --enable-begin-frame-scheduling"));
    // A failed start still tries the probe; a runtime that takes no task
    // leaves no pop-up behind.
    EXPECT_EQ(c.settings_given, Contains(log, "cef_post_task UI -> 0"));
    // This is checked straight after the failed start, with no pumping, so no pop-up was ever
    // made.
    EXPECT_EQ(0, ProbePopups());

    // Shut-down still reaches the runtime, which has nothing to stop.
    cef_shutdown();
    EXPECT_TRUE(Contains(ReadLog(LogPath()), "cef_shutdown: not running"));
  }
}

// A client as the browser client keeps it: the live-browser count moves on
// thread 0; every event is recorded.
class RecordingClient : public CefClient,
                        public browser_test::RecordingHandlers,
                        public CefRenderHandler,
                        public CefRequestHandler {
 public:
  // Every handler getter returns this object, so one recorder receives all the callbacks and keeps
  // them in a single ordered event list.
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefRenderHandler> GetRenderHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }

  // The browser is stored under the lock because the test thread reads it through browser() while
  // this callback comes from the runtime.
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override {
    {
      std::lock_guard<std::mutex> hold(lock_);
      browser_ = browser;
    }
    Record("created");
    // The count changes only when thread 0 runs the posted task; the thread-zero test drains that
    // thread before it expects 1.
    base::ThreadRegistry::Post(base::kUiThreadId,
                               [] { ++comp::CefManager::GetInstance()->live_browser_count; });
  }
  // browser_ is not cleared here, so browser() still returns the closed browser after "closed".
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override {
    Record("closed");
    base::ThreadRegistry::Post(base::kUiThreadId,
                               [] { --comp::CefManager::GetInstance()->live_browser_count; });
  }
  // A fixed 64x48 view, which is why every recorded paint reads "paint 64x48".
  bool GetViewRect(CefRefPtr<CefBrowser>, CefRect& rect) override {
    rect = CefRect(0, 0, 64, 48);
    return true;
  }
  // The last pixel is read as a 32-bit value at index width*height-1, 3071 for a 64x48 view; this
  // takes the buffer as four bytes per pixel with no row padding.
  void OnPaint(CefRefPtr<CefBrowser>, cef_paint_element_type_t type, const RectList&,
               const void* buffer, int width, int height) override {
    // The corner, away from the text.
    uint32_t corner = static_cast<const uint32_t*>(buffer)[width * height - 1];
    char text[64];
    // The %08x format matches Painted below, so a recorded frame and the expected line compare as
    // equal strings.
    snprintf(text, sizeof(text), "paint %dx%d %08x", width, height, corner);
    Record(text);
  }
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser>, cef_termination_status_t status) override {
    // The status is recorded as its number; the events test expects TS_PROCESS_CRASHED to arrive
    // as "terminated 2".
    Record("terminated " + std::to_string(status));
  }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser>, cef_process_id_t,
                                CefRefPtr<CefProcessMessage> message) override {
    // std::to_string on the first argument read as a bool gives "1" or "0", as in "message
    // FocusedNodeChanged 1".
    Record("message " + message->GetName().ToString() + " " +
           std::to_string(message->GetArgumentList()->GetBool(0)));
    return true;
  }

  // The events from the first `from` on, without repeated frames.
  std::vector<std::string> EventsFrom(size_t from) {
    // Only adjacent repeats are dropped: events [a, paint, paint, b] give [a, paint, b], while a
    // paint that comes back after b stays. A `from` at or past the end gives an empty list.
    std::vector<std::string> all = Events(), some;
    for (size_t i = from; i < all.size(); ++i) {
      if (some.empty() || some.back() != all[i]) some.push_back(all[i]);
    }
    return some;
  }
  CefRefPtr<CefBrowser> browser() {
    std::lock_guard<std::mutex> hold(lock_);
    return browser_;
  }

 private:
  std::mutex lock_;
  CefRefPtr<CefBrowser> browser_;
  CEF_IMPLEMENT_REFCOUNTING(RecordingClient);
};

CefWindowInfo Windowless() {
  CefWindowInfo info;
  info.SetAsWindowless(nullptr, true);
  return info;
}

// Builds the line OnPaint records for the fixed view, with the top byte forced to ff over the
// URL's colour; a colour of 0x123456 gives "paint 64x48 ff123456".
std::string Painted(const wchar_t* url) {
  char text[64];
  snprintf(text, sizeof(text), "paint 64x48 %08x", 0xff000000u | QuorvelStandinColour(url));
  return text;
}

TEST_F(RuntimeTest, BrowsersLoadPaintAndRaiseEvents) {
  configure_("still");  // the frames of the loads alone
  ASSERT_TRUE(Start());
  auto engine_up = StandinEntry<quorvel_standin_engine_up_fn>("quorvel_standin_engine_up");
  // With a live engine the pages are real and their pixels differ from the computed colour, so the
  // exact frame comparison below cannot hold.
  if (engine_up && engine_up()) {
    GTEST_SKIP() << "drawn pages only; browser_engine_tests loads real ones";
  }
  CefRefPtr<RecordingClient> client(new RecordingClient());
  ASSERT_TRUE(CefBrowserHost::CreateBrowser(Windowless(), client, L"http://page.test/a",
                                            CefBrowserSettings()));
  ASSERT_TRUE(client->WaitFor("loading 0"));
  // EventsFrom(0) collapses repeated frames, so a still page shows exactly one paint between the
  // title and the end.
  EXPECT_EQ((std::vector<std::string>{"created", "loading 1", "address http://page.test/a",
                                      "start", "title http://page.test/a",
                                      Painted(L"http://page.test/a"), "end 200", "loading 0"}),
            client->EventsFrom(0));

  // An address that cannot be reached ends in a load error.
  size_t mark = client->Events().size();
  // The mark is taken before the new load, so only that load's events are compared.
  client->browser()->GetMainFrame()->LoadURL(L"http://unreachable.test/");
  // Waiting for five events after the mark is what makes sure the second load has reported; only
  // the first five are compared, so any later events do not fail the check.
  ASSERT_TRUE(client->WaitFor("loading 0") &&
              PumpUntil([&] { return client->EventsFrom(mark).size() >= 5; }));
  std::vector<std::string> failed = client->EventsFrom(mark);
  EXPECT_EQ((std::vector<std::string>{"loading 1", "address http://unreachable.test/", "start",
                                      "error -105 http://unreachable.test/", "loading 0"}),
            std::vector<std::string>(failed.begin(), failed.begin() + 5));

  // Events raised on request reach the client's handlers.
  auto raise = StandinEntry<quorvel_standin_raise_fn>("quorvel_standin_raise");
  ASSERT_TRUE(raise);
  // The runtime accepts -1 while one browser is open, but refuses the browser 999 and an unknown
  // event name, returning false for both.
  EXPECT_TRUE(raise(-1, "popup", L"http://other.test/", 0));
  EXPECT_TRUE(raise(-1, "focus", nullptr, 1));
  EXPECT_TRUE(raise(-1, "render_terminated", nullptr, TS_PROCESS_CRASHED));
  EXPECT_FALSE(raise(-1, "no_such_event", nullptr, 0));
  EXPECT_FALSE(raise(999, "focus", nullptr, 1));
  // The focus event reaches the client as a FocusedNodeChanged process message rather than through
  // a handler of its own.
  EXPECT_TRUE(InOrder(client->Events(), {"popup http://other.test/", "message FocusedNodeChanged 1",
                                          "terminated 2"}));
  EXPECT_TRUE(Contains(ReadLog(LogPath()),
                       "browser " + std::to_string(client->browser()->GetIdentifier()) +
                           " OnBeforePopup http://other.test/ -> 1"));

  // Waiting for "closed" makes sure OnBeforeClose ran before TearDown shuts the runtime down.
  client->browser()->GetHost()->CloseBrowser(true);
  EXPECT_TRUE(client->WaitFor("closed"));
}

using browser_test::UiThread;

TEST_F(RuntimeTest, ThreadZeroEndsOnlyOnceTheLastBrowserHasClosed) {
  loop_test::ScopedFakeLoopClock clock;
  UiThread ui;
  // The fake clock is created first so the UI loop's delayed checks follow Advance instead of real
  // time.
  ASSERT_TRUE(ui.StartWithLoop(base::MessageLoop::kUILoop));
  ASSERT_TRUE(Start());
  CefRefPtr<RecordingClient> client(new RecordingClient());
  ASSERT_TRUE(CefBrowserHost::CreateBrowser(Windowless(), client, L"", CefBrowserSettings()));
  ASSERT_TRUE(client->WaitFor("created"));
  auto proxy = base::ThreadRegistry::Find(base::kUiThreadId);
  ASSERT_TRUE(proxy);
  // Draining runs the increment that OnAfterCreated posted, which is why the count is 1 only after
  // this.
  ASSERT_TRUE(loop_test::DrainDue(proxy.get()));
  EXPECT_EQ(1, manager()->live_browser_count);

  proxy->PostTask([] { comp::CefManager::GetInstance()->QuitWhenBrowsersClosed(0); });
  // Looked at again every half second while the browser lives.
  for (int i = 0; i < 3; ++i) {
    // Each round runs any due check, moves the fake clock on 500 ms and runs the next one; with
    // one browser alive the thread must keep running.
    ASSERT_TRUE(loop_test::DrainDue(proxy.get()));
    loop_test::ScopedFakeLoopClock::Advance(500);
    ASSERT_TRUE(loop_test::DrainDue(proxy.get()));
    EXPECT_FALSE(ui.Ended());
  }

  client->browser()->GetHost()->CloseBrowser(true);
  ASSERT_TRUE(client->WaitFor("closed"));
  // The posted decrement runs only here; the next half-second check then sees zero and ends the
  // loop.
  ASSERT_TRUE(loop_test::DrainDue(proxy.get()));
  EXPECT_EQ(0, manager()->live_browser_count);
  loop_test::ScopedFakeLoopClock::Advance(500);
  // Ending is asynchronous, so the test pumps until the UI thread reports it rather than checking
  // once.
  EXPECT_TRUE(PumpUntil([&] { return ui.Ended(); }));
}

// A named engine that is not there: the pages are drawn, and the log says
// why once.
TEST_F(RuntimeTest, AnEngineThatDoesNotAnswerLeavesTheDrawnPages) {
  // A folder without the engine's pipe, and a name that is no folder.
  const std::string cases[] = {"/nonexistent/quorvel-engine", "no folder"};
  for (const std::string& folder : cases) {
    SCOPED_TRACE(folder);
    DeleteFileW(LogPath().c_str());
    configure_("still");
    // The run's own engine, if any, is named again afterwards.
    char named[MAX_PATH] = {};
    // Zero means the variable is unset, and the restore below then deletes it instead of writing
    // back an empty value.
    DWORD length = GetEnvironmentVariableA("QUORVEL_STANDIN_ENGINE", named, sizeof(named));
    ASSERT_TRUE(SetEnvironmentVariableA("QUORVEL_STANDIN_ENGINE", folder.c_str()));
    bool started = Start();
    // The variable is restored before the assert, so a failed start does not leave the case's
    // folder named for later tests.
    SetEnvironmentVariableA("QUORVEL_STANDIN_ENGINE", length ? named : nullptr);
    ASSERT_TRUE(started);
    auto engine_up = StandinEntry<quorvel_standin_engine_up_fn>("quorvel_standin_engine_up");
    ASSERT_TRUE(engine_up);
    EXPECT_EQ(0, engine_up());

    CefRefPtr<RecordingClient> client(new RecordingClient());
    ASSERT_TRUE(CefBrowserHost::CreateBrowser(Windowless(), client, L"http://page.test/a",
                                              CefBrowserSettings()));
    ASSERT_TRUE(client->WaitFor("loading 0"));
    EXPECT_TRUE(Contains(client->Events(), Painted(L"http://page.test/a")));
    client->browser()->GetHost()->CloseBrowser(true);
    ASSERT_TRUE(client->WaitFor("closed"));
    // Shutting down inside the loop lets the next case start afresh with its own engine folder,
    // and all of this run's log lines are written before they are counted.
    cef_shutdown();
    manager()->initialized = false;

    // Exactly one line per run: the reason is logged once, not for each browser or frame.
    EXPECT_EQ(1, CountStarting(ReadLog(LogPath()), "engine: not used ("));
  }
}

TEST_F(RuntimeTest, ShutDownClosesBrowsersStillOpen) {
  ASSERT_TRUE(Start());
  CefRefPtr<RecordingClient> client(new RecordingClient());
  ASSERT_TRUE(CefBrowserHost::CreateBrowser(Windowless(), client, L"http://page.test/",
                                            CefBrowserSettings()));
  ASSERT_TRUE(client->WaitFor("created"));
  auto count = StandinEntry<quorvel_standin_browser_count_fn>("quorvel_standin_browser_count");
  ASSERT_TRUE(count);
  EXPECT_EQ(1, count());

  std::string name = "browser " + std::to_string(client->browser()->GetIdentifier());
  // A loaded page keeps painting new frames until the end: drawn ones four
  // times a second, the engine's as its page changes.
  auto engine_up = StandinEntry<quorvel_standin_engine_up_fn>("quorvel_standin_engine_up");
  // A later frame number shows that painting carries on after the load, so shut-down meets a
  // browser still in use.
  ASSERT_TRUE(browser_test::WaitForLine(
      LogPath(), name + (engine_up && engine_up() ? " OnPaint view 64x48 frame 1 (engine)"
                                                  : " OnPaint view 64x48 frame 3")));
  // Shutting down with the browser open must close it: the count drops to zero, the client hears
  // "closed", and the log shows the close before "done".
  cef_shutdown();
  EXPECT_EQ(0, count());
  EXPECT_TRUE(Contains(client->Events(), "closed"));
  std::vector<std::string> log = ReadLog(LogPath());
  EXPECT_TRUE(InOrder(log, {"cef_shutdown", name + " OnBeforeClose",
                            "cef_shutdown: closed 1 browsers still open", "cef_shutdown done"}));
  // Nothing is taken once the runtime is down.
  EXPECT_FALSE(CefPostTask(TID_UI, nullptr));
  // Once the runtime is down, posting a task and creating a browser are both refused.
  EXPECT_FALSE(CefBrowserHost::CreateBrowser(Windowless(), client, L"", CefBrowserSettings()));
}

}  // namespace

namespace {

// Appended switches are recorded as "name" or "name=value"; every query answers nothing, so the
// application sees a blank command line.
class FakeCommandLine : public CefCommandLine {
 public:
  void AppendSwitch(const CefString& name) override { switches.push_back(name.ToString()); }
  void AppendSwitchWithValue(const CefString& name, const CefString& value) override {
    switches.push_back(name.ToString() + "=" + value.ToString());
  }
  bool HasSwitch(const CefString&) override { return false; }
  CefString GetSwitchValue(const CefString&) override { return CefString(); }
  CefString GetCommandLineString() override { return CefString(); }

  std::vector<std::string> switches;

 private:
  CEF_IMPLEMENT_REFCOUNTING(FakeCommandLine);
};

// Records the messages sent to the browser process.
class FakeRenderBrowser : public CefBrowser {
 public:
  CefRefPtr<CefBrowserHost> GetHost() override { return nullptr; }
  // A fixed identifier, enough for the one browser the focus test uses.
  int GetIdentifier() override { return 7; }
  bool IsSame(CefRefPtr<CefBrowser> other) override { return other.get() == this; }
  void Reload() override {}
  CefRefPtr<CefFrame> GetMainFrame() override { return nullptr; }
  CefRefPtr<CefFrame> GetFrame(int64_t) override { return nullptr; }
  // The target is recorded as a "browser " or "renderer " prefix followed by the name and first
  // argument, in the same form as RecordingClient's messages.
  bool SendProcessMessage(cef_process_id_t target, CefRefPtr<CefProcessMessage> message) override {
    sent.push_back((target == PID_BROWSER ? "browser " : "renderer ") +
                   message->GetName().ToString() + " " +
                   std::to_string(message->GetArgumentList()->GetBool(0)));
    return true;
  }

  std::vector<std::string> sent;

 private:
  CEF_IMPLEMENT_REFCOUNTING(FakeRenderBrowser);
};

// Only IsEditable is overridden, the one node query the focus test needs.
class FakeNode : public CefDOMNode {
 public:
  explicit FakeNode(bool editable) : editable_(editable) {}
  bool IsEditable() override { return editable_; }

 private:
  bool editable_;
  CEF_IMPLEMENT_REFCOUNTING(FakeNode);
};

TEST_F(RuntimeTest, OnlyTheBrowserProcessGetsTheLauncherSwitches) {
  CefRefPtr<comp::ClientApp> application(new comp::ClientApp());
  // Each non-browser process type must get no switches at all; the browser process, whose type is
  // empty, is checked through the log in the first test.
  for (const char* type : {"renderer", "gpu-process", "utility"}) {
    CefRefPtr<FakeCommandLine> command_line(new FakeCommandLine());
    application->OnBeforeCommandLineProcessing(type, command_line);
    EXPECT_TRUE(command_line->switches.empty()) << type;
  }
  // Each registration round appends the two cookie schemes again.
  application->OnRegisterCustomSchemes(nullptr);
  application->OnRegisterCustomSchemes(nullptr);
  EXPECT_EQ((std::vector<CefString>{"http", "https", "http", "https"}),
            application->cookieable_schemes());
}

TEST_F(RuntimeTest, OnlyFocusMovesBetweenEditableAndOtherElementsAreReported) {
  CefRefPtr<comp::ClientApp> application(new comp::ClientApp());
  CefRefPtr<FakeRenderBrowser> browser(new FakeRenderBrowser());
  struct Step {
    const char* focus;  // "text", "button" or "none"
    const char* sent;   // the message, or "" for none
  } steps[] = {
      {"button", ""},                                // not editable, as before
      {"text", "browser FocusedNodeChanged 1"},
      {"text", ""},                                  // text field to text field
      {"button", "browser FocusedNodeChanged 0"},
      {"none", ""},                                  // no element: not editable
      {"text", "browser FocusedNodeChanged 1"},
      {"none", "browser FocusedNodeChanged 0"},
  };
  // The steps run in order on one application, so each step's expectation depends on the previous
  // focus. A message is sent only when editability changes, and the state starts as not editable.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.focus);
    browser->sent.clear();
    CefRefPtr<CefDOMNode> node;
    // "none" leaves node null, which the application treats as not editable.
    if (std::string(step.focus) != "none") node = new FakeNode(std::string(step.focus) == "text");
    application->OnFocusedNodeChanged(browser, nullptr, node);
    // An empty expected string stands for no message; *step.sent tests its first character.
    EXPECT_EQ(*step.sent ? std::vector<std::string>{step.sent} : std::vector<std::string>{},
              browser->sent);
  }
}

}  // namespace
