/*
 * Tests the GDI+ factory's primitives and the mapping from DT_* text styles to a GDI+ string
 * format. Each test makes pens, brushes, paths and matrices through one RenderFactory_GdiPlus,
 * then changes them and reads their state back, or paints with them into a render context from the
 * same factory and checks pixels through the test-support readers. Clones are checked to keep the
 * state they had when copied, whatever later happens to their source. The string-format test works
 * on the flat GDI+ API directly, so it creates and deletes its own formats.
 */
#include <windows.h>
#include <gtest/gtest.h>

#include "ui/render/draw_helpers.h"
#include "ui/render/gdiplus_flat.h"
#include "ui/render/render_factory_gdiplus.h"
#include "ui/render/render_test_support.h"

namespace gp = Gdiplus::DllExports;

namespace ui_test {
namespace {

TEST(Primitives, PenKeepsItsColourAndWidth) {
  ui::RenderFactory_GdiPlus factory;
  auto pen = factory.CreatePen(0xFF102030, 2);
  EXPECT_EQ(pen->GetWidth(), 2);
  pen->SetWidth(3);
  EXPECT_EQ(pen->GetWidth(), 3);
  EXPECT_EQ(pen->GetColor(), 0xFF102030u);
  pen->SetDashStyle(Gdiplus::DashStyleDot);
  pen->SetStartCap(Gdiplus::LineCapRound);
  pen->SetLineJoin(Gdiplus::LineJoinBevel);
  // The clone is taken after width 3, dash, start cap and join are set but before the colour
  // changes, so it must carry all of those and still report the old colour.
  auto copy = pen->Clone();
  pen->SetColor(0xFFFFFFFF);
  EXPECT_EQ(pen->GetColor(), 0xFFFFFFFFu);
  EXPECT_EQ(copy->GetColor(), 0xFF102030u);
  EXPECT_EQ(copy->GetWidth(), 3);
  EXPECT_EQ(copy->GetDashStyle(), Gdiplus::DashStyleDot);
  EXPECT_EQ(copy->GetStartCap(), Gdiplus::LineCapRound);
  EXPECT_EQ(copy->GetLineJoin(), Gdiplus::LineJoinBevel);
}

TEST(Primitives, BrushesFillPaths) {
  ui::RenderFactory_GdiPlus factory;
  auto solid = factory.CreateSolidBrush(0xFF00FF00);
  EXPECT_EQ(solid->GetColor(), 0xFF00FF00u);
  EXPECT_EQ(solid->GetBitmap(), nullptr);
  // A 4x4 opaque red DIB, deleted straight after the brush is made, so the later fill shows the
  // brush does not need the caller's handle.
  HBITMAP dib = MakeDib(4, 4, [](int, int) { return 0xFFFF0000u; });
  auto texture = factory.CreateBitmapBrush(dib);
  ::DeleteObject(dib);  // the brush keeps its own copy
  // A bitmap brush reports colour 0, just as the solid brush above reports no bitmap.
  EXPECT_EQ(texture->GetColor(), 0u);
  // The original is destroyed before the clone paints, so the clone must hold its own texture.
  auto clone = texture->Clone();
  texture.reset();

  auto path = factory.CreatePath();
  path->AddEllipse(ui::UiRect{0, 0, 20, 20});
  auto context = factory.CreateRenderContext();
  context->Resize(20, 20);
  context->FillPath(path.get(), clone.get());
  // Masking with 0xFFFFFF drops the alpha byte and checks only the colour; (0,0) lies outside the
  // 20x20 ellipse's curve, so it stays untouched.
  EXPECT_EQ(PixelAt(context.get(), 10, 10) & 0xFFFFFF, 0xFF0000u) << "the texture's colour";
  EXPECT_EQ(PixelAt(context.get(), 0, 0), 0u);
  // The solid fill over the same path replaces the texture's pixel at the centre.
  context->FillPath(path.get(), solid.get());
  EXPECT_EQ(PixelAt(context.get(), 10, 10), 0xFF00FF00u);
}

TEST(Primitives, PathGeometryAndTransforms) {
  ui::RenderFactory_GdiPlus factory;
  auto path = factory.CreatePath();
  path->AddRect(ui::UiRect{10, 10, 30, 20});
  EXPECT_EQ(path->GetBounds(nullptr), (ui::UiRect{10, 10, 30, 20}));
  EXPECT_TRUE(path->IsVisiblePoint(15, 15));
  EXPECT_FALSE(path->IsVisiblePoint(5, 15));
  auto pen = factory.CreatePen(0xFF000000, 4);
  // A 4-wide pen straddles the edge at x=10 by 2 on each side, so (10,15) is on the outline while
  // (20,15), 10 pixels inside, is not.
  EXPECT_TRUE(path->IsOutlineVisiblePoint(10, 15, pen.get()));
  EXPECT_FALSE(path->IsOutlineVisiblePoint(20, 15, pen.get()));
  // With a pen, the bounds include the stroke, so they spread past both sides of the bare rect.
  ui::UiRect widened = path->GetBounds(pen.get());
  EXPECT_LT(widened.left, 10);
  EXPECT_GT(widened.right, 30);

  path->Transform(nullptr);
  EXPECT_EQ(path->GetBounds(nullptr), (ui::UiRect{10, 10, 30, 20})) << "null matrix: unchanged";

  // RotateAt(90, (10, 10)) maps (20, 10) to (10, 20).
  auto line = factory.CreatePath();
  // A zero-length line at (20,10): its bounds are that one point, so they show exactly where the
  // transform moved it.
  line->AddLine(20, 10, 20, 10);
  auto matrix = factory.CreateMatrix();
  matrix->RotateAt(90, {10, 10});
  line->Transform(matrix.get());
  ui::UiRect moved = line->GetBounds(nullptr);
  EXPECT_NEAR(moved.left, 10, 1);
  EXPECT_NEAR(moved.top, 20, 1);

  // The clone is taken before Reset, so it must keep the rect that the original loses.
  auto copy = path->Clone();
  path->Reset();
  EXPECT_EQ(copy->GetBounds(nullptr), (ui::UiRect{10, 10, 30, 20}));
  // The triangle's long side runs along x+y=10, so (2,2) lies inside it and (8,8) beyond it.
  ui::UiPoint triangle[] = {{0, 0}, {10, 0}, {0, 10}};
  path->AddPolygon(triangle, 3);
  EXPECT_TRUE(path->IsVisiblePoint(2, 2));
  EXPECT_FALSE(path->IsVisiblePoint(8, 8));
  path->AddLines(nullptr, 0);  // nothing to add: no call into GDI+
}

TEST(Primitives, TextStylesMapToStringFormats) {
  struct Case {
    uint32_t style;
    bool line_limit;
    INT flags;
    Gdiplus::StringAlignment align, line_align;
    Gdiplus::StringTrimming trimming;
  } cases[] = {
      {0, false, 0, Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentNear,
       Gdiplus::StringTrimmingNone},
      {DT_CENTER | DT_VCENTER | DT_SINGLELINE, false, Gdiplus::StringFormatFlagsNoWrap,
       Gdiplus::StringAlignmentCenter, Gdiplus::StringAlignmentCenter,
       Gdiplus::StringTrimmingNone},
      {DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM, false, 0, Gdiplus::StringAlignmentCenter,
       Gdiplus::StringAlignmentCenter, Gdiplus::StringTrimmingNone},
      {DT_RIGHT | DT_BOTTOM | DT_NOCLIP | DT_END_ELLIPSIS, true,
       Gdiplus::StringFormatFlagsNoClip | Gdiplus::StringFormatFlagsLineLimit,
       Gdiplus::StringAlignmentFar, Gdiplus::StringAlignmentFar,
       Gdiplus::StringTrimmingEllipsisCharacter},
  };
  // Each case starts from a fresh clone of the generic typographic format with trimming forced to
  // none, so any trimming read back must come from ToGdiplusStringFormat.
  for (const Case& c : cases) {
    Gdiplus::GpStringFormat* generic = nullptr;
    Gdiplus::GpStringFormat* format = nullptr;
    gp::GdipStringFormatGetGenericTypographic(&generic);
    gp::GdipCloneStringFormat(generic, &format);
    gp::GdipSetStringFormatTrimming(format, Gdiplus::StringTrimmingNone);
    ui::ToGdiplusStringFormat(c.style, c.line_limit, format);
    // Flags start at -1 so that a value never written cannot pass as the expected 0.
    INT flags = -1;
    Gdiplus::StringAlignment align, line_align;
    Gdiplus::StringTrimming trimming;
    gp::GdipGetStringFormatFlags(format, &flags);
    gp::GdipGetStringFormatAlign(format, &align);
    gp::GdipGetStringFormatLineAlign(format, &line_align);
    gp::GdipGetStringFormatTrimming(format, &trimming);
    EXPECT_EQ(flags, c.flags) << std::hex << c.style;
    EXPECT_EQ(align, c.align) << std::hex << c.style;
    EXPECT_EQ(line_align, c.line_align) << std::hex << c.style;
    EXPECT_EQ(trimming, c.trimming) << std::hex << c.style;
    gp::GdipDeleteStringFormat(format);
  }
}

}  // namespace
}  // namespace ui_test
