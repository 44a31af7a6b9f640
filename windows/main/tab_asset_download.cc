/*
 * The download page keeps the engine's latest totals, speed and time left, and draws three labels
 * and a bar from them. SetProgress and SetSpeed store their figures and then redraw. Refresh puts
 * up the waiting texts and, when downloads are paused, redraws from the stored figures instead. A
 * pause click disables the button and asks the engine to toggle, and SetPaused re-enables it and
 * swaps its class.
 */
#include "windows/main/tab_asset_download.h"

#include "app/controller/engine_client.h"
#include "app/controller/launcher_model.h"
#include "base/thread/thread_checker.h"
#include "base/thread/thread_registry.h"
#include "windows/dialogs/size_text.h"
#include "windows/main/asset_texts.h"

namespace MainComponents {

void TabAssetDownload::BindControls() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  info_label_ = FindPageControl<ui::Label>(this, L"text_download_info");
  time_label_ = FindPageControl<ui::Label>(this, L"text_download_time");
  speed_label_ = FindPageControl<ui::Label>(this, L"text_download_speed");
  progress_ = FindPageControl<ui::Progress>(this, L"progress");
  pause_button_ = FindPageControl<ui::Button>(this, L"btn_download_ctrl");
  // The stored figures are reset, so the info text stays blank until a positive total arrives.
  total_bytes_ = done_bytes_ = 0;
  speed_ = 0;
  seconds_left_ = 0;
  // A label missing from the skin is skipped.
  for (ui::Label* label : {info_label_, time_label_, speed_label_}) {
    if (label) label->SetText(std::wstring());
  }
  if (progress_) progress_->SetValue(0);
  if (pause_button_) {
    pause_button_->AttachEvent(ui::kEventClick,
                               [this](ui::EventArgs* args) { return OnPauseClick(args); });
  }
}

void TabAssetDownload::ReleaseControls() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  info_label_ = time_label_ = speed_label_ = nullptr;
  progress_ = nullptr;
  pause_button_ = nullptr;
}

// The info label gets a single space rather than an empty string, and the time label gets the
// waiting text.
void TabAssetDownload::Refresh(int32_t) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  if (info_label_) info_label_->SetText(L" ");
  if (speed_label_) speed_label_->SetText(std::wstring());
  if (time_label_) time_label_->SetTextId(L"STRING_RESOURCE_WAITING", true);
  if (pause_button_) pause_button_->SetFadeVisible(true);
  if (context().model->snapshot()->paused) {
    // A paused download shows its last figures, not the waiting text.
    UpdateInfoText();
    UpdateSpeedText();
    UpdateTimeText();
  }
}

bool TabAssetDownload::OnPauseClick(ui::EventArgs* args) {
  if (!pause_button_ || args->sender != pause_button_) return true;
  // Enabled again when the engine reports its new state.
  pause_button_->SetEnabled(false);
  context().engine->TogglePauseDownloads();
  return true;
}

void TabAssetDownload::SetPaused(int32_t paused) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  if (!pause_button_) return;
  // Re-enabled here because OnPauseClick disabled it until this answer.
  pause_button_->SetEnabled(true);
  if (paused == 1) {
    // Nothing arrives while paused: a refresh shows no speed from before.
    speed_ = 0;
    ApplyClassKeepingSize(pause_button_, L"btn_continue");
    if (speed_label_) {
      speed_label_->SetText(
          ApplyLanguageFormat(LanguageText(L"STRING_DOWNLOAD_SPEED"), FormatByteSize(0)));
    }
  } else {
    ApplyClassKeepingSize(pause_button_, L"btn_pause");
  }
}

// Example: a total of 200 with 50 done sets the bar to 25.0. A total of 0 or less shows 100, since
// there is nothing left to fetch. A total below done returns false and keeps the old figures.
bool TabAssetDownload::SetProgress(int64_t total, int64_t done) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  if (total < done) return false;
  total_bytes_ = total;
  done_bytes_ = done;
  UpdateInfoText();
  if (progress_) {
    progress_->SetValue(total <= 0 ? 100.0
                                   : static_cast<double>(done) / static_cast<double>(total) * 100.0);
  }
  return true;
}

// All three texts are redrawn, since the info text depends on the pass and can change between
// reports.
void TabAssetDownload::SetSpeed(double bytes_per_second, int32_t seconds_left) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  speed_ = bytes_per_second;
  seconds_left_ = seconds_left;
  UpdateInfoText();
  UpdateSpeedText();
  UpdateTimeText();
}

void TabAssetDownload::UpdateInfoText() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // No text appears until a total above zero is known. Pass 0 picks the launcher text, and every
  // other pass picks the asset text.
  if (!info_label_ || total_bytes_ <= 0) return;
  const LauncherModel& model = *context().model;
  const bool sign_first = model.settings().languageType == kPercentSignFirstLanguage;
  const LauncherModel::StateInfo state = model.state();
  const wchar_t* format_id =
      state.pass == 0 ? L"STRING_DOWNLOAD_LAUNCHER" : L"STRING_DOWNLOAD_ASSET";
  info_label_->SetText(ApplyLanguageFormat(
      LanguageText(format_id), FormatPercentPart(done_bytes_, total_bytes_, sign_first)));
}

void TabAssetDownload::UpdateSpeedText() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  if (!speed_label_) return;
  // A speed of zero or less shows as 0.
  const uint64_t speed = speed_ > 0 ? static_cast<uint64_t>(speed_) : 0;
  speed_label_->SetText(
      ApplyLanguageFormat(LanguageText(L"STRING_DOWNLOAD_SPEED"), FormatByteSize(speed)));
}

void TabAssetDownload::UpdateTimeText() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  if (!time_label_) return;
  time_label_->SetText(ApplyLanguageFormat(LanguageText(L"STRING_DOWNLOAD_TIME"),
                                           FormatDurationText(seconds_left_)));
}

}  // namespace MainComponents
