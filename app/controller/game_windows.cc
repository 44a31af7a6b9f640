// The controller's messages to the game's windows, and the list of them that
// the main window extends when the game registers a window.
#include <windows.h>

#include <utility>

#include "app/controller/game_process.h"
#include "app/controller/launcher_controller.h"
#include "base/thread/thread_registry.h"

namespace {

bool IsGameWindow(HWND window) {
  return IsWindow(window) && GetPropW(window, kGameWindowProperty) == window;
}

// The top-level windows that carry the game's property, in z order.
std::vector<HWND> MarkedTopLevelWindows() {
  std::vector<HWND> found;
  for (HWND window = GetWindow(GetDesktopWindow(), GW_CHILD); window && IsWindow(window);
       window = GetWindow(window, GW_HWNDNEXT)) {
    if (GetPropW(window, kGameWindowProperty) == window) found.push_back(window);
  }
  return found;
}

}  // namespace

void LauncherController::FindGameWindows() {
  std::vector<HWND> found = MarkedTopLevelWindows();
  std::lock_guard<std::mutex> hold(game_windows_lock_);
  game_windows_.swap(found);
}

std::vector<HWND> LauncherController::GetGameWindows() const {
  std::lock_guard<std::mutex> hold(game_windows_lock_);
  return game_windows_;
}

void LauncherController::RegisterGameWindow(HWND window) {
  std::lock_guard<std::mutex> hold(game_windows_lock_);
  std::vector<HWND> kept;
  bool listed = false;
  for (HWND known : game_windows_) {
    if (!IsWindow(known)) continue;
    if (known == window) listed = true;
    kept.push_back(known);
  }
  if (!listed && IsWindow(window)) kept.push_back(window);
  game_windows_.swap(kept);
}

void LauncherController::NotifyGameWindows(uint32_t message, WPARAM wparam, LPARAM lparam) {
  base::ThreadRegistry::Post(base::kMiscThreadId, [this, message, wparam, lparam] {
    SendToGameWindows(message, wparam, lparam);
  });
}

void LauncherController::SendToGameWindows(uint32_t message, WPARAM wparam, LPARAM lparam) {
  if (GetGameWindows().empty()) FindGameWindows();
  // Sent from a copy: the main window may register a window meanwhile, and a
  // slow game must not hold the list.
  for (HWND window : GetGameWindows()) {
    // A handle of a game that ended may name another program's window by now;
    // and no window found by its class alone is sent anything.
    if (!IsGameWindow(window)) continue;
    // Queued for the window's thread, which takes it at its next message, in
    // the order sent; the worker does not wait. A send with a time limit
    // would lose the message to a game that is merely slow (a busy machine):
    // a send that timed out is taken back from the game's queue.
    SendNotifyMessageW(window, message, wparam, lparam);
  }
}
