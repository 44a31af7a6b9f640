// Text input figures and renderings.
//
//  idle SECONDS RUNS - the CPU (% of one core, the wineserver's too when its
//      Unix pid is in QUORVEL_WINESERVER_PID) and the thread's wake-ups per
//      second of a shown window whose text field has the focus and blinks
//      its caret, beside the same window idle and with one bare window
//      timer of 500 ms and of 16 ms.
//  shots DIR - PNGs of an empty field with its prompt, a focused field with
//      a selection, and an open combo over its window.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ui/render/gdiplus_flat.h"
#include "ui/render/surface_png.h"
#include "bench/ui/bench_skin_resources.h"
#include "bench/ui/bench_timing.h"
#include "ui/controls/combo.h"
#include "ui/controls/rich_edit.h"
#include "ui/core/window_impl_base.h"
#include "ui/render/render_context.h"
#include "ui/render/render_resources.h"

namespace {

using ui_bench::NowMs;
using ui_bench::Percentile;
using ui_bench::ProcessCpuUs;
using ui_bench::WineserverCpuUs;

// The constructor's skin string is handed back by GetSkinFile with an empty skin folder; here that
// string is the markup in kSkin. The window uses the shared skin resources, which SetUpResources
// fills before any window opens and which outlive every window.
class BenchWindow : public ui::WindowImplBase {
 public:
  explicit BenchWindow(std::wstring skin) : skin_(std::move(skin)) {
    SetResources(&ui_bench::SkinResources());
  }
  std::wstring GetWindowClassName() const override { return L"QuorvelEditBenchWindow"; }
  std::wstring GetSkinFolder() override { return L""; }
  std::wstring GetSkinFile() override { return skin_; }

 private:
  std::wstring skin_;
};

// The controls are found by name: Measure and RunShots cast the result of
// FindControlByName(L"edit") and FindControlByName(L"combo") without a null check, so renaming
// "edit" or "combo" here breaks both modes. The "empty" field keeps no text so that its prompt
// shows in the first shot.
const wchar_t kSkin[] =
    L"<Window size=\"320,220\">"
    L"<VBox bkcolor=\"page\" padding=\"16,16,16,16\" childmargin=\"12\">"
    L"<RichEdit name=\"empty\" width=\"240\" height=\"32\" multiline=\"false\" "
    L"bkcolor=\"field\" bordercolor=\"line\" bordersize=\"1\" textpadding=\"8,6,8,6\" "
    L"align=\"vcenter\" prompttext=\"Speed in KB/s\" promptcolor=\"prompt\"/>"
    L"<RichEdit name=\"edit\" width=\"240\" height=\"32\" multiline=\"false\" "
    L"bkcolor=\"field\" bordercolor=\"accent\" bordersize=\"1\" textpadding=\"8,6,8,6\" "
    L"align=\"vcenter\" text=\"Quorvel launcher\"/>"
    L"<Combo name=\"combo\" width=\"240\" height=\"32\" bkcolor=\"field\" bordercolor=\"line\" "
    L"bordersize=\"1\" dropbox=\"bkcolor='field' bordercolor='line'\">"
    L"<ListContainerElement height=\"28\" text=\"English\" textpadding=\"8,0,8,0\" "
    L"hotcolor=\"hot\" selectednormalcolor=\"hot\"/>"
    L"<ListContainerElement height=\"28\" text=\"Deutsch\" textpadding=\"8,0,8,0\" "
    L"hotcolor=\"hot\" selectednormalcolor=\"hot\"/>"
    L"<ListContainerElement height=\"28\" text=\"Fran\x00E7" L"ais\" textpadding=\"8,0,8,0\" "
    L"hotcolor=\"hot\" selectednormalcolor=\"hot\"/>"
    L"</Combo></VBox></Window>";

// Every colour name the skin uses (page, field, line, accent, prompt, hot) must be set here, or
// the control gets whatever the resources give for an unknown name. The font with the empty id is
// the default face. This runs after GdiplusStartup and before OpenWindow.
void SetUpResources() {
  ui::GlobalResources& r = ui_bench::SkinResources();
  r.colors[L"page"] = 0xFFF4F6F8;
  r.colors[L"field"] = 0xFFFFFFFF;
  r.colors[L"line"] = 0xFFB0B8C0;
  r.colors[L"accent"] = 0xFFF0B43C;
  r.colors[L"prompt"] = 0xFF9AA2AA;
  r.colors[L"hot"] = 0xFFE5EEF8;
  r.colors[L"textdefaultcolor"] = 0xFF222222;
  r.AddFont(L"", L"DejaVu Sans", 14, false, false, false, true);
  ui::SetRenderResources(&r);
}

// Drains only what is already queued and returns as soon as the queue is empty; timer messages due
// later are not waited for.
void PumpAll() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

// WM_PAINT is sent, not posted, so the window's render context holds the new frame when this
// returns. The pump then handles whatever the paint queued.
void PaintNow(HWND hwnd) {
  ::InvalidateRect(hwnd, nullptr, FALSE);
  ::SendMessageW(hwnd, WM_PAINT, 0, 0);
  PumpAll();
}



// A plain message loop for ms milliseconds; answers the messages dispatched.
int PumpFor(double ms) {
  // A helper thread posts WM_QUIT to this thread after ms milliseconds (truncated to whole ms);
  // that is the only thing that ends the blocking GetMessage loop below.
  const DWORD thread = ::GetCurrentThreadId();
  std::thread stopper([thread, ms] {
    ::Sleep(static_cast<DWORD>(ms));
    ::PostThreadMessageW(thread, WM_QUIT, 0, 0);
  });
  // Each retrieved message counts as one wake-up, timers and paints included. WM_QUIT is not
  // counted because GetMessage returns 0 for it.
  int messages = 0;
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ++messages;
    ::DispatchMessageW(&msg);
  }
  stopper.join();
  return messages;
}

enum class Kind { kIdle, kCaret, kTimer500, kTimer16 };

// process and server are percent of one core, and server stays -1 unless both wineserver readings
// are known; wakes is messages per second.
struct Figure {
  double process = 0, server = -1, wakes = 0;
};

// The 300 ms settle keeps set-up work out of the measured window, such as the first caret paint
// after focusing or the first timer tick.
Figure Measure(BenchWindow* window, Kind kind, double seconds) {
  HWND hwnd = window->GetHWND();
  ui::RichEdit* edit = static_cast<ui::RichEdit*>(window->FindControlByName(L"edit"));
  UINT_PTR timer = 0;
  // Focusing the field starts its caret blinking, which is the load the kCaret row measures.
  if (kind == Kind::kCaret) edit->SetFocus();
  // There is no callback, so each tick arrives as a WM_TIMER through PumpFor's loop and is counted
  // as a wake-up.
  if (kind == Kind::kTimer500) timer = ::SetTimer(hwnd, 1, 500, nullptr);
  if (kind == Kind::kTimer16) timer = ::SetTimer(hwnd, 1, 16, nullptr);
  PumpFor(300);  // settle
  const int64_t process0 = ProcessCpuUs(), server0 = WineserverCpuUs();
  const double t0 = NowMs();
  const int messages = PumpFor(seconds * 1000);
  const double wall = NowMs() - t0;
  const int64_t process1 = ProcessCpuUs(), server1 = WineserverCpuUs();
  // Undone only after the second reading, and followed by a 100 ms pump, so the next row starts
  // from an idle window.
  if (timer) ::KillTimer(hwnd, timer);
  if (kind == Kind::kCaret) window->SetFocusControl(nullptr);
  PumpFor(100);
  Figure f;
  // Microseconds over wall milliseconds times 10 gives percent. For example, 50,000 µs of CPU over
  // 10,000 ms is 50000 / 100000 = 0.5 % of one core.
  f.process = (process1 - process0) / (wall * 10.0);
  if (server0 >= 0 && server1 >= 0) f.server = (server1 - server0) / (wall * 10.0);
  f.wakes = messages * 1000.0 / wall;
  return f;
}

// The window is shown without activation so it does not take focus, and it is painted once so the
// first shot has a frame.
BenchWindow* OpenWindow() {
  auto* window = new BenchWindow(kSkin);
  HWND hwnd = window->Create(nullptr, L"edit bench", WS_POPUP, 0, true,
                             ui::UiRect{40, 40, 360, 260});
  if (!hwnd) return nullptr;
  ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  PaintNow(hwnd);
  return window;
}

int RunIdle(double seconds, int runs) {
  BenchWindow* window = OpenWindow();
  if (!window) return 1;
  struct Row {
    const char* name;
    Kind kind;
    std::vector<double> process, server, wakes;
  } rows[] = {{"window, nothing focused", Kind::kIdle, {}, {}, {}},
              {"focused field, caret", Kind::kCaret, {}, {}, {}},
              {"1 window timer, 500 ms", Kind::kTimer500, {}, {}, {}},
              {"1 window timer, 16 ms", Kind::kTimer16, {}, {}, {}}};
  // Every run measures all four kinds in turn, so slow drifts fall on each row alike; each row
  // then reports the medians of its runs.
  for (int r = 0; r < runs; ++r) {
    for (Row& row : rows) {
      Figure f = Measure(window, row.kind, seconds);
      row.process.push_back(f.process);
      row.server.push_back(f.server);
      row.wakes.push_back(f.wakes);
    }
  }
  std::printf("CPU of a shown window, %% of one core, and messages per second (median of %d "
              "runs of %.0f s)\n", runs, seconds);
  for (Row& row : rows) {
    const double p = Percentile(row.process, 0.5), s = Percentile(row.server, 0.5);
    const double w = Percentile(row.wakes, 0.5);
    // The total is printed only when the wineserver was measured; a median of -1 means it never
    // was.
    if (s >= 0)
      std::printf("  %-25s process %5.2f %%  wineserver %5.2f %%  total %5.2f %%  %6.1f msg/s\n",
                  row.name, p, s, p + s, w);
    else
      std::printf("  %-25s process %5.2f %%  (wineserver not measured)  %6.1f msg/s\n", row.name,
                  p, w);
  }
  ::DestroyWindow(window->GetHWND());
  // Handles the messages that destroying the window queued before returning.
  PumpAll();
  return 0;
}

bool Save(ui::IRenderContext* surface, const std::wstring& path) {
  const bool saved = ui::SaveSurfacePng(surface, path);
  std::printf("%ls: %s\n", path.c_str(), saved ? "saved" : "FAILED");
  return saved;
}

// Returns the number of failed pictures, so 0 means all three were saved; a combo whose pop-up
// never appears adds one.
int RunShots(const std::wstring& folder) {
  BenchWindow* window = OpenWindow();
  if (!window) return 1;
  HWND hwnd = window->GetHWND();
  int failures = 0;
  failures += Save(window->GetRenderContext(), folder + L"\\field_empty_prompt.png") ? 0 : 1;

  auto* edit = static_cast<ui::RichEdit*>(window->FindControlByName(L"edit"));
  edit->SetFocus();
  // "Quorvel launcher" has 16 characters, and "Quorvel " takes the first 8, so the range 8 to 16
  // selects "launcher".
  edit->SetSel(8, 16);
  PaintNow(hwnd);
  failures += Save(window->GetRenderContext(), folder + L"\\field_focused_selection.png") ? 0 : 1;
  // Focus is cleared so that no caret or focus colour shows in the combo picture.
  window->SetFocusControl(nullptr);

  auto* combo = static_cast<ui::Combo*>(window->FindControlByName(L"combo"));
  combo->SelectItem(0);
  PaintNow(hwnd);
  // Opening the combo creates its pop-up window; the pump lets it appear before GetDropWindow is
  // asked.
  combo->Activate();
  PumpAll();
  ui::CComboWnd* drop = combo->GetDropWindow();
  if (!drop) return failures + 1;
  PaintNow(drop->GetHWND());
  // The window and its pop-up on one surface, where the screen shows them.
  RECT main_rect, drop_rect;
  ::GetWindowRect(hwnd, &main_rect);
  ::GetWindowRect(drop->GetHWND(), &drop_rect);
  const int width = main_rect.right - main_rect.left;
  // The picture reaches down to whichever bottom is lower, so a list hanging below the window
  // fits. For example, main top 40 and bottom 260 with a drop bottom of 330 gives a height of 290.
  const int height = std::max(main_rect.bottom, drop_rect.bottom) - main_rect.top;
  auto surface = ui::MakeRenderContext(&ui_bench::SkinResources());
  surface->Resize(width, height);
  surface->BitBlt(0, 0, width, main_rect.bottom - main_rect.top,
                  window->GetRenderContext()->GetDC(), 0, 0);
  // The pop-up is placed at its screen offset from the main window's top-left corner.
  surface->BitBlt(drop_rect.left - main_rect.left, drop_rect.top - main_rect.top,
                  drop_rect.right - drop_rect.left, drop_rect.bottom - drop_rect.top,
                  drop->GetRenderContext()->GetDC(), 0, 0);
  failures += Save(surface.get(), folder + L"\\combo_open.png") ? 0 : 1;
  // The pop-up is closed and pumped before the window is destroyed.
  combo->Deactivate();
  PumpAll();
  ::DestroyWindow(hwnd);
  PumpAll();
  return failures;
}

}  // namespace

// GDI+ starts before SetUpResources adds its font. An unknown mode, or "shots" without a folder,
// prints the usage and returns 2.
int wmain(int argc, wchar_t** argv) {
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartup(&token, &input, nullptr);
  SetUpResources();
  const std::wstring mode = argc > 1 ? argv[1] : L"idle";
  int result = 2;
  if (mode == L"idle") {
    // Defaults are 10 seconds and 3 runs. Text that is not a number reads as 0.
    result = RunIdle(argc > 2 ? _wtof(argv[2]) : 10, argc > 3 ? _wtoi(argv[3]) : 3);
  } else if (mode == L"shots" && argc > 2) {
    result = RunShots(argv[2]);
  } else {
    std::fprintf(stderr, "usage: edit_bench idle [seconds] [runs] | shots DIR\n");
  }
  return result;
}
