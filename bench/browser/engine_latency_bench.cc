// The stand-in runtime driving a real headless engine (run through
// testing/cef_runtime/with_chromium.sh): from a navigation to the first frame
// of the new page, and from a click to the frame it changes, as the
// browser's render handler receives them. Medians, min, max and p90 of N
// runs; the frame rate of a CSS animation; and the CPU each delivered frame
// costs the runtime's UI thread (which hands frames to the render handler,
// as to thread 0's paint buffer in the launcher), the whole process and the
// wineserver (its Unix pid in QUORVEL_WINESERVER_PID; engine_latency_bench.sh
// sets it). The peer is the drawn back end's navigation (run without the
// engine, only that figure is printed).
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "base/time/clock.h"
#include "bench/ui/bench_timing.h"
#include "browser/cef_manager.h"
#include "browser/runtime/cef_client.h"
#include "browser/runtime/cef_runtime.h"
#include "testing/cef_runtime/standin_api.h"
#include "testing/cef_runtime/standin_runtime.h"
#include "tests/test_support/pump_until.h"

namespace {

// The centre pixel of each frame, and when it came.
class FrameClient : public CefClient, public CefLifeSpanHandler, public CefRenderHandler {
 public:
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefRenderHandler> GetRenderHandler() override { return this; }
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override {
    std::lock_guard<standin::SlimMutex> hold(lock_);
    browser_ = browser;
  }
  bool GetViewRect(CefRefPtr<CefBrowser>, CefRect& rect) override {
    rect = CefRect(0, 0, 320, 200);
    return true;
  }
  void OnPaint(CefRefPtr<CefBrowser>, cef_paint_element_type_t type, const RectList&,
               const void* buffer, int width, int height) override {
    if (type != PET_VIEW) return;
    // The time first: a reader that sees the new centre sees its time.
    at_ = base::Clock::Get()->NowMicroseconds();
    centre_ = static_cast<const uint32_t*>(buffer)[size_t(height / 2) * width + width / 2];
    // The delivering thread's CPU up to this frame, read on that thread.
    FILETIME creation, exit, kernel, user;
    if (GetThreadTimes(GetCurrentThread(), &creation, &exit, &kernel, &user)) {
      auto us = [](const FILETIME& f) {
        return ((static_cast<int64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10;
      };
      ui_cpu_us_ = us(kernel) + us(user);
    }
    ++frames_;
  }
  void OnBeforeClose(CefRefPtr<CefBrowser>) override { closed_ = true; }
  CefRefPtr<CefBrowser> browser() {
    std::lock_guard<standin::SlimMutex> hold(lock_);
    return browser_;
  }
  std::atomic<bool> closed_{false};
  std::atomic<uint32_t> centre_{0};
  std::atomic<int64_t> at_{0};
  std::atomic<int> frames_{0};
  std::atomic<int64_t> ui_cpu_us_{0};

 private:
  standin::SlimMutex lock_;
  CefRefPtr<CefBrowser> browser_;
  CEF_IMPLEMENT_REFCOUNTING(FrameClient);
};

std::string Page(int index) {
  char page[512];
  // Clicks flip the page's colour.
  snprintf(page, sizeof(page),
           "data:text/html,<body style='margin:0;height:100vh;background:%%23%02x4080' "
           "onclick=\"this.style.background='%%23%02x8040'\"></body>",
           index * 8 % 256, index * 8 % 256);
  return page;
}

uint32_t Colour(int index, bool clicked) {
  unsigned r = index * 8 % 256;
  return clicked ? 0xff000000u | (r << 16) | 0x8040u : 0xff000000u | (r << 16) | 0x4080u;
}

void Print(const char* what, std::vector<double> ms) {
  if (ms.empty()) {
    std::printf("%-36s no samples\n", what);
    return;
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%-36s median %7.2f ms  min %7.2f  max %7.2f  p90 %7.2f  (n=%zu)\n", what,
              ms[ms.size() / 2], ms.front(), ms.back(), ms[ms.size() * 9 / 10], ms.size());
}

// CPU spent while frames came: the UI thread's up to its last frame, the
// process's and the wineserver's (-1 when not known) over the same time.
struct CpuWindow {
  int frames = 0;
  int64_t ui_us = 0;
  int64_t process_us = 0;
  int64_t server_us = 0;
};

CpuWindow CpuNow(const FrameClient& client) {
  CpuWindow now;
  now.frames = client.frames_;
  now.ui_us = client.ui_cpu_us_;
  now.process_us = ui_bench::ProcessCpuUs();
  now.server_us = ui_bench::WineserverCpuUs();
  return now;
}

void PrintCpuPerFrame(const char* what, const CpuWindow& from, const CpuWindow& to) {
  int frames = to.frames - from.frames;
  if (frames <= 0) {
    std::printf("%-36s no frames\n", what);
    return;
  }
  std::printf("%-36s UI thread %6.2f ms  process %6.2f ms  ", what,
              (to.ui_us - from.ui_us) / 1000.0 / frames,
              (to.process_us - from.process_us) / 1000.0 / frames);
  if (from.server_us >= 0 && to.server_us >= 0) {
    std::printf("wineserver %6.2f ms", (to.server_us - from.server_us) / 1000.0 / frames);
  } else {
    std::printf("(wineserver not measured)");
  }
  std::printf("  per frame (%d frames)\n", frames);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  if (!comp::PrependCefFolderToPath() || !CefRuntimeLoaded()) return 1;
  CefSettings settings;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  if (!comp::CefManager::GetInstance()->Initialize(std::wstring(temp) + L"engine_bench\\",
                                                   settings)) {
    return 1;
  }
  auto engine_up = reinterpret_cast<quorvel_standin_engine_up_fn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"libcef.dll"), "quorvel_standin_engine_up")));
  bool engine = engine_up && engine_up();
  std::printf("back end: %s\n", engine ? "headless engine" : "drawn (no engine)");

  CefRefPtr<FrameClient> client(new FrameClient());
  CefWindowInfo info;
  info.SetAsWindowless(nullptr, true);
  CefBrowserHost::CreateBrowser(info, client, CefString(Page(0)), CefBrowserSettings());
  if (!testing_support::PumpUntil([&] { return client->browser() != nullptr; })) return 1;
  base::Clock* clock = base::Clock::Get();

  std::vector<double> navigation, click;
  const CpuWindow runs_from = CpuNow(*client);
  for (int i = 1; i <= runs; ++i) {
    int64_t start = clock->NowMicroseconds();
    client->browser()->GetMainFrame()->LoadURL(CefString(Page(i)));
    uint32_t want = Colour(i, false);
    if (!engine) want = 0;  // drawn pages: any new frame
    int before = client->frames_;
    bool seen = testing_support::PumpUntil([&] {
      return engine ? client->centre_ == want : client->frames_ > before;
    });
    if (seen) navigation.push_back((client->at_ - start) / 1000.0);
    if (!engine || !seen) continue;
    CefMouseEvent at;
    at.x = 160;
    at.y = 100;
    start = clock->NowMicroseconds();
    client->browser()->GetHost()->SendMouseClickEvent(at, MBT_LEFT, false, 1);
    client->browser()->GetHost()->SendMouseClickEvent(at, MBT_LEFT, true, 1);
    if (testing_support::PumpUntil([&] { return client->centre_ == Colour(i, true); })) {
      click.push_back((client->at_ - start) / 1000.0);
    }
  }
  const CpuWindow runs_to = CpuNow(*client);
  Print("navigation -> first frame", navigation);
  PrintCpuPerFrame("CPU, navigations and clicks", runs_from, runs_to);
  if (engine) {
    Print("click -> changed frame", click);
    // A CSS animation's frames over two seconds.
    client->browser()->GetMainFrame()->LoadURL(
        "data:text/html,<style>@keyframes s{from{margin-left:0}to{margin-left:200px}}"
        "div{width:50px;height:50px;background:red;animation:s 1s linear infinite}</style>"
        "<div></div>");
    testing_support::PumpUntil([&] { return client->frames_ > 0; });
    const CpuWindow animation_from = CpuNow(*client);
    int64_t start = clock->NowMicroseconds();
    testing_support::PumpUntil([&] { return clock->NowMicroseconds() - start >= 2000000; });
    double seconds = (clock->NowMicroseconds() - start) / 1e6;
    const CpuWindow animation_to = CpuNow(*client);
    std::printf("%-36s %7.1f frames/s\n", "CSS animation",
                (animation_to.frames - animation_from.frames) / seconds);
    PrintCpuPerFrame("CPU, CSS animation", animation_from, animation_to);
  }
  client->browser()->GetHost()->CloseBrowser(true);
  testing_support::PumpUntil([&] { return client->closed_.load(); });
  cef_shutdown();
  return 0;
}
