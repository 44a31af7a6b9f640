// MainThread: the launcher's UI thread, identifier 0 (kUiThreadId), run on
// the process's main thread with a UI loop. It starts the shared state, the
// worker thread and the UI framework and creates the main window; at exit it
// stops the worker and starts the self-replacement when an update staged
// launcher files. It keeps no timer of its own: the main window ticks its
// pre-download page only while that page is on show.
//
// Made on the stack of the process entry, which runs it with
// RunOnCurrentThreadWithLoop; Init and Cleanup run on that thread.
#ifndef APP_MAIN_MAIN_THREAD_H_
#define APP_MAIN_MAIN_THREAD_H_

#include <functional>
#include <memory>

#include "app/main/misc_thread.h"
#include "base/thread/framework_thread.h"

class LauncherController;
class UpdateEngine;

class MainThread : public base::FrameworkThread {
 public:
  // Makes the update engine over the controller; tests hand one that
  // watches the download engine's calls.
  using EngineFactory = std::function<std::unique_ptr<UpdateEngine>(LauncherController*)>;

  // Over the controller the process entry wired (it outlives this thread);
  // without a factory, the launcher's own engine.
  explicit MainThread(LauncherController* controller, EngineFactory make_engine = nullptr);
  ~MainThread() override;

  // The worker, between Init and Cleanup.
  MiscThread* misc_thread() const { return misc_thread_.get(); }

 protected:
  void Init() override;
  void Cleanup() override;

 private:
  // Made before the worker and handed to the controller; forgotten and
  // deleted after the worker ended.
  LauncherController* controller_;
  EngineFactory make_engine_;
  std::unique_ptr<UpdateEngine> update_engine_;
  std::unique_ptr<MiscThread> misc_thread_;
};

#endif  // APP_MAIN_MAIN_THREAD_H_
