// The settings pages' base: a list element of the dialog's page list that a
// page class fills from its skin file. Init names it and gives it the
// dialog, whose settings copy it edits and whose context it reads and asks
// through; Refresh shows the engine's state
// again; CloseDropDown closes an open drop-down before the page scrolls.
//
// Owned by the page list; the dialog it points at outlives it. Thread 0
// only.
#ifndef WINDOWS_SETTINGS_TAB_PAGE_H_
#define WINDOWS_SETTINGS_TAB_PAGE_H_

#include <string>

#include "ui/controls/list_box.h"
#include "windows/window_context.h"

class LauncherModel;

class SettingForm;

namespace SettingComponents {

class TabPage : public ui::ListContainerElement {
 public:
  virtual void Init(const std::wstring& name, SettingForm* dialog);
  // Forgets the dialog and the controls.
  virtual void ReleaseControls() { dialog_ = nullptr; }
  virtual void Refresh() {}
  virtual void CloseDropDown() {}

 protected:
  // The page's control of `name` when it is of kind T, else null.
  template <typename T>
  T* Find(const std::wstring& name) {
    return dynamic_cast<T*>(FindControl(ui::FindControlByNameProc,
                                        const_cast<wchar_t*>(name.c_str()), 0));
  }

  SettingForm* dialog_ = nullptr;
  // Kept past ReleaseControls: the dialog's.
  WindowContext context_;
};

// Whether the update engine does nothing now: no state, or a game-pass
// state that neither checks nor downloads nor applies.
bool EngineIdleNow(const LauncherModel& model);

}  // namespace SettingComponents

#endif  // WINDOWS_SETTINGS_TAB_PAGE_H_
