// OptionsBox: a modal question answered by picking one of several choices,
// shown as radio buttons of one group. OK and the system close answer the
// index of the choice selected; Escape and the close button close it
// without an answer.
//
// Made by Show with new; it deletes itself when its window is destroyed.
// Thread 0 only.
#ifndef WINDOWS_DIALOGS_OPTIONS_BOX_H_
#define WINDOWS_DIALOGS_OPTIONS_BOX_H_

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/controller/message_box_request.h"
#include "windows/dialogs/modal_dialog.h"

class OptionsBox : public ModalDialog {
 public:
  // Over `owner`, from the request's text ids, index and callback. False
  // when its window could not be made.
  static bool Show(ui::IUiResources* resources, HWND owner, const OptionsBoxRequest& request);

  std::wstring GetWindowClassName() const override { return L"OptionsBox"; }
  std::wstring GetSkinFolder() override { return L"optionsbox"; }
  void InitWindow() override;
  LRESULT OnKeyDown(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) override;

 private:
  explicit OptionsBox(const OptionsBoxRequest& request);
  ~OptionsBox() override = default;

  bool OnClick(ui::EventArgs* args);
  // The system close answers the current selection.
  void OnSystemClose() override { Answer(selected_); }
  void AddOptions();

  std::wstring content_id_;
  std::wstring group_;
  std::vector<std::wstring> option_ids_;
  int32_t selected_ = 0;
  std::wstring button_id_;
};

#endif  // WINDOWS_DIALOGS_OPTIONS_BOX_H_
