/*
 * Implements the launcher services the controller calls, mostly by forwarding to free functions
 * over the owned skin resources, to the language table and to the dialog and main-window classes.
 * WireWindows must run first: it records the controller, builds the model and engine client over
 * it, and fills the window context that MainForm::Open receives. The engine client it builds also
 * receives the skin problems that LoadCommonConfig and OpenMainWindow flush after each load. Boxes
 * are shown over an owner handle, and IsOpenWindow lets the controller check a handle before it
 * uses one.
 */
#include "app/main/default_launcher_services.h"

#include <windows.h>

#include <map>

#include "app/controller/launcher_controller.h"
#include "app/controller/message_box_request.h"
#include "app/main/launcher_resources.h"
#include "app/util/fonts.h"
#include "app/util/file_util.h"
#include "app/util/self_replacement.h"
#include "base/file/path_util.h"
#include "base/thread/thread_registry.h"
#include "ui/core/window.h"
#include "ui/skin/language_table.h"
#include "windows/dialogs/msg_box.h"
#include "windows/main/main_form.h"
#include "windows/dialogs/options_box.h"

void DefaultLauncherServices::WireWindows(LauncherController* controller,
                                          comp::CefManager* browsers) {
  controller_ = controller;
  // The model and engine client are owned here while windows_ holds raw pointers to them, so the
  // context handed to windows is valid only as long as these services live.
  model_ = std::make_unique<LauncherModel>(controller);
  engine_ = std::make_unique<EngineClient>(controller);
  windows_.model = model_.get();
  windows_.engine = engine_.get();
  windows_.services = this;
  windows_.browsers = browsers;
  windows_.resources = resources_.get();
}

bool DefaultLauncherServices::InstallFonts() { return ::InstallFonts(*resources_); }

void DefaultLauncherServices::RemoveFonts() {
  std::map<std::wstring, uint32_t> failures;  // nobody acts on them
  ::RemoveFonts(&failures);
}

void DefaultLauncherServices::SetDefaultFontFaces() { ::SetDefaultFontFaces(*resources_); }

void DefaultLauncherServices::SetUiChannel(const std::wstring& channel) {
  resources_->SetUiChannel(channel);
}

void DefaultLauncherServices::LoadSkinArchive() {
  ::LoadSkinArchive(*resources_, GetBaseFolderW(), GetUpdateFolder());
}

void DefaultLauncherServices::StartUi(const std::wstring& resource_root, const std::wstring& theme,
                                      const std::wstring& language) {
  resources_->Startup(resource_root, nullptr, theme, language);
}

bool DefaultLauncherServices::LoadCommonConfig() {
  // The result is kept while problems are traced, so the trace happens whether or not the
  // configuration loaded.
  const bool loaded = ::LoadCommonConfig(*resources_, controller_);
  // The last step of every skin load: what went wrong in it is traced now.
  TraceSkinProblems(*resources_, engine_.get());
  return loaded;
}

void DefaultLauncherServices::StopUi() { resources_->Shutdown(); }

std::wstring DefaultLauncherServices::GetUiLanguage() {
  return resources_->GetLanguage();
}

void DefaultLauncherServices::SetUiLanguage(const std::wstring& code) {
  resources_->SetLanguage(code);
}

void DefaultLauncherServices::SwitchUiLanguage() {
  resources_->SwitchLanguage(std::wstring(), nullptr);
}

bool DefaultLauncherServices::OpenMainWindow() {
  // Success means only that a window object came back; skin problems are traced on both outcomes.
  const bool opened = MainForm::Open(windows_) != nullptr;
  // Its skin files load others (child boxes) as it is built.
  TraceSkinProblems(*resources_, engine_.get());
  return opened;
}

bool DefaultLauncherServices::IsOpenWindow(HWND window) {
  // A null handle is false without asking the framework; any other handle counts only if the
  // framework has a window object for it.
  return window && ui::Window::FromHWND(window) != nullptr;
}

// A box whose window cannot be made answers as its close button would, so
// that nothing waits for it.
void DefaultLauncherServices::ShowMsgBox(HWND owner, const MsgBoxContent& box,
                                         MessageBoxCallback closed) {
  if (!MsgBox::Show(resources_.get(), owner, box, closed) && closed) closed(0);
}

bool DefaultLauncherServices::ShowOptionsBox(HWND owner, const OptionsBoxRequest& request) {
  return OptionsBox::Show(resources_.get(), owner, request);
}

void DefaultLauncherServices::RelaunchForSelfUpdate(const std::wstring& command,
                                                    bool launcher_replaced) {
  ::RelaunchForSelfUpdate(command, launcher_replaced);
}

void DefaultLauncherServices::ApplyStagedCefUpdate() { ::ApplyStagedCefUpdate(); }

void DefaultLauncherServices::ApplyStagedFontUpdate() { ::ApplyStagedFontUpdate(); }

void DefaultLauncherServices::DeleteSelfAndExit() { ::DeleteSelfAndExit(); }

// The worker asks too: it reads the texts the UI thread last published.
std::wstring DefaultLauncherServices::GetLanguageText(const std::wstring& id) {
  return ui::LanguageTable::Instance().GetTextAnyThread(id);
}
