/*
 * Starts GDI+ once per test binary through a gtest global environment registered during static
 * initialisation, so tests can call the flat GDI+ API directly. TestResources creates two 16 px
 * fonts up front, hands them out by id and counts the look-ups. The free functions read a
 * context's surface as row-major 32-bit pixels, count pixels that match a predicate in a rectangle
 * clamped to the surface, and build GDI+ bitmaps and DIB sections from a per-pixel colour
 * function.
 */
#include "ui/render/render_test_support.h"

#include <gtest/gtest.h>

#include "ui/render/gdiplus_flat.h"

namespace gp = Gdiplus::DllExports;

namespace ui_test {
namespace {

// GDI+ for the whole binary, as the launcher starts it at start-up.
class GdiplusEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    Gdiplus::GdiplusStartupInput input;
    ASSERT_EQ(Gdiplus::GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
  }
  void TearDown() override { Gdiplus::GdiplusShutdown(token_); }

 private:
  // Written by GdiplusStartup and needed by GdiplusShutdown.
  ULONG_PTR token_ = 0;
};

::testing::Environment* const g_gdiplus =
    ::testing::AddGlobalTestEnvironment(new GdiplusEnvironment);

}  // namespace

TestResources::TestResources() {
  // When a face is missing, its family and font stay null, so look-ups for it return null.
  if (gp::GdipCreateFontFamilyFromName(kFace, nullptr, &family_) == Gdiplus::Ok)
    gp::GdipCreateFont(family_, 16, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel, &font_);
  if (gp::GdipCreateFontFamilyFromName(kThaiFace, nullptr, &thai_family_) == Gdiplus::Ok)
    gp::GdipCreateFont(thai_family_, 16, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel,
                       &thai_font_);
}

TestResources::~TestResources() {
  // Fonts are deleted before the families they came from, and null handles are skipped.
  for (Gdiplus::GpFont* font : {font_, thai_font_})
    if (font) gp::GdipDeleteFont(font);
  for (Gdiplus::GpFontFamily* family : {family_, thai_family_})
    if (family) gp::GdipDeleteFontFamily(family);
}

Gdiplus::GpFont* TestResources::GetGdiplusFont(const std::wstring& font_id) {
  ++font_lookups;
  if (font_id == L"thai") return thai_font_;
  // "" and "body" share the body font, and any other id gives null: "title" yields nullptr.
  return (font_id.empty() || font_id == L"body") ? font_ : nullptr;
}

uint32_t TestResources::GetColor(const std::wstring& name) {
  auto it = colors.find(name);
  // An unknown name gives 0.
  return it == colors.end() ? 0 : it->second;
}

std::unique_ptr<ui::IRenderContext> RenderContextTest::Make(int w, int h) {
  auto context = factory_.CreateRenderContext();
  EXPECT_TRUE(context->Resize(w, h));
  return context;
}

bool NonZero(uint32_t pixel) { return pixel != 0; }

uint32_t PixelAt(ui::IRenderContext* context, int x, int y) {
  // The stride is the width, and x and y are not range-checked: on a 10-wide surface, (3, 2) reads
  // index 23.
  return context->GetBits()[static_cast<size_t>(y) * context->GetWidth() + x];
}

uint8_t AlphaAt(ui::IRenderContext* context, int x, int y) {
  return static_cast<uint8_t>(PixelAt(context, x, y) >> 24);
}

int CountPixels(ui::IRenderContext* context, const ui::UiRect& rect,
                const std::function<bool(uint32_t)>& pred) {
  // Clamping keeps reads in bounds: {-5, 0, 5, 5} on a 10x10 surface counts {0, 0, 5, 5}.
  ui::UiRect r = ui::UiRect::Intersect(
      rect, ui::UiRect{0, 0, context->GetWidth(), context->GetHeight()});
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += pred(PixelAt(context, x, y)) ? 1 : 0;
  return n;
}

int CountPixelsOutside(ui::IRenderContext* context, const ui::UiRect& rect,
                       const std::function<bool(uint32_t)>& pred) {
  ui::UiRect all{0, 0, context->GetWidth(), context->GetHeight()};
  // The subtraction holds because the inner count is clamped, so it is a subset of the
  // whole-surface count.
  return CountPixels(context, all, pred) - CountPixels(context, rect, pred);
}

Gdiplus::GpImage* MakeImage(int w, int h, const std::function<uint32_t(int, int)>& color) {
  Gdiplus::GpBitmap* image = nullptr;
  // A zero stride with no buffer lets GDI+ allocate the pixels.
  gp::GdipCreateBitmapFromScan0(w, h, 0, PixelFormat32bppARGB, nullptr, &image);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) gp::GdipBitmapSetPixel(image, x, y, color(x, y));
  return image;
}

void DeleteImage(Gdiplus::GpImage* image) {
  if (image) gp::GdipDisposeImage(image);
}

HBITMAP MakeDib(int w, int h, const std::function<uint32_t(int, int)>& color) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  // A negative height makes the DIB top-down, so row y starts at p[y * w].
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* p = static_cast<uint32_t*>(bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[y * w + x] = color(x, y);
  return dib;
}

int ScreenDpi() {
  HDC screen = ::GetDC(nullptr);
  int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return dpi;
}

}  // namespace ui_test
