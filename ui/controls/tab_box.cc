/*
 * Keeps one page of the box selected and shown while the others stay hidden, tracking the selected
 * index in current_ through adds, inserts and removals. Add and AddAt take the first visible page
 * as the selection when none is set and hide every other page; Remove shifts the index down or
 * falls back to page 0. SelectItem either toggles fade visibility or, with fade_switch_, starts a
 * sideways slide on the two pages involved, the old one hidden by a weak callback when its slide
 * ends. It then moves focus to the next tab stop and raises kEventSelect, stopping early if a
 * callback destroyed the box.
 */
#include "ui/controls/tab_box.h"

#include "ui/animation/animation_player.h"
#include "ui/core/window.h"

namespace ui {

namespace {

// Used by both slides of a switch, so the incoming and outgoing pages move at the same pace.
constexpr double kSlideSpeedUpFactor = 0.015;

}  // namespace

// Hiding changes only mouse input and alpha, so a hidden page stays laid out in the shared rect
// but paints nothing and takes no clicks.
void TabBox::ShowPage(Control* page, bool show) {
  page->SetMouseEnabled(show);
  if (auto* box = dynamic_cast<Box*>(page)) box->SetMouseChildEnabled(show);
  page->SetAlpha(show ? 255 : 0);
  page->Invalidate();
}

void TabBox::HidePage(int index) {
  if (Control* page = GetItemAt(index)) ShowPage(page, false);
}

// With fadeswitch the page stays visible but transparent and deaf, ready to slide in; otherwise it
// is hidden through its fade visibility.
void TabBox::HideUnselected(Control* page) {
  if (fade_switch_)
    ShowPage(page, false);
  else
    page->SetFadeVisible(false);
}

bool TabBox::Add(std::unique_ptr<Control> owned) {
  Control* control = owned.get();
  if (!Box::Add(std::move(owned))) return false;
  // The position is read back from the box after the move of ownership rather than assumed to be
  // the last slot.
  const int index = GetItemIndex(control);
  // An invisible page never becomes the selection: if the first page added is invisible, current_
  // stays -1 and that page is hidden too.
  if (current_ == -1 && control->IsVisible())
    current_ = index;
  else if (index != current_ || !control->IsVisible())
    HideUnselected(control);
  return true;
}

bool TabBox::AddAt(std::unique_ptr<Control> owned, int index) {
  Control* control = owned.get();
  // Whether the current index names a page already: "selectedid" may name
  // one that is still to come.
  const bool selected_exists = current_ >= 0 && current_ < GetCount();
  if (!Box::AddAt(std::move(owned), index)) return false;
  // Read back from the box rather than trusted from the argument.
  index = GetItemIndex(control);
  if (current_ == -1 && control->IsVisible()) {
    current_ = index;
    return true;
  }
  // Example: current_ 2 with three pages, a page inserted at 1 makes current_ 3; with selectedid 2
  // and only one page present, a visible page arriving at 2 is left shown.
  if (selected_exists && index <= current_) {
    // A page put in at or before the selected one moves it up; like any
    // other unselected page it is hidden, so one page shows at a time.
    ++current_;
  } else if (index == current_ && control->IsVisible()) {
    return true;  // the page "selectedid" named has arrived
  }
  HideUnselected(control);
  return true;
}

bool TabBox::Remove(Control* control) {
  if (!control) return false;
  // Taken before Box::Remove, while the control is still an item.
  const int index = GetItemIndex(control);
  if (!Box::Remove(control)) return false;
  // Removing the selected page selects page 0 and shows it, undoing a fade hide when fadeswitch is
  // off; removing an earlier page shifts the index, e.g. current_ 3, remove 1, gives 2.
  if (index == current_) {
    if (GetCount() == 0) {
      current_ = -1;
    } else {
      current_ = 0;
      Control* first = GetItemAt(0);
      if (!fade_switch_) first->SetFadeVisible(true);
      ShowPage(first, true);
    }
    ArrangeUpward();
  } else if (index < current_) {
    --current_;
  }
  return true;
}

bool TabBox::RemoveAt(int index) {
  Control* control = GetItemAt(index);
  return control ? Remove(control) : false;
}

void TabBox::RemoveAll() {
  // Reset before the items go so nothing refers to a page being removed.
  current_ = -1;
  Box::RemoveAll();
  ArrangeUpward();
}

void TabBox::SetAttribute(const std::wstring& name, const std::wstring& value) {
  // Stored unchecked; AddAt honours it when the named page arrives. A value wcstol cannot parse
  // gives 0.
  if (name == L"selectedid")
    current_ = static_cast<int>(std::wcstol(value.c_str(), nullptr, 10));
  else if (name == L"fadeswitch")
    fade_switch_ = value == L"true";
  else
    Box::SetAttribute(name, value);
}

// A null slide player leaves the page unanimated. The completion callback captures the index, not
// the page, and is weak so it does nothing once the box is gone; a slide that must not hide clears
// any earlier hide callback on the reused player.
void TabBox::Slide(Control* page, int from, int to, bool hide_at_end, int index) {
  AnimationPlayer* player = page->GetAnimationSet().MakeSlidePlayer(kAnimationInOutXFromLeft);
  if (!player) return;
  if (timers_) player->SetTimerManager(timers_);
  player->SetStartValue(from);
  player->SetEndValue(to);
  player->SetSpeedUpFactor(kSlideSpeedUpFactor);
  if (hide_at_end)
    player->SetCompleteCallback(ToWeakCallback([this, index]() { HidePage(index); }));
  else
    player->SetCompleteCallback(nullptr);
  player->Start();
}

// Direction example, width 400, old 0, index 2: the new page slides from -400 to 0 and the old one
// from 0 to 400. With no previous selection old is -1, so no page takes the old-page branch.
bool TabBox::SelectItem(int index) {
  if (index < 0 || index >= GetCount()) return false;
  if (index == current_) return true;
  const int old = current_;
  current_ = index;
  const int width = rect_.Width();
  // Showing, hiding, sliding or moving focus can run code that destroys the box, so the flag is
  // checked after each step before any member is touched.
  std::weak_ptr<base::WeakFlag> alive = GetWeakFlag();
  for (int i = 0; i < GetCount(); ++i) {
    Control* page = GetItemAt(i);
    if (i == index) {
      ShowPage(page, true);
      if (!fade_switch_)
        page->SetFadeVisible(true);
      else
        Slide(page, index < old ? width : -width, 0, false, i);
    } else if (i == old) {
      if (!fade_switch_) {
        HidePage(i);
        page->SetFadeVisible(false);
      } else {
        Slide(page, 0, index >= old ? width : -width, true, i);
      }
    } else {
      HidePage(i);
      if (!fade_switch_) page->SetFadeVisible(false);
    }
    if (alive.expired()) return true;
  }
  if (window_) {
    window_->FocusNextTabStop(true);
    if (alive.expired()) return true;
  }
  SendEventArgs(kEventSelect, static_cast<WPARAM>(index), static_cast<LPARAM>(old));
  return true;
}

}  // namespace ui
