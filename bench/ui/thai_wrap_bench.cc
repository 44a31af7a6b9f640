// What laying Thai out in lines at its word edges costs: a long Thai
// paragraph wrapped in a box, measured through a fresh render context (its
// lines found again each time) beside GDI+ measuring the same paragraph
// alone (what a wrap cost before), then the same through a context that has
// the lines already. Medians of the runs' medians, with min and max.
//   thai_wrap_bench [measures per run] [runs] [width]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/util/text_convert.h"
#include "bench/ui/bench_resources.h"
#include "bench/ui/bench_timing.h"
#include "ui/render/gdiplus_flat.h"
#include "ui/render/render_context.h"
#include "ui/render/render_factory_gdiplus.h"
#include "ui/render/render_resources.h"

namespace gp = Gdiplus::DllExports;

namespace {

using ui_bench::BenchResources;
using ui_bench::Figures;
using ui_bench::NowMs;
using ui_bench::Percentile;

// Four of the launcher's Thai messages one after another: about 330
// characters, spaces only between sentences.
std::wstring Paragraph() {
  const char* const utf8[] = {
      "กำลังดาวน์โหลดอยู่ หากปิดตัวเปิดเกมตอนนี้ การดาวน์โหลดจะหยุดและดำเนินการต่อในครั้งถัดไป ",
      "ไม่สามารถเขียนไฟล์เกมลงดิสก์ได้ ตรวจสอบว่าโฟลเดอร์เกมเขียนได้และไดรฟ์มีพื้นที่ว่าง ",
      "จำกัดความเร็วในการดาวน์โหลดอัปเดตเกม เพื่อให้โปรแกรมอื่นยังมีแบนด์วิดท์เหลือใช้ ",
      "ติดตั้ง Quorvel ไว้แล้วใช่ไหม เลือกโฟลเดอร์ของเกมเพื่อใช้งานได้เลยโดยไม่ต้องดาวน์โหลดใหม่"};
  std::wstring all;
  for (const char* part : utf8) all += base::Utf8ToWide(part);
  return all;
}

// GDI+ alone measuring the paragraph wrapped at width: breaks at spaces
// and inside words.
double GdiplusMeasure(HDC dc, Gdiplus::GpFont* font, const std::wstring& text, int width) {
  Gdiplus::GpGraphics* graphics = nullptr;
  Gdiplus::GpStringFormat* format = nullptr;
  gp::GdipCreateFromHDC(dc, &graphics);
  gp::GdipStringFormatGetGenericTypographic(&format);
  const Gdiplus::RectF layout(0, 0, static_cast<Gdiplus::REAL>(width), 0);
  Gdiplus::RectF bounds;
  gp::GdipMeasureString(graphics, text.c_str(), static_cast<INT>(text.size()), font, &layout,
                        format, &bounds, nullptr, nullptr);
  gp::GdipDeleteGraphics(graphics);
  return bounds.Height;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int measures = argc > 1 ? _wtoi(argv[1]) : 20;
  const int runs = argc > 2 ? _wtoi(argv[2]) : 5;
  const int width = argc > 3 ? _wtoi(argv[3]) : 300;
  ui_bench::GdiplusSession gdiplus;
  {
    BenchResources resources({{L"", L"Loma", 14}});
    ui::SetRenderResources(&resources);
    ui::RenderFactory_GdiPlus factory;
    const std::wstring text = Paragraph();
    auto warm = factory.CreateRenderContext();
    warm->Resize(8, 8);
    const std::wstring shown = warm->FitText(text, L"", 0, width);
    int lines = 1;
    for (wchar_t c : shown) lines += c == L'\n';
    std::printf("thai_wrap_bench: %zu characters in %d lines of %d px, %d measures x %d runs\n",
                text.size(), lines, width, measures, runs);

    Figures gdiplus, fresh, kept;
    for (int run = 0; run < runs; ++run) {
      std::vector<double> a, b, c;
      for (int i = 0; i < measures; ++i) {
        double start = NowMs();
        GdiplusMeasure(warm->GetDC(), resources.GetGdiplusFont(L""), text, width);
        a.push_back(NowMs() - start);

        auto context = factory.CreateRenderContext();
        context->Resize(8, 8);
        start = NowMs();
        context->MeasureText(text, L"", 0, width);
        b.push_back(NowMs() - start);

        start = NowMs();
        warm->MeasureText(text, L"", 0, width);
        c.push_back(NowMs() - start);
      }
      gdiplus.Add(a);
      fresh.Add(b);
      kept.Add(c);
    }
    const double peer = Percentile(gdiplus.medians, 0.5);
    gdiplus.Print("GDI+ measure alone (before)", 0);
    fresh.Print("lines found, then measured", peer);
    kept.Print("lines kept, measured", peer);
    ui::SetRenderResources(nullptr);
  }
  return 0;
}
