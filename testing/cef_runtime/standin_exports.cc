// The stand-in runtime's exports: the runtime's entry points (logged, and
// answered as the launcher expects of the real runtime) and the test entries.

#include <windows.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "browser/runtime/cef_exports.h"
#include "testing/cef_runtime/devtools_engine.h"
#include "testing/cef_runtime/standin_api.h"
#include "testing/cef_runtime/standin_browser.h"
#include "testing/cef_runtime/standin_runtime.h"
#include "testing/cef_runtime/standin_values.h"

// Declares each entry point in the CEF_RUNTIME_EXPORTS list as an exported C function with the
// listed result and parameters, so every definition below must match those signatures exactly.
#define STANDIN_DECLARE_EXPORT(result, name, parameters) \
  extern "C" __declspec(dllexport) result name parameters;
CEF_RUNTIME_EXPORTS(STANDIN_DECLARE_EXPORT)
#undef STANDIN_DECLARE_EXPORT

extern "C" {
// Test entries beyond the runtime's own: they set options, raise browser events, count browsers,
// probe the engine and act as the render side's script context.
__declspec(dllexport) void quorvel_standin_configure(const char* options);
__declspec(dllexport) int quorvel_standin_raise(int browser_id, const char* event,
                                                const wchar_t* text, int number);
__declspec(dllexport) int quorvel_standin_browser_count();
__declspec(dllexport) int quorvel_standin_engine_up();
__declspec(dllexport) void quorvel_standin_set_current_context(CefV8Context* context);
__declspec(dllexport) CefV8Handler* quorvel_standin_extension_handler();
}

namespace {

using standin::Log;
using standin::Utf8;

// cef_api_hash answers with this value normally, and with kOtherApiHash when the options ask for
// another version.
constexpr char kApiHash[] = "64b27477b82b44b51ce817522f744fca6768cbbb";
constexpr char kOtherApiHash[] = "0123456789abcdef0123456789abcdef01234567";

// Start-up state, main thread; the application also read on the runtime's
// threads (under the script lock).
bool g_initialized = false;
// Written under g_script_lock by cef_initialize and cef_shutdown, and read under it by RenderSide
// on other threads; the main thread reads it unlocked during start-up.
CefRefPtr<CefApp> g_application;
// Reset by each cef_initialize so that OnWebKitInitialized runs once per start, on the first
// browser the render side is told of.
bool g_render_side_started = false;

// The render side a test plays (its thread).
std::mutex g_script_lock;
// Set by a test through quorvel_standin_set_current_context; cef_v8context_get_current_context
// falls back to it only when no page script is running on the calling thread.
CefRefPtr<CefV8Context> g_current_context;
CefRefPtr<CefV8Handler> g_extension_handler;
std::string g_extension_source;
// The engine page whose script runs on this thread now, if any.
thread_local CefV8Context* t_running_context = nullptr;

// A null str gives an empty string; length is used, so the field need not be terminated.
std::wstring Field(const cef_string_t& field) {
  return field.str ? std::wstring(field.str, field.length) : std::wstring();
}

// The search starts at index 3 to pass a drive root. For "C:\a\b" it creates "C:\a", then the
// whole path after the loop. Results are ignored, so folders that already exist do no harm.
void CreateFolderTree(const std::wstring& folder) {
  for (size_t at = folder.find_first_of(L"\\/", 3); at != std::wstring::npos;
       at = folder.find_first_of(L"\\/", at + 1)) {
    CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
  }
  CreateDirectoryW(folder.c_str(), nullptr);
}

// The runtime's own files: its cache folder and its log.
void MakeRuntimeFiles(const cef_settings_t& settings) {
  std::wstring cache = Field(settings.cache_path);
  if (!cache.empty()) CreateFolderTree(cache);
  std::wstring log = Field(settings.log_file);
  if (log.empty()) return;
  // OPEN_ALWAYS creates the log when absent, and FILE_APPEND_DATA adds to what an earlier run
  // wrote.
  HANDLE file = CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  const char line[] = "stand-in browser runtime started\r\n";
  DWORD written = 0;
  // sizeof less one leaves out the array's terminating zero.
  WriteFile(file, line, sizeof(line) - 1, &written, nullptr);
  CloseHandle(file);
}

void LogSettings(const cef_settings_t& settings) {
  Log("settings size=" + std::to_string(settings.size) +
      " no_sandbox=" + std::to_string(settings.no_sandbox) +
      " single_process=" + std::to_string(settings.single_process) +
      " multi_threaded_message_loop=" + std::to_string(settings.multi_threaded_message_loop) +
      " windowless_rendering_enabled=" + std::to_string(settings.windowless_rendering_enabled));
  Log("settings cache_path=" + Utf8(Field(settings.cache_path)));
  Log("settings log_file=" + Utf8(Field(settings.log_file)));
  Log("settings browser_subprocess_path=" + Utf8(Field(settings.browser_subprocess_path)));
}

// Any thread id not listed here is logged as "?".
const char* ThreadName(cef_thread_id_t thread) {
  switch (thread) {
    case TID_UI: return "UI";
    case TID_IO: return "IO";
    case TID_FILE: return "FILE";
    case TID_RENDERER: return "RENDERER";
  }
  return "?";
}

}  // namespace

// The entry argument is only logged; the hash chosen depends on the current options alone.
const char* cef_api_hash(int entry) {
  bool wrong = standin::CurrentOptions().wrong_version;
  Log("cef_api_hash " + std::to_string(entry) + (wrong ? " (another version)" : ""));
  return wrong ? kOtherApiHash : kApiHash;
}

void cef_enable_highdpi_support() { Log("cef_enable_highdpi_support"); }

// The arguments are not read.
int cef_execute_process(const cef_main_args_t* args, CefApp* application, void* sandbox) {
  // Every sub-process runs the helper: this is always the browser process.
  Log("cef_execute_process -> -1");
  return -1;
}

int cef_initialize(const cef_main_args_t* args, const cef_settings_t* settings,
                   CefApp* application, void* sandbox) {
  Log("cef_initialize");
  // A null record or one of another size is refused before any of its other fields is read.
  if (!settings || settings->size != sizeof(cef_settings_t)) {
    Log("cef_initialize: settings record of another size -> 0");
    return 0;
  }
  LogSettings(*settings);
  // A second call without cef_shutdown in between is refused, as is any call while the
  // fail_initialize option is set.
  if (standin::CurrentOptions().fail_initialize || g_initialized) {
    Log(std::string("cef_initialize: ") + (g_initialized ? "already running" : "told to fail") +
        " -> 0");
    return 0;
  }
  {
    // Under the lock because render threads read the application through RenderSide.
    std::lock_guard<std::mutex> hold(g_script_lock);
    g_application = application;
    g_render_side_started = false;
  }
  if (g_application) {
    CefRefPtr<standin::CommandLine> command_line(new standin::CommandLine());
    // An empty process type, as for the browser process; the switches the application adds are
    // only logged.
    g_application->OnBeforeCommandLineProcessing(CefString(), command_line);
    Log("OnBeforeCommandLineProcessing type= switches=" +
        Utf8(command_line->GetCommandLineString()));
    g_application->OnRegisterCustomSchemes(new standin::SchemeRegistrar());
    Log("OnRegisterCustomSchemes");
  }
  // Threads start before g_initialized is set and before OnContextInitialized is posted, since
  // PostToUi refuses closures until StartThreads opens the queue.
  MakeRuntimeFiles(*settings);
  standin::ConnectEngine();
  standin::StartThreads();
  g_initialized = true;
  CefRefPtr<CefBrowserProcessHandler> handler =
      g_application ? g_application->GetBrowserProcessHandler() : nullptr;
  Log(std::string("GetBrowserProcessHandler -> ") + (handler ? "handler" : "none"));
  if (handler) {
    standin::PostToUi([handler] {
      Log("OnContextInitialized");
      handler->OnContextInitialized();
    });
  }
  Log("cef_initialize -> 1");
  return 1;
}

void cef_shutdown() {
  Log("cef_shutdown");
  if (!g_initialized) {
    Log("cef_shutdown: not running");
    return;
  }
  // A call into a page that does not answer no longer holds the script
  // thread, which stops last.
  standin::EngineEndWaits();
  // CloseAllBrowsers runs as the UI thread's last task, after every closure posted before it.
  // DisconnectEngine waits until every thread has been joined.
  standin::StopThreads([] {
    int open = standin::CloseAllBrowsers();
    if (open) Log("cef_shutdown: closed " + std::to_string(open) + " browsers still open");
  });
  standin::DisconnectEngine();
  {
    std::lock_guard<std::mutex> hold(g_script_lock);
    g_application = nullptr;
  }
  g_initialized = false;
  Log("cef_shutdown done");
}

// held keeps a reference until the closure is released; TID_FILE and TID_RENDERER are never
// posted, so they return 0 and the task is dropped unrun.
int cef_post_task(cef_thread_id_t thread, CefTask* task) {
  CefRefPtr<CefTask> held(task);
  std::string name = ThreadName(thread);
  auto run = [held, name] {
    Log("task runs on " + name);
    held->Execute();
  };
  bool posted = false;
  if (thread == TID_UI) posted = standin::PostToUi(run);
  if (thread == TID_IO) posted = standin::PostToIo(run);
  Log("cef_post_task " + name + " -> " + std::to_string(posted));
  return posted;
}

// Only the UI and IO threads are recognised; any other id gives 0.
int cef_currently_on(cef_thread_id_t thread) {
  bool on = (thread == TID_UI && standin::OnUiThread()) ||
            (thread == TID_IO && standin::OnIoThread());
  Log(std::string("cef_currently_on ") + ThreadName(thread) + " -> " + std::to_string(on));
  return on;
}

// Each call makes a new manager. AddRef hands one reference to the caller, and the callback
// completes before the function returns.
CefCookieManager* cef_cookie_manager_get_global_manager(CefCompletionCallback* callback) {
  Log("cef_cookie_manager_get_global_manager");
  auto* manager = new standin::CookieManager();
  manager->AddRef();
  if (callback) callback->OnComplete();
  return manager;
}

// The window info, client and URL are copied or held so the UI task does not rely on the caller's
// pointers. The result tells only whether the task was posted; the browser is made later on the UI
// thread.
int cef_browser_host_create_browser(const CefWindowInfo* window_info, CefClient* client,
                                    const CefString* url, const CefBrowserSettings* settings) {
  Log("cef_browser_host_create_browser url=" + (url ? Utf8(*url) : std::string()));
  if (!window_info || !client || !settings) return 0;
  CefWindowInfo info = *window_info;
  CefRefPtr<CefClient> held(client);
  std::wstring address = url ? url->ToWString() : std::wstring();
  return standin::PostToUi([info, held, address] { standin::CreateBrowser(info, held, address); });
}

CefProcessMessage* cef_process_message_create(const CefString* name) {
  Log("cef_process_message_create " + (name ? Utf8(*name) : std::string()));
  // A null name gives a message with an empty name; AddRef gives the caller its reference.
  auto* message = new standin::ProcessMessage(name ? *name : CefString());
  message->AddRef();
  return message;
}

namespace standin {

CefRefPtr<CefRenderProcessHandler> RenderSide() {
  std::lock_guard<std::mutex> hold(g_script_lock);
  // The handler is asked for on each call, under the lock, so it is null after shutdown or when
  // the application has none.
  return g_application ? g_application->GetRenderProcessHandler() : nullptr;
}

CefRefPtr<CefV8Context> CurrentContext() {
  std::lock_guard<std::mutex> hold(g_script_lock);
  return g_current_context;
}

CefRefPtr<CefV8Handler> ExtensionHandler() {
  std::lock_guard<std::mutex> hold(g_script_lock);
  return g_extension_handler;
}

std::string ExtensionSource() {
  std::lock_guard<std::mutex> hold(g_script_lock);
  return g_extension_source;
}

// Nests: the previous context is restored on destruction, and context_ keeps the object alive
// while the thread-local holds a raw pointer to it.
ScopedScriptContext::ScopedScriptContext(CefRefPtr<CefV8Context> context)
    : previous_(t_running_context), context_(context) {
  t_running_context = context.get();
}

ScopedScriptContext::~ScopedScriptContext() { t_running_context = previous_; }

void RenderSideBrowserCreated(CefRefPtr<CefBrowser> browser) {
  CefRefPtr<CefRenderProcessHandler> render = RenderSide();
  if (!render) return;
  bool first = false;
  {
    std::lock_guard<std::mutex> hold(g_script_lock);
    // Read and set under one lock, so only one caller, even across threads, sees the first
    // browser.
    first = !g_render_side_started;
    g_render_side_started = true;
  }
  // The render side starts before anything else of it runs, here, so that
  // its extension is there before the first page is made: the engine page
  // takes the extension's source when it attaches.
  if (first) {
    Log("OnWebKitInitialized");
    render->OnWebKitInitialized();
  }
  // OnBrowserCreated runs on the browser's own script lane, keyed by its id, after
  // OnWebKitInitialized has returned.
  PostToScript(browser->GetIdentifier(),
               [render, browser] { render->OnBrowserCreated(browser); });
}

}  // namespace standin

void quorvel_standin_configure(const char* options) {
  Log(std::string("configure ") + (options ? options : "(options file)"));
  // A null pointer clears the set options, so CurrentOptions falls back to the options file.
  standin::SetOptions(options);
}

int quorvel_standin_raise(int browser_id, const char* event, const wchar_t* text, int number) {
  std::string name = event ? event : "";
  std::wstring argument = text ? text : L"";
  Log("raise " + name + " browser=" + std::to_string(browser_id));
  struct Result {
    // Manual-reset event. Result is shared with the closure so that a task finishing after the
    // wait has timed out still writes to a live object.
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    bool raised = false;
    ~Result() { CloseHandle(done); }
  };
  auto result = std::make_shared<Result>();
  if (!standin::PostToUi(browser_id, [result, browser_id, name, argument, number] {
        result->raised = standin::RaiseEvent(browser_id, name, argument, number);
        SetEvent(result->done);
      })) {
    return 0;
  }
  // Returns 0 when the UI task could not be posted, when it has not finished after 10 seconds, or
  // when RaiseEvent fails.
  if (WaitForSingleObject(result->done, 10000) != WAIT_OBJECT_0) return 0;
  return result->raised;
}

int quorvel_standin_browser_count() { return standin::BrowserCount(); }

int quorvel_standin_engine_up() { return standin::EngineUp(); }

// Only one extension is kept: a later call replaces the handler and the source. It always reports
// success.
int cef_register_extension(const CefString* extension_name, const CefString* javascript_code,
                           CefV8Handler* handler) {
  Log("cef_register_extension " + (extension_name ? Utf8(*extension_name) : std::string()) +
      " code=" + std::to_string(javascript_code ? javascript_code->length() : 0) + " characters");
  std::lock_guard<std::mutex> hold(g_script_lock);
  g_extension_handler = handler;
  g_extension_source = javascript_code ? javascript_code->ToString() : std::string();
  return 1;
}

CefV8Context* cef_v8context_get_current_context() {
  std::lock_guard<std::mutex> hold(g_script_lock);
  // A page script running on this thread, marked by ScopedScriptContext, takes precedence over the
  // test's context. AddRef gives the caller a reference, and the result is null when neither is
  // set.
  CefV8Context* context = t_running_context ? t_running_context : g_current_context.get();
  if (context) context->AddRef();
  return context;
}

CefV8Value* cef_v8value_create_bool(int value) {
  // Any nonzero value becomes true.
  auto* created = new standin::V8Value(value != 0);
  created->AddRef();
  return created;
}

CefV8Value* cef_v8value_create_string(const CefString* value) {
  auto* created = new standin::V8Value(value ? *value : CefString());
  created->AddRef();
  return created;
}

void quorvel_standin_set_current_context(CefV8Context* context) {
  std::lock_guard<std::mutex> hold(g_script_lock);
  g_current_context = context;
}

CefV8Handler* quorvel_standin_extension_handler() {
  std::lock_guard<std::mutex> hold(g_script_lock);
  CefV8Handler* handler = g_extension_handler.get();
  // The caller receives its own reference; the result is null before any extension is registered.
  if (handler) handler->AddRef();
  return handler;
}
