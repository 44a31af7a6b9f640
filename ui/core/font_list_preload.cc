/*
 * Builds GDI+'s list of installed fonts on a background thread. The thread runs its own GDI+
 * start-up and creates the installed font collection, and it keeps the start-up token until Finish
 * joins the thread and shuts that start-up down. Start launches the build at most once, since the
 * started flag is never cleared. Finish drops the thread and detaches the thread checker, so a
 * later call may come from another thread.
 */
#include "ui/core/font_list_preload.h"

#include <memory>

#include "base/thread/thread.h"
#include "base/thread/thread_checker.h"
#include "ui/render/gdiplus_flat.h"

namespace ui {
namespace {

class BuildThread : public base::Thread {
 public:
  ~BuildThread() override { Finish(); }

  // Joins, then gives back the start-up the build held.
  void Finish() {
    Join();
    if (token_) Gdiplus::GdiplusShutdown(token_);
    token_ = 0;
  }

 protected:
  void Run() override {
    Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&token_, &input, nullptr) != Gdiplus::Ok) {
      // Zeroed so that Finish does not shut down a start-up that failed.
      token_ = 0;
      return;
    }
    Gdiplus::GpFontCollection* installed = nullptr;
    gp::GdipNewInstalledFontCollection(&installed);
  }

 private:
  ULONG_PTR token_ = 0;
};

struct Preload {
  THREAD_CHECKER(thread_checker);
  std::unique_ptr<BuildThread> thread;
  bool started = false;
};

Preload& Instance() {
  static Preload preload;
  return preload;
}

}  // namespace

void FontListPreload::Start() {
  Preload& preload = Instance();
  CHECK_CALLED_ON_VALID_THREAD(preload.thread_checker);
  if (preload.started) return;
  preload.started = true;
  preload.thread = std::make_unique<BuildThread>();
  // When the thread fails to start, the pointer is dropped, so Finish finds nothing to join.
  if (!preload.thread->Start()) preload.thread.reset();
}

void FontListPreload::Finish() {
  Preload& preload = Instance();
  CHECK_CALLED_ON_VALID_THREAD(preload.thread_checker);
  if (preload.thread) preload.thread->Finish();
  preload.thread.reset();
  // The next start-up (tests start the framework anew) may come from
  // another thread.
  DETACH_FROM_THREAD(preload.thread_checker);
}

}  // namespace ui
