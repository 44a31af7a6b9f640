// The tray icon's removal: it goes on beside the tear-down, and once the
// wait for it returned the shell holds the icon no more.

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

#include "app/controller/engine_client.h"
#include "app/controller/launcher_controller.h"
#include "app/controller/launcher_services.h"
#include "windows/main/tray_icon_helper.h"

namespace {

// Whether the shell still holds the icon of `owner`: a change to it is
// refused once it is gone.
bool ShellHoldsIcon(HWND owner) {
  NOTIFYICONDATAW data = {};
  data.cbSize = sizeof(data);
  data.hWnd = owner;
  data.uID = 0;
  data.uFlags = NIF_TIP;
  return ::Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

TEST(TrayIconTest, TheIconIsGoneOnceTheRemovalsWereWaitedFor) {
  LauncherServices services;
  LauncherController controller;
  EngineClient engine(&controller);
  HWND owners[2] = {};
  std::unique_ptr<TrayIconHelper> icons[2];
  for (int i = 0; i < 2; ++i) {
    owners[i] = ::CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_TRUE(owners[i]);
    icons[i] = std::make_unique<TrayIconHelper>(
        owners[i], ::LoadIconW(nullptr, IDI_APPLICATION), L"open", L"exit", services, engine);
    ASSERT_TRUE(ShellHoldsIcon(owners[i]));
  }
  for (auto& icon : icons) {
    icon->ClearMenu();
    icon->RemoveIcon();
    icon->RemoveIcon();  // a second removal finds nothing to remove
  }
  WaitForTrayIconRemovals();
  for (HWND owner : owners) {
    EXPECT_FALSE(ShellHoldsIcon(owner));
    ::DestroyWindow(owner);
  }
  WaitForTrayIconRemovals();  // nothing left to wait for
}

}  // namespace
