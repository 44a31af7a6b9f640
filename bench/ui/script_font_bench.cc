// What drawing Thai and Arabic in a face of their own costs: choosing the
// face (GDI's look at one face, done once per face, weight and script and
// then kept), finding the kept font for a text on each draw beside the
// control's own font for Latin text, and drawing a text run that is not
// kept yet (shaped through a 24-bit section) beside a Latin run of the same
// length drawn straight by GDI+. Medians of the runs' medians, min and max.
//   script_font_bench [samples per run] [runs]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/ui/bench_resources.h"
#include "bench/ui/bench_timing.h"
#include "ui/render/render_context.h"
#include "ui/render/render_factory_gdiplus.h"
#include "ui/render/render_resources.h"
#include "ui/render/script_fonts.h"

namespace {

using ui_bench::BenchResources;
using ui_bench::Figures;
using ui_bench::NowMs;
using ui_bench::Percentile;

// The Arabic main-window download line and a Latin line as long.
const wchar_t kArabic[] =
    L"\u062c\u0627\u0631 \u062a\u0646\u0632\u064a\u0644 \u0645\u0648\u0627\u0631\u062f "
    L"\u0627\u0644\u0644\u0639\u0628\u0629: 42.50% (1.70G/4.00G)";
const wchar_t kLatin[] = L"Downloading game files: 42.50% (1.70G/4.00G)";

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int samples = argc > 1 ? _wtoi(argv[1]) : 40;
  const int runs = argc > 2 ? _wtoi(argv[2]) : 5;
  ui_bench::GdiplusSession gdiplus;
  {
    BenchResources resources({{L"", L"Liberation Sans", 14}});
    ui::SetRenderResources(&resources);
    ui::RenderFactory_GdiPlus factory;
    auto context = factory.CreateRenderContext();
    context->Resize(400, 40);
    Gdiplus::GpFont* font = resources.GetGdiplusFont(L"");
    std::printf("script_font_bench: %d samples x %d runs; Arabic drawn in %ls\n", samples, runs,
                ui::FaceForScript(L"Liberation Sans", false, ui::TextScript::kArabic).c_str());

    const std::wstring letters(L"\u0627\u0644\u0639\u0631\u0628\u064a\u0629");
    Figures choose, find_latin, find_arabic, draw_latin, draw_arabic;
    uint32_t color = 0xFF000000;
    for (int run = 0; run < runs; ++run) {
      std::vector<double> a, b, c, d, e;
      for (int i = 0; i < samples; ++i) {
        double start = NowMs();
        ui::FaceHolds(L"DejaVu Sans", false, letters);
        a.push_back(NowMs() - start);

        start = NowMs();
        for (int k = 0; k < 1000; ++k) ui::FontForText(font, kLatin);
        b.push_back(NowMs() - start);
        start = NowMs();
        for (int k = 0; k < 1000; ++k) ui::FontForText(font, kArabic);
        c.push_back(NowMs() - start);

        // A colour of its own keeps each run out of the text cache.
        ++color;
        start = NowMs();
        context->DrawText({0, 0, 400, 40}, kLatin, color, L"", DT_SINGLELINE | DT_VCENTER);
        d.push_back(NowMs() - start);
        start = NowMs();
        context->DrawText({0, 0, 400, 40}, kArabic, color, L"", DT_SINGLELINE | DT_VCENTER);
        e.push_back(NowMs() - start);
      }
      choose.Add(a);
      find_latin.Add(b);
      find_arabic.Add(c);
      draw_latin.Add(d);
      draw_arabic.Add(e);
    }
    choose.Print("look at one face (once per choice)", 0);
    find_latin.Print("1000 fonts for a Latin text", 0);
    find_arabic.Print("1000 fonts for Arabic (kept)", Percentile(find_latin.medians, 0.5));
    draw_latin.Print("new Latin run, GDI+ on the surface", 0);
    draw_arabic.Print("new Arabic run, shaped", Percentile(draw_latin.medians, 0.5));
    ui::SetRenderResources(nullptr);
  }
  return 0;
}
