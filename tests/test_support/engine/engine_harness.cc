/*
 * Stands up the launcher's controller and an update engine between two enrolled threads, a UI
 * thread that owns a message-only main window and a worker thread, so tests drive the engine
 * without the real windows. The harness is also the controller's services: font, skin, language,
 * window and relaunch calls are recorded as "name@thread id", message boxes are answered from a
 * scripted list or queued until a test answers them, and launcher messages reaching the main
 * window are stored. Tests hand work to either thread with OnUi or OnWorker, which block until it
 * ran, and use Settle to let replies between the threads finish. One mutex guards every list the
 * threads and the test share.
 */
#include "test_support/engine/engine_harness.h"

#include <gtest/gtest.h>

#include <utility>

#include "base/message_loop/message_loop.h"
#include "base/thread/thread_registry.h"
#include "test_support/enrolled_thread.h"
#include "test_support/pump_until.h"

namespace engine_testing {

namespace {

constexpr wchar_t kWindowClass[] = L"QuorvelEngineHarnessMain";
// The launcher's own messages start at 2025; the system's stay unrecorded.
constexpr UINT kFirstLauncherMessage = 2000;

// Set by the constructor and cleared at the end of the destructor; the static WindowProc reaches
// the harness only through it and records nothing while it is null.
EngineHarness* g_harness = nullptr;

}  // namespace

// An enrolled thread with hooks around its loop.
class EngineHarness::HarnessThread : public testing_support::EnrolledThread {
 public:
  HarnessThread(const char* name, int id, std::function<void()> init,
                std::function<void()> cleanup)
      : testing_support::EnrolledThread(name, id), init_(std::move(init)),
        cleanup_(std::move(cleanup)) {}

 protected:
  // init_ runs after the base Init and cleanup_ before the base Cleanup, so each hook sees the
  // thread as EnrolledThread set it up; either hook may be empty.
  void Init() override {
    testing_support::EnrolledThread::Init();
    if (init_) init_();
  }
  void Cleanup() override {
    if (cleanup_) cleanup_();
    testing_support::EnrolledThread::Cleanup();
  }

 private:
  std::function<void()> init_;
  std::function<void()> cleanup_;
};

// The engine whose download-engine calls and state factories are the
// harness's seams.
class EngineHarness::HarnessEngine : public UpdateEngine {
 public:
  explicit HarnessEngine(EngineHarness* harness)
      : UpdateEngine(harness->controller()), harness_(harness) {}

  // Records the pass, then returns what the test's factory makes; with no factory set the engine
  // gets null.
  std::unique_ptr<State> MakePrepareState(int32_t pass) override {
    harness_->Record("MakePrepareState(" + std::to_string(pass) + ")");
    return harness_->make_prepare_state ? harness_->make_prepare_state(pass) : nullptr;
  }
  std::unique_ptr<State> MakePreDownloadState() override {
    harness_->Record("MakePreDownloadState");
    return harness_->make_pre_download_state ? harness_->make_pre_download_state() : nullptr;
  }
  // The real pump runs only while pump_engine is set; otherwise downloads never advance.
  void PumpDownloadEngine() override {
    if (harness_->pump_engine) UpdateEngine::PumpDownloadEngine();
  }
  // With real_pause unset the toggle is only recorded, so tests can count toggles without touching
  // downloads.
  void PauseOrResumeDownloads() override {
    if (harness_->real_pause) {
      UpdateEngine::PauseOrResumeDownloads();
    } else {
      harness_->Record("PauseOrResumeDownloads");
    }
  }

 private:
  EngineHarness* const harness_;
};

// Services and engine are attached to the controller, and the window class registered, before
// either thread starts, since the UI thread's init creates the main window from that class and
// hands it to the controller.
EngineHarness::EngineHarness() {
  g_harness = this;
  controller()->SetServices(this);
  engine_ = std::make_unique<HarnessEngine>(this);
  controller()->SetUpdateEngine(engine_.get());

  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = &EngineHarness::WindowProc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = kWindowClass;
  RegisterClassExW(&window_class);

  ui_thread_ = std::make_unique<HarnessThread>(
      "HarnessUiThread", base::kUiThreadId,
      [this] {
        // Message-only: no walk over the top-level windows ever meets it.
        main_window_ = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                       nullptr, GetModuleHandleW(nullptr), nullptr);
        controller()->SetMainWindow(main_window_);
      },
      [this] {
        // The controller stops naming the window before the handle is destroyed.
        controller()->SetMainWindow(nullptr);
        DestroyWindow(main_window_);
      });
  worker_thread_ = std::make_unique<HarnessThread>("HarnessWorkerThread", base::kMiscThreadId,
                                                   nullptr, nullptr);
  ui_thread_->StartWithLoop(base::MessageLoop::kUILoop);
  worker_thread_->StartWithLoop(base::MessageLoop::kDefaultLoop);
  // main_window_ is written by the UI thread's init; the check expects it set once both threads
  // have started.
  EXPECT_NE(nullptr, main_window_);
}

// Tear-down order: open boxes answered with 0, engine states dropped on the worker, leftover
// cross-thread work settled, then both threads stopped before the engine is detached and deleted,
// so neither thread is still running when the engine it calls into is freed.
EngineHarness::~EngineHarness() {
  // Boxes still open close as their close buttons would.
  while (AnswerOpenBox(0)) {
  }
  OnWorker([this] {
    UpdateEngine* e = engine();
    e->SetState(nullptr);
    // The pre-download state is ended only when one exists.
    if (e->pre_download_state()) e->EndPreDownloadState();
  });
  Settle();
  worker_thread_->Stop();
  ui_thread_->Stop();
  controller()->SetUpdateEngine(nullptr);
  engine_.reset();
  controller()->SetServices(nullptr);
  g_harness = nullptr;
}

UpdateEngine* EngineHarness::engine() const { return engine_.get(); }

void EngineHarness::RunAndWait(int thread_id, std::function<void()> work) {
  struct Job {
    std::function<void()> work;
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~Job() { CloseHandle(done); }
  };
  // The job is shared by the posted task and this frame, so its work and event stay alive even if
  // the wait gives up while the task is still queued. A failed post or wait is a fatal test
  // failure, but ASSERT only returns from this helper; the caller carries on.
  auto job = std::make_shared<Job>();
  job->work = std::move(work);
  bool posted = base::ThreadRegistry::Post(thread_id, [job] {
    job->work();
    SetEvent(job->done);
  });
  ASSERT_TRUE(posted) << "thread " << thread_id << " is not running";
  ASSERT_TRUE(testing_support::WaitForSignal(job->done))
      << "thread " << thread_id << " did not run the work";
}

void EngineHarness::OnWorker(std::function<void()> work) {
  RunAndWait(base::kMiscThreadId, std::move(work));
}

void EngineHarness::OnUi(std::function<void()> work) {
  RunAndWait(base::kUiThreadId, std::move(work));
}

void EngineHarness::Tick(int count) {
  // Each tick is a full round trip, so tick N has finished before tick N+1 is posted.
  for (int i = 0; i < count; ++i) OnWorker([this] { engine()->Tick(); });
}

void EngineHarness::Settle() {
  // Each round lets the work one thread posted to the other run; three
  // rounds cover a reply to a reply (box -> answer -> worker).
  for (int round = 0; round < 3; ++round) {
    OnUi([] {});
    OnWorker([] {});
  }
}

void EngineHarness::Install(std::unique_ptr<State> state) {
  // A unique_ptr cannot be captured in a copyable std::function, so the state travels in a
  // shared_ptr and is moved out on the worker; Settle then lets whatever the new state posted run.
  auto owned = std::make_shared<std::unique_ptr<State>>(std::move(state));
  OnWorker([this, owned] { engine()->SetState(std::move(*owned)); });
  Settle();
}

std::vector<WindowMessage> EngineHarness::Messages() const {
  // Returns a copy so a test can walk it while the UI thread keeps recording.
  std::lock_guard<std::mutex> hold(lock_);
  return messages_;
}

std::vector<WindowMessage> EngineHarness::MessagesOf(uint32_t message) const {
  std::vector<WindowMessage> found;
  for (const WindowMessage& m : Messages()) {
    if (m.message == message) found.push_back(m);
  }
  return found;
}

void EngineHarness::ClearMessages() {
  std::lock_guard<std::mutex> hold(lock_);
  messages_.clear();
}

void EngineHarness::ScriptBoxAnswers(const std::vector<int>& answers) {
  std::lock_guard<std::mutex> hold(lock_);
  // Appends; ShowMsgBox takes them front first, one per box, so answers {1, 2} close the next two
  // boxes with 1 then 2.
  box_answers_.insert(box_answers_.end(), answers.begin(), answers.end());
}

bool EngineHarness::AnswerOpenBox(int answer) {
  // Oldest box first. The callback is moved out under the lock but called on the UI thread only
  // after the lock is released, because the callback may show another box and ShowMsgBox takes the
  // same lock. Returns false once none is open, which ends the destructor's loop.
  MessageBoxCallback closed;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (open_boxes_.empty()) return false;
    closed = std::move(open_boxes_.front());
    open_boxes_.pop_front();
  }
  OnUi([closed, answer] { closed(answer); });
  Settle();
  return true;
}

std::vector<ShownMsgBox> EngineHarness::MsgBoxes() const {
  std::lock_guard<std::mutex> hold(lock_);
  return msg_boxes_;
}

std::vector<ShownOptionsBox> EngineHarness::OptionsBoxes() const {
  std::lock_guard<std::mutex> hold(lock_);
  return options_boxes_;
}

std::vector<std::string> EngineHarness::Calls() const {
  std::lock_guard<std::mutex> hold(lock_);
  return calls_;
}

void EngineHarness::ClearCalls() {
  std::lock_guard<std::mutex> hold(lock_);
  calls_.clear();
}

void EngineHarness::Record(const std::string& call) {
  std::lock_guard<std::mutex> hold(lock_);
  // The calling thread's registry id follows "@", so a test can tell which thread made the call.
  calls_.push_back(call + "@" + std::to_string(base::ThreadRegistry::CurrentId()));
}

LRESULT CALLBACK EngineHarness::WindowProc(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam) {
  // Messages from 2000 up are stored and answered with 0 without default handling; lower ones, and
  // every message once g_harness is null, go to DefWindowProcW. The lock is needed because tests
  // read messages_ from their own thread.
  if (message >= kFirstLauncherMessage && g_harness) {
    std::lock_guard<std::mutex> hold(g_harness->lock_);
    g_harness->messages_.push_back({message, wparam, lparam});
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void EngineHarness::SetDefaultFontFaces() { Record("SetDefaultFontFaces"); }

void EngineHarness::LoadSkinArchive() { Record("LoadSkinArchive"); }

bool EngineHarness::LoadCommonConfig() {
  Record("LoadCommonConfig");
  return common_config_changed;
}

std::wstring EngineHarness::GetLanguageText(const std::wstring& id) {
  std::lock_guard<std::mutex> hold(lock_);
  // An id absent from texts gives an empty string.
  auto found = texts.find(id);
  return found == texts.end() ? std::wstring() : found->second;
}

std::wstring EngineHarness::GetUiLanguage() { return ui_language; }

void EngineHarness::SetUiLanguage(const std::wstring& code) {
  Record("SetUiLanguage");
  ui_language = code;
}

void EngineHarness::SwitchUiLanguage() { Record("SwitchUiLanguage"); }

// Only the harness's own main window counts, and only while main_window_open is true.
bool EngineHarness::IsOpenWindow(HWND window) {
  return window == main_window_ && main_window_open;
}

void EngineHarness::ShowMsgBox(HWND owner, const MsgBoxContent& box,
                               MessageBoxCallback closed) {
  std::lock_guard<std::mutex> hold(lock_);
  // Every box is logged. With no scripted answer left, its callback waits in open_boxes_ for
  // AnswerOpenBox; otherwise the front answer is taken and the callback posted to the UI thread,
  // so it runs after this returns and the lock is free.
  msg_boxes_.push_back({owner, box});
  if (box_answers_.empty()) {
    open_boxes_.push_back(std::move(closed));
    return;
  }
  int answer = box_answers_.front();
  box_answers_.pop_front();
  // Closed later, as a player's click would be.
  base::ThreadRegistry::Post(base::kUiThreadId, [closed, answer] { closed(answer); });
}

void EngineHarness::CloseMainWindow(HWND window) {
  // Only recorded; no window is closed.
  Record(window == main_window_ ? "CloseMainWindow" : "CloseMainWindow(other)");
}

void EngineHarness::RelaunchForSelfUpdate(const std::wstring& command, bool launcher_replaced) {
  // Each wide character is cut to one byte; e.g. L"a.exe /x" with true records
  // "RelaunchForSelfUpdate(a.exe /x,1)" plus the thread id.
  std::string narrow(command.begin(), command.end());
  Record("RelaunchForSelfUpdate(" + narrow + "," + (launcher_replaced ? "1" : "0") + ")");
}

bool EngineHarness::ShowOptionsBox(HWND owner, const OptionsBoxRequest& request) {
  std::lock_guard<std::mutex> hold(lock_);
  // Always logged and reported shown; when options_answer_ is 0 or more and the request has a
  // callback, that index is posted to the UI thread as the choice, while a negative value leaves
  // the box unanswered.
  options_boxes_.push_back({owner, request});
  if (options_answer_ >= 0 && request.callback) {
    MessageBoxCallback chosen = request.callback;
    int index = options_answer_;
    base::ThreadRegistry::Post(base::kUiThreadId, [chosen, index] { chosen(index); });
  }
  return true;
}

}  // namespace engine_testing
