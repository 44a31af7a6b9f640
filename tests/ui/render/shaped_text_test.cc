// Text in a script the control's face lacks: drawn and measured in a face
// that holds it, Arabic joined and read right to left, Thai marks on their
// own consonant. Drawings are held against GDI's own shaping of the same
// text in that face and against the same letters set one by one.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/render/gdiplus_flat.h"
#include "ui/render/render_test_support.h"
#include "ui/render/script_fonts.h"
#include "ui/render/shaped_text.h"

namespace gp = Gdiplus::DllExports;

namespace ui_test {
namespace {

using ui::TextScript;
using ui::UiRect;

constexpr int kSize = 24;
constexpr wchar_t kLatinFace[] = L"Liberation Sans";  // no Thai, no Arabic

// Fonts by id: the control's face ("control") and the faces that hold the
// scripts, all kSize px.
class FaceFonts : public ui::IRenderResources {
 public:
  FaceFonts() {
    for (const auto& id_face : {std::make_pair(L"control", kLatinFace),
                                std::make_pair(L"dejavu", L"DejaVu Sans"),
                                std::make_pair(L"loma", L"Loma")}) {
      Gdiplus::GpFontFamily* family = nullptr;
      Gdiplus::GpFont* font = nullptr;
      if (gp::GdipCreateFontFamilyFromName(id_face.second, nullptr, &family) == Gdiplus::Ok) {
        gp::GdipCreateFont(family, kSize, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel, &font);
        gp::GdipDeleteFontFamily(family);
      }
      fonts_[id_face.first] = font;
    }
  }
  ~FaceFonts() override {
    for (auto& font : fonts_)
      if (font.second) gp::GdipDeleteFont(font.second);
  }
  Gdiplus::GpFont* GetGdiplusFont(const std::wstring& id) override { return fonts_[id]; }
  uint32_t GetColor(const std::wstring&) override { return 0; }
  bool TextAntiAlias() override { return true; }

 private:
  std::map<std::wstring, Gdiplus::GpFont*> fonts_;
};

// Where ink is, cut to its bounding box, so that drawings placed apart
// compare.
struct Ink {
  int width = 0, height = 0;
  std::vector<bool> on;
  int count = 0;
  bool At(int x, int y) const {
    return x < width && y < height && on[static_cast<size_t>(y) * width + x];
  }
};

Ink InkOf(int width, int height, const std::function<int(int, int)>& coverage) {
  int left = width, top = height, right = -1, bottom = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (coverage(x, y) > 127) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  Ink ink;
  if (right < 0) return ink;
  ink.width = right - left + 1;
  ink.height = bottom - top + 1;
  ink.on.resize(static_cast<size_t>(ink.width) * ink.height);
  for (int y = 0; y < ink.height; ++y)
    for (int x = 0; x < ink.width; ++x)
      if (coverage(left + x, top + y) > 127) {
        ink.on[static_cast<size_t>(y) * ink.width + x] = true;
        ++ink.count;
      }
  return ink;
}

// Pixels inked in one and not the other.
int Mismatch(const Ink& a, const Ink& b) {
  int differ = 0;
  for (int y = 0; y < std::max(a.height, b.height); ++y)
    for (int x = 0; x < std::max(a.width, b.width); ++x) differ += a.At(x, y) != b.At(x, y);
  return differ;
}

// GDI's own drawing of the text in the face, shaped (in a right-to-left
// paragraph when asked): the mean of its white-on-black and black-on-white
// drawings, whose smoothing errs to either side of the face's weight.
Ink ShapedInk(const wchar_t* face, const std::wstring& text, bool right_to_left) {
  constexpr int kWidth = 400, kHeight = 60;
  BITMAPINFO info = {};
  info.bmiHeader = {sizeof(info.bmiHeader), kWidth, -kHeight, 1, 24, BI_RGB};
  const int stride = (kWidth * 3 + 3) & ~3;
  std::vector<int> sum(static_cast<size_t>(kWidth) * kHeight, 0);
  for (bool dark : {false, true}) {
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old_bitmap = SelectObject(dc, section);
    if (dark) memset(bits, 0xFF, static_cast<size_t>(stride) * kHeight);
    HFONT font = CreateFontW(-kSize, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                             ANTIALIASED_QUALITY, 0, face);
    HGDIOBJ old_font = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, dark ? RGB(0, 0, 0) : RGB(255, 255, 255));
    ExtTextOutW(dc, 10, 10, right_to_left ? ETO_RTLREADING : 0, nullptr, text.c_str(),
                static_cast<UINT>(text.size()), nullptr);
    GdiFlush();
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const int green = static_cast<const uint8_t*>(bits)[y * stride + x * 3 + 1];
        sum[static_cast<size_t>(y) * kWidth + x] += dark ? 255 - green : green;
      }
    SelectObject(dc, old_font);
    DeleteObject(font);
    SelectObject(dc, old_bitmap);
    DeleteObject(section);
    DeleteDC(dc);
  }
  return InkOf(kWidth, kHeight,
               [&](int x, int y) { return sum[static_cast<size_t>(y) * kWidth + x] / 2; });
}

// GDI+ drawing the text in the font straight onto a surface with alpha, as
// the context did before: each letter set alone, from left to right.
Ink LetterByLetterInk(ui::RenderFactory_GdiPlus* factory, Gdiplus::GpFont* font,
                      const std::wstring& text) {
  auto context = factory->CreateRenderContext();
  context->Resize(400, 60);
  Gdiplus::GpGraphics* graphics = nullptr;
  gp::GdipCreateFromHDC(context->GetDC(), &graphics);
  Gdiplus::GpSolidFill* brush = nullptr;
  gp::GdipCreateSolidFill(0xFE000000u, &brush);
  const Gdiplus::RectF layout(10, 5, 380, 50);
  gp::GdipDrawString(graphics, text.c_str(), static_cast<INT>(text.size()), font, &layout,
                     nullptr, brush);
  gp::GdipDeleteBrush(brush);
  gp::GdipDeleteGraphics(graphics);
  GdiFlush();
  return InkOf(400, 60, [&](int x, int y) { return AlphaAt(context.get(), x, y); });
}

class ShapedTextTest : public RenderContextTest {
 protected:
  void SetUp() override { previous_ = ui::SetRenderResources(&fonts_); }
  void TearDown() override { ui::SetRenderResources(previous_); }

  // The text drawn through a context in the control's font, black.
  Ink ContextInk(const std::wstring& text, uint32_t style) {
    auto context = Make(400, 60);
    context->DrawText({10, 5, 390, 55}, text, 0xFF000000, L"control", style);
    return InkOf(400, 60, [&](int x, int y) { return AlphaAt(context.get(), x, y); });
  }

  FaceFonts fonts_;
  ui::IRenderResources* previous_ = nullptr;
};

TEST_F(ShapedTextTest, AFaceThatLacksTheScriptHandsItToAFaceThatHoldsIt) {
  const struct {
    const wchar_t* face;
    TextScript script;
    const wchar_t* chosen;
  } cases[] = {
      {kLatinFace, TextScript::kArabic, L"DejaVu Sans"},
      {kLatinFace, TextScript::kThai, L"Loma"},
      {L"DejaVu Sans", TextScript::kArabic, L"DejaVu Sans"},  // holds it itself
      {L"Loma", TextScript::kThai, L"Loma"},
      {kLatinFace, TextScript::kOther, kLatinFace},
  };
  for (const auto& c : cases) {
    for (bool bold : {false, true})
      EXPECT_EQ(c.chosen, ui::FaceForScript(c.face, bold, c.script)) << c.face << " " << bold;
  }
  // Under Wine GDI gives Liberation Sans for these names: a substitute
  // must not pass for the face.
  EXPECT_FALSE(ui::FaceHolds(L"Tahoma", false, L"A"));
  EXPECT_FALSE(ui::FaceHolds(L"Segoe UI", false, L"A"));
  EXPECT_FALSE(ui::FaceHolds(kLatinFace, false, L"\u0627"));
  EXPECT_TRUE(ui::FaceHolds(kLatinFace, false, L"A"));
}

TEST_F(ShapedTextTest, ReadingOrderFollowsTheFirstStrongLetter) {
  const struct {
    const wchar_t* text;
    const wchar_t* ordered;
  } cases[] = {
      {L"\u062a\u062d\u062f\u064a\u062b Windows", L"\u202b\u062a\u062d\u062f\u064a\u062b Windows"},
      {L"Windows \u062a\u062d\u062f\u064a\u062b", L"Windows \u062a\u062d\u062f\u064a\u062b"},
      {L"42% \u062a\u062d\u062f\u064a\u062b", L"\u202b42% \u062a\u062d\u062f\u064a\u062b"},
      {L"\u0628\n\u0628\n", L"\u202b\u0628\n\u202b\u0628\n"},
      {L"\u0e44\u0e17\u0e22", L"\u0e44\u0e17\u0e22"},
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.ordered, ui::InReadingOrder(c.text)) << c.text;
}

// The fault: through the control's face (or a link from it) Arabic came
// out unjoined and left to right, and Thai marks over the next letter.
TEST_F(ShapedTextTest, TextIsDrawnShapedInTheFaceThatHoldsIt) {
  const struct {
    const char* what;
    std::wstring text;
    const wchar_t* face;
    const wchar_t* font_id;
    bool right_to_left;
  } cases[] = {
      {"Arabic word", L"\u0627\u0644\u0639\u0631\u0628\u064a\u0629", L"DejaVu Sans", L"dejavu",
       true},
      {"Arabic with Latin", L"\u062a\u062d\u062f\u064a\u062b Windows 10", L"DejaVu Sans",
       L"dejavu", true},
      {"Thai marks", L"\u0e41\u0e2b\u0e48\u0e07 \u0e16\u0e48\u0e32\u0e19", L"Loma", L"loma", false},
  };
  for (const auto& c : cases) {
    for (uint32_t style : {0u + (DT_SINGLELINE | DT_VCENTER),
                           0u + (DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOCLIP),
                           0u + DT_WORDBREAK}) {
      const Ink drawn = ContextInk(c.text, style);
      const Ink shaped = ShapedInk(c.face, c.text, c.right_to_left);
      const Ink unshaped =
          LetterByLetterInk(&factory_, fonts_.GetGdiplusFont(c.font_id), c.text);
      ASSERT_GT(shaped.count, 50) << c.what;
      const int to_shaped = Mismatch(drawn, shaped), to_fault = Mismatch(drawn, unshaped);
      EXPECT_LT(to_shaped * 4, to_fault)
          << c.what << " style " << style << ": " << to_shaped << " vs " << to_fault;
      EXPECT_LT(to_shaped, shaped.count / 5) << c.what << " style " << style;
    }
  }
}

// One face at one size for every font id.
class OneFont : public ui::IRenderResources {
 public:
  OneFont(const wchar_t* face, int size) {
    Gdiplus::GpFontFamily* family = nullptr;
    if (gp::GdipCreateFontFamilyFromName(face, nullptr, &family) == Gdiplus::Ok) {
      gp::GdipCreateFont(family, static_cast<Gdiplus::REAL>(size), Gdiplus::FontStyleRegular,
                         Gdiplus::UnitPixel, &font_);
      gp::GdipDeleteFontFamily(family);
    }
  }
  ~OneFont() override {
    if (font_) gp::GdipDeleteFont(font_);
  }
  Gdiplus::GpFont* GetGdiplusFont(const std::wstring&) override { return font_; }
  uint32_t GetColor(const std::wstring&) override { return 0; }
  bool TextAntiAlias() override { return true; }

 private:
  Gdiplus::GpFont* font_ = nullptr;
};

// Latin words in Loma, drawn as GDI+ draws them and, with a Thai letter far
// behind them on the line, the shaped way: the words keep their weight. The
// fault: the shaped way took GDI's grey levels of white on black, which
// drew a regular face heavier than its bold one (a list's Thai and Arabic
// names stood out bold among the others).
TEST_F(ShapedTextTest, ShapedTextKeepsTheWeightOfItsFace) {
  const std::wstring words = L"Deutsch Polski";
  const std::wstring with_thai = words + std::wstring(40, L' ') + L"\u0e01";
  for (int size : {12, 14, 16, 20}) {
    OneFont loma(L"Loma", size);
    ui::IRenderResources* outer = ui::SetRenderResources(&loma);
    auto plain = Make(600, 40), shaped = Make(600, 40);
    plain->DrawText({4, 0, 600, 40}, words, 0xFF000000, L"", DT_SINGLELINE | DT_VCENTER);
    shaped->DrawText({4, 0, 600, 40}, with_thai, 0xFF000000, L"", DT_SINGLELINE | DT_VCENTER);
    ui::SetRenderResources(outer);
    // The words' ink: up to the last inked column of the plain drawing.
    int right = 0;
    for (int x = 0; x < 600; ++x)
      if (CountPixels(plain.get(), UiRect{x, 0, x + 1, 40}, NonZero) > 0) right = x + 1;
    ASSERT_GT(right, 40) << size;
    ASSERT_LT(right + 8, 600) << size;
    int64_t plain_ink = 0, shaped_ink = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < right + 2; ++x) {
        plain_ink += AlphaAt(plain.get(), x, y);
        shaped_ink += AlphaAt(shaped.get(), x, y);
      }
    EXPECT_LT(std::abs(shaped_ink - plain_ink) * 10, plain_ink)
        << size << " px: shaped " << shaped_ink << ", as GDI+ draws it " << plain_ink;
  }
}

// GDI+'s drawing of one line through GDI on two 24-bit sections, white on
// black and black on white, as each run was drawn before: the mean of their
// grey levels at each pixel. Its weight is the face's (the test above).
std::vector<int> TwoDrawingCoverage(Gdiplus::GpFont* font, const std::wstring& text, int width,
                                    int height, bool anti_alias) {
  BITMAPINFO info = {};
  info.bmiHeader = {sizeof(info.bmiHeader), width, -height, 1, 24, BI_RGB};
  const int stride = (width * 3 + 3) & ~3;
  std::vector<int> coverage(static_cast<size_t>(width) * height, 0);
  Gdiplus::GpStringFormat *generic = nullptr, *format = nullptr;
  gp::GdipStringFormatGetGenericTypographic(&generic);
  gp::GdipCloneStringFormat(generic, &format);
  gp::GdipSetStringFormatFlags(format,
                               Gdiplus::StringFormatFlagsNoWrap | Gdiplus::StringFormatFlagsNoClip);
  for (bool dark : {false, true}) {
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old_bitmap = SelectObject(dc, section);
    memset(bits, dark ? 0xFF : 0, static_cast<size_t>(stride) * height);
    Gdiplus::GpGraphics* graphics = nullptr;
    gp::GdipCreateFromHDC(dc, &graphics);
    if (anti_alias) {
      gp::GdipSetSmoothingMode(graphics, Gdiplus::SmoothingModeAntiAlias);
      gp::GdipSetTextRenderingHint(graphics, Gdiplus::TextRenderingHintAntiAlias);
    }
    Gdiplus::GpSolidFill* ink = nullptr;
    gp::GdipCreateSolidFill(dark ? 0xFF000000u : 0xFFFFFFFFu, &ink);
    const Gdiplus::RectF at(4, 4, 0, 0);
    gp::GdipDrawString(graphics, text.c_str(), static_cast<INT>(text.size()), font, &at, format,
                       ink);
    gp::GdipDeleteBrush(ink);
    gp::GdipDeleteGraphics(graphics);
    GdiFlush();
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint8_t* p = static_cast<const uint8_t*>(bits) + y * stride + x * 3;
        const int grey = (p[0] + 2 * p[1] + p[2] + 2) / 4;
        coverage[static_cast<size_t>(y) * width + x] += dark ? 255 - grey : grey;
      }
    SelectObject(dc, old_bitmap);
    DeleteObject(section);
    DeleteDC(dc);
  }
  gp::GdipDeleteStringFormat(format);
  for (int& c : coverage) c = (c + 1) / 2;
  return coverage;
}

// A run is drawn once, and its coverage is still that of the two drawings,
// pixel for pixel.
TEST_F(ShapedTextTest, ARunDrawnOnceHasTheCoverageOfTwoDrawings) {
  const struct {
    const wchar_t* face;
    std::wstring text;
  } cases[] = {
      {L"Loma", L"\u0e41\u0e2b\u0e48\u0e07 \u0e16\u0e48\u0e32\u0e19 Deutsch"},
      {L"DejaVu Sans", L"\u062c\u0627\u0631 \u062a\u0646\u0632\u064a\u0644 42.50%"},
  };
  constexpr int kWidth = 360, kHeight = 48;
  for (const auto& c : cases) {
    for (int size : {12, 16, 24}) {
      for (bool anti_alias : {true, false}) {
        SCOPED_TRACE(testing::Message() << c.face << " " << size << " px, anti-alias "
                                        << anti_alias);
        OneFont face(c.face, size);
        Gdiplus::GpFont* font = face.GetGdiplusFont(L"");
        ASSERT_NE(nullptr, font);
        const std::vector<int> two = TwoDrawingCoverage(font, c.text, kWidth, kHeight, anti_alias);
        std::vector<uint32_t> run(static_cast<size_t>(kWidth) * kHeight, 0);
        ASSERT_TRUE(ui::DrawShapedText({run.data(), kWidth, kHeight, kWidth},
                                       UiRect{4, 4, kWidth, kHeight}, c.text, 0xFF000000, font, 0,
                                       false, anti_alias));
        int64_t ink = 0;
        int worst = 0, off = 0;
        for (size_t i = 0; i < run.size(); ++i) {
          ink += two[i];
          const int difference = std::abs(static_cast<int>(run[i] >> 24) - two[i]);
          worst = std::max(worst, difference);
          off += difference > 1;
        }
        ASSERT_GT(ink, 255 * 40);
        EXPECT_LE(worst, 1) << off << " pixels off by more than 1";
      }
    }
  }
}

// Unclipped text (a label's) still shows what stands out of a tight box.
TEST_F(ShapedTextTest, UnclippedShapedTextReachesPastItsBox) {
  const std::wstring text = L"\u0e16\u0e48\u0e32\u0e19 \u0e41\u0e2b\u0e48\u0e07";
  const UiRect box{20, 25, 300, 35};
  for (bool clipped : {true, false}) {
    auto context = Make(400, 60);
    context->DrawText(box, text, 0xFF000000, L"control",
                      DT_SINGLELINE | DT_VCENTER | (clipped ? 0 : DT_NOCLIP));
    EXPECT_GT(CountPixels(context.get(), box, NonZero), 0) << clipped;
    const int outside = CountPixelsOutside(context.get(), box, NonZero);
    if (clipped)
      EXPECT_EQ(0, outside);
    else
      EXPECT_GT(outside, 20);
  }
}

// The fault: Wine's GDI+ measures a string as its letters set apart, an
// Arabic one a third wider than it is drawn joined, and centred it by that
// width. A shaped text is measured as wide as its ink, and each alignment
// puts the ink where it puts a Latin text's.
TEST_F(ShapedTextTest, ShapedTextIsMeasuredAndPlacedAsItIsDrawn) {
  const struct {
    const char* what;
    std::wstring text;
  } cases[] = {
      {"Latin", L"Locate game"},
      {"Arabic",
       L"\u0625\u0639\u0627\u062f\u0629 \u0627\u0644\u0645\u062d\u0627\u0648\u0644\u0629"},
      {"Arabic with Latin",
       L"\u062a\u0634\u063a\u064a\u0644 \u0627\u0644\u0645\u0634\u063a\u0644 Windows"},
      {"Thai", L"\u0e41\u0e2b\u0e48\u0e07 \u0e16\u0e48\u0e32\u0e19"},
  };
  const UiRect box{20, 5, 380, 55};
  for (const auto& c : cases) {
    auto measuring = Make(10, 10);
    const int measured = measuring->MeasureText(c.text, L"control", DT_SINGLELINE).Width();
    for (uint32_t align : {0u, 0u + DT_CENTER, 0u + DT_RIGHT}) {
      SCOPED_TRACE(std::string(c.what) + " align " + std::to_string(align));
      auto context = Make(400, 60);
      context->DrawText(box, c.text, 0xFF000000, L"control", DT_SINGLELINE | DT_VCENTER | align);
      int left = 400, right = -1;
      for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 400; ++x) {
          if (AlphaAt(context.get(), x, y) <= 64) continue;
          left = std::min(left, x);
          right = std::max(right, x + 1);
        }
      }
      ASSERT_LT(left, right);
      // The ink is within a glyph's side bearings of the measured width.
      EXPECT_LE(right - left, measured);
      EXPECT_GE(right - left, measured - 4);
      if (align == DT_CENTER)
        EXPECT_LE(std::abs((left - box.left) - (box.right - right)), 3) << left << ".." << right;
      else if (align == DT_RIGHT)
        EXPECT_LE(box.right - right, 3) << right;
      else
        EXPECT_LE(left - box.left, 3) << left;
    }
  }
}

TEST_F(ShapedTextTest, TextIsMeasuredInTheFaceThatDrawsIt) {
  auto context = Make(10, 10);
  for (const auto& text_face :
       {std::make_pair(std::wstring(L"\u062a\u062d\u062f\u064a\u062b Windows"), L"dejavu"),
        std::make_pair(std::wstring(L"\u0e41\u0e2b\u0e48\u0e07 \u0e16\u0e48\u0e32\u0e19"), L"loma")}) {
    const UiRect in_control = context->MeasureText(text_face.first, L"control", DT_SINGLELINE);
    const UiRect in_face = context->MeasureText(text_face.first, text_face.second, DT_SINGLELINE);
    EXPECT_EQ(in_face.Width(), in_control.Width()) << text_face.second;
    // One line keeps the control font's height, for the boxes made for it.
    const UiRect latin = context->MeasureText(L"Windows", L"control", DT_SINGLELINE);
    EXPECT_EQ(latin.Height(), in_control.Height()) << text_face.second;
  }
}

}  // namespace
}  // namespace ui_test
