// The combo in a real window, driven by injected mouse and key messages:
// the pop-up's place and size, the list lent to it and given back, a pick by
// mouse and by key, closing on focus loss and Esc without a pick, and a
// combo (or its window) destroyed while the pop-up is open.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_support/pump_until.h"
#include "ui/controls/combo.h"
#include "ui/render/render_test_support.h"
#include "ui/window/window_test_support.h"

namespace ui {
namespace {

using testing_support::PumpUntil;
using ui_test::CentreOf;
using ui_test::Pump;
using ui_test::TestWindow;

std::wstring Items(int count) {
  std::wstring items;
  for (int i = 0; i < count; ++i)
    items += L"<ListContainerElement height=\"30\" text=\"item " + std::to_wstring(i) + L"\"/>";
  return items;
}

// "c" with two items at (10, 10)-(210, 40); "top" with five items opening
// above, at most 200 high, at (10, 240)-(210, 270).
std::wstring Skin() {
  return L"<Window shadowattached=\"false\" size=\"300,300\">"
         L"<VBox name=\"root\" bkcolor=\"white\" padding=\"10,10,10,10\">"
         L"<Combo name=\"c\" width=\"200\" height=\"30\">" + Items(2) + L"</Combo>"
         L"<Control height=\"200\"/>"
         L"<Combo name=\"top\" width=\"200\" height=\"30\" popuptop=\"true\" "
         L"dropboxsize=\"0,200\">" + Items(5) + L"</Combo>"
         L"</VBox></Window>";
}

class ComboTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = new TestWindow(Skin());
    window_->gone = &gone_;
    hwnd_ = window_->Open();
    ASSERT_TRUE(hwnd_);
    ui_test::PaintNow(hwnd_);
    combo_ = Named(L"c");
    ASSERT_TRUE(combo_);
    combo_->AttachEvent(kEventAll, [this](EventArgs* args) {
      if (args->type == kEventClick) log_.push_back("click");
      if (args->type == kEventSelect)
        log_.push_back("select " + std::to_string(args->wparam) + "," +
                       std::to_string(static_cast<long long>(args->lparam)));
      return true;
    });
  }
  void TearDown() override {
    if (!gone_ && ::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    Pump();
  }
  Combo* Named(const wchar_t* name) {
    return dynamic_cast<Combo*>(window_->FindControlByName(name));
  }
  void Click(HWND hwnd, LPARAM at) {
    ::SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(hwnd, WM_LBUTTONUP, 0, at);
  }
  HWND Open(Combo* combo) {
    Click(hwnd_, CentreOf(combo));
    return combo->GetDropWindow() ? combo->GetDropWindow()->GetHWND() : nullptr;
  }
  bool WaitClosed(Combo* combo) {
    return PumpUntil([combo] { return combo->GetDropWindow() == nullptr; });
  }
  UiRect ScreenRectOf(Control* control) {
    const UiRect r = control->GetPos();
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ::MapWindowPoints(hwnd_, HWND_DESKTOP, corners, 2);
    return UiRect{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  }
  static UiRect WindowRect(HWND hwnd) {
    RECT r;
    ::GetWindowRect(hwnd, &r);
    return UiRect{r.left, r.top, r.right, r.bottom};
  }

  ui_test::ScopedTestResources resources_;
  TestWindow* window_ = nullptr;
  HWND hwnd_ = nullptr;
  bool gone_ = false;
  Combo* combo_ = nullptr;
  std::vector<std::string> log_;
};

TEST_F(ComboTest, AClickOpensThePopUpBelowWithTheListLentToIt) {
  const UiRect combo = ScreenRectOf(combo_);
  HWND popup = Open(combo_);
  ASSERT_TRUE(popup);
  EXPECT_EQ(std::vector<std::string>{"click"}, log_);
  // Two items of 30 and the list's border: 62 high, one pixel below.
  EXPECT_EQ((UiRect{combo.left, combo.bottom + 1, combo.right, combo.bottom + 63}),
            WindowRect(popup));
  EXPECT_EQ(combo_->GetDropWindow(), combo_->GetListBox()->GetWindow());
  EXPECT_TRUE(::GetWindowLongW(popup, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);

  // A second activation while open does nothing.
  combo_->Activate();
  EXPECT_EQ(popup, combo_->GetDropWindow()->GetHWND());
}

TEST_F(ComboTest, APickByMouseClosesThePopUpAndGivesTheListBack) {
  HWND popup = Open(combo_);
  ASSERT_TRUE(popup);
  Control* second = combo_->GetListBox()->GetItemAt(1);
  ui_test::PaintNow(popup);
  Click(popup, CentreOf(second));
  ASSERT_TRUE(WaitClosed(combo_));
  EXPECT_FALSE(::IsWindow(popup));
  EXPECT_EQ(1, combo_->GetCurSel());
  EXPECT_EQ((std::vector<std::string>{"click", "select 1,-1"}), log_);
  EXPECT_EQ(window_, combo_->GetListBox()->GetWindow());
  EXPECT_EQ(combo_, window_->GetFocusControl());
  // The item does not stay highlighted.
  EXPECT_EQ(kControlStateNormal, static_cast<Control*>(second)->GetState());
}

// Windows of this thread that the system was asked to hide.
std::vector<HWND>& HiddenWindows() {
  static std::vector<HWND> hidden;
  return hidden;
}
LRESULT CALLBACK NoteHides(int code, WPARAM wparam, LPARAM lparam) {
  const auto* call = reinterpret_cast<const CWPSTRUCT*>(lparam);
  if (code == HC_ACTION && call->message == WM_WINDOWPOSCHANGING &&
      (reinterpret_cast<const WINDOWPOS*>(call->lParam)->flags & SWP_HIDEWINDOW)) {
    HiddenWindows().push_back(call->hwnd);
  }
  return ::CallNextHookEx(nullptr, code, wparam, lparam);
}

// However it closes, the pop-up leaves the screen with its destruction and
// is never hidden first: Wine's X11 driver holds a hide for a window
// manager's answer, 2 s where none runs, with the list still on screen
// while the window beneath already takes the clicks and keys.
TEST_F(ComboTest, ThePopUpClosesWithoutAHide) {
  ASSERT_TRUE(combo_->SelectItem(0));
  HHOOK hook = ::SetWindowsHookExW(WH_CALLWNDPROC, &NoteHides, nullptr, ::GetCurrentThreadId());
  ASSERT_TRUE(hook);
  const struct {
    const char* way;
    int item;  // clicked; -1 for Esc
  } ways[] = {{"the item already chosen", 0}, {"another item", 1}, {"Esc", -1}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    HiddenWindows().clear();
    HWND popup = Open(combo_);
    ASSERT_TRUE(popup);
    ui_test::PaintNow(popup);
    if (way.item >= 0)
      Click(popup, CentreOf(combo_->GetListBox()->GetItemAt(way.item)));
    else
      ::SendMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(WaitClosed(combo_));
    EXPECT_FALSE(::IsWindow(popup));
    EXPECT_EQ(0, std::count(HiddenWindows().begin(), HiddenWindows().end(), popup));
  }
  ::UnhookWindowsHookEx(hook);
  EXPECT_EQ(1, combo_->GetCurSel());
}

TEST_F(ComboTest, ThePopUpTakesArrowKeysAsAPick) {
  ASSERT_TRUE(combo_->SelectItem(0));
  HWND popup = Open(combo_);
  ASSERT_TRUE(popup);
  ::SendMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
  ASSERT_TRUE(WaitClosed(combo_));
  EXPECT_EQ(1, combo_->GetCurSel());
  EXPECT_EQ((std::vector<std::string>{"click", "select 1,-1"}), log_);
}

TEST_F(ComboTest, FocusLossAndEscCloseWithoutAPick) {
  ASSERT_TRUE(combo_->SelectItem(1));
  HWND popup = Open(combo_);
  ASSERT_TRUE(popup);
  ::SendMessageW(popup, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd_), 0);
  ASSERT_TRUE(WaitClosed(combo_));
  EXPECT_FALSE(::IsWindow(popup));

  popup = Open(combo_);
  ASSERT_TRUE(popup);
  ::SendMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
  ASSERT_TRUE(WaitClosed(combo_));
  EXPECT_EQ(1, combo_->GetCurSel());
  EXPECT_EQ((std::vector<std::string>{"click", "click"}), log_);
  EXPECT_EQ(window_, combo_->GetListBox()->GetWindow());
}

TEST_F(ComboTest, APopUpTopComboOpensAboveTouchingIt) {
  Combo* top = Named(L"top");
  const UiRect combo = ScreenRectOf(top);
  HWND popup = Open(top);
  ASSERT_TRUE(popup);
  // Five items of 30 + 2 = 152, within 200; its bottom touches the combo.
  EXPECT_EQ((UiRect{combo.left, combo.top - 152, combo.right, combo.top}), WindowRect(popup));
  top->Deactivate();
  ASSERT_TRUE(WaitClosed(top));
}

TEST_F(ComboTest, SelectItemRefusesBadIndexes) {
  EXPECT_FALSE(combo_->SelectItem(-1));
  EXPECT_FALSE(combo_->SelectItem(2));
  EXPECT_TRUE(combo_->SelectItem(1));
  EXPECT_FALSE(combo_->SelectItem(1));
  EXPECT_TRUE(log_.empty());
}

TEST_F(ComboTest, AComboDestroyedWhileOpenTakesThePopUpWithIt) {
  HWND popup = Open(combo_);
  ASSERT_TRUE(popup);
  Box* root = dynamic_cast<Box*>(window_->FindControlByName(L"root"));
  ASSERT_TRUE(root->Remove(combo_));
  combo_ = nullptr;
  ASSERT_TRUE(PumpUntil([popup] { return !::IsWindow(popup); }));
  // The window goes on working.
  ui_test::PaintNow(hwnd_);
  Pump();
}

// An item removed from the combo is deleted like any box item, once the
// deferred deletion runs, with the pop-up closed or open; it is no longer
// left to the caller.
TEST_F(ComboTest, ARemovedItemIsDeleted) {
  struct DeletionFlag : UserDataBase {
    explicit DeletionFlag(bool* flag) : flag(flag) {}
    ~DeletionFlag() override { *flag = true; }
    bool* flag;
  };
  for (bool open : {false, true}) {
    bool deleted = false;
    Control* item = combo_->GetItemAt(1);
    ASSERT_TRUE(item) << open;
    item->SetUserData(new DeletionFlag(&deleted));
    if (open) ASSERT_TRUE(Open(combo_));
    ASSERT_TRUE(combo_->Remove(item)) << open;
    EXPECT_FALSE(deleted) << open;
    EXPECT_TRUE(PumpUntil([&deleted] { return deleted; })) << open;
    EXPECT_EQ(1, combo_->GetCount()) << open;
    // Back to two items for the next round.
    auto again = std::make_unique<ListContainerElement>();
    again->SetText(L"again");
    ASSERT_TRUE(combo_->Add(std::move(again)));
    if (open) {
      ::SendMessageW(combo_->GetDropWindow()->GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0);
      ASSERT_TRUE(WaitClosed(combo_));
    }
  }
}

TEST_F(ComboTest, TheWindowDestroyedWhileOpen) {
  HWND popup = Open(combo_);
  ASSERT_TRUE(popup);
  ::DestroyWindow(hwnd_);
  EXPECT_FALSE(::IsWindow(popup));
  Pump();
}

}  // namespace
}  // namespace ui
