/*
 * Shows the install title and the game path from the settings. The set-path button opens the
 * install-folder dialog, and a non-zero answer starts the install. Unlike the main button's
 * install, which passes true, this path calls StartGameInstall with false. Refresh reads the path
 * again, so a folder changed elsewhere shows up.
 */
#include "windows/main/tab_asset_setup.h"

#include "app/controller/launcher_model.h"
#include "base/thread/thread_checker.h"
#include "base/thread/thread_registry.h"
#include "windows/dialogs/setup_path_form.h"
#include "windows/main/game_actions.h"

namespace MainComponents {

void TabAssetSetup::BindControls() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  title_label_ = FindPageControl<ui::Label>(this, L"text_title");
  path_label_ = FindPageControl<ui::Label>(this, L"text_set_path");
  if (title_label_) title_label_->SetTextId(L"STRING_SET_PATH", false);
  ShowGamePath();
  // A skin without the button leaves the page as a display only.
  if (auto* button = FindPageControl<ui::Button>(this, L"btn_set_path")) {
    button->AttachEvent(ui::kEventClick,
                        [this](ui::EventArgs* args) { return OnSetPathClick(args); });
  }
}

void TabAssetSetup::ReleaseControls() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  title_label_ = nullptr;
  path_label_ = nullptr;
}

void TabAssetSetup::Refresh(int32_t) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  if (title_label_) title_label_->SetTextId(L"STRING_SET_PATH", true);
  ShowGamePath();
}

void TabAssetSetup::ShowGamePath() {
  if (path_label_) path_label_->SetText(context().model->settings().gamePath.Get());
}

bool TabAssetSetup::OnSetPathClick(ui::EventArgs* args) {
  // Returns true in every case, so the click goes no further.
  if (!args->sender || args->sender->GetName() != L"btn_set_path") return true;
  // The page may be gone when the dialog answers (an exit from the tray).
  SetupPathForm::Show(context().model->main_window(), context(),
                      ToWeakCallback([this](int result) { OnSetupPathResult(result); }));
  return true;
}

void TabAssetSetup::OnSetupPathResult(int32_t result) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // A result of 0 is a cancel and starts nothing.
  if (result == 0) return;
  StartGameInstall(context(), false);
}

}  // namespace MainComponents
