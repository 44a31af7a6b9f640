// The controller's bridges between the main window on thread 0 and the
// update engine on thread 1: each side reaches the other only by posting.

#include <memory>
#include <utility>

#include "app/controller/launcher_controller.h"
#include "app/controller/launcher_messages.h"
#include "app/controller/launcher_services.h"
#include "base/thread/thread_checker.h"
#include "base/thread/thread_registry.h"
#include "base/util/text_convert.h"

void LauncherController::SetMainWindow(HWND window) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  if (window) {
    main_window_ = window;
    // The property's value is the window handle itself.
    SetPropW(window, kLauncherInstanceName, window);
  } else {
    if (main_window_) RemovePropW(main_window_, kLauncherInstanceName);
    main_window_ = nullptr;
  }
}

HWND LauncherController::GetMainWindow() const {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  return main_window_;
}

void LauncherController::NotifyMainWindow(uint32_t message, WPARAM wparam, LPARAM lparam) {
  base::ThreadRegistry::Post(base::kUiThreadId, [this, message, wparam, lparam] {
    // main_window_ is read when the task runs on thread 0, not when it is posted, so the window in
    // force at that moment gets the message; SendMessageW waits for the window procedure to
    // return.
    if (main_window_) SendMessageW(main_window_, message, wparam, lparam);
  });
}

void LauncherController::RestartLauncherCheck() {
  if (engine_) engine_->StartPass(0, false);
}

void LauncherController::RestartGameCheck(bool auto_enter, bool honour_disable) {
  // The word is taken here and travels with the command.
  const bool enter_game =
      auto_enter && !(honour_disable && server_overrides_.DisableAutoEnterGame);
  if (engine_) engine_->StartPass(1, enter_game);
}

void LauncherController::StartPreDownload() {
  if (engine_) engine_->StartPreDownload();
}

void LauncherController::StopPreDownload() {
  if (engine_) engine_->StopPreDownload();
}

void LauncherController::TogglePauseDownloads() {
  if (engine_) engine_->TogglePauseDownloads();
}

void LauncherController::LoadGameVersion() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  if (engine_) engine_->LoadGameVersion();
}

void LauncherController::ReloadResources(std::function<void()> continuation) {
  base::ThreadRegistry::Post(base::kUiThreadId, [this, continuation] {
    LauncherServices* services = services_;
    services->LoadSkinArchive();
    services->SwitchUiLanguage();
    resource_reload_ = 0;
    // NotifyMainWindow posts again, so MsgReloadAll reaches the window in a later task on thread
    // 0.
    if (services->LoadCommonConfig()) NotifyMainWindow(MsgReloadAll, 0, 0);
    // The continuation is posted only after the reloads on thread 0 have finished, so thread 1
    // runs it against the new resources.
    base::ThreadRegistry::Post(base::kMiscThreadId, continuation);
  });
}

void LauncherController::ApplyPendingLanguageChange() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // exchange reads and clears the flag in one step, so one pending change is applied once even if
  // this runs twice.
  if (!language_change_pending_.exchange(false)) return;
  const std::wstring code = base::Utf8ToWide(settings_.languageCode.Get());
  base::ThreadRegistry::Post(base::kUiThreadId, [this, code] { ApplyLanguage(code); });
}

void LauncherController::ApplyLanguage(const std::wstring& code) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  LauncherServices* services = services_;
  // Returns early when `code` is already the UI language, so no fonts or configuration are
  // reloaded. Otherwise the language, default fonts and UI strings switch in that order, and
  // MsgReloadAll follows only when LoadCommonConfig returns true.
  if (code == services->GetUiLanguage()) return;
  services->SetUiLanguage(code);
  services->SetDefaultFontFaces();
  services->SwitchUiLanguage();
  if (services->LoadCommonConfig()) NotifyMainWindow(MsgReloadAll, 0, 0);
}
