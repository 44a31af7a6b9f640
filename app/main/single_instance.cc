/*
 * Keeps the launcher to one running instance. Claim creates a named semaphore and fails when that
 * name already exists. A later start searches the top-level windows for one whose property of the
 * same name holds its own handle, and brings it forward. When no such window appears within the
 * wait, the player is told in a system message box.
 */
#include "app/main/single_instance.h"

#include "app/controller/launcher_messages.h"

bool SingleInstance::Claim() {
  HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 1, kLauncherInstanceName);
  // When the name already exists, CreateSemaphoreW returns a handle to that semaphore; it is
  // closed here. The handle from a successful claim is never closed.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    if (semaphore) CloseHandle(semaphore);
    return false;
  }
  // Held, deliberately, until the process ends.
  return true;
}

HWND SingleInstance::FindLauncherWindow() {
  for (HWND window = GetWindow(GetDesktopWindow(), GW_CHILD); IsWindow(window);
       window = GetWindow(window, GW_HWNDNEXT)) {
    if (GetPropW(window, kLauncherInstanceName) == window) return window;
  }
  return nullptr;
}

bool SingleInstance::WakeFirstInstance() {
  HWND window = FindLauncherWindow();
  if (!window) return false;
  // A hidden window is asked by message to come back from the tray before it is shown and raised.
  if (!IsWindowVisible(window)) PostMessageW(window, MsgShowMainWindow, 0, 0);
  ShowWindow(window, IsIconic(window) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(window);
  SetForegroundWindow(GetLastActivePopup(window));
  return true;
}

void SingleInstance::WakeFirstInstanceOrTell(DWORD wait_ms) {
  constexpr DWORD kLookEveryMs = 100;
  const DWORD start = GetTickCount();
  for (;;) {
    if (WakeFirstInstance()) return;
    // The unsigned subtraction stays correct when GetTickCount wraps around. With a wait_ms of
    // 3000, about 30 looks are made, 100 ms apart.
    if (GetTickCount() - start >= wait_ms) break;
    Sleep(kLookEveryMs);
  }
  // Before the skin and its languages are read: plain system text.
  MessageBoxW(nullptr,
              L"Quorvel Launcher cannot start: another program is holding its name, and no "
              L"launcher window answers.\n\nClose that program, or restart the computer, and "
              L"start the launcher again.",
              L"Quorvel Launcher", MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
}
