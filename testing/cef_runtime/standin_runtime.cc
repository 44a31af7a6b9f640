#include "testing/cef_runtime/standin_runtime.h"

#include <objbase.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include "base/thread/slim_sync.h"
#include "testing/cef_runtime/standin_browser.h"

namespace standin {

namespace {

constexpr UINT kRunTasks = WM_APP + 1;
constexpr UINT_PTR kFrameTimer = 1;
constexpr UINT kFrameIntervalMs = 250;

std::mutex g_log_lock;
std::mutex g_options_lock;
bool g_options_set = false;
Options g_options;
bool g_file_options_read = false;
Options g_file_options;

// A thread running queued closures in order: the I/O thread, and each
// browser's render thread. Slim: render threads come and go with browsers.
struct Worker {
  SlimMutex lock;
  base::SlimCondition ready;
  std::deque<std::function<void()>> tasks;
  bool accepting = false;
  bool stop = false;
  // Whether it runs what is queued before it stops.
  bool finish_queue = false;
  // A render thread: its tasks run under the render side's lock.
  bool render = false;
  std::atomic<DWORD> thread_id{0};
  // By pointer, as the UI thread's: a process that ends without shut-down
  // must not meet a joinable thread's destructor.
  std::thread* thread = nullptr;
};
Worker g_io;

// The render side: a thread per browser, retired with it. Every render
// thread, running or ending, until it is joined.
SlimMutex g_script_lock;
std::map<int, Worker*> g_script_lanes;
std::set<Worker*> g_script_workers;
// Browser ids are never reused: a retired lane stays retired.
std::set<int> g_retired_lanes;
bool g_script_accepting = false;
// The launcher's render side is one object: one render thread at a time
// runs in it.
base::SlimLock g_render_lock;
thread_local bool t_render_thread = false;
thread_local bool t_render_lock_held = false;

struct UiTask {
  uint64_t order = 0;
  // Waits until nothing posted before it is left in any lane.
  bool after_all = false;
  std::function<void()> run;
};
struct UiQueue {
  std::mutex lock;
  std::map<int, std::deque<UiTask>> lanes;
  // The lanes with tasks, in the order of their next turn.
  std::deque<int> turns;
  uint64_t next_order = 0;
  bool accepting = false;
};
UiQueue g_ui;
int g_current_lane = 0;  // UI thread
std::atomic<DWORD> g_ui_thread_id{0};
std::atomic<HWND> g_ui_window{nullptr};
// Never destroyed: a process that ends without shut-down must not meet a
// joinable thread's destructor.
std::thread* g_ui_thread = nullptr;
HANDLE g_ui_ended = nullptr;
// UI thread: tasks waiting for their timer, by the timer's id, with their
// lanes.
std::map<UINT_PTR, std::pair<int, std::function<void()>>> g_later;
bool g_frame_timer_on = false;
UINT_PTR g_next_later = kFrameTimer + 1;

// Whether a lane other than `lane` still holds a task posted before `order`
// (a lane's first task is its oldest). Under the queue's lock.
bool OlderElsewhere(int lane, uint64_t order) {
  for (const auto& other : g_ui.lanes) {
    if (other.first != lane && other.second.front().order < order) return true;
  }
  return false;
}

// One task of each lane in turn, until none is left.
void RunUiTasks() {
  for (;;) {
    std::function<void()> task;
    int lane = 0;
    {
      std::lock_guard<std::mutex> hold(g_ui.lock);
      if (g_ui.turns.empty()) return;
      lane = g_ui.turns.front();
      g_ui.turns.pop_front();
      std::deque<UiTask>& tasks = g_ui.lanes[lane];
      if (!tasks.front().after_all || !OlderElsewhere(lane, tasks.front().order)) {
        task = std::move(tasks.front().run);
        tasks.pop_front();
      }
      if (tasks.empty()) {
        g_ui.lanes.erase(lane);
      } else {
        g_ui.turns.push_back(lane);
      }
    }
    if (!task) continue;
    ScopedLane in(lane);
    task();
  }
}

LRESULT CALLBACK UiWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunTasks) {
    RunUiTasks();
    return 0;
  }
  if (message == WM_TIMER && wparam == kFrameTimer) {
    // A timer with nothing to animate would wake the process for nothing.
    if (CurrentOptions().still || !PaintAnimatedBrowsers()) {
      KillTimer(window, kFrameTimer);
      g_frame_timer_on = false;
    }
    return 0;
  }
  if (message == WM_TIMER) {
    KillTimer(window, wparam);
    auto later = g_later.find(wparam);
    if (later == g_later.end()) return 0;
    std::pair<int, std::function<void()>> task = std::move(later->second);
    g_later.erase(later);
    ScopedLane in(task.first);
    task.second();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void UiThreadMain(HANDLE started) {
  g_ui_thread_id = GetCurrentThreadId();
  // GDI+ decodes the engine's screenshots here through COM's codecs.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = &UiWindowProc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"QuorvelStandinRuntimeUi";
  RegisterClassW(&window_class);
  HWND window = CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                nullptr, window_class.hInstance, nullptr);
  g_ui_window = window;
  SetEvent(started);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  KillTimer(window, kFrameTimer);
  g_frame_timer_on = false;
  for (auto& later : g_later) KillTimer(window, later.first);
  g_later.clear();
  DestroyWindow(window);
  g_ui_window = nullptr;
  CoUninitialize();
  g_ui_thread_id = 0;
  SetEvent(g_ui_ended);
}

void JoinWorker(Worker* worker) {
  worker->thread->join();
  delete worker->thread;
  delete worker;
}

void WorkerMain(Worker* worker) {
  worker->thread_id = GetCurrentThreadId();
  t_render_thread = worker->render;
  std::unique_lock<SlimMutex> hold(worker->lock);
  for (;;) {
    worker->ready.wait(hold, [worker] { return worker->stop || !worker->tasks.empty(); });
    if (worker->stop && (!worker->finish_queue || worker->tasks.empty())) break;
    std::function<void()> task = std::move(worker->tasks.front());
    worker->tasks.pop_front();
    hold.unlock();
    if (worker->render) {
      g_render_lock.lock();
      t_render_lock_held = true;
    }
    task();
    // What it held goes before the lock is taken again: its release may
    // post more work.
    task = nullptr;
    if (worker->render) {
      t_render_lock_held = false;
      g_render_lock.unlock();
    }
    hold.lock();
  }
  worker->thread_id = 0;
  hold.unlock();
  if (!worker->render) return;
  // A retired render thread is joined on the UI thread as it ends; at
  // shut-down, by StopThreads.
  {
    std::lock_guard<SlimMutex> lanes(g_script_lock);
    if (!g_script_accepting) return;
  }
  PostToUi([worker] {
    {
      std::lock_guard<SlimMutex> lanes(g_script_lock);
      if (!g_script_workers.erase(worker)) return;
    }
    JoinWorker(worker);
  });
}

void StartWorker(Worker* worker) {
  worker->stop = false;
  worker->thread = new std::thread(&WorkerMain, worker);
  std::lock_guard<SlimMutex> hold(worker->lock);
  worker->accepting = true;
}

bool PostToWorker(Worker* worker, std::function<void()> task) {
  std::lock_guard<SlimMutex> hold(worker->lock);
  if (!worker->accepting) return false;
  worker->tasks.push_back(std::move(task));
  worker->ready.notify_one();
  return true;
}

// Tells the worker to stop, with or without what is queued.
void EndWorker(Worker* worker, bool finish_queue) {
  std::lock_guard<SlimMutex> hold(worker->lock);
  worker->accepting = false;
  worker->stop = true;
  worker->finish_queue = finish_queue;
  worker->ready.notify_one();
}

// Work it never ran goes to `dropped`, to be released by the caller.
void StopWorker(Worker* worker, bool finish_queue, std::deque<std::function<void()>>* dropped) {
  EndWorker(worker, finish_queue);
  worker->thread->join();
  delete worker->thread;
  worker->thread = nullptr;
  std::lock_guard<SlimMutex> hold(worker->lock);
  dropped->insert(dropped->end(), std::make_move_iterator(worker->tasks.begin()),
                  std::make_move_iterator(worker->tasks.end()));
  worker->tasks.clear();
}

bool OnWorker(const Worker& worker) {
  return worker.thread_id != 0 && GetCurrentThreadId() == worker.thread_id;
}

Options ParseOptions(const std::string& text) {
  Options options;
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    if (word == "fail_initialize") options.fail_initialize = true;
    if (word == "wrong_version") options.wrong_version = true;
    if (word == "still") options.still = true;
    if (word == "slow_screenshots") options.slow_screenshots = true;
  }
  return options;
}

std::string ReadOptionsFile() {
  std::wstring path = LibraryFolder() + L"standin_options.txt";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  char buffer[1024];
  DWORD read = 0;
  ReadFile(file, buffer, sizeof(buffer), &read, nullptr);
  CloseHandle(file);
  return std::string(buffer, read);
}

}  // namespace

std::string Utf8(const std::wstring& text) { return CefString(text).ToString(); }
std::string Utf8(const CefString& text) { return text.ToString(); }

std::wstring LibraryFolder() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&LibraryFolder), &module);
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(module, path, MAX_PATH);
  std::wstring folder(path);
  return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

void Log(const std::string& line) {
  static const std::wstring path = LibraryFolder() + L"standin.log";
  std::string text = line + "\r\n";
  std::lock_guard<std::mutex> hold(g_log_lock);
  HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

Options CurrentOptions() {
  std::lock_guard<std::mutex> hold(g_options_lock);
  if (g_options_set) return g_options;
  // Read once: a frame tick opening a file costs Wine's server a round trip.
  if (!g_file_options_read) {
    g_file_options = ParseOptions(ReadOptionsFile());
    g_file_options_read = true;
  }
  return g_file_options;
}

void SetOptions(const char* options) {
  {
    std::lock_guard<std::mutex> hold(g_options_lock);
    g_options_set = options != nullptr;
    g_options = ParseOptions(options ? options : "");
  }
  PostToUi(&WantFrames);
}

void WantFrames() {
  if (g_frame_timer_on || !g_ui_window) return;
  g_frame_timer_on = SetTimer(g_ui_window, kFrameTimer, kFrameIntervalMs, nullptr) != 0;
}

namespace {

bool PostUiTask(int lane, bool after_all, std::function<void()> run) {
  HWND window = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_ui.lock);
    if (!g_ui.accepting) return false;
    std::deque<UiTask>& tasks = g_ui.lanes[lane];
    if (tasks.empty()) g_ui.turns.push_back(lane);
    tasks.push_back(UiTask{g_ui.next_order++, after_all, std::move(run)});
    window = g_ui_window;
  }
  PostMessageW(window, kRunTasks, 0, 0);
  return true;
}

}  // namespace

bool PostToUi(std::function<void()> task) { return PostUiTask(0, false, std::move(task)); }
bool PostToUi(int lane, std::function<void()> task) {
  return PostUiTask(lane, false, std::move(task));
}
bool PostToUiAfterAll(std::function<void()> task) { return PostUiTask(0, true, std::move(task)); }

int CurrentLane() { return OnUiThread() ? g_current_lane : 0; }

ScopedLane::ScopedLane(int lane) : previous_(g_current_lane) { g_current_lane = lane; }
ScopedLane::~ScopedLane() { g_current_lane = previous_; }

void RunOnUiLater(unsigned delay_ms, std::function<void()> task) {
  UINT_PTR id = g_next_later++;
  if (g_next_later == 0) g_next_later = kFrameTimer + 1;
  if (SetTimer(g_ui_window, id, delay_ms, nullptr)) {
    g_later[id] = std::make_pair(g_current_lane, std::move(task));
  }
}

bool PostToIo(std::function<void()> task) { return PostToWorker(&g_io, std::move(task)); }

bool PostToScript(int lane, std::function<void()> task) {
  Worker* worker = nullptr;
  {
    std::lock_guard<SlimMutex> hold(g_script_lock);
    if (!g_script_accepting || g_retired_lanes.count(lane)) return false;
    Worker*& found = g_script_lanes[lane];
    if (!found) {
      found = new Worker();
      found->render = true;
      StartWorker(found);
      g_script_workers.insert(found);
    }
    worker = found;
    // Under the lanes' lock: a retirement cannot come between.
    return PostToWorker(worker, std::move(task));
  }
}

void RetireScriptLane(int lane) {
  std::lock_guard<SlimMutex> hold(g_script_lock);
  g_retired_lanes.insert(lane);
  auto found = g_script_lanes.find(lane);
  if (found == g_script_lanes.end()) return;
  EndWorker(found->second, true);
  g_script_lanes.erase(found);
}

ScopedRenderSideWait::ScopedRenderSideWait() : held_(t_render_lock_held) {
  if (!held_) return;
  t_render_lock_held = false;
  g_render_lock.unlock();
}

ScopedRenderSideWait::~ScopedRenderSideWait() {
  if (!held_) return;
  g_render_lock.lock();
  t_render_lock_held = true;
}

bool OnUiThread() { return g_ui_thread_id != 0 && GetCurrentThreadId() == g_ui_thread_id; }
bool OnIoThread() { return OnWorker(g_io); }
bool OnScriptThread() { return t_render_thread; }
HWND UiWindow() { return g_ui_window; }

bool StartThreads() {
  if (g_ui_thread) return false;
  HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!g_ui_ended) g_ui_ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ResetEvent(g_ui_ended);
  g_ui_thread = new std::thread(&UiThreadMain, started);
  WaitForSingleObject(started, INFINITE);
  CloseHandle(started);
  StartWorker(&g_io);
  {
    std::lock_guard<SlimMutex> hold(g_script_lock);
    g_script_accepting = true;
  }
  std::lock_guard<std::mutex> hold(g_ui.lock);
  g_ui.accepting = true;
  return true;
}

void StopThreads(std::function<void()> last) {
  if (!g_ui_thread) return;
  PostToUiAfterAll([last] {
    last();
    {
      std::lock_guard<std::mutex> hold(g_ui.lock);
      g_ui.accepting = false;
    }
    PostQuitMessage(0);
  });
  // The UI thread may be sending this thread a message (a window it made in
  // one of this thread's windows): answer those while waiting.
  while (MsgWaitForMultipleObjects(1, &g_ui_ended, FALSE, INFINITE, QS_SENDMESSAGE) !=
         WAIT_OBJECT_0) {
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  g_ui_thread->join();
  delete g_ui_thread;
  g_ui_thread = nullptr;
  // Work the threads never ran is released here.
  std::deque<std::function<void()>> dropped;
  StopWorker(&g_io, false, &dropped);
  // The render side still lets go of what the closed browsers held.
  std::set<Worker*> render;
  {
    std::lock_guard<SlimMutex> hold(g_script_lock);
    g_script_accepting = false;
    render.swap(g_script_workers);
    g_script_lanes.clear();
    g_retired_lanes.clear();
  }
  for (Worker* worker : render) {
    StopWorker(worker, true, &dropped);
    delete worker;
  }
  std::lock_guard<std::mutex> hold(g_ui.lock);
  for (auto& lane : g_ui.lanes) {
    for (UiTask& task : lane.second) dropped.push_back(std::move(task.run));
  }
  g_ui.lanes.clear();
  g_ui.turns.clear();
}

}  // namespace standin
