// A window's painter without a handle: repaint requests gathered into one
// area, the layout and fade-in a new root asks for, and the render context
// made on first use.
#include <gtest/gtest.h>

#include <memory>

#include "ui/core/box.h"
#include "ui/core/window.h"

namespace ui {
namespace {

TEST(WindowPainter, RepaintRequestsGatherIntoOneArea) {
  Window window;
  WindowPainter& painter = window.GetPainter();
  const struct {
    UiRect area;
    UiRect gathered;
  } kCases[] = {
      {{10, 10, 20, 20}, {10, 10, 20, 20}},
      {{0, 0, 0, 0}, {10, 10, 20, 20}},  // empty: nothing
      {{30, 5, 40, 15}, {10, 5, 40, 20}},
      {{15, 15, 16, 16}, {10, 5, 40, 20}},
  };
  for (const auto& c : kCases) {
    window.InvalidateArea(c.area);
    EXPECT_EQ(c.gathered, painter.GetInvalidArea());
  }
  painter.ResetInvalidArea();
  EXPECT_TRUE(painter.GetInvalidArea().IsEmpty());
}

TEST(WindowPainter, ANewRootIsLaidOutAndFadedInOnTheNextPaint) {
  Window window;
  WindowPainter& painter = window.GetPainter();
  EXPECT_TRUE(painter.IsArrangePending());
  EXPECT_TRUE(painter.IsFirstPaintPending());
  painter.ClearArrangePending();
  EXPECT_FALSE(painter.IsArrangePending());
  window.SetRoot(std::make_unique<Box>());
  EXPECT_TRUE(painter.IsArrangePending());
  EXPECT_TRUE(painter.IsFirstPaintPending());

  IRenderContext* render = painter.GetRenderContext();
  ASSERT_NE(nullptr, render);
  EXPECT_EQ(render, window.GetRenderContext());
}

}  // namespace
}  // namespace ui
