// OnScreenKeyboardManager: shows the system's touch keyboard when a text
// field is touched and hides it when the field loses the focus. Requests
// are applied by a 10 ms one-shot UI timer, so that a hide followed at once
// by a show (the focus moving from one field to another) does not make the
// keyboard flicker. Before Windows 8, and wherever the keyboard window, its
// COM class and its program are all missing (as under Wine), nothing
// visible happens.
//
// One per process, made on first use, never destroyed before exit. UI
// thread only.
#ifndef UI_CONTROLS_ON_SCREEN_KEYBOARD_H_
#define UI_CONTROLS_ON_SCREEN_KEYBOARD_H_

#include <windows.h>

#include "base/callback/weak_callback.h"

namespace ui {

class TimerManager;

class OnScreenKeyboardManager : public virtual base::SupportWeakCallback {
 public:
  static constexpr UINT kApplyDelayMillis = 10;

  static OnScreenKeyboardManager* Instance();

  // The process's manager decides once, on the first request, whether the
  // system has a touch keyboard (Windows 8 or later); others are told.
  OnScreenKeyboardManager() = default;
  explicit OnScreenKeyboardManager(bool windows8_or_later)
      : supported_(windows8_or_later ? 1 : 0) {}
  OnScreenKeyboardManager(const OnScreenKeyboardManager&) = delete;
  OnScreenKeyboardManager& operator=(const OnScreenKeyboardManager&) = delete;

  void ShowKeyboard(bool show);
  bool IsShowRequested() const { return show_requested_; }
  // Whether the keyboard window exists, is visible and enabled.
  static bool IsKeyboardShown();
  // The timers that pace the requests; the process's unless set (tests).
  void SetTimerManager(TimerManager* timers) { timers_ = timers; }

 private:
  void Apply();

  bool show_requested_ = false;
  int supported_ = -1;  // -1: not asked yet
  TimerManager* timers_ = nullptr;
};

}  // namespace ui

#endif  // UI_CONTROLS_ON_SCREEN_KEYBOARD_H_
