/*
 * Shows or hides the system touch keyboard on request. ShowKeyboard records the wanted state and
 * schedules a one-shot Apply on a UI timer. Apply compares the request with the keyboard window's
 * state: to hide, it posts SC_CLOSE to that window; to show, it toggles the keyboard through its
 * COM interface. When that COM object cannot be created, Apply launches the keyboard program
 * instead.
 */
#include "ui/controls/on_screen_keyboard.h"

#include <objbase.h>
#include <shellapi.h>

#include <string>

#include "ui/animation/timer_manager.h"
#include "ui/render/dpi_scale.h"

namespace ui {

namespace {

constexpr wchar_t kKeyboardClass[] = L"IPTip_Main_Window";
constexpr wchar_t kTabTipTail[] = L"\\microsoft shared\\ink\\TabTip.exe";
constexpr wchar_t kTabTipDefault[] =
    L"C:\\\\Program Files\\Common Files\\microsoft shared\\ink\\TabTip.exe";

// {4CE576FA-83DC-4F88-951C-9D0782B4E376}
const CLSID kClsidTouchKeyboard = {
    0x4ce576fa, 0x83dc, 0x4f88, {0x95, 0x1c, 0x9d, 0x07, 0x82, 0xb4, 0xe3, 0x76}};
// {37C994E7-432B-4834-A2F7-DCE1F13B834B}
const IID kIidTouchKeyboardToggle = {
    0x37c994e7, 0x432b, 0x4834, {0xa2, 0xf7, 0xdc, 0xe1, 0xf1, 0x3b, 0x83, 0x4b}};

// The touch keyboard's toggle interface: one operation after IUnknown's.
struct ITipInvocation : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Toggle(HWND window) = 0;
};

void StartTouchKeyboardProcess() {
  std::wstring program;
  wchar_t buffer[MAX_PATH] = {};
  // A return of 0 (variable unset) or of MAX_PATH or more (buffer too small) leaves program empty,
  // so the fixed default path is used.
  DWORD length = ::GetEnvironmentVariableW(L"CommonProgramW6432", buffer, MAX_PATH);
  if (length > 0 && length < MAX_PATH) {
    program.assign(buffer, length);
    while (!program.empty() && program.back() == L'\0') program.pop_back();
    if (!program.empty()) program += kTabTipTail;
  }
  if (program.empty()) program = kTabTipDefault;
  // Where the program is absent (Wine, stripped systems) the shell would
  // show an error box to the player: do nothing instead.
  if (::GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  ::ShellExecuteW(nullptr, L"open", program.c_str(), nullptr, nullptr, SW_SHOWDEFAULT);
}

}  // namespace

OnScreenKeyboardManager* OnScreenKeyboardManager::Instance() {
  static OnScreenKeyboardManager* instance = new OnScreenKeyboardManager();
  return instance;
}

bool OnScreenKeyboardManager::IsKeyboardShown() {
  HWND keyboard = ::FindWindowW(kKeyboardClass, nullptr);
  if (!keyboard) return false;
  const LONG style = ::GetWindowLongW(keyboard, GWL_STYLE);
  return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

void OnScreenKeyboardManager::ShowKeyboard(bool show) {
  // The check runs once and its result is cached in supported_; the constructor that takes a bool
  // skips it.
  if (supported_ < 0) supported_ = IsWindowsVersionAtLeast(2) ? 1 : 0;
  if (!supported_) return;
  show_requested_ = show;
  TimerManager* timers = timers_ ? timers_ : TimerManager::Instance();
  // Each request adds its own timer, but Apply reads show_requested_ only when it fires, so a hide
  // followed by a show within the delay both apply the last request.
  timers->AddTimer(GetWeakFlag(), ToWeakCallback([this] { Apply(); }), kApplyDelayMillis, 1);
}

void OnScreenKeyboardManager::Apply() {
  const bool shown = IsKeyboardShown();
  // Already in the requested state: nothing to do.
  if (shown == show_requested_) return;
  if (shown) {
    ::PostMessageW(::FindWindowW(kKeyboardClass, nullptr), WM_SYSCOMMAND, SC_CLOSE, 0);
    return;
  }
  ITipInvocation* tip = nullptr;
  ::CoCreateInstance(kClsidTouchKeyboard, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                     kIidTouchKeyboardToggle, reinterpret_cast<void**>(&tip));
  // Reached only when the keyboard is hidden and wanted, so toggling shows it.
  if (tip) {
    tip->Toggle(::GetDesktopWindow());
    tip->Release();
    return;
  }
  // CoCreateInstance failed and left tip null.
  StartTouchKeyboardProcess();
}

}  // namespace ui
