// The main window's activity page, its jump-link bar and the language change
// that waits until the settings dialog has gone. Thread 0, except the
// pop-up question, which a browser runtime thread asks.
#include <memory>

#include "app/controller/engine_client.h"
#include "app/controller/launcher_model.h"
#include "app/controller/launcher_services.h"
#include "base/util/text_convert.h"
#include "browser/cef_control_base.h"
#include "ui/controls/label.h"
#include "ui/skin/global_resources.h"
#include "windows/main/main_form.h"
#include "windows/main/web_links.h"

void MainForm::InitWebView() {
  web_view_ = dynamic_cast<comp::CefControlBase*>(FindControlByName(L"webview"));
  if (web_view_) {
    web_view_->SetLoadEndCallback(
        ToWeakCallback([this](int http_status_code) { OnWebViewLoadEnd(http_status_code); }));
    // The question comes on a runtime thread, where this window may be
    // going: the handle and what outlives the window are all the answer
    // needs, and they never change.
    const HWND window = GetHWND();
    LauncherServices* services = context_.services;
    EngineClient* engine = context_.engine;
    web_view_->SetBeforePopupCallback([window, services, engine](const std::wstring& url) {
      return OnWebViewBeforePopup(window, url, services, engine);
    });
    web_view_->SetFadeVisible(false);
  }
  auto* debug_view = dynamic_cast<comp::CefControlBase*>(FindControlByName(L"webview_debug"));
  if (!model().ActivityUrlOverride().empty()) {
    if (debug_view && web_view_) web_view_->ShowDevTools(debug_view);
  } else if (debug_view) {
    // A developer's view: players never see its empty page.
    debug_view->SetVisible(false);
  }
  RefreshWebViewUrl();
}

void MainForm::RefreshWebViewUrl() {
  if (!web_view_) return;
  web_view_address_ = model().ActivityAddress();
  const std::string url = ActivityUrl(model().ActivityUrlOverride(), web_view_address_,
                                      model().settings().languageCode.Get());
  // Every call loads again, the same address too: that is the refresh.
  web_view_->LoadUrl(base::Utf8ToWide(url));
}

void MainForm::RefreshWebViewUrlWhenChanged() {
  // The idle state's news refresh may be hours away: an activity address
  // that came with the directory reply is shown when the engine moves on.
  // A new language waits for its own reload.
  if (web_view_ && model().ActivityAddress() != web_view_address_)
    RefreshWebViewUrl();
}

void MainForm::OnWebViewLoadEnd(int /*http_status_code*/) {
  // The first finished load shows the view, whatever its status.
  if (web_view_ && !web_view_->IsVisible()) web_view_->SetFadeVisible(true);
}

bool MainForm::OnWebViewBeforePopup(HWND window, const std::wstring& url,
                                    LauncherServices* services, EngineClient* engine) {
  const std::string address = base::WideToUtf8(url);
  if (!window || address.empty()) return false;
  if (!IsShellPopupAllowed(address)) {
    engine->AppendTrace(DroppedPopupTraceLine(address));
    return false;
  }
  services->OpenWebAddress(window, address);
  return false;
}

void MainForm::BuildJumpLinks() {
  if (!jump_links_) return;
  jump_links_->RemoveAll();
  const std::vector<JumpLink>& links = model().jump_links();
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
          context_.resources->GetText(base::Utf8ToWide(link.tooltipId)));
    }
    jump_links_->AddAt(std::move(button), static_cast<int>(i));
  }
}

bool MainForm::OnJumpLinkClick(ui::EventArgs* args) {
  if (!args->sender) return true;
  const std::string key = args->sender->GetDataIdUtf8();
  model().OpenLink(key, true);
  engine().TrackUiClick("community", JumpLinkAction(key));
  return true;
}

void MainForm::ApplyPendingLanguage() {
  // Posts the switch when the settings dialog chose a language: it runs
  // after this message, once the dialog has gone.
  model().ApplyPendingLanguageChange();
}
