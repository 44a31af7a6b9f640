/*
 * Shows dialogs that disable their owner window while they are open and deliver their answer later
 * on the UI thread. OpenOver creates, registers and shows a dialog. Answer, CloseWithoutAnswer and
 * the window's destruction all go through Finish, which acts once: it releases the owner, closes
 * the window and posts the callback. The list of open dialogs lets several dialogs share one
 * owner. Only the last of them to close restores the owner, to the state it had before the first
 * one opened.
 */
#include "windows/dialogs/modal_dialog.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/thread/thread_checker.h"
#include "base/thread/thread_registry.h"

namespace {

// The dialogs holding an owner disabled, in the order they opened.
std::vector<ModalDialog*>& OpenDialogs() {
  // A dialog joins the list in OpenOver only when its owner is a window, and leaves it in
  // ReleaseOwner.
  static std::vector<ModalDialog*> dialogs;
  return dialogs;
}

}  // namespace

ModalDialog::~ModalDialog() { ReleaseOwner(); }

bool ModalDialog::OpenOver(ModalDialog* dialog, ui::IUiResources* resources, HWND owner,
                           const std::wstring& name, DialogCallback callback) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  dialog->SetResources(resources);
  // A window destroyed during its creation (a skin that cannot be built)
  // has deleted its dialog already.
  std::weak_ptr<base::WeakFlag> alive = dialog->GetWeakFlag();
  if (!dialog->Create(owner, name, kDialogStyle, 0, true)) {
    // An expired flag means destruction already deleted the dialog, and deleting it again would
    // free it twice. On false, the caller must not touch the dialog.
    if (!alive.expired()) delete dialog;
    return false;
  }
  dialog->callback_ = std::move(callback);
  dialog->owner_ = owner;
  if (owner && ::IsWindow(owner)) {
    // This is read before the owner is disabled, so an owner that was already disabled stays
    // disabled after the dialog closes.
    dialog->owner_was_enabled_ = ::IsWindowEnabled(owner) != FALSE;
    dialog->owner_released_ = false;
    OpenDialogs().push_back(dialog);
    ::EnableWindow(owner, FALSE);
  }
  dialog->CenterWindow();
  dialog->ShowWindow(true, true);
  return true;
}

LRESULT ModalDialog::OnSysCommand(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // The low four bits of the command value are used by the system, so they are masked before the
  // comparison.
  if ((wparam & 0xFFF0) == SC_CLOSE) {
    OnSystemClose();
    handled = true;
    return 0;
  }
  return ui::WindowImplBase::OnSysCommand(msg, wparam, lparam, handled);
}

void ModalDialog::Answer(int answer) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  Finish(true, answer);
}

void ModalDialog::CloseWithoutAnswer() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  Finish(false, 0);
}

void ModalDialog::Finish(bool post, int answer) {
  // Close below can re-enter through OnWindowDestroyed, and the destructor releases the owner
  // again; this flag and owner_released_ keep each step to one run.
  if (answered_) return;
  answered_ = true;
  ReleaseOwner();
  Close(0);
  if (post && callback_) {
    // The callback is posted instead of called, so it runs after the closing has unwound, from a
    // copy that does not depend on the dialog still existing.
    DialogCallback callback = callback_;
    base::ThreadRegistry::Post(base::kUiThreadId, [callback, answer] { callback(answer); });
  }
}

void ModalDialog::ReleaseOwner() {
  if (owner_released_) return;
  owner_released_ = true;
  std::vector<ModalDialog*>& open = OpenDialogs();
  auto self = std::find(open.begin(), open.end(), this);
  // This is true when no dialog opened earlier shares this owner. Example: A opens over an enabled
  // owner (true), then B opens over the disabled owner (false). If A closes first, B receives true
  // and re-enables the owner when it closes.
  const bool first = std::find_if(open.begin(), self, [this](ModalDialog* other) {
                       return other->owner_ == owner_;
                     }) == self;
  if (self != open.end()) open.erase(self);
  auto next = std::find_if(open.begin(), open.end(),
                           [this](ModalDialog* other) { return other->owner_ == owner_; });
  if (next != open.end()) {
    // Another dialog still holds the owner: the original state is its to
    // restore.
    if (first) (*next)->owner_was_enabled_ = owner_was_enabled_;
    return;
  }
  // A destroyed owner, or one that was disabled before the first dialog opened, is left as it is.
  if (!::IsWindow(owner_) || !owner_was_enabled_) return;
  ::EnableWindow(owner_, TRUE);
  ::SetFocus(owner_);
}

void ModalDialog::OnWindowDestroyed(HWND hwnd) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // Destroyed from outside (its owner went away) before an answer.
  if (answer_when_destroyed_ >= 0)
    Finish(true, answer_when_destroyed_);
  else
    Finish(false, 0);
  ui::WindowImplBase::OnWindowDestroyed(hwnd);
}
