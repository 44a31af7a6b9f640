// The asset page of a file check: the files checked of the files in all and
// the progress bar, written by the main window's check progress.
//
// Owned by the main window's asset panel. UI thread only.
#ifndef WINDOWS_MAIN_TAB_ASSET_CHECK_H_
#define WINDOWS_MAIN_TAB_ASSET_CHECK_H_

#include "ui/controls/label.h"
#include "ui/controls/progress.h"
#include "windows/main/tab_asset.h"

namespace MainComponents {

class TabAssetCheck : public TabAsset {
 public:
  void BindControls() override;
  void ReleaseControls() override;

  ui::Label* check_label() const { return check_label_; }
  ui::Progress* progress() const { return progress_; }

 private:
  ui::Label* check_label_ = nullptr;
  ui::Progress* progress_ = nullptr;
};

}  // namespace MainComponents

#endif  // WINDOWS_MAIN_TAB_ASSET_CHECK_H_
