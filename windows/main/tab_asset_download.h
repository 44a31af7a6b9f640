// The asset page of a running download: what is downloaded with its percent
// and sizes, the speed, the time left, the progress bar and the pause
// button. The main window writes the engine's figures into it.
//
// Owned by the main window's asset panel. UI thread only.
#ifndef WINDOWS_MAIN_TAB_ASSET_DOWNLOAD_H_
#define WINDOWS_MAIN_TAB_ASSET_DOWNLOAD_H_

#include <cstdint>

#include "ui/controls/label.h"
#include "ui/controls/progress.h"
#include "windows/main/tab_asset.h"

namespace MainComponents {

class TabAssetDownload : public TabAsset {
 public:
  void BindControls() override;
  void ReleaseControls() override;
  void Refresh(int32_t code) override;

  bool OnPauseClick(ui::EventArgs* args);
  // The engine's answer to a pause toggle (1 paused).
  void SetPaused(int32_t paused);
  void UpdateInfoText();
  void UpdateSpeedText();
  void UpdateTimeText();

  // The engine's reports. A progress whose done count exceeds its total is
  // ignored (false).
  bool SetProgress(int64_t total, int64_t done);
  void SetSpeed(double bytes_per_second, int32_t seconds_left);

  ui::Progress* progress() const { return progress_; }
  ui::Button* pause_button() const { return pause_button_; }

 private:
  ui::Label* info_label_ = nullptr;
  ui::Label* time_label_ = nullptr;
  ui::Label* speed_label_ = nullptr;
  ui::Progress* progress_ = nullptr;
  ui::Button* pause_button_ = nullptr;
  int64_t total_bytes_ = 0;
  int64_t done_bytes_ = 0;
  double speed_ = 0;
  int32_t seconds_left_ = 0;
};

}  // namespace MainComponents

#endif  // WINDOWS_MAIN_TAB_ASSET_DOWNLOAD_H_
