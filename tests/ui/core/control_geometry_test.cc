// Geometry of a control: setting the rectangle, the size estimate, hit
// tests and the arrange protocol.
#include <gtest/gtest.h>

#include "ui/core/dpi_guard.h"
#include "ui/core/recording.h"
#include "ui/core/window.h"
#include "ui/hand_over.h"

namespace ui {
namespace {

using ui_test::Own;

// Each test gets a 100 by 100 root owned by the window, so added controls have a window and an
// ancestor to clip against.
class GeometryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = new Box;
    root_->SetPos(UiRect{0, 0, 100, 100});
    window_.SetRoot(Own(root_));
  }
  Window window_;
  Box* root_ = nullptr;
};

TEST_F(GeometryTest, SetPosNormalisesAndRaisesResizeOncePerChange) {
  Control* control = new Control;
  root_->Add(Own(control));
  int resizes = 0;
  // On the first event the listener moves the control once more, to check that a nested move
  // raises no event of its own.
  control->AttachEvent(kEventResize, [&](EventArgs*) {
    // Moving it again from the listener raises no second event.
    if (++resizes == 1) control->SetPos(UiRect{1, 1, 9, 9});
    return true;
  });
  // Here left 10 is past right 5. The rectangle kept is the one the listener's nested SetPos set,
  // with one event for both moves.
  control->SetPos(UiRect{10, 10, 5, 5});
  EXPECT_EQ((UiRect{1, 1, 9, 9}), control->GetPos());
  EXPECT_EQ(1, resizes);
  control->SetPos(UiRect{20, 20, 30, 30});
  // The same rectangle set twice raises a single event, making two in all so far.
  control->SetPos(UiRect{20, 20, 30, 30});
  EXPECT_EQ(2, resizes);
  // SetPos leaves no arrange pending for the control.
  EXPECT_FALSE(control->NeedsArrange());

  // Right 10 is left of 50 and bottom 30 is above 40; this is still a change, so it raises the
  // third event.
  control->SetPos(UiRect{50, 40, 10, 30});
  EXPECT_EQ(3, resizes);
}

TEST_F(GeometryTest, RepaintCoversOldAndNewClippedByAncestors) {
  Box* panel = new Box;
  root_->Add(Own(panel));
  panel->SetPos(UiRect{0, 0, 50, 50});
  Control* control = new Control;
  panel->Add(Own(control));
  control->SetPos(UiRect{10, 10, 20, 20});
  // Clears the painter's area so only the move below is measured.
  window_.GetPainter().ResetInvalidArea();
  control->SetPos(UiRect{40, 40, 60, 60});
  // Old (10,10,20,20) joined with new (40,40,60,60) is (10,10,60,60), which the panel's edge at 50
  // clips to (10,10,50,50).
  EXPECT_EQ((UiRect{10, 10, 50, 50}), window_.GetPainter().GetInvalidArea());

  window_.GetPainter().ResetInvalidArea();
  control->SetPos(UiRect{70, 70, 80, 80});  // old part inside, new part outside
  // The old rectangle clipped to the panel is (40,40,50,50); the new one lies outside the panel
  // and adds nothing.
  EXPECT_EQ((UiRect{40, 40, 50, 50}), window_.GetPainter().GetInvalidArea());
}

TEST_F(GeometryTest, ShadowPaddingMovesThePositionWithoutShadow) {
  window_.SetShadow(true, UiRect{14, 12, 14, 16});
  Control* control = new Control;
  root_->Add(Own(control));
  control->SetPos(UiRect{20, 20, 30, 30});
  EXPECT_EQ((UiRect{20, 20, 30, 30}), control->GetPos(true));
  // Without the shadow, both corners move back by the left and top padding: 20-14 = 6, 20-12 = 8,
  // 30-14 = 16, 30-12 = 18.
  EXPECT_EQ((UiRect{6, 8, 16, 18}), control->GetPos(false));
}

TEST(ControlGeometry, AutoSizeFromAFullImageDestination) {
  DpiGuard dpi(150);
  Control control;
  control.SetAttribute(L"width", L"auto");
  control.SetAttribute(L"bkimage", L"file='icon.png' dest='0,0,24,24'");
  UiSize size = control.EstimateSize(UiSize{500, 500});
  // The 24-pixel destination covering the whole image is scaled by 1.5 to 36.
  EXPECT_EQ((UiSize{36, 36}), size);
  EXPECT_EQ(36, control.GetFixedWidth());  // no longer auto

  Control partial;
  partial.SetAttribute(L"width", L"auto");
  partial.SetAttribute(L"height", L"auto");
  partial.SetAttribute(L"normalimage", L"file='icon.png'");  // not loaded
  // An image that is not loaded gives nothing to measure, so the estimate is 0 by 0 and the width
  // stays auto.
  EXPECT_EQ((UiSize{0, 0}), partial.EstimateSize(UiSize{500, 500}));
  EXPECT_EQ(kSizeAuto, partial.GetFixedWidth());
}

TEST(ControlGeometry, EstimateIsCachedUntilMarkedDirty) {
  // Counts the text estimates so the test can see when the cached size is reused.
  struct Counting : Control {
    int calls = 0;
    UiSize EstimateTextSize(UiSize, bool*) override {
      ++calls;
      return UiSize{7, 8};
    }
  } control;
  control.SetAttribute(L"width", L"auto");
  control.SetAttribute(L"height", L"30");
  // The auto width takes the text's 7, and the fixed 30 replaces the text's 8.
  EXPECT_EQ((UiSize{7, 30}), control.EstimateSize(UiSize{100, 100}));
  EXPECT_EQ((UiSize{7, 30}), control.EstimateSize(UiSize{100, 100}));
  EXPECT_EQ(1, control.calls);
  // Marking the control for arrange drops the cached estimate, so the next call measures again.
  control.ArrangeUpward();
  control.EstimateSize(UiSize{100, 100});
  EXPECT_EQ(2, control.calls);
}

TEST_F(GeometryTest, HitTestNeedsMouseEnabled) {
  Control* control = new Control;
  root_->Add(Own(control));
  control->SetPos(UiRect{10, 10, 20, 20});
  // The callback accepts whatever control FindControl visits, so only the flags and the point
  // decide the result.
  auto self = [](Control* c, void*) { return c; };
  UiPoint inside{15, 15};
  EXPECT_EQ(control, control->FindControl(self, &inside, kFindHitTest));
  control->SetMouseEnabled(false);
  // kFindHitTest skips a control that is not mouse enabled, even with the point inside it.
  EXPECT_EQ(nullptr, control->FindControl(self, &inside, kFindHitTest));
  control->SetVisible(false);
  EXPECT_EQ(nullptr, control->FindControl(self, nullptr, kFindVisible));
  // With no flags, the hidden, mouse-disabled control is still returned.
  EXPECT_EQ(control, control->FindControl(self, nullptr, 0));
}

TEST(ControlGeometry, MarginScalesOnlyWhenAsked) {
  DpiGuard dpi(150);
  Control control;
  control.SetMargin(UiRect{1, 1, 2, 2}, false);
  EXPECT_EQ((UiRect{1, 1, 2, 2}), control.GetMargin());
  // Origin 1 times 1.5 is 1.5, rounded to 2. The size of 1 scales to 2 the same way, so right = 2
  // + 2 = 4.
  control.SetMargin(UiRect{1, 1, 2, 2}, true);
  // Scaled as a rectangle: origin and size apart.
  EXPECT_EQ((UiRect{2, 2, 4, 4}), control.GetMargin());
}

TEST_F(GeometryTest, ArrangeUpwardMarksAutoAncestorsAndAsksTheFirstFixedOne) {
  Box* fixed = new Box;
  Box* auto_box = new Box;
  Control* leaf = new Control;
  root_->Add(Own(fixed));
  fixed->Add(Own(auto_box));
  auto_box->Add(Own(leaf));
  auto_box->SetAttribute(L"width", L"auto");
  fixed->SetAttribute(L"width", L"50");
  // The estimate, the cleared pending flag and the two SetPos calls give a settled tree to start
  // from.
  auto_box->EstimateSize(UiSize{100, 100});
  window_.GetPainter().ClearArrangePending();
  for (Control* c : {static_cast<Control*>(root_), static_cast<Control*>(fixed)})
    c->SetPos(c->GetPos());  // arranged

  // Climbing from the leaf, the auto box must estimate again, and the first fixed ancestor is
  // asked to arrange, with the painter told an arrange is pending.
  leaf->ArrangeUpward();
  EXPECT_TRUE(auto_box->IsReEstimateSize());
  EXPECT_TRUE(fixed->NeedsArrange());
  EXPECT_TRUE(window_.GetPainter().IsArrangePending());
}

TEST_F(GeometryTest, HidingAnInnerHiddenControlDoesNotRearrange) {
  Box* panel = new Box;
  Control* control = new Control;
  root_->Add(Own(panel));
  panel->Add(Own(control));
  panel->SetVisible(false);
  EXPECT_FALSE(control->IsVisible());
  window_.GetPainter().ClearArrangePending();
  // Hiding a control that its parent already hides schedules no arrange.
  control->SetVisible(false);
  EXPECT_FALSE(window_.GetPainter().IsArrangePending());
  panel->SetVisible(true);
  // Showing the panel does not show the child again, because the child's own flag was cleared
  // above.
  EXPECT_FALSE(control->IsVisible());  // its own flag is off now
  window_.GetPainter().ClearArrangePending();
  control->SetVisible(true);
  EXPECT_TRUE(control->IsVisible());
  EXPECT_TRUE(window_.GetPainter().IsArrangePending());
}

}  // namespace
}  // namespace ui
