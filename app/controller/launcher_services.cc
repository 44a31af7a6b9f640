/*
 * Base services: machine calls are carried out with Win32 (the start-with-Windows registry value,
 * drive space, locale, shell open, sounds, the notification icon and window flashing). Calls into
 * the UI layers do nothing or return fixed values. The only state is playing_sound_, which owns
 * the bytes of the sound now playing. PlayNotificationSound and the destructor stop playback
 * before those bytes are replaced or freed. Settings tracking routes back into the controller
 * passed to it.
 */
#include "app/controller/launcher_services.h"

#include <windows.h>
#include <mmsystem.h>
#include <shellapi.h>

#include <utility>

#include "app/controller/launcher_controller.h"
#include "app/util/registry_util.h"
#include "app/util/system_util.h"

namespace {

// The WOW6432Node key is tried first and the plain key only as the fallback.
constexpr wchar_t kRunKey[] = L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kRunFallbackKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kRunValueName[] = L"ZQVLauncher";

// False only when the key cannot be opened. The deletion's own result is not checked, so a key
// without the value still counts as done.
bool DeleteValueIn(const wchar_t* key_path) {
  HKEY key = nullptr;
  // HKEY_LOCAL_MACHINE with write access, which needs rights the process may lack; that case
  // returns false.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key_path, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegDeleteValueW(key, kRunValueName);
  RegCloseKey(key);
  return true;
}

}  // namespace

void LauncherServices::TrackSettingChange(LauncherController* controller,
                                          const std::string& start_text,
                                          const std::string& close_text, int32_t game_limit,
                                          int32_t predownload_limit) {
  // The base hands the report back to the controller's own TrackSettingChange, which forwards it
  // to the engine.
  controller->TrackSettingChange(start_text, close_text, game_limit, predownload_limit);
}

// The layers above the controller's: nothing of them here (see the header).
bool LauncherServices::InstallFonts() { return true; }
void LauncherServices::RemoveFonts() {}
void LauncherServices::SetDefaultFontFaces() {}
std::wstring LauncherServices::GetLanguageText(const std::wstring&) { return std::wstring(); }
std::wstring LauncherServices::GetUiLanguage() { return std::wstring(); }
void LauncherServices::SetUiLanguage(const std::wstring&) {}
void LauncherServices::SwitchUiLanguage() {}
bool LauncherServices::OpenMainWindow() { return false; }
bool LauncherServices::IsOpenWindow(HWND) { return false; }
void LauncherServices::ShowMsgBox(HWND, const MsgBoxContent&, MessageBoxCallback) {}
bool LauncherServices::ShowOptionsBox(HWND, const OptionsBoxRequest&) { return false; }
void LauncherServices::SetUiChannel(const std::wstring&) {}
void LauncherServices::LoadSkinArchive() {}
void LauncherServices::StartUi(const std::wstring&, const std::wstring&, const std::wstring&) {}
bool LauncherServices::LoadCommonConfig() { return false; }
void LauncherServices::StopUi() {}
// Posted, not sent: this returns at once, and the window handles its close later on its own
// thread.
void LauncherServices::CloseMainWindow(HWND window) { PostMessageW(window, WM_CLOSE, 0, 0); }

void LauncherServices::RelaunchForSelfUpdate(const std::wstring&, bool) {}
void LauncherServices::ApplyStagedCefUpdate() {}
void LauncherServices::ApplyStagedFontUpdate() {}
// Ends the process with no deletion arranged, which still keeps the no-return promise.
void LauncherServices::DeleteSelfAndExit() { ExitProcess(0); }

bool LauncherServices::GetDriveSpace(const std::wstring& path, uint64_t* total,
                                     uint64_t* available) {
  return GetDriveSpaceW(path, total, available);
}

uint32_t LauncherServices::GetUserLocale() { return GetUserDefaultLCID(); }

int LauncherServices::WriteRunValue() {
  // Zeroed first, so the buffer is a terminated string even if GetModuleFileNameW writes nothing.
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  // Both keys are handed over, and the -1/0/1 result goes straight back to ApplySettings.
  return SetRegistryString(kRunKey, kRunFallbackKey, kRunValueName, path);
}

void LauncherServices::DeleteRunValue() {
  // The fallback key only when the first cannot be opened.
  if (!DeleteValueIn(kRunKey)) DeleteValueIn(kRunFallbackKey);
}

void LauncherServices::OpenWebAddress(HWND owner, const std::string& url) {
  // The ShellExecuteA result is not read, so failures are silent.
  ShellExecuteA(owner, "open", url.c_str(), nullptr, nullptr, SW_SHOW);
}

LauncherServices::~LauncherServices() {
  // The system must stop reading the bytes before they go.
  if (!playing_sound_.empty()) PlaySoundW(nullptr, nullptr, 0);
}

void LauncherServices::PlayNotificationSound(const std::wstring&, std::string wave) {
  constexpr DWORD kSystemVolume = 0x00200000;  // SND_SYSTEM
  // The sound before stops (PlaySound returns once it has) before its
  // bytes are replaced.
  if (!playing_sound_.empty()) PlaySoundW(nullptr, nullptr, 0);
  // The old bytes are freed only after playback has stopped. An empty wave just stops the sound
  // and starts nothing.
  playing_sound_ = std::move(wave);
  if (playing_sound_.empty()) return;
  // Asynchronous: a long sound must not hold the window (or the process
  // that asked for it, waiting in SendMessage).
  PlaySoundW(reinterpret_cast<LPCWSTR>(playing_sound_.data()), nullptr,
             SND_MEMORY | SND_ASYNC | SND_NODEFAULT | kSystemVolume);
}

bool LauncherServices::NotifyIcon(DWORD message, NOTIFYICONDATAW* data) {
  return Shell_NotifyIconW(message, data) != FALSE;
}

void LauncherServices::FlashWindow(const FLASHWINFO& flash) {
  // Copied because FlashWindowEx takes a non-const pointer.
  FLASHWINFO copy = flash;
  FlashWindowEx(&copy);
}
