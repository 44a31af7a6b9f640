// The asset page shown while the game is not installed: the proposed game
// folder and the button that opens the install-folder dialog; a folder
// chosen there starts the install.
//
// Owned by the main window's asset panel. UI thread only.
#ifndef WINDOWS_MAIN_TAB_ASSET_SETUP_H_
#define WINDOWS_MAIN_TAB_ASSET_SETUP_H_

#include <cstdint>

#include "ui/controls/label.h"
#include "windows/main/tab_asset.h"

namespace MainComponents {

class TabAssetSetup : public TabAsset {
 public:
  void BindControls() override;
  void ReleaseControls() override;
  void Refresh(int32_t code) override;

  bool OnSetPathClick(ui::EventArgs* args);
  // The install-folder dialog's answer: 0 cancelled, else the folder it
  // stored is installed into.
  void OnSetupPathResult(int32_t result);

 private:
  void ShowGamePath();

  ui::Label* title_label_ = nullptr;
  ui::Label* path_label_ = nullptr;
};

}  // namespace MainComponents

#endif  // WINDOWS_MAIN_TAB_ASSET_SETUP_H_
