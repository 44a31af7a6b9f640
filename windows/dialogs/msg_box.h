// MsgBox: the launcher's one message window: a title, a content text, an
// optional detail text and up to two buttons, yes and no. The answer is 1
// for yes and 0 for no, the close button, Escape and the system close; it
// reaches the callback once, posted to thread 0 after the box has closed.
//
// Made by Show with new; it deletes itself when its window is destroyed.
// Thread 0 only.
#ifndef WINDOWS_DIALOGS_MSG_BOX_H_
#define WINDOWS_DIALOGS_MSG_BOX_H_

#include <windows.h>

#include <string>

#include "app/controller/message_box_request.h"
#include "ui/controls/label.h"
#include "windows/dialogs/modal_dialog.h"

class MsgBox : public ModalDialog {
 public:
  // A new box showing `content` over `owner` (null: a box of its own).
  // False when its window could not be made: nothing was shown and the
  // callback never runs.
  static bool Show(ui::IUiResources* resources, HWND owner, const MsgBoxContent& content,
                   DialogCallback callback);

  std::wstring GetWindowClassName() const override { return L"MsgBox"; }
  std::wstring GetSkinFolder() override { return L"msgbox"; }
  void InitWindow() override;
  LRESULT OnKeyDown(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) override;

 private:
  // A box destroyed with its owner answers no: whoever waits for it (and
  // the controller's open-box flag) is let go.
  explicit MsgBox(const MsgBoxContent& content) : content_(content) {
    set_answer_when_destroyed(0);
  }
  ~MsgBox() override = default;

  bool OnClick(ui::EventArgs* args);
  // The yes button takes the no button's looks and the other way round.
  void SwapButtonLooks();

  MsgBoxContent content_;
  ui::Button* yes_ = nullptr;
  ui::Button* no_ = nullptr;
};

#endif  // WINDOWS_DIALOGS_MSG_BOX_H_
