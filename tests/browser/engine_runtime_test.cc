// The stand-in browser runtime driving a real headless engine (started for
// this program by with_chromium.sh): real pages load, paint, follow clicks
// and open pop-ups; bad pages and the engine's death are reported, never
// fatal. Pages are local files beside this test's source.

#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/file/path_util.h"
#include "browser/browser_test_support.h"
#include "browser/cef_manager.h"
#include "browser/loopback_socket.h"
#include "browser/process_messages.h"
#include "browser/runtime/cef_client.h"
#include "browser/runtime/cef_runtime.h"
#include "browser/recording_handlers.h"
#include "testing/cef_runtime/standin_api.h"
#include "testing/cef_runtime/standin_runtime.h"

namespace {

using browser_test::Contains;
using browser_test::CountStarting;
using browser_test::InOrder;
using browser_test::PumpUntil;
using browser_test::ReadLog;
using browser_test::StandinEntry;

std::wstring Beside(const std::wstring& name) { return base::GetModuleDirectory() + name; }
std::wstring LogPath() { return Beside(L"cef\\standin.log"); }

// The engine runs natively, so it reads the pages by their host path.
std::string Page(const char* name) { return std::string("file://") + QUORVEL_ENGINE_PAGES "/" + name; }

// Records the events as text, and keeps the last frame. Its dialog handler
// answers nothing itself, as the launcher's.
class PageClient : public CefClient,
                   public browser_test::RecordingHandlers,
                   public CefRenderHandler,
                   public CefRequestHandler,
                   public CefJSDialogHandler {
 public:
  CefRefPtr<CefJSDialogHandler> GetJSDialogHandler() override { return this; }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefRenderHandler> GetRenderHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }

  // As the launcher's client: a pop-up never opens a window; its address
  // is loaded into this browser when the launcher allows it (here: when it
  // says "allowed"). One whose address says "made" is let open.
  bool OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                     const CefString& target_url, const CefString& name,
                     cef_window_open_disposition_t disposition, bool gesture,
                     const CefPopupFeatures& features, CefWindowInfo& info,
                     CefRefPtr<CefClient>& client, CefBrowserSettings& settings,
                     bool* no_script_access) override {
    RecordingHandlers::OnBeforePopup(browser, frame, target_url, name, disposition, gesture,
                                     features, info, client, settings, no_script_access);
    if (target_url.ToString().find("allowed") != std::string::npos) {
      browser->GetMainFrame()->LoadURL(target_url);
    }
    return target_url.ToString().find("/made") == std::string::npos;
  }
  // Nothing is handed to the system.
  void OnProtocolExecution(CefRefPtr<CefBrowser>, const CefString& url, bool& allow) override {
    Record("protocol " + url.ToString() + (allow ? " allowed" : ""));
  }

  // Addresses with "blocked" in them are refused.
  bool OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                      CefRefPtr<CefRequest> request, bool is_redirect) override {
    std::string url = request->GetURL().ToString();
    Record("browse " + url + (is_redirect ? " redirect" : "") +
           (frame && !frame->IsMain() ? " subframe" : ""));
    return url.find("blocked") != std::string::npos;
  }

  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override {
    std::lock_guard<standin::SlimMutex> hold(lock_);
    browser_ = browser;
  }
  void OnBeforeClose(CefRefPtr<CefBrowser>) override { Record("closed"); }
  bool GetViewRect(CefRefPtr<CefBrowser>, CefRect& rect) override {
    std::lock_guard<standin::SlimMutex> hold(lock_);
    rect = CefRect(0, 0, view_.cx, view_.cy);
    return true;
  }
  void OnPaint(CefRefPtr<CefBrowser>, cef_paint_element_type_t type, const RectList&,
               const void* buffer, int width, int height) override {
    if (type != PET_VIEW) return;
    auto* pixels = static_cast<const uint32_t*>(buffer);
    std::lock_guard<standin::SlimMutex> hold(lock_);
    frame_.assign(pixels, pixels + size_t(width) * height);
    frame_size_ = {width, height};
  }

  void SetView(int width, int height) {
    std::lock_guard<standin::SlimMutex> hold(lock_);
    view_ = {width, height};
  }
  // The last frame's pixel (premultiplied BGRA), 1 outside of it.
  uint32_t Pixel(int x, int y) {
    std::lock_guard<standin::SlimMutex> hold(lock_);
    if (x < 0 || y < 0 || x >= frame_size_.cx || y >= frame_size_.cy) return 1;
    return frame_[size_t(y) * frame_size_.cx + x];
  }
  SIZE FrameSize() {
    std::lock_guard<standin::SlimMutex> hold(lock_);
    return frame_size_;
  }
  CefRefPtr<CefBrowser> browser() {
    std::lock_guard<standin::SlimMutex> hold(lock_);
    return browser_;
  }

 private:
  standin::SlimMutex lock_;
  CefRefPtr<CefBrowser> browser_;
  SIZE view_ = {160, 120};
  std::vector<uint32_t> frame_;
  SIZE frame_size_ = {};
  CEF_IMPLEMENT_REFCOUNTING(PageClient);
};

// A page server of the test's own on 127.0.0.1: it answers each request with
// `page`, or, with an empty page, takes the request and never answers. Once
// armed, it holds the next request for "/hold..." until released.
class PageServer {
 public:
  explicit PageServer(std::string page) : page_(std::move(page)) {
    if (listener_.port() != 0) thread_ = std::thread([this] { Serve(); });
  }
  ~PageServer() {
    stop_ = true;
    Release();
    if (thread_.joinable()) thread_.join();
    for (std::thread& t : peers_) t.join();
  }
  std::string Url(const char* path) const {
    return "http://127.0.0.1:" + std::to_string(listener_.port()) + path;
  }
  int requests() const { return requests_; }
  void HoldNext() {
    std::lock_guard<std::mutex> hold(hold_lock_);
    hold_armed_ = true;
    holding_ = false;
  }
  bool holding() {
    std::lock_guard<std::mutex> hold(hold_lock_);
    return holding_;
  }
  void Release() {
    std::lock_guard<std::mutex> hold(hold_lock_);
    holding_ = false;
    released_.notify_all();
  }
  // The paths asked for, in the order they came.
  std::vector<std::string> paths() {
    std::lock_guard<std::mutex> hold(paths_lock_);
    return paths_;
  }
  // The same but for the engine's own look for an icon.
  std::vector<std::string> PagesAsked() {
    std::vector<std::string> asked = paths();
    asked.erase(std::remove(asked.begin(), asked.end(), "/favicon.ico"), asked.end());
    return asked;
  }

 private:
  // Under Wine, closing a socket does not end a waiting accept() or recv():
  // every wait is a short select that looks at the stop flag.
  bool Readable(SOCKET s) {
    while (!stop_) {
      fd_set ready;
      FD_ZERO(&ready);
      FD_SET(s, &ready);
      timeval slice = {0, 100 * 1000};
      if (select(0, &ready, nullptr, nullptr, &slice) == 1) return true;
    }
    return false;
  }
  void Serve() {
    while (Readable(listener_.get())) {
      SOCKET peer = accept(listener_.get(), nullptr, nullptr);
      if (peer == INVALID_SOCKET) return;
      // The engine may open a connection it sends nothing on yet.
      peers_.emplace_back([this, peer] {
        Answer(peer);
        closesocket(peer);
      });
    }
  }
  void Answer(SOCKET peer) {
    char request[4096];
    int got = Readable(peer) ? recv(peer, request, sizeof(request), 0) : 0;
    if (got <= 0) return;
    std::string path;
    {
      // "GET /path HTTP/1.1"
      std::string line(request, static_cast<size_t>(got));
      size_t from = line.find(' ') + 1, to = line.find(' ', from);
      path = from > 0 && to != std::string::npos ? line.substr(from, to - from) : line;
      std::lock_guard<std::mutex> hold(paths_lock_);
      paths_.push_back(path);
    }
    ++requests_;
    if (path.compare(0, 5, "/hold") == 0) {
      std::unique_lock<std::mutex> hold(hold_lock_);
      if (hold_armed_) {
        hold_armed_ = false;
        holding_ = true;
        released_.wait(hold, [this] { return !holding_ || stop_; });
      }
    }
    if (page_.empty()) {
      Readable(peer);  // held open, never answered
      return;
    }
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                       "Access-Control-Allow-Origin: *\r\nContent-Length: " +
                       std::to_string(page_.size()) + "\r\nConnection: close\r\n\r\n";
    send(peer, head.data(), static_cast<int>(head.size()), 0);
    for (size_t at = 0; at < page_.size() && !stop_;) {
      int n = send(peer, page_.data() + at,
                   static_cast<int>(std::min<size_t>(page_.size() - at, 1 << 20)), 0);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    shutdown(peer, SD_SEND);
  }

  std::string page_;
  browser_test::LoopbackSocket listener_{true};
  std::vector<std::thread> peers_;  // the serving thread's own
  std::atomic<int> requests_{0};
  std::mutex paths_lock_;
  std::vector<std::string> paths_;
  std::mutex hold_lock_;
  std::condition_variable released_;
  bool hold_armed_ = false;
  bool holding_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class EngineTest : public testing::Test {
 protected:
  void SetUp() override {
    char folder[MAX_PATH];
    if (!GetEnvironmentVariableA("QUORVEL_STANDIN_ENGINE", folder, sizeof(folder))) {
      GTEST_SKIP() << "no engine: run through with_chromium.sh";
    }
    DeleteFileW(LogPath().c_str());
    ASSERT_TRUE(comp::PrependCefFolderToPath());
    ASSERT_TRUE(CefRuntimeLoaded());
    CefSettings settings;
    ASSERT_TRUE(manager()->Initialize(Beside(L"cef_temp\\"), settings));
    engine_up_ = StandinEntry<quorvel_standin_engine_up_fn>("quorvel_standin_engine_up");
    ASSERT_TRUE(engine_up_ && engine_up_()) << "the engine of " << folder << " did not answer";
  }
  void TearDown() override {
    if (client_ && client_->browser()) {
      client_->browser()->GetHost()->CloseBrowser(true);
      EXPECT_TRUE(client_->WaitFor("closed"));
    }
    cef_shutdown();
    manager()->initialized = false;
    EXPECT_TRUE(PumpUntil([] { return browser_test::ProbePopups() == 0; }));
  }

  comp::CefManager* manager() { return comp::CefManager::GetInstance(); }

  // A shown off-screen browser on `url`, once it is there.
  bool Create(const std::string& url) {
    client_ = new PageClient();
    CefWindowInfo info;
    info.SetAsWindowless(nullptr, true);
    return CefBrowserHost::CreateBrowser(info, client_, CefString(url), CefBrowserSettings()) &&
           PumpUntil([&] { return client_->browser() != nullptr; });
  }
  // The same, once its page has finished loading.
  bool Open(const std::string& url) {
    return Create(url) && PumpUntil([&] { return Contains(client_->Events(), "loading 0"); });
  }
  void Click(int x, int y) {
    CefMouseEvent at;
    at.x = x;
    at.y = y;
    CefRefPtr<CefBrowserHost> host = client_->browser()->GetHost();
    host->SendMouseClickEvent(at, MBT_LEFT, false, 1);
    host->SendMouseClickEvent(at, MBT_LEFT, true, 1);
  }
  void Move(int x, int y) {
    CefMouseEvent at;
    at.x = x;
    at.y = y;
    client_->browser()->GetHost()->SendMouseMoveEvent(at, false);
  }
  // Moves the pointer to (x, y) every 100 ms until the page's title says
  // that it got there: a frame of another origin takes input only once the
  // engine has placed it, which can be well after its load.
  bool PointAt(int x, int y, const std::string& title) {
    ULONGLONG moved = 0;
    return PumpUntil([&] {
      if (Contains(client_->Events(), title)) return true;
      if (GetTickCount64() - moved >= 100) {
        Move(x, y);
        moved = GetTickCount64();
      }
      return false;
    });
  }
  bool WaitForPixel(int x, int y, uint32_t pixel) {
    return PumpUntil([&] { return client_->Pixel(x, y) == pixel; });
  }
  void ClickSchemes(const std::string& page, bool subframe);

  quorvel_standin_engine_up_fn engine_up_ = nullptr;
  CefRefPtr<PageClient> client_;
};

TEST_F(EngineTest, RealPagesLoadPaintFollowClicksAndResize) {
  ASSERT_TRUE(Open(Page("link_page.html"))) << testing::PrintToString(client_->Events());
  EXPECT_TRUE(InOrder(client_->Events(), {"loading 1", "address " + Page("link_page.html"),
                                          "start", "end 200", "loading 0"}));
  ASSERT_TRUE(client_->WaitFor("title Link page"));
  // The page's own background, opaque.
  ASSERT_TRUE(WaitForPixel(80, 60, 0xffc81e1e)) << std::hex << client_->Pixel(80, 60);
  EXPECT_EQ(160, client_->FrameSize().cx);
  EXPECT_EQ(120, client_->FrameSize().cy);

  // A click on the link inside the page.
  size_t before = client_->Events().size();
  Click(80, 60);
  ASSERT_TRUE(client_->WaitFor("title Plain page"));
  ASSERT_TRUE(PumpUntil([&] { return client_->Events().back() == "loading 0"; }));
  std::vector<std::string> events = client_->Events();
  std::vector<std::string> after(events.begin() + before, events.end());
  EXPECT_TRUE(InOrder(after, {"loading 1", "address " + Page("plain_page.html"), "start", "end 200",
                              "loading 0"}));
  // Its box, and no background where the page paints none.
  ASSERT_TRUE(WaitForPixel(10, 10, 0xff1ec832)) << std::hex << client_->Pixel(10, 10);
  EXPECT_EQ(0u, client_->Pixel(150, 110) >> 24);

  // Every resize reaches the engine's view.
  client_->SetView(200, 90);
  client_->browser()->GetHost()->WasResized();
  EXPECT_TRUE(PumpUntil([&] {
    SIZE size = client_->FrameSize();
    return size.cx == 200 && size.cy == 90;
  }));
}

TEST_F(EngineTest, BadPagesAreReportedAndThePageLivesOn) {
  ASSERT_TRUE(Open(Page("hostile_page.html"))) << testing::PrintToString(client_->Events());
  // The page's script threw; the page is still there.
  EXPECT_TRUE(browser_test::WaitForLine(
      LogPath(), "browser " + std::to_string(client_->browser()->GetIdentifier()) +
                     " engine: page script threw: Uncaught Error: thrown on purpose"));
  ASSERT_TRUE(WaitForPixel(80, 60, 0xff1e32c8));

  // A window the page opens is reported and closed; the page stays.
  Click(80, 60);
  ASSERT_TRUE(client_->WaitFor("popup " + Page("plain_page.html")));
  auto count = StandinEntry<quorvel_standin_browser_count_fn>("quorvel_standin_browser_count");
  EXPECT_EQ(1, count());
  EXPECT_FALSE(Contains(client_->Events(), "address " + Page("plain_page.html")));

  // An address that does not resolve.
  client_->browser()->GetMainFrame()->LoadURL(L"http://unreachable.invalid/");
  EXPECT_TRUE(client_->WaitFor("error -105 http://unreachable.invalid/"));
  EXPECT_TRUE(client_->WaitFor("loading 0"));
}

TEST_F(EngineTest, ATitleThePageSetsAfterItsLoadReachesTheClient) {
  ASSERT_TRUE(Open(Page("navigation_page.html"))) << testing::PrintToString(client_->Events());
  ASSERT_TRUE(client_->WaitFor("title Retitled after load"));
  // The page's load end and its late title travel apart: either may come
  // first, but the late title is the last one the client hears.
  std::vector<std::string> events = client_->Events();
  std::string last_title;
  for (const std::string& event : events) {
    if (event.compare(0, 6, "title ") == 0) last_title = event;
  }
  EXPECT_EQ("title Retitled after load", last_title) << testing::PrintToString(events);
  EXPECT_TRUE(InOrder(events, {"start", "title Retitled after load"}));
}

TEST_F(EngineTest, NavigationsThePageStartsAskTheLauncherWhichMayCancelThem) {
  const std::string page = Page("navigation_page.html");
  const std::string plain = Page("plain_page.html");
  ASSERT_TRUE(Open(page)) << testing::PrintToString(client_->Events());
  ASSERT_TRUE(WaitForPixel(150, 110, 0xffc81e1e));
  // The browser's own load was asked about once, before it was sent.
  std::vector<std::string> events = client_->Events();
  EXPECT_EQ(1, std::count(events.begin(), events.end(), "browse " + page));

  // A link the launcher refuses: the page stays.
  Click(40, 60);
  ASSERT_TRUE(client_->WaitFor("browse " + plain + "?blocked"));
  // The page's script navigates: allowed, the new page loads.
  Click(120, 60);
  ASSERT_TRUE(client_->WaitFor("title Plain page"));
  ASSERT_TRUE(PumpUntil([&] { return client_->Events().back() == "loading 0"; }));
  events = client_->Events();
  EXPECT_TRUE(InOrder(events, {"browse " + plain + "?blocked", "browse " + plain,
                               "address " + plain, "start", "end 200", "loading 0"}))
      << testing::PrintToString(events);
  EXPECT_FALSE(Contains(events, "address " + plain + "?blocked"));
  for (const std::string& event : events) EXPECT_NE(0u, event.compare(0, 6, "error ")) << event;
  EXPECT_TRUE(WaitForPixel(10, 10, 0xff1ec832));
}

TEST_F(EngineTest, APageKeepsPaintingWhenAnotherBrowserOpens) {
  ASSERT_TRUE(Open(Page("navigation_page.html"))) << testing::PrintToString(client_->Events());
  ASSERT_TRUE(WaitForPixel(150, 110, 0xffc81e1e));
  // As the launcher's main view and its tools view.
  CefRefPtr<PageClient> other = new PageClient();
  CefWindowInfo info;
  info.SetAsWindowless(nullptr, true);
  ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, other, CefString(Page("plain_page.html")),
                                            CefBrowserSettings()));
  ASSERT_TRUE(other->WaitFor("end 200"));
  // The first page still paints what the mouse does to it.
  Move(120, 60);
  EXPECT_TRUE(WaitForPixel(150, 110, 0xff1e64c8)) << std::hex << client_->Pixel(150, 110);
  other->browser()->GetHost()->CloseBrowser(true);
  EXPECT_TRUE(other->WaitFor("closed"));
}

// A frame of several MiB reaches the view whole.
TEST_F(EngineTest, AFrameOfSeveralMegabytesArrivesWhole) {
  ASSERT_TRUE(Open(Page("noise_page.html"))) << testing::PrintToString(client_->Events());
  client_->SetView(1600, 1000);
  client_->browser()->GetHost()->WasResized();
  EXPECT_TRUE(PumpUntil([&] {
    SIZE size = client_->FrameSize();
    return size.cx == 1600 && size.cy == 1000 && client_->Pixel(5, 5) == 0xff2040c8u &&
           client_->Pixel(1595, 995) == 0xffc84020u;
  })) << std::hex << client_->Pixel(5, 5) << " " << client_->Pixel(1595, 995);
  // The engine still answers.
  client_->browser()->GetMainFrame()->LoadURL(CefString(Page("plain_page.html")));
  EXPECT_TRUE(client_->WaitFor("title Plain page"));
}

// A screenshot the engine is slow to send never takes the view back past a
// newer frame of the cast.
TEST_F(EngineTest, ASlowScreenshotNeverTakesTheViewBack) {
  auto configure = StandinEntry<quorvel_standin_configure_fn>("quorvel_standin_configure");
  ASSERT_TRUE(configure);
  configure("slow_screenshots");
  std::shared_ptr<void> reset(nullptr, [configure](void*) { configure(nullptr); });
  ASSERT_TRUE(Open(Page("noise_page.html"))) << testing::PrintToString(client_->Events());
  const std::string mine = "browser " + std::to_string(client_->browser()->GetIdentifier()) + " ";
  const std::string screenshot = mine + "engine: a 1600x1000 screenshot ";
  // The resize's screenshot is taken; then a press turns the corner green.
  client_->SetView(1600, 1000);
  client_->browser()->GetHost()->WasResized();
  ASSERT_TRUE(browser_test::WaitForLine(LogPath(), screenshot + "held"));
  Click(800, 500);
  ASSERT_TRUE(client_->WaitFor("title Noise page pressed"));
  ASSERT_TRUE(PumpUntil([&] {
    std::vector<std::string> log = ReadLog(LogPath());
    return Contains(log, screenshot + "shown") || Contains(log, screenshot + "overtaken by the cast");
  }));
  bool green = PumpUntil([&] {
    SIZE size = client_->FrameSize();
    return size.cx == 1600 && size.cy == 1000 && client_->Pixel(1595, 995) == 0xff20c840u;
  });
  // What the stand-in said of this browser (its frames, its screenshots)
  // tells a lost frame from a dropped one.
  std::string said;
  for (const std::string& line : ReadLog(LogPath())) {
    if (line.compare(0, mine.size(), mine) == 0) said += "\n  " + line;
  }
  EXPECT_TRUE(green) << std::hex << client_->Pixel(1595, 995) << "; the stand-in's log:" << said;
}

// A page whose server never answers stays loading without holding anything
// up; a 50 MB page loads and shows; the view goes on to other pages.
TEST_F(EngineTest, APageThatNeverLoadsAndAFiftyMegabytePageHoldNothingUp) {
  PageServer silent("");
  std::string huge = "<html><head><title>Huge page</title></head>"
                     "<body style=\"margin:0;background:#c81e1e\"><!--";
  huge.append(50u << 20, 'x');
  huge += "--></body></html>";
  PageServer big(huge);

  ASSERT_TRUE(Open(Page("plain_page.html"))) << testing::PrintToString(client_->Events());
  client_->browser()->GetMainFrame()->LoadURL(CefString(silent.Url("/never")));
  ASSERT_TRUE(PumpUntil([&] { return silent.requests() > 0; }))
      << silent.Url("/never") << " " << testing::PrintToString(client_->Events());
  // Still loading; this thread keeps running meanwhile.
  EXPECT_EQ("loading 1", client_->Events().back()) << testing::PrintToString(client_->Events());

  client_->browser()->GetMainFrame()->LoadURL(CefString(big.Url("/huge")));
  ASSERT_TRUE(client_->WaitFor("title Huge page")) << testing::PrintToString(client_->Events());
  EXPECT_TRUE(WaitForPixel(10, 10, 0xffc81e1e)) << std::hex << client_->Pixel(10, 10);
  EXPECT_TRUE(PumpUntil([&] { return client_->Events().back() == "loading 0"; }));

  client_->browser()->GetMainFrame()->LoadURL(CefString(Page("plain_page.html")));
  EXPECT_TRUE(client_->WaitFor("title Plain page"));
}

// Dialogs a page opens while it loads are suppressed: the page goes on with
// their "no" answers and its load ends.
TEST_F(EngineTest, DialogsAtLoadAreSuppressedAndTheLoadEnds) {
  ASSERT_TRUE(Open(Page("dialog_page.html"))) << testing::PrintToString(client_->Events());
  EXPECT_TRUE(InOrder(client_->Events(), {"start", "end 200", "loading 0"}));
  EXPECT_TRUE(client_->WaitFor("title Dialogs answered ,false,"));
  EXPECT_TRUE(WaitForPixel(80, 60, 0xffc81e1e)) << std::hex << client_->Pixel(80, 60);
}

// A 70 MB binding call is more than the link takes: that message alone is
// dropped, the page and the engine go on.
TEST_F(EngineTest, AnOversizedMessageIsDroppedAlone) {
  ASSERT_TRUE(Open(Page("oversized_page.html"))) << testing::PrintToString(client_->Events());
  EXPECT_TRUE(PumpUntil([] {
    for (const std::string& line : ReadLog(LogPath())) {
      if (line.rfind("engine: a message over 64 MiB dropped: {\"method\":\"Runtime.bindingCalled\"",
                     0) == 0) {
        return true;
      }
    }
    return false;
  }));
  EXPECT_TRUE(engine_up_());
  EXPECT_TRUE(WaitForPixel(80, 60, 0xff1e32c8)) << std::hex << client_->Pixel(80, 60);
  client_->browser()->GetMainFrame()->LoadURL(CefString(Page("plain_page.html")));
  EXPECT_TRUE(client_->WaitFor("title Plain page"));
  EXPECT_TRUE(engine_up_());
}

// A file of the host by its Unix path, as lines joined again.
std::string HostText(const std::string& unix_path) {
  std::string path = "Z:" + unix_path;
  std::replace(path.begin(), path.end(), '/', '\\');
  std::string text;
  for (const std::string& line : ReadLog(std::wstring(path.begin(), path.end()))) text += line + "\n";
  return text;
}

// What the engine handed to the host's programs (xdg-open and the like),
// as their stand-ins in its folder noted it: empty when nothing.
std::string HandedToTheHost() {
  char folder[MAX_PATH] = {};
  if (!GetEnvironmentVariableA("QUORVEL_STANDIN_ENGINE", folder, sizeof(folder))) return "";
  return HostText(std::string(folder) + "/handed");
}

// Waits until the engine closed `count` windows the page of `browser`
// opened: the page's window.open returns only then.
bool PopupsClosed(CefRefPtr<CefBrowser> browser, int count) {
  const std::string closed =
      "browser " + std::to_string(browser->GetIdentifier()) + " engine: pop-up closed";
  return PumpUntil([&] { return CountStarting(ReadLog(LogPath()), closed) >= count; });
}

// The client's events of one kind (those starting with `kind`), in order.
std::vector<std::string> EventsOf(const CefRefPtr<PageClient>& client, const char* kind) {
  std::vector<std::string> found;
  for (const std::string& event : client->Events()) {
    if (event.rfind(kind, 0) == 0) found.push_back(event);
  }
  return found;
}
// The windows the launcher was asked about; the addresses shown.
std::vector<std::string> Popups(const CefRefPtr<PageClient>& client) {
  return EventsOf(client, "popup ");
}
std::vector<std::string> Addresses(const CefRefPtr<PageClient>& client) {
  return EventsOf(client, "address ");
}

// A window a page opens waits for the launcher before its address is asked
// for: a refused one never reaches the server, an allowed one loads in the
// browser, a blank one is closed; every one of them goes.
TEST_F(EngineTest, PopUpsWaitForTheLauncherBeforeTheirAddressIsRequested) {
  PageServer server("<html><head><title>Served</title></head><body></body></html>");
  const std::string base = server.Url("");
  ASSERT_TRUE(Open(Page("popup_page.html") + "?base=" + base))
      << testing::PrintToString(client_->Events());
  ASSERT_TRUE(WaitForPixel(80, 60, 0xff1e32c8)) << std::hex << client_->Pixel(80, 60);
  const std::string kOpened[] = {base + "/open?blocked", base + "/link?blocked", "",
                                 base + "/open?allowed"};
  for (int i = 0; i < 4; ++i) {
    Click(20 + 40 * i, 60);
    ASSERT_TRUE(client_->WaitFor("popup " + kOpened[i])) << kOpened[i];
    ASSERT_TRUE(PopupsClosed(client_->browser(), i + 1)) << kOpened[i];
  }
  ASSERT_TRUE(client_->WaitFor("title Served")) << testing::PrintToString(client_->Events());
  EXPECT_TRUE(Contains(client_->Events(), "address " + base + "/open?allowed"));
  // Asked in order: the refused ones were decided before the allowed one.
  EXPECT_EQ(std::vector<std::string>{"/open?allowed"}, server.PagesAsked());
  auto count = StandinEntry<quorvel_standin_browser_count_fn>("quorvel_standin_browser_count");
  EXPECT_EQ(1, count());
}

// Addresses of other schemes go to the launcher's callbacks, by link,
// script or window, and nothing to the host's programs; the page stays.
// `page` shows the scheme page's four stripes, itself or in a frame.
void EngineTest::ClickSchemes(const std::string& page, bool subframe) {
  ASSERT_TRUE(Open(page)) << testing::PrintToString(client_->Events());
  ASSERT_TRUE(WaitForPixel(80, 60, 0xff1e32c8)) << std::hex << client_->Pixel(80, 60);
  const std::string frame = subframe ? " subframe" : "";
  const struct {
    int x;
    std::string url;
    bool window;
  } kCases[] = {
      {20, "mailto:link@example.com", false},
      {60, "quorvel-test:location", false},
      {100, "mailto:popup@example.com", true},
      {140, "quorvel-test:link", false},
  };
  for (const auto& each : kCases) {
    Click(each.x, 60);
    if (each.window) {
      EXPECT_TRUE(client_->WaitFor("popup " + each.url)) << each.url;
      EXPECT_TRUE(PopupsClosed(client_->browser(), 1));
    } else {
      EXPECT_TRUE(client_->WaitFor("protocol " + each.url)) << each.url;
      EXPECT_TRUE(InOrder(client_->Events(), {"browse " + each.url + frame, "protocol " + each.url}))
          << testing::PrintToString(client_->Events());
    }
  }
  // The page is still the one shown, and it still loads what it is asked.
  std::vector<std::string> events = client_->Events();
  for (const std::string& event : events) EXPECT_NE(0u, event.rfind("address mailto:", 0)) << event;
  client_->browser()->GetMainFrame()->LoadURL(CefString(Page("plain_page.html")));
  EXPECT_TRUE(client_->WaitFor("title Plain page"));
  EXPECT_EQ("", HandedToTheHost());
}

TEST_F(EngineTest, SchemesReachTheLauncherAndNothingTheHost) {
  ClickSchemes(Page("scheme_page.html"), false);
}

TEST_F(EngineTest, SchemesOfAFrameOfTheSameOriginReachTheLauncher) {
  ClickSchemes(Page("scheme_frame_page.html"), true);
}

// Navigations the page's own script cannot stop, of a frame of another
// origin and by one, still reach the launcher (the engine tells of them).
TEST_F(EngineTest, SchemeNavigationsAcrossOriginsReachTheLauncher) {
  PageServer server(
      "<!doctype html><html><body style='margin: 0; background: #1e32c8'>"
      "<button style='width: 100vw; height: 100vh; border: 0; background: none' "
      "onclick=\"top.location.href = 'quorvel-test:top'\"></button></body></html>");
  ASSERT_TRUE(Open(Page("scheme_frame_page.html") + "?src=" + server.Url("/button") +
                   "&next=quorvel-test:frame"))
      << testing::PrintToString(client_->Events());
  // The page sends its frame of another origin there.
  EXPECT_TRUE(client_->WaitFor("protocol quorvel-test:frame"));
  EXPECT_TRUE(InOrder(client_->Events(),
                      {"browse quorvel-test:frame subframe", "protocol quorvel-test:frame"}))
      << testing::PrintToString(client_->Events());
  // The frame sends the page there.
  ASSERT_TRUE(WaitForPixel(80, 60, 0xff1e32c8)) << std::hex << client_->Pixel(80, 60);
  Click(80, 60);
  EXPECT_TRUE(client_->WaitFor("protocol quorvel-test:top"));
  EXPECT_TRUE(InOrder(client_->Events(), {"browse quorvel-test:top", "protocol quorvel-test:top"}))
      << testing::PrintToString(client_->Events());
  EXPECT_EQ("", HandedToTheHost());
}

// Another site's frame runs in a process of its own.
TEST_F(EngineTest, SchemesOfAFrameOfAnotherOriginReachTheLauncher) {
  PageServer server(HostText(QUORVEL_ENGINE_PAGES "/scheme_page.html"));
  ClickSchemes(Page("scheme_frame_page.html") + "?src=" + server.Url("/scheme_page.html"), true);
}

// A page whose script never yields: the next load the launcher asks for
// still comes, and the browser still closes.
TEST_F(EngineTest, ALoopingPageGivesWayToTheNextLoadAndToTheClose) {
  ASSERT_TRUE(Open(Page("loop_page.html"))) << testing::PrintToString(client_->Events());
  client_->browser()->GetMainFrame()->LoadURL(CefString(Page("plain_page.html")));
  ASSERT_TRUE(client_->WaitFor("title Plain page")) << testing::PrintToString(client_->Events());
  EXPECT_TRUE(WaitForPixel(10, 10, 0xff1ec832)) << std::hex << client_->Pixel(10, 10);

  // Looping again, then closed.
  client_->browser()->GetMainFrame()->LoadURL(CefString(Page("loop_page.html")));
  ASSERT_TRUE(client_->WaitFor("title Loop page"));
  ASSERT_TRUE(PumpUntil([&] { return client_->Events().back() == "loading 0"; }));
  const std::string name = "browser " + std::to_string(client_->browser()->GetIdentifier());
  const ULONGLONG start = GetTickCount64();
  client_->browser()->GetHost()->CloseBrowser(true);
  ASSERT_TRUE(client_->WaitFor("closed"));
  cef_shutdown();
  manager()->initialized = false;
  std::printf("close with a looping page: %llu ms\n", GetTickCount64() - start);
  client_ = nullptr;
  EXPECT_TRUE(InOrder(ReadLog(LogPath()), {name + " OnBeforeClose", "cef_shutdown", "cef_shutdown done"}));
}

// A page that replaces its own address on every load gives way to the
// launcher's load. Each time, the page's script is held (a synchronous
// request the test's server holds) while the launcher's load is sent and
// answered by the engine; let go, the script starts the page's next
// navigation as the launcher's commits. That one is refused, the launcher
// is never asked about it, and the launcher's page stays.
TEST_F(EngineTest, TheLaunchersLoadWinsOverAPagesNavigationLoop) {
  PageServer server("<html></html>");
  const std::string loop = Page("replace_page.html");
  const std::string held_loop = loop + "?hold=" + server.Url("/hold");
  const std::string loop_browse = "browse " + loop + "?";
  auto looped = [&] { return CountStarting(client_->Events(), loop_browse); };
  ASSERT_TRUE(Create(held_loop));
  const std::string name = "browser " + std::to_string(client_->browser()->GetIdentifier());
  const std::string gives_way = name + " engine: the page's own navigation to " + loop + "?";
  for (int i = 0; i < 20; ++i) {
    const int before = looped();
    ASSERT_TRUE(PumpUntil([&] { return looped() >= before + 1 + i % 3; }));
    server.HoldNext();
    ASSERT_TRUE(PumpUntil([&] { return server.holding(); }));
    const int refused = CountStarting(ReadLog(LogPath()), gives_way);
    const std::string plain = Page("plain_page.html") + "?" + std::to_string(i);
    client_->browser()->GetMainFrame()->LoadURL(CefString(plain));
    ASSERT_TRUE(browser_test::WaitForLine(LogPath(),
                                          name + " engine: the navigation to " + plain + " answered"));
    const size_t asked = client_->Events().size();
    server.Release();
    // The page's next navigation: refused, or (wrongly) put to the launcher.
    auto loop_asked = [&] {
      std::vector<std::string> events = client_->Events();
      return CountStarting(std::vector<std::string>(events.begin() + asked, events.end()),
                           loop_browse) > 0;
    };
    ASSERT_TRUE(PumpUntil([&] {
      return loop_asked() || CountStarting(ReadLog(LogPath()), gives_way) > refused;
    }));
    EXPECT_FALSE(loop_asked()) << "the launcher was asked about the page's own navigation after "
                                  "its load "
                               << i;
    ASSERT_TRUE(client_->WaitFor("address " + plain)) << "the load " << i << " did not come";
    ASSERT_TRUE(PumpUntil([&] { return client_->Events().back() == "loading 0"; }))
        << "the loop went on after the load " << i << ": "
        << testing::PrintToString(Addresses(client_).back());
    EXPECT_EQ("address " + plain, Addresses(client_).back()) << i;
    client_->browser()->GetMainFrame()->LoadURL(CefString(held_loop));
  }
}

// A page that asks before it is left, once used (the engine asks only
// then): the launcher's reload of it still comes, as a windowless runtime
// leaves a page when its client does not answer the question itself.
TEST_F(EngineTest, APageThatAsksBeforeItIsLeftGivesWayToTheLaunchersReload) {
  const std::string page = Page("unload_page.html");
  ASSERT_TRUE(Open(page)) << testing::PrintToString(client_->Events());
  ASSERT_TRUE(WaitForPixel(80, 60, 0xffc81e1e)) << std::hex << client_->Pixel(80, 60);
  Click(80, 60);
  ASSERT_TRUE(client_->WaitFor("title Clicked"));
  const std::string name = "browser " + std::to_string(client_->browser()->GetIdentifier());
  auto ends = [&] { return CountStarting(client_->Events(), "end 200"); };
  const int ended = ends();
  client_->browser()->GetMainFrame()->LoadURL(CefString(page));
  EXPECT_TRUE(PumpUntil([&] { return ends() > ended; })) << testing::PrintToString(client_->Events());
  EXPECT_EQ(1, CountStarting(ReadLog(LogPath()), name + " OnBeforeUnloadDialog -> 0"));
}

// Windows a page asks for without a gesture are blocked by the engine and
// dropped: after three pages asked for one each, a click on a link opens
// the link's own address, once, and none of the addresses is requested.
TEST_F(EngineTest, BlockedWindowsAreDroppedAndAClickOpensItsOwnAddress) {
  PageServer server("<html><head><title>Served</title></head><body></body></html>");
  const std::string base = server.Url("");
  const std::string opener = Page("opener_page.html") + "?base=" + base + "&n=";
  ASSERT_TRUE(Open(opener + "1")) << testing::PrintToString(client_->Events());
  for (int n = 2; n <= 3; ++n) {
    const int ended = CountStarting(client_->Events(), "end 200");
    client_->browser()->GetMainFrame()->LoadURL(CefString(opener + std::to_string(n)));
    ASSERT_TRUE(PumpUntil([&] { return CountStarting(client_->Events(), "end 200") > ended; }));
  }
  ASSERT_TRUE(WaitForPixel(80, 60, 0xff1e32c8)) << std::hex << client_->Pixel(80, 60);
  Click(80, 60);
  ASSERT_TRUE(PopupsClosed(client_->browser(), 1));
  EXPECT_EQ(std::vector<std::string>{"popup " + base + "/link"}, Popups(client_));
  EXPECT_TRUE(server.PagesAsked().empty()) << testing::PrintToString(server.PagesAsked());
}

// A window the engine refuses is never asked about: after a click on each
// of two frames sandboxed without allow-popups (of another origin and of
// the page's), a click on a link is asked about the link, and no address
// is requested. Each frame is clicked once the pointer has reached it.
TEST_F(EngineTest, AWindowTheEngineRefusesIsNeverAskedAbout) {
  PageServer server("<html><head><title>Served</title></head><body></body></html>");
  const std::string base = server.Url("");
  ASSERT_TRUE(Open(Page("sandbox_page.html") + "?base=" + base))
      << testing::PrintToString(client_->Events());
  ASSERT_TRUE(client_->WaitFor("title ready"));
  ASSERT_TRUE(WaitForPixel(150, 60, 0xff1e32c8)) << std::hex << client_->Pixel(150, 60);
  const int kFrames[] = {25, 80};
  for (int i = 0; i < 2; ++i) {
    const std::string frame = std::to_string(i + 1);
    ASSERT_TRUE(PointAt(kFrames[i], 60, "title reached " + frame))
        << testing::PrintToString(client_->Events());
    Click(kFrames[i], 60);
    ASSERT_TRUE(client_->WaitFor("title tried " + frame + " null"))
        << "frame " << frame << ": " << testing::PrintToString(client_->Events());
    Click(140, 60);
    ASSERT_TRUE(PopupsClosed(client_->browser(), i + 1));
  }
  EXPECT_EQ(std::vector<std::string>(2, "popup " + base + "/link"), Popups(client_));
  EXPECT_TRUE(server.PagesAsked().empty()) << testing::PrintToString(server.PagesAsked());
}

// Windows asked for in quick succession are each asked about, in order,
// and the page's window.open returns for each: 20 quick clicks, by script
// and by link in turn. It returns null for a window the launcher refused,
// and a window for one it let open.
TEST_F(EngineTest, WindowsAskedForInQuickSuccessionAreEachAskedAboutInOrder) {
  PageServer server("<html><head><title>Served</title></head><body></body></html>");
  const std::string base = server.Url("");
  ASSERT_TRUE(Open(Page("windows_page.html") + "?base=" + base))
      << testing::PrintToString(client_->Events());
  ASSERT_TRUE(WaitForPixel(80, 60, 0xff1e32c8)) << std::hex << client_->Pixel(80, 60);
  std::vector<std::string> expected;
  for (int i = 1; i <= 10; ++i) {
    Click(40, 60);
    Click(120, 60);
    expected.push_back("popup " + base + (i % 3 ? "/script" : "/made") + std::to_string(i));
    expected.push_back("popup " + base + "/link" + std::to_string(i));
  }
  EXPECT_TRUE(PumpUntil([&] { return Popups(client_).size() >= expected.size(); }))
      << testing::PrintToString(Popups(client_));
  EXPECT_EQ(expected, Popups(client_));
  EXPECT_TRUE(client_->WaitFor(
      "title returned 10: null null object null null object null null object null"))
      << testing::PrintToString(client_->Events());
  EXPECT_TRUE(PopupsClosed(client_->browser(), 20));
  EXPECT_TRUE(server.PagesAsked().empty()) << testing::PrintToString(server.PagesAsked());
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A call into a page whose script never yields holds up that page alone:
// while it is still pending, another browser's load ends, the launcher's
// calls into that browser's page are answered and that page's own calls
// reach the launcher. Printed: each with the call pending and without,
// medians of 5.
TEST_F(EngineTest, ACallIntoALoopingPageHoldsUpNoOtherBrowser) {
  ASSERT_TRUE(Open(Page("spin_page.html"))) << testing::PrintToString(client_->Events());
  const std::string spinning = "browser " + std::to_string(client_->browser()->GetIdentifier());
  const std::string registered = "engine: page called register -> 1";
  ASSERT_TRUE(browser_test::WaitForLine(LogPath(), registered));
  // The other browser's pages come from another site, so that no engine
  // puts them in the looping page's process.
  PageServer server(HostText(QUORVEL_ENGINE_PAGES "/answer_page.html"));
  CefRefPtr<PageClient> other = new PageClient();
  CefWindowInfo info;
  info.SetAsWindowless(nullptr, true);
  ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, other, CefString(server.Url("/0")),
                                            CefBrowserSettings()));
  ASSERT_TRUE(other->WaitFor("end 200"));
  ASSERT_TRUE(PumpUntil([&] { return CountStarting(ReadLog(LogPath()), registered) >= 2; }));
  const std::string answering = "browser " + std::to_string(other->browser()->GetIdentifier());
  using Clock = std::chrono::steady_clock;
  auto since = [](Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  // One load of the other browser: the time from the ask to its end.
  int loads = 0;
  auto load = [&] {
    const int ended = CountStarting(other->Events(), "end 200");
    const auto start = Clock::now();
    other->browser()->GetMainFrame()->LoadURL(CefString(server.Url("/") + std::to_string(++loads)));
    EXPECT_TRUE(PumpUntil([&] { return CountStarting(other->Events(), "end 200") > ended; }));
    EXPECT_TRUE(PumpUntil([&] { return CountStarting(ReadLog(LogPath()), registered) >= 2 + loads; }));
    return since(start);
  };
  auto send_call = [](CefRefPtr<CefBrowser> browser, const char* function, const std::string& params,
                      int id) {
    CefRefPtr<CefProcessMessage> call = CefProcessMessage::Create(comp::kMsgCallJsFunction);
    CefRefPtr<CefListValue> arguments = call->GetArgumentList();
    arguments->SetString(0, function);
    arguments->SetString(1, params);
    arguments->SetInt(2, id);
    arguments->SetInt(3, -1);
    return browser->SendProcessMessage(PID_RENDERER, call);
  };
  // One call into the other browser's page: the time until its answer and
  // the page's own call have both reached the launcher.
  int calls = 0;
  auto call = [&] {
    std::vector<std::string> log = ReadLog(LogPath());
    const int answers = CountStarting(log, answering + " delivered ExecuteCppCallback");
    const int told = CountStarting(log, answering + " delivered CallCppFunction");
    const int n = ++calls;
    const auto start = Clock::now();
    EXPECT_TRUE(send_call(other->browser(), "ask", "{\"n\":" + std::to_string(n) + "}", n));
    EXPECT_TRUE(PumpUntil([&] {
      std::vector<std::string> now = ReadLog(LogPath());
      return CountStarting(now, answering + " delivered ExecuteCppCallback") > answers &&
             CountStarting(now, answering + " delivered CallCppFunction") > told;
    }));
    return since(start);
  };
  // Whether the call into the looping page has neither been answered nor
  // given up.
  auto pending = [&] {
    std::vector<std::string> log = ReadLog(LogPath());
    return CountStarting(log, spinning + " delivered CallJsFunction") == 0 &&
           CountStarting(log, spinning + " engine: script not run") == 0;
  };
  std::vector<double> loads_without, loads_with, calls_without, calls_with;
  for (int i = 0; i < 5; ++i) {
    loads_without.push_back(load());
    calls_without.push_back(call());
  }

  ASSERT_TRUE(send_call(client_->browser(), "spin", "{}", 0));
  ASSERT_TRUE(browser_test::WaitForLine(LogPath(), spinning + " engine: waiting for the page's answer"));
  calls_with.push_back(call());
  loads_with.push_back(load());
  EXPECT_TRUE(pending()) << "the other browser's call and load ended only after the stuck call";
  int while_pending = pending() ? 1 : 0;
  for (int i = 1; i < 5; ++i) {
    calls_with.push_back(call());
    loads_with.push_back(load());
    while_pending += pending();
  }
  std::printf("another browser, medians of 5 with a call pending into a looping page (%d of 5 "
              "rounds ended while it was) and without: load %.0f ms and %.0f ms, a call into its "
              "page and that page's call back %.0f ms and %.0f ms (the first with it pending: "
              "%.0f ms)\n",
              while_pending, Median(loads_with), Median(loads_without), Median(calls_with),
              Median(calls_without), calls_with.front());
  other->browser()->GetHost()->CloseBrowser(true);
  EXPECT_TRUE(other->WaitFor("closed"));
}

// Last: the engine is gone afterwards.
TEST_F(EngineTest, AnEngineThatDiesLeavesTheDrawnPage) {
  ASSERT_TRUE(Open(Page("link_page.html"))) << testing::PrintToString(client_->Events());
  ASSERT_TRUE(WaitForPixel(80, 60, 0xffc81e1e));
  auto raise = StandinEntry<quorvel_standin_raise_fn>("quorvel_standin_raise");
  ASSERT_TRUE(raise(-1, "engine_exit", nullptr, 0));
  ASSERT_TRUE(PumpUntil([&] { return !engine_up_(); }));
  // The stand-in's own frame of the address, at once and on request.
  std::wstring url = CefString(Page("link_page.html")).ToWString();
  EXPECT_TRUE(WaitForPixel(150, 110, 0xff000000u | QuorvelStandinColour(url.c_str())));
  client_->browser()->GetHost()->Invalidate(PET_VIEW);
  EXPECT_TRUE(browser_test::WaitForLine(
      LogPath(), "browser " + std::to_string(client_->browser()->GetIdentifier()) +
                     " engine gone: drawn from now on"));
}

}  // namespace
