// ui::Window: show, fade-in, close (after the fade-out), centring, the
// initial size and the shadow on maximise.
#include "ui/animation/timer_manager.h"
#include "ui/core/control.h"
#include "ui/core/window.h"
#include "ui/render/dpi_scale.h"

namespace ui {

namespace {

// Delay before WM_CLOSE is posted, which gives the root's fade-out time to run first.
constexpr UINT kCloseDelayMillis = 300;
// Corner rounding handed back to the shadow when the window is restored.
constexpr UiSize kRestoredRound = {3, 3};

}  // namespace

// Timer service: the window's own when one was given, otherwise the process-wide instance.
TimerManager* Window::Timers() { return timers_ ? timers_ : TimerManager::Instance(); }

// Shadow follows the window state. A maximised window shows no shadow padding and no rounding, and
// a restored one gets back its saved padding. Other size types, such as minimise, leave it as it
// is.
void Window::OnShadowSize(WPARAM size_type) {
  if (!shadow_.attached || !shadow_.box) return;
  if (size_type == SIZE_MAXIMIZED) {
    shadow_.ApplyPadding(UiRect{0, 0, 0, 0}, UiSize{0, 0});
  } else if (size_type == SIZE_RESTORED) {
    shadow_.ApplyPadding(shadow_.saved_padding, kRestoredRound);
  }
}

// ---- Show, fade, close, centre ------------------------------------------------------------

void Window::ShowWindow(bool show, bool take_focus) {
  if (!::IsWindow(hwnd_)) return;
  ::ShowWindow(hwnd_, !show ? SW_HIDE : take_focus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE);
}

void Window::ShowWithFadeIn() { painter_.FadeIn(timers_); }

// With a visible root, the root fades out and WM_CLOSE is posted after kCloseDelayMillis with the
// same result. Otherwise WM_CLOSE is posted at once.
void Window::Close(UINT result) {
  if (!::IsWindow(hwnd_)) return;
  // A hidden window (the launcher in the tray) has no fade to show.
  if (!root_ || !IsWindowsVersionAtLeast(0) || !::IsWindowVisible(hwnd_)) {
    ::PostMessageW(hwnd_, WM_CLOSE, result, 0);
    return;
  }
  root_->SetFadeVisible(false);
  // The handle and result are captured by value, so the timer callback needs no pointer to this
  // window. The timer is tied to close_timer_flag_'s weak flag.
  HWND hwnd = hwnd_;
  Timers()->AddTimer(
      close_timer_flag_.GetWeakFlag(),
      [hwnd, result]() { ::PostMessageW(hwnd, WM_CLOSE, result, 0); }, kCloseDelayMillis, 1);
}

void Window::CenterWindow() {
  RECT window;
  ::GetWindowRect(hwnd_, &window);
  const int width = window.right - window.left;
  const int height = window.bottom - window.top;
  HWND owner = ::GetWindow(hwnd_, GW_OWNER);
  MONITORINFO monitor = {sizeof(monitor)};
  ::GetMonitorInfoW(::MonitorFromWindow(owner ? owner : hwnd_, MONITOR_DEFAULTTONEAREST),
                    &monitor);
  const RECT work = monitor.rcWork;
  RECT centre = work;
  if (owner && !::IsIconic(owner)) ::GetWindowRect(owner, &centre);
  // For example, a window 400 wide over a centre rect of 0..1920 gives x = 960 - 200 = 760.
  int x = (centre.left + centre.right) / 2 - width / 2;
  int y = (centre.top + centre.bottom) / 2 - height / 2;
  // Only an unowned window is clamped to the work area. An owned one stays centred on its owner,
  // even if that puts part of it off-screen.
  if (!owner) {
    if (x < work.left)
      x = work.left;
    else if (x + width > work.right)
      x = work.right - width;
    if (y < work.top)
      y = work.top;
    else if (y + height > work.bottom)
      y = work.bottom - height;
  }
  ::SetWindowPos(hwnd_, nullptr, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Window::SetInitialSize(int cx, int cy, int unused, bool dpi_scale) {
  skin_attributes_.SetInitialSize(cx, cy, dpi_scale, shadow_);
  ResizeToInitialSize();
}

void Window::ResizeToInitialSize() {
  // Resizes only once the native window exists and while no root is set.
  if (root_ || !hwnd_) return;
  const UiSize size = skin_attributes_.GetInitialSize();
  ::SetWindowPos(hwnd_, nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE);
}

void Window::SetResourcePath(const std::wstring& path) {
  resource_path_ = path;
  // A trailing separator is ensured so that a file name can be appended: "skins" becomes "skins\".
  // An empty path stays empty.
  if (!resource_path_.empty() && resource_path_.back() != L'\\' && resource_path_.back() != L'/')
    resource_path_ += L'\\';
}

}  // namespace ui
