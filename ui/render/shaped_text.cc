#include "ui/render/shaped_text.h"

#include <windows.h>
#include <usp10.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ui/render/gdiplus_flat.h"
#include "ui/render/script_fonts.h"

namespace ui {
namespace {

constexpr wchar_t kRightToLeftEmbedding = 0x202B;

// A 24-bit top-down section on a DC of its own, on which one drawing of
// text gives its coverage. GDI smooths text for the colours it draws in:
// white on black comes out heavier than GDI+ draws the same letters (a
// regular face looks bold beside the UI's other text), black on white
// lighter, and the mean of the two is the coverage GDI+ gives. GDI blends
// each colour channel on its own, so magenta ink on green draws both at
// once: red and blue white on black, green black on white.
class InkSection {
 public:
  InkSection(int32_t width, int32_t height) : width_(width), height_(height) {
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
      bits_ = static_cast<uint8_t*>(bits);
      // Green: blue, green, red.
      for (int32_t y = 0; y < height_; ++y) {
        uint8_t* row = bits_ + y * Stride();
        std::memset(row, 0, static_cast<size_t>(Stride()));
        for (int32_t x = 0; x < width_; ++x) row[x * 3 + 1] = 0xFF;
      }
    }
  }
  ~InkSection() {
    if (old_) ::SelectObject(dc_, old_);
    if (bitmap_) ::DeleteObject(bitmap_);
    if (dc_) ::DeleteDC(dc_);
  }
  InkSection(const InkSection&) = delete;
  InkSection& operator=(const InkSection&) = delete;

  HDC dc() const { return bits_ ? dc_ : nullptr; }
  static constexpr uint32_t kInkColor = 0xFFFF00FFu;
  // The ink at (x, y), 0..255: the mean of white on black (red and blue)
  // and black on white (green).
  uint32_t Coverage(int32_t x, int32_t y) const {
    const uint8_t* p = bits_ + y * Stride() + x * 3;
    return (p[0] + p[2] + 2u * (255u - p[1]) + 2) / 4;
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
  uint8_t* bits_ = nullptr;
};

// A line of text and the box GDI+ lays it out in.
struct PlacedLine {
  Gdiplus::RectF layout;
  std::wstring text;
};

// The text in the section's ink, each line in its box, in `format`.
void DrawInk(const InkSection& section, const std::vector<PlacedLine>& lines,
             Gdiplus::GpFont* font, Gdiplus::GpStringFormat* format, bool anti_alias) {
  Gdiplus::GpGraphics* graphics = nullptr;
  if (gp::GdipCreateFromHDC(section.dc(), &graphics) != Gdiplus::Ok || !graphics) return;
  if (anti_alias) {
    gp::GdipSetSmoothingMode(graphics, Gdiplus::SmoothingModeAntiAlias);
    gp::GdipSetTextRenderingHint(graphics, Gdiplus::TextRenderingHintAntiAlias);
  }
  Gdiplus::GpSolidFill* ink = nullptr;
  gp::GdipCreateSolidFill(InkSection::kInkColor, &ink);
  for (const PlacedLine& line : lines) {
    gp::GdipDrawString(graphics, line.text.c_str(), static_cast<INT>(line.text.size()), font,
                       &line.layout, format, ink);
  }
  if (ink) gp::GdipDeleteBrush(ink);
  gp::GdipDeleteGraphics(graphics);
  ::GdiFlush();
}

// A clone of the generic typographic format that sets a line whole where
// its box begins: no wrapping, no clipping, near alignment both ways.
Gdiplus::GpStringFormat* MakeLineFormat() {
  Gdiplus::GpStringFormat* generic = nullptr;
  Gdiplus::GpStringFormat* format = nullptr;
  if (gp::GdipStringFormatGetGenericTypographic(&generic) != Gdiplus::Ok ||
      gp::GdipCloneStringFormat(generic, &format) != Gdiplus::Ok)
    return nullptr;
  gp::GdipSetStringFormatFlags(format,
                               Gdiplus::StringFormatFlagsNoWrap | Gdiplus::StringFormatFlagsNoClip);
  return format;
}

// A font's look as a key.
bool LookKey(Gdiplus::GpFont* font, std::wstring* key) {
  FontLook look;
  if (!LookOf(font, &look)) return false;
  *key = look.family + L'\n' + std::to_wstring(look.size) + L'\n' + std::to_wstring(look.style) +
         L'\n' + std::to_wstring(look.unit);
  return true;
}

// A DC of the thread's own with GDI's font for the GDI+ font selected (the
// LOGFONT GDI+ itself draws through GDI with), made once per look.
HDC MeasuringDc(Gdiplus::GpFont* font) {
  struct Fonts {
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ first = nullptr;
    std::map<std::wstring, HFONT> by_look;
    ~Fonts() {
      if (first) ::SelectObject(dc, first);
      for (auto& made : by_look) ::DeleteObject(made.second);
      if (dc) ::DeleteDC(dc);
    }
  };
  static thread_local Fonts fonts;
  std::wstring key;
  if (!fonts.dc || !LookKey(font, &key)) return nullptr;
  HFONT& made = fonts.by_look[key];
  if (!made) {
    Gdiplus::GpGraphics* graphics = nullptr;
    LOGFONTW logfont = {};
    if (gp::GdipCreateFromHDC(fonts.dc, &graphics) == Gdiplus::Ok && graphics &&
        gp::GdipGetLogFontW(font, graphics, &logfont) == Gdiplus::Ok)
      made = ::CreateFontIndirectW(&logfont);
    if (graphics) gp::GdipDeleteGraphics(graphics);
    if (!made) {
      fonts.by_look.erase(key);
      return nullptr;
    }
  }
  HGDIOBJ previous = ::SelectObject(fonts.dc, made);
  if (!fonts.first) fonts.first = previous;
  return fonts.dc;
}

// How far GDI+ moves a line that an embedding opens: Wine's gives the mark
// the advance of a space when it draws through GDI, Windows none. Found once
// per font look by drawing a letter with and without it.
int32_t EmbeddingAdvance(Gdiplus::GpFont* font, bool anti_alias) {
  static thread_local std::map<std::wstring, int32_t> known;
  std::wstring key;
  if (!LookKey(font, &key)) return 0;
  auto found = known.find(key);
  if (found != known.end()) return found->second;
  FontLook look;
  Gdiplus::GpStringFormat* format = LookOf(font, &look) ? MakeLineFormat() : nullptr;
  if (!format) return 0;
  const int32_t side = std::max(16, static_cast<int32_t>(look.size * 4));
  int32_t first[2] = {0, 0};
  const std::wstring probes[2] = {L"H", std::wstring(1, kRightToLeftEmbedding) + L"H"};
  for (int i = 0; i < 2; ++i) {
    InkSection section(side, side);
    if (!section.dc()) break;
    DrawInk(section, {PlacedLine{Gdiplus::RectF(0, 0, 0, 0), probes[i]}}, font, format,
            anti_alias);
    first[i] = section.FirstInkColumn();
  }
  gp::GdipDeleteStringFormat(format);
  const int32_t advance = std::max(0, first[1] - first[0]);
  known[key] = advance;
  return advance;
}

// The text's lines; a "\n" that ends the text opens no line of its own.
std::vector<std::wstring> LinesOf(const std::wstring& text) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  for (size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size() || lines.empty()) lines.push_back(text.substr(start));
  return lines;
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

int32_t ShapedLineWidth(Gdiplus::GpFont* font, const std::wstring& line) {
  size_t length = line.size();
  while (length > 0 && (line[length - 1] == L'\n' || line[length - 1] == L'\r')) --length;
  if (length == 0) return 0;
  HDC dc = MeasuringDc(font);
  if (!dc) return 0;
  const int count = static_cast<int>(length);
  SCRIPT_STRING_ANALYSIS analysis = nullptr;
  // Uniscribe's own advice for the glyph buffer: 1.5 per character + 16.
  if (SUCCEEDED(::ScriptStringAnalyse(dc, line.c_str(), count, count * 3 / 2 + 16, -1,
                                      SSA_GLYPHS, 0, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, &analysis))) {
    const SIZE* size = ::ScriptString_pSize(analysis);
    const int32_t width = size ? size->cx : -1;
    ::ScriptStringFree(&analysis);
    if (width >= 0) return width;
  }
  // Unshaped, rather than nothing.
  SIZE extent = {};
  return ::GetTextExtentPoint32W(dc, line.c_str(), count, &extent) ? extent.cx : 0;
}

int32_t ShapedTextWidth(Gdiplus::GpFont* font, const std::wstring& text) {
  int32_t widest = 0;
  for (const std::wstring& line : LinesOf(text))
    widest = std::max(widest, ShapedLineWidth(font, line));
  return widest;
}

bool DrawShapedText(const PixelBlock& run, const UiRect& layout, const std::wstring& text,
                    uint32_t color, Gdiplus::GpFont* font, uint32_t style, bool line_limit,
                    bool anti_alias) {
  if (run.width <= 0 || run.height <= 0 || !font) return false;
  InkSection section(run.width, run.height);
  Gdiplus::GpStringFormat* format = section.dc() ? MakeLineFormat() : nullptr;
  if (!format) return false;
  // GDI+ sets the lines of a font one line height apart.
  Gdiplus::GpGraphics* graphics = nullptr;
  Gdiplus::RectF unbounded(0, 0, 0, 0), bounds(0, 0, 0, 0);
  INT measured_lines = 0;
  if (gp::GdipCreateFromHDC(section.dc(), &graphics) == Gdiplus::Ok && graphics) {
    gp::GdipMeasureString(graphics, text.c_str(), static_cast<INT>(text.size()), font, &unbounded,
                          format, &bounds, nullptr, &measured_lines);
    gp::GdipDeleteGraphics(graphics);
  }
  const std::vector<std::wstring> lines = LinesOf(text);
  const float line_height = measured_lines > 0 ? bounds.Height / measured_lines : 0;
  const float height = line_height * lines.size();
  float top = static_cast<float>(layout.top);
  if (style & DT_VCENTER)
    top += (layout.Height() - height) / 2;
  else if (style & DT_BOTTOM)
    top = layout.bottom - height;
  std::vector<PlacedLine> placed;
  for (size_t i = 0; i < lines.size(); ++i) {
    const float y = top + line_height * i;
    if (line_limit && y + line_height > layout.bottom + 0.5f) break;
    const float width = static_cast<float>(ShapedLineWidth(font, lines[i]));
    float x = static_cast<float>(layout.left);
    if (style & DT_CENTER)
      x += (layout.Width() - width) / 2;
    else if (style & DT_RIGHT)
      x = layout.right - width;
    if (!lines[i].empty() && lines[i][0] == kRightToLeftEmbedding)
      x -= EmbeddingAdvance(font, anti_alias);
    // An empty box: no limit. Under Wine a box narrower than the line's
    // unjoined letters would drop the letters past its edge.
    placed.push_back(PlacedLine{Gdiplus::RectF(x, y, 0, 0), lines[i]});
  }
  DrawInk(section, placed, font, format, anti_alias);
  gp::GdipDeleteStringFormat(format);
  const uint32_t alpha = color >> 24;
  const uint32_t red = (color >> 16) & 0xFF, green = (color >> 8) & 0xFF, blue = color & 0xFF;
  for (int32_t y = 0; y < run.height; ++y) {
    uint32_t* row = run.pixels + y * run.stride;
    for (int32_t x = 0; x < run.width; ++x) {
      const uint32_t coverage = section.Coverage(x, y);
      const uint32_t a = alpha * coverage / 255;
      if (a == 0) continue;
      row[x] = (a << 24) | ((red * a / 255) << 16) | ((green * a / 255) << 8) | (blue * a / 255);
    }
  }
  return true;
}

}  // namespace ui
