// A window's input router without a handle: a move hovers the control under
// the point, a press captures it (moves then go to it), keys go to the
// focused control and their release to the one that had the press, the
// messages it does not own are left alone, and a removed control is
// forgotten everywhere.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "ui/core/recording.h"
#include "ui/core/window.h"

namespace ui {
namespace {

// Short for the call sites' tables.
std::string Got(const char* tag, int type) { return HandledEntry(tag, type); }

class WindowInputRouterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto owned_root = std::make_unique<Box>();
    Box* root = owned_root.get();
    window_.SetRoot(std::move(owned_root));
    root->SetPos(UiRect{0, 0, 100, 100});
    auto top = std::make_unique<RecordingControl>(&log_, "top");
    auto bottom = std::make_unique<RecordingControl>(&log_, "bottom");
    top_ = top.get();
    bottom_ = bottom.get();
    root->Add(std::move(top));
    root->Add(std::move(bottom));
    top_->SetPos(UiRect{0, 0, 100, 50});
    bottom_->SetPos(UiRect{0, 50, 100, 100});
    log_.clear();  // the resize events
  }
  // Routes a message at a client point; false when the router left it.
  bool Route(UINT message, WPARAM wparam, int x, int y) {
    bool handled = false;
    LRESULT result = 0;
    return input().Route(message, wparam, MAKELPARAM(x, y), handled, &result);
  }
  WindowInputRouter& input() { return window_.GetInput(); }
  EventLog Take() {
    EventLog taken;
    taken.swap(log_);
    return taken;
  }

  EventLog log_;
  Window window_;
  RecordingControl* top_ = nullptr;
  RecordingControl* bottom_ = nullptr;
};

TEST_F(WindowInputRouterTest, HoverFollowsTheMoveAndAPressCapturesTheMoves) {
  EXPECT_TRUE(Route(WM_MOUSEMOVE, 0, 10, 10));
  EXPECT_EQ(top_, input().GetHoverControl());
  EXPECT_EQ((EventLog{Got("top", kEventMouseEnter), Got("top", kEventMouseMove)}), Take());

  Route(WM_MOUSEMOVE, 0, 10, 60);
  EXPECT_EQ(bottom_, input().GetHoverControl());
  EXPECT_EQ((EventLog{Got("top", kEventMouseLeave), Got("bottom", kEventMouseEnter),
                      Got("bottom", kEventMouseMove)}),
            Take());

  Route(WM_LBUTTONDOWN, MK_LBUTTON, 10, 60);
  EXPECT_EQ(bottom_, input().GetPressedControl());
  EXPECT_EQ(bottom_, input().GetFocusControl());
  EXPECT_TRUE(input().IsMouseCaptured());
  Take();
  // Over the other control, the move still goes to the pressed one.
  Route(WM_MOUSEMOVE, MK_LBUTTON, 10, 10);
  EXPECT_EQ((EventLog{Got("bottom", kEventMouseLeave), Got("top", kEventMouseEnter),
                      Got("bottom", kEventMouseMove)}),
            Take());
  Route(WM_LBUTTONUP, 0, 10, 10);
  EXPECT_EQ(nullptr, input().GetPressedControl());
  EXPECT_FALSE(input().IsMouseCaptured());
  EXPECT_EQ(EventLog{Got("bottom", kEventButtonUp)}, Take());
  EXPECT_EQ((UiPoint{10, 10}), input().GetLastMousePos());
}

TEST_F(WindowInputRouterTest, KeysGoToTheFocusAndTheReleaseToThePressedKeysControl) {
  input().SetFocusControl(top_);
  Take();
  EXPECT_TRUE(Route(WM_KEYDOWN, 'A', 0, 0));
  input().SetFocusControl(bottom_);
  Take();
  Route(WM_CHAR, 'a', 0, 0);
  Route(WM_KEYUP, 'A', 0, 0);
  EXPECT_EQ((EventLog{Got("bottom", kEventChar), Got("top", kEventKeyUp)}), Take());
}

TEST_F(WindowInputRouterTest, LeavesOtherMessagesAlone) {
  for (UINT message : {WM_PAINT, WM_SIZE, WM_CLOSE, WM_NOTIFY, WM_SHOWWINDOW, WM_ERASEBKGND}) {
    EXPECT_FALSE(Route(message, 0, 10, 10)) << message;
  }
  EXPECT_TRUE(log_.empty());
}

TEST_F(WindowInputRouterTest, ARemovedControlIsForgottenEverywhere) {
  Route(WM_MOUSEMOVE, 0, 10, 60);
  Route(WM_LBUTTONDOWN, MK_LBUTTON, 10, 60);
  Route(WM_KEYDOWN, 'A', 0, 0);
  ASSERT_EQ(bottom_, input().GetFocusControl());
  input().OnControlRemoved(bottom_);
  EXPECT_EQ(nullptr, input().GetFocusControl());
  EXPECT_EQ(nullptr, input().GetHoverControl());
  EXPECT_EQ(nullptr, input().GetPressedControl());
  Take();
  // Nothing reaches it any more.
  Route(WM_KEYUP, 'A', 0, 0);
  Route(WM_LBUTTONUP, 0, 10, 60);
  EXPECT_TRUE(log_.empty());
}

}  // namespace
}  // namespace ui
