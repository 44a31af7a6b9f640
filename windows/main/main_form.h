// MainForm: the launcher's one top-level window (class "Launcher"). It
// assembles the skin "main/skin.xml" (titles and version, the asset panel
// with the main button, the places of the web view, the pre-download panel
// and the jump links), owns the tray icon, turns the engine's and the game's
// window messages into what the player sees, and closes, hides or exits as
// the player and the settings ask. Closing it ends thread 0's loop.
//
// Made on the heap by Open on thread 0 with the context it shows and asks
// through; it deletes itself when its native window is gone (the window
// base's rule). Every operation runs on thread 0
// (checked in builds with thread checks, as in the other windows).
#ifndef WINDOWS_MAIN_MAIN_FORM_H_
#define WINDOWS_MAIN_MAIN_FORM_H_

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "ui/controls/box_kinds.h"
#include "ui/controls/label.h"
#include "ui/controls/tab_box.h"
#include "ui/core/window_impl_base.h"
#include "windows/window_context.h"

class EngineClient;
class LauncherModel;
class LauncherServices;
class TrayIconHelper;
namespace comp {
class CefControlBase;
}

class MainForm : public ui::WindowImplBase {
 public:
  // Creates, centres and shows the main window; null when it could not be
  // created.
  static MainForm* Open(const WindowContext& context);

  explicit MainForm(const WindowContext& context);

  std::wstring GetWindowClassName() const override { return L"Launcher"; }
  std::wstring GetSkinFolder() override { return L"main"; }
  std::wstring GetSkinFile() override { return L"skin.xml"; }
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void InitWindow() override;
  std::unique_ptr<ui::Control> CreateControl(const std::wstring& name) override;
  LRESULT OnClose(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) override;
  LRESULT OnSysCommand(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) override;

  // The close button and SC_CLOSE: asks first while something downloads.
  void RequestClose();
  // Hides or exits as "closeToHide" says, after the first run's question.
  void DoClose();
  void RefreshTitles();
  // The main button's text, enabled state and the asset page, from the
  // engine's state and the game folder; may continue or update by itself.
  void RefreshGameButton();
  void ShowCheckProgress(WPARAM counts, LPARAM percent);

 private:
  ~MainForm() override;

  // Message handlers, one per message of the table.
  void OnCopyData(const COPYDATASTRUCT* data);
  bool OnTrayCommand(WPARAM wparam);
  void OnTrayNotify(LPARAM lparam);
  void OnShowMainWindow(WPARAM wparam, LPARAM lparam);
  void OnHideToTray();
  void OnExitLauncher();
  void OnRefreshVersion();
  void OnDownloadSpeed(WPARAM seconds_left, LPARAM bytes_per_second);
  void OnDownloadProgress(WPARAM total, LPARAM done);
  void OnDownloadPaused(LPARAM paused);
  void OnReloadAll();
  void OnGameRegister(LPARAM window);
  void OnGameQuery(UINT message);

  // The pre-download panel (main_form_predlc_panel.cc).
  void InitPreDlcPanel();
  // Selects page 0 to 3 (other numbers keep the page) and refreshes it with
  // `code`.
  void SelectPreDlcPage(int32_t page, int32_t code);
  // Every kPreDlcTickMs while the download page is current (MsgPreDlcTick
  // runs it too): the page's title dots; once its page has gone, the page's
  // pop-up closes and the tick stops.
  void OnPreDlcTick();
  // The engine's reports while the pre-download downloads.
  void OnPreDlcSpeed(WPARAM seconds_left, LPARAM bytes_per_second);
  void OnPreDlcProgress(WPARAM total, LPARAM done);
  void OnPreDlcPaused(LPARAM paused);
  template <typename T>
  T* CurrentPreDlcPage() const;

  // Result callbacks.
  void OnCloseConfirmed(int result);
  void OnShutdownOptionChosen(int index);

  // Event handlers.
  bool OnRootClick(ui::EventArgs* args);
  bool OnCloseButtonClick(ui::EventArgs* args);
  bool OnGameButtonClick(ui::EventArgs* args);

  void BindTitleLabels();
  void InitAssetPanel();
  void CreateTrayIcon();

  // The web view, the jump links and the deferred language change
  // (main_form_web_view.cc).
  void InitWebView();
  void RefreshWebViewUrl();
  // Loads the page again only when the activity address changed since.
  void RefreshWebViewUrlWhenChanged();
  void OnWebViewLoadEnd(int http_status_code);
  // A browser runtime thread: hands web addresses to the shell over
  // `window` (others go to the engine's trace); always false, so the
  // browser never opens the pop-up itself.
  static bool OnWebViewBeforePopup(HWND window, const std::wstring& url,
                                   LauncherServices* services, EngineClient* engine);
  void BuildJumpLinks();
  bool OnJumpLinkClick(ui::EventArgs* args);
  void ApplyPendingLanguage();
  // The current asset page when it is of kind T.
  template <typename T>
  T* CurrentAssetPage() const;

  LauncherModel& model() const { return *context_.model; }
  EngineClient& engine() const { return *context_.engine; }

  const WindowContext context_;
  ui::Button* close_button_ = nullptr;
  ui::Label* title_label_ = nullptr;
  ui::Label* version_label_ = nullptr;
  ui::Label* main_title_label_ = nullptr;
  ui::Label* sub_title_label_ = nullptr;
  ui::TabBox* asset_panel_ = nullptr;
  ui::Button* game_button_ = nullptr;
  std::wstring remembered_text_id_;
  ui::TabBox* predlc_panel_ = nullptr;
  static constexpr uint32_t kPreDlcTickMs = 500;
  base::WeakCallbackFlag predlc_tick_;
  ui::HBox* jump_links_ = nullptr;
  comp::CefControlBase* web_view_ = nullptr;
  std::string web_view_address_;  // the activity address last loaded
  std::unique_ptr<TrayIconHelper> tray_icon_;
};

#endif  // WINDOWS_MAIN_MAIN_FORM_H_
