/*
 * Implements a list of selectable items inside a scrollable box, and the item type that hands its
 * selection requests to that list. The list keeps cur_sel_ and every list element's index_ in step
 * as items are added, inserted, removed or moved; elements learn their list through SetOwner and
 * call back through IListOwner. SelectItem is the single path that changes the selection: it
 * clears the old item, sets the new one, scrolls it into view, may focus it and raises
 * kEventSelect. Listeners run during these steps may destroy the list or the item, so each step
 * after one checks a weak flag first.
 */
#include "ui/controls/list_box.h"

#include <algorithm>

#include "ui/core/window.h"
#include "ui/layout/layout.h"

namespace ui {

// ---- ListContainerElement --------------------------------------------------

ListContainerElement::ListContainerElement() {
  text_style_ = DT_VCENTER | DT_SINGLELINE | DT_NOCLIP | DT_END_ELLIPSIS;
  // Pointer input reaching an item is its parent's.
  receive_pointer_ = false;
}

// The list, not this override, changes the flag: SelectItem calls the base
// OptionTemplate<Box>::SetSelected directly, so there is no loop back through here.
void ListContainerElement::SetSelected(bool selected, bool trigger) {
  if (!IsEnabled() || !selected) return;
  if (owner_) owner_->SelectItem(index_, false, trigger);
}

void ListContainerElement::SetFadeVisible(bool visible) {
  // Taken before the base call because fading can run listeners that destroy this item.
  std::weak_ptr<base::WeakFlag> alive = GetWeakFlag();
  OptionTemplate<Box>::SetFadeVisible(visible);
  if (alive.expired()) return;
  // The flag is cleared here, and SelectItem(-1) then deselects the list's current item and stops
  // at its index < 0 check, leaving cur_sel_ at -1.
  if (!IsVisible() && IsSelected()) {
    selected_ = false;
    if (owner_) owner_->SelectItem(-1, false, true);
  }
}

void ListContainerElement::InvokeDoubleClickEvent() {
  if (window_) SendEventArgs(kEventDoubleClick);
}

void ListContainerElement::HandleEvent(EventArgs& args) {
  // With mouse input off, mouse events go to the list so that clicks and wheel act on it; an item
  // with no owner handles them itself.
  if (!IsMouseEnabled() && IsMouseEventType(args.type)) {
    if (owner_)
      owner_->SendEvent(args);
    else
      Control::HandleEvent(args);
    return;
  }
  const bool enter = args.type == kEventKeyDown && args.key == VK_RETURN;
  const bool space = args.type == kEventKeyDown && args.key == VK_SPACE;
  if (args.type == kEventInternalDoubleClick) {
    if (IsActivatable()) InvokeDoubleClickEvent();
    return;
  }
  // An enabled item stops here on Return, so the activation branch below sees Return only on a
  // disabled item.
  if (enter && IsEnabled()) {
    if (IsActivatable() && window_) SendEventArgs(kEventReturn);
    return;
  }
  // The item is selected (with kEventSelect) before kEventMenu, so the menu's handler finds it
  // selected; both steps can destroy the item, hence the two checks.
  if (args.type == kEventInternalMenu && IsEnabled()) {
    std::weak_ptr<base::WeakFlag> alive = GetWeakFlag();
    SetSelected(true, true);
    if (alive.expired()) return;
    SendEventArgs(kEventMenu);
    if (!alive.expired()) Invalidate();
    return;
  }
  if ((space || enter) && IsKeyboardEnabled()) {
    Activate();
    return;
  }
  // Reached only by a disabled item, since an enabled one returned above; the menu event carries
  // the original wparam and lparam.
  if (args.type == kEventInternalMenu) {
    if (IsContextMenuEnabled()) SendEventArgs(kEventMenu, args.wparam, args.lparam);
    return;
  }
  Control::HandleEvent(args);
}

// ---- ListBox ---------------------------------------------------------------

void ListBox::SetAttribute(const std::wstring& name, const std::wstring& value) {
  // Only the exact value "true" turns scroll selection on; any other value turns it off.
  if (name == L"scrollselect")
    SetScrollSelect(value == L"true");
  else
    ScrollableBox::SetAttribute(name, value);
}

// NextSelectable chooses the item from index in the given direction; the result is selected with
// focus and kEventSelect.
bool ListBox::SelectByKey(int index, bool forward) {
  return SelectItem(NextSelectable(index, forward), true, true);
}

void ListBox::HandleEvent(EventArgs& args) {
  if (PassDeafMouseEvent(args)) return;
  switch (args.type) {
    case kEventKeyDown:
      switch (args.key) {
        case VK_END: SelectByKey(GetCount() - 1, true); return;
        case VK_HOME: SelectByKey(0, false); return;
        // With cur_sel_ 3, Up searches from 2 backward and Down from 4 forward.
        case VK_UP: SelectByKey(cur_sel_ - 1, false); return;
        case VK_DOWN: SelectByKey(cur_sel_ + 1, true); return;
        default: break;
      }
      break;
    // Swallowed so ScrollableBox's handling does not run for them.
    case kEventButtonDown:
    case kEventButtonUp:
      return;
    case kEventScrollWheel:
      if (scroll_select_) {
        // Read as a signed 32-bit value: a positive delta moves the selection up, zero or negative
        // moves it down.
        if (static_cast<int32_t>(args.wparam) > 0)
          SelectByKey(cur_sel_ - 1, false);
        else
          SelectByKey(cur_sel_ + 1, true);
        return;
      }
      break;
    default:
      break;
  }
  ScrollableBox::HandleEvent(args);
}

// Only an enabled list enters the pushed state and captures the mouse; any running scroll
// animation is stopped either way.
bool ListBox::OnButtonDown(EventArgs& args) {
  bool result = false;
  if (IsEnabled()) {
    state_ = kControlStatePushed;
    SetMouseCaptured(true);
    Invalidate();
    result = true;
  }
  StopScroll();
  return result;
}

bool ListBox::SelectItem(int index, bool take_focus, bool trigger) {
  std::weak_ptr<base::WeakFlag> alive = GetWeakFlag();
  const int old = cur_sel_;
  // The old item is cleared before the new index is checked, so a call that then fails leaves the
  // list with no selection.
  if (cur_sel_ >= 0) {
    if (auto* element = dynamic_cast<ListContainerElement*>(GetItemAt(cur_sel_))) {
      // The option's own selection: it clears the flag, tells the item
      // (with a window) and repaints it.
      element->OptionTemplate<Box>::SetSelected(false, false);
      if (alive.expired()) return false;
    }
    // Reset even when the old item is not a list element.
    cur_sel_ = -1;
  }
  if (index < 0) return false;

  auto* element = dynamic_cast<ListContainerElement*>(GetItemAt(index));
  if (!element || !element->IsVisible() || !element->IsEnabled()) return false;
  // Set before the item is notified, so listeners reading GetCurSel already see the new index.
  cur_sel_ = index;
  element->OptionTemplate<Box>::SetSelected(true, trigger);
  if (alive.expired()) return false;
  // A listener may have moved or removed it meanwhile.
  if (GetItemAt(index) != element) return true;
  EnsureVisible(element->GetPos(true));
  if (take_focus) element->SetFocus();
  if (alive.expired()) return false;
  // wparam is the new index and lparam the previous one, which is -1 when nothing was selected.
  if (window_ && trigger) SendEventArgs(kEventSelect, index, old);
  return true;
}

// The item rect is shifted by the scroll position into view coordinates and compared with the
// content area minus the horizontal scroll bar. Example: area 0..100 high, item 150..180, scroll 0
// gives dy 80, and the item then sits at 70..100.
void ListBox::EnsureVisible(const UiRect& rect) {
  UiSize pos = GetScrollPos();
  UiRect shifted = rect;
  shifted.Offset(-pos.cx, -pos.cy);
  UiRect area = GetContentRect();
  area.bottom -= GetHScrollBarHeight();

  bool inside = shifted.left >= area.left && shifted.right <= area.right &&
                shifted.top >= area.top && shifted.bottom <= area.bottom;
  if (!inside) {
    int dx = 0;
    // When the item is wider than the area, aligning its right edge wins over its left.
    if (shifted.right > area.right)
      dx = shifted.right - area.right;
    else if (shifted.left < area.left)
      dx = shifted.left - area.left;
    int dy = 0;
    if (shifted.bottom > area.bottom)
      dy = shifted.bottom - area.bottom;
    else if (shifted.top < area.top)
      dy = shifted.top - area.top;
    SetScrollPos(UiSize{pos.cx + dx, pos.cy + dy});
    return;
  }
  // Only an item already in view is passed on, to the list that holds this list inside one of its
  // elements, so nested lists reveal it too.
  if (auto* element = dynamic_cast<ListContainerElement*>(parent_)) {
    if (element->GetOwner()) element->GetOwner()->EnsureVisible(rect);
  }
}

// Out-of-range bounds are clamped (from -1 becomes 0), and from > to does nothing; non-elements
// keep their slot but get no index.
void ListBox::Renumber(int from, int to) {
  from = std::max(from, 0);
  to = std::min(to, GetCount() - 1);
  for (int i = from; i <= to; ++i)
    if (auto* element = dynamic_cast<ListContainerElement*>(items_[i].get()))
      element->SetIndex(i);
}

bool ListBox::Add(std::unique_ptr<Control> owned) {
  // Read before adding, so it is the position the new item ends up at.
  int index = GetCount();
  Control* control = owned.get();
  if (!Box::Add(std::move(owned))) return false;
  if (auto* element = dynamic_cast<ListContainerElement*>(control)) {
    element->SetOwner(this);
    element->SetIndex(index);
  }
  return true;
}

bool ListBox::AddAt(std::unique_ptr<Control> owned, int index) {
  Control* control = owned.get();
  if (!Box::AddAt(std::move(owned), index)) return false;
  if (auto* element = dynamic_cast<ListContainerElement*>(control)) {
    element->SetOwner(this);
    element->SetIndex(index);
  }
  // Later items move up one, and so does a selection at or after the insertion point: inserting at
  // 2 with cur_sel_ 2 makes it 3.
  Renumber(index + 1, GetCount() - 1);
  if (cur_sel_ >= index) ++cur_sel_;
  return true;
}

bool ListBox::Remove(Control* control) {
  int index = GetItemIndex(control);
  if (index < 0) return false;
  return RemoveAt(index);
}

bool ListBox::RemoveAt(int index) {
  Control* item = GetItemAt(index);
  if (!item) return false;
  // Cleared before Box::Remove, so the removed item no longer points at this list.
  if (auto* element = dynamic_cast<ListContainerElement*>(item))
    element->SetOwner(nullptr);
  if (!Box::Remove(item)) return false;
  Renumber(index, GetCount() - 1);
  if (index == cur_sel_) {
    if (select_next_on_remove_) {
      // SelectItem starts from index - 1 as the current selection (-1 when the first item went),
      // and that value is what kEventSelect reports as the old index.
      cur_sel_ = index - 1;
      SelectItem(NextSelectable(index, false), false, true);
    } else {
      cur_sel_ = -1;
    }
  } else if (index < cur_sel_) {
    --cur_sel_;
  }
  return true;
}

void ListBox::RemoveAll() {
  cur_sel_ = -1;
  Box::RemoveAll();
}

bool ListBox::SetItemIndex(Control* control, int new_index) {
  int old = GetItemIndex(control);
  if (old < 0) return false;
  if (old == new_index) return true;
  if (new_index < 0 || new_index >= GetCount()) return false;
  // Kept by pointer so its new index can be looked up after the move.
  Control* selected = GetItemAt(cur_sel_);
  if (!Box::SetItemIndex(control, new_index)) return false;
  // Only positions between the two ends change: moving 5 to 2 renumbers 2 through 5.
  Renumber(std::min(old, new_index), std::max(old, new_index));
  if (selected) cur_sel_ = GetItemIndex(selected);
  return true;
}

bool ListBox::ScrollItemToTop(Control* control) {
  if (!control || GetItemIndex(control) < 0) return false;
  if (GetScrollRange().cy == 0) return false;
  // Distance from the content top (top plus padding) to the item, used directly as the vertical
  // scroll position: top 10, padding 4, item top 54 gives 40.
  int d = control->GetPos(true).top - (rect_.top + layout_->GetPadding().top);
  if (d < 0) return false;
  SetScrollPos(UiSize{GetScrollPos().cx, d});
  return true;
}

bool ListBox::ScrollItemToTopByName(const std::wstring& name) {
  for (const std::unique_ptr<Control>& owned : items_) {
    Control* item = owned.get();
    if (item->GetName() == name) return ScrollItemToTop(item);
  }
  return false;
}

Control* ListBox::GetTopItem() const {
  // The top of the visible content in item coordinates: with top 0, padding 0 and scroll 50, an
  // item spanning 30..60 is returned.
  int line = rect_.top + layout_->GetPadding().top + GetScrollPos().cy;
  for (const std::unique_ptr<Control>& owned : items_) {
    Control* item = owned.get();
    if (!item->IsVisible() || item->IsFloat()) continue;
    if (item->GetPos(true).bottom >= line) return item;
  }
  return nullptr;
}

}  // namespace ui
