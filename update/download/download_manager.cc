/*
 * Sets up libcurl once per process with an allocator that keeps large freed blocks for reuse. Runs
 * the blocking requests, each of which hands its reply to a plain callback. Passes the speed and
 * report calls on to the statistics, and does pause, resume and cancel over the task lists. Init
 * must run on the engine thread before any request or task: it resets the server lists, the
 * scheduler with this class's static transfer callbacks, the statistics and the trace file. A
 * blocking call runs its callback only while the running flag is set, so once Shutdown clears that
 * flag no later reply reaches a callback.
 */
#include "update/download/download_manager.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "app/util/file_util.h"
#include "base/thread/thread_checker.h"
#include "base/thread/thread_registry.h"
#include "update/download/download_task.h"

const char kPublicAddressUrl[] = "https://ip.quorvel.com/";

namespace {

const char kPrimaryDirectoryBase[] = "https://gate.quorvel.com/";
const char kGlobalDirectoryBase[] = "https://gate-global.quorvel.com/";
const char kTrackingUrl[] =
    "https://track.quorvel.com/track/json_track?token=9f4d1a7c03be58e6d2a1f0c4";
const char kAttributionUrl[] = "https://app.quorvel.com/v1/adjust";
const wchar_t kTraceFileName[] = L"dltrace.log";

// Guards the single library initialisation that both the load-time object and GetInstance ask for.
std::once_flag g_curl_once;

// The library allocates each transfer's receive buffer (the read size, half
// a megabyte here) when the transfer starts and frees it when it ends, and
// every receive makes the system check every page of it. Memory the heap
// handed back in between comes back as fresh pages, a fault each: with
// thousands of small files that costs more than the transfers. Big blocks
// are therefore kept for the next transfer instead of freed.
const size_t kKeptBlockMin = 64 * 1024;
// Once this many blocks are held, further big frees go to the heap, so at most eight blocks are
// held.
const size_t kMaxKeptBlocks = 8;

// The held blocks; the mutex serialises CurlMalloc and CurlFree on the list.
struct KeptBlocks {
  std::mutex lock;
  std::vector<void*> blocks;
};

KeptBlocks& Kept() {
  static KeptBlocks* kept = new KeptBlocks;  // outlives the library's last free
  return *kept;
}

void* CurlMalloc(size_t size) {
  if (size >= kKeptBlockMin) {
    KeptBlocks& kept = Kept();
    std::lock_guard<std::mutex> hold(kept.lock);
    for (auto it = kept.blocks.begin(); it != kept.blocks.end(); ++it) {
      const size_t have = _msize(*it);
      // A held block serves a request that is at most its size and at least half of it. With a 512
      // KiB block, a 300 KiB request takes it (256 ≤ 300), but a 200 KiB request does not, so
      // small requests never pin big blocks.
      if (have >= size && have / 2 <= size) {
        void* block = *it;
        kept.blocks.erase(it);
        return block;
      }
    }
  }
  // Small requests, and large ones that no held block fits, come from the heap.
  return malloc(size);
}

void CurlFree(void* block) {
  // _msize reads the usable size of the block, so blocks from malloc, realloc or calloc are all
  // judged the same way; a null block goes straight to free.
  if (block != nullptr && _msize(block) >= kKeptBlockMin) {
    KeptBlocks& kept = Kept();
    std::lock_guard<std::mutex> hold(kept.lock);
    if (kept.blocks.size() < kMaxKeptBlocks) {
      kept.blocks.push_back(block);
      return;
    }
  }
  free(block);
}

// Realloc, strdup and calloc go straight to the runtime; CurlFree may still keep what they return,
// since it tests only the size.
void* CurlRealloc(void* block, size_t size) { return realloc(block, size); }
char* CurlStrdup(const char* text) { return _strdup(text); }
void* CurlCalloc(size_t count, size_t size) { return calloc(count, size); }

// The library lives from load to exit.
struct CurlGlobal {
  CurlGlobal() { InitCurlGlobal(); }
  // The library is cleaned up at exit; Kept() is never destroyed, so frees made during cleanup
  // still find it.
  ~CurlGlobal() { curl_global_cleanup(); }
} g_curl_global;

// A blocking request's reply as the callbacks see it.
base::Status ReplyStatus(const BlockingRequests::Reply& reply) {
  // No server answered gives kRequestFailed. An answer that carries an error text gives a failure
  // with code kRequestAnswered, which NotAnswered counts as answered. Anything else is a success.
  if (!reply.answered) return base::Status(kRequestFailed, reply.error);
  return reply.error.empty() ? base::Status() : base::Status(kRequestAnswered, reply.error);
}

}  // namespace

void InitCurlGlobal() {
  std::call_once(g_curl_once, [] {
    // From here on every allocation of the library goes through the functions above; call_once
    // makes any later call do nothing.
    curl_global_init_mem(CURL_GLOBAL_ALL, &CurlMalloc, &CurlFree, &CurlRealloc, &CurlStrdup,
                         &CurlCalloc);
  });
}

std::string JoinUrl(const std::string& base, const std::string& path) {
  // ("", "x") gives "x", ("a/", "x") gives "a/x" and ("a", "x") gives "a/x"; a path that starts
  // with '/' after a base ending in '/' keeps both slashes.
  if (base.empty()) return path;
  if (base.back() == '/') return base + path;
  return base + "/" + path;
}

DownloadManager* DownloadManager::GetInstance() {
  // Readies the library in case GetInstance is reached before the load-time object is constructed;
  // the instance itself is built on the first call and destroyed at exit.
  InitCurlGlobal();
  static DownloadManager instance;
  return &instance;
}

DownloadManager::DownloadManager(base::Clock* clock)
    : clock_(clock ? clock : base::Clock::Machine()) {}

// Ends every remaining task without a callback before the members go.
DownloadManager::~DownloadManager() { DropAllTasks(); }

void DownloadManager::Init(const ServerOverrides& overrides) {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  attribution_url_ = kAttributionUrl;
  tracking_url_ = kTrackingUrl;
  directory_servers_ = overrides.gate_urls;
  if (directory_servers_.empty()) {
    // Without GateURLs the primary base is listed twice before the global one, so a failing
    // request gets two rounds of attempts on the primary before it falls over.
    directory_servers_ = {kPrimaryDirectoryBase, kPrimaryDirectoryBase, kGlobalDirectoryBase};
  }
  dlc_url_overrides_ = overrides.dlc_urls;

  // Tasks from an earlier run are dropped before the scheduler is set up again; the scheduler
  // calls the static callbacks with the DownloadTask as user data.
  DropAllTasks();
  scheduler_.Init(TransferScheduler::Callbacks{&DownloadManager::OnWriteData,
                                               &DownloadManager::OnHeader,
                                               &DownloadManager::OnProgress});
  stats_.set_total_bytes(0);
  // Subtracting the done count brings it back to zero, whatever an earlier run left.
  stats_.Uncount(stats_.done_bytes());
  running_ = true;
  paused_ = false;
  attempts_per_server_ = 3;
  mode_ = kDownloadModeGame;
  tick_ = 0;
  stats_.ClearReports();
  if (!overrides.track_url.empty()) tracking_url_ = overrides.track_url;
  // Starts an empty trace file in the save folder.
  trace_.Reset(base::FilePath(GetSaveFolderW()).Append(kTraceFileName));
}

void DownloadManager::Shutdown() {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  // Clearing the running flag first makes any blocking request still in flight skip its callback.
  running_ = false;
  paused_ = true;
  CancelAll(mode_);
  // CancelAll clears the paused flag, so it is set again here.
  paused_ = true;
  assembly_.Stop();
  stats_.ClearReports();
  requests_.ReleaseAll();
  scheduler_.ReleasePool();
}

void DownloadManager::SetDownloadUrls(const std::vector<std::string>& urls) {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  // A non-empty DlcURLs override wins over whatever list the caller passes.
  download_servers_ = dlc_url_overrides_.empty() ? urls : dlc_url_overrides_;
}

void DownloadManager::ReleaseRequest(CURL* handle) {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  requests_.Release(handle);
}

void DownloadManager::AppendTrace(const std::string& line) {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  trace_.Append(line);
}

// The machine's tick count as GetTickCount gives it: milliseconds modulo 2^32.
uint32_t DownloadManager::TickCount() const {
  // Truncating to 32 bits wraps as GetTickCount does, about every 49.7 days.
  return static_cast<uint32_t>(clock_->NowMilliseconds());
}

// --- Blocking requests --------------------------------------------------------

bool DownloadManager::ProbeUrl(const std::string& path, const std::string& body,
                               ProbeCallback callback, int user_value) {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  // With no servers there is no callback: only the false return reports it.
  if (active_servers_.empty()) return false;
  const std::vector<std::string> servers = active_servers_;
  const BlockingRequests::Reply reply =
      requests_.Probe(servers, path, body, attempts_per_server_, RequestTiming());
  if (callback != nullptr && running_) {
    // The reported URL joins path and body: path "a/b" with body "c.json" gives "a/b/c.json".
    callback(user_value, JoinUrl(path, body), ReplyStatus(reply), reply.exists);
  }
  return true;
}

bool DownloadManager::DownloadMemory(const std::string& path, const std::string& body,
                                     MemoryCallback callback, int user_value) {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  if (active_servers_.empty()) {
    if (callback != nullptr && running_) {
      // Unlike ProbeUrl, an empty server list here is also reported to the callback.
      callback(user_value, JoinUrl(path, body),
               base::Status(kRequestNoServers, "DownloadMemory URL is empty"), nullptr, 0);
    }
    return false;
  }
  const std::vector<std::string> servers = active_servers_;
  const BlockingRequests::Reply reply =
      requests_.Fetch(servers, path, body, attempts_per_server_, RequestTiming());
  if (callback != nullptr && running_) {
    // data points into `reply`, which lives only until this method returns, so the callback must
    // copy anything it keeps.
    callback(user_value, JoinUrl(path, body), ReplyStatus(reply), reply.body.c_str(),
             static_cast<int>(reply.body.size()));
  }
  return true;
}

bool DownloadManager::FetchOnce(const std::string& url, const std::string& body,
                                MemoryCallback callback, int user_value) {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  const BlockingRequests::Reply reply =
      requests_.FetchOnce(url, body, {timeouts_.fetch_connect_ms, timeouts_.fetch_total_ms});
  if (callback != nullptr && running_) {
    callback(user_value, JoinUrl(url, body), ReplyStatus(reply), reply.body.c_str(),
             static_cast<int>(reply.body.size()));
  }
  return true;
}

// --- Speed, statistics and reports --------------------------------------------

void DownloadManager::ApplySpeedLimit(int mode, SpeedSetting setting) {
  // Any other mode value is ignored. There is no thread check, because the UI thread may call
  // this.
  if (mode != kDownloadModeGame && mode != kDownloadModePreDownload) return;
  scheduler_.ApplySpeedLimit(mode, setting);
}

void DownloadManager::AddSpeedSample(double speed) {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  // tick_ is the engine tick of the last Resume, or 0 after Init.
  stats_.AddSpeedSample(speed, tick_, paused_);
}

void DownloadManager::ResetStats() {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  stats_.ResetStats(TickCount(), EngineTick());
}

void DownloadManager::ReportSpeed(const std::string& event) {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  stats_.ReportSpeed(event, TickCount());
}

void DownloadManager::ReportSpeedEvent(const std::string& action_id,
                                       const std::string& event_name, bool only_when_measured) {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  stats_.ReportSpeedEvent(action_id, event_name, only_when_measured, TickCount());
}

void DownloadManager::QueueReport(const std::string& body, const std::string& url,
                                  bool immediate) {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  stats_.QueueReport(body, url, immediate, attribution_url_);
}

void DownloadManager::FlushReports() {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  stats_.FlushReports(attribution_url_);
}

void DownloadManager::PostReport(const std::string& body, const std::string& url) {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  // A report to the attribution endpoint goes as a GET with the body in the query; any other
  // report is POSTed.
  requests_.Post(url, body, url == attribution_url_);
}

size_t DownloadManager::throttled_task_count() const {
  size_t count = 0;
  // Counts the running tasks whose pacing flag is set; waiting tasks are not looked at.
  for (const DownloadTask* task : running_tasks_) count += task->pace.throttled ? 1 : 0;
  return count;
}

// --- Pause, cancel --------------------------------------------------------------

void DownloadManager::Pause() {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  paused_ = true;
  // Every running transfer is held in both directions; the paused flag keeps waiting tasks from
  // starting.
  for (DownloadTask* task : running_tasks_) curl_easy_pause(task->handle, CURLPAUSE_ALL);
  delegate()->OnDownloadEvent(DownloadPausedEvent{true});
  ReportSpeed("pause");
  // The last argument limits this event to when a speed has been measured.
  ReportSpeedEvent("15", "click_launch_pause_game", true);
}

void DownloadManager::Resume() {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  paused_ = false;
  // tick_ records the resume moment, which later speed samples carry.
  tick_ = EngineTick();
  // Un-pausing may hand held-back bytes to OnWriteData at once, which may
  // end transfers: go over a copy.
  const std::vector<DownloadTask*> running(running_tasks_.begin(), running_tasks_.end());
  for (DownloadTask* task : running) {
    task->pace.throttled = false;  // the limit holds it again if it must
    // A task's handle may be null by now, so only tasks that still have one are continued.
    if (task->handle != nullptr) curl_easy_pause(task->handle, CURLPAUSE_CONT);
  }
  // The statistics start over from the resume moment.
  ResetStats();
  delegate()->OnDownloadEvent(DownloadDetailReport{"16", "", "", ""});
  delegate()->OnDownloadEvent(
      DownloadActivityReport{"click_launch_continue_download_game", "", "", ""});
  delegate()->OnDownloadEvent(DownloadPausedEvent{false});
}

void DownloadManager::CancelAll(DownloadMode mode) {
  CHECK_CALLED_ON_THREAD_ID(base::kMiscThreadId);
  // Tasks end without callbacks and their resume records stay, so a later DownloadFile continues
  // from them.
  DropAllTasks();
  paused_ = false;
  stats_.Clear();
  ResetStats();
  mode_ = mode;
}

void DownloadManager::DropAllTasks() {
  // Running, waiting and verifying tasks are gathered into one vector, and the lists are emptied,
  // before any task ends. The loop therefore walks a copy that ending a task cannot change.
  std::vector<DownloadTask*> all(running_tasks_.begin(), running_tasks_.end());
  running_tasks_.clear();
  all.insert(all.end(), waiting_tasks_.begin(), waiting_tasks_.end());
  waiting_tasks_.clear();
  const std::vector<DownloadTask*> verifying = assembly_.TakeVerifying();
  all.insert(all.end(), verifying.begin(), verifying.end());
  for (DownloadTask* task : all) {
    // The task is marked not running before EndTask releases it and frees it; kDropped tells no
    // callback.
    task->running = false;
    EndTask(task, TaskEnd::kDropped);
  }
  // The assembly forgets every file only after all its tasks are gone.
  assembly_.Clear();
}
