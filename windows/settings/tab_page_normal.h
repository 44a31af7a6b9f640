// The general page: the interface language (taking effect when the dialog
// has been confirmed and closed), starting with Windows, what closing the
// main window does, automatic updates and the two speed limits. It only
// edits the dialog's settings copy.
//
// Thread 0 only; owned by the dialog's page list.
#ifndef WINDOWS_SETTINGS_TAB_PAGE_NORMAL_H_
#define WINDOWS_SETTINGS_TAB_PAGE_NORMAL_H_

#include <cstdint>
#include <string>

#include "app/config/launcher_settings.h"
#include "ui/controls/check_box.h"
#include "ui/controls/combo.h"
#include "ui/controls/rich_edit.h"
#include "windows/settings/tab_page.h"

namespace SettingComponents {

class TabPageNormal : public TabPage {
 public:
  void Init(const std::wstring& name, SettingForm* dialog) override;
  void ReleaseControls() override;
  void CloseDropDown() override;

 private:
  // One speed limit: its options, its field and its two settings fields.
  struct SpeedGroup {
    const wchar_t* no_limit_name;
    const wchar_t* limit_name;
    const wchar_t* edit_name;
    bool LauncherSettings::*limit;
    int32_t LauncherSettings::*speed;
  };

  void InitLanguageCombo();
  void InitSwitches();
  void InitSpeedGroup(const SpeedGroup& group);
  bool OnLanguageSelected(ui::EventArgs* args);
  bool OnLimitSelected(const SpeedGroup& group, ui::RichEdit* edit, ui::EventArgs* args);
  bool OnNoLimitSelected(const SpeedGroup& group, ui::RichEdit* edit, ui::EventArgs* args);
  bool OnSpeedEditChanged(ui::RichEdit* edit, ui::EventArgs* args);
  bool OnSpeedEditCommitted(const SpeedGroup& group, ui::RichEdit* edit, ui::EventArgs* args);

  static const SpeedGroup kSpeedGroups[2];

  ui::Combo* language_combo_ = nullptr;
  ui::CheckBoxTemplate<ui::Control>* start_check_ = nullptr;
  ui::OptionTemplate<ui::Control>* tray_option_ = nullptr;
  ui::OptionTemplate<ui::Control>* exit_option_ = nullptr;
  ui::OptionTemplate<ui::Control>* update_on_option_ = nullptr;
  ui::OptionTemplate<ui::Control>* update_off_option_ = nullptr;
  // Set while a speed field's text is being corrected, so that the change
  // this causes is not corrected again.
  bool correcting_speed_ = false;
};

}  // namespace SettingComponents

#endif  // WINDOWS_SETTINGS_TAB_PAGE_NORMAL_H_
