// MainForm's pre-download panel: building its pages, selecting them as the
// engine asks, the engine's reports while the pre-download downloads, the
// tick, and the answers to the game's questions.
#include "app/controller/engine_client.h"
#include "app/controller/launcher_model.h"
#include "app/controller/launcher_messages.h"
#include "ui/animation/timer_manager.h"
#include "ui/skin/global_resources.h"
#include "windows/main/main_form.h"
#include "windows/main/tab_predlc.h"

namespace {

using MainComponents::TabPreDlc;
using MainComponents::TabPreDlcDownload;

// One page kind for the pre-download panel, laid out like PageKind.
struct PreDlcPageKind {
  std::unique_ptr<TabPreDlc> (*make)();
  const wchar_t* skin;
};

// Fits a pre-download page class into PreDlcPageKind::make.
template <typename T>
std::unique_ptr<TabPreDlc> MakePreDlcPage() {
  return std::make_unique<T>();
}

// In the panel's page order.
const PreDlcPageKind kPreDlcPages[] = {
    {&MakePreDlcPage<TabPreDlc>, L"main/tab_predlc_none.xml"},
    {&MakePreDlcPage<MainComponents::TabPreDlcBefore>, L"main/tab_predlc_before.xml"},
    {&MakePreDlcPage<TabPreDlcDownload>, L"main/tab_predlc_download.xml"},
    {&MakePreDlcPage<MainComponents::TabPreDlcFinish>, L"main/tab_predlc_finish.xml"},
};

}  // namespace

// Gives the selected pre-download page as T, or null when the panel is missing or the selected
// page is another kind.
template <typename T>
T* MainForm::CurrentPreDlcPage() const {
  if (!predlc_panel_) return nullptr;
  return dynamic_cast<T*>(predlc_panel_->GetItemAt(predlc_panel_->GetCurSel()));
}

// A missing panel leaves predlc_panel_ null, and every pre-download handler then returns early.
// set_panel comes first so that the download page can anchor its pop-up to the panel. The table
// order must match the kPreDlcPage constants.
void MainForm::InitPreDlcPanel() {
  predlc_panel_ = dynamic_cast<ui::TabBox*>(FindControlByName(L"tab_predlc"));
  if (!predlc_panel_) return;
  int index = 0;
  for (const PreDlcPageKind& kind : kPreDlcPages) {
    std::unique_ptr<TabPreDlc> made = kind.make();
    TabPreDlc* page = made.get();
    page->set_panel(predlc_panel_);
    page->set_context(context_);
    context_.resources->FillBoxFromFile(page, kind.skin, nullptr);
    predlc_panel_->AddAt(std::move(made), index++);
    page->BindControls();
  }
  predlc_panel_->SelectItem(MainComponents::kPreDlcPageNone);
}

// A page outside the None to Finish range leaves the selection as it is, but the current page is
// still refreshed with `code`.
void MainForm::SelectPreDlcPage(int32_t page, int32_t code) {
  if (!predlc_panel_) return;
  if (page >= MainComponents::kPreDlcPageNone && page <= MainComponents::kPreDlcPageFinish)
    predlc_panel_->SelectItem(page);
  if (auto* current = CurrentPreDlcPage<TabPreDlc>()) current->Refresh(code);
  // The tick runs only while its page is on show, and once more after it
  // went, for the pop-up: a launcher at rest wakes for nothing.
  if (CurrentPreDlcPage<TabPreDlcDownload>() && !predlc_tick_.HasWeakFlag()) {
    ui::TimerManager::Instance()->AddTimer(predlc_tick_.GetWeakFlag(),
                                           ToWeakCallback([this] { OnPreDlcTick(); }),
                                           kPreDlcTickMs, -1);
  }
}

// While the download page is selected, each tick animates its title. The first tick after it
// leaves finds that page by its fixed index, closes its pop-up and cancels the flag, so a later
// SelectPreDlcPage can start a new timer.
void MainForm::OnPreDlcTick() {
  if (!predlc_panel_) return;
  if (auto* download = CurrentPreDlcPage<TabPreDlcDownload>()) {
    download->OnTick();
    return;
  }
  // The pop-up goes when its page does.
  if (auto* download = dynamic_cast<TabPreDlcDownload*>(
          predlc_panel_->GetItemAt(MainComponents::kPreDlcPageDownload))) {
    download->ClosePopup();
  }
  predlc_tick_.Cancel();
}

// Reaches the download page only while it is selected; otherwise the report is dropped.
void MainForm::OnPreDlcSpeed(WPARAM seconds_left, LPARAM bytes_per_second) {
  if (auto* page = CurrentPreDlcPage<TabPreDlcDownload>())
    page->SetSpeed(static_cast<int32_t>(seconds_left), static_cast<int32_t>(bytes_per_second));
}

void MainForm::OnPreDlcProgress(WPARAM total, LPARAM done) {
  if (auto* page = CurrentPreDlcPage<TabPreDlcDownload>())
    page->UpdateProgress(static_cast<int64_t>(total), static_cast<int64_t>(done));
}

// The page re-enables its button and reports its new status to the game.
void MainForm::OnPreDlcPaused(LPARAM paused) {
  if (auto* page = CurrentPreDlcPage<TabPreDlcDownload>())
    page->SetPaused(static_cast<int32_t>(paused));
}

// Each query is answered with exactly one notification. A status query asks the selected page, and
// each page kind reports its own status; with no page selected, the answer is 0. The progress and
// speed queries answer zeros unless the download page is selected.
void MainForm::OnGameQuery(UINT message) {
  // Fetched once for both of the download queries below. It is null while another page is
  // selected.
  auto* download = CurrentPreDlcPage<TabPreDlcDownload>();
  switch (message) {
    case MsgGamePreDlcStatusQuery:
      if (auto* page = CurrentPreDlcPage<TabPreDlc>())
        page->ReportStatusToGame();
      else
        engine().NotifyGameWindows(MsgGamePreDlcStatus, 0, 0);
      return;
    case MsgGamePreDlcProgressQuery:
      if (download) {
        engine().NotifyGameWindows(MsgGamePreDlcProgress,
                                   static_cast<WPARAM>(download->total_bytes()),
                                   static_cast<LPARAM>(download->done_bytes()));
      } else {
        engine().NotifyGameWindows(MsgGamePreDlcProgress, 0, 0);
      }
      return;
    case MsgGamePreDlcSpeedQuery: {
      const std::shared_ptr<const LauncherModel::Snapshot> snapshot = model().snapshot();
      // A negative status is the paused state that SetPaused sets, so a paused page reports no
      // speed even before the engine's paused flag arrives.
      const bool quiet = !download || MainComponents::IsPreDownloadBusy(snapshot->state.type) ||
                         snapshot->paused || download->status() < 0;
      if (quiet) {
        engine().NotifyGameWindows(MsgGamePreDlcSpeed, 0, 0);
      } else {
        engine().NotifyGameWindows(MsgGamePreDlcSpeed,
                                   static_cast<WPARAM>(download->seconds_left()),
                                   static_cast<LPARAM>(download->bytes_per_second()));
      }
      return;
    }
    default: return;
  }
}
