// The game-files page: the game folder with the button that finds an
// installed game (saved at once, whatever the dialog's end) and the repair
// button, which closes the dialog and checks every game file again.
//
// Thread 0 only; owned by the dialog's page list.
#ifndef WINDOWS_SETTINGS_TAB_PAGE_RESOURCE_H_
#define WINDOWS_SETTINGS_TAB_PAGE_RESOURCE_H_

#include <cstdint>
#include <string>

#include "ui/controls/label.h"
#include "windows/settings/tab_page.h"

namespace SettingComponents {

class TabPageResource : public TabPage {
 public:
  void Init(const std::wstring& name, SettingForm* dialog) override;
  void ReleaseControls() override;
  // Find stays usable during a launcher pass; repair only while idle.
  void Refresh() override;

 private:
  bool OnFindGameClick(ui::EventArgs* args);
  void OnGameFolderChosen(int32_t result, const std::wstring& path);
  bool OnRepairClick(ui::EventArgs* args);

  ui::Label* path_label_ = nullptr;
  ui::Button* find_button_ = nullptr;
  ui::Button* repair_button_ = nullptr;
};

// The game must not be repaired or updated under its own feet: true when it
// runs, after its window was brought forward (the dialog closes and the
// launcher hides) or, when it has none, the player was told to close it.
bool StopForRunningGame(SettingForm* dialog);

}  // namespace SettingComponents

#endif  // WINDOWS_SETTINGS_TAB_PAGE_RESOURCE_H_
