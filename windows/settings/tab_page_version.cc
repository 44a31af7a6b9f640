/*
 * Runs the version page. Init wires both update buttons and the two link buttons, clears the
 * version labels and lets Refresh fill them and enable the update buttons from one idle check.
 * Each update click records tracking events, disables its button, cancels the dialog and only then
 * restarts the engine's launcher or game check. A game update first goes through
 * StopForRunningGame, while a launcher update does not.
 */
#include "windows/settings/tab_page_version.h"

#include "app/controller/engine_client.h"
#include "app/controller/launcher_model.h"
#include "base/thread/thread_checker.h"
#include "base/thread/thread_registry.h"
#include "base/util/text_convert.h"
#include "ui/skin/global_resources.h"
#include "windows/main/asset_texts.h"
#include "windows/settings/setting_form.h"
#include "windows/settings/tab_page_resource.h"

namespace SettingComponents {

namespace {

// The version label's text; version texts are digits, '.' and '_' in UTF-8,
// as the main window shows them.
std::wstring VersionText(const WindowContext& context, const std::string& version) {
  // Fills the localized version label's format with the version converted from UTF-8.
  return ApplyLanguageFormat(context.resources->GetText(L"STRING_VERSION_LABEL"),
                             base::Utf8ToWide(version));
}

}  // namespace

void TabPageVersion::Init(const std::wstring& name, SettingForm* dialog) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  TabPage::Init(name, dialog);
  launcher_update_button_ = Find<ui::Button>(L"btn_launcher_update");
  launcher_version_label_ = Find<ui::Label>(L"label_launcher_version");
  game_update_button_ = Find<ui::Button>(L"btn_game_update");
  game_version_label_ = Find<ui::Label>(L"label_game_version");
  if (launcher_update_button_) {
    launcher_update_button_->AttachEvent(
        ui::kEventClick, [this](ui::EventArgs* args) { return OnLauncherUpdateClick(args); });
  }
  // Labels are emptied here and filled by Refresh at the end of Init.
  if (launcher_version_label_) launcher_version_label_->SetText(L"");
  if (game_update_button_) {
    game_update_button_->AttachEvent(
        ui::kEventClick, [this](ui::EventArgs* args) { return OnGameUpdateClick(args); });
  }
  if (game_version_label_) game_version_label_->SetText(L"");
  for (const wchar_t* link : {L"btn_agreement", L"btn_privacy"}) {
    auto* button = Find<ui::Button>(link);
    if (!button) continue;
    // Each button gets its own copy of its name, which its handler compares against the sender's
    // name.
    const std::wstring own_name = link;
    button->AttachEvent(ui::kEventClick, [this, own_name](ui::EventArgs* args) {
      return OnLinkClick(own_name, args);
    });
  }
  Refresh();
}

void TabPageVersion::ReleaseControls() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  TabPage::ReleaseControls();
  launcher_update_button_ = game_update_button_ = nullptr;
  launcher_version_label_ = game_version_label_ = nullptr;
}

void TabPageVersion::Refresh() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // Idle is read once, so both update buttons always agree.
  const bool idle = EngineIdleNow(*context_.model);
  if (launcher_update_button_) launcher_update_button_->SetEnabled(idle);
  if (game_update_button_) game_update_button_->SetEnabled(idle);
  if (launcher_version_label_)
    launcher_version_label_->SetText(VersionText(context_, context_.model->LauncherVersion()));
  if (game_version_label_)
    game_version_label_->SetText(VersionText(context_, context_.model->DisplayGameVersion()));
}

bool TabPageVersion::OnLauncherUpdateClick(ui::EventArgs* args) {
  if (args->sender != launcher_update_button_ || !dialog_) return true;
  EngineClient& engine = *context_.engine;
  // Tracking is recorded before the dialog closes, while the engine is still reached through this
  // page's context.
  engine.TrackLauncherDetail("21", "", "", "");
  engine.TrackActivity("click_launch_update_launcher", "", "", "");
  launcher_update_button_->SetEnabled(false);
  dialog_->OnCancel();
  engine.RestartLauncherCheck();
  return true;
}

bool TabPageVersion::OnGameUpdateClick(ui::EventArgs* args) {
  if (args->sender != game_update_button_ || !dialog_) return true;
  // When the game is running, no update starts and no tracking is recorded.
  if (StopForRunningGame(dialog_)) return true;
  EngineClient& engine = *context_.engine;
  engine.TrackLauncherDetail("20", "", "", "");
  engine.TrackActivity("click_launch_update_game", "", "", "");
  game_update_button_->SetEnabled(false);
  dialog_->OnCancel();
  engine.RestartGameCheck(true, true);
  return true;
}

bool TabPageVersion::OnLinkClick(const std::wstring& button, ui::EventArgs* args) {
  if (!args->sender || args->sender->GetName() != button) return true;
  // Only web addresses are opened (the controller checks).
  context_.model->OpenLink(button == L"btn_agreement" ? "Service" : "Privacy", true);
  return true;
}

}  // namespace SettingComponents
