#include "app/main/main_thread.h"

#include <string>
#include <utility>

#include "app/controller/launcher_controller.h"
#include "app/controller/launcher_services.h"
#include "base/thread/thread_registry.h"
#include "base/util/text_convert.h"
#include "update/patch/patch_cancel_flag.h"
#include "update/states/update_engine.h"

MainThread::MainThread(LauncherController* controller, EngineFactory make_engine)
    : base::FrameworkThread("MainThread"),
      controller_(controller),
      make_engine_(std::move(make_engine)) {}

MainThread::~MainThread() {
  // Normally Cleanup has stopped and deleted the worker already.
  misc_thread_.reset();
  if (update_engine_) controller_->SetUpdateEngine(nullptr);
}

void MainThread::Init() {
  LauncherController* controller = controller_;
  LauncherServices* services = controller->services();

  controller->Init();
  base::ThreadRegistry::Enroll(base::kUiThreadId);

  // Returns once the worker is enrolled and its version state exists.
  update_engine_ =
      make_engine_ ? make_engine_(controller) : std::make_unique<UpdateEngine>(controller);
  controller->SetUpdateEngine(update_engine_.get());
  misc_thread_ = std::make_unique<MiscThread>(update_engine_.get());
  misc_thread_->StartWithLoop(base::MessageLoop::kDefaultLoop);

  const std::wstring language =
      base::Utf8ToWide(controller->SettingsInForce().languageCode.Get());
  services->LoadSkinArchive();
  services->StartUi(L"resources\\", L"themes\\default", language);
  services->LoadCommonConfig();

  services->OpenMainWindow();
}

void MainThread::Cleanup() {
  LauncherController* controller = controller_;
  LauncherServices* services = controller->services();

  services->StopUi();
  controller->SaveDownloadRecord();
  // Blocking requests end after their current attempt, and a streamed patch
  // after its current block (its target untouched; the next pass resumes),
  // so the worker below is not waited for until the patch ends.
  if (update_engine_) update_engine_->ClearDownloadEngineRunning();
  PatchCancelFlag = true;
  if (misc_thread_) misc_thread_->Stop();
  misc_thread_.reset();
  controller->SetUpdateEngine(nullptr);
  update_engine_.reset();
  base::ThreadRegistry::Withdraw();

  if (controller->IsReplacementWaiting()) {
    // The replacement copies the new fonts over the installed ones.
    if (controller->AreFontsStaged()) services->RemoveFonts();
    if (!controller->IsReplacementStarted()) {
      services->RelaunchForSelfUpdate(L"", controller->IsLauncherReplaced());
    }
  }
}
