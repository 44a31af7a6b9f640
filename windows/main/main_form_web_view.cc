// The main window's activity page, its jump-link bar and the language change
// that waits until the settings dialog has gone. Thread 0, except the
// pop-up question, which a browser runtime thread asks.
#include <memory>

#include "app/controller/launcher_controller.h"
#include "app/controller/launcher_services.h"
#include "base/thread/thread_registry.h"
#include "base/util/text_convert.h"
#include "browser/cef_control_base.h"
#include "ui/controls/label.h"
#include "ui/core/global_resources.h"
#include "update/download/download_manager.h"
#include "windows/main/main_form.h"
#include "windows/main/web_links.h"

void MainForm::InitWebView() {
  LauncherController* controller = LauncherController::GetInstance();
  web_view_ = dynamic_cast<comp::CefControlBase*>(FindControlByName(L"webview"));
  if (web_view_) {
    web_view_->SetLoadEndCallback(
        ToWeakCallback([this](int http_status_code) { OnWebViewLoadEnd(http_status_code); }));
    // The question comes on a runtime thread, where this window may be
    // going: the handle is all the answer needs, and it never changes.
    const HWND window = GetHWND();
    web_view_->SetBeforePopupCallback(
        [window](const std::wstring& url) { return OnWebViewBeforePopup(window, url); });
    web_view_->SetFadeVisible(false);
  }
  auto* debug_view = dynamic_cast<comp::CefControlBase*>(FindControlByName(L"webview_debug"));
  if (!controller->serverOverrides.ActivityURL.empty()) {
    if (debug_view && web_view_) web_view_->ShowDevTools(debug_view);
  } else if (debug_view) {
    // A developer's view: players never see its empty page.
    debug_view->SetVisible(false);
  }
  RefreshWebViewUrl();
}

void MainForm::RefreshWebViewUrl() {
  if (!web_view_) return;
  LauncherController* controller = LauncherController::GetInstance();
  web_view_address_ = controller->activityAddress.Get();
  const std::string url = ActivityUrl(controller->serverOverrides.ActivityURL, web_view_address_,
                                      controller->settings.languageCode.Get());
  // Every call loads again, the same address too: that is the refresh.
  web_view_->LoadUrl(base::Utf8ToWide(url));
}

void MainForm::RefreshWebViewUrlWhenChanged() {
  // The idle state's news refresh may be hours away: an activity address
  // that came with the directory reply is shown when the engine moves on.
  // A new language waits for its own reload.
  if (web_view_ && LauncherController::GetInstance()->activityAddress.Get() != web_view_address_)
    RefreshWebViewUrl();
}

void MainForm::OnWebViewLoadEnd(int /*http_status_code*/) {
  // The first finished load shows the view, whatever its status.
  if (web_view_ && !web_view_->IsVisible()) web_view_->SetFadeVisible(true);
}

bool MainForm::OnWebViewBeforePopup(HWND window, const std::wstring& url) {
  const std::string address = base::WideToUtf8(url);
  if (!window || address.empty()) return false;
  if (!IsShellPopupAllowed(address)) {
    const std::string line = DroppedPopupTraceLine(address);
    // The trace file belongs to the engine's thread.
    base::ThreadRegistry::Post(base::kMiscThreadId,
                               [line] { DownloadManager::GetInstance()->AppendTrace(line); });
    return false;
  }
  LauncherServices::Get()->OpenWebAddress(window, address);
  return false;
}

void MainForm::BuildJumpLinks() {
  if (!jump_links_) return;
  jump_links_->RemoveAll();
  const std::vector<JumpLink>& links = LauncherController::GetInstance()->jumpLinks;
  for (size_t i = 0; i < links.size(); ++i) {
    const JumpLink& link = links[i];
    auto button = std::make_unique<ui::Button>();
    button->SetAttribute(L"width", L"auto");
    button->SetAttribute(L"height", L"auto");
    button->SetAttribute(L"halign", L"center");
    button->SetAttribute(L"valign", L"center");
    button->SetBkImage(base::Utf8ToWide(link.normalImage));
    // Also switches the hot fade on and re-arranges the auto-sized button.
    button->SetAttribute(L"hotimage", base::Utf8ToWide(link.hotImage));
    button->SetDataIdUtf8(link.linkKey);
    button->AttachEvent(ui::kEventClick,
                        [this](ui::EventArgs* args) { return OnJumpLinkClick(args); });
    if (!link.tooltipId.empty()) {
      button->SetToolTipText(
          ui::GlobalResources::Instance().GetText(base::Utf8ToWide(link.tooltipId)));
    }
    jump_links_->AddAt(std::move(button), static_cast<int>(i));
  }
}

bool MainForm::OnJumpLinkClick(ui::EventArgs* args) {
  if (!args->sender) return true;
  const std::string key = args->sender->GetDataIdUtf8();
  LauncherController* controller = LauncherController::GetInstance();
  controller->OpenLink(key, true);
  controller->TrackUiClick("community", JumpLinkAction(key));
  return true;
}

void MainForm::ApplyPendingLanguage() {
  // Posts the switch when the settings dialog chose a language: it runs
  // after this message, once the dialog has gone.
  LauncherController::GetInstance()->ApplyPendingLanguageChange();
}
