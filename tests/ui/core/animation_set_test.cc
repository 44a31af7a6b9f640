// The per-control animation set: the players the fade attributes make, and
// showing and hiding through them, driven by a timer manager on a clock the
// test moves.
#include <gtest/gtest.h>

#include "ui/animation/animation_player.h"
#include "ui/animation/timer_manager.h"
#include "ui/core/control.h"

namespace ui {
namespace {

// Serves as both the timer manager's clock and its wake source. running holds the id of the
// periodic wake the timers asked for last.
class ManualClock : public base::Clock, public TimerManager::WakeSource {
 public:
  // The test counts whole milliseconds, and the clock reports them as microseconds.
  int64_t NowMicroseconds() override { return now_ms * 1000; }
  uint32_t StartPeriodic(uint32_t) override { return running = next_id++; }
  void Kill(uint32_t id) override {
    // Only the current wake is cleared. A stale id leaves running as it is.
    if (id == running) running = 0;
  }
  int64_t now_ms = 0;
  uint32_t running = 0;  // 0: nothing wakes the timers
  // Ids start at 1, so 0 stays free to mean that nothing is running.
  uint32_t next_id = 1;
};

class AnimationSetTest : public ::testing::Test {
 protected:
  // Hands every player of the control to the test's timers.
  void Drive(Control& control) {
    // Tries every kind from alpha through the last slide. Kinds without a player return null and
    // are skipped.
    for (int kind = kAnimationAlpha; kind <= kAnimationInOutYFromBottom; ++kind)
      if (AnimationPlayer* player = control.GetAnimationSet().GetPlayer(kind))
        player->SetTimerManager(&timers_);
  }
  // Time moves in 16-ms steps, running due timers after each. A count that is not a multiple of 16
  // rounds up: 10 makes one step of 16.
  void Advance(int ms) {
    for (int step = 0; step < ms; step += 16) {
      clock_.now_ms += 16;
      timers_.RunDueTimers();
    }
  }
  ManualClock clock_;
  // Declared after clock_, so the clock is built first and outlives the timers.
  TimerManager timers_{&clock_, &clock_};
};

TEST_F(AnimationSetTest, FadeAlphaLeavesTheControlTransparentUntilShown) {
  Control control;
  // Switching fadealpha on makes a fade from 0 to 255 over 250 ms, and the control starts fully
  // transparent.
  control.SetAttribute(L"fadealpha", L"true");
  EXPECT_EQ(0, control.GetAlpha());
  AnimationPlayer* player = control.GetAnimationSet().GetPlayer(kAnimationAlpha);
  ASSERT_NE(nullptr, player);
  EXPECT_EQ(0, player->GetStartValue());
  EXPECT_EQ(255, player->GetEndValue());
  EXPECT_EQ(250, player->GetTotalMillSeconds());

  Drive(control);
  control.SetFadeVisible(true);
  // 400 ms is past the 250-ms fade, so it has finished.
  Advance(400);
  EXPECT_EQ(255, control.GetAlpha());

  control.SetFadeVisible(false);
  EXPECT_TRUE(control.IsVisible());  // hidden only at the end of the fade
  Advance(400);
  EXPECT_EQ(0, control.GetAlpha());
  EXPECT_FALSE(control.IsVisible());

  control.SetAttribute(L"fadealpha", L"false");
  // Switching the fade off restores full alpha and drops the player.
  EXPECT_EQ(255, control.GetAlpha());
  EXPECT_EQ(nullptr, control.GetAnimationSet().GetPlayer(kAnimationAlpha));
}

TEST_F(AnimationSetTest, ShowingAgainCancelsThePendingHide) {
  Control control;
  control.SetAttribute(L"fadealpha", L"true");
  Drive(control);
  control.SetFadeVisible(true);
  Advance(400);
  control.SetFadeVisible(false);
  // 48 ms is three steps into the hide when the show arrives.
  Advance(48);
  control.SetFadeVisible(true);
  Advance(400);
  EXPECT_TRUE(control.IsVisible());
  EXPECT_EQ(255, control.GetAlpha());
}

// Slides start as far away as the fixed size. For 40, from the left starts at 40 and from the
// right at -40. A size of 0 or -1 starts at -100 instead. All slides end at 0.
TEST_F(AnimationSetTest, SlidesStartOneEstimateAway) {
  struct Case {
    const wchar_t* attribute;
    int kind;
    int width;
    int start;
  } const cases[] = {
      {L"fadeinoutxfromleft", kAnimationInOutXFromLeft, 40, 40},
      {L"fadeinoutxfromright", kAnimationInOutXFromRight, 40, -40},
      {L"fadeinoutxfromright", kAnimationInOutXFromRight, 0, -100},
      {L"fadeinoutyfromtop", kAnimationInOutYFromTop, 40, 40},
      {L"fadeinoutyfrombottom", kAnimationInOutYFromBottom, -1, -100},
  };
  for (const Case& c : cases) {
    Control control;
    control.SetFixedWidth(c.width, false, false);
    // The same number sets the height, so the vertical slides read it too.
    control.SetFixedHeight(c.width, false);
    control.SetAttribute(c.attribute, L"true");
    AnimationPlayer* player = control.GetAnimationSet().GetPlayer(c.kind);
    ASSERT_NE(nullptr, player) << c.attribute;
    EXPECT_EQ(c.start, player->GetStartValue()) << c.attribute << " " << c.width;
    EXPECT_EQ(0, player->GetEndValue());
    EXPECT_EQ(-1, player->GetTotalMillSeconds());
  }
}

TEST_F(AnimationSetTest, SizeFadesGrowToTheEstimate) {
  Control control;
  control.SetFixedWidth(60, false, false);
  control.SetFixedHeight(30, false);
  // The size fades are switched on while the size is 60 by 30. The size is then zeroed, and
  // showing grows it back to 60 by 30.
  control.SetAttribute(L"fadewidth", L"true");
  control.SetAttribute(L"fadeheight", L"true");
  Drive(control);
  control.SetFixedWidth(0, false, false);
  control.SetFixedHeight(0, false);
  control.SetFadeVisible(true);
  Advance(2000);
  EXPECT_EQ(60, control.GetFixedWidth());
  EXPECT_EQ(30, control.GetFixedHeight());
}

TEST_F(AnimationSetTest, WithoutFadesDisappearHidesAtOnce) {
  Control control;
  // A hover fade alone gives showing and hiding no fade, so both happen at once.
  control.SetAttribute(L"fadehot", L"true");
  control.SetFadeVisible(false);
  EXPECT_FALSE(control.IsVisible());
  control.SetFadeVisible(true);
  EXPECT_TRUE(control.IsVisible());
}

TEST_F(AnimationSetTest, HoverFadeFollowsEnterAndLeave) {
  Control control;
  // A hot color alone gives the control a hover fade.
  control.SetAttribute(L"hotcolor", L"red");
  Drive(control);
  control.SendEventArgs(kEventMouseEnter);
  // Entering fades the hot alpha up to 255, and leaving fades it back to 0.
  Advance(400);
  EXPECT_EQ(255, control.GetHotAlpha());
  control.SendEventArgs(kEventMouseLeave);
  Advance(400);
  EXPECT_EQ(0, control.GetHotAlpha());
}

// The fade's step timer belongs to the control: once the control is gone the
// next pass drops the timer unrun and the timers fall idle, while a fade of
// a living control still needs them.
TEST_F(AnimationSetTest, APlayerOutlivingItsControlDoesNothing) {
  Control survivor;
  survivor.SetAttribute(L"fadealpha", L"true");
  Drive(survivor);
  survivor.SetFadeVisible(true);
  Advance(16);
  EXPECT_NE(0u, clock_.running) << "a fade under way keeps the timers awake";
  Advance(400);
  EXPECT_EQ(255, survivor.GetAlpha());
  // The finished fade lets the timers fall idle.
  EXPECT_EQ(0u, clock_.running);

  auto control = std::make_unique<Control>();
  control->SetAttribute(L"fadealpha", L"true");
  Drive(*control);
  control->SetFadeVisible(true);
  Advance(16);
  ASSERT_NE(0u, clock_.running);
  // The control dies while its step timer is still queued.
  control.reset();
  Advance(16);
  EXPECT_EQ(0u, clock_.running) << "the deleted control's step timer is still queued";
}

}  // namespace
}  // namespace ui
