#include "app/main/misc_thread.h"

#include "app/controller/launcher_controller.h"
#include "base/thread/thread_registry.h"
#include "update/states/update_engine.h"

MiscThread::MiscThread(UpdateEngine* engine)
    : base::FrameworkThread("MiscThread"), engine_(engine) {}

MiscThread::~MiscThread() = default;

void MiscThread::Init() {
  base::ThreadRegistry::Enroll(base::kMiscThreadId);
  LauncherController* controller = LauncherController::GetInstance();
  engine_->Start();
  controller->engineStarted = false;
  base::ThreadRegistry::PostRepeating(base::kMiscThreadId,
                                      ToWeakCallback([this] { EngineTick(); }),
                                      base::TimeDelta(kEngineTickMicroseconds), -1);
}

void MiscThread::Cleanup() {
  engine_->Shutdown();
  base::ThreadRegistry::Withdraw();
}

void MiscThread::EngineTick() {
  LauncherController* controller = LauncherController::GetInstance();
  // The first tick starts the launcher's own pass.
  if (!controller->engineStarted) {
    controller->engineStarted = true;
    engine_->SetState(engine_->MakePrepareState(0));
  }
  engine_->Tick();
}
