// MainThread and MiscThread in this process: the start-up order across the
// two threads, both ticks, and a clean shut-down when the main window closes.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/app_test_support.h"
#include "app/controller/launcher_controller.h"
#include "app/controller/launcher_messages.h"
#include "app/main/launcher_window_of.h"
#include "app/main/main_thread.h"
#include "base/thread/thread_registry.h"
#include "test_support/pump_until.h"
#include "update/patch/patch_cancel_flag.h"
#include "update/states/update_engine.h"

namespace {

class ThreadServices;

// Stands for the launcher pass the first engine tick installs.
class TickState : public State {
 public:
  explicit TickState(ThreadServices* services) : State(0), services_(services) {}
  int32_t GetType() const override { return 1; }
  void Enter(State*) override;
  void Update() override;
  void Exit(State*) override;

 private:
  ThreadServices* services_;
};

// Records each call as "<name>@<thread id>", in order, from both threads.
class ThreadServices : public app_testing::RecordingServices {
 public:
  void Log(const std::string& event) {
    std::lock_guard<std::mutex> hold(lock_);
    events_.push_back(event + "@" + std::to_string(base::ThreadRegistry::CurrentId()));
  }
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> hold(lock_);
    return events_;
  }
  // Position of the event in the log, or -1.
  int IndexOf(const std::string& event) {
    std::vector<std::string> events = Events();
    auto found = std::find(events.begin(), events.end(), event);
    return found == events.end() ? -1 : static_cast<int>(found - events.begin());
  }

  bool InstallFonts() override {
    Log("InstallFonts");
    return true;
  }
  void LoadSkinArchive() override {
    worker_enrolled_before_ui = base::ThreadRegistry::Find(base::kMiscThreadId) != nullptr;
    Log("LoadSkinArchive");
  }
  void StartUi(const std::wstring& root, const std::wstring& theme,
               const std::wstring& language) override {
    ui_arguments = root + L"|" + theme + L"|" + language;
    Log("StartUi");
  }
  bool LoadCommonConfig() override {
    Log("LoadCommonConfig");
    return true;
  }
  // A plain window in place of the skinned one: it registers as the main
  // window and ends thread 0's loop when it closes.
  bool OpenMainWindow() override {
    Log("OpenMainWindow");
    WNDCLASSW window_class = {};
    window_class.lpfnWndProc = &ThreadServices::StandInProc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"MainThreadTestWindow";
    RegisterClassW(&window_class);
    return CreateWindowW(L"MainThreadTestWindow", L"Launcher", WS_OVERLAPPEDWINDOW, 0, 0, 100,
                         100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr) != nullptr;
  }
  void StopUi() override { Log("StopUi"); }
  void RemoveFonts() override { Log("RemoveFonts"); }
  void RelaunchForSelfUpdate(const std::wstring& command, bool replaced) override {
    Log("Relaunch(" + std::string(command.empty() ? "" : "command") + "," +
        (replaced ? "1" : "0") + ")");
  }

  static LRESULT CALLBACK StandInProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
      case WM_CREATE: LauncherController::GetInstance()->SetMainWindow(window); return 0;
      case WM_DESTROY:
        LauncherController::GetInstance()->SetMainWindow(nullptr);
        PostQuitMessage(0);
        return 0;
      default: return DefWindowProcW(window, message, wparam, lparam);
    }
  }

  std::atomic<int> updates{0};
  std::atomic<int> pumps{0};
  std::atomic<bool> worker_enrolled_before_ui{false};
  std::atomic<bool> stage_fonts{false};
  std::atomic<bool> long_patch{false};
  std::atomic<bool> patching{false};
  std::wstring ui_arguments;

 private:
  std::mutex lock_;
  std::vector<std::string> events_;
};

void TickState::Enter(State*) { services_->Log("StateEnter"); }
void TickState::Update() {
  if (base::ThreadRegistry::CurrentId() != base::kMiscThreadId) return;
  if (services_->stage_fonts) LauncherController::GetInstance()->MarkFontsStaged();
  ++services_->updates;
  if (services_->long_patch) {
    // Stands for a streamed patch of a large file: it looks at the cancel
    // flag between blocks and would otherwise run for minutes.
    services_->long_patch = false;
    services_->patching = true;
    const DWORD start = GetTickCount();
    while (!PatchCancelFlag.load() && GetTickCount() - start < testing_support::kWaitBoundMs) {
      Sleep(5);
    }
    services_->Log(PatchCancelFlag.load() ? "PatchCancelled" : "PatchRanToItsEnd");
  }
}
void TickState::Exit(State*) { services_->Log("StateExit"); }

// The update engine with its download engine's calls recorded in the
// services' log instead of made.
class ThreadEngine : public UpdateEngine {
 public:
  ThreadEngine(LauncherController* controller, ThreadServices* services)
      : UpdateEngine(controller), services_(services) {}

  void InitDownloadEngine() override { services_->Log("InitDownloadEngine"); }
  void StopDownloadEngine() override { services_->Log("StopDownloadEngine"); }
  void ClearDownloadEngineRunning() override { services_->Log("ClearDownloadEngineRunning"); }
  void PumpDownloadEngine() override {
    if (base::ThreadRegistry::CurrentId() == base::kMiscThreadId) ++services_->pumps;
  }
  void ApplySpeedLimit(int32_t, SpeedSetting) override {}
  std::unique_ptr<State> MakePrepareState(int32_t pass) override {
    services_->Log("MakePrepareState" + std::to_string(pass));
    return std::make_unique<TickState>(services_);
  }

 private:
  ThreadServices* services_;
};

HWND OwnMainWindow() { return app_testing::LauncherWindowOf(GetCurrentProcessId()); }

// Runs MainThread on this thread until a helper closes the main window once
// `ready` holds (or after a bound, so that a fault cannot hang the test).
template <typename Ready>
void RunMainThreadUntil(ThreadServices* services, Ready ready, std::atomic<bool>* was_ready) {
  std::atomic<bool> closed{false};
  std::thread closer([&] {
    HWND window = nullptr;
    *was_ready = testing_support::PumpUntil([&] {
      window = OwnMainWindow();
      return window && ready();
    });
    if (!window) window = OwnMainWindow();
    PostMessageW(window, WM_CLOSE, 0, 0);
    closed = true;
  });
  // As the process entry does, before thread 0 starts.
  LauncherController::GetInstance()->SetServices(services);
  {
    MainThread main_thread(LauncherController::GetInstance(),
                           [services](LauncherController* controller) {
                             return std::make_unique<ThreadEngine>(controller, services);
                           });
    main_thread.RunOnCurrentThreadWithLoop(base::MessageLoop::kUILoop);
    EXPECT_EQ(nullptr, main_thread.misc_thread());
  }
  LauncherController::GetInstance()->SetServices(nullptr);
  closer.join();
  EXPECT_TRUE(closed);
  // The loop posts its quit again for an enclosing loop; this thread's next
  // run must not meet it.
  MSG quit;
  while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

class MainThreadTest : public ::testing::Test {
 protected:
  app_testing::ScopedWorkingFolder working_;
  ThreadServices services_;
};

TEST_F(MainThreadTest, StartsInOrderTicksAndShutsDownCleanly) {
  std::atomic<bool> ready{false};
  RunMainThreadUntil(&services_, [&] { return services_.updates > 50; }, &ready);
  EXPECT_TRUE(ready) << "the worker did not tick";

  // Start-up: the shared state before the worker, the worker's version state
  // before the UI framework, the first tick's launcher pass on the worker.
  int fonts = services_.IndexOf("InstallFonts@-1");
  int engine = services_.IndexOf("InitDownloadEngine@1");
  int skin = services_.IndexOf("LoadSkinArchive@0");
  int ui = services_.IndexOf("StartUi@0");
  int config = services_.IndexOf("LoadCommonConfig@0");
  int pass = services_.IndexOf("MakePrepareState0@1");
  ASSERT_GE(fonts, 0);
  EXPECT_LT(fonts, engine);
  EXPECT_LT(engine, skin);
  EXPECT_LT(skin, ui);
  EXPECT_LT(ui, config);
  EXPECT_LT(config, services_.IndexOf("OpenMainWindow@0"));
  EXPECT_LT(engine, pass);
  EXPECT_TRUE(services_.worker_enrolled_before_ui);
  EXPECT_EQ(L"resources\\|themes\\default|en", services_.ui_arguments);
  EXPECT_LT(pass, services_.IndexOf("StateEnter@1"));
  std::vector<std::string> events = services_.Events();
  EXPECT_EQ(1, std::count_if(events.begin(), events.end(), [](const std::string& e) {
              return e.rfind("MakePrepareState", 0) == 0;
            }));
  EXPECT_GT(services_.pumps, 50);

  // Shut-down: the UI first, then the engine's running flag, then the
  // worker's own shut-down on the worker.
  int stop_ui = services_.IndexOf("StopUi@0");
  int clear = services_.IndexOf("ClearDownloadEngineRunning@0");
  int stop_engine = services_.IndexOf("StopDownloadEngine@1");
  int state_exit = services_.IndexOf("StateExit@1");
  ASSERT_GE(stop_ui, 0);
  EXPECT_LT(stop_ui, clear);
  EXPECT_LT(clear, stop_engine);
  EXPECT_LT(stop_engine, state_exit);
  for (const std::string& event : services_.Events()) {
    EXPECT_NE(0u, event.rfind("RemoveFonts", 0));
    EXPECT_NE(0u, event.rfind("Relaunch", 0));
  }

  // Nothing is left: no thread enrolled, no state, no main window.
  EXPECT_EQ(nullptr, base::ThreadRegistry::Find(base::kUiThreadId));
  EXPECT_EQ(nullptr, base::ThreadRegistry::Find(base::kMiscThreadId));
  LauncherController* controller = LauncherController::GetInstance();
  EXPECT_EQ(-1, controller->GetCurrentStateInfo().type);
  EXPECT_EQ(nullptr, controller->GetMainWindow());
  EXPECT_EQ(nullptr, OwnMainWindow());
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(L"save\\Log.json"));
}

TEST_F(MainThreadTest, StagedFontsAreRemovedAndTheReplacementStartedAtExit) {
  services_.stage_fonts = true;
  std::atomic<bool> ready{false};
  RunMainThreadUntil(&services_, [&] { return services_.updates > 5; }, &ready);
  EXPECT_TRUE(ready);
  // After thread 0 withdrew: no identifier any more.
  int remove = services_.IndexOf("RemoveFonts@-1");
  int relaunch = services_.IndexOf("Relaunch(,0)@-1");
  std::string log;
  for (const std::string& e : services_.Events()) log += e + " ";
  ASSERT_GE(remove, 0) << log;
  EXPECT_LT(remove, relaunch);
  EXPECT_LT(services_.IndexOf("StopDownloadEngine@1"), remove);
  LauncherController::GetInstance()->ClearStagedReplacement();
}

TEST_F(MainThreadTest, ExitStopsARunningPatch) {
  PatchCancelFlag = false;
  services_.long_patch = true;
  std::atomic<bool> ready{false};
  RunMainThreadUntil(&services_, [&] { return services_.patching.load(); }, &ready);
  EXPECT_TRUE(ready);
  std::string log;
  for (const std::string& e : services_.Events()) log += e + " ";
  EXPECT_GE(services_.IndexOf("PatchCancelled@1"), 0) << log;
  EXPECT_LT(services_.IndexOf("PatchCancelled@1"), services_.IndexOf("StopDownloadEngine@1"))
      << log;
  PatchCancelFlag = false;
}

}  // namespace
