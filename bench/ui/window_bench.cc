// Figures of a skinned window at the main window's size (1340x750 inside
// its 14-pixel shadow) holding 200 controls: coloured and bordered
// controls, nine-grid images and text rows.
//  paint [frames] [runs] - per run, median and p99 ms of
//      full  (on screen):  a whole-window WM_PAINT (clear, paint, alpha
//             repair, UpdateLayeredWindow);
//      hover (on screen):  a mouse move onto the next control and the
//             repaint it causes, put on screen;
//      peer  (off-screen): the same tree painted into an off-screen context
//             alone (no window: no alpha work, no on-screen update);
//      hpeer (off-screen): the hover's repaint area painted off-screen alone
//             (the tree's share of a hover repaint);
//      ulw   (on screen):  UpdateLayeredWindow of the whole surface alone.
//  probe [frames] - where an on-screen hover's time goes: the hover, its
//      paints, UpdateLayeredWindowIndirect with dirty rectangles of several
//      sizes and flags, the calls around it, the alpha work, and bare
//      layered windows of two sizes and contents; with the CPU per frame of
//      this process, the wineserver (QUORVEL_WINESERVER_PID) and the X
//      server (QUORVEL_XVFB_PID).
//  shots DIR - PNG files of a small skinned window's surface in its
//      normal, hot and pressed states (after each state's own repaint and
//      after a whole repaint), and of the main-size window after hovers.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/ui/bench_skin_resources.h"
#include "bench/ui/bench_timing.h"
#include "ui/core/box.h"
#include "ui/core/window_impl_base.h"
#include "ui/render/auto_clip.h"
#include "ui/render/gdiplus_flat.h"
#include "ui/render/render_context.h"
#include "ui/render/render_factory_gdiplus.h"
#include "ui/render/render_resources.h"
#include "ui/render/surface_png.h"

namespace gp = Gdiplus::DllExports;

namespace {

constexpr int kColumns = 10, kRows = 20;  // 200 controls

using ui_bench::NowMs;
using ui_bench::Percentile;

// Dispatches every message already queued for this thread, so the work a sent message leaves
// behind (such as the repaint a mouse move causes) is done before a timer stops. It returns once
// the queue is empty and never waits for new messages.
void PumpAll() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// A 24x24 picture with 6-pixel borders, drawn as a nine-grid.
class ImageControl : public ui::Control {
 public:
  // The picture is not owned here; the caller disposes of it with GdipDisposeImage after its
  // windows are destroyed.
  explicit ImageControl(Gdiplus::GpImage* image) : image_(image) {}
  void Paint(ui::IRenderContext* render, const ui::UiRect& paint_rect) override {
    // The source is the whole 24x24 picture with 6 pixels held at each side, so the corners stay
    // 6x6 while the middle stretches over the control's position.
    render->DrawImageGdiPlus(paint_rect, image_, GetPos(), ui::UiRect{0, 0, 24, 24},
                             ui::UiRect{6, 6, 6, 6});
  }

 private:
  Gdiplus::GpImage* image_;
};

// A line of text over a colour, as labels and buttons draw it.
class TextControl : public ui::Control {
 public:
  explicit TextControl(std::wstring text) : text_(std::move(text)) {}
  void Paint(ui::IRenderContext* render, const ui::UiRect& paint_rect) override {
    // The base paint draws the control's own colours first (the skin's bkcolor), so the text lands
    // on top of them.
    ui::Control::Paint(render, paint_rect);
    // Opaque near-black ARGB text; the empty font id refers to the font SetUpResources adds under
    // an empty id.
    render->DrawText(GetPos(), text_, 0xFF202020, L"", DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  }

 private:
  std::wstring text_;
};

Gdiplus::GpBitmap* MakeFrameImage() {
  // Row-major ARGB pixels with a 24-pixel stride: pixel (x, y) is at y*24+x.
  std::vector<uint32_t> pixels(24 * 24);
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 24; ++x) {
      // The outer 6-pixel ring matches the {6,6,6,6} nine-grid margins that ImageControl::Paint
      // passes.
      const bool border = x < 6 || x >= 18 || y < 6 || y >= 18;
      pixels[y * 24 + x] = border ? 0xFF3070C0u : 0xFFE8F0F8u;
    }
  }
  Gdiplus::GpBitmap* wrapped = nullptr;
  Gdiplus::GpBitmap* image = nullptr;
  // The bitmap draws on the vector's memory, which ends with this function; the premultiplied
  // clone below holds pixels of its own.
  gp::GdipCreateBitmapFromScan0(24, 24, 24 * 4, PixelFormat32bppARGB,
                                reinterpret_cast<BYTE*>(pixels.data()), &wrapped);
  gp::GdipCloneBitmapAreaI(0, 0, 24, 24, PixelFormat32bppPARGB, wrapped, &image);
  // Only the clone outlives the call; the caller owns it.
  gp::GdipDisposeImage(wrapped);
  return image;
}

// A window whose skin is markup text; it makes the bench's own elements.
class BenchWindow : public ui::WindowImplBase {
 public:
  // The resources come from ui_bench::SkinResources, which wmain fills through SetUpResources
  // before any window is made.
  BenchWindow(std::wstring skin, Gdiplus::GpImage* image) : skin_(std::move(skin)), image_(image) {
    SetResources(&ui_bench::SkinResources());
  }
  std::wstring GetWindowClassName() const override { return L"QuorvelBenchWindow"; }
  std::wstring GetSkinFolder() override { return L""; }
  // The skin is the markup text itself, so GetSkinFolder can stay empty.
  std::wstring GetSkinFile() override { return skin_; }
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    // Only WM_PAINT, and only while watch_paints is set, is counted and timed; every other message
    // goes straight to the base handler.
    if (message != WM_PAINT || !watch_paints)
      return ui::WindowImplBase::HandleMessage(message, wparam, lparam);
    RECT r = {};
    // The update rectangle is read before the base handler paints.
    GetUpdateRect(GetHWND(), &r, FALSE);
    // An empty update (for example a WM_PAINT sent with nothing invalid) keeps the previous value,
    // so last_update holds the area of the last real repaint.
    if (!IsRectEmpty(&r)) last_update = r;
    ++paints;
    const double t0 = ui_bench::NowMs();
    LRESULT result = ui::WindowImplBase::HandleMessage(message, wparam, lparam);
    // The time covers the whole base handling of the message, not only the tree paint.
    paint_ms += ui_bench::NowMs() - t0;
    return result;
  }
  // probe: WM_PAINTs counted and timed, the last non-empty update kept.
  bool watch_paints = false;
  // These counters only grow; RunProbe turns watching on once and reads them afterwards.
  int paints = 0;
  double paint_ms = 0;
  RECT last_update = {};
  // The skin parser asks for its custom element names here: Picture and Text are built by this
  // window, and any other name gets null.
  std::unique_ptr<ui::Control> CreateControl(const std::wstring& name) override {
    if (name == L"Picture") return std::make_unique<ImageControl>(image_);
    // texts_ counts from 1 in creation order, so the labels read "Item 1", "Item 2" and so on.
    if (name == L"Text") return std::make_unique<TextControl>(L"Item " + std::to_wstring(++texts_));
    return nullptr;
  }

 private:
  std::wstring skin_;
  Gdiplus::GpImage* image_;
  int texts_ = 0;
};

// The colour names are the ones MainSkin and the shots skin refer to. This must run before a
// BenchWindow loads its skin.
void SetUpResources() {
  ui::GlobalResources& r = ui_bench::SkinResources();
  r.colors[L"page"] = 0xFFF4F6F8;
  r.colors[L"cell"] = 0xFFFFFFFF;
  r.colors[L"hot"] = 0xFFCCE4FF;
  r.colors[L"pushed"] = 0xFF7FB2F0;
  r.colors[L"line"] = 0xFF8899AA;
  r.colors[L"text"] = 0xFFFFF4D0;
  r.AddFont(L"", L"DejaVu Sans", 14, false, false, false, true);
  // The same resources are also given to the render layer, so contexts made outside a window
  // resolve the same names.
  ui::SetRenderResources(&r);
}

// 20 rows of 10: cells (hot and pushed colours, a border), images, texts.
std::wstring MainSkin() {
  // Each of the 20 rows is an HBox 34 pixels high with 4 pixels between its children.
  std::wstring rows;
  for (int row = 0; row < kRows; ++row) {
    rows += L"<HBox height=\"34\" childmargin=\"4\">";
    for (int col = 0; col < kColumns; ++col) {
      // The global index mod 4 picks the kind: 0 and 1 give a named cell, 2 a picture and 3 a
      // text, so there are 100 cells, 50 pictures and 50 texts. Because 10 is not a multiple of 4,
      // the pattern shifts from row to row: row 1 starts at index 10, and 10 % 4 = 2, so it starts
      // with a picture.
      switch ((row * kColumns + col) % 4) {
        case 0:
        case 1:
          // Cells are named by global index, so only names whose index is 0 or 1 mod 4 exist (c0,
          // c1, c4, c5, ..., c41, c81).
          rows += L"<Control name=\"c" + std::to_wstring(row * kColumns + col) +
                  L"\" normalcolor=\"cell\" hotcolor=\"hot\" pushedcolor=\"pushed\" "
                  L"bordercolor=\"line\" bordersize=\"1\"/>";
          break;
        case 2:
          rows += L"<Picture/>";
          break;
        default:
          rows += L"<Text bkcolor=\"text\"/>";
          break;
      }
    }
    rows += L"</HBox>";
  }
  // The rows sit in a VBox painted in the page colour with 10 pixels of padding and 2 pixels
  // between rows, inside a 1340x750 window.
  return L"<Window size=\"1340,750\" caption=\"0,0,0,40\">"
         L"<VBox bkcolor=\"page\" padding=\"10,10,10,10\" childmargin=\"2\">" +
         rows + L"</VBox></Window>";
}

// The hover fade plays over time; a single repaint is what is measured.
void NoHoverFades(ui::Window* window) {
  // All 200 indices are tried. Pictures and texts carry no name, so lookups for their indices find
  // nothing and the if skips them.
  for (int i = 0; i < kRows * kColumns; ++i) {
    if (ui::Control* c = window->FindControlByName(L"c" + std::to_wstring(i)))
      c->GetAnimationSet().SetFadeHot(false);
  }
}

// Packs the centre into the WM_MOUSEMOVE form, x in the low word and y in the high word; for a
// control at {100,50,200,84} this gives (150,67).
LPARAM CentreOf(ui::Control* c) {
  const ui::UiRect r = c->GetPos();
  return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// A bench window shown, painted whole once and with its hover fades off;
// null when it cannot be created.
BenchWindow* OpenShown(std::wstring skin, Gdiplus::GpImage* image, const wchar_t* title) {
  auto* window = new BenchWindow(std::move(skin), image);
  // A null handle makes OpenShown return null; its callers report failure for that case.
  HWND hwnd = window->Create(nullptr, title, WS_POPUP, 0, true);
  if (!hwnd) return nullptr;
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  // The whole window is invalidated and WM_PAINT is sent directly, so the first whole paint
  // finishes before OpenShown returns.
  InvalidateRect(hwnd, nullptr, FALSE);
  SendMessageW(hwnd, WM_PAINT, 0, 0);
  PumpAll();
  // The fades are turned off only after the skin is loaded, because FindControlByName needs the
  // control tree.
  NoHoverFades(window);
  return window;
}

// Neighbouring cells of the main skin the mouse moves between.
std::vector<ui::Control*> HoverPath(ui::Window* window) {
  std::vector<ui::Control*> path;
  // Steps of 4 take the cell pairs c0,c1, c4,c5, and so on: 100 entries, each beside or one jump
  // from the one before, so every hover moves the hot state to another cell.
  for (int i = 0; i < kRows * kColumns; i += 4) {
    path.push_back(window->FindControlByName(L"c" + std::to_wstring(i)));
    path.push_back(window->FindControlByName(L"c" + std::to_wstring(i + 1)));
  }
  return path;
}

// `where`: "on screen" or "off-screen", printed beside every figure.
void Report(const char* name, const char* where, const std::vector<double>& ms) {
  // The median is the 0.5 percentile and p99 the 0.99 percentile, both taken over the frames
  // given.
  std::printf("  %-6s %-10s median %7.3f ms   p99 %7.3f ms\n", name, where, Percentile(ms, 0.5),
              Percentile(ms, 0.99));
}

// QUORVEL_BENCH_PARTS=1: the peer's share of each kind of control (cells
// with their borders, pictures, texts), each painted alone over the tree.
void ReportParts(ui::Window* window, ui::IRenderContext* peer, const ui::UiRect& all,
                 int frames) {
  // The root is expected to be the VBox of rows; if it is not a Box, nothing is printed.
  auto* rows = dynamic_cast<ui::Box*>(window->GetRoot());
  if (!rows) return;
  const char* names[] = {"cells", "images", "texts"};
  for (int kind = 0; kind < 3; ++kind) {
    std::vector<double> ms;
    for (int i = 0; i < frames; ++i) {
      const double t0 = NowMs();
      for (int r = 0; r < rows->GetCount(); ++r) {
        auto* row = dynamic_cast<ui::Box*>(rows->GetItemAt(r));
        for (int c = 0; row && c < row->GetCount(); ++c) {
          // This is the same index mod 4 as in MainSkin, folded to a kind: 0 and 1 give 0 (cells),
          // 2 gives 1 (images) and 3 gives 2 (texts).
          const int k = (r * kColumns + c) % 4;
          // Each matching control paints by itself over the whole surface rectangle. Nothing
          // clears between frames, so it draws over what the peer already holds.
          if ((k < 2 ? 0 : k - 1) == kind) row->GetItemAt(c)->PaintBlended(peer, all);
        }
      }
      ms.push_back(NowMs() - t0);
    }
    Report(names[kind], "off-screen", ms);
  }
}

int RunPaint(int frames, int runs) {
  Gdiplus::GpBitmap* image = MakeFrameImage();
  // One picture is shared by every Picture control; it is disposed of only after the window is
  // destroyed.
  BenchWindow* window = OpenShown(MainSkin(), image, L"bench");
  if (!window) {
    std::fprintf(stderr, "window not created\n");
    return 1;
  }
  HWND hwnd = window->GetHWND();
  RECT client;
  GetClientRect(hwnd, &client);
  std::printf("window paint: surface %ldx%ld (1340x750 inside the shadow), 200 controls\n",
              client.right, client.bottom);

  const std::vector<ui::Control*> path = HoverPath(window);
  // The off-screen context is the client area's size, but no window is attached to it, so nothing
  // it draws reaches the screen.
  auto peer = ui::RenderFactory_GdiPlus().CreateRenderContext();
  peer->Resize(client.right, client.bottom);
  const ui::UiRect all{0, 0, client.right, client.bottom};

  std::vector<double> all_full, all_hover, all_peer, all_ulw, all_hpeer;
  // previous starts at the last path entry, so the first hover area spans the last and first
  // cells, just as the path wraps around later.
  ui::Control* previous = path.back();
  for (int run = 0; run < runs; ++run) {
    std::vector<double> full, hover, off, ulw, hpeer;
    for (int i = 0; i < frames; ++i) {
      double t0 = NowMs();
      // "full" is a whole-window invalidation followed by a synchronous WM_PAINT, the same route
      // OpenShown uses.
      InvalidateRect(hwnd, nullptr, FALSE);
      SendMessageW(hwnd, WM_PAINT, 0, 0);
      full.push_back(NowMs() - t0);

      // i % path.size() wraps around the 100 cells, however many frames are asked for.
      ui::Control* target = path[i % path.size()];
      t0 = NowMs();
      SendMessageW(hwnd, WM_MOUSEMOVE, 0, CentreOf(target));
      // The pump is inside the timing, so the repaint the move causes is counted as part of the
      // hover.
      PumpAll();
      hover.push_back(NowMs() - t0);

      // The hpeer area is the bounding box of the cell left and the cell entered. For example,
      // {10,10,50,44} and {54,10,94,44} give {10,10,94,44}.
      const ui::UiRect a = previous->GetPos(), b = target->GetPos();
      const ui::UiRect area{std::min(a.left, b.left), std::min(a.top, b.top),
                            std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
      previous = target;
      t0 = NowMs();
      {
        // The clip lasts only for this block, so it is removed before the timer stops.
        ui::AutoClip clip(peer.get(), area);
        // The root's own paint and then its children's paint draw the whole tree, clipped to area.
        window->GetRoot()->Paint(peer.get(), area);
        window->GetRoot()->PaintChildren(peer.get(), area);
      }
      hpeer.push_back(NowMs() - t0);

      t0 = NowMs();
      // Each frame clears the peer first, so a frame never draws over the one before.
      peer->Clear();
      window->GetRoot()->Paint(peer.get(), all);
      window->GetRoot()->PaintChildren(peer.get(), all);
      off.push_back(NowMs() - t0);

      RECT at;
      GetWindowRect(hwnd, &at);
      POINT destination{at.left, at.top}, source{0, 0};
      SIZE size{client.right, client.bottom};
      // Full constant alpha with per-pixel alpha, the same blend Ulw uses by default.
      BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      t0 = NowMs();
      // This pushes the window's current surface to the screen again without repainting it, so it
      // measures the on-screen update alone.
      UpdateLayeredWindow(hwnd, nullptr, &destination, &size, window->GetRenderContext()->GetDC(),
                          &source, 0, &blend, ULW_ALPHA);
      ulw.push_back(NowMs() - t0);
    }
    std::printf("run %d (%d frames):\n", run + 1, frames);
    Report("full", "on screen", full);
    Report("hover", "on screen", hover);
    Report("peer", "off-screen", off);
    Report("hpeer", "off-screen", hpeer);
    Report("ulw", "on screen", ulw);
    // Each run's figures are also added to the totals, so the "all runs" lines pool every frame.
    all_ulw.insert(all_ulw.end(), ulw.begin(), ulw.end());
    all_hpeer.insert(all_hpeer.end(), hpeer.begin(), hpeer.end());
    all_full.insert(all_full.end(), full.begin(), full.end());
    all_hover.insert(all_hover.end(), hover.begin(), hover.end());
    all_peer.insert(all_peer.end(), off.begin(), off.end());
  }
  std::printf("all runs:\n");
  Report("full", "on screen", all_full);
  Report("hover", "on screen", all_hover);
  Report("peer", "off-screen", all_peer);
  Report("hpeer", "off-screen", all_hpeer);
  Report("ulw", "on screen", all_ulw);
  // A ratio above 1 means the on-screen path took longer than painting the same tree off-screen.
  std::printf("  full on screen / peer off-screen (medians): %.2f\n",
              Percentile(all_full, 0.5) / Percentile(all_peer, 0.5));
  std::printf("  hover on screen / hpeer off-screen (medians): %.1f\n",
              Percentile(all_hover, 0.5) / Percentile(all_hpeer, 0.5));
  // Only the presence of the variable is checked, so any value turns the parts report on.
  if (std::getenv("QUORVEL_BENCH_PARTS")) {
    std::printf("parts (peer):\n");
    ReportParts(window, peer.get(), all, frames);
  }
  // The window is destroyed and its messages pumped before the shared picture is disposed of, so
  // no control paints with a freed image.
  DestroyWindow(hwnd);
  PumpAll();
  gp::GdipDisposeImage(image);
  return 0;
}

// ---- probe: where an on-screen hover's time goes --------------------------------

struct Cpu {
  // CPU time in microseconds; a negative value means the reading could not be taken.
  int64_t self, server, x;
};

Cpu CpuNow() {
  // An unset QUORVEL_XVFB_PID is passed on as an empty string.
  const char* x = std::getenv("QUORVEL_XVFB_PID");
  return Cpu{ui_bench::ProcessCpuUs(), ui_bench::WineserverCpuUs(),
             ui_bench::UnixProcessCpuUs(x ? x : "")};
}

// Times `step` `frames` times; prints the median and min, and the CPU per
// frame of this process, the wineserver and the X server (-1: not counted).
template <class Step>
double Probe(const char* name, int frames, Step step) {
  std::vector<double> ms;
  const Cpu c0 = CpuNow();
  for (int i = 0; i < frames; ++i) {
    const double t0 = NowMs();
    step(i);
    ms.push_back(NowMs() - t0);
  }
  const Cpu c1 = CpuNow();
  auto per = [frames](int64_t a, int64_t b) {
    // The microsecond difference becomes milliseconds per frame: 50000 us over 200 frames gives
    // 0.25. A negative reading on either side gives -1, printed as not counted.
    return a < 0 || b < 0 ? -1.0 : (b - a) / 1000.0 / frames;
  };
  const double median = Percentile(ms, 0.5);
  // The 0.0 percentile is the fastest frame.
  std::printf("  %-34s median %7.3f  min %7.3f ms | cpu/frame self %6.3f server %6.3f X %6.3f\n",
              name, median, Percentile(ms, 0.0), per(c0.self, c1.self), per(c0.server, c1.server),
              per(c0.x, c1.x));
  return median;
}

// With place false, the destination point and size are left null, so the window keeps its place
// and size; dirty may be null.
bool Ulw(HWND hwnd, HDC dc, int width, int height, const RECT* dirty, BYTE alpha, bool place,
         DWORD flags = ULW_ALPHA, BYTE format = AC_SRC_ALPHA) {
  RECT at;
  // The window's current position is read on each call, so placing it again does not move it.
  GetWindowRect(hwnd, &at);
  POINT destination{at.left, at.top}, source{0, 0};
  SIZE size{width, height};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, format};
  UPDATELAYEREDWINDOWINFO info = {};
  info.cbSize = sizeof(info);
  info.pptDst = place ? &destination : nullptr;
  info.psize = place ? &size : nullptr;
  info.hdcSrc = dc;
  info.pptSrc = &source;
  info.pblend = &blend;
  info.dwFlags = flags;
  info.prcDirty = dirty;
  // Only success or failure is returned; the probes here ignore it.
  return UpdateLayeredWindowIndirect(hwnd, &info) != FALSE;
}

// A bare layered popup over a DIB of its own: opaque, or with a 14-pixel
// transparent margin (as the shadow leaves it).
struct RawLayered {
  HWND hwnd = nullptr;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  int width = 0, height = 0;

  // pattern: 0 opaque, 1 a 14-pixel transparent margin, 2 transparent
  // 32-pixel squares in turn with opaque ones (a shape of many rectangles).
  RawLayered(int w, int h, int pattern, bool bottom_up = false, bool ddb = false)
      : width(w), height(h) {
    const bool margin = pattern == 1;
    // Using the STATIC class means no window class has to be registered.
    hwnd = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, L"STATIC", L"raw", WS_POPUP, 40, 40, w,
                           h, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A negative height gives a top-down DIB; bottom_up gives the usual bottom-up layout.
    info.bmiHeader.biHeight = bottom_up ? h : -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* p = static_cast<uint32_t*>(bits);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // The margin is 14 pixels on each side: for w = 200, columns x < 14 or x >= 186 are
        // transparent.
        const bool edge = margin && (x < 14 || y < 14 || x >= w - 14 || y >= h - 14);
        // Squares alternate like a checkerboard: when x/32 + y/32 is odd the pixel is transparent,
        // so (40,0) is a hole and (0,0) is not.
        const bool hole = pattern == 2 && (x / 32 + y / 32) % 2;
        // Transparent pixels are all zero, which is valid premultiplied ARGB; every other pixel is
        // fully opaque.
        p[y * w + x] = edge || hole ? 0u : 0xFFE0E8F0u;
      }
    // With ddb set, the DIB's pixels are copied into a screen-compatible bitmap and the DIB is
    // freed, so the source for updates is a device bitmap.
    if (ddb) {
      HDC screen = GetDC(nullptr);
      HBITMAP dev = CreateCompatibleBitmap(screen, w, h);
      ReleaseDC(nullptr, screen);
      HDC tmp = CreateCompatibleDC(nullptr);
      // The DIB goes into a temporary DC and the device bitmap into dc; both are deselected after
      // the copy, so the DIB can be deleted and dev selected again below.
      HGDIOBJ o = SelectObject(tmp, bitmap);
      HGDIOBJ o2 = SelectObject(dc, dev);
      BitBlt(dc, 0, 0, w, h, tmp, 0, 0, SRCCOPY);
      SelectObject(dc, o2);
      SelectObject(tmp, o);
      DeleteDC(tmp);
      DeleteObject(bitmap);
      bitmap = dev;
    }
    // The DC's first bitmap is kept so the destructor can select it back before deleting the
    // bitmap, since GDI does not delete a bitmap that is still selected into a DC.
    old = SelectObject(dc, bitmap);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    // One full update with placement puts the content on screen before any probe runs.
    Ulw(hwnd, dc, w, h, nullptr, 255, true);
    PumpAll();
  }
  ~RawLayered() {
    DestroyWindow(hwnd);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

int RunProbe(int frames) {
  Gdiplus::GpBitmap* image = MakeFrameImage();
  BenchWindow* window = OpenShown(MainSkin(), image, L"bench");
  if (!window) return 1;
  HWND hwnd = window->GetHWND();
  RECT client;
  GetClientRect(hwnd, &client);
  const int w = client.right, h = client.bottom;
  // The window's own surface DC is the source for every ulw probe on the main window.
  HDC dc = window->GetRenderContext()->GetDC();
  const std::vector<ui::Control*> path = HoverPath(window);
  std::printf("probe: the main window %dx%d, %d frames each (on screen unless named)\n", w, h,
              frames);
  // Paints are counted only during the hover probe.
  window->watch_paints = true;
  Probe("hover (on screen)", frames, [&](int i) {
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, CentreOf(path[i % path.size()]));
    PumpAll();
  });
  window->watch_paints = false;
  // The last real hover repaint area is reused below as the dirty rectangle and the area for the
  // alpha and tree probes.
  const RECT hover = window->last_update;
  std::printf("  paints per hover %.2f, WM_PAINT %.3f ms each, last update %ldx%ld\n",
              double(window->paints) / frames, window->paint_ms / std::max(1, window->paints),
              hover.right - hover.left, hover.bottom - hover.top);
  Probe("mouse move only (no paint)", frames, [&](int i) {
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, CentreOf(path[i % path.size()]));
    // Validating clears any invalid area the move left, so no paint is pending when the next step
    // starts.
    ValidateRect(hwnd, nullptr);
  });
  const RECT one{100, 100, 101, 101};
  const RECT whole{0, 0, w, h};
  Probe("ulw dirty whole", frames, [&](int) { Ulw(hwnd, dc, w, h, &whole, 255, true); });
  Probe("ulw dirty hover", frames, [&](int) { Ulw(hwnd, dc, w, h, &hover, 255, true); });
  Probe("ulw dirty 1px", frames, [&](int) { Ulw(hwnd, dc, w, h, &one, 255, true); });
  Probe("ulw dirty 1px, no place/size", frames,
        [&](int) { Ulw(hwnd, dc, w, h, &one, 255, false); });
  {
    // Taking turns call by call, so that the machine's load falls on both.
    std::vector<double> with, without;
    for (int i = 0; i < frames; ++i) {
      for (int k = 0; k < 2; ++k) {
        // (i+k)%2 switches which call goes first on every frame: on even i the call with
        // place/size runs first, on odd i the one without.
        const bool place = (i + k) % 2 == 0;
        const double t0 = NowMs();
        Ulw(hwnd, dc, w, h, &hover, 255, place);
        (place ? with : without).push_back(NowMs() - t0);
      }
    }
    std::printf(
        "  ulw dirty hover, taking turns: with place/size median %.3f ms, without %.3f ms\n",
        Percentile(with, 0.5), Percentile(without, 0.5));
  }
  // Constant alpha 254 instead of 255 puts constant-alpha blending into the same update.
  Probe("ulw dirty hover, alpha 254", frames, [&](int) { Ulw(hwnd, dc, w, h, &hover, 254, true); });
  Probe("GdiFlush", frames, [&](int) { GdiFlush(); });
  Probe("IsIconic", frames, [&](int) { IsIconic(hwnd); });
  Probe("GetUpdateRect", frames, [&](int) {
    RECT r;
    GetUpdateRect(hwnd, &r, FALSE);
  });
  Probe("GetClientRect+GetWindowRect", frames, [&](int) {
    RECT r;
    GetClientRect(hwnd, &r);
    GetWindowRect(hwnd, &r);
  });
  Probe("GetSystemMetrics x4", frames, [&](int) {
    GetSystemMetrics(SM_XVIRTUALSCREEN);
    GetSystemMetrics(SM_YVIRTUALSCREEN);
    GetSystemMetrics(SM_CXVIRTUALSCREEN);
    GetSystemMetrics(SM_CYVIRTUALSCREEN);
  });
  Probe("BeginPaint+EndPaint", frames, [&](int) {
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
  });
  Probe("InvalidateRect+BeginPaint+EndPaint", frames, [&](int) {
    RECT r{10, 10, 20, 20};
    InvalidateRect(hwnd, &r, FALSE);
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
  });
  // The posted WM_PAINT finds nothing invalid; it times the queue and dispatch path alone.
  Probe("PostMessage+PumpAll (empty WM_PAINT)", frames, [&](int) {
    PostMessageW(hwnd, WM_PAINT, 0, 0);
    PumpAll();
  });
  Probe("PeekMessage, empty queue", frames, [&](int) {
    MSG m;
    PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE);
  });
  {
    ui::IRenderContext* r = window->GetRenderContext();
    const ui::UiRect all{0, 0, w, h};
    Probe("FillRectAlpha whole surface", frames, [&](int) { r->FillRectAlpha(all, 0); });
    Probe("RepairAlpha whole surface", frames, [&](int) {
      r->RepairAlpha(all, ui::UiRect{15, 15, 15, 15}, 0);
    });
  }
  ui::IRenderContext* render = window->GetRenderContext();
  // The hover RECT's fields map straight onto left, top, right and bottom.
  const ui::UiRect area{hover.left, hover.top, hover.right, hover.bottom};
  Probe("alpha clear+repair, hover rect", frames, [&](int) {
    render->FillRectAlpha(area, 0);
    // Zero margins here, against 15 on each side for the whole-surface repair above.
    render->RepairAlpha(area, ui::UiRect{0, 0, 0, 0}, 0);
  });
  Probe("tree paint, hover rect (surface)", frames, [&](int) {
    // This paints into the window's real surface but does not put it on screen, unlike the hover
    // probe.
    ui::AutoClip clip(render, area);
    window->GetRoot()->Paint(render, area);
    window->GetRoot()->PaintChildren(render, area);
  });
  {
    // A second context of the same size is the blit target, so both copies stay inside this
    // process.
    auto copy = ui::RenderFactory_GdiPlus().CreateRenderContext();
    copy->Resize(w, h);
    Probe("BitBlt whole surface, in process", frames, [&](int) {
      BitBlt(copy->GetDC(), 0, 0, w, h, dc, 0, 0, SRCCOPY);
      GdiFlush();
    });
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    Probe("AlphaBlend whole surface, in process", frames, [&](int) {
      AlphaBlend(copy->GetDC(), 0, 0, w, h, dc, 0, 0, w, h, blend);
      GdiFlush();
    });
  }
  // The main window is destroyed before the bare windows are made; w and h keep its client size
  // for their shapes.
  DestroyWindow(hwnd);
  PumpAll();

  std::printf("bare layered windows, UpdateLayeredWindowIndirect alone:\n");
  const struct {
    int w, h;
    int pattern;
    bool bottom_up, ddb;
    const char* label;
  } shapes[] = {{w, h, 1, false, false, "margin"},
                {w, h, 0, false, false, "opaque"},
                {w, h, 2, false, false, "squares"},
                {w, h, 1, true, false, "margin, bottom-up DIB"},
                {w, h, 1, false, true, "margin, device bitmap"},
                {200, 100, 1, false, false, "margin"},
                {200, 100, 0, false, false, "opaque"}};
  for (const auto& s : shapes) {
    // Each shape's window and bitmap live for one loop pass, and the destructor removes them
    // before the next shape is made.
    RawLayered raw(s.w, s.h, s.pattern, s.bottom_up, s.ddb);
    std::printf(" %dx%d %s:\n", s.w, s.h, s.label);
    const RECT px{20, 20, 21, 21};
    const RECT all{0, 0, s.w, s.h};
    Probe("dirty 1px", frames, [&](int) { Ulw(raw.hwnd, raw.dc, s.w, s.h, &px, 255, true); });
    Probe("dirty 1px, ULW_OPAQUE", frames,
          [&](int) { Ulw(raw.hwnd, raw.dc, s.w, s.h, &px, 255, true, ULW_OPAQUE); });
    Probe("dirty 1px, no source alpha", frames,
          [&](int) { Ulw(raw.hwnd, raw.dc, s.w, s.h, &px, 255, true, ULW_ALPHA, 0); });
    // With no source DC and no dirty rectangle, only placement and blending are updated.
    Probe("no source (place and alpha only)", frames,
          [&](int) { Ulw(raw.hwnd, nullptr, s.w, s.h, nullptr, 255, true); });
    Probe("dirty whole", frames, [&](int) { Ulw(raw.hwnd, raw.dc, s.w, s.h, &all, 255, true); });
  }
  gp::GdipDisposeImage(image);
  return 0;
}

int RunShots(const std::wstring& folder) {
  Gdiplus::GpBitmap* image = MakeFrameImage();
  BenchWindow* window = OpenShown(
      L"<Window size=\"320,120\" caption=\"0,0,0,30\">"
      L"<VBox bkcolor=\"page\" padding=\"12,12,12,12\" childmargin=\"8\">"
      L"<HBox height=\"30\" childmargin=\"8\"><Picture width=\"30\"/><Text "
      L"bkcolor=\"text\"/></HBox>"
      L"<Control name=\"c0\" height=\"40\" normalcolor=\"cell\" hotcolor=\"hot\" "
      L"pushedcolor=\"pushed\" bordercolor=\"line\" bordersize=\"2\"/>"
      L"</VBox></Window>",
      image, L"shots");
  if (!window) return 1;
  HWND hwnd = window->GetHWND();
  ui::Control* button = window->FindControlByName(L"c0");
  struct Step {
    const wchar_t* name;
    UINT message;
  } steps[] = {{L"normal", 0}, {L"hot", WM_MOUSEMOVE}, {L"pressed", WM_LBUTTONDOWN}};
  int failures = 0;
  auto save = [&](ui::Window* w, const std::wstring& name) {
    const std::wstring path = folder + L"\\" + name + L".png";
    const bool saved = ui::SaveSurfacePng(w->GetRenderContext(), path);
    std::printf("%ls: %s\n", path.c_str(), saved ? "saved" : "FAILED");
    // Each failed save adds one, and the total becomes the process's exit code.
    failures += saved ? 0 : 1;
  };
  for (const Step& step : steps) {
    if (step.message) SendMessageW(hwnd, step.message, 0, CentreOf(button));
    PumpAll();
    // The state's own repaint, then the same state painted whole.
    save(window, std::wstring(L"window_") + step.name + L"_repaint");
    InvalidateRect(hwnd, nullptr, FALSE);
    SendMessageW(hwnd, WM_PAINT, 0, 0);
    save(window, std::wstring(L"window_") + step.name);
  }
  DestroyWindow(hwnd);
  PumpAll();

  // The main-size window after hovers from cell to cell, each one's own
  // repaint only.
  BenchWindow* main = OpenShown(MainSkin(), image, L"shots");
  // The extra 1 keeps the result nonzero when the second window cannot be made, even if every save
  // before it worked.
  if (!main) return failures + 1;
  hwnd = main->GetHWND();
  // All three are named cells: 41 and 81 are both 1 mod 4, at column 1 of rows 4 and 8.
  const wchar_t* cells[] = {L"c0", L"c41", L"c81"};
  for (int i = 0; i < 3; ++i) {
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, CentreOf(main->FindControlByName(cells[i])));
    PumpAll();
    save(main, L"main_hover" + std::to_wstring(i + 1));
  }
  DestroyWindow(hwnd);
  PumpAll();
  gp::GdipDisposeImage(image);
  return failures;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  // GDI+ has to be running before SetUpResources and before any picture or render context is made.
  Gdiplus::GdiplusStartup(&token, &input, nullptr);
  SetUpResources();
  const std::wstring mode = argc > 1 ? argv[1] : L"paint";
  // 2 remains for an unknown mode or a "shots" without a folder, after the usage line is printed.
  int result = 2;
  if (mode == L"paint") {
    // The defaults are 100 frames and 3 runs for paint, and 200 frames for probe.
    result = RunPaint(argc > 2 ? _wtoi(argv[2]) : 100, argc > 3 ? _wtoi(argv[3]) : 3);
  } else if (mode == L"probe") {
    result = RunProbe(argc > 2 ? _wtoi(argv[2]) : 200);
  } else if (mode == L"shots" && argc > 2) {
    result = RunShots(argv[2]);
  } else {
    std::fprintf(stderr, "usage: window_bench paint [frames] [runs] | probe [frames] | shots DIR\n");
  }
  return result;
}
