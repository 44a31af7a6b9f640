// The version page: the launcher's and the game's versions with a button
// each that closes the dialog and starts an update pass, and the links to
// the terms of service and the privacy policy.
//
// Thread 0 only; owned by the dialog's page list.
#ifndef WINDOWS_SETTINGS_TAB_PAGE_VERSION_H_
#define WINDOWS_SETTINGS_TAB_PAGE_VERSION_H_

#include <string>

#include "ui/controls/label.h"
#include "windows/settings/tab_page.h"

namespace SettingComponents {

class TabPageVersion : public TabPage {
 public:
  void Init(const std::wstring& name, SettingForm* dialog) override;
  void ReleaseControls() override;
  // The buttons work only while the engine is idle; the versions.
  void Refresh() override;

 private:
  bool OnLauncherUpdateClick(ui::EventArgs* args);
  bool OnGameUpdateClick(ui::EventArgs* args);
  bool OnLinkClick(const std::wstring& button, ui::EventArgs* args);

  ui::Button* launcher_update_button_ = nullptr;
  ui::Label* launcher_version_label_ = nullptr;
  ui::Button* game_update_button_ = nullptr;
  ui::Label* game_version_label_ = nullptr;
};

}  // namespace SettingComponents

#endif  // WINDOWS_SETTINGS_TAB_PAGE_VERSION_H_
