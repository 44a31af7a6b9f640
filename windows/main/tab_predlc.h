// The pre-download panel's pages ("tab_predlc" of the main window): nothing
// on offer, the next version on offer, its download running (with the pause
// button and the hover pop-up), and its download complete. Each page knows
// what to tell the game about the pre-download.
//
// Owned by the panel like any child; the main window binds their controls
// after adding them and releases them before the panel deletes them. UI
// thread only: the pages read the engine's snapshot and the controller's
// pre-download flags, and post their work to the engine through the
// controller.
#ifndef WINDOWS_MAIN_TAB_PREDLC_H_
#define WINDOWS_MAIN_TAB_PREDLC_H_

#include <cstdint>
#include <memory>
#include <string>

#include "base/callback/weak_callback.h"
#include "ui/controls/label.h"
#include "ui/controls/progress.h"
#include "ui/controls/tab_box.h"
#include "windows/main/tab_asset.h"

class PreDlcPopupForm;

namespace MainComponents {

// What the pages report to the game.
enum PreDlcGameStatus : int32_t {
  kPreDlcNone = 0,
  kPreDlcAvailable = 1,
  kPreDlcBusyOrPaused = 2,
  kPreDlcDownloading = 3,
  kPreDlcFinished = 4,
};

// The panel's pages by index.
enum PreDlcPage : int32_t {
  kPreDlcPageNone = 0,
  kPreDlcPageBefore = 1,
  kPreDlcPageDownload = 2,
  kPreDlcPageFinish = 3,
};

// The Refresh code of a language reload: texts only.
constexpr int32_t kPreDlcRefreshTexts = -11;

// Whether the engine may not start or pause a pre-download now: a state of
// type 1, 2, 3, 5 or 6 is current, in either pass.
bool IsPreDownloadBusy(int32_t state_type);

class TabPreDlc : public TabAsset {
 public:
  void set_panel(ui::TabBox* panel) { panel_ = panel; }
  ui::TabBox* panel() const { return panel_; }
  // Sends the page's status to every game window.
  virtual void ReportStatusToGame();

 private:
  ui::TabBox* panel_ = nullptr;
};

class TabPreDlcBefore : public TabPreDlc {
 public:
  void BindControls() override;
  void ReleaseControls() override;
  void Refresh(int32_t code) override;
  void ReportStatusToGame() override;

 private:
  bool OnDownloadClick(ui::EventArgs* args);
  bool OnHintClick(ui::EventArgs* args);
  void OnPreDlcFormResult(int32_t result);
  void StartDownload();

  ui::Label* info_label_ = nullptr;
  ui::Button* download_button_ = nullptr;
  ui::VBox* hint_box_ = nullptr;
};

class TabPreDlcDownload : public TabPreDlc {
 public:
  void BindControls() override;
  void ReleaseControls() override;
  void Refresh(int32_t code) override;
  void ReportStatusToGame() override;

  // The engine's reports in pre-download mode.
  void UpdateProgress(int64_t total, int64_t done);
  void SetPaused(int32_t paused);
  void SetSpeed(int32_t seconds_left, int32_t bytes_per_second);
  // The 500 ms tick while this page is on show: the title's dots.
  void OnTick();
  void ClosePopup();

  int64_t total_bytes() const { return total_bytes_; }
  int64_t done_bytes() const { return done_bytes_; }
  int32_t status() const { return status_; }
  int32_t seconds_left() const { return seconds_left_; }
  int32_t bytes_per_second() const { return bytes_per_second_; }

 private:
  bool OnPauseClick(ui::EventArgs* args);
  bool OnHintClick(ui::EventArgs* args);
  bool ShowPopup(ui::EventArgs* args);
  bool OnPopupLeave(ui::EventArgs* args);
  bool FromHintBox(const ui::EventArgs* args) const;
  void ResetTexts();
  void UpdatePercentText();
  // The title without dots for the current status.
  void ShowStatusTitle();
  // The open pop-up, or null (it may have gone with its owner).
  PreDlcPopupForm* Popup() const;

  int32_t status_ = 0;
  int32_t saved_status_ = 0;
  ui::Label* title_label_ = nullptr;
  ui::Label* info_label_ = nullptr;
  ui::Progress* progress_ = nullptr;
  ui::Button* pause_button_ = nullptr;
  ui::VBox* hint_box_ = nullptr;
  PreDlcPopupForm* popup_ = nullptr;
  std::weak_ptr<base::WeakFlag> popup_alive_;
  int32_t dots_ = 0;
  std::wstring size_text_ = L"(--/--)";
  std::wstring time_text_ = L"--:--:--";
  std::wstring speed_text_ = L"0KB/S";
  int64_t total_bytes_ = 0;
  int64_t done_bytes_ = 0;
  int32_t seconds_left_ = 0;
  int32_t bytes_per_second_ = 0;
};

class TabPreDlcFinish : public TabPreDlc {
 public:
  void BindControls() override;
  void ReleaseControls() override;
  void Refresh(int32_t code) override;
  void ReportStatusToGame() override;

 private:
  ui::Label* info_label_ = nullptr;
};

}  // namespace MainComponents

#endif  // WINDOWS_MAIN_TAB_PREDLC_H_
