// DefaultLauncherServices: the launcher's services as the product runs them.
// The calls into the UI framework, the windows, the browser, the update
// states and the self-replacement are wired here, in the launcher itself,
// the one place where every library meets; the rest is LauncherServices' own.
//
// The process entry hands one to the controller (SetServices) and wires the
// windows' context with it (WireWindows), before thread 0 starts. It owns
// the skin's resources the windows are handed; they live as long as it.
//
// PROVISIONAL: the bodies marked so in default_launcher_services.cc stand in
// for pieces that are not in the tree yet and do nothing (or report
// success); each names what it becomes. When a piece lands, its body calls it.
#ifndef APP_MAIN_DEFAULT_LAUNCHER_SERVICES_H_
#define APP_MAIN_DEFAULT_LAUNCHER_SERVICES_H_

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "app/controller/engine_client.h"
#include "app/controller/launcher_model.h"
#include "app/controller/launcher_services.h"
#include "ui/skin/global_resources.h"
#include "windows/window_context.h"

namespace comp {
class CefManager;
}

class DefaultLauncherServices : public LauncherServices {
 public:
  // The process entry, once, before thread 0 starts: the windows' model and
  // client over `controller`, with these services and `browsers`, for every
  // window to be handed.
  void WireWindows(LauncherController* controller, comp::CefManager* browsers);
  const WindowContext& window_context() const { return windows_; }
  ui::GlobalResources& resources() { return *resources_; }

  bool InstallFonts() override;
  void RemoveFonts() override;
  void SetDefaultFontFaces() override;

  void SetUiChannel(const std::wstring& channel) override;
  void LoadSkinArchive() override;
  void StartUi(const std::wstring& resource_root, const std::wstring& theme,
               const std::wstring& language) override;
  bool LoadCommonConfig() override;
  void StopUi() override;
  std::wstring GetUiLanguage() override;
  void SetUiLanguage(const std::wstring& code) override;
  void SwitchUiLanguage() override;

  bool OpenMainWindow() override;
  bool IsOpenWindow(HWND window) override;
  void ShowMsgBox(HWND owner, const MsgBoxContent& box, MessageBoxCallback closed) override;
  bool ShowOptionsBox(HWND owner, const OptionsBoxRequest& request) override;

  void RelaunchForSelfUpdate(const std::wstring& command, bool launcher_replaced) override;
  void ApplyStagedCefUpdate() override;
  void ApplyStagedFontUpdate() override;
  [[noreturn]] void DeleteSelfAndExit() override;

  std::wstring GetLanguageText(const std::wstring& id) override;

 private:
  LauncherController* controller_ = nullptr;  // from WireWindows
  std::unique_ptr<LauncherModel> model_;
  std::unique_ptr<EngineClient> engine_;
  WindowContext windows_;
  // Made with the services (UI thread objects; bound to the thread that
  // starts the UI).
  std::unique_ptr<ui::GlobalResources> resources_ = std::make_unique<ui::GlobalResources>();
};

#endif  // APP_MAIN_DEFAULT_LAUNCHER_SERVICES_H_
