/*
 * Checks the timer manager's scheduling through ManualTimers, whose clock each test moves by hand
 * and whose wake source only records the periods it is asked for. A test adds timers, moves time
 * with Pass, then checks which callbacks ran, in what order, and whether a wake-up is still
 * running. Due order, repeat counts, late passes, dead owners, callbacks that add timers, and the
 * wake period chosen for near and far timers are checked on the fake clock. The last test uses the
 * process's real manager and a message pump instead.
 */
#include "ui/animation/timer_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "test_support/pump_until.h"
#include "ui/animation/fake_timing.h"

namespace ui_test {
namespace {

// Owner supplies the weak flag AddTimer takes; while the owner lives its timers run, and a test
// that destroys one expects them to stop.
struct Owner : base::SupportWeakCallback {};

class TimerManagerTest : public ::testing::Test {
 protected:
  // Fresh for each test, so each starts with an empty queue, the clock at its fixed start and no
  // wake-up running.
  ManualTimers timers;
  Owner owner;
  std::vector<std::string> ran;
  base::Closure Record(const std::string& name) {
    // Captures the fixture and the name by value, so a callback that runs after Record returns
    // still appends to ran, in the order the manager calls it.
    return [this, name] { ran.push_back(name); };
  }
};

TEST_F(TimerManagerTest, RunsInOrderOfDueTime) {
  timers.manager.AddTimer(owner.GetWeakFlag(), Record("50"), 50, 1);
  timers.manager.AddTimer(owner.GetWeakFlag(), Record("20"), 20, 1);
  timers.manager.AddTimer(owner.GetWeakFlag(), Record("35"), 35, 1);
  // 10 ms in, none of the 20, 35 and 50 ms timers is due yet.
  timers.Pass(10);
  EXPECT_TRUE(ran.empty());
  // At 60 ms all three are due in one pass; the order expected is by due time, not by the order
  // they were added.
  timers.Pass(50);
  EXPECT_EQ(ran, (std::vector<std::string>{"20", "35", "50"}));
}

TEST_F(TimerManagerTest, RepeatCounts) {
  struct Case {
    int32_t repeat;
    int runs;
  } cases[] = {{1, 1}, {3, 3}, {0, 1}, {-5, 1}, {-1, 20}};
  for (const Case& c : cases) {
    // A new ManualTimers per case, so a repeating timer from one case cannot add runs to the next.
    ManualTimers t;
    int runs = 0;
    t.manager.AddTimer(owner.GetWeakFlag(), [&] { ++runs; }, 10, c.repeat);
    for (int i = 0; i < 20; ++i) t.Pass(16);
    EXPECT_EQ(runs, c.runs) << "repeat " << c.repeat;
    EXPECT_EQ(t.wake.running != 0, c.repeat == -1) << "asleep once nothing is queued";
  }
}

TEST_F(TimerManagerTest, ALatePassDoesNotCatchUp) {
  int runs = 0;
  timers.manager.AddTimer(owner.GetWeakFlag(), [&] { ++runs; }, 5, -1);
  timers.Pass(100);  // twenty periods late
  EXPECT_EQ(runs, 1);
  timers.Pass(4);  // due one elapse after the pass, not after the old due time
  EXPECT_EQ(runs, 1);
  timers.Pass(1);
  // At 105 ms the re-armed due time of 100 + 5 is reached.
  EXPECT_EQ(runs, 2);
  for (int i = 0; i < 10; ++i) timers.Pass(16);
  EXPECT_EQ(runs, 12) << "a 5 ms timer runs once per 16 ms wake-up";
}

TEST_F(TimerManagerTest, ARepeatingTimerOfZeroRunsOncePerPass) {
  int runs = 0;
  // With an elapse of 0 the timer is due at every pass, yet runs == i shows it runs only once per
  // pass.
  timers.manager.AddTimer(owner.GetWeakFlag(), [&] { ++runs; }, 0, -1);
  for (int i = 1; i <= 3; ++i) {
    timers.Pass(16);
    EXPECT_EQ(runs, i);
  }
}

TEST_F(TimerManagerTest, ADeadOwnerNeverRunsAndItsEntryGoes) {
  auto doomed = std::make_unique<Owner>();
  timers.manager.AddTimer(doomed->GetWeakFlag(), Record("doomed"), 20, -1);
  base::WeakCallbackFlag flag;
  timers.manager.AddTimer(flag.GetWeakFlag(), Record("cancelled"), 20, -1);
  // An empty weak_ptr is a third way of having no owner.
  timers.manager.AddTimer(std::weak_ptr<base::WeakFlag>(), Record("ownerless"), 20, 1);
  // All three owners are gone before the first pass, so at 30 ms no due timer may run and each
  // entry is dropped.
  doomed.reset();
  flag.Cancel();
  timers.Pass(30);
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(timers.wake.running, 0u) << "queue empty: the wake-up is killed";
}

TEST_F(TimerManagerTest, ACallbackMayAddTimersAndKillItsOwner) {
  base::WeakCallbackFlag flag;
  timers.manager.AddTimer(flag.GetWeakFlag(), [&] {
    ran.push_back("self");
    flag.Cancel();  // already re-armed: dropped at its next due time
    timers.manager.AddTimer(owner.GetWeakFlag(), Record("added"), 10, 1);
  }, 10, -1);
  // At 16 ms the 10 ms timer runs; the timer it adds is due 10 ms after that, so it waits for the
  // next pass.
  timers.Pass(16);
  EXPECT_EQ(ran, (std::vector<std::string>{"self"}));
  // The second pass runs "added" once and drops "self", whose flag was cancelled, leaving the
  // queue empty.
  timers.Pass(16);
  EXPECT_EQ(ran, (std::vector<std::string>{"self", "added"}));
  EXPECT_EQ(timers.wake.running, 0u);
}

TEST_F(TimerManagerTest, SleepsUntilAFarTimerAndWakesFastForANearOne) {
  timers.manager.AddTimer(owner.GetWeakFlag(), Record("far"), 3000, 1);
  // Adding a timer starts the wake source at 16 ms at once, even though the timer is 3000 ms away.
  ASSERT_EQ(timers.wake.delays, (std::vector<uint32_t>{16}));
  timers.Pass(16);
  EXPECT_EQ(timers.wake.delays.back(), 2986u) << "the remaining 2984 ms plus 2";
  timers.Pass(16);  // a tick still queued re-arms for the time left
  // After the second pass 3000 - 32 = 2968 ms are left, plus 2.
  EXPECT_EQ(timers.wake.delays.back(), 2970u);

  timers.manager.AddTimer(owner.GetWeakFlag(), Record("near"), 10, 1);
  EXPECT_EQ(timers.wake.delays.back(), 16u) << "back to 16 ms at once";
  timers.Pass(16);
  EXPECT_EQ(ran, (std::vector<std::string>{"near"}));
  // After "near" runs only "far" is left, so the period grows past 16 again.
  EXPECT_GT(timers.wake.delays.back(), 16u) << "slow again";
  timers.Pass(3000);
  EXPECT_EQ(ran, (std::vector<std::string>{"near", "far"}));
  EXPECT_EQ(timers.wake.running, 0u);

  // A timer half a second away (a caret's blink) sleeps until it is due;
  // one within two ticks keeps the 16 ms cadence.
  timers.manager.AddTimer(owner.GetWeakFlag(), Record("blink"), 500, 1);
  timers.Pass(16);
  EXPECT_EQ(timers.wake.delays.back(), 486u) << "the remaining 484 ms plus 2";
  timers.Pass(460);
  EXPECT_EQ(timers.wake.delays.back(), 16u) << "24 ms left: fast again";
  // 24 more ms reach the 500, so "blink" runs and the queue empties.
  timers.Pass(24);
  EXPECT_EQ(ran, (std::vector<std::string>{"near", "far", "blink"}));
  EXPECT_EQ(timers.wake.running, 0u);
}

// The process's manager, woken by its multimedia timer through its window,
// runs callbacks on the thread that pumps messages.
TEST(TimerManagerInstance, RunsTimersFromTheMessageLoop) {
  Owner owner;
  int runs = 0;
  DWORD thread = 0;
  // The instance's callbacks run from its own wake-up, so the pump below is what lets them run.
  ui::TimerManager::Instance()->AddTimer(owner.GetWeakFlag(), [&] {
    ++runs;
    thread = ::GetCurrentThreadId();
  }, 20, 3);
  // PumpUntil pumps messages until the predicate holds; a false result means three runs never
  // came.
  EXPECT_TRUE(testing_support::PumpUntil([&] { return runs >= 3; }));
  EXPECT_EQ(runs, 3);
  // The callback recorded its thread, and it must be the thread that pumped.
  EXPECT_EQ(thread, ::GetCurrentThreadId());
  // The manager's window is looked up among message-only windows, under HWND_MESSAGE, by its class
  // name.
  EXPECT_NE(::FindWindowExW(HWND_MESSAGE, nullptr, L"UI_ANIMATION_TIMERMANAGER_H_", nullptr),
            nullptr);
}

}  // namespace
}  // namespace ui_test
