// MainForm's main button and asset panel: building the pages, the button's
// state, its click, and the engine's progress reports.
#include <memory>
#include <vector>

#include "app/controller/game_process.h"
#include "app/controller/engine_client.h"
#include "app/controller/launcher_model.h"
#include "base/thread/thread_checker.h"
#include "base/thread/thread_registry.h"
#include "ui/skin/global_resources.h"
#include "windows/main/asset_texts.h"
#include "windows/main/game_actions.h"
#include "windows/main/main_form.h"
#include "windows/main/tab_asset.h"
#include "windows/main/tab_asset_check.h"
#include "windows/main/tab_asset_download.h"
#include "windows/main/tab_asset_setup.h"
#include "windows/settings/setting_form.h"

namespace {

// One page kind for the asset panel: a factory that returns the page through its base type, so
// that a single loop can build every kind, and the skin file that the page is filled from.
struct PageKind {
  std::unique_ptr<MainComponents::TabAsset> (*make)();
  const wchar_t* skin;
};

// Turns each page class into a plain function, so that it fits PageKind::make.
template <typename T>
std::unique_ptr<MainComponents::TabAsset> MakePage() {
  return std::make_unique<T>();
}

// In the panel's page order.
const PageKind kAssetPages[] = {
    {&MakePage<MainComponents::TabAsset>, L"main/tab_asset_none.xml"},
    {&MakePage<MainComponents::TabAssetSetup>, L"main/tab_asset_setup.xml"},
    {&MakePage<MainComponents::TabAssetDownload>, L"main/tab_asset_download.xml"},
    {&MakePage<MainComponents::TabAssetCheck>, L"main/tab_asset_check.xml"},
};

}  // namespace

// Gives the selected page cast to T, or null when the panel is missing or the selected page is not
// a T. The report handlers below use it so that a figure reaches only the page that can show it.
template <typename T>
T* MainForm::CurrentAssetPage() const {
  if (!asset_panel_) return nullptr;
  return dynamic_cast<T*>(asset_panel_->GetItemAt(asset_panel_->GetCurSel()));
}

// Both controls must exist. If either is missing, both are cleared, and every other method's test
// of the pair then turns the whole feature off.
void MainForm::InitAssetPanel() {
  game_button_ = dynamic_cast<ui::Button*>(FindControlByName(L"btn_game"));
  asset_panel_ = dynamic_cast<ui::TabBox*>(FindControlByName(L"tab_assets"));
  if (!game_button_ || !asset_panel_) {
    game_button_ = nullptr;
    asset_panel_ = nullptr;
    return;
  }
  // Cleared so that a resume report arriving before any pause restores no text from an earlier
  // panel.
  remembered_text_id_.clear();
  int index = 0;
  for (const PageKind& kind : kAssetPages) {
    std::unique_ptr<MainComponents::TabAsset> made = kind.make();
    MainComponents::TabAsset* page = made.get();
    // The context is set before FillBoxFromFile and BindControls, because the page reads the
    // resources and the model through it.
    page->set_context(context_);
    context_.resources->FillBoxFromFile(page, kind.skin, nullptr);
    // The panel takes ownership here, while `page` stays usable because the panel keeps the
    // object. Pages go in at kAssetPages order, so page constants such as kAssetPageNone must
    // match the table's order.
    asset_panel_->AddAt(std::move(made), index++);
    // Binding comes only after the page is filled and added, so that FindPageControl can reach its
    // controls.
    page->BindControls();
  }
  game_button_->AttachEvent(ui::kEventClick,
                            [this](ui::EventArgs* args) { return OnGameButtonClick(args); });
  // The button starts disabled, with the start text on the empty page, until the first
  // RefreshGameButton decides otherwise.
  game_button_->SetTextId(kTextStartGame, false);
  game_button_->SetEnabled(false);
  asset_panel_->SelectItem(kAssetPageNone);
}

void MainForm::RefreshGameButton() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  if (!game_button_ || !asset_panel_) return;
  // One snapshot is taken, so that state, pass and paused all come from the same moment.
  const std::shared_ptr<const LauncherModel::Snapshot> snapshot = model().snapshot();
  GameButtonInput input;
  input.state_type = snapshot->state.type;
  input.state_pass = snapshot->state.pass;
  input.paused = snapshot->paused;
  // The other inputs are gathered only while the engine is idle. During a pass they keep their
  // defaults, and DecideGameButton sees only the state, the pass and the pause flag.
  if (IsEngineIdle(input.state_type, input.state_pass)) {
    input.game_exe_exists = engine().GameExeExists(std::wstring());
    input.unfinished_update = engine().HasUnfinishedUpdate();
    input.version_changed = model().GameVersionChanged();
    input.auto_update = model().settings().autoUpdate;
    input.error_shown = model().ErrorShown();
    input.message_box_open = model().MessageBoxOpen();
    input.message_box_shown = model().MessageBoxShown();
    input.game_running = IsGameRunning();
  }
  const GameButtonDecision decision = DecideGameButton(input);
  // With keep_text set, the button keeps its current text, for example the paused text that
  // OnDownloadPaused wrote.
  if (!decision.keep_text) game_button_->SetTextId(decision.text_id, decision.clear_text);
  game_button_->SetEnabled(decision.enabled);
  if (decision.start_game_pass) {
    // Continues or updates by itself, recorded as the click would be.
    if (const GameAction* action = GameActionOfTextId(decision.text_id))
      TrackGameAction(engine(), *action);
    engine().RestartGameCheck(true, true);
  }
  // The page is selected and then refreshed with code 0, which the asset pages ignore.
  asset_panel_->SelectItem(decision.page);
  if (auto* page = CurrentAssetPage<MainComponents::TabAsset>()) page->Refresh(0);
}

// Always returns true. The action comes from the button's current text id, so the text set by
// RefreshGameButton or OnDownloadPaused decides what a click does. A text id with no GameAction
// does nothing.
bool MainForm::OnGameButtonClick(ui::EventArgs* args) {
  if (!game_button_ || args->sender != game_button_) return true;
  std::vector<int32_t> free_slots;
  // A count above zero shows only a notice, and nothing starts.
  if (CountRunningGameInstances(&free_slots) > 0) {
    model().ShowMessageBox(nullptr, L"STRING_ERROR_NOTICE",
                           L"STRING_ERROR_EXCEED_MAX_GAME_INSTANCE", L"", L"STRING_CONFIRM",
                           nullptr, false);
    return true;
  }
  const GameAction* action = GameActionOfTextId(game_button_->GetTextId());
  if (!action) return true;
  // An install takes its own path and is not tracked here.
  if (action == &kInstallAction) {
    StartGameInstall(context_, true);
    return true;
  }
  // The second argument is true for every action except play. The action is tracked only after the
  // check has restarted.
  engine().RestartGameCheck(true, action != &kPlayAction);
  TrackGameAction(engine(), *action);
  return true;
}

// Writes the engine's check report into whichever of the two progress pages is selected. The
// counts go to the check page's label, and on the download page the pause button is hidden. Any
// other page ignores the report.
void MainForm::ShowCheckProgress(WPARAM counts, LPARAM percent) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  if (!game_button_ || !asset_panel_) return;
  ui::Progress* progress = nullptr;
  if (auto* check = CurrentAssetPage<MainComponents::TabAssetCheck>()) {
    if (check->check_label()) check->check_label()->SetText(FormatCheckCounts(counts));
    progress = check->progress();
  } else if (auto* download = CurrentAssetPage<MainComponents::TabAssetDownload>()) {
    if (download->pause_button()) download->pause_button()->SetFadeVisible(false);
    progress = download->progress();
  } else {
    return;
  }
  // Only the low 32 bits of `percent` count. For example, an LPARAM of 42 sets the bar to 42.0.
  if (progress) progress->SetValue(static_cast<double>(static_cast<int32_t>(percent)));
}

// While the pre-download step is the download, these reports belong to the pre-download panel.
// Otherwise they reach the asset download page only while it is selected. Note that SetSpeed takes
// the speed first, the reverse of this message's order.
void MainForm::OnDownloadSpeed(WPARAM seconds_left, LPARAM bytes_per_second) {
  if (model().pre_download_step() == kPreDownloadStepDownload) {
    OnPreDlcSpeed(seconds_left, bytes_per_second);
    return;
  }
  if (!game_button_ || !asset_panel_) return;
  if (auto* page = CurrentAssetPage<MainComponents::TabAssetDownload>()) {
    page->SetSpeed(static_cast<double>(bytes_per_second), static_cast<int32_t>(seconds_left));
  }
}

// Routed like OnDownloadSpeed. The page drops a report whose done count exceeds its total.
void MainForm::OnDownloadProgress(WPARAM total, LPARAM done) {
  if (model().pre_download_step() == kPreDownloadStepDownload) {
    OnPreDlcProgress(total, done);
    return;
  }
  if (!game_button_ || !asset_panel_) return;
  if (auto* page = CurrentAssetPage<MainComponents::TabAssetDownload>()) {
    page->SetProgress(static_cast<int64_t>(total), static_cast<int64_t>(done));
  }
}

// A value of 1 saves the button's text id and shows the paused text. Any other value puts the
// saved id back.
void MainForm::OnDownloadPaused(LPARAM paused) {
  if (model().pre_download_step() == kPreDownloadStepDownload) {
    OnPreDlcPaused(paused);
    return;
  }
  if (!game_button_ || !asset_panel_) return;
  if (auto* page = CurrentAssetPage<MainComponents::TabAssetDownload>())
    page->SetPaused(static_cast<int32_t>(paused));
  if (paused == 1) {
    remembered_text_id_ = game_button_->GetTextId();
    game_button_->SetTextId(kTextPaused, false);
  } else {
    game_button_->SetTextId(remembered_text_id_, false);
  }
}

// Reacts only to the settings button and returns true in every case. The callback is weak, so it
// runs only while this form lives. It refreshes the button only when the dialog returned non-zero
// and the auto-update condition went from false to true.
bool MainForm::OnRootClick(ui::EventArgs* args) {
  if (!args->sender || args->sender->GetName() != L"btn_settings") return true;
  // The update the player may have allowed in the dialog starts when it
  // was not allowed before.
  LauncherModel* model = context_.model;
  // Captures the model pointer rather than `this`, so the same test can run again inside the
  // dialog's callback.
  auto may_update_by_itself = [model] {
    return model->settings().autoUpdate && !model->ErrorShown() && !model->MessageBoxOpen() &&
           !IsGameRunning();
  };
  const bool could_before = may_update_by_itself();
  SettingForm::Show(GetHWND(), context_,
                    ToWeakCallback([this, could_before, may_update_by_itself](int result) {
                      if (result != 0 && !could_before && may_update_by_itself())
                        RefreshGameButton();
                    }));
  return true;
}
