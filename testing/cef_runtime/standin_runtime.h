// The stand-in runtime's core: its log, its options, and its threads (a UI
// thread with a Win32 message loop, an I/O thread, and the render side's
// threads), each running queued closures in order. The UI thread's closures
// go in lanes: the runtime's own (0) and one per browser (its id). Each lane
// runs in order, and the lanes take turns, as a real runtime's renderers run
// side by side: a browser flooded with work holds up no other one. The
// render side runs on a thread of its own for each browser, so that a page's
// script, however long it keeps a call waiting, holds up neither the UI
// thread nor the other browsers' pages. The launcher's render side is one
// object for all of them, as in one render process: it runs under one lock,
// which a call waiting for its page lets go.
#ifndef TESTING_CEF_RUNTIME_STANDIN_RUNTIME_H_
#define TESTING_CEF_RUNTIME_STANDIN_RUNTIME_H_

#include <windows.h>

#include <functional>
#include <string>

#include "base/thread/slim_sync.h"
#include "browser/runtime/cef_app.h"
#include "browser/runtime/cef_types.h"

namespace standin {

// A lock for objects made and dropped often (browsers, frames): under this
// toolchain a std::mutex that was ever contended keeps a kernel handle after
// its destruction, which would show as a leak in the tests that count them.
using SlimMutex = base::SlimLock;

// Appends one line to the log (UTF-8); any thread.
void Log(const std::string& line);
std::string Utf8(const std::wstring& text);
std::string Utf8(const CefString& text);

struct Options {
  bool fail_initialize = false;
  bool wrong_version = false;
  // No frames from the frame timer: only loads, resizes and invalidations paint.
  bool still = false;
  // The engine's screenshots are shown 3 s late, as on a busy machine where
  // the cast's frames overtake them.
  bool slow_screenshots = false;
};
// The options set, else those of the options file as it read at its first
// use.
Options CurrentOptions();
void SetOptions(const char* options);
// UI thread: the frame timer runs until a tick finds no browser to animate;
// whatever may make one animated starts it again.
void WantFrames();

// The folder of the library, with its trailing separator.
std::wstring LibraryFolder();

// False when the runtime is not running (the closure is then dropped).
// Without a lane, the runtime's own lane.
bool PostToUi(std::function<void()> task);
bool PostToUi(int lane, std::function<void()> task);
// In the runtime's lane, and only once every closure posted before it, in
// any lane, has run.
bool PostToUiAfterAll(std::function<void()> task);
bool PostToIo(std::function<void()> task);
// The render side's work for the browser `lane`, in order; false once the
// lane was retired (the closure is then dropped).
bool PostToScript(int lane, std::function<void()> task);
// The browser `lane` closed: its render thread ends once its queued work
// has run.
void RetireScriptLane(int lane);
// On a render thread, while it lives, the render side may run other
// browsers' work: for a wait on one page only.
class ScopedRenderSideWait {
 public:
  ScopedRenderSideWait();
  ~ScopedRenderSideWait();
  ScopedRenderSideWait(const ScopedRenderSideWait&) = delete;
  ScopedRenderSideWait& operator=(const ScopedRenderSideWait&) = delete;

 private:
  const bool held_;
};
// UI thread: the lane of the closure running now (0 off that thread). What a
// closure starts for later (a timer, an engine's reply) runs in its lane.
int CurrentLane();
// UI thread: while it lives, the work started is `lane`'s (a browser made
// from the runtime's lane).
class ScopedLane {
 public:
  explicit ScopedLane(int lane);
  ~ScopedLane();
  ScopedLane(const ScopedLane&) = delete;
  ScopedLane& operator=(const ScopedLane&) = delete;

 private:
  const int previous_;
};
// UI thread: runs `task` there after about `delay_ms`, in the current lane;
// dropped when the thread ends first.
void RunOnUiLater(unsigned delay_ms, std::function<void()> task);
bool OnUiThread();
bool OnIoThread();
bool OnScriptThread();

// Starts the threads; false when already running.
bool StartThreads();
// Runs `last` on the UI thread, then stops the threads and waits for them;
// queued tasks after `last` are dropped, but for the render threads', which
// they run first.
void StopThreads(std::function<void()> last);

// The UI thread's message-only window (for timers).
HWND UiWindow();

// The render side, played in this process by the application's render
// process handler (standin_exports.cc); null without one. Its script
// context is the one a test named current. OnScriptThread: on one of its
// threads.
CefRefPtr<CefRenderProcessHandler> RenderSide();
CefRefPtr<CefV8Context> CurrentContext();
// The launcher's script extension: its handler and its source, empty
// before it is registered.
CefRefPtr<CefV8Handler> ExtensionHandler();
std::string ExtensionSource();
// While it lives, `context` is the current script context on this thread
// (an engine page's script calling the render side).
class ScopedScriptContext {
 public:
  explicit ScopedScriptContext(CefRefPtr<CefV8Context> context);
  ~ScopedScriptContext();
  ScopedScriptContext(const ScopedScriptContext&) = delete;
  ScopedScriptContext& operator=(const ScopedScriptContext&) = delete;

 private:
  CefV8Context* previous_;
  CefRefPtr<CefV8Context> context_;
};
// A new browser for the render side: its start the first time, then the
// browser.
void RenderSideBrowserCreated(CefRefPtr<CefBrowser> browser);

}  // namespace standin

#endif  // TESTING_CEF_RUNTIME_STANDIN_RUNTIME_H_
