#include "windows/dialogs/modal_dialog.h"

#include <algorithm>
#include <vector>

#include "base/thread/thread_registry.h"

namespace {

// The dialogs holding an owner disabled, in the order they opened.
std::vector<ModalDialog*>& OpenDialogs() {
  static std::vector<ModalDialog*> dialogs;
  return dialogs;
}

}  // namespace

ModalDialog::~ModalDialog() { ReleaseOwner(); }

bool ModalDialog::OpenOver(HWND owner, const std::wstring& name, DialogCallback callback) {
  if (!Create(owner, name, kDialogStyle, 0, true)) return false;
  callback_ = std::move(callback);
  owner_ = owner;
  if (owner_ && ::IsWindow(owner_)) {
    owner_was_enabled_ = ::IsWindowEnabled(owner_) != FALSE;
    owner_released_ = false;
    OpenDialogs().push_back(this);
    ::EnableWindow(owner_, FALSE);
  }
  CenterWindow();
  ShowWindow(true, true);
  return true;
}

void ModalDialog::Answer(int answer) { Finish(true, answer); }

void ModalDialog::CloseWithoutAnswer() { Finish(false, 0); }

void ModalDialog::Finish(bool post, int answer) {
  if (answered_) return;
  answered_ = true;
  ReleaseOwner();
  Close(0);
  if (post && callback_) {
    DialogCallback callback = callback_;
    base::ThreadRegistry::Post(base::kUiThreadId, [callback, answer] { callback(answer); });
  }
}

void ModalDialog::ReleaseOwner() {
  if (owner_released_) return;
  owner_released_ = true;
  std::vector<ModalDialog*>& open = OpenDialogs();
  auto self = std::find(open.begin(), open.end(), this);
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
  if (!::IsWindow(owner_) || !owner_was_enabled_) return;
  ::EnableWindow(owner_, TRUE);
  ::SetFocus(owner_);
}

void ModalDialog::OnWindowDestroyed(HWND hwnd) {
  // Closed from outside (its owner went away): nothing is answered.
  answered_ = true;
  ReleaseOwner();
  ui::WindowImplBase::OnWindowDestroyed(hwnd);
}
