// FolderDialog: the system's folder browser as a ModalWndBase. It runs on
// an AsyncModalRunner's thread and posts its result to thread 0: (1, the
// chosen folder) or (0, "") when the player cancelled or the dialog was
// ended by WM_QUIT. Nothing is posted when thread 0 is gone.
//
// The caller fills the owner, the title and the result callback (a weak
// callback of its window, so a late answer is dropped) and hands the dialog
// to AsyncModalRunnerManager::RunModalAsync, which owns it from then on.
//
// Tests replace the system browser with a picker of their own (SetPicker):
// it runs on the runner's thread in its place.
#ifndef WINDOWS_MODAL_FOLDER_DIALOG_H_
#define WINDOWS_MODAL_FOLDER_DIALOG_H_

#include <windows.h>

#include <functional>
#include <string>

#include "windows/modal/modal_wnd_base.h"

class FolderDialog : public ModalWndBase {
 public:
  // Runs on the runner's thread; returns 1 with the folder in *path, or 0.
  using Picker = std::function<int(HWND owner, const std::wstring& title, std::wstring* path)>;
  using ResultCallback = std::function<void(int, const std::wstring&)>;

  // Browse flags: file-system folders only, not below the domain, the
  // resizable new-style dialog.
  static constexpr UINT kBrowseFlags = 0x43;

  void SetOwner(HWND owner) { owner_ = owner; }
  void SetTitle(const std::wstring& title) { title_ = title; }
  void SetResultCallback(ResultCallback callback) { callback_ = std::move(callback); }
  const std::wstring& chosen_path() const { return chosen_path_; }

  void SyncShowModal() override;

  // Installs a picker in place of the system browser (null restores it).
  // Set on thread 0 before any dialog runs.
  static void SetPicker(Picker picker);

 private:
  // The system's folder browser.
  static int Browse(HWND owner, const std::wstring& title, std::wstring* path);

  HWND owner_ = nullptr;
  std::wstring title_;
  std::wstring chosen_path_;
  ResultCallback callback_;
};

#endif  // WINDOWS_MODAL_FOLDER_DIALOG_H_
