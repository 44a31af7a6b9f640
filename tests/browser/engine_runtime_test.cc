// The stand-in browser runtime driving a real headless engine (started for
// this program by with_chromium.sh): real pages load, paint, follow clicks
// and open pop-ups; bad pages and the engine's death are reported, never
// fatal. Pages are local files beside this test's source.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/file/path_util.h"
#include "browser/browser_test_support.h"
#include "browser/cef_manager.h"
#include "browser/runtime/cef_client.h"
#include "browser/runtime/cef_runtime.h"
#include "browser/recording_handlers.h"
#include "testing/cef_runtime/standin_api.h"
#include "testing/cef_runtime/standin_runtime.h"

namespace {

using browser_test::Contains;
using browser_test::InOrder;
using browser_test::PumpUntil;
using browser_test::ReadLog;
using browser_test::StandinEntry;

std::wstring Beside(const std::wstring& name) { return base::GetModuleDirectory() + name; }
std::wstring LogPath() { return Beside(L"cef\\standin.log"); }

// The engine runs natively, so it reads the pages by their host path.
std::string Page(const char* name) { return std::string("file://") + QUORVEL_ENGINE_PAGES "/" + name; }

// Records the events as text, and keeps the last frame.
class PageClient : public CefClient,
                   public browser_test::RecordingHandlers,
                   public CefRenderHandler,
                   public CefRequestHandler {
 public:
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefRenderHandler> GetRenderHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }

  // Addresses with "blocked" in them are refused.
  bool OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest> request,
                      bool is_redirect) override {
    std::string url = request->GetURL().ToString();
    Record("browse " + url + (is_redirect ? " redirect" : ""));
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

class EngineTest : public testing::Test {
 protected:
  void SetUp() override {
    char port[16];
    if (!GetEnvironmentVariableA("QUORVEL_STANDIN_DEVTOOLS_PORT", port, sizeof(port))) {
      GTEST_SKIP() << "no engine: run through with_chromium.sh";
    }
    DeleteFileW(LogPath().c_str());
    ASSERT_TRUE(comp::PrependCefFolderToPath());
    ASSERT_TRUE(CefRuntimeLoaded());
    CefSettings settings;
    ASSERT_TRUE(manager()->Initialize(Beside(L"cef_temp\\"), settings));
    engine_up_ = StandinEntry<quorvel_standin_engine_up_fn>("quorvel_standin_engine_up");
    ASSERT_TRUE(engine_up_ && engine_up_()) << "the engine on port " << port << " did not answer";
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

  // A shown off-screen browser on `url`, once it has finished loading.
  bool Open(const std::string& url) {
    client_ = new PageClient();
    CefWindowInfo info;
    info.SetAsWindowless(nullptr, true);
    if (!CefBrowserHost::CreateBrowser(info, client_, CefString(url), CefBrowserSettings())) {
      return false;
    }
    return PumpUntil([&] { return client_->browser() && Contains(client_->Events(), "loading 0"); });
  }
  void Click(int x, int y) {
    CefMouseEvent at;
    at.x = x;
    at.y = y;
    CefRefPtr<CefBrowserHost> host = client_->browser()->GetHost();
    host->SendMouseClickEvent(at, MBT_LEFT, false, 1);
    host->SendMouseClickEvent(at, MBT_LEFT, true, 1);
  }
  bool WaitForPixel(int x, int y, uint32_t pixel) {
    return PumpUntil([&] { return client_->Pixel(x, y) == pixel; });
  }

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
  EXPECT_TRUE(InOrder(client_->Events(), {"title Navigation page", "end 200", "loading 0",
                                          "title Retitled after load"}));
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
  CefMouseEvent at;
  at.x = 120;
  at.y = 60;
  client_->browser()->GetHost()->SendMouseMoveEvent(at, false);
  EXPECT_TRUE(WaitForPixel(150, 110, 0xff1e64c8)) << std::hex << client_->Pixel(150, 110);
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
