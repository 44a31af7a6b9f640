/*
 * Keeps at most max_element_count_ controls made by the provider and binds them to rows by scroll
 * position: the view's top row is the vertical position divided by the row height, and each
 * control is placed at its row's y and filled with that row. Scrolling and resizing re-bind
 * through ReArrangeChildren only while rows outnumber controls; Refresh adds or drops controls
 * after the row count changes.
 */
#include "ui/controls/virtual_list_box.h"

#include <algorithm>

namespace ui {

VirtualListBox::VirtualListBox() : ListBox(new VirtualLayout) {}

int VirtualListBox::GetElementCount() const {
  if (!provider_) return 0;
  return std::max(0, provider_->GetElementCount());
}

int VirtualListBox::VerticalPos() const {
  ScrollBar* bar = GetVerticalScrollBar();
  return bar ? static_cast<int>(std::min<int64_t>(bar->GetScrollPos(), INT32_MAX)) : 0;
}

void VirtualListBox::Fill(Control* element, int row) {
  // Rows outside the data are skipped, so a control placed there keeps what it showed before.
  if (provider_ && row >= 0 && row < GetElementCount()) provider_->FillElement(element, row);
}

void VirtualListBox::InitElement(int max_count) {
  max_element_count_ = std::max(0, max_count);
  if (!provider_) return;
  // For example a cap of 20 with 5 rows makes 5 controls.
  const int n = std::min(max_element_count_, GetElementCount());
  for (int i = 0; i < n; ++i) {
    std::unique_ptr<Control> made = provider_->CreateElement();
    Control* element = made.get();
    if (!element || !Add(std::move(made))) continue;
    Fill(element, i);
  }
}

void VirtualListBox::Refresh() {
  const int total = GetElementCount();
  const int before = GetCount();
  if (before > total) {
    // Surplus controls go from the front; the rest are bound again below.
    for (int surplus = before - total; surplus > 0 && GetCount() > 0; --surplus) RemoveAt(0);
  } else if (provider_) {
    const int wanted = std::min(total, max_element_count_) - before;
    for (int i = 0; i < wanted; ++i) {
      if (std::unique_ptr<Control> element = provider_->CreateElement()) Add(std::move(element));
    }
  }
  // Rows still outnumber controls, so the controls are re-bound around the scroll position.
  if (total > GetCount()) {
    ReArrangeChildren(true);
    if (total > 0) Arrange();
    return;
  }
  if (before == max_element_count_) layout_->ArrangeChildren(items_, GetContentRect());
  for (int i = 0; i < GetCount(); ++i) Fill(items_[i].get(), i);
}

void VirtualListBox::RemoveAll() {
  ListBox::RemoveAll();
  if (ScrollBar* bar = GetVerticalScrollBar()) bar->SetScrollPos(0);
  previous_position_ = 0;
  first_arrange_done_ = false;
  force_rebind_ = false;
}

void VirtualListBox::SetScrollPos(UiSize pos) {
  // Recorded first so ReArrangeChildren can tell scrolling down from up.
  previous_position_ = VerticalPos();
  ListBox::SetScrollPos(pos);
  if (HasMoreRowsThanControls()) ReArrangeChildren(false);
}

void VirtualListBox::SetPos(UiRect rect) {
  const UiRect old = rect_;
  ListBox::SetPos(rect);
  if (rect_ != old && HasMoreRowsThanControls()) ReArrangeChildren(true);
}

void VirtualListBox::ReArrangeChildren(bool force) {
  const int controls = GetCount();
  const int h = element_height_;
  // Without rows or a row height there is nothing to bind or to divide by.
  if (controls == 0 || h <= 0) return;
  const int pos = VerticalPos();
  // A first arrange, force_rebind_ or force takes the full path; otherwise it returns early when
  // every row has a control, the width is zero, or the bound rows still reach the position in the
  // scroll direction.
  bool upward = force || force_rebind_ || !first_arrange_done_;
  first_arrange_done_ = true;
  force_rebind_ = false;
  if (!upward) {
    if (!HasMoreRowsThanControls() || rect_.right - rect_.left <= 0) return;
    if (pos >= previous_position_) {
      if (items_.back()->GetPos().bottom - rect_.bottom >= pos) return;
    } else {
      if (pos >= items_.front()->GetPos().top - rect_.top) return;
    }
  }
  const int total = GetElementCount();
  // For example pos 250 and h 40 give top row 6, placed 240 below rect_.top.
  const int top_row = pos / h;
  const int top = rect_.top + top_row * h;
  auto place = [this, h](Control* element, int y) {
    element->SetPos(UiRect{rect_.left, y, rect_.right, y + h});
  };
  if (!upward) {
    for (int i = 0; i < controls; ++i) {
      place(items_[i].get(), top + i * h);
      Fill(items_[i].get(), top_row + i);
    }
    return;
  }
  // Whole rows in view stay below; the controls left over wait above the
  // top row for a scroll up.
  const int in_view = (rect_.bottom - rect_.top) / h;
  // For example 10 controls, h 40 and a 200 high view give in_view 5 and k 4: controls 0 to 3 take
  // the four rows above top_row, controls 4 to 9 take top_row onward.
  const int k = std::max(0, controls - in_view - 1);
  for (int i = k - 1, row = top_row - 1; i >= 0; --i, --row) {
    place(items_[i].get(), top - (k - i) * h);
    Fill(items_[i].get(), row);
  }
  for (int i = k, row = top_row; i < controls; ++i, ++row) {
    place(items_[i].get(), top + (i - k) * h);
    if (row < total) Fill(items_[i].get(), row);
  }
}

void VirtualListBox::HandleEvent(EventArgs& args) {
  if (PassDeafMouseEvent(args)) return;
  if (args.type == kEventKeyDown) {
    switch (args.key) {
      case VK_END: SetScrollPosY(GetScrollRange().cy); return;
      case VK_HOME: SetScrollPosY(0); return;
      case VK_UP:
      // The arrow keys go only to the hooks and never reach ListBox::HandleEvent.
      case VK_DOWN: OnArrowKeyDown(args.key); return;
      default: break;
    }
  } else if (args.type == kEventKeyUp && (args.key == VK_UP || args.key == VK_DOWN)) {
    OnArrowKeyUp(args.key);
    return;
  }
  ListBox::HandleEvent(args);
}

}  // namespace ui
