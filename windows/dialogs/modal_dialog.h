// ModalDialog: what every launcher dialog shares. It creates the skinned
// window owned by another window with the dialogs' style, disables the owner
// while it is open, and answers once: the first answer (or close without
// one) restores the owner, starts the fade-out and posts the answer to
// thread 0; anything the player does after it, while the window fades, is
// ignored.
//
// The owner's enabled state is put back as it was before the dialog opened:
// a dialog over a window that another dialog already disabled leaves it
// disabled. When two dialogs share an owner, the first one's record of the
// owner passes to the one still open, so the owner comes back only with the
// last of them.
//
// Made with new by Show of a derived class; it deletes itself once its
// window is gone. Thread 0 only (checked in builds with thread checks).
#ifndef WINDOWS_DIALOGS_MODAL_DIALOG_H_
#define WINDOWS_DIALOGS_MODAL_DIALOG_H_

#include <windows.h>

#include <functional>
#include <string>

#include "ui/core/window_impl_base.h"

// 1 yes, confirm or OK (an options box: the chosen index); 0 no or cancel.
using DialogCallback = std::function<void(int)>;

class ModalDialog : public ui::WindowImplBase {
 public:
  // The style of every launcher dialog.
  static constexpr DWORD kDialogStyle = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;

  std::wstring GetSkinFile() override { return L"skin.xml"; }
  void OnWindowDestroyed(HWND hwnd) override;
  // The system close (SC_CLOSE) goes to OnSystemClose; other commands to
  // the window base.
  LRESULT OnSysCommand(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) override;

  // Whether an answer (or a close without one) was given already.
  bool answered() const { return answered_; }

 protected:
  ModalDialog() = default;
  ~ModalDialog() override;

  // Creates the window of a new dialog over `owner` (the handle may be
  // null: a dialog of its own) with the skin's resources, keeps the
  // callback, disables the owner, centres and shows the dialog. False when
  // the window could not be made: the dialog is gone then.
  static bool OpenOver(ModalDialog* dialog, ui::IUiResources* resources, HWND owner,
                       const std::wstring& name, DialogCallback callback);

  // What the system close does: answer no unless a dialog says otherwise.
  virtual void OnSystemClose() { Answer(0); }
  // The answer posted when the window is destroyed from outside before any
  // answer (its owner went away); -1, the default, posts nothing.
  void set_answer_when_destroyed(int answer) { answer_when_destroyed_ = answer; }

  // The first call wins: the owner comes back, the window fades out and
  // closes, and the callback (when there is one) is posted with `answer`.
  void Answer(int answer);
  // The same without an answer: nothing is posted.
  void CloseWithoutAnswer();

 private:
  void Finish(bool post, int answer);
  // Puts the owner back as the dialog found it (or hands that duty on).
  void ReleaseOwner();

  HWND owner_ = nullptr;
  bool owner_was_enabled_ = false;
  bool owner_released_ = true;
  bool answered_ = false;
  int answer_when_destroyed_ = -1;
  DialogCallback callback_;
};

#endif  // WINDOWS_DIALOGS_MODAL_DIALOG_H_
