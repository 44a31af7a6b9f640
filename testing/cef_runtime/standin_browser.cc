#include "testing/cef_runtime/standin_browser.h"

#include <windows.h>

#include <atomic>
#include <cwchar>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "testing/cef_runtime/devtools_engine.h"
#include "testing/cef_runtime/engine_page.h"
#include "testing/cef_runtime/engine_script.h"
#include "testing/cef_runtime/standin_api.h"
#include "testing/cef_runtime/standin_runtime.h"
#include "testing/cef_runtime/standin_values.h"

namespace standin {

namespace {

// Frame identifiers are unique in the process, as the runtime's: the render
// side, which all browsers share, keys a page's functions by them. Each
// browser's main frame has one of its own, its subframes the numbers after
// it.
int64_t MainFrameId(int browser_id) { return int64_t(browser_id) << 16; }

// A windowed browser's window: filled with its page's colour, kept in the
// window's user data.
LRESULT CALLBACK PageWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Claims the erase as done: WM_PAINT fills the whole client rectangle anyway.
  if (message == WM_ERASEBKGND) return 1;
  if (message != WM_PAINT) return DefWindowProcW(window, message, wparam, lparam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  // The colour Address stored as a COLORREF; before any address the user data is zero, so the
  // window paints black.
  HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrW(window, GWLP_USERDATA)));
  RECT all;
  GetClientRect(window, &all);
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  EndPaint(window, &paint);
  return 0;
}

const wchar_t* PageWindowClass() {
  // Registered once, in a function-local static initialiser; every page window shares the class.
  static const wchar_t* name = [] {
    WNDCLASSW page = {};
    page.lpfnWndProc = &PageWindowProc;
    page.hInstance = GetModuleHandleW(nullptr);
    page.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    page.lpszClassName = L"QuorvelStandinPage";
    RegisterClassW(&page);
    return page.lpszClassName;
  }();
  return name;
}

class Browser;
// Each open browser holds a reference here; Close removes it, and callers that loop over the list
// copy it first because Close erases.
std::vector<CefRefPtr<Browser>> g_browsers;  // UI thread

// Makes a browser on the UI thread and starts its load.
CefRefPtr<Browser> MakeBrowser(const CefWindowInfo& window_info, CefRefPtr<CefClient> client,
                               const std::wstring& url);
// An atomic mirror of the vector's size, read by BrowserCount.
std::atomic<int> g_browser_count{0};
// Ids start at 1 and are never reused, so the frame ids built from them stay unique.
int g_next_browser_id = 1;

// What a client's dialog handler answers to a page's question: handed on
// once, from any thread.
class DialogAnswer : public CefJSDialogCallback {
 public:
  explicit DialogAnswer(std::function<void(bool)> answer) : answer_(std::move(answer)) {}
  void Continue(bool success, const CefString&) override {
    // Only the first Continue answers; any later call, from any thread, is ignored.
    if (!answered_.exchange(true)) answer_(success);
  }

 private:
  const std::function<void(bool)> answer_;
  std::atomic<bool> answered_{false};
  CEF_IMPLEMENT_REFCOUNTING(DialogAnswer);
};

// The main frame. It holds its browser until the browser closes (which ends
// the cycle, once the render side has let go of its page); a frame kept
// longer has no browser and loads nothing.
class Frame : public CefFrame {
 public:
  // The frame holds a counted reference to its browser, which holds the frame: Detach breaks that
  // cycle when the browser closes.
  Frame(Browser* browser, int64_t id) : browser_(browser), id_(id) {}
  void LoadURL(const CefString& url) override;
  CefString GetURL() override;
  bool IsMain() override { return true; }
  int64_t GetIdentifier() override { return id_; }
  CefRefPtr<CefBrowser> GetBrowser() override;
  // On the script thread, the engine page's context while it is being
  // released, else the context a test playing the page named current, else
  // the engine page's.
  CefRefPtr<CefV8Context> GetV8Context() override;

  CefRefPtr<Browser> browser() {
    // Locked because Detach runs on the script thread while other threads read the browser.
    std::lock_guard<SlimMutex> hold(lock_);
    return browser_;
  }
  void Detach() {
    std::lock_guard<SlimMutex> hold(lock_);
    browser_ = nullptr;
  }

 private:
  SlimMutex lock_;
  CefRefPtr<Browser> browser_;
  const int64_t id_;
  CEF_IMPLEMENT_REFCOUNTING(Frame);
};

// A subframe of the engine's page as its navigation reports it: the frame's
// address then, and its browser. It loads nothing
// itself, and scripts reach only the main frame's context.
class Subframe : public CefFrame {
 public:
  Subframe(Browser* browser, int64_t main_id, const EngineFrameRef& frame)
      : browser_(browser), id_(main_id + frame.number), url_(frame.url) {}
  void LoadURL(const CefString& url) override;
  CefString GetURL() override { return CefString(url_); }
  bool IsMain() override { return false; }
  int64_t GetIdentifier() override { return id_; }
  CefRefPtr<CefBrowser> GetBrowser() override;
  CefRefPtr<CefV8Context> GetV8Context() override { return nullptr; }

 private:
  CefRefPtr<Browser> browser_;
  const int64_t id_;
  const std::wstring url_;
  CEF_IMPLEMENT_REFCOUNTING(Subframe);
};

// One object serves as browser and as its host.
class Browser : public CefBrowser, public CefBrowserHost, public EnginePageOwner {
 public:
  Browser(int id, const CefWindowInfo& window_info, CefRefPtr<CefClient> client)
      : id_(id), window_info_(window_info), client_(client) {
    // Here, not among the initialisers: the frame takes a reference, and the
    // count is the last member to be made.
    frame_ = new Frame(this, MainFrameId(id));
  }

  // CefBrowser
  CefRefPtr<CefBrowserHost> GetHost() override { return this; }
  int GetIdentifier() override { return id_; }
  bool IsSame(CefRefPtr<CefBrowser> other) override {
    // Two objects with the same id count as the same browser.
    return other && other->GetIdentifier() == id_;
  }
  void Reload() override {
    Log(Name() + " Reload");
    // The address is read now; the reload runs later on the UI thread, in this browser's lane.
    std::wstring url = Url();
    PostToUi(id_, [self = CefRefPtr<Browser>(this), url] { self->Load(url); });
  }
  CefRefPtr<CefFrame> GetMainFrame() override { return frame_; }
  CefRefPtr<CefFrame> GetFrame(int64_t identifier) override {
    // Only the main frame's id is known; a subframe's id gives null.
    return identifier == MainFrameId(id_) ? frame_ : nullptr;
  }
  bool SendProcessMessage(cef_process_id_t target, CefRefPtr<CefProcessMessage> message) override {
    auto* known = dynamic_cast<ProcessMessage*>(message.get());
    Log(Name() + " SendProcessMessage to=" + (target == PID_RENDERER ? "renderer" : "browser") +
        " " + (known ? known->Describe() : Utf8(message->GetName())));
    // A page's message goes to the client on the UI thread, the launcher's
    // to the render side on the script thread.
    auto deliver = [self = CefRefPtr<Browser>(this), target, message] {
      // Checked when the message is delivered, so a message posted before Close but delivered
      // after it is dropped.
      if (self->closing_) return;
      bool handled = false;
      if (target == PID_BROWSER) {
        handled = self->client_->OnProcessMessageReceived(self, PID_RENDERER, message);
      } else if (CefRefPtr<CefRenderProcessHandler> render = RenderSide()) {
        handled = render->OnProcessMessageReceived(self, PID_BROWSER, message);
      }
      Log(self->Name() + " delivered " + Utf8(message->GetName()) + " -> " +
          std::to_string(handled));
    };
    if (target == PID_BROWSER) {
      PostToUi(id_, deliver);
    } else {
      PostToScript(id_, deliver);
    }
    // True even when the message is later dropped or not handled.
    return true;
  }

  // CefBrowserHost
  CefRefPtr<CefBrowser> GetBrowser() override { return this; }
  CefRefPtr<CefClient> GetClient() override { return client_; }
  void CloseBrowser(bool force_close) override {
    Log(Name() + " CloseBrowser force=" + std::to_string(force_close));
    // `force_close` is only logged; every close runs the same steps.
    PostToUi(id_, [self = CefRefPtr<Browser>(this)] { self->Close(); });
  }
  void SetFocus(bool focus) override { Log(Name() + " SetFocus " + std::to_string(focus)); }
  HWND GetWindowHandle() override { return window_; }
  void ShowDevTools(const CefWindowInfo& window_info, CefRefPtr<CefClient> client,
                    const CefBrowserSettings& settings, const POINT& inspect_at) override {
    Log(Name() + " ShowDevTools");
    PostToUi(id_, [self = CefRefPtr<Browser>(this), window_info, client] {
      if (self->closing_) return;
      // Each call makes another tools browser; all of them are closed by CloseTools.
      self->devtools_.push_back(
          MakeBrowser(window_info, client, L"devtools://devtools/inspector.html"));
    });
  }
  // The tools close with the browser they inspect, as in the real runtime.
  void CloseDevTools() override {
    Log(Name() + " CloseDevTools");
    PostToUi(id_, [self = CefRefPtr<Browser>(this)] { self->CloseTools(); });
  }
  void WasResized() override {
    Log(Name() + " WasResized");
    PostToUi(id_, [self = CefRefPtr<Browser>(this)] { self->Paint(); });
  }
  void WasHidden(bool hidden) override {
    Log(Name() + " WasHidden " + std::to_string(hidden));
    PostToUi(id_, [self = CefRefPtr<Browser>(this), hidden] {
      self->hidden_ = hidden;
      if (self->engine_) self->engine_->Show(!hidden);
      // Showing an animated page again asks for frames.
      if (self->animated()) WantFrames();
    });
  }
  void Invalidate(cef_paint_element_type_t type) override {
    Log(Name() + " Invalidate " + (type == PET_VIEW ? "view" : "popup"));
    PostToUi(id_, [self = CefRefPtr<Browser>(this)] { self->Paint(); });
  }
  void SendKeyEvent(const CefKeyEvent& event) override {
    Log(Name() + " SendKeyEvent type=" + std::to_string(event.type) +
        " key=" + std::to_string(event.windows_key_code) +
        " system=" + std::to_string(event.is_system_key) +
        " modifiers=" + std::to_string(event.modifiers));
    PostToUi(id_, [self = CefRefPtr<Browser>(this), event] {
      // The engine gets every key event; a drawn page only echoes character events.
      if (self->engine_) {
        self->engine_->Key(event);
      } else if (event.type == KEYEVENT_CHAR) {
        self->Type(static_cast<wchar_t>(event.windows_key_code));
      }
    });
  }
  void SendMouseClickEvent(const CefMouseEvent& event, cef_mouse_button_type_t type, bool mouse_up,
                           int click_count) override {
    Log(Name() + " SendMouseClickEvent x=" + std::to_string(event.x) + " y=" +
        std::to_string(event.y) + " button=" + std::to_string(type) + " up=" +
        std::to_string(mouse_up) + " count=" + std::to_string(click_count) +
        " modifiers=" + std::to_string(event.modifiers));
    PostToUi(id_, [self = CefRefPtr<Browser>(this), event, type, mouse_up, click_count] {
      if (self->engine_) {
        self->engine_->MouseClick(event.x, event.y, event.modifiers, type, mouse_up, click_count);
      } else if (!mouse_up) {
        self->Click(POINT{event.x, event.y});
      }
    });
  }
  void SendMouseMoveEvent(const CefMouseEvent& event, bool mouse_leave) override {
    Log(Name() + " SendMouseMoveEvent x=" + std::to_string(event.x) + " y=" +
        std::to_string(event.y) + " leave=" + std::to_string(mouse_leave));
    // Leave events are logged, never passed on.
    if (mouse_leave) return;
    PostToUi(id_, [self = CefRefPtr<Browser>(this), event] {
      if (self->engine_) self->engine_->MouseMove(event.x, event.y, event.modifiers);
    });
  }
  void SendMouseWheelEvent(const CefMouseEvent& event, int delta_x, int delta_y) override {
    Log(Name() + " SendMouseWheelEvent x=" + std::to_string(event.x) + " y=" +
        std::to_string(event.y) + " dx=" + std::to_string(delta_x) +
        " dy=" + std::to_string(delta_y));
    PostToUi(id_, [self = CefRefPtr<Browser>(this), event, delta_x, delta_y] {
      if (self->engine_) {
        self->engine_->MouseWheel(event.x, event.y, event.modifiers, delta_x, delta_y);
      }
    });
  }
  void SendCaptureLostEvent() override { Log(Name() + " SendCaptureLostEvent"); }
  void SendFocusEvent(bool set_focus) override {
    Log(Name() + " SendFocusEvent " + std::to_string(set_focus));
  }

  // The runtime's side, UI thread.
  std::string Name() const { return "browser " + std::to_string(id_); }
  std::wstring Url() {
    std::lock_guard<SlimMutex> hold(url_lock_);
    return url_;
  }
  bool closing() const { return closing_; }
  bool animated() const {
    // Only drawn off-screen pages animate: shown, open, not loading, with a finished load, and
    // with no engine page, which paints itself.
    return window_info_.windowless_rendering_enabled && !hidden_ && !closing_ && !loading_ &&
           history_ > 0 && !engine_;
  }
  CefRefPtr<CefClient> client() const { return client_; }

  void Created(const std::wstring& url) {
    // The engine shows off-screen pages; windowed ones and the tools stay drawn.
    if (window_info_.windowless_rendering_enabled && EngineUp() &&
        url.compare(0, 9, L"devtools:") != 0) {
      CefRect view;
      CefRefPtr<CefRenderHandler> render = client_->GetRenderHandler();
      // With no render handler or no view rectangle, the engine page starts at 0 x 0.
      if (render && !render->GetViewRect(this, view)) view = CefRect();
      engine_.reset(new EnginePage(this, Name(), view.width, view.height));
    }
    // A windowed browser gets a child window only when it has a parent window.
    if (!window_info_.windowless_rendering_enabled && window_info_.parent_window) {
      window_ = CreateWindowExW(window_info_.ex_style, PageWindowClass(), L"",
                                window_info_.style | WS_CHILD, window_info_.x, window_info_.y,
                                window_info_.width, window_info_.height,
                                window_info_.parent_window, nullptr, nullptr, nullptr);
    }
    // OnAfterCreated comes after the engine page and the window exist.
    if (auto life_span = client_->GetLifeSpanHandler()) {
      Log(Name() + " OnAfterCreated");
      life_span->OnAfterCreated(this);
    }
  }

  // Asks before the navigation, the resource question on the I/O thread,
  // then the load events back here.
  void Load(const std::wstring& url) {
    // The order is OnBeforeBrowse, loading on, OnBeforeResourceLoad on the I/O thread, then
    // FinishLoad back on the UI thread; a cancel in OnBeforeBrowse leaves the loading state
    // unchanged.
    if (closing_) return;
    CefRefPtr<CefRequest> request(new Request(url));
    CefRefPtr<CefRequestHandler> requests = client_->GetRequestHandler();
    if (requests) {
      bool cancel = requests->OnBeforeBrowse(this, frame_, request, false);
      Log(Name() + " OnBeforeBrowse " + Utf8(url) + " -> " + std::to_string(cancel));
      if (cancel) return;
    }
    LoadingState(true);
    CefRefPtr<Browser> self(this);
    bool posted = PostToIo([self, request, requests, url] {
      cef_return_value_t answer = RV_CONTINUE;
      if (requests) {
        answer = requests->OnBeforeResourceLoad(self, self->frame_, request,
                                                new LoggingCallback("resource"));
        Log(self->Name() + " OnBeforeResourceLoad " + Utf8(url) + " -> " +
            std::to_string(answer));
      }
      // Only RV_CANCEL cancels: any other answer, RV_CONTINUE_ASYNC included, loads at once.
      PostToUi(self->id_, [self, url, answer] { self->FinishLoad(url, answer == RV_CANCEL); });
    });
    // If the I/O thread takes no work, the loading state set above is undone.
    if (!posted) LoadingState(false);
  }

  void Paint() {
    if (!window_info_.windowless_rendering_enabled || closing_) return;
    CefRefPtr<CefRenderHandler> render = client_->GetRenderHandler();
    if (!render) return;
    CefRect view;
    if (!render->GetViewRect(this, view) || view.width <= 0 || view.height <= 0) {
      Log(Name() + " GetViewRect empty: no frame");
      return;
    }
    // An engine that went since the last paint is dropped here, and the page is drawn from now on.
    if (engine_ && !EngineUp()) EngineGone();
    if (engine_) {
      engine_->Resize(view.width, view.height);
      // The engine paints only when its page changes, so a resize re-sends the last engine frame
      // at once.
      if (last_frame_) HandOver(*last_frame_);
      return;
    }
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = view.width;
    // A negative height makes a top-down bitmap, so the first row is the top of the view.
    info.bmiHeader.biHeight = -view.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
      DeleteDC(dc);
      Log(Name() + " no bitmap for " + std::to_string(view.width) + "x" +
          std::to_string(view.height));
      return;
    }
    HGDIOBJ previous = SelectObject(dc, bitmap);
    std::wstring url = Url();
    unsigned colour = QuorvelStandinColour(url.c_str());
    // The 0x00RRGGBB colour is split into RGB's three bytes.
    HBRUSH brush = CreateSolidBrush(RGB(colour >> 16, (colour >> 8) & 0xff, colour & 0xff));
    RECT all = {0, 0, view.width, view.height};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    ++frame_count_;
    std::wstring counter = L"frame " + std::to_wstring(frame_count_);
    SetBkMode(dc, TRANSPARENT);
    TextOutW(dc, 8, 8, url.c_str(), static_cast<int>(url.size()));
    TextOutW(dc, 8, 28, counter.c_str(), static_cast<int>(counter.size()));
    TextOutW(dc, 8, 48, typed_.c_str(), static_cast<int>(typed_.size()));
    for (const POINT& at : clicks_) {
      // A press at (10,10) fills x and y 8 to 12 inclusive, a 5 x 5 dot.
      RECT dot = {at.x - 2, at.y - 2, at.x + 3, at.y + 3};
      FillRect(dc, &dot, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    GdiFlush();
    // GDI leaves alpha 0; a page is opaque.
    auto* pixels = static_cast<uint32_t*>(bits);
    // E.g. a 100 x 50 view sets the alpha byte of 5000 pixels.
    for (size_t i = 0, n = size_t(view.width) * view.height; i < n; ++i) pixels[i] |= 0xff000000u;
    Log(Name() + " OnPaint view " + std::to_string(view.width) + "x" +
        std::to_string(view.height) + " frame " + std::to_string(frame_count_));
    render->OnPaint(this, PET_VIEW, RectList{CefRect(0, 0, view.width, view.height)}, bits,
                    view.width, view.height);
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }

  // A frame of any size, the page's colour, whatever the view's size is.
  void PaintSized(cef_paint_element_type_t type, int width, int height) {
    CefRefPtr<CefRenderHandler> render = client_->GetRenderHandler();
    if (!render || width <= 0 || height <= 0) return;
    std::wstring url = Url();
    // Pop-up frames use the fixed pop-up colour, view frames the page's; both are made opaque.
    uint32_t colour = 0xff000000u | (type == PET_POPUP ? kQuorvelStandinPopupColour
                                                        : QuorvelStandinColour(url.c_str()));
    std::vector<uint32_t> pixels(size_t(width) * height, colour);
    Log(Name() + " OnPaint " + (type == PET_VIEW ? "view " : "popup ") + std::to_string(width) +
        "x" + std::to_string(height));
    render->OnPaint(this, type, RectList{CefRect(0, 0, width, height)}, pixels.data(), width,
                    height);
  }

  // Input echoed into the page: a dot where each press landed, typed text.
  void Click(POINT at) {
    clicks_.push_back(at);
    // Only the last 64 presses are kept; the oldest goes first.
    if (clicks_.size() > 64) clicks_.erase(clicks_.begin());
    Paint();
  }
  void Type(wchar_t typed) {
    // Backspace removes the last character; other control characters below a space are ignored,
    // and past 64 characters the first one goes.
    if (typed == L'\b') {
      if (!typed_.empty()) typed_.pop_back();
    } else if (typed >= L' ') {
      typed_ += typed;
      if (typed_.size() > 64) typed_.erase(0, 1);
    }
    Log(Name() + " typed " + Utf8(typed_));
    Paint();
  }

  void CloseTools() {
    std::vector<CefRefPtr<Browser>> tools;
    // Taken out first, so the list is already empty while each tools browser runs its own Close.
    tools.swap(devtools_);
    for (const CefRefPtr<Browser>& browser : tools) browser->Close();
  }

  void Close() {
    if (closing_) return;
    // Set first, so work already posted for this browser sees it and does nothing.
    closing_ = true;
    engine_.reset();
    last_frame_ = nullptr;
    CloseTools();
    CefRefPtr<CefLifeSpanHandler> life_span = client_->GetLifeSpanHandler();
    if (life_span) {
      // DoClose's answer is only logged; OnBeforeClose follows in every case.
      bool handled = life_span->DoClose(this);
      Log(Name() + " DoClose -> " + std::to_string(handled));
      Log(Name() + " OnBeforeClose");
      life_span->OnBeforeClose(this);
    }
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
    // The render side lets go of the page first: it asks the frame.
    CefRefPtr<Frame> frame = frame_;
    // The script context is released while the frame still names its browser; only then is the
    // frame detached.
    auto release = [self = CefRefPtr<Browser>(this), frame] {
      self->ReleaseScript(0);
      frame->Detach();
    };
    // With no script thread to post to, the frame is detached at once.
    if (!PostToScript(id_, release)) frame->Detach();
    RetireScriptLane(id_);
    for (auto it = g_browsers.begin(); it != g_browsers.end(); ++it) {
      if (it->get() == this) {
        // The vector's reference goes here; callers that still hold one keep the object alive.
        g_browsers.erase(it);
        --g_browser_count;
        break;
      }
    }
  }

  void LoadError(const std::wstring& url, cef_errorcode_t code) {
    if (auto load = client_->GetLoadHandler()) {
      Log(Name() + " OnLoadError " + std::to_string(code) + " " + Utf8(url));
      load->OnLoadError(this, frame_, code, ErrorText(code), url);
    }
  }

  void Address(const std::wstring& url) {
    {
      // Locked because Url is read off the UI thread, e.g. through the frame's GetURL.
      std::lock_guard<SlimMutex> hold(url_lock_);
      url_ = url;
    }
    if (window_) {
      unsigned colour = QuorvelStandinColour(url.c_str());
      SetWindowLongPtrW(window_, GWLP_USERDATA,
                        RGB(colour >> 16, (colour >> 8) & 0xff, colour & 0xff));
      InvalidateRect(window_, nullptr, TRUE);
    }
    if (auto display = client_->GetDisplayHandler()) {
      Log(Name() + " OnAddressChange " + Utf8(url));
      display->OnAddressChange(this, frame_, url);
    }
  }

  void Title(const std::wstring& title) {
    if (auto display = client_->GetDisplayHandler()) {
      Log(Name() + " OnTitleChange " + Utf8(title));
      display->OnTitleChange(this, title);
    }
  }

  void LoadingState(bool loading) {
    loading_ = loading;
    if (animated()) WantFrames();
    if (auto load = client_->GetLoadHandler()) {
      // First load: history 0, so no way back; after it finishes history is 1, still none; while
      // the second loads, history 1, so there is a way back.
      bool can_go_back = history_ > 1 || (loading && history_ > 0);
      Log(Name() + " OnLoadingStateChange loading=" + std::to_string(loading) +
          " back=" + std::to_string(can_go_back));
      load->OnLoadingStateChange(this, loading, can_go_back, false);
    }
  }

  // The page asks for a window at `url`: the client decides, as the
  // runtime's would, and true means a window would be made (the stand-in
  // shows none).
  bool Popup(const std::wstring& url) {
    auto life_span = client_->GetLifeSpanHandler();
    // Without a life span handler nothing refuses the window.
    if (!life_span) return true;
    CefWindowInfo window_info;
    CefRefPtr<CefClient> client = client_;
    CefBrowserSettings settings;
    bool no_script_access = false;
    bool cancel = life_span->OnBeforePopup(this, frame_, url, L"", WOD_NEW_FOREGROUND_TAB, true,
                                           CefPopupFeatures(), window_info, client, settings,
                                           &no_script_access);
    Log(Name() + " OnBeforePopup " + Utf8(url) + " -> " + std::to_string(cancel));
    if (!cancel) Log(Name() + " opened a pop-up window");
    return !cancel;
  }

  void LoadStart() {
    if (auto load = client_->GetLoadHandler()) {
      Log(Name() + " OnLoadStart");
      load->OnLoadStart(this, frame_);
    }
  }

  void LoadEnd(int status) {
    if (auto load = client_->GetLoadHandler()) {
      Log(Name() + " OnLoadEnd " + std::to_string(status));
      load->OnLoadEnd(this, frame_, status);
    }
  }

  CefRefPtr<CefFrame> frame() const { return frame_; }

  // EnginePageOwner
  void EngineLoading(bool loading) override {
    // Passed on only when the state changes.
    if (loading != loading_) LoadingState(loading);
  }
  void EngineAddress(const std::wstring& url) override { Address(url); }
  void EngineTitle(const std::wstring& title) override { Title(title); }
  void EngineLoadStart() override { LoadStart(); }
  void EngineLoadEnd(int status) override { LoadEnd(status); }
  void EngineLoadError(const std::wstring& url, cef_errorcode_t code) override {
    LoadError(url, code);
  }
  void EnginePaint(std::shared_ptr<const EngineFrame> frame) override {
    // Kept so Paint can re-send it after a resize.
    last_frame_ = std::move(frame);
    HandOver(*last_frame_);
  }
  bool EngineBeforeBrowse(const std::wstring& url, const std::string& method, bool is_redirect,
                          const EngineFrameRef& frame) override {
    CefRefPtr<CefRequestHandler> requests = client_->GetRequestHandler();
    // Closing or no request handler means the navigation goes ahead.
    if (closing_ || !requests) return false;
    CefRefPtr<CefFrame> navigating = frame_;
    // Each subframe navigation gets a new Subframe object carrying that navigation's address.
    if (frame.number != 0) navigating = new Subframe(this, MainFrameId(id_), frame);
    bool cancel = requests->OnBeforeBrowse(this, navigating, new Request(url, method), is_redirect);
    Log(Name() + " OnBeforeBrowse " + Utf8(url) + (is_redirect ? " (redirect)" : " (page)") +
        (frame.number != 0 ? " subframe " + std::to_string(frame.number) : std::string()) +
        " -> " + std::to_string(cancel));
    return cancel;
  }
  void EngineProtocol(const std::wstring& url) override {
    CefRefPtr<CefRequestHandler> requests = client_->GetRequestHandler();
    if (closing_ || !requests) return;
    bool allow = false;
    // The handler's answer is only logged.
    requests->OnProtocolExecution(this, url, allow);
    Log(Name() + " OnProtocolExecution " + Utf8(url) + " allow=" + std::to_string(allow) +
        (allow ? " (the stand-in hands nothing to the system)" : ""));
  }
  bool EnginePopup(const std::wstring& url) override { return !closing_ && Popup(url); }
  void EngineDialog(cef_jsdialog_type_t type, const std::wstring& message) override {
    // Raised as the test event of that name, with the dialog type as its number.
    RaiseEvent(id_, "js_dialog", message, type);
  }
  // As the runtime: the client's dialog handler may answer; without its
  // answer the page is left, for a windowless browser has no dialog of its
  // own to ask with. (The engine does not say whether it is a reload.)
  void EngineBeforeUnload(const std::wstring& message,
                          std::function<void(bool leave)> leave) override {
    CefRefPtr<CefJSDialogCallback> answer(new DialogAnswer(std::move(leave)));
    CefRefPtr<CefJSDialogHandler> dialogs = client_->GetJSDialogHandler();
    bool handled =
        !closing_ && dialogs && dialogs->OnBeforeUnloadDialog(this, message, false, answer);
    Log(Name() + " OnBeforeUnloadDialog -> " + std::to_string(handled));
    // Unanswered, the page is left, through the once-only DialogAnswer.
    if (!handled) answer->Continue(true, CefString());
  }
  bool EngineViewSize(int* width, int* height) override {
    CefRefPtr<CefRenderHandler> render = client_->GetRenderHandler();
    CefRect view;
    // The out-values are set only when true is returned.
    if (closing_ || !render || !render->GetViewRect(this, view)) return false;
    *width = view.width;
    *height = view.height;
    return true;
  }
  // The page's script contexts and its calls reach the render side in the
  // order the engine tells of them.
  void EngineScriptContextCreated(int id) override {
    if (closing_) return;
    Log(Name() + " engine: script context " + std::to_string(id));
    CefRefPtr<EngineScriptContext> created =
        new EngineScriptContext(this, frame_, engine_->calls(), id);
    PostToScript(id_, [self = CefRefPtr<Browser>(this), created] {
      // Any earlier context (0: whichever) is released first, so the render side sees contexts go
      // and come in order.
      self->ReleaseScript(0);
      if (self->closing_) {
        // A context that arrives after Close is dropped unseen.
        created->Drop();
        return;
      }
      self->script_ = created;
    });
  }
  void EngineScriptContextGone(int id) override {
    // Released only if it is still the current context; an older id does nothing.
    PostToScript(id_, [self = CefRefPtr<Browser>(this), id] { self->ReleaseScript(id); });
  }
  void EngineBindingCalled(int context_id, const std::string& payload) override {
    PostToScript(id_, [self = CefRefPtr<Browser>(this), context_id, payload] {
      // Calls made in a context already replaced or released are dropped.
      if (self->script_ && self->script_->id() == context_id && !self->closing_) {
        standin::EngineBindingCalled(self->script_, payload);
      }
    });
  }
  // Script thread.
  CefRefPtr<CefV8Context> ScriptContext() const { return script_; }
  CefRefPtr<CefV8Context> ReleasingScript() const { return releasing_; }

  // The drawn "no page" frame from now on.
  void EngineGone() override {
    if (!engine_) return;
    // Releases whatever context the engine page had, on the script thread.
    EngineScriptContextGone(0);
    Log(Name() + " engine gone: drawn from now on");
    engine_.reset();
    last_frame_ = nullptr;
    if (loading_) LoadingState(false);
    Paint();
    if (animated()) WantFrames();
  }

 private:
  // Script thread: the engine page's context `id` (0: any) went: the render
  // side lets it go while the frame still names it.
  void ReleaseScript(int id) {
    // Nothing happens when there is no context, or when `id` is given and names another one.
    if (!script_ || (id != 0 && script_->id() != id)) return;
    CefRefPtr<EngineScriptContext> released = script_;
    if (CefRefPtr<CefRenderProcessHandler> render = RenderSide()) {
      // The render side asks the frame which context goes: this one, not a
      // context a test plays beside the engine, whose waiting calls stay.
      releasing_ = released;
      render->OnContextReleased(this, frame_, released);
      releasing_ = nullptr;
      Log(Name() + " OnContextReleased (engine)");
    }
    script_ = nullptr;
    // After Drop the released context reaches the page no more.
    released->Drop();
  }

  void HandOver(const EngineFrame& frame) {
    CefRefPtr<CefRenderHandler> render = client_->GetRenderHandler();
    if (!render || closing_) return;
    // Shares the frame counter with drawn frames, so the log numbers frames of both kinds in one
    // run.
    ++frame_count_;
    Log(Name() + " OnPaint view " + std::to_string(frame.width) + "x" +
        std::to_string(frame.height) + " frame " + std::to_string(frame_count_) + " (engine)");
    render->OnPaint(this, PET_VIEW, RectList{CefRect(0, 0, frame.width, frame.height)},
                    frame.pixels.data(), frame.width, frame.height);
  }

  static CefString ErrorText(cef_errorcode_t code) {
    switch (code) {
      case ERR_NAME_NOT_RESOLVED: return "net::ERR_NAME_NOT_RESOLVED";
      case ERR_ABORTED: return "net::ERR_ABORTED";
      default: return "net::ERR_FAILED";
    }
  }

  static bool Unreachable(const std::wstring& url) {
    size_t host = url.find(L"://");
    return host != std::wstring::npos && url.compare(host + 3, 11, L"unreachable") == 0;
  }

  void FinishLoad(const std::wstring& url, bool cancelled) {
    if (closing_) return;
    if (cancelled) {
      LoadError(url, ERR_ABORTED);
      LoadingState(false);
      return;
    }
    // The page before goes, and its script context with it.
    CefRefPtr<CefRenderProcessHandler> render = RenderSide();
    CefRefPtr<CefV8Context> context = CurrentContext();
    // The page before has a context to release only after a finished load, and only when a test
    // names one current.
    if (history_ > 0 && render && context) {
      PostToScript(id_, [self = CefRefPtr<Browser>(this), render, context] {
        render->OnContextReleased(self, self->frame_, context);
        Log(self->Name() + " OnContextReleased");
      });
    }
    // Counts every load that was not cancelled; it never goes down.
    ++history_;
    if (engine_) {
      // The engine raises the rest as the page comes.
      engine_->Navigate(url);
      return;
    }
    Address(url);
    LoadStart();
    if (Unreachable(url)) {
      LoadError(url, ERR_NAME_NOT_RESOLVED);
    } else {
      Title(url);
      Paint();
      LoadEnd(200);
    }
    LoadingState(false);
  }

  const int id_;
  const CefWindowInfo window_info_;
  const CefRefPtr<CefClient> client_;
  CefRefPtr<Frame> frame_;
  SlimMutex url_lock_;
  std::wstring url_;
  // UI thread.
  HWND window_ = nullptr;
  bool hidden_ = false;
  // Also read on the script thread.
  std::atomic<bool> closing_{false};
  // Never cleared on the script thread; read there only as the flag.
  bool loading_ = false;
  // The number of loads finished, used for animation and the way back.
  int history_ = 0;
  int frame_count_ = 0;
  std::vector<POINT> clicks_;
  std::wstring typed_;
  std::vector<CefRefPtr<Browser>> devtools_;
  std::unique_ptr<EnginePage> engine_;
  // The engine's newest frame, dropped with the engine or on close.
  std::shared_ptr<const EngineFrame> last_frame_;
  // Script thread.
  CefRefPtr<EngineScriptContext> script_;
  // Set only for the length of one OnContextReleased.
  CefRefPtr<CefV8Context> releasing_;
  CEF_IMPLEMENT_REFCOUNTING(Browser);
};

void Frame::LoadURL(const CefString& url) {
  CefRefPtr<Browser> owner = browser();
  // A detached frame loads nothing.
  if (!owner) return;
  Log(owner->Name() + " LoadURL " + Utf8(url));
  std::wstring address = url.ToWString();
  PostToUi(owner->GetIdentifier(), [owner, address] { owner->Load(address); });
}

CefString Frame::GetURL() {
  CefRefPtr<Browser> owner = browser();
  // Empty once the frame is detached.
  return owner ? CefString(owner->Url()) : CefString();
}

CefRefPtr<CefBrowser> Frame::GetBrowser() { return browser(); }

void Subframe::LoadURL(const CefString& url) {
  // Subframes load nothing; the request is only logged.
  Log(browser_->Name() + " LoadURL " + Utf8(url) + " in a subframe: not loaded");
}

CefRefPtr<CefBrowser> Subframe::GetBrowser() { return browser_; }

CefRefPtr<CefV8Context> Frame::GetV8Context() {
  CefRefPtr<Browser> owner = browser();
  // The context being released comes first, so the render side's questions name it, not a played
  // context.
  if (owner && OnScriptThread()) {
    if (CefRefPtr<CefV8Context> releasing = owner->ReleasingScript()) return releasing;
  }
  if (CefRefPtr<CefV8Context> played = CurrentContext()) return played;
  // Off the script thread, or once detached, only a played context is given.
  return owner && OnScriptThread() ? owner->ScriptContext() : nullptr;
}

CefRefPtr<Browser> FindBrowser(int id) {
  if (g_browsers.empty()) return nullptr;
  // A negative id means the newest browser, the last one made.
  if (id < 0) return g_browsers.back();
  for (const CefRefPtr<Browser>& browser : g_browsers) {
    if (browser->GetIdentifier() == id) return browser;
  }
  return nullptr;
}

CefRefPtr<ProcessMessage> Message(const char* name) { return new ProcessMessage(name); }

using EventRaiser = std::function<void(Browser* browser, const std::wstring& text, int number)>;

// The events a test can raise; each runs on the UI thread unless it posts on.
const std::map<std::string, EventRaiser>& Events() {
  // Built once; each raiser runs on the thread RaiseEvent is called on.
  static const std::map<std::string, EventRaiser> events = {
      {"load", [](Browser* b, const std::wstring& text, int) { b->Load(text); }},
      {"load_error",
       [](Browser* b, const std::wstring& text, int number) {
         b->LoadError(text, static_cast<cef_errorcode_t>(number));
       }},
      {"load_end", [](Browser* b, const std::wstring&, int number) { b->LoadEnd(number); }},
      {"address", [](Browser* b, const std::wstring& text, int) { b->Address(text); }},
      {"title", [](Browser* b, const std::wstring& text, int) { b->Title(text); }},
      {"popup", [](Browser* b, const std::wstring& text, int) { b->Popup(text); }},
      {"popup_show",
       [](Browser* b, const std::wstring&, int number) {
         if (auto render = b->client()->GetRenderHandler()) {
           Log(b->Name() + " OnPopupShow " + std::to_string(number));
           render->OnPopupShow(b, number != 0);
         }
       }},
      {"popup_size",
       [](Browser* b, const std::wstring&, int number) {
         if (auto render = b->client()->GetRenderHandler()) {
           Log(b->Name() + " OnPopupSize " + std::to_string(number));
           // A square of `number` pixels placed at (10,10).
           render->OnPopupSize(b, CefRect(10, 10, number, number));
         }
       }},
      {"popup_widget",
       [](Browser* b, const std::wstring& text, int number) {
         auto render = b->client()->GetRenderHandler();
         if (!render) return;
         int x = 10, y = 10;
         // Unread numbers keep their defaults: "40,60" gives (40,60), "40" gives (40,10).
         swscanf(text.c_str(), L"%d,%d", &x, &y);
         Log(b->Name() + " OnPopupShow 1");
         render->OnPopupShow(b, true);
         Log(b->Name() + " OnPopupSize " + std::to_string(x) + "," + std::to_string(y) + " " +
             std::to_string(number));
         render->OnPopupSize(b, CefRect(x, y, number, number));
         b->PaintSized(PET_POPUP, number, number);
       }},
      {"frame",
       [](Browser* b, const std::wstring& text, int) {
         int width = 0, height = 0;
         // "300x200" gives a 300 x 200 frame; text that does not read leaves 0 x 0, and no frame
         // is painted.
         swscanf(text.c_str(), L"%dx%d", &width, &height);
         b->PaintSized(PET_VIEW, width, height);
       }},
      {"cursor",
       [](Browser* b, const std::wstring&, int number) {
         if (auto render = b->client()->GetRenderHandler()) {
           Log(b->Name() + " OnCursorChange " + std::to_string(number));
           // The handle is always the arrow-with-hand cursor; only the type comes from `number`.
           render->OnCursorChange(b, LoadCursorW(nullptr, IDC_HAND),
                                  static_cast<cef_cursor_type_t>(number), CefCursorInfo());
         }
       }},
      {"geometry",
       [](Browser* b, const std::wstring&, int) {
         auto render = b->client()->GetRenderHandler();
         if (!render) return;
         CefRect root, view;
         bool has_root = render->GetRootScreenRect(b, root);
         bool has_view = render->GetViewRect(b, view);
         int x = 0, y = 0;
         bool has_point = render->GetScreenPoint(b, 5, 5, x, y);
         Log(b->Name() + " geometry root=" + std::to_string(has_root) + " " +
             std::to_string(root.width) + "x" + std::to_string(root.height) +
             " view=" + std::to_string(has_view) + " " + std::to_string(view.width) + "x" +
             std::to_string(view.height) + " point=" + std::to_string(has_point));
       }},
      {"focus",
       [](Browser* b, const std::wstring&, int number) {
         CefRefPtr<ProcessMessage> message = Message("FocusedNodeChanged");
         message->GetArgumentList()->SetBool(0, number != 0);
         // Handed to the client as if the renderer had sent it, without the script thread.
         bool handled = b->client()->OnProcessMessageReceived(b, PID_RENDERER, message);
         Log(b->Name() + " OnProcessMessageReceived " + message->Describe() + " -> " +
             std::to_string(handled));
       }},
      {"call_cpp",
       [](Browser* b, const std::wstring& text, int number) {
         CefRefPtr<ProcessMessage> message = Message("CallCppFunction");
         size_t bar = text.find(L'|');
         message->GetArgumentList()->SetString(0, text.substr(0, bar));
         message->GetArgumentList()->SetString(
             1, bar == std::wstring::npos ? std::wstring(L"{}") : text.substr(bar + 1));
         message->GetArgumentList()->SetInt(2, number);
         bool handled = b->client()->OnProcessMessageReceived(b, PID_RENDERER, message);
         Log(b->Name() + " OnProcessMessageReceived " + message->Describe() + " -> " +
             std::to_string(handled));
       }},
      {"execute_cpp_callback",
       [](Browser* b, const std::wstring& text, int number) {
         CefRefPtr<ProcessMessage> message = Message("ExecuteCppCallback");
         message->GetArgumentList()->SetString(0, text);
         message->GetArgumentList()->SetInt(1, number);
         bool handled = b->client()->OnProcessMessageReceived(b, PID_RENDERER, message);
         Log(b->Name() + " OnProcessMessageReceived " + message->Describe() + " -> " +
             std::to_string(handled));
       }},
      {"render_terminated",
       [](Browser* b, const std::wstring&, int number) {
         if (auto requests = b->client()->GetRequestHandler()) {
           Log(b->Name() + " OnRenderProcessTerminated " + std::to_string(number));
           requests->OnRenderProcessTerminated(b, static_cast<cef_termination_status_t>(number));
         }
       }},
      {"context_menu",
       [](Browser* b, const std::wstring&, int) {
         if (auto menus = b->client()->GetContextMenuHandler()) {
           CefRefPtr<MenuModel> model(new MenuModel(3));
           menus->OnBeforeContextMenu(b, b->frame(), new ContextMenuParams(), model);
           // The count after the handler has edited the menu.
           Log(b->Name() + " OnBeforeContextMenu items left " +
               std::to_string(model->GetCount()));
         }
       }},
      {"context_menu_command",
       [](Browser* b, const std::wstring&, int number) {
         if (auto menus = b->client()->GetContextMenuHandler()) {
           bool handled =
               menus->OnContextMenuCommand(b, b->frame(), new ContextMenuParams(), number, 0);
           Log(b->Name() + " OnContextMenuCommand " + std::to_string(number) + " -> " +
               std::to_string(handled));
         }
       }},
      {"before_browse",
       [](Browser* b, const std::wstring& text, int) {
         if (auto requests = b->client()->GetRequestHandler()) {
           bool cancel = requests->OnBeforeBrowse(b, b->frame(), new Request(text), false);
           Log(b->Name() + " OnBeforeBrowse " + Utf8(text) + " -> " + std::to_string(cancel));
         }
       }},
      {"protocol",
       [](Browser* b, const std::wstring& text, int) {
         if (auto requests = b->client()->GetRequestHandler()) {
           bool allow = false;
           requests->OnProtocolExecution(b, text, allow);
           Log(b->Name() + " OnProtocolExecution " + Utf8(text) + " allow=" +
               std::to_string(allow));
         }
       }},
      {"resource_load",
       [](Browser* b, const std::wstring& text, int) {
         CefRefPtr<Browser> self(b);
         // Asked on the I/O thread, as in a load.
         PostToIo([self, text] {
           if (auto requests = self->client()->GetRequestHandler()) {
             cef_return_value_t answer = requests->OnBeforeResourceLoad(
                 self, self->frame(), new Request(text), new LoggingCallback("resource"));
             Log(self->Name() + " OnBeforeResourceLoad " + Utf8(text) + " -> " +
                 std::to_string(answer));
           }
         });
       }},
      {"quota",
       [](Browser* b, const std::wstring& text, int number) {
         CefRefPtr<Browser> self(b);
         PostToIo([self, number] {
           if (auto requests = self->client()->GetRequestHandler()) {
             // Negative numbers become large unsigned sizes.
             bool answered = requests->OnQuotaRequest(self, L"http://origin/",
                                                      static_cast<unsigned>(number),
                                                      new LoggingCallback("quota"));
             Log(self->Name() + " OnQuotaRequest " + std::to_string(unsigned(number)) + " -> " +
                 std::to_string(answered));
           }
         });
       }},
      {"download",
       [](Browser* b, const std::wstring& text, int) {
         if (auto downloads = b->client()->GetDownloadHandler()) {
           Log(b->Name() + " OnBeforeDownload " + Utf8(text));
           downloads->OnBeforeDownload(b, new DownloadItem(text), L"file.bin",
                                       new LoggingCallback("download"));
         }
       }},
      {"download_updated",
       [](Browser* b, const std::wstring& text, int) {
         if (auto downloads = b->client()->GetDownloadHandler()) {
           Log(b->Name() + " OnDownloadUpdated " + Utf8(text));
           downloads->OnDownloadUpdated(b, new DownloadItem(text),
                                        new LoggingCallback("download"));
         }
       }},
      {"file_dialog",
       [](Browser* b, const std::wstring& text, int) {
         if (auto dialogs = b->client()->GetDialogHandler()) {
           bool handled = dialogs->OnFileDialog(b, FILE_DIALOG_OPEN, text, L"", {}, 0,
                                                new LoggingCallback("file_dialog"));
           Log(b->Name() + " OnFileDialog -> " + std::to_string(handled));
         }
       }},
      {"js_dialog",
       [](Browser* b, const std::wstring& text, int number) {
         if (auto dialogs = b->client()->GetJSDialogHandler()) {
           bool suppress = false;
           bool handled = dialogs->OnJSDialog(b, L"http://origin/", L"en",
                                              static_cast<cef_jsdialog_type_t>(number), text, L"",
                                              new LoggingCallback("js_dialog"), suppress);
           Log(b->Name() + " OnJSDialog -> " + std::to_string(handled) +
               " suppress=" + std::to_string(suppress));
         }
       }},
      {"engine_exit", [](Browser*, const std::wstring&, int) { EngineKill(); }},
      {"console",
       [](Browser* b, const std::wstring& text, int) {
         if (auto display = b->client()->GetDisplayHandler()) {
           bool handled = display->OnConsoleMessage(b, text, L"http://origin/", 1);
           Log(b->Name() + " OnConsoleMessage -> " + std::to_string(handled));
         }
       }},
  };
  return events;
}

}  // namespace

void CreateBrowser(const CefWindowInfo& window_info, CefRefPtr<CefClient> client,
                   const std::wstring& url) {
  MakeBrowser(window_info, client, url);
}

namespace {

CefRefPtr<Browser> MakeBrowser(const CefWindowInfo& window_info, CefRefPtr<CefClient> client,
                               const std::wstring& url) {
  // The vector's reference and the count are in place before the browser is created, so callbacks
  // during creation can find it.
  CefRefPtr<Browser> browser(new Browser(g_next_browser_id++, window_info, client));
  g_browsers.push_back(browser);
  ++g_browser_count;
  Log(browser->Name() + " created windowless=" +
      std::to_string(window_info.windowless_rendering_enabled) + " url=" + Utf8(url));
  // Its page's work, and what it starts, runs in its own lane from here.
  ScopedLane lane(browser->GetIdentifier());
  browser->Created(url);
  // The render side hears of the browser after OnAfterCreated.
  RenderSideBrowserCreated(browser);
  // An empty address starts no load.
  if (!url.empty()) browser->Load(url);
  return browser;
}

}  // namespace

int CloseAllBrowsers() {
  // A copy, because each Close erases itself from g_browsers.
  std::vector<CefRefPtr<Browser>> open = g_browsers;
  for (const CefRefPtr<Browser>& browser : open) browser->Close();
  return static_cast<int>(open.size());
}

bool PaintAnimatedBrowsers() {
  std::vector<CefRefPtr<Browser>> shown = g_browsers;
  bool any = false;
  for (const CefRefPtr<Browser>& browser : shown) {
    if (!browser->animated()) continue;
    any = true;
    browser->Paint();
  }
  // False when no browser animates, e.g. all hidden or all engine pages.
  return any;
}

bool RaiseEvent(int browser_id, const std::string& event, const std::wstring& text, int number) {
  auto raiser = Events().find(event);
  CefRefPtr<Browser> browser = FindBrowser(browser_id);
  // An unknown event, no such browser or one closing gives false, and nothing runs.
  if (raiser == Events().end() || !browser || browser->closing()) return false;
  raiser->second(browser.get(), text, number);
  return true;
}

// Read from the atomic, so any thread can call it.
int BrowserCount() { return g_browser_count; }

}  // namespace standin
