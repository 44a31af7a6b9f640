/*
 * Holds the four pre-download pages: none, the offer, the running download and the finished
 * download. Each page answers the game's status query with its own value through ReportToGame. The
 * offer page starts a download directly or through the dialog. The download page keeps status_,
 * where 0 means checking, another non-negative value means downloading and a negative value means
 * paused. It swaps the pause and continue classes, animates its title on each tick and shows a
 * hover pop-up with its size, time and speed texts.
 */
#include "windows/main/tab_predlc.h"

#include "app/controller/engine_client.h"
#include "app/controller/launcher_model.h"
#include "app/controller/launcher_messages.h"
#include "base/thread/thread_checker.h"
#include "base/thread/thread_registry.h"
#include "ui/skin/global_resources.h"
#include "windows/dialogs/predlc_form.h"
#include "windows/dialogs/size_text.h"
#include "windows/main/asset_texts.h"

namespace MainComponents {

namespace {

// The continue class serves both an unfinished offer and a paused download.
constexpr wchar_t kClassDownload[] = L"btn_download_predlc";
constexpr wchar_t kClassContinue[] = L"btn_continue_predlc";
constexpr wchar_t kClassPause[] = L"btn_pause_predlc";
// Pop-up texts are cut to this length; for example, a 70-character text keeps its first 63
// characters.
constexpr size_t kMaxPageText = 63;

bool EngineBusy(const WindowContext& context) {
  return IsPreDownloadBusy(context.model->state().type);
}

bool DownloadsPaused(const WindowContext& context) { return context.model->snapshot()->paused; }

// Shown whenever the engine is busy with another pass, and in that case no download starts or
// toggles.
void ShowOccupiedNotice(const WindowContext& context) {
  context.model->ShowMessageBox(nullptr, L"STRING_ERROR_NOTICE", L"STRING_ERROR_DLC_OCCUPIED", L"",
                                L"STRING_CONFIRM", nullptr, false);
}

// The status goes in the LPARAM, and the WPARAM is always 0.
void ReportToGame(const WindowContext& context, int32_t status) {
  context.engine->NotifyGameWindows(MsgGamePreDlcStatus, 0, status);
}

// Walks up the parent chain and counts the control itself. A null control gives false.
bool IsWithin(const ui::Control* control, const ui::Control* ancestor) {
  for (const ui::Control* c = control; c; c = c->GetParent())
    if (c == ancestor) return true;
  return false;
}

std::wstring Cut(std::wstring text) {
  if (text.size() > kMaxPageText) text.resize(kMaxPageText);
  return text;
}

}  // namespace

// State types 1, 2, 3, 5 and 6 count as busy; every other value, 4 included, does not.
bool IsPreDownloadBusy(int32_t state_type) {
  switch (state_type) {
    case 1: case 2: case 3: case 5: case 6: return true;
    default: return false;
  }
}

// The empty page reports kPreDlcNone.
void TabPreDlc::ReportStatusToGame() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  ReportToGame(context(), kPreDlcNone);
}

// ---- The next version on offer ------------------------------------------------------

void TabPreDlcBefore::BindControls() {
  // Binds the offer page and draws it at once with Refresh(0), so it never shows the skin's bare
  // texts.
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  info_label_ = FindPageControl<ui::Label>(this, L"text_info");
  download_button_ = FindPageControl<ui::Button>(this, L"btn_download_ctrl");
  hint_box_ = FindPageControl<ui::VBox>(this, L"box_hint");
  if (download_button_) {
    download_button_->AttachEvent(ui::kEventClick,
                                  [this](ui::EventArgs* args) { return OnDownloadClick(args); });
  }
  // The hint box's handler is bubbled and weak, so clicks on its children reach it only while the
  // page lives.
  if (hint_box_) {
    hint_box_->AttachBubbledEvent(
        ui::kEventClick, ToWeakCallback([this](ui::EventArgs* args) { return OnHintClick(args); }));
  }
  Refresh(0);
}

void TabPreDlcBefore::ReleaseControls() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  info_label_ = nullptr;
  download_button_ = nullptr;
  hint_box_ = nullptr;
}

// Re-enables the button that StartDownload disabled. Both the class and the text follow whether an
// unfinished pre-download exists.
void TabPreDlcBefore::Refresh(int32_t) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  if (!info_label_ || !download_button_) return;
  download_button_->SetEnabled(true);
  const bool unfinished = context().model->HasUnfinishedPreDownload();
  ApplyClassKeepingSize(download_button_, unfinished ? kClassContinue : kClassDownload);
  info_label_->SetTextId(unfinished ? L"STRING_PREDLC_CONTINUE" : L"STRING_PREDLC_BEFORE", true);
}

void TabPreDlcBefore::ReportStatusToGame() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  ReportToGame(context(), kPreDlcAvailable);
}

// Always returns false. A click inside the hint box that also falls within this page's rectangle
// activates the download button.
bool TabPreDlcBefore::OnHintClick(ui::EventArgs* args) {
  if (!hint_box_ || !download_button_ || !IsWithin(args->sender, hint_box_)) return false;
  if (GetPos().Contains(args->mouse_point)) download_button_->Activate();
  return false;
}

// Checks in order: a busy engine shows the notice, an unfinished download starts at once, and
// otherwise the dialog asks. The dialog's callback is weak, so a closed page ignores the answer.
bool TabPreDlcBefore::OnDownloadClick(ui::EventArgs* args) {
  if (!download_button_ || args->sender != download_button_) return true;
  if (EngineBusy(context())) {
    ShowOccupiedNotice(context());
  } else if (context().model->HasUnfinishedPreDownload()) {
    // An interrupted pre-download continues without asking again.
    StartDownload();
  } else {
    PreDlcForm::Show(context().model->main_window(), context(),
                     ToWeakCallback([this](int result) { OnPreDlcFormResult(result); }));
  }
  return true;
}

// A result of 0 cancels the download. The step is tracked only after the download has started.
void TabPreDlcBefore::OnPreDlcFormResult(int32_t result) {
  if (result == 0) return;
  // A pass may have started while the dialog was open.
  if (EngineBusy(context())) {
    ShowOccupiedNotice(context());
    return;
  }
  StartDownload();
  context().engine->TrackLauncherStep("", "", "", "", "pre_install", false);
}

// The button stays disabled until the next Refresh.
void TabPreDlcBefore::StartDownload() {
  if (download_button_) download_button_->SetEnabled(false);
  context().engine->StartPreDownload(false);
}

// ---- The download running -----------------------------------------------------------

void TabPreDlcDownload::BindControls() {
  // Binds the download page. Without the pause button, Refresh does nothing.
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  title_label_ = FindPageControl<ui::Label>(this, L"text_title");
  info_label_ = FindPageControl<ui::Label>(this, L"text_info");
  progress_ = FindPageControl<ui::Progress>(this, L"progress");
  pause_button_ = FindPageControl<ui::Button>(this, L"btn_download_ctrl");
  hint_box_ = FindPageControl<ui::VBox>(this, L"box_hint");
  if (title_label_) title_label_->SetText(LanguageText(L"STRING_CHECK_ASSET"));
  if (info_label_) info_label_->SetText(std::wstring());
  if (progress_) progress_->SetValue(0);
  if (pause_button_) {
    pause_button_->AttachEvent(ui::kEventClick,
                               [this](ui::EventArgs* args) { return OnPauseClick(args); });
  }
  // Without the hint box there is no pop-up, no hover and no hint click. All three handlers are
  // weak and bubbled.
  if (!hint_box_) return;
  hint_box_->AttachBubbledEvent(
      ui::kEventClick, ToWeakCallback([this](ui::EventArgs* args) { return OnHintClick(args); }));
  hint_box_->AttachBubbledEvent(
      ui::kEventMouseEnter, ToWeakCallback([this](ui::EventArgs* args) { return ShowPopup(args); }));
  hint_box_->AttachBubbledEvent(ui::kEventMouseLeave, ToWeakCallback([this](ui::EventArgs* args) {
                                  return OnPopupLeave(args);
                                }));
}

// Closes the pop-up first, so that it never outlives the pointers cleared below, then resets the
// status and the dot count.
void TabPreDlcDownload::ReleaseControls() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  ClosePopup();
  status_ = saved_status_ = 0;
  title_label_ = info_label_ = nullptr;
  progress_ = nullptr;
  pause_button_ = nullptr;
  hint_box_ = nullptr;
  dots_ = 0;
}

// kPreDlcRefreshTexts only redraws the percent and keeps the status. Any other code becomes both
// status_ and saved_status_, and -1 also clears the speed and time texts. The button shows
// continue while the engine is busy or paused, or while the status is negative.
void TabPreDlcDownload::Refresh(int32_t code) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  if (!pause_button_) return;
  if (code == kPreDlcRefreshTexts) {
    UpdatePercentText();
  } else {
    if (code == -1) ResetTexts();
    status_ = saved_status_ = code;
    pause_button_->SetEnabled(true);
  }
  if (EngineBusy(context()) || DownloadsPaused(context()) || status_ < 0) {
    ApplyClassKeepingSize(pause_button_, kClassContinue);
    if (title_label_) title_label_->SetText(LanguageText(L"STRING_PREDLC_PAUSE"));
  } else {
    ApplyClassKeepingSize(pause_button_, kClassPause);
    ShowStatusTitle();
  }
}

// A status of 0 shows the check title; any other value shows the download title.
void TabPreDlcDownload::ShowStatusTitle() {
  if (!title_label_) return;
  title_label_->SetText(
      LanguageText(status_ != 0 ? L"STRING_PREDLC_DOWNLOAD" : L"STRING_CHECK_ASSET"));
}

void TabPreDlcDownload::ReportStatusToGame() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  ReportToGame(context(), EngineBusy(context()) || DownloadsPaused(context()) || status_ < 0
                              ? kPreDlcBusyOrPaused
                              : kPreDlcDownloading);
}

// True only for an event whose sender sits inside the hint box.
bool TabPreDlcDownload::FromHintBox(const ui::EventArgs* args) const {
  return hint_box_ && IsWithin(args->sender, hint_box_);
}

bool TabPreDlcDownload::OnHintClick(ui::EventArgs* args) {
  if (FromHintBox(args) && pause_button_) pause_button_->Activate();
  return false;
}

// Always returns false. At most one pop-up exists at a time, and it is watched through its weak
// flag. It is anchored to the panel when one is set, or else to the page. If ShowBeside fails, it
// is never stored.
bool TabPreDlcDownload::ShowPopup(ui::EventArgs* args) {
  if (!FromHintBox(args) || Popup()) return false;
  auto* popup = new PreDlcPopupForm();
  popup->SetResources(context().resources);
  std::weak_ptr<base::WeakFlag> alive = popup->GetWeakFlag();
  const ui::UiRect anchor = panel() ? panel()->GetPos(false) : GetPos(false);
  if (!popup->ShowBeside(anchor, size_text_, time_text_, speed_text_)) return false;
  popup_ = popup;
  popup_alive_ = alive;
  return false;
}

bool TabPreDlcDownload::OnPopupLeave(ui::EventArgs* args) {
  if (FromHintBox(args)) ClosePopup();
  return false;
}

// Null once the pop-up's weak flag has expired, so a closed pop-up is never touched.
PreDlcPopupForm* TabPreDlcDownload::Popup() const {
  return popup_alive_.expired() ? nullptr : popup_;
}

void TabPreDlcDownload::ClosePopup() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  if (PreDlcPopupForm* popup = Popup()) popup->Close(1);
  popup_ = nullptr;
  popup_alive_.reset();
}

// A busy engine shows the notice and leaves the button enabled. Otherwise the button is disabled,
// and the download either toggles or starts again, depending on the pre-download step.
bool TabPreDlcDownload::OnPauseClick(ui::EventArgs* args) {
  if (!pause_button_ || args->sender != pause_button_) return true;
  if (EngineBusy(context())) {
    ShowOccupiedNotice(context());
    return true;
  }
  // Enabled again when the engine answers.
  pause_button_->SetEnabled(false);
  if (context().model->pre_download_step() == kPreDownloadStepDownload) {
    context().engine->TogglePauseDownloads();
  } else {
    // The pre-download was torn down (by an update pass, say): it starts
    // again where its files left off.
    context().engine->StartPreDownload(true);
  }
  return true;
}

void TabPreDlcDownload::SetPaused(int32_t paused) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // The engine stores the model's paused flag, not the `paused` argument.
  context().engine->RememberPreDownloadPause(DownloadsPaused(context()));
  if (pause_button_) pause_button_->SetEnabled(true);
  int32_t report = kPreDlcDownloading;
  if (paused == 1) {
    if (pause_button_) ApplyClassKeepingSize(pause_button_, kClassContinue);
    // A second pause report keeps the status saved by the first, so that
    // continuing comes back to checking or downloading.
    if (status_ >= 0) saved_status_ = status_;
    status_ = -1;
    if (title_label_) title_label_->SetText(LanguageText(L"STRING_PREDLC_PAUSE"));
    ResetTexts();
    report = kPreDlcBusyOrPaused;
  } else {
    if (pause_button_) ApplyClassKeepingSize(pause_button_, kClassPause);
    status_ = saved_status_;
    ShowStatusTitle();
  }
  ReportToGame(context(), report);
}

// The figures are stored even when done exceeds the total, but nothing is drawn then. Negative
// sizes show as 0. A total below 1 counts as complete; for example, 100 done of 400 sets the bar
// to 25 and the size text to the two byte sizes in parentheses.
void TabPreDlcDownload::UpdateProgress(int64_t total, int64_t done) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  total_bytes_ = total;
  done_bytes_ = done;
  if (total < done) return;
  const std::wstring done_text = FormatByteSize(static_cast<uint64_t>(done < 0 ? 0 : done));
  const std::wstring total_text = FormatByteSize(static_cast<uint64_t>(total < 0 ? 0 : total));
  const float ratio =
      total < 1 ? 1.0f : static_cast<float>(done) / static_cast<float>(total);
  UpdatePercentText();
  if (progress_) progress_->SetValue(static_cast<double>(ratio * 100.0f));
  size_text_ = Cut(L"(" + done_text + L"/" + total_text + L")");
  if (PreDlcPopupForm* popup = Popup()) popup->SetSizeText(size_text_);
}

void TabPreDlcDownload::SetSpeed(int32_t seconds_left, int32_t bytes_per_second) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  seconds_left_ = seconds_left;
  bytes_per_second_ = bytes_per_second;
  // Both texts are cut, so that the pop-up's fixed layout keeps them within kMaxPageText.
  time_text_ = Cut(FormatDurationText(seconds_left));
  // The engine's figure is a signed 32-bit count read as unsigned.
  const uint64_t speed = static_cast<uint64_t>(static_cast<int64_t>(bytes_per_second));
  speed_text_ = Cut(FormatByteSize(speed) + L"/S");
  if (PreDlcPopupForm* popup = Popup()) popup->SetTexts(time_text_, speed_text_);
}

// The percent is truncated; for example, 1 done of 3 shows 33. The language type decides whether
// the sign goes before or after the number.
void TabPreDlcDownload::UpdatePercentText() {
  if (!info_label_ || total_bytes_ <= 0) return;
  const float ratio = static_cast<float>(done_bytes_) / static_cast<float>(total_bytes_);
  const int percent = static_cast<int>(ratio * 100.0f);
  const bool sign_first =
      context().model->settings().languageType == kPercentSignFirstLanguage;
  info_label_->SetText(sign_first ? L"%" + std::to_wstring(percent)
                                  : std::to_wstring(percent) + L"%");
}

void TabPreDlcDownload::ResetTexts() {
  // The game's speed query is answered from these: no figure from before.
  seconds_left_ = 0;
  bytes_per_second_ = 0;
  speed_text_ = L"0KB/S";
  time_text_ = L"--:--:--";
  if (PreDlcPopupForm* popup = Popup()) popup->SetTexts(time_text_, speed_text_);
}

// The title is not animated while the engine is busy, downloads are paused or the status is
// negative. The dots cycle through none, one, two and three, so the first tick after a reset shows
// one dot.
void TabPreDlcDownload::OnTick() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  if (EngineBusy(context()) || DownloadsPaused(context()) || status_ < 0 || !title_label_) return;
  static const wchar_t* const kDots[] = {L"", L".", L"..", L"..."};
  dots_ = (dots_ + 1) % 4;
  title_label_->SetText(
      LanguageText(status_ != 0 ? L"STRING_PREDLC_DOWNLOAD" : L"STRING_CHECK_ASSET") +
      kDots[dots_]);
}

// ---- The download complete ----------------------------------------------------------

void TabPreDlcFinish::BindControls() {
  // Draws the finished text at once, so the page is ready before it is first selected.
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  info_label_ = FindPageControl<ui::Label>(this, L"text_info");
  Refresh(0);
}

void TabPreDlcFinish::ReleaseControls() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  info_label_ = nullptr;
}

void TabPreDlcFinish::Refresh(int32_t) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  if (info_label_) info_label_->SetTextId(L"STRING_PREDLC_FINISH", true);
}

// The finished page always reports kPreDlcFinished.
void TabPreDlcFinish::ReportStatusToGame() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  ReportToGame(context(), kPreDlcFinished);
}

}  // namespace MainComponents
