// SettingForm: the settings dialog over the main window. The left column
// holds one tab label per page; the right column is one scrolling list with
// the three pages below each other (general, game files, version), and the
// selected tab follows the scrolling as picking a tab scrolls its page into
// view. The pages edit a copy of the player's settings: confirm hands it to
// the model's ApplySettings (which applies and saves what changed)
// and answers 1; cancel, Escape, the close button and the system close drop
// it and answer 0. A few page actions take effect at once and close the
// dialog themselves.
//
// In the download-speed field ("text_speed") Escape and Enter only leave
// the field (committing its number); elsewhere they cancel and confirm.
//
// Made by Show with new; it deletes itself when its window is destroyed.
// Thread 0 only.
#ifndef WINDOWS_SETTINGS_SETTING_FORM_H_
#define WINDOWS_SETTINGS_SETTING_FORM_H_

#include <windows.h>

#include <cstdint>
#include <string>

#include "app/config/launcher_settings.h"
#include "ui/controls/list_box.h"
#include "ui/controls/label.h"
#include "windows/dialogs/modal_dialog.h"
#include "windows/window_context.h"

namespace SettingComponents {

// One tab label of the left column.
class TabLabel : public ui::ListContainerElement {
 public:
  // Finds its name label in its filled tree.
  void Bind();
  ui::Label* name_label() const { return name_label_; }

 private:
  ui::Label* name_label_ = nullptr;
};

}  // namespace SettingComponents

class SettingForm : public ModalDialog {
 public:
  static constexpr int kPageCount = 3;

  // Over `owner` (the main window), covering it; it and its pages read and
  // ask through `context`. False when the window could not be made.
  static bool Show(HWND owner, const WindowContext& context, DialogCallback callback);
  // The open dialog of this process's framework at `window`: each page
  // shows the engine's state again (the main window's MsgRefreshVersion).
  static void RefreshPagesOf(HWND window);

  std::wstring GetWindowClassName() const override { return L"SettingForm"; }
  std::wstring GetSkinFolder() override { return L"setting"; }
  void InitWindow() override;
  LRESULT OnKeyDown(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) override;

  // The two ends of the dialog; the pages cancel too.
  void OnConfirm();
  void OnCancel();
  // Selects tab `index` and scrolls its page into view.
  void SelectPage(int32_t index);

  // The copy the pages edit.
  LauncherSettings& settings() { return settings_; }
  const WindowContext& context() const { return context_; }

 private:
  explicit SettingForm(const WindowContext& context) : context_(context) {}
  ~SettingForm() override = default;

  void OnSystemClose() override { OnCancel(); }
  bool OnClick(ui::EventArgs* args);
  bool OnTabSelected(ui::EventArgs* args);
  bool OnPagesScrolled(ui::EventArgs* args);
  void BuildTabsAndPages();
  // Selects the tab of `index` and colours the tab names, without events.
  void MarkTab(int32_t index);
  void RefreshPages();

  const WindowContext context_;
  ui::ListBox* tab_list_ = nullptr;
  ui::ListBox* page_list_ = nullptr;
  int32_t current_page_ = -1;
  LauncherSettings settings_;
};

#endif  // WINDOWS_SETTINGS_SETTING_FORM_H_
