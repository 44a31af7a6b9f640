/*
 * Chooses and checks the folder the game is installed into. InitWindow shows the stored game path
 * with its drive space; the change button starts the folder picker asynchronously, and a folder
 * that comes back goes to SetPath, which makes the install path, checks it with
 * InstallPathRefusal, stores it in the model, reloads the game version and tells the main window
 * to refresh. OK checks the stored path once more before answering 1. Each failure (unreadable
 * drive space, too long a path, an unwritable folder) opens an error box through the model and
 * leaves the stored path as it was.
 */
#include "windows/dialogs/setup_path_form.h"

#include <vector>

#include "app/controller/game_process.h"
#include "app/controller/engine_client.h"
#include "app/controller/launcher_model.h"
#include "app/controller/launcher_messages.h"
#include "app/controller/launcher_services.h"
#include "app/util/string_util.h"
#include "base/thread/thread_checker.h"
#include "base/thread/thread_registry.h"
#include "ui/core/box.h"
#include "ui/skin/global_resources.h"
#include "windows/dialogs/size_text.h"
#include "windows/modal/async_modal_runner.h"
#include "windows/modal/folder_dialog.h"

// A folder that splits into a single backslash-separated piece counts as a drive root and gets no
// extra backslash; C:\Games splits into two, so it becomes C:\Games, a backslash and
// kProductFolderName.
std::wstring InstallPathFor(const std::wstring& folder) {
  std::vector<std::wstring> pieces;
  const bool drive_root = SplitStringW(folder, L"\\", &pieces) == 1;
  return folder + (drive_root ? L"" : L"\\") + kProductFolderName;
}

namespace {

bool IsPathSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Whether a file can be made in the folder `path` names, or in the nearest
// of its parents that exists when it does not exist yet (the install makes
// the rest).
bool FolderTakesFiles(const std::wstring& given) {
  // A relative path (a settings file written by hand) counts from the
  // working folder, as the install would take it.
  wchar_t full[MAX_PATH * 2] = {};
  // GetFullPathNameW returns the needed size when the buffer is too small, so a length at or above
  // the buffer size refuses the path, as does 0 for a failure.
  const DWORD length = ::GetFullPathNameW(given.c_str(), MAX_PATH * 2, full, nullptr);
  if (length == 0 || length >= MAX_PATH * 2) return false;
  std::wstring path(full, length);
  for (;;) {
    while (path.size() > 3 && IsPathSeparator(path.back())) path.pop_back();
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;  // a file in the way
      break;
    }
    // Up one part; a root that is not there (a drive that does not exist)
    // ends the walk.
    const size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos || cut == 0) return false;
    const size_t parent = cut + (cut == 2 && path[1] == L':' ? 1 : 0);
    if (parent >= path.size()) return false;
    path.resize(parent);
  }
  // The process id in the probe's name keeps two launchers probing at once apart; the exclusive
  // write create proves the folder takes new files, and delete-on-close removes the probe when the
  // handle is closed.
  if (!IsPathSeparator(path.back())) path += L'\\';
  const std::wstring probe =
      path + L"~quorvel_write_check_" + std::to_wstring(::GetCurrentProcessId()) + L".tmp";
  HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_FLAG_DELETE_ON_CLOSE,
                              nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  return true;
}

}  // namespace

const wchar_t* InstallPathRefusal(const std::wstring& path) {
  // The length is tested first, so a too-long path is reported even when its folder is also
  // unwritable, and no probe is written for it.
  if (path.size() > kMaxInstallPathChars) return L"STRING_ERROR_PATH_TOO_LONG";
  if (!FolderTakesFiles(path)) return L"STRING_ERROR_FOLDER_NOT_WRITABLE";
  return nullptr;
}

bool SetupPathForm::Show(HWND owner, const WindowContext& context, DialogCallback callback) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // OpenOver disposes of the form when its window cannot be made.
  return OpenOver(new SetupPathForm(context), context.resources, owner, L"SetupPathForm", std::move(callback));
}

void SetupPathForm::InitWindow() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  if (auto* root = dynamic_cast<ui::Box*>(GetRoot())) {
    root->AttachBubbledEvent(ui::kEventClick,
                             ToWeakCallback([this](ui::EventArgs* args) { return OnClick(args); }));
  }
  path_label_ = dynamic_cast<ui::Label*>(FindControlByName(L"text_set_path"));
  need_label_ = dynamic_cast<ui::Label*>(FindControlByName(L"lable_need_space"));
  free_label_ = dynamic_cast<ui::Label*>(FindControlByName(L"lable_free_space"));
  // Only shows the stored path; nothing is stored when the form opens.
  ShowPath(context_.model->settings().gamePath.Get());
}

bool SetupPathForm::OnClick(ui::EventArgs* args) {
  const std::wstring& name = args->sender ? args->sender->GetName() : std::wstring();
  if (name == L"btn_ok")
    OnOk();
  else if (name == L"btn_change")
    OnChangeClick();
  else if (name == L"btn_close")
    Answer(0);
  return true;
}

LRESULT SetupPathForm::OnKeyDown(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) {
  if (wparam == VK_ESCAPE)
    Answer(0);
  else if (wparam == VK_RETURN)
    OnOk();
  handled = false;
  return 0;
}


void SetupPathForm::OnOk() {
  // Once answered, a further OK or Enter does nothing, not even the checks.
  if (answered()) return;
  // A path too long to install into (the default below a deep launcher
  // folder, say), or one that cannot be written, is not confirmed.
  if (const wchar_t* refusal = InstallPathRefusal(context_.model->settings().gamePath.Get())) {
    ShowError(refusal);
    return;
  }
  Answer(1);
}

void SetupPathForm::OnChangeClick() {
  if (answered()) return;
  // The picker is owned by the form's window so it stays above it; RunModalAsync returns at once
  // and the result arrives later in the callback.
  auto* dialog = new FolderDialog();
  dialog->SetOwner(GetHWND());
  dialog->SetTitle(context_.resources->GetText(L"STRING_SELECT_PATH"));
  dialog->SetResultCallback(ToWeakCallback([this](int result, const std::wstring& folder) {
    // A folder chosen after the dialog was answered changes nothing.
    if (result && !answered()) SetPath(folder);
  }));
  comp::AsyncModalRunnerManager::Instance().RunModalAsync(dialog);
}

void SetupPathForm::ShowPath(const std::wstring& folder) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  uint64_t available = 0;
  // When the drive space cannot be read, the error box shows and the labels keep their previous
  // text.
  if (!ReadSpace(folder, &available)) return;
  ShowSpace(folder, available);
}

void SetupPathForm::SetPath(const std::wstring& folder) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  uint64_t available = 0;
  if (!ReadSpace(folder, &available)) return;
  // The drive space is read for the chosen folder, but the refusal check and the stored path use
  // the install path below it, which may not exist yet; FolderTakesFiles then probes its nearest
  // existing parent.
  const std::wstring path = InstallPathFor(folder);
  if (const wchar_t* refusal = InstallPathRefusal(path)) {
    ShowError(refusal);
    return;
  }
  // The path is stored first, so that the version reload and the main window's refresh come after
  // the new path is in the settings.
  context_.model->SetGamePath(path);
  context_.engine->LoadGameVersion();
  context_.model->NotifyMainWindow(MsgRefreshVersion, 0, 0);
  // The labels show the install path, not the folder the player picked.
  ShowSpace(path, available);
}

bool SetupPathForm::ReadSpace(const std::wstring& folder, uint64_t* available) {
  uint64_t total = 0;
  // Only the free space is handed back; total is read and dropped.
  if (context_.services->GetDriveSpace(folder, &total, available)) return true;
  ShowError(L"STRING_ERROR_INVALID_DISKSPACE");
  return false;
}

void SetupPathForm::ShowSpace(const std::wstring& folder, uint64_t available) {
  const ui::GlobalResources& resources = *context_.resources;
  if (path_label_) path_label_->SetText(folder);
  if (need_label_) {
    // The needed space is a fixed text put into the resource string's size placeholder.
    need_label_->SetText(
        FillSizePlaceholder(resources.GetText(L"STRING_INSTALL_NEED_SPACE"), kNeededDiskSpaceText));
  }
  if (free_label_) {
    free_label_->SetText(FillSizePlaceholder(resources.GetText(L"STRING_INSTALL_FREE_SPACE"),
                                             FormatByteSize(available)));
    // Free space below kNeededDiskSpace turns the text red, otherwise graya2; Invalidate repaints
    // the label with the new colour.
    free_label_->SetStateTextColor(ui::kControlStateNormal,
                                   available < kNeededDiskSpace ? L"red" : L"graya2");
    free_label_->Invalidate();
  }
}

void SetupPathForm::ShowError(const wchar_t* content_id) {
  // A title id, the content id, an empty detail and the confirm button text; the remaining
  // arguments are passed as null or false.
  context_.model->ShowMessageBox(nullptr, L"STRING_ERROR_NOTICE", content_id, L"",
                                 L"STRING_CONFIRM", nullptr, false);
}
