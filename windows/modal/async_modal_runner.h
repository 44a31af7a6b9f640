// AsyncModalRunner runs one blocking dialog on a thread of its own;
// AsyncModalRunnerManager, one per process, owns the running runners.
//
// RunModalAsync (thread 0) starts a runner and returns once its thread has
// begun. When the dialog closes, the runner tells the manager on its own
// thread, which posts the runner's removal to thread 0, where the runner is
// destroyed (joined). At process exit the manager's destructor posts
// WM_QUIT to every thread still running a dialog (which ends the dialog's
// modal loop) and joins them.
//
// The manager's lock guards only its list; it is never held while a thread
// is waited for or a runner destroyed.
#ifndef WINDOWS_MODAL_ASYNC_MODAL_RUNNER_H_
#define WINDOWS_MODAL_ASYNC_MODAL_RUNNER_H_

#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "base/callback/weak_callback.h"
#include "base/thread/thread.h"
#include "windows/modal/modal_wnd_base.h"

namespace comp {

class AsyncModalRunner : public base::Thread {
 public:
  class Delegate {
   public:
    virtual ~Delegate() = default;
    // On the runner's thread, just before it ends.
    virtual void OnAsyncModalRunnerWillExit(AsyncModalRunner* runner) = 0;
  };

  explicit AsyncModalRunner(Delegate* delegate);
  // Ends the dialog (WM_QUIT) when it still runs, then joins the thread.
  ~AsyncModalRunner() override;

  // Takes the dialog, then starts the thread and waits until it runs.
  bool DoModal(std::unique_ptr<ModalWndBase> dialog);
  // Posts WM_QUIT to the thread once, when it runs. Any thread.
  void PostQuit();

 protected:
  void Run() override;

 private:
  std::atomic<bool> running_{false};
  std::atomic<bool> quit_posted_{false};
  Delegate* delegate_;
  HANDLE start_event_;
  std::unique_ptr<ModalWndBase> dialog_;
};

class AsyncModalRunnerManager : public AsyncModalRunner::Delegate,
                                public virtual base::SupportWeakCallback {
 public:
  static AsyncModalRunnerManager& Instance();

  AsyncModalRunnerManager() = default;
  ~AsyncModalRunnerManager() override;

  // Thread 0. Ownership of the dialog passes in; false when it is null or
  // its thread could not start (the dialog is then never shown).
  bool RunModalAsync(ModalWndBase* dialog);
  // The runners not yet removed. Any thread.
  size_t RunnerCount();
  // Ends every running dialog and joins its thread; the manager's
  // destructor does it at exit.
  void CancelAll();

  void OnAsyncModalRunnerWillExit(AsyncModalRunner* runner) override;

 private:
  void RemoveRunner(AsyncModalRunner* runner);

  std::mutex lock_;
  std::vector<std::shared_ptr<AsyncModalRunner>> runners_;
};

}  // namespace comp

#endif  // WINDOWS_MODAL_ASYNC_MODAL_RUNNER_H_
