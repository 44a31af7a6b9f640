/*
 * Assembles the launcher's main window from its skin, routes the custom window messages of the
 * engine, tray and game to handlers, and runs the close, hide and exit paths. HandleMessage
 * dispatches each private message to a handler that reads the LauncherModel and EngineClient held
 * in context_, and unlisted messages go on to WindowImplBase. InitWindow binds skin controls by
 * name into raw pointers, and OnClose resets them to null before the window base destroys the
 * window. The tray icon lives from InitWindow until OnClose. Closing runs RequestClose, then
 * DoClose, then MsgHideToTray or MsgExitLauncher; the exit path ends in OnClose and the thread's
 * quit message.
 */
#include "windows/main/main_form.h"

#include <vector>

#include "app/controller/engine_client.h"
#include "app/controller/launcher_model.h"
#include "app/controller/launcher_messages.h"
#include "base/thread/thread_checker.h"
#include "base/thread/thread_registry.h"
#include "browser/cef_control.h"
#include "browser/cef_manager.h"
#include "ui/skin/global_resources.h"
#include "update/patch/patch_cancel_flag.h"
#include "windows/main/asset_texts.h"
#include "windows/main/tab_asset.h"
#include "windows/main/tab_predlc.h"
#include "windows/main/tray_icon_helper.h"
#include "windows/settings/setting_form.h"

namespace {

// There is no maximize box, but the thick frame still lets the player resize.
constexpr DWORD kMainWindowStyle = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
constexpr int kIconResource = 107;
constexpr UINT kTrayDoubleClick = WM_LBUTTONDBLCLK;
constexpr UINT kTrayRightButtonDown = WM_RBUTTONDOWN;

// LR_SHARED returns a shared icon sized to the given system metrics, so these icons are never
// destroyed here.
HICON LoadLauncherIcon(int cx_metric, int cy_metric) {
  return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr),
                                         MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                         ::GetSystemMetrics(cx_metric),
                                         ::GetSystemMetrics(cy_metric), LR_SHARED));
}

bool EngineIsIdle(const LauncherModel& model) {
  const LauncherModel::StateInfo state = model.state();
  return IsEngineIdle(state.type, state.pass);
}

// A settings dialog of this process, when one is open.
HWND FindOwnSettingsWindow() {
  // The class name alone could match another process's window. Comparing the owning process keeps
  // only this process's dialog; with no window, process stays 0 and null comes back.
  HWND window = ::FindWindowW(L"SettingForm", nullptr);
  DWORD process = 0;
  if (window) ::GetWindowThreadProcessId(window, &process);
  return process == ::GetCurrentProcessId() ? window : nullptr;
}

}  // namespace

MainForm* MainForm::Open(const WindowContext& context) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  auto* form = new MainForm(context);
  if (!form->Create(nullptr, L"Launcher", kMainWindowStyle, 0)) {
    // A window that never got a handle is not deleted by its base.
    if (!form->GetHWND()) delete form;
    return nullptr;
  }
  form->CenterWindow();
  form->ShowWindow(true, true);
  return form;
}

MainForm::MainForm(const WindowContext& context) : context_(context) {
  SetResources(context.resources);
}

MainForm::~MainForm() = default;

LRESULT MainForm::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  switch (message) {
    // WM_COPYDATA payloads become tray balloons.
    case WM_COPYDATA: OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lparam)); return 0;
    case WM_COMMAND:
      // Only menu ids the tray knows are taken; other commands fall through to the base.
      if (OnTrayCommand(wparam)) return 0;
      break;
    case MsgTrayNotify: OnTrayNotify(lparam); return 0;
    case MsgShowMainWindow: OnShowMainWindow(wparam, lparam); return 0;
    case MsgHideToTray: OnHideToTray(); return 0;
    case MsgExitLauncher: OnExitLauncher(); return 0;
    case MsgRefreshVersion: OnRefreshVersion(); return 0;
    case MsgCheckProgress: ShowCheckProgress(wparam, lparam); return 0;
    case MsgDownloadSpeed: OnDownloadSpeed(wparam, lparam); return 0;
    case MsgDownloadProgress: OnDownloadProgress(wparam, lparam); return 0;
    case MsgDownloadPaused: OnDownloadPaused(lparam); return 0;
    case MsgReloadAll: OnReloadAll(); return 0;
    case MsgReloadNews: RefreshWebViewUrl(); return 0;
    case MsgRefreshGameButton: RefreshGameButton(); return 0;
    case MsgPreDlcPage:
      // wparam carries the page and lparam the refresh code.
      SelectPreDlcPage(static_cast<int32_t>(wparam), static_cast<int32_t>(lparam));
      return 0;
    case MsgPreDlcTick: OnPreDlcTick(); return 0;
    case MsgGameRegister: OnGameRegister(lparam); return 0;
    case MsgGamePreDlcStatusQuery:
    case MsgGamePreDlcProgressQuery:
    // The three pre-download queries share one handler that tells them apart by message number.
    case MsgGamePreDlcSpeedQuery: OnGameQuery(message); return 0;
    // The notify is passed on to the registered game windows with empty parameters.
    case MsgGamePreDlcNotify: engine().NotifyGameWindows(MsgGamePreDlcNotify, 0, 0); return 0;
    case MsgWindowListChanged: ApplyPendingLanguage(); return 0;
    default: break;
  }
  return WindowImplBase::HandleMessage(message, wparam, lparam);
}

// ---- Assembly --------------------------------------------------------------------

void MainForm::InitWindow() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  ::SendMessageW(GetHWND(), WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(LoadLauncherIcon(SM_CXICON, SM_CYICON)));
  ::SendMessageW(GetHWND(), WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(LoadLauncherIcon(SM_CXSMICON, SM_CYSMICON)));
  // A root that is not a Box gets no bubbled click handler.
  if (auto* root = dynamic_cast<ui::Box*>(GetRoot())) {
    root->AttachBubbledEvent(ui::kEventClick, ToWeakCallback([this](ui::EventArgs* args) {
                               return OnRootClick(args);
                             }));
  }
  close_button_ = dynamic_cast<ui::Button*>(FindControlByName(L"btn_close"));
  if (close_button_) {
    // The handler itself checks the sender's name before closing.
    close_button_->AttachEvent(ui::kEventClick,
                               [this](ui::EventArgs* args) { return OnCloseButtonClick(args); });
  }
  BindTitleLabels();
  InitAssetPanel();
  InitPreDlcPanel();
  jump_links_ = dynamic_cast<ui::HBox*>(FindControlByName(L"jump_links"));
  InitWebView();
  BuildJumpLinks();
  // Hands the model this window's handle once every control is bound; OnClose takes it back with
  // null.
  model().SetMainWindow(GetHWND());
  // The tray icon comes last, after the window has its handle and icons.
  CreateTrayIcon();
}

std::unique_ptr<ui::Control> MainForm::CreateControl(const std::wstring& name) {
  // Only the skin's "CefControl" is made here; every other name returns null.
  if (name != L"CefControl") return nullptr;
  // Without the browser runtime the web view's place is kept by a control
  // that shows nothing.
  if (!context_.browsers->initialized) return std::make_unique<MainComponents::CefDummyControl>();
  return comp::CreateBrowserControl(name);
}

void MainForm::BindTitleLabels() {
  // Any label may be missing from the skin; a null pointer just skips its refresh in
  // RefreshTitles.
  title_label_ = dynamic_cast<ui::Label*>(FindControlByName(L"wnd_title"));
  version_label_ = dynamic_cast<ui::Label*>(FindControlByName(L"text_version"));
  main_title_label_ = dynamic_cast<ui::Label*>(FindControlByName(L"text_title_main"));
  sub_title_label_ = dynamic_cast<ui::Label*>(FindControlByName(L"text_title_sub"));
  RefreshTitles();
}

void MainForm::RefreshTitles() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  if (title_label_) title_label_->SetTextId(L"STRING_GAME_TITLE", true);
  if (version_label_) version_label_->SetTextUtf8(model().LauncherVersion());
  if (main_title_label_) main_title_label_->SetText(model().Title("title_main"));
  if (sub_title_label_) sub_title_label_->SetText(model().Title("title_sub"));
}

void MainForm::CreateTrayIcon() {
  const ui::GlobalResources& resources = *context_.resources;
  // The tray uses the large icon and the open and exit menu texts from the skin resources.
  tray_icon_ = std::make_unique<TrayIconHelper>(
      GetHWND(), LoadLauncherIcon(SM_CXICON, SM_CYICON),
      resources.GetText(L"STRING_NOTIFYTRAY_OPEN"), resources.GetText(L"STRING_NOTIFYTRAY_EXIT"),
      *context_.services, *context_.engine);
}

// ---- Closing, hiding, exiting ---------------------------------------------------------

LRESULT MainForm::OnSysCommand(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // SC_CLOSE, from the system menu or Alt+F4, takes the same road as the close button instead of
  // closing at once.
  if (wparam == SC_CLOSE) {
    RequestClose();
    return 0;
  }
  return WindowImplBase::OnSysCommand(msg, wparam, lparam, handled);
}

bool MainForm::OnCloseButtonClick(ui::EventArgs* args) {
  // Only a click whose sender is named "btn_close" closes.
  if (args->sender && args->sender->GetName() == L"btn_close") RequestClose();
  return true;
}

void MainForm::RequestClose() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // There is no question when the window will only hide, or when the engine is idle and no
  // pre-download step runs; otherwise the player confirms first.
  if (model().settings().closeToHide ||
      (EngineIsIdle(model()) && model().pre_download_step() < 0)) {
    DoClose();
    return;
  }
  model().ShowMessageBox(nullptr, L"STRING_NOTICE", L"STRING_CLOSE_CONFIRM_FOR_DOWNLOAD",
                         L"STRING_CANCEL", L"STRING_CONFIRM",
                         ToWeakCallback([this](int result) { OnCloseConfirmed(result); }), true);
}

void MainForm::OnCloseConfirmed(int result) {
  // A result of 0 leaves the window as it is.
  if (result != 0) DoClose();
}

void MainForm::DoClose() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // Asked once per run; dismissing it leaves the stored choice in force.
  if (!model().TakeCloseQuestion()) {
    ::SendMessageW(GetHWND(), model().settings().closeToHide ? MsgHideToTray : MsgExitLauncher,
                   0, 0);
    return;
  }
  // The options are hide to tray at index 0 and exit at index 1, matching OnShutdownOptionChosen.
  model().ShowOptionsBox(
      L"STRING_SHUT_OPTION_NOTICE", L"shutdown_options",
      {L"STRING_SHUT_OPTION_TRAYICON", L"STRING_SHUT_OPTION_EXIT"}, 0, L"STRING_CONFIRM",
      ToWeakCallback([this](int index) { OnShutdownOptionChosen(index); }));
}

void MainForm::OnShutdownOptionChosen(int index) {
  // Only index 1 means exit; any other index stores hide.
  model().SetCloseToHide(index != 1);
  // MsgRefreshVersion redraws the titles, the game button and an open settings window's pages with
  // the new choice.
  model().NotifyMainWindow(MsgRefreshVersion, 0, 0);
  ::SendMessageW(GetHWND(), index == 1 ? MsgExitLauncher : MsgHideToTray, 0, 0);
}

void MainForm::OnHideToTray() {
  // An open settings dialog of this process is closed through its own SC_CLOSE before the main
  // window hides.
  if (HWND settings = FindOwnSettingsWindow())
    ::SendMessageW(settings, WM_SYSCOMMAND, SC_CLOSE, 0);
  ::ShowWindow(GetHWND(), SW_HIDE);
}

void MainForm::OnExitLauncher() {
  // A running patch stops between blocks.
  PatchCancelFlag = true;
  // Close(0) leads to OnClose's teardown.
  Close(0);
}

LRESULT MainForm::OnClose(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // The raw control pointers are cleared first so they cannot be used while controls are removed.
  close_button_ = nullptr;
  title_label_ = version_label_ = main_title_label_ = sub_title_label_ = nullptr;
  // The asset pages are released only when both the button and the panel were bound.
  if (game_button_ && asset_panel_) {
    for (int i = 0; i < asset_panel_->GetCount(); ++i) {
      // Each TabAsset page drops its held controls before the panel removes everything; pages of
      // other kinds are just removed.
      if (auto* page = dynamic_cast<MainComponents::TabAsset*>(asset_panel_->GetItemAt(i)))
        page->ReleaseControls();
    }
    asset_panel_->RemoveAll();
  }
  game_button_ = nullptr;
  asset_panel_ = nullptr;
  if (predlc_panel_) {
    for (int i = 0; i < predlc_panel_->GetCount(); ++i) {
      if (auto* page = dynamic_cast<MainComponents::TabAsset*>(predlc_panel_->GetItemAt(i)))
        page->ReleaseControls();
    }
    predlc_panel_->RemoveAll();
    predlc_panel_ = nullptr;
  }
  if (web_view_) web_view_->SetBeforePopupCallback(nullptr);
  web_view_ = nullptr;
  // The browser runtime is asked to quit once its browsers have closed.
  context_.browsers->QuitWhenBrowsersClosed(0);
  if (jump_links_) jump_links_->RemoveAll();
  jump_links_ = nullptr;
  if (tray_icon_) {
    // The tray's menu, then its icon, then Destroy, before the helper itself is freed.
    tray_icon_->ClearMenu();
    tray_icon_->RemoveIcon();
    tray_icon_->Destroy();
    tray_icon_.reset();
  }
  // The model is left with no main window handle.
  model().SetMainWindow(nullptr);
  ::PostQuitMessage(0);
  // The window base goes on and destroys the window.
  handled = false;
  return 0;
}

// ---- Messages --------------------------------------------------------------------------

void MainForm::OnCopyData(const COPYDATASTRUCT* data) {
  // With no tray icon the copied data is ignored.
  if (tray_icon_) tray_icon_->ShowBalloon(data);
}

bool MainForm::OnTrayCommand(WPARAM wparam) {
  // Only the low word of wparam holds the menu id.
  const uint32_t id = LOWORD(wparam);
  // A known id is sent back to this window as a message of that number, so tray menu items land in
  // the message table.
  if (!tray_icon_ || !tray_icon_->HasCommand(id)) return false;
  ::SendMessageW(GetHWND(), id, 0, 0);
  return true;
}

void MainForm::OnTrayNotify(LPARAM lparam) {
  switch (LOWORD(lparam)) {
    // A double click shows the window with wparam 2, which restarts the launcher check when idle.
    case kTrayDoubleClick: ::SendMessageW(GetHWND(), MsgShowMainWindow, 2, 0); break;
    case kTrayRightButtonDown:
      if (tray_icon_ && tray_icon_->HasPopupMenu()) tray_icon_->ShowPopupMenu();
      break;
    default: break;
  }
}

void MainForm::OnShowMainWindow(WPARAM wparam, LPARAM lparam) {
  ::ShowWindow(GetHWND(), ::IsIconic(GetHWND()) ? SW_RESTORE : SW_SHOW);
  ::SetForegroundWindow(GetHWND());
  if (close_button_) {
    // It was hot when the window hid under the mouse.
    close_button_->SetState(ui::kControlStateNormal);
    close_button_->SetHotAlpha(0);
    close_button_->Invalidate();
  }
  // Checks restart only when idle. wparam 1 restarts the game check, entering the game when lparam
  // is 1, and wparam 2 restarts the launcher check; other values only show the window.
  if (!EngineIsIdle(model())) return;
  if (wparam == 1)
    engine().RestartGameCheck(lparam == 1, false);
  else if (wparam == 2)
    engine().RestartLauncherCheck();
}

void MainForm::OnRefreshVersion() {
  RefreshTitles();
  RefreshGameButton();
  // Any open settings dialog of this process has its pages refreshed too.
  if (HWND settings = FindOwnSettingsWindow()) SettingForm::RefreshPagesOf(settings);
  // The web page reloads only when its address changed.
  RefreshWebViewUrlWhenChanged();
}

void MainForm::OnReloadAll() {
  RefreshTitles();
  RefreshGameButton();
  // Page -1 keeps the current pre-download page and only refreshes its texts.
  SelectPreDlcPage(-1, MainComponents::kPreDlcRefreshTexts);
  BuildJumpLinks();
  RefreshWebViewUrl();
}

void MainForm::OnGameRegister(LPARAM window) {
  // lparam carries the game's window handle.
  engine().RegisterGameWindow(reinterpret_cast<HWND>(window));
}
