// Where the pre-download pop-up goes beside the main window.

#include <gtest/gtest.h>

#include "windows/dialogs/predlc_form.h"

namespace {

TEST(PreDlcPopupPlaceTest, InsideTheRightEdgeAboveTheAnchorNeverOffScreen) {
  struct Case {
    int main_right, main_top, anchor_top, width, height, margin;
    LONG x, y;
  } cases[] = {
      {1000, 100, 400, 318, 212, 5, 677, 283},
      {200, 10, 50, 318, 212, 5, 0, 0},     // left of and above the origin
      {1000, 100, 400, 318, 212, 10, 672, 278},  // a scaled margin
  };
  for (const Case& c : cases) {
    const POINT at = PreDlcPopupForm::PlaceBeside(c.main_right, c.main_top, c.anchor_top,
                                                  c.width, c.height, c.margin);
    EXPECT_EQ(c.x, at.x) << c.main_right;
    EXPECT_EQ(c.y, at.y) << c.main_right;
  }
}

}  // namespace
