// The scroll bar's geometry, touch and horizontal scrolling of a box,
// trees, virtual lists, child boxes and the box variants of the text
// controls, without a native window.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "test_support/temp_folder.h"
#include "ui/animation/fake_timing.h"
#include "ui/controls/check_box.h"
#include "ui/controls/child_box.h"
#include "ui/controls/combo.h"
#include "ui/controls/label.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/scrollable_box.h"
#include "ui/controls/tree_view.h"
#include "ui/controls/virtual_list_box.h"
#include "ui/skin/global_resources.h"
#include "ui/core/window.h"
#include "ui/hand_over.h"
#include "ui/layout/linear_layout.h"

namespace ui {
namespace {

using ui_test::Own;

// Each case sets the buttons, range and position before the rect, then reads all three rects as
// left, top, right, bottom. In "half way" the thumb is 100 x 100 / 200 = 50 long, and position 50
// of range 100 puts its top at 50 / 100 x (100 - 50) = 25.
TEST(ScrollBarGeometry, ThumbAndButtons) {
  struct Case {
    const char* what;
    int length;        // of a 16-wide vertical bar at (0, 0)
    // Both buttons are shown or hidden together. A hidden button reports a zero-width rect pinned
    // to its end of the track.
    bool buttons;
    int64_t range;
    int64_t position;
    // The expected rects follow, in left, top, right, bottom order.
    UiRect thumb;
    UiRect button1;
    UiRect button2;
  } const cases[] = {
      // 100 x 100 / 400 is 25, raised to the minimum of 30.
      {"minimum thumb at the top", 100, false, 300, 0, {0, 0, 16, 30}, {0, 0, 0, 0}, {0, 100, 0, 100}},
      {"minimum thumb at the end", 100, false, 300, 300, {0, 70, 16, 100}, {0, 0, 0, 0}, {0, 100, 0, 100}},
      {"half way", 100, false, 100, 50, {0, 25, 16, 75}, {0, 0, 0, 0}, {0, 100, 0, 100}},
      {"range 0 fills the track", 100, true, 0, 0, {0, 16, 16, 84}, {0, 0, 16, 16}, {0, 84, 16, 100}},
      // Too short for a thumb: the buttons share the length.
      {"20 pixels with 16-pixel buttons", 20, true, 100, 0, {0, 0, 0, 0}, {0, 0, 16, 10}, {0, 10, 16, 20}},
  };
  for (const Case& c : cases) {
    // Names the failing case in the gtest output.
    SCOPED_TRACE(c.what);
    ScrollBar bar;
    bar.SetShowButton1(c.buttons);
    bar.SetShowButton2(c.buttons);
    bar.SetRange(c.range);
    bar.SetScrollPos(c.position);
    // The rect is set last, so the rects read afterwards reflect the final range and position.
    bar.SetPos(UiRect{0, 0, 16, c.length});
    EXPECT_EQ(c.thumb, bar.GetThumbRect());
    EXPECT_EQ(c.button1, bar.GetButton1Rect());
    EXPECT_EQ(c.button2, bar.GetButton2Rect());
  }
}

TEST(ScrollBarAlone, RangeAndPositionClampAndAHorizontalBarTurnsItsSize) {
  ScrollBar bar;
  // A negative range reads back as 0, and a bar with nothing to scroll is hidden.
  bar.SetAttribute(L"range", L"-5");
  EXPECT_EQ(0, bar.GetRange());
  EXPECT_FALSE(bar.IsVisible());
  bar.SetAttribute(L"range", L"50");
  // A value of 80 past the range of 50 is clamped to 50.
  bar.SetAttribute(L"value", L"80");
  EXPECT_EQ(50, bar.GetScrollPos());
  // Shrinking the range below the position pulls the position down with it: 50 becomes 20.
  bar.SetRange(20);
  EXPECT_EQ(20, bar.GetScrollPos());
  // Turning the bar horizontal swaps its fixed size: its width reads 0 and its height takes the
  // 16.
  bar.SetAttribute(L"hor", L"true");
  EXPECT_EQ(0, bar.GetFixedWidth());
  EXPECT_EQ(16, bar.GetFixedHeight());
}

// A vertical box of rows 30 high in a 100-pixel view, scrolled on a clock
// the test moves.
class BoxScrollTest : public ::testing::Test {
 protected:
  // The window owns the box through Own, and box_ only points at it. Each row gets the given fixed
  // width and height.
  ScrollableBox* MakeBox(Layout* layout, int rows, int row_width, int row_height) {
    box_ = new ScrollableBox(layout);
    window_.SetRoot(Own(box_));
    // Smooth scrolls started by keys run on timers_, so a test must call RunUntilIdle before
    // reading their result.
    box_->SetTimerManager(&timers_.manager);
    for (int i = 0; i < rows; ++i) {
      auto* row = new Control;
      row->SetFixedWidth(row_width);
      row->SetFixedHeight(row_height);
      box_->Add(Own(row));
    }
    return box_;
  }
  // The key travels in the event's character field through a wchar_t cast. pt matters only for the
  // touch events.
  void Send(int type, WPARAM key, UiPoint pt = {0, 0}) {
    box_->SendEventArgs(type, 0, 0, static_cast<wchar_t>(key), pt);
  }

  // Members are destroyed in reverse order, so window_ and the box it owns go before timers_.
  ui_test::ManualTimers timers_;
  Window window_;
  ScrollableBox* box_ = nullptr;
};

TEST_F(BoxScrollTest, ATouchDragMovesTheContentWithTheFinger) {
  // 10 rows of 30 make 300 pixels in a 100-pixel view, so the range is 300 - 100 = 200.
  MakeBox(new VLayout, 10, -1, 30);
  box_->SetAttribute(L"vscrollbar", L"true");
  box_->SetPos(UiRect{0, 0, 100, 100});
  ASSERT_EQ(200, box_->GetScrollRange().cy);
  Send(kEventTouchDown, 0, UiPoint{10, 90});
  // Dragging the finger 25 pixels up, from 90 to 65, scrolls the content 25 down.
  Send(kEventTouchMove, 0, UiPoint{10, 65});
  EXPECT_EQ(25, box_->GetScrollPos().cy);
  // Moving back 10 pixels, to 75, scrolls back by 10: 25 becomes 15.
  Send(kEventTouchMove, 0, UiPoint{10, 75});
  EXPECT_EQ(15, box_->GetScrollPos().cy);
  Send(kEventTouchUp, 0, UiPoint{10, 75});
  // Once the finger is up, moves no longer scroll.
  Send(kEventTouchMove, 0, UiPoint{10, 0});
  EXPECT_EQ(15, box_->GetScrollPos().cy);
  // The child offsets follow the rows.
  EXPECT_EQ(30, box_->GetChildOffsets()[1]);
}

TEST_F(BoxScrollTest, AHorizontalBoxScrollsSidewaysWithUpAndDown) {
  // 10 rows 50 wide make 500 pixels in 100, so the range is 400.
  MakeBox(new HLayout, 10, 50, -1);
  box_->SetAttribute(L"hscrollbar", L"true");
  box_->SetPos(UiRect{0, 0, 100, 40});
  ASSERT_EQ(400, box_->GetScrollRange().cx);
  // Down scrolls sideways by 30, but only once the timers have run the smooth scroll.
  Send(kEventKeyDown, VK_DOWN);
  timers_.RunUntilIdle();
  EXPECT_EQ(30, box_->GetScrollPos().cx);
  // Right and Left cancel each other, leaving the position at 30.
  Send(kEventKeyDown, VK_RIGHT);
  Send(kEventKeyDown, VK_LEFT);
  timers_.RunUntilIdle();
  EXPECT_EQ(30, box_->GetScrollPos().cx);
  // End jumps straight to the range of 400 without running the timers.
  Send(kEventKeyDown, VK_END);
  EXPECT_EQ(400, box_->GetScrollPos().cx);
  // Page Up steps back one view width: 400 - 100 = 300.
  Send(kEventKeyDown, VK_PRIOR);
  EXPECT_EQ(300, box_->GetScrollPos().cx);
}

TEST_F(BoxScrollTest, ABarThatDoesNotFloatNarrowsTheContent) {
  MakeBox(new VLayout, 4, -1, 30);
  // A 14-wide bar that does not float takes its width from the content.
  box_->SetAttribute(L"vscrollbarstyle", L"width='14'");
  box_->SetAttribute(L"scrollbarfloat", L"false");
  box_->SetPos(UiRect{0, 0, 100, 110});
  // 4 rows of 30 make 120 pixels in a 110-pixel view, a range of 10. The rows are then 100 - 14 =
  // 86 wide.
  EXPECT_EQ(10, box_->GetScrollRange().cy);
  EXPECT_EQ(86, box_->GetItemAt(0)->GetPos().Width());
  // Fits again: the bar goes and the content takes the width back.
  box_->SetPos(UiRect{0, 0, 100, 200});
  // 120 pixels fit in 200, so the range is 0.
  EXPECT_EQ(0, box_->GetScrollRange().cy);
  EXPECT_EQ(100, box_->GetItemAt(0)->GetPos().Width());
}

TEST(TreeViewTest, NodesIndentCollapseAndAreSkippedByTheKeys) {
  Window window;
  auto* tree = new TreeView;
  window.SetRoot(Own(tree));
  // Each depth level shifts a node by 12, so a11 at depth 2 gets a left margin of 24.
  tree->SetAttribute(L"indent", L"12");
  auto node = [](const wchar_t* name) {
    auto* n = new TreeNode;
    n->SetName(name);
    n->SetFixedHeight(20);
    return n;
  };
  TreeNode* a = node(L"a");
  TreeNode* a1 = node(L"a1");
  TreeNode* a11 = node(L"a11");
  TreeNode* b = node(L"b");
  ASSERT_TRUE(tree->GetRootNode()->AddChildNode(Own(a)));
  ASSERT_TRUE(tree->GetRootNode()->AddChildNode(Own(b)));
  ASSERT_TRUE(a->AddChildNode(Own(a1)));
  ASSERT_TRUE(a1->AddChildNode(Own(a11)));
  // a1 already has a parent, so linking it under b is refused.
  EXPECT_FALSE(b->AddChildNode(Own(a1)));  // linked already
  std::vector<std::wstring> order;
  // The tree lists every node flat, in depth-first order.
  for (int i = 0; i < tree->GetCount(); ++i) order.push_back(tree->GetItemAt(i)->GetName());
  EXPECT_EQ((std::vector<std::wstring>{L"a", L"a1", L"a11", L"b"}), order);
  EXPECT_EQ(24, a11->GetMargin().left);
  EXPECT_EQ(2, a11->GetDepth());

  tree->SetPos(UiRect{0, 0, 100, 200});
  // Rows are 20 high and b is the fourth, so its top is 3 x 20 = 60.
  EXPECT_EQ(60, b->GetPos().top);
  // A click listener collapses; the subtree reports itself hidden while
  // its own flags stay set, and the list lays b out under a.
  a->AttachEvent(kEventClick, [a](EventArgs* args) { return a->OnClickItem(args); });
  a->SendEventArgs(kEventClick);
  EXPECT_FALSE(a->IsExpanded());
  EXPECT_FALSE(a1->IsVisible());
  EXPECT_FALSE(a11->IsVisible());
  EXPECT_TRUE(a11->IsInternVisible());
  // The new rect lays the tree out again. With a's subtree hidden, b sits one row under a, at 20.
  tree->SetPos(UiRect{0, 0, 100, 201});
  EXPECT_EQ(20, b->GetPos().top);
  tree->SelectItem(0, false, false);
  // From a at index 0, Down passes over the hidden a1 and a11 and lands on b at index 3.
  tree->SendEventArgs(kEventKeyDown, 0, 0, VK_DOWN);
  EXPECT_EQ(3, tree->GetCurSel());

  // Removing a node removes its subtree and unlinks it.
  a->SetExpand(true);
  // Removing a1 takes a11 with it, so the count drops from 4 to 2.
  EXPECT_TRUE(tree->Remove(a1));
  EXPECT_EQ(2, tree->GetCount());
  EXPECT_TRUE(a->GetChildNodes().empty());
  // A null child is refused.
  EXPECT_TRUE(b->RemoveChildNode(nullptr) == false);
  EXPECT_TRUE(tree->GetRootNode()->RemoveChildNode(b));
  ASSERT_EQ(1, tree->GetCount());
  // Frees the removed nodes, which wait for deferred deletion, while the window still exists.
  window.DeleteDeferredControls();
}

// Rows named by number; counts every fill.
class Rows : public VirtualListDataProvider {
 public:
  // created counts every control the list asks for, so the tests can show that controls are reused
  // rather than made anew.
  std::unique_ptr<Control> CreateElement() override {
    ++created;
    return std::make_unique<ListContainerElement>();
  }
  void FillElement(Control* element, int index) override {
    // The row index is stored as the data id, which Shown reads back.
    element->SetDataId(std::to_wstring(index));
  }
  int GetElementCount() override { return count; }
  // 1000 rows of 20 make 20000 pixels of content.
  int count = 1000;
  int created = 0;
};

class VirtualListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list_ = new VirtualListBox;
    window_.SetRoot(Own(list_));
    list_->SetAttribute(L"vscrollbar", L"true");
    list_->SetDataProvider(&rows_);
    list_->SetElementHeight(20);
    // The provider and the row height are set before the 30 controls are made and bound.
    list_->InitElement(30);
    list_->SetPos(UiRect{0, 0, 100, 200});
  }
  // The row each control shows, in control order.
  std::vector<int> Shown(int from, int to) {
    std::vector<int> rows;
    // The range runs from from to to, inclusive. std::stoi throws if a data id is not a number.
    for (int i = from; i <= to; ++i) rows.push_back(std::stoi(list_->GetItemAt(i)->GetDataId()));
    return rows;
  }

  Rows rows_;
  Window window_;
  VirtualListBox* list_ = nullptr;
};

TEST_F(VirtualListTest, FewControlsCoverManyRows) {
  EXPECT_EQ(30, list_->GetCount());
  EXPECT_EQ(30, rows_.created);
  EXPECT_EQ(20000 - 200, list_->GetScrollRange().cy);

  // Down past the bound rows: bound again from the top row.
  list_->SetScrollPos(UiSize{0, 400});
  // Position 400 / 20 puts row 20 at the top. Control 0 shows it at content y 400 to 420.
  EXPECT_EQ((std::vector<int>{20, 21, 22}), Shown(0, 2));
  EXPECT_EQ((UiRect{0, 400, 100, 420}), list_->GetItemAt(0)->GetPos());
  // A full binding keeps 19 controls above the view for a scroll up.
  list_->ReArrangeChildren(true);
  // After a full binding, control 19 shows the top row 20 and control 29 shows row 30. Controls 0
  // to 18 hold rows 1 to 19, above the view.
  EXPECT_EQ((std::vector<int>{20, 21, 30}), (std::vector<int>{Shown(19, 19)[0], Shown(20, 20)[0],
                                                                Shown(29, 29)[0]}));
  EXPECT_EQ((std::vector<int>{19, 1}), (std::vector<int>{Shown(18, 18)[0], Shown(0, 0)[0]}));
  // A small step down stays within the bound rows: nothing is bound again.
  list_->GetItemAt(0)->SetDataId(L"-1");
  // 410 is half a row further, still inside the bound rows.
  list_->SetScrollPos(UiSize{0, 410});
  EXPECT_EQ(L"-1", list_->GetItemAt(0)->GetDataId());

  // End and Home jump without a smooth scroll.
  list_->SendEventArgs(kEventKeyDown, 0, 0, VK_END);
  // End lands on the full range: 20000 - 200 = 19800.
  EXPECT_EQ(19800, list_->GetScrollPos().cy);
  list_->SendEventArgs(kEventKeyDown, 0, 0, VK_HOME);
  EXPECT_EQ(0, list_->GetScrollPos().cy);
  // No control was made beyond the first 30, whatever the scrolling.
  EXPECT_EQ(30, rows_.created);
}

TEST_F(VirtualListTest, RefreshFollowsTheRowCount) {
  rows_.count = 10;
  // After a refresh the list keeps one control per row when rows are fewer than 30.
  list_->Refresh();
  EXPECT_EQ(10, list_->GetCount());
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), Shown(0, 9));
  rows_.count = 0;
  list_->Refresh();
  EXPECT_EQ(0, list_->GetCount());
  list_->RemoveAll();
  // Emptying the list resets the position to 0.
  EXPECT_EQ(0, list_->GetScrollPos().cy);
  window_.DeleteDeferredControls();
}

TEST_F(VirtualListTest, NoProviderOrNoRowHeightBindsNothing) {
  auto* bare = new VirtualListBox;
  static_cast<Box*>(window_.GetRoot())->Add(Own(bare));
  // Without a provider, neither InitElement nor Refresh makes any control.
  bare->InitElement(30);
  bare->Refresh();
  bare->SetPos(UiRect{0, 0, 100, 100});
  EXPECT_EQ(0, bare->GetCount());
  // No expectation follows: with a row height of 0, these calls only have to return.
  list_->SetElementHeight(0);
  list_->SetScrollPos(UiSize{0, 100});
  list_->ReArrangeChildren(true);
  list_->SetPos(UiRect{0, 0, 100, 300});
}

TEST(ChildBoxTest, LoadsItsFileOnceAndStaysEmptyForABrokenOne) {
  testing_support::TempFolder folder;
  {
    // The files are written in an inner scope, so the streams close and flush before anything
    // reads them.
    std::ofstream(folder.Join(L"child.xml").c_str())
        << "<Window><VBox name=\"inner\"><Control name=\"leaf\"/></VBox></Window>";
    std::ofstream(folder.Join(L"broken.xml").c_str()) << "<Window><VBox";
  }
  GlobalResources resources;
  // The trailing backslash lets the resources join the file names onto the root.
  resources.SetResourceRoot(folder.path() + L"\\");
  Window window;
  window.SetResources(&resources);
  auto* root = new Box;
  window.SetRoot(Own(root));
  auto* good = new ChildBox;
  good->SetAttribute(L"xmlfile", L"child.xml");
  auto* broken = new ChildBox;
  broken->SetAttribute(L"xmlfile", L"broken.xml");
  auto* missing = new ChildBox;
  missing->SetAttribute(L"xmlfile", L"missing.xml");
  // A child box loads its file when it joins a box in the window. The good one then holds one
  // item, the file's VBox.
  root->Add(Own(good));
  root->Add(Own(broken));
  root->Add(Own(missing));
  ASSERT_EQ(1, good->GetCount());
  EXPECT_NE(nullptr, window.FindControlByName(L"leaf"));
  // Both a file that fails to parse and one that is missing leave the box empty.
  EXPECT_EQ(0, broken->GetCount());
  EXPECT_EQ(0, missing->GetCount());
  // A second Init loads nothing again, so the count stays at 1.
  good->Init();
  EXPECT_EQ(1, good->GetCount());
}

// A bar made before its box had resources (a list made in code, a combo's
// list) takes the skin's bar class when the resources come, whichever way
// they come.
TEST(ScrollBarClass, ABarMadeBeforeTheResourcesTakesItsClassWithThem) {
  GlobalResources resources;
  // Both the vertical and the horizontal bar classes set a size that the check can see.
  resources.AddClass(L"vscrollbar", L"width=\"9\"");
  resources.AddClass(L"hscrollbar", L"height=\"7\"");
  auto check = [](ScrollableBox* box) {
    ASSERT_NE(nullptr, box->GetVerticalScrollBar());
    EXPECT_EQ(9, box->GetVerticalScrollBar()->GetFixedWidth());
    ASSERT_NE(nullptr, box->GetHorizontalScrollBar());
    EXPECT_EQ(7, box->GetHorizontalScrollBar()->GetFixedHeight());
  };
  {
    SCOPED_TRACE("handed to the box");
    ScrollableBox box(new VLayout);
    // The bars exist before the box has any resources.
    box.EnableScrollBar(true, true);
    box.SetResources(&resources);
    check(&box);
  }
  {
    SCOPED_TRACE("from the window the box joins");
    Window window;
    window.SetResources(&resources);
    auto* box = new ScrollableBox(new VLayout);
    box->EnableScrollBar(true, true);
    // The box gets its resources only by joining the window.
    window.SetRoot(Own(box));
    check(box);
  }
  {
    SCOPED_TRACE("a combo's list, from the window");
    Window window;
    window.SetResources(&resources);
    auto* combo = new Combo;
    // The combo makes its own list, which meets the resources only when the combo joins the
    // window.
    window.SetRoot(Own(combo));
    ScrollBar* bar = combo->GetListBox()->GetVerticalScrollBar();
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ(9, bar->GetFixedWidth());
  }
}

TEST(BoxVariants, TextStyleSizeAndSelection) {
  LabelBox label;
  ButtonBox button;
  ListContainerElement item;
  EXPECT_EQ(0x8120u, label.GetTextStyle());
  EXPECT_EQ(0x8125u, button.GetTextStyle());
  EXPECT_EQ(0x8124u, item.GetTextStyle());
  // The label stretches in width and the button in height.
  EXPECT_EQ(kSizeStretch, label.GetFixedWidth());
  EXPECT_EQ(kSizeStretch, button.GetFixedHeight());
  // The list element does not take pointer input.
  EXPECT_FALSE(item.IsReceivePointer());

  Window window;
  auto* check = new CheckBoxBox;
  window.SetRoot(Own(check));
  std::vector<int> events;
  // Listens to every event type and records each one in order.
  check->AttachEvent(kEventAll, [&events](EventArgs* args) {
    events.push_back(args->type);
    return true;
  });
  // Each activation toggles the check: the first sends Select, the second Unselect.
  check->Activate();
  check->Activate();
  EXPECT_EQ((std::vector<int>{kEventSelect, kEventUnselect}), events);
}

}  // namespace
}  // namespace ui
