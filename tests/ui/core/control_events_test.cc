// Event dispatch: listener order and results, climbing, bubbling, the
// hover/press state machine and deletion while an event runs.
#include <gtest/gtest.h>

#include "ui/core/recording.h"
#include "ui/core/window.h"
#include "ui/hand_over.h"

namespace ui {
namespace {

using ui_test::Own;

// Which listeners answer false, and what runs then.
struct OrderCase {
  // Each bool is what one listener returns: the code and markup lists, each for kEventClick and
  // for kEventAll.
  const char* name;
  bool code_type, code_all, markup_type, markup_all;
  EventLog expected;
};

// Listeners run in this order: code click list, code kEventAll list, markup click list, markup
// kEventAll list, then the control's own handling, logged as c.handle41. Within each pair, the
// kEventAll list's answer decides, and a false there stops everything that follows.
TEST(ControlEvents, ListenerOrderAndResults) {
  const OrderCase cases[] = {
      {"all true", true, true, true, true,
       {"code", "code_all", "markup", "markup_all", "c.handle41"}},
      // A false code listener is replaced by the kEventAll list's true.
      {"code false, all true", false, true, true, true,
       {"code", "code_all", "markup", "markup_all", "c.handle41"}},
      {"code all false", true, false, true, true, {"code", "code_all"}},
      {"markup all false", true, true, true, false,
       {"code", "code_all", "markup", "markup_all"}},
      {"markup false, all true", true, true, false, true,
       {"code", "code_all", "markup", "markup_all", "c.handle41"}},
  };
  for (const OrderCase& c : cases) {
    EventLog log;
    RecordingControl control(&log, "c");
    control.AttachEvent(kEventClick, control.Listener("code", c.code_type));
    control.AttachEvent(kEventAll, control.Listener("code_all", c.code_all));
    control.AttachMarkupEvent(kEventClick, control.Listener("markup", c.markup_type));
    control.AttachMarkupEvent(kEventAll, control.Listener("markup_all", c.markup_all));
    // This listener is attached for another type and appears in no expected log.
    control.AttachEvent(kEventKeyDown, control.Listener("other type", true));
    control.SendEventArgs(kEventClick);
    EXPECT_EQ(c.expected, log) << c.name;
  }
}

TEST(ControlEvents, FirstFalseStopsItsList) {
  EventLog log;
  RecordingControl control(&log, "c");
  // The false return ends this list, so second never runs and the handler is skipped too.
  control.AttachEvent(kEventClick, control.Listener("first", false));
  control.AttachEvent(kEventClick, control.Listener("second", true));
  control.SendEventArgs(kEventClick);
  EXPECT_EQ((EventLog{"first"}), log);
}

TEST(ControlEvents, InternalTypesSkipListeners) {
  EventLog log;
  RecordingControl control(&log, "c");
  control.AttachEvent(kEventAll, control.Listener("all", true));
  control.SendEventArgs(kEventInternalSetFocus);
  // The kEventAll listener does not run: the internal type goes straight to the handler, logged as
  // c.handle2.
  EXPECT_EQ((EventLog{"c.handle2"}), log);
  EXPECT_TRUE(control.IsFocused());
  // Taking focus this way also makes the control hot.
  EXPECT_EQ(kControlStateHot, control.GetState());
}

TEST(ControlEvents, ClimbingKeepsTheChildAsSender) {
  EventLog log;
  auto parent = std::make_unique<RecordingBox>(&log, "p");
  RecordingControl* child = new RecordingControl(&log, "c");
  // The raw pointer stays usable because the parent owns the child through Own.
  ASSERT_TRUE(parent->Add(Own(child)));
  // A key-down from the child climbs to the parent. There only bubbled listeners run, not the
  // parent's own, and the parent's handler then sees the child as sender.
  parent->AttachEvent(kEventKeyDown, parent->Listener("parent own", true));
  parent->AttachBubbledEvent(kEventKeyDown, parent->Listener("parent bubbled", true));
  child->SendEventArgs(kEventKeyDown);
  EXPECT_EQ((EventLog{"c.handle8", "parent bubbled", "p.handle8(child)"}), log);

  // A mouse event of a child that is not mouse enabled goes to the parent
  // unchanged, past the parent's own listeners.
  log.clear();
  child->SetMouseEnabled(false);
  // This is another own listener of the parent, and it is passed over again.
  parent->AttachEvent(kEventMouseMove, parent->Listener("parent own", true));
  child->SendEventArgs(kEventMouseMove);
  EXPECT_EQ((EventLog{"c.handle14", "p.handle14(child)"}), log);
}

TEST(ControlEvents, BubbledListenersRunAfterAFalseOwnListener) {
  EventLog log;
  RecordingBox box(&log, "b");
  // own answers false, yet the bubbled lists still run after it, code first and then markup, and
  // the handler follows.
  box.AttachEvent(kEventClick, box.Listener("own", false));
  box.AttachBubbledEvent(kEventClick, box.Listener("bubbled", true));
  box.AttachMarkupBubbledEvent(kEventClick, box.Listener("markup bubbled", true));
  box.SendEventArgs(kEventClick);
  EXPECT_EQ((EventLog{"own", "bubbled", "markup bubbled", "b.handle41"}), log);

  log.clear();
  // A false from the bubbled kEventAll list, which runs after the click list, stops the handler.
  box.AttachBubbledEvent(kEventAll, box.Listener("bubbled all", false));
  box.SendEventArgs(kEventClick);
  EXPECT_EQ((EventLog{"own", "bubbled", "bubbled all"}), log);
}

TEST(ControlEvents, AListenerThatDeletesItsControlEndsTheDispatch) {
  EventLog log;
  bool deleted = false;
  auto owned = std::make_unique<RecordingControl>(&log, "c");
  RecordingControl* control = owned.get();
  control->SetDeletedFlag(&deleted);
  // owned is the only owner, so reset destroys the control in the middle of its own dispatch.
  control->AttachEvent(kEventClick, [&owned](EventArgs*) {
    owned.reset();
    return true;
  });
  control->AttachEvent(kEventClick, control->Listener("after", true));
  control->SendEventArgs(kEventClick);
  EXPECT_TRUE(deleted);
  // Neither after nor the handler ran: the dispatch saw the deletion and stopped.
  EXPECT_TRUE(log.empty());
}

TEST(ControlEvents, ListenerMayAttachToTheListItRuns) {
  EventLog log;
  RecordingControl control(&log, "c");
  control.AttachEvent(kEventClick, [&control, &log](EventArgs*) {
    // The 64 listeners added here do not run in this dispatch, since no x appears in the log.
    for (int i = 0; i < 64; ++i) control.AttachEvent(kEventClick, control.Listener("x", true));
    log.push_back("grew");
    return true;
  });
  control.SendEventArgs(kEventClick);
  EXPECT_EQ((EventLog{"grew", "c.handle41"}), log);
}

// Removing the control whose handler is running: it stays alive until the
// dispatch ends, with and without a window.
TEST(ControlEvents, RemovingItsOwnControlInAHandlerIsSafe) {
  for (bool with_window : {false, true}) {
    EventLog log;
    Window window;
    auto kept_root = std::make_unique<Box>();
    Box* root = kept_root.get();
    // Only with a window does the window own the root; otherwise kept_root keeps the root alive
    // through the iteration.
    if (with_window) window.SetRoot(std::move(kept_root));
    bool deleted = false;
    auto* child = new RecordingControl(&log, "c");
    child->SetDeletedFlag(&deleted);
    root->Add(Own(child));
    bool alive_in_handler = false;
    child->AttachEvent(kEventClick, [&](EventArgs* args) {
      root->Remove(child);
      // Records whether the child still existed right after being removed.
      alive_in_handler = !deleted;
      return true;
    });
    child->AttachEvent(kEventClick, child->Listener("after remove", true));
    child->SendEventArgs(kEventClick);
    EXPECT_TRUE(alive_in_handler) << with_window;
    // Dispatch goes on after the removal: the next listener and the handler both run.
    EXPECT_EQ((EventLog{"after remove", "c.handle41"}), log) << with_window;
    EXPECT_EQ(0, root->GetCount());
    // With a window, the removed child waits on the window's deferred list until
    // DeleteDeferredControls. Without one, it is gone by the time SendEventArgs returns.
    if (with_window) {
      EXPECT_FALSE(deleted);
      EXPECT_EQ(1u, window.GetDeferredDeleteCount());
      window.DeleteDeferredControls();
    }
    EXPECT_TRUE(deleted) << with_window;
  }
}

// A nested message loop drains the window's deferred list while the
// handler is still running; closing the window from a handler detaches the
// tree before it dies.
TEST(ControlEvents, DeferredDeletionWaitsForTheHandlerEvenInANestedLoop) {
  EventLog log;
  Window window;
  Box* root = new Box;
  window.SetRoot(Own(root));
  bool deleted = false;
  auto* child = new RecordingControl(&log, "c");
  child->SetDeletedFlag(&deleted);
  root->Add(Own(child));
  child->AttachEvent(kEventClick, [&](EventArgs*) {
    root->Remove(child);
    // Draining the deferred list inside the handler must still leave the child alive while its
    // dispatch runs.
    window.DeleteDeferredControls();
    log.push_back(deleted ? "gone" : "alive");
    return true;
  });
  child->SendEventArgs(kEventClick);
  EXPECT_EQ((EventLog{"alive", "c.handle41"}), log);
  // The child is deleted once the dispatch ends, with no second drain.
  EXPECT_TRUE(deleted);
}

TEST(ControlEvents, ClosingTheWindowFromAHandlerIsSafe) {
  EventLog log;
  // The window is on the heap so that the handler can delete it.
  auto* window = new Window;
  auto* root = new RecordingBox(&log, "root");
  window->SetRoot(Own(root));
  bool deleted = false;
  auto* child = new RecordingControl(&log, "c");
  child->SetDeletedFlag(&deleted);
  root->Add(Own(child));
  child->AttachEvent(kEventClick, [&](EventArgs*) {
    delete window;
    log.push_back(deleted ? "gone" : "alive");
    return true;
  });
  child->SendEventArgs(kEventClick);
  // After the window is deleted, the child's handler and the climb to the root still run, and the
  // child is deleted only after that.
  EXPECT_EQ((EventLog{"alive", "c.handle41", "root.handle41(child)"}), log);
  EXPECT_TRUE(deleted);
}

TEST(ControlEvents, PressAndRelease) {
  struct Case {
    const char* name;
    // up_type and up_at say how and where the press ends; state and activated are what must
    // follow.
    int up_type;
    UiPoint up_at;
    int state;
    bool activated;
  } const cases[] = {
      {"mouse up inside", kEventButtonUp, {5, 5}, kControlStateHot, true},
      {"mouse up outside", kEventButtonUp, {50, 50}, kControlStateNormal, false},
      {"pointer up inside", kEventPointerUp, {5, 5}, kControlStateNormal, true},
  };
  for (const Case& c : cases) {
    EventLog log;
    RecordingControl control(&log, "c");
    // A 10 by 10 rectangle at the origin, so (5,5) is inside and (50,50) is outside.
    control.SetPos(UiRect{0, 0, 10, 10});
    control.SendEventArgs(kEventButtonDown, 0, 0, 0, UiPoint{5, 5});
    // Pressing makes the control pushed and captures the mouse until the release.
    EXPECT_EQ(kControlStatePushed, control.GetState());
    EXPECT_TRUE(control.IsMouseCaptured());
    control.SendEventArgs(c.up_type, 0, 0, 0, c.up_at);
    // Mouse up inside leaves the control hot and outside leaves it normal. Pointer up inside
    // returns it to normal, yet it still activates.
    EXPECT_EQ(c.state, control.GetState()) << c.name;
    EXPECT_FALSE(control.IsMouseCaptured());
    // Activation must be the last logged entry.
    EXPECT_EQ(c.activated, log.back() == "c.activate") << c.name;
  }

  EventLog log;
  RecordingControl control(&log, "c");
  control.SetEnabled(false);
  control.SendEventArgs(kEventButtonDown, 0, 0, 0, UiPoint{1, 1});
  // A disabled control keeps its disabled state and takes no capture.
  EXPECT_EQ(kControlStateDisabled, control.GetState());
  EXPECT_FALSE(control.IsMouseCaptured());
}

TEST(ControlEvents, PointerWithoutReceivePointerClimbs) {
  EventLog log;
  auto parent = std::make_unique<RecordingBox>(&log, "p");
  RecordingControl* child = new RecordingControl(&log, "c");
  parent->Add(Own(child));
  // With receivepointer false, the pointer press does not change the child's state, and the event
  // climbs with the child as sender.
  child->SetAttribute(L"receivepointer", L"false");
  child->SendEventArgs(kEventPointerDown, 0, 0, 0, UiPoint{1, 1});
  EXPECT_EQ(kControlStateNormal, child->GetState());
  EXPECT_EQ((EventLog{"c.handle32", "p.handle32(child)"}), log);
}

TEST(ControlEvents, MouseEnterMakesTheHoverPathHot) {
  EventLog log;
  Window window;
  auto* root = new RecordingBox(&log, "root");
  auto* panel = new RecordingBox(&log, "panel");
  auto* child = new RecordingControl(&log, "c");
  auto* sibling = new RecordingControl(&log, "s");
  window.SetRoot(Own(root));
  root->Add(Own(panel));
  root->Add(Own(sibling));
  panel->Add(Own(child));
  // The hover control is set to child before the enter event is sent.
  window.GetInput().SetHoverControl(child);
  child->SendEventArgs(kEventMouseEnter);
  EXPECT_EQ(kControlStateHot, child->GetState());
  // Entering marks every ancestor on the path hot, not only the child.
  EXPECT_EQ(kControlStateHot, panel->GetState());
  EXPECT_EQ(kControlStateHot, root->GetState());

  // Leaving for a sibling: the root still holds the hover control.
  window.GetInput().SetHoverControl(sibling);
  child->SendEventArgs(kEventMouseLeave);
  EXPECT_EQ(kControlStateNormal, child->GetState());
  EXPECT_EQ(kControlStateNormal, panel->GetState());
  EXPECT_EQ(kControlStateHot, root->GetState());
}

TEST(ControlEvents, ContextMenuAndCursor) {
  EventLog log;
  RecordingControl control(&log, "c");
  control.AttachEvent(kEventMenu, control.Listener("menu", true));
  // With the context menu off, only the internal handling runs.
  control.SendEventArgs(kEventInternalMenu);
  control.SetContextMenuEnabled(true);
  control.SendEventArgs(kEventInternalMenu);
  // Once enabled, the internal menu event also raises a menu event. That runs the menu listener
  // and then the control's handler, logged as c.handle23.
  EXPECT_EQ((EventLog{"c.handle1", "c.handle1", "menu", "c.handle23"}), log);

  control.SetCursorType(kCursorHand);
  // While disabled, the control shows the arrow even though the hand is set.
  control.SetEnabled(false);
  control.SendEventArgs(kEventSetCursor);
  // The Win32 cursor actually set is compared with the system cursors.
  EXPECT_EQ(::LoadCursorW(nullptr, IDC_ARROW), ::GetCursor());
  control.SetEnabled(true);
  control.SendEventArgs(kEventSetCursor);
  EXPECT_EQ(::LoadCursorW(nullptr, IDC_HAND), ::GetCursor());
}

TEST(ControlEvents, FocusFollowsVisibility) {
  Window window;
  Box* root = new Box;
  window.SetRoot(Own(root));
  Control* control = new Control;
  root->Add(Own(control));
  control->SetFocus();
  EXPECT_EQ(control, window.GetFocusControl());
  EXPECT_TRUE(control->IsFocused());
  // Hiding the focused control drops the window's focus.
  control->SetVisible(false);
  EXPECT_EQ(nullptr, window.GetFocusControl());
  EXPECT_FALSE(control->IsFocused());

  Control* nofocus = new Control;
  // An empty value still turns nofocus on, so SetFocus below leaves the window without a focus
  // control.
  nofocus->SetAttribute(L"nofocus", L"");
  root->Add(Own(nofocus));
  nofocus->SetFocus();
  EXPECT_EQ(nullptr, window.GetFocusControl());
}

}  // namespace
}  // namespace ui
