/*
 * Shows a folder browser on a runner's thread, either a test picker when one is installed or the
 * system's browser, then posts (1, path) or (0, "") to thread 0 through the result callback.
 */
#include "windows/modal/folder_dialog.h"

#include <objbase.h>
#include <shlobj.h>

#include <memory>
#include <mutex>
#include <vector>

#include "base/thread/thread_checker.h"
#include "base/thread/thread_registry.h"

namespace {

std::mutex& PickerLock() {
  static std::mutex lock;
  return lock;
}

FolderDialog::Picker& PickerSlot() {
  static FolderDialog::Picker picker;
  return picker;
}

// Long enough for any path the system can hand back.
constexpr DWORD kLongPathChars = 32768;

}  // namespace

void FolderDialog::SetPicker(Picker picker) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  std::lock_guard<std::mutex> hold(PickerLock());
  PickerSlot() = std::move(picker);
}

void FolderDialog::SyncShowModal() {
  Picker picker;
  {
    std::lock_guard<std::mutex> hold(PickerLock());
    // Copied under the lock, so SetPicker on thread 0 never races this read on the runner's
    // thread.
    picker = PickerSlot();
  }
  std::wstring path;
  const int result = picker ? picker(owner_, title_, &path) : Browse(owner_, title_, &path);
  // A chosen folder whose path cannot be read still yields 1, with an empty path.
  chosen_path_ = result ? path : std::wstring();
  if (!callback_) return;
  // The posted task carries copies, so it needs nothing the dialog owns when thread 0 runs it.
  ResultCallback callback = callback_;
  std::wstring posted = chosen_path_;
  base::ThreadRegistry::Post(base::kUiThreadId,
                             [callback, result, posted] { callback(result ? 1 : 0, posted); });
}

int FolderDialog::Browse(HWND owner, const std::wstring& title, std::wstring* path) {
  // The new-style browser needs OLE on its calling thread.
  const HRESULT ole = ::OleInitialize(nullptr);
  BROWSEINFOW info = {};
  info.hwndOwner = owner;
  info.lpszTitle = title.c_str();
  info.ulFlags = kBrowseFlags;
  PIDLIST_ABSOLUTE chosen = ::SHBrowseForFolderW(&info);
  int result = 0;
  if (chosen) {
    result = 1;
    // Paths past MAX_PATH come back whole; an unreadable one is empty.
    std::vector<wchar_t> buffer(kLongPathChars, L'\0');
    // The long-path call is tried first; the MAX_PATH call is the fallback.
    if (::SHGetPathFromIDListEx(chosen, buffer.data(), kLongPathChars, 0) ||
        ::SHGetPathFromIDListW(chosen, buffer.data())) {
      *path = buffer.data();
    }
    ::CoTaskMemFree(chosen);
  }
  // Only a successful OleInitialize, S_FALSE included, is balanced.
  if (SUCCEEDED(ole)) ::OleUninitialize();
  return result;
}
