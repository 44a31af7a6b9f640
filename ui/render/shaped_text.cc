#include "ui/render/shaped_text.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <string>

#include "ui/render/gdiplus_flat.h"
#include "ui/render/script_fonts.h"

namespace ui {
namespace {

constexpr wchar_t kRightToLeftEmbedding = 0x202B;

// A 24-bit top-down section on a DC of its own, black at first.
class GreySection {
 public:
  GreySection(int32_t width, int32_t height) : width_(width), height_(height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    dc_ = ::CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    if (dc_) bitmap_ = ::CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap_) {
      old_ = ::SelectObject(dc_, bitmap_);
      bits_ = static_cast<const uint8_t*>(bits);
    }
  }
  ~GreySection() {
    if (old_) ::SelectObject(dc_, old_);
    if (bitmap_) ::DeleteObject(bitmap_);
    if (dc_) ::DeleteDC(dc_);
  }
  GreySection(const GreySection&) = delete;
  GreySection& operator=(const GreySection&) = delete;

  HDC dc() const { return bits_ ? dc_ : nullptr; }
  // The ink at (x, y), 0..255.
  uint32_t Coverage(int32_t x, int32_t y) const {
    const uint8_t* p = bits_ + static_cast<ptrdiff_t>(y) * Stride() + x * 3;
    return (p[0] + 2u * p[1] + p[2] + 2) / 4;
  }
  // The first column with ink, or width when there is none.
  int32_t FirstInkColumn() const {
    for (int32_t x = 0; x < width_; ++x)
      for (int32_t y = 0; y < height_; ++y)
        if (Coverage(x, y) > 64) return x;
    return width_;
  }

 private:
  ptrdiff_t Stride() const { return (static_cast<ptrdiff_t>(width_) * 3 + 3) & ~3; }

  int32_t width_, height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  const uint8_t* bits_ = nullptr;
};

// White text on the section, laid out in `layout`.
void DrawWhite(const GreySection& section, const Gdiplus::RectF& layout, const std::wstring& text,
               Gdiplus::GpFont* font, Gdiplus::GpStringFormat* format, bool anti_alias) {
  Gdiplus::GpGraphics* graphics = nullptr;
  if (gp::GdipCreateFromHDC(section.dc(), &graphics) != Gdiplus::Ok || !graphics) return;
  if (anti_alias) {
    gp::GdipSetSmoothingMode(graphics, Gdiplus::SmoothingModeAntiAlias);
    gp::GdipSetTextRenderingHint(graphics, Gdiplus::TextRenderingHintAntiAlias);
  }
  Gdiplus::GpSolidFill* white = nullptr;
  gp::GdipCreateSolidFill(0xFFFFFFFFu, &white);
  gp::GdipDrawString(graphics, text.c_str(), static_cast<INT>(text.size()), font, &layout, format,
                     white);
  if (white) gp::GdipDeleteBrush(white);
  gp::GdipDeleteGraphics(graphics);
  ::GdiFlush();
}

// How far GDI+ moves a line that an embedding opens: Wine's gives the mark
// the advance of a space when it draws through GDI, Windows none. Found once
// per font look by drawing a letter with and without it.
int32_t EmbeddingAdvance(Gdiplus::GpFont* font, bool anti_alias) {
  static thread_local std::map<std::wstring, int32_t> known;
  FontLook look;
  if (!LookOf(font, &look)) return 0;
  const std::wstring key = look.family + L'\n' + std::to_wstring(look.size) + L'\n' +
                           std::to_wstring(look.style) + L'\n' + std::to_wstring(look.unit);
  auto found = known.find(key);
  if (found != known.end()) return found->second;
  Gdiplus::GpStringFormat* generic = nullptr;
  Gdiplus::GpStringFormat* format = nullptr;
  if (gp::GdipStringFormatGetGenericTypographic(&generic) != Gdiplus::Ok ||
      gp::GdipCloneStringFormat(generic, &format) != Gdiplus::Ok)
    return 0;
  gp::GdipSetStringFormatFlags(format, Gdiplus::StringFormatFlagsNoWrap);
  const int32_t side = std::max(16, static_cast<int32_t>(look.size * 4));
  int32_t first[2] = {0, 0};
  const std::wstring probes[2] = {L"H", std::wstring(1, kRightToLeftEmbedding) + L"H"};
  for (int i = 0; i < 2; ++i) {
    GreySection section(side, side);
    if (!section.dc()) break;
    DrawWhite(section, Gdiplus::RectF(0, 0, static_cast<Gdiplus::REAL>(side),
                                      static_cast<Gdiplus::REAL>(side)),
              probes[i], font, format, anti_alias);
    first[i] = section.FirstInkColumn();
  }
  gp::GdipDeleteStringFormat(format);
  const int32_t advance = std::max(0, first[1] - first[0]);
  known[key] = advance;
  return advance;
}

}  // namespace

bool NeedsShaping(const std::wstring& text) { return ScriptOf(text) != TextScript::kOther; }

std::wstring InReadingOrder(const std::wstring& text) {
  if (!StartsRightToLeft(text)) return text;
  std::wstring ordered(1, kRightToLeftEmbedding);
  for (size_t at = 0; at < text.size(); ++at) {
    ordered += text[at];
    if (text[at] == L'\n' && at + 1 < text.size()) ordered += kRightToLeftEmbedding;
  }
  return ordered;
}

bool DrawShapedText(const PixelBlock& run, const UiRect& layout, const std::wstring& text,
                    uint32_t color, Gdiplus::GpFont* font, Gdiplus::GpStringFormat* format,
                    bool anti_alias) {
  if (run.width <= 0 || run.height <= 0 || !font) return false;
  GreySection section(run.width, run.height);
  if (!section.dc()) return false;
  const int32_t shift = !text.empty() && text[0] == kRightToLeftEmbedding
                            ? EmbeddingAdvance(font, anti_alias)
                            : 0;
  DrawWhite(section,
            Gdiplus::RectF(static_cast<Gdiplus::REAL>(layout.left - shift),
                           static_cast<Gdiplus::REAL>(layout.top),
                           static_cast<Gdiplus::REAL>(layout.Width()),
                           static_cast<Gdiplus::REAL>(layout.Height())),
            text, font, format, anti_alias);
  const uint32_t alpha = color >> 24;
  const uint32_t red = (color >> 16) & 0xFF, green = (color >> 8) & 0xFF, blue = color & 0xFF;
  for (int32_t y = 0; y < run.height; ++y) {
    uint32_t* row = run.pixels + y * run.stride;
    for (int32_t x = 0; x < run.width; ++x) {
      const uint32_t a = alpha * section.Coverage(x, y) / 255;
      if (a == 0) continue;
      row[x] = (a << 24) | ((red * a / 255) << 16) | ((green * a / 255) << 8) | (blue * a / 255);
    }
  }
  return true;
}

}  // namespace ui
