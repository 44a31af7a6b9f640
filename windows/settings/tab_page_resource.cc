/*
 * Runs the game-files page. Init finds the two tooltips, the path label and the two buttons, wires
 * the buttons' clicks and calls Refresh to set which buttons are enabled from the model's state.
 * Finding a game opens a folder picker asynchronously, and its answer comes back to
 * OnGameFolderChosen. That method checks the folder for the game's executable, then updates the
 * label, the dialog's settings copy and the model, reloads the game version and tells the main
 * window. Repair and the shared StopForRunningGame first check whether the game is running, and
 * only then cancel the dialog and start the engine's repair.
 */
#include "windows/settings/tab_page_resource.h"

#include "app/controller/game_process.h"
#include "app/controller/engine_client.h"
#include "app/controller/launcher_model.h"
#include "app/controller/launcher_messages.h"
#include "base/thread/thread_checker.h"
#include "base/thread/thread_registry.h"
#include "ui/skin/global_resources.h"
#include "windows/modal/async_modal_runner.h"
#include "windows/modal/folder_dialog.h"
#include "windows/settings/setting_form.h"

namespace SettingComponents {

void TabPageResource::Init(const std::wstring& name, SettingForm* dialog) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  TabPage::Init(name, dialog);
  if (auto* tip = Find<ui::Control>(L"local_tip")) tip->SetToolTipTextId(L"STRING_RESOURCE_LOCAL_TIP");
  if (auto* tip = Find<ui::Control>(L"repair_tip")) tip->SetToolTipTextId(L"STRING_RESOURCE_REPAIR_TIP");
  path_label_ = Find<ui::Label>(L"text_game_path");
  // The label starts from the model's saved game path, not from the dialog's settings copy.
  if (path_label_) path_label_->SetText(context_.model->settings().gamePath.Get());
  find_button_ = Find<ui::Button>(L"btn_find_game");
  repair_button_ = Find<ui::Button>(L"btn_repair_game");
  if (find_button_) {
    find_button_->AttachEvent(ui::kEventClick,
                              [this](ui::EventArgs* args) { return OnFindGameClick(args); });
  }
  if (repair_button_) {
    repair_button_->AttachEvent(ui::kEventClick,
                                [this](ui::EventArgs* args) { return OnRepairClick(args); });
  }
  // Sets the buttons' enabled state at once, so a page opened during a pass never shows them
  // usable.
  Refresh();
}

void TabPageResource::ReleaseControls() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  TabPage::ReleaseControls();
  path_label_ = nullptr;
  // Clearing the pointers makes Refresh and the sender checks in the click handlers skip controls
  // that are gone.
  find_button_ = repair_button_ = nullptr;
}

void TabPageResource::Refresh() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  const LauncherModel::StateInfo state = context_.model->state();
  // Only pass 1 with a type from 1 to 6 counts as busy: state pass 1, type 3 disables Find, while
  // pass 1, type 7 or pass 2, type 3 leaves it enabled.
  const bool game_pass_busy = state.pass == 1 && state.type >= 1 && state.type <= 6;
  if (find_button_) find_button_->SetEnabled(!game_pass_busy);
  if (repair_button_) repair_button_->SetEnabled(EngineIdleNow(*context_.model));
}

bool TabPageResource::OnFindGameClick(ui::EventArgs* args) {
  // A click from any other sender, or one arriving when there is no dialog, is swallowed without
  // action.
  if (args->sender != find_button_ || !dialog_) return true;
  auto* picker = new FolderDialog();
  picker->SetOwner(dialog_->GetHWND());
  picker->SetTitle(context_.resources->GetText(L"STRING_SELECT_PATH"));
  // The picker's answer arrives later through this callback, not on return from RunModalAsync.
  picker->SetResultCallback(ToWeakCallback([this](int result, const std::wstring& path) {
    OnGameFolderChosen(result, path);
  }));
  comp::AsyncModalRunnerManager::Instance().RunModalAsync(picker);
  return true;
}

void TabPageResource::OnGameFolderChosen(int32_t result, const std::wstring& path) {
  // A folder chosen after the dialog was answered changes nothing.
  if (result == 0 || !dialog_ || dialog_->answered()) return;
  LauncherModel& model = *context_.model;
  EngineClient& engine = *context_.engine;
  // A folder without the game's executable changes nothing: the label, the settings copy and the
  // model keep the old path.
  if (!engine.GameExeExists(path)) {
    model.ShowMessageBox(dialog_->GetHWND(), L"STRING_ERROR_NOTICE",
                         L"STRING_ERROR_INVALID_GAME_PATH", L"", L"STRING_CONFIRM", nullptr,
                         false);
    return;
  }
  if (path_label_) path_label_->SetText(path);
  dialog_->settings().gamePath = path;
  // In force at once, whatever the dialog's end.
  model.SetGamePath(path);
  // The version is reloaded before the main window is notified, so its refresh can show the new
  // folder's version.
  engine.LoadGameVersion();
  model.NotifyMainWindow(MsgRefreshVersion, 0, 0);
  engine.TrackUiClick("setting_button", "game_path");
}

bool TabPageResource::OnRepairClick(ui::EventArgs* args) {
  if (args->sender != repair_button_ || !dialog_) return true;
  if (StopForRunningGame(dialog_)) return true;
  // Disabling the button before the dialog closes keeps a second click from starting another
  // repair.
  repair_button_->SetEnabled(false);
  EngineClient& engine = *context_.engine;
  dialog_->OnCancel();
  engine.RepairGame();
  engine.TrackUiClick("setting_button", "click_repair");
  return true;
}

bool StopForRunningGame(SettingForm* dialog) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  if (!IsGameRunning()) return false;
  const WindowContext& context = dialog->context();
  // When the game's window can be brought forward, the dialog closes and the launcher hides to the
  // tray. Otherwise the player is asked to close the game. Either way the caller must stop.
  if (context.engine->ActivateGameWindow()) {
    dialog->OnCancel();
    context.model->NotifyMainWindow(MsgHideToTray, 0, 0);
  } else {
    context.model->ShowMessageBox(dialog->GetHWND(), L"STRING_NOTICE",
                                  L"STRING_ERROR_CLOSE_GAME_FIRST", L"", L"STRING_CONFIRM",
                                  nullptr, false);
  }
  return true;
}

}  // namespace SettingComponents
