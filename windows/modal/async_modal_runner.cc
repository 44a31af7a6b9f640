#include "windows/modal/async_modal_runner.h"

#include <algorithm>
#include <utility>

#include "base/thread/thread_checker.h"
#include "base/thread/thread_registry.h"

namespace comp {

AsyncModalRunner::AsyncModalRunner(Delegate* delegate)
    : delegate_(delegate), start_event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

AsyncModalRunner::~AsyncModalRunner() {
  PostQuit();
  // The thread ends before the dialog it shows is deleted.
  Join();
  dialog_.reset();
  if (start_event_) ::CloseHandle(start_event_);
}

bool AsyncModalRunner::DoModal(std::unique_ptr<ModalWndBase> dialog) {
  dialog_ = std::move(dialog);
  if (!start_event_ || !Start()) return false;
  running_ = ::WaitForSingleObject(start_event_, INFINITE) == WAIT_OBJECT_0;
  return running_;
}

void AsyncModalRunner::PostQuit() {
  if (!running_ || quit_posted_.exchange(true)) return;
  ::PostThreadMessageW(thread_id(), WM_QUIT, 0, 0);
}

void AsyncModalRunner::Run() {
  // The thread's message queue exists before anyone can post WM_QUIT to it.
  MSG message;
  ::PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  ::SetEvent(start_event_);
  if (dialog_) dialog_->SyncShowModal();
  delegate_->OnAsyncModalRunnerWillExit(this);
}

AsyncModalRunnerManager& AsyncModalRunnerManager::Instance() {
  static AsyncModalRunnerManager manager;
  return manager;
}

AsyncModalRunnerManager::~AsyncModalRunnerManager() { CancelAll(); }

bool AsyncModalRunnerManager::RunModalAsync(ModalWndBase* dialog) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  if (!dialog) return false;
  // The runners' threads make weak callbacks of the manager: its flag is
  // made here, on thread 0, before any of them runs.
  GetWeakFlag();
  std::unique_ptr<ModalWndBase> owned(dialog);
  auto runner = std::make_shared<AsyncModalRunner>(this);
  {
    std::lock_guard<std::mutex> hold(lock_);
    runners_.push_back(runner);
  }
  return runner->DoModal(std::move(owned));
}

size_t AsyncModalRunnerManager::RunnerCount() {
  std::lock_guard<std::mutex> hold(lock_);
  return runners_.size();
}

void AsyncModalRunnerManager::CancelAll() {
  std::vector<std::shared_ptr<AsyncModalRunner>> runners;
  {
    std::lock_guard<std::mutex> hold(lock_);
    runners.swap(runners_);
  }
  for (const auto& runner : runners) runner->PostQuit();
  for (const auto& runner : runners) runner->Join();
}

void AsyncModalRunnerManager::OnAsyncModalRunnerWillExit(AsyncModalRunner* runner) {
  base::ThreadRegistry::Post(base::kUiThreadId,
                             ToWeakCallback([this, runner] { RemoveRunner(runner); }));
}

void AsyncModalRunnerManager::RemoveRunner(AsyncModalRunner* runner) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  std::shared_ptr<AsyncModalRunner> kept;
  {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = std::find_if(runners_.begin(), runners_.end(),
                              [runner](const auto& entry) { return entry.get() == runner; });
    if (found == runners_.end()) return;
    kept = *found;
    runners_.erase(found);
  }
  // Dropped here, out of the lock: the runner joins its ending thread.
}

}  // namespace comp
