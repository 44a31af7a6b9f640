/*
 * Hosts a runtime browser as a child window of this control's host window and keeps that window in
 * step with the control. Init makes the client and asks for the browser once a window is set, and
 * SetWindow moves an existing browser window under a new host. Position, visibility and focus
 * changes are passed on through the browser's host. The browser arrives later, so each step that
 * needs its window or host does nothing until then.
 */
#include "browser/cef_native_control.h"

#include "base/thread/thread_checker.h"
#include "base/thread/thread_registry.h"
#include "browser/runtime/cef_runtime.h"
#include "ui/core/window.h"

namespace comp {

namespace {

constexpr int kDevToolsWidth = 900;
constexpr int kDevToolsHeight = 700;

// The browser window must not be painted over by its host, nor its siblings.
void AddClipStyles(ui::Window* window) {
  HWND hwnd = window ? window->GetHWND() : nullptr;
  if (!hwnd) return;
  // The existing style bits are kept; only the two clip bits are added.
  LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  SetWindowLongW(hwnd, GWL_STYLE, style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
}

}  // namespace

CefNativeControl::CefNativeControl() = default;

CefNativeControl::~CefNativeControl() { ReleaseClient(); }

HWND CefNativeControl::GetBrowserWindow() const {
  CefRefPtr<CefBrowser> browser = GetBrowser();
  CefRefPtr<CefBrowserHost> host = browser ? browser->GetHost() : nullptr;
  return host ? host->GetWindowHandle() : nullptr;
}

void CefNativeControl::SetWindow(ui::Window* window, ui::Box* parent, bool init) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  HWND hwnd = window ? window->GetHWND() : nullptr;
  // The client learns the new host before the browser window is moved under it.
  if (client_) client_->SetHostWindow(hwnd);
  HWND browser_window = GetBrowserWindow();
  if (browser_window && hwnd) SetParent(browser_window, hwnd);
  AddClipStyles(window);
  ui::Control::SetWindow(window, parent, init);
}

void CefNativeControl::Init() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // Only the first Init with a window makes a client and a browser; later calls go straight to the
  // base.
  if (!client_ && window_) {
    AddClipStyles(window_);
    MakeClient(window_->GetHWND());
    CreateBrowser();
  }
  ui::Control::Init();
}

void CefNativeControl::CreateBrowser() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  if (!client_ || client_->GetBrowser() || !window_) return;
  ui::UiRect rect = GetPos();
  CefWindowInfo window_info;
  // The browser starts at the control's current rect inside the host window, with an empty URL,
  // and is reported later through the client.
  window_info.SetAsChild(window_->GetHWND(), RECT{rect.left, rect.top, rect.right, rect.bottom});
  CefBrowserHost::CreateBrowser(window_info, client_, CefString(), CefBrowserSettings());
}

void CefNativeControl::SetPos(ui::UiRect rect) {
  ui::Control::SetPos(rect);
  HWND browser_window = GetBrowserWindow();
  if (!browser_window) return;
  // The position is read back after the base has stored it, rather than using the requested rect.
  ui::UiRect placed = GetPos();
  SetWindowPos(browser_window, nullptr, placed.left, placed.top, placed.Width(), placed.Height(),
               SWP_NOZORDER);
}

void CefNativeControl::ShowBrowserWindow(bool visible) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  HWND browser_window = GetBrowserWindow();
  if (!browser_window) return;
  if (visible) {
    ShowWindow(browser_window, SW_SHOW);
  } else {
    // Hiding shrinks the window to 0x0 and keeps its place and z-order.
    SetWindowPos(browser_window, nullptr, 0, 0, 0, 0,
                 SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE);
  }
}

void CefNativeControl::SetFadeVisible(bool visible) {
  ui::Control::SetFadeVisible(visible);
  ShowBrowserWindow(visible);
}

void CefNativeControl::SetInnerVisible(bool visible) {
  ui::Control::SetInnerVisible(visible);
  ShowBrowserWindow(visible);
}

void CefNativeControl::HandleEvent(ui::EventArgs& args) {
  // Only the internal focus events reach the browser host; every event then goes on to the base.
  if (args.type == ui::kEventInternalSetFocus || args.type == ui::kEventInternalKillFocus) {
    CefRefPtr<CefBrowser> browser = GetBrowser();
    if (CefRefPtr<CefBrowserHost> host = browser ? browser->GetHost() : nullptr) {
      host->SetFocus(args.type == ui::kEventInternalSetFocus);
    }
  }
  ui::Control::HandleEvent(args);
}

bool CefNativeControl::ShowDevTools(ui::Control* view) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // Every path answers true, whether the tools open now, later or not at all.
  if (devtools_visible_ || !client_) return true;
  CefRefPtr<CefBrowser> browser = GetBrowser();
  if (CefRefPtr<CefBrowserHost> host = browser ? browser->GetHost() : nullptr) {
    CefWindowInfo window_info;
    window_info.SetAsPopup(nullptr, L"cef_devtools");
    window_info.width = kDevToolsWidth;
    window_info.height = kDevToolsHeight;
    CefRefPtr<BrowserHandler> tools_client(new BrowserHandler());
    host->ShowDevTools(window_info, tools_client, CefBrowserSettings(), POINT{0, 0});
    SetDevToolsVisible(true);
    return true;
  }
  // Again once the browser exists, while this control lives.
  client_->AddAfterCreateTask(ToWeakCallback([this] {
    // ShowDevTools is checked to run on thread 0, hence the repost; both weak callbacks do nothing
    // once the control is gone.
    base::ThreadRegistry::Post(base::kUiThreadId, ToWeakCallback([this] { ShowDevTools(nullptr); }));
  }));
  return true;
}

}  // namespace comp
