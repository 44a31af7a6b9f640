/*
 * Runs the update engine on the worker thread. Init enrolls the thread, starts the engine and
 * schedules EngineTick every kEngineTickMicroseconds with a count of -1, so the tick repeats until
 * the thread ends. The first tick sets the prepare state for pass 0, and every tick then drives
 * the engine. Cleanup shuts the engine down before withdrawing the thread.
 */
#include "app/main/misc_thread.h"

#include "base/thread/thread_registry.h"
#include "update/states/update_engine.h"

MiscThread::MiscThread(UpdateEngine* engine)
    : base::FrameworkThread("MiscThread"), engine_(engine) {}

MiscThread::~MiscThread() = default;

void MiscThread::Init() {
  base::ThreadRegistry::Enroll(base::kMiscThreadId);
  engine_->Start();
  engine_started_ = false;
  base::ThreadRegistry::PostRepeating(base::kMiscThreadId,
                                      ToWeakCallback([this] { EngineTick(); }),
                                      base::TimeDelta(kEngineTickMicroseconds), -1);
}

void MiscThread::Cleanup() {
  engine_->Shutdown();
  base::ThreadRegistry::Withdraw();
}

void MiscThread::EngineTick() {
  // The first tick starts the launcher's own pass.
  if (!engine_started_) {
    engine_started_ = true;
    engine_->SetState(engine_->MakePrepareState(0));
  }
  engine_->Tick();
}
