// SetupPathForm: the install-folder dialog. It shows the folder the game
// will be installed into with the space needed and the space free on its
// drive; the change button opens the folder picker on a thread of its own,
// and a folder chosen there (with "Quorvel Game" below it) is stored in the
// player's settings at once. OK answers 1, cancel, Escape, the close button
// and the system close answer 0.
//
// The install path is a wide string of any length up to
// kMaxInstallPathChars; a longer one is refused with a message, because the
// game's files below it would pass the system's path limit. A folder the
// launcher cannot write in is refused with a message of its own, when it is
// chosen and again when OK is pressed.
//
// Made by Show with new; it deletes itself when its window is destroyed.
// Thread 0 only.
#ifndef WINDOWS_DIALOGS_SETUP_PATH_FORM_H_
#define WINDOWS_DIALOGS_SETUP_PATH_FORM_H_

#include <windows.h>

#include <cstdint>
#include <string>

#include "ui/controls/label.h"
#include "windows/dialogs/modal_dialog.h"
#include "windows/window_context.h"

// The sub-folder a chosen folder receives for the game.
constexpr wchar_t kProductFolderName[] = L"Quorvel Game";
// The game's files lie up to about 100 characters below the install folder,
// and the file code opens plain paths, which end at 259 characters.
constexpr size_t kMaxInstallPathChars = 160;

// The install path for a chosen folder: the folder, a backslash unless it
// is a drive root, and kProductFolderName. Never cut.
std::wstring InstallPathFor(const std::wstring& folder);

// Why the game cannot be installed at `path`, as the text id of the message
// that tells the player; null when it can. A path longer than
// kMaxInstallPathChars, or a folder the launcher cannot write in (read-only,
// a system folder, a file in the way): the nearest part of the path that
// exists takes a file of the launcher's own for a moment. The drive's space
// is checked apart, with its own message.
const wchar_t* InstallPathRefusal(const std::wstring& path);

class SetupPathForm : public ModalDialog {
 public:
  // Over `owner` (the main window), reading and asking through `context`.
  // False when the window could not be made.
  static bool Show(HWND owner, const WindowContext& context, DialogCallback callback);

  std::wstring GetWindowClassName() const override { return L"SetupPathForm"; }
  std::wstring GetSkinFolder() override { return L"setup"; }
  void InitWindow() override;
  LRESULT OnKeyDown(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) override;

  // Shows `folder` and its drive's space, storing nothing.
  void ShowPath(const std::wstring& folder);
  // Makes the install path of a chosen folder, stores it and shows it.
  void SetPath(const std::wstring& folder);

 private:
  explicit SetupPathForm(const WindowContext& context) : context_(context) {}
  ~SetupPathForm() override = default;

  bool OnClick(ui::EventArgs* args);
  void OnOk();
  void OnChangeClick();
  // The drive space of `folder`; false (and the message shown) when it
  // cannot be read.
  bool ReadSpace(const std::wstring& folder, uint64_t* available);
  void ShowSpace(const std::wstring& folder, uint64_t available);
  // The error box over the main window, with one button.
  void ShowError(const wchar_t* content_id);

  const WindowContext context_;
  ui::Label* path_label_ = nullptr;
  ui::Label* need_label_ = nullptr;
  ui::Label* free_label_ = nullptr;
};

#endif  // WINDOWS_DIALOGS_SETUP_PATH_FORM_H_
