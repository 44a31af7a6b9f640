#include "windows/main/tray_icon_helper.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "app/config/common_config.h"
#include "app/controller/engine_client.h"
#include "app/controller/launcher_messages.h"
#include "app/controller/launcher_services.h"
#include "app/util/file_util.h"
#include "base/file/path_util.h"
#include "base/thread/thread.h"
#include "base/thread/thread_checker.h"
#include "base/thread/thread_registry.h"
#include "base/util/text_convert.h"

namespace {

constexpr size_t kBalloonFlashOffset =
    (kBalloonTitleUnits + kBalloonTextUnits + kBalloonSoundUnits) * sizeof(wchar_t);
constexpr UINT kFlashCount = 5;

// The field's text up to its first 0 unit, or the whole width.
std::wstring ReadField(const unsigned char* bytes, size_t offset, size_t units) {
  std::wstring text(units, L'\0');
  std::memcpy(&text[0], bytes + offset, units * sizeof(wchar_t));
  const size_t end = text.find(L'\0');
  if (end != std::wstring::npos) text.resize(end);
  return text;
}

// Copies `text` into a fixed field, cut to leave room for its 0 unit.
template <size_t N>
void CopyField(wchar_t (&field)[N], const std::wstring& text) {
  const size_t count = text.size() < N - 1 ? text.size() : N - 1;
  std::wmemcpy(field, text.data(), count);
  field[count] = L'\0';
}

void TraceBalloon(EngineClient& engine, const std::string& text) {
  engine.AppendTrace(text + "\n");
}

// One icon's removal, on a thread of its own.
class IconRemoval : public base::Thread {
 public:
  explicit IconRemoval(const NOTIFYICONDATAW& icon) : icon_(icon) {}
  ~IconRemoval() override { Join(); }

 protected:
  void Run() override { ::Shell_NotifyIconW(NIM_DELETE, &icon_); }

 private:
  NOTIFYICONDATAW icon_;
};

// The removals not yet waited for; the process's main thread only.
class PendingRemovals {
 public:
  ~PendingRemovals() { WaitForAll(); }

  void Start(const NOTIFYICONDATAW& icon) {
    CHECK_CALLED_ON_VALID_THREAD(thread_checker_);
    auto removal = std::make_unique<IconRemoval>(icon);
    if (!removal->Start()) {
      // Without a thread the shell is told here, and waited for.
      NOTIFYICONDATAW data = icon;
      ::Shell_NotifyIconW(NIM_DELETE, &data);
      return;
    }
    removals_.push_back(std::move(removal));
  }

  void WaitForAll() {
    CHECK_CALLED_ON_VALID_THREAD(thread_checker_);
    removals_.clear();  // each joins as it goes
  }

 private:
  THREAD_CHECKER(thread_checker_);
  std::vector<std::unique_ptr<IconRemoval>> removals_;
};

PendingRemovals& Pending() {
  static PendingRemovals pending;
  return pending;
}

bool StartsWithFolder(const std::wstring& path, const std::wstring& folder) {
  return path.size() > folder.size() &&
         ::CompareStringOrdinal(path.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                                static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

bool EndsWithSoundExtension(const std::wstring& path) {
  constexpr wchar_t kSoundExtension[] = L".wav";
  constexpr size_t kExtensionUnits = 4;
  return path.size() > kExtensionUnits &&
         ::CompareStringOrdinal(path.c_str() + path.size() - kExtensionUnits, -1, kSoundExtension,
                                -1, TRUE) == CSTR_EQUAL;
}

// The path of the handle's file or folder with every link and junction on
// the way followed ("\\?\C:\..."); empty when the system cannot tell.
std::wstring FinalPathOf(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (int tries = 0; tries < 2; ++tries) {
    const DWORD length = ::GetFinalPathNameByHandleW(handle, &path[0],
                                                     static_cast<DWORD>(path.size()),
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return std::wstring();
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length);  // too small: `length` counts the 0 unit too
  }
  return std::wstring();
}

// The final path of `folder` with one separator at its end; empty when it
// cannot be opened.
std::wstring FinalFolderPath(const std::wstring& folder) {
  HANDLE handle = ::CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::wstring();
  std::wstring path = FinalPathOf(handle);
  ::CloseHandle(handle);
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  return path;
}

// A notification sound is a few seconds long; a file far larger is not one
// and would only be read into memory.
constexpr LONGLONG kMaxSoundBytes = 16 * 1024 * 1024;

// The whole file through `handle`, when it is a plain file on a disk of at
// most kMaxSoundBytes. The handle is closed in every case.
bool ReadWholeSound(HANDLE handle, std::string* wave) {
  BY_HANDLE_FILE_INFORMATION info = {};
  LARGE_INTEGER size = {};
  if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_OFFLINE)) ||
      !::GetFileSizeEx(handle, &size) || size.QuadPart <= 0 || size.QuadPart > kMaxSoundBytes) {
    ::CloseHandle(handle);
    return false;
  }
  char* bytes = ReadWholeHandle(handle, size.QuadPart, nullptr);
  if (!bytes) return false;
  wave->assign(bytes, static_cast<size_t>(size.QuadPart));
  free(bytes);
  return true;
}

}  // namespace

bool ReadVouchedSound(const std::wstring& path, const std::wstring& folder, std::string* wave) {
  // A drive's full path: "C:\..."; shares ("\\host"), devices ("\\?\",
  // "\\.\") and relative paths are never the launcher's own files, and are
  // not opened to find out.
  const auto is_letter = [](wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); };
  if (path.size() < 4 || path.size() >= MAX_PATH || !is_letter(path[0]) || path[1] != L':' ||
      path[2] != L'\\') {
    return false;
  }
  if (folder.empty() || folder.back() != L'\\') return false;
  if (path.find_first_of(L"/*?\"<>|", 0) != std::wstring::npos) return false;
  if (path.find(L':', 2) != std::wstring::npos) return false;  // no stream names
  // ".." and "." folded away before the folder is compared: what lies
  // outside by its name alone is not opened.
  wchar_t full[MAX_PATH] = {};
  const DWORD length = ::GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
  if (length == 0 || length >= MAX_PATH) return false;
  const std::wstring resolved(full, length);
  if (!StartsWithFolder(resolved, folder) || !EndsWithSoundExtension(resolved)) return false;

  // A name inside may still lead out: a link on the way (which under Wine
  // may be a Unix link, no reparse point) or a junction above it. The file
  // opened is judged by where it really is, then read through that handle.
  const std::wstring own = FinalFolderPath(folder);
  if (own.empty()) return false;
  HANDLE handle = ::CreateFileW(resolved.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const std::wstring final_path = FinalPathOf(handle);
  if (!StartsWithFolder(final_path, own) || !EndsWithSoundExtension(final_path)) {
    ::CloseHandle(handle);
    return false;
  }
  return ReadWholeSound(handle, wave);
}

bool ReadBalloonRequest(const COPYDATASTRUCT* data, BalloonRequest* request) {
  if (!data || data->dwData != 0 || !data->lpData || data->cbData != kBalloonRequestBytes)
    return false;
  const auto* bytes = static_cast<const unsigned char*>(data->lpData);
  request->title = ReadField(bytes, 0, kBalloonTitleUnits);
  request->text = ReadField(bytes, kBalloonTitleUnits * sizeof(wchar_t), kBalloonTextUnits);
  request->sound = ReadField(bytes, (kBalloonTitleUnits + kBalloonTextUnits) * sizeof(wchar_t),
                             kBalloonSoundUnits);
  uint64_t handle = 0;
  std::memcpy(&handle, bytes + kBalloonFlashOffset, sizeof(handle));
  request->flash = reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
  return true;
}

TrayIconHelper::TrayIconHelper(HWND owner, HICON icon, const std::wstring& open_text,
                               const std::wstring& exit_text, LauncherServices& services,
                               EngineClient& engine)
    : services_(services), engine_(engine), owner_(owner) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  icon_data_ = std::make_unique<NOTIFYICONDATAW>();
  NOTIFYICONDATAW& data = *icon_data_;
  std::memset(&data, 0, sizeof(data));
  data.cbSize = sizeof(data);
  data.hWnd = owner;
  data.uID = 0;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO;
  data.uCallbackMessage = MsgTrayNotify;
  data.hIcon = icon;
  services_.NotifyIcon(NIM_ADD, &data);
  data.uVersion = NOTIFYICON_VERSION_4;
  services_.NotifyIcon(NIM_SETVERSION, &data);

  if (menu_bar_ || popup_) ClearMenu();
  menu_bar_ = ::CreateMenu();
  popup_ = ::CreatePopupMenu();
  AddMenuItem(MsgShowMainWindow, open_text);
  AddMenuItem(MsgExitLauncher, exit_text);
  ::AppendMenuW(menu_bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(popup_), L"PopMenu");
}

TrayIconHelper::~TrayIconHelper() {
  ClearMenu();
  RemoveIcon();
}

void TrayIconHelper::AddMenuItem(uint32_t id, const std::wstring& text) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  if (!popup_ || !::AppendMenuW(popup_, MF_STRING, id, text.c_str())) return;
  commands_.emplace(id, text);  // the first text of an id stays
}

void TrayIconHelper::ClearMenu() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  commands_.clear();
  // The bar holds the pop-up: destroying the bar destroys it too.
  if (menu_bar_) {
    ::DestroyMenu(menu_bar_);
  } else if (popup_) {
    ::DestroyMenu(popup_);
  }
  menu_bar_ = nullptr;
  popup_ = nullptr;
}

void TrayIconHelper::RemoveIcon() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  if (!icon_data_) return;
  // Removed on a thread of its own: the shell may take seconds (Wine's
  // explorer hides its tray window), and the rest of the tear-down goes on.
  Pending().Start(*icon_data_);
  icon_data_.reset();
  owner_ = nullptr;
}

void WaitForTrayIconRemovals() { Pending().WaitForAll(); }

void TrayIconHelper::ShowPopupMenu() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  if (!popup_ || !owner_) return;
  POINT cursor = {0, 0};
  ::GetCursorPos(&cursor);
  ::SetForegroundWindow(owner_);
  ::TrackPopupMenuEx(popup_, TPM_BOTTOMALIGN, cursor.x, cursor.y, owner_, nullptr);
  // Lets the menu close when the player clicks elsewhere.
  ::SendMessageW(owner_, WM_NULL, 0, 0);
}

void TrayIconHelper::ShowBalloon(const COPYDATASTRUCT* data) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  BalloonRequest request;
  if (!ReadBalloonRequest(data, &request)) {
    // Another process sent it: what it was is worth a line, no more.
    TraceBalloon(engine_, data ? "balloon: request refused: kind " +
                                     std::to_string(data->dwData) + ", " +
                                     std::to_string(data->cbData) + " bytes" +
                                     (data->lpData ? "" : ", no data")
                               : "balloon: request refused: no record");
    return;
  }
  if (!icon_data_) return;
  NOTIFYICONDATAW& icon = *icon_data_;
  CopyField(icon.szInfoTitle, request.title);
  CopyField(icon.szInfo, request.text);
  const UINT flags = icon.uFlags;
  const DWORD info_flags = icon.dwInfoFlags;
  icon.uFlags = NIF_INFO;
  icon.dwInfoFlags = NIIF_RESPECT_QUIET_TIME;
  const bool shown = services_.NotifyIcon(NIM_MODIFY, &icon);
  icon.uFlags = flags;
  icon.dwInfoFlags = info_flags;
  if (!shown) return;
  // The handle comes from another process: flash only a live window.
  if (request.flash && ::IsWindow(request.flash)) {
    FLASHWINFO flash = {sizeof(flash)};
    flash.hwnd = request.flash;
    flash.dwFlags = FLASHW_TRAY | FLASHW_TIMERNOFG;
    flash.uCount = kFlashCount;
    services_.FlashWindow(flash);
  } else if (request.flash) {
    TraceBalloon(engine_, "balloon: no window to flash: " +
                              std::to_string(reinterpret_cast<uintptr_t>(request.flash)));
  }
  if (request.sound.empty()) return;
  std::string wave;
  if (ReadVouchedSound(request.sound, base::GetModuleDirectory(), &wave)) {
    services_.PlayNotificationSound(request.sound, std::move(wave));
    return;
  }
  TraceBalloon(engine_, "balloon: sound not played: \"" +
                            TracedAddress(base::WideToUtf8(request.sound)) + "\"");
}
