/*
 * Owns a list of child controls and a layout that places them inside the padded content rectangle.
 * Children come in through InsertAt, which refuses a control another holder already owns and gives
 * an accepted one the box's resources and window before storing it; they leave through Unlink,
 * either handed back by Detach or passed by DestroyChild to the window's deferred list or to
 * deferred_deletion. Visibility, enablement, window, resources and images are pushed down to the
 * children, while hit tests and events are routed from the box to its children and listeners.
 */
#include "ui/core/box.h"

#include <algorithm>

#include "ui/core/event_dispatch.h"
#include "ui/core/window.h"
#include "ui/layout/layout.h"

namespace ui {

Box::Box(Layout* layout) : layout_(layout ? layout : new Layout) {
  // A null layout is replaced by a plain Layout, and the layout is told its box.
  layout_->SetOwner(this);
}

Box::~Box() {
  deferred_delete_ = false;
  // Out of the list first: an item's destructor may still ask its box.
  std::vector<std::unique_ptr<Control>> items;
  items.swap(items_);
  items.clear();
}

int Box::NextSelectable(int index, bool forward) const {
  const int count = GetCount();
  if (count == 0) return -1;
  index = std::max(0, std::min(index, count - 1));
  auto selectable = [this](int i) {
    Control* item = items_[i].get();
    return dynamic_cast<ISelectableItem*>(item) && item->IsVisible() &&
           item->IsEnabled();
  };
  if (forward) {
    for (int i = index; i < count; ++i)
      if (selectable(i)) return i;
    return -1;
  }
  for (int i = index; i >= 0; --i)
    if (selectable(i)) return i;
  // Nothing selectable at or before index: the forward scan then answers the first one after it,
  // or -1; with 5 items, index 2 and only item 4 selectable, 4 is answered.
  return NextSelectable(0, true);
}

Control* Box::GetItemAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return items_[index].get();
}

int Box::GetItemIndex(Control* control) const {
  auto it = std::find_if(items_.begin(), items_.end(),
                         [control](const std::unique_ptr<Control>& item) {
                           return item.get() == control;
                         });
  // -1 for a control that is not an item, null included.
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

bool Box::SetItemIndex(Control* control, int index) {
  int old = GetItemIndex(control);
  // Erased before inserting, so index is the final place: moving A of [A, B, C] to 2 gives [B, C,
  // A].
  if (old < 0 || index < 0 || index >= GetCount()) return false;
  Arrange();
  std::unique_ptr<Control> item = std::move(items_[old]);
  items_.erase(items_.begin() + old);
  items_.insert(items_.begin() + index, std::move(item));
  return true;
}

bool Box::Add(std::unique_ptr<Control> control) {
  return InsertAt(std::move(control), GetCount());
}

bool Box::AddAt(std::unique_ptr<Control> control, int index) {
  return InsertAt(std::move(control), index);
}

namespace {

// Whether somebody else holds the control already: an item of a box, a
// window's root, or `box` itself or one of its ancestors. Such a control
// reached us through a second owning pointer by mistake.
bool HeldElsewhere(const Control* control, const Box* box) {
  const Box* holder = control->GetParent();
  if (holder && holder->GetItemIndex(const_cast<Control*>(control)) >= 0) return true;
  const Window* window = control->GetWindow();
  if (window && window->GetRoot() == control) return true;
  // This check refuses adding a box into itself or one of its descendants, which would make a
  // cycle.
  for (const Control* p = box; p; p = p->GetParent())
    if (p == control) return true;
  return false;
}

}  // namespace

bool Box::InsertAt(std::unique_ptr<Control> control, int index) {
  CHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!control) return false;
  if (HeldElsewhere(control.get(), this)) {
    // Refused, and left to its holder: deleting it here would delete it
    // twice.
    control.release();
    return false;
  }
  // Out of range: false, and the control, still owned here, is deleted as control leaves scope; an
  // index equal to the count appends.
  if (index < 0 || index > GetCount()) return false;

  Control* added = control.get();
  added->SetResources(resources_);
  added->SetWindow(window_, this, window_ != nullptr);
  if (window_) window_->RegisterNames(added);
  if (IsVisible())
    Arrange();
  else
    added->SetInnerVisible(false);
  items_.insert(items_.begin() + index, std::move(control));
  return true;
}

std::unique_ptr<Control> Box::Unlink(int index) {
  // Remove and Detach pass an index GetItemIndex found, so no range check is made.
  Arrange();
  std::unique_ptr<Control> item = std::move(items_[index]);
  items_.erase(items_.begin() + index);
  return item;
}

bool Box::Remove(Control* control) {
  CHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  int index = control ? GetItemIndex(control) : -1;
  if (index < 0) return false;
  DestroyChild(Unlink(index));
  return true;
}

bool Box::RemoveAt(int index) {
  Control* control = GetItemAt(index);
  if (!control) return false;
  // Qualified, so Box's own Remove runs even where a subclass overrides it.
  return Box::Remove(control);
}

void Box::RemoveAll() {
  CHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  std::vector<std::unique_ptr<Control>> items;
  // Swapped out first, so items_ is already empty while the children are destroyed.
  items.swap(items_);
  for (std::unique_ptr<Control>& item : items) DestroyChild(std::move(item));
  Arrange();
}

std::unique_ptr<Control> Box::Detach(Control* control) {
  CHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  int index = control ? GetItemIndex(control) : -1;
  if (index < 0) return nullptr;
  std::unique_ptr<Control> item = Unlink(index);
  // The caller now owns the control, with no window or parent and its names forgotten by the
  // window.
  if (window_) window_->ForgetSubtree(item.get());
  item->SetWindow(nullptr, nullptr, false);
  return item;
}

void Box::DestroyChild(std::unique_ptr<Control> control) {
  if (deferred_delete_ && window_) {
    // The control keeps the window but loses its parent while it waits in the window's deferred
    // list.
    control->SetWindow(window_, nullptr, false);
    window_->AddDeferredDelete(std::move(control));
    return;
  }
  // At once, unless a handler that may still run on it is on the stack.
  if (window_) window_->ForgetSubtree(control.get());
  control->SetWindow(nullptr, nullptr, false);
  deferred_deletion::Add(std::move(control), nullptr);
}

void Box::SetLayout(Layout* layout) {
  if (!layout || layout == layout_.get()) return;
  layout_.reset(layout);
}

UiRect Box::GetContentRect() const {
  // Padding 5 on every side turns {0,0,100,50} into {5,5,95,45}.
  UiRect rect = GetPos(true);
  UiRect padding = layout_->GetPadding();
  rect.left += padding.left;
  rect.top += padding.top;
  rect.right -= padding.right;
  rect.bottom -= padding.bottom;
  return rect;
}

bool Box::SwapChildren(Control* a, Control* b) {
  const int first = GetItemIndex(a);
  const int second = GetItemIndex(b);
  if (first < 0 || second < 0) return false;
  std::swap(items_[first], items_[second]);
  return true;
}

void Box::AttachBubbledEvent(int type, EventCallback callback) {
  bubbled_listeners_[type].push_back(std::move(callback));
}

void Box::AttachMarkupBubbledEvent(int type, EventCallback callback) {
  markup_bubbled_listeners_[type].push_back(std::move(callback));
}

void Box::SetResources(IUiResources* resources) {
  // A box with resources has handed them to its items already.
  if (resources_ || !resources) return;
  Control::SetResources(resources);
  for (const std::unique_ptr<Control>& item : items_) item->SetResources(resources);
}

void Box::SetWindow(Window* window, Box* parent, bool init) {
  for (const std::unique_ptr<Control>& item : items_) item->SetWindow(window, this, init);
  Control::SetWindow(window, parent, init);
}

UiSize Box::EstimateSize(UiSize available) {
  UiSize fixed{fixed_width_, fixed_height_};
  // Both sides fixed: answered without asking the children or the cache.
  if (fixed.cx != kSizeAuto && fixed.cy != kSizeAuto) return fixed;
  if (!size_dirty_) return estimated_size_;

  UiRect padding = layout_->GetPadding();
  available.cx -= padding.left + padding.right;
  available.cy -= padding.top + padding.bottom;
  UiSize s = layout_->EstimateSizeByChildren(items_, available);
  // A fixed width of 200, auto height and children estimating {150, 80} give {200, 80}.
  UiSize result{fixed.cx == kSizeAuto ? s.cx : fixed.cx,
                fixed.cy == kSizeAuto ? s.cy : fixed.cy};

  size_dirty_ = false;
  for (const std::unique_ptr<Control>& item : items_) {
    // The size stays dirty while any visible auto-sized child asks to be estimated again, so the
    // next call recomputes instead of using the cache.
    if (item->IsVisible() && item->IsAutoSized() && item->IsReEstimateSize()) {
      size_dirty_ = true;
      break;
    }
  }
  estimated_size_ = result;
  return result;
}

void Box::SetPos(UiRect rect) {
  std::weak_ptr<base::WeakFlag> alive = GetWeakFlag();
  Control::SetPos(rect);
  // Control::SetPos may leave this box deleted; then no member may be touched.
  if (alive.expired()) return;
  UiRect content = rect_;
  UiRect padding = layout_->GetPadding();
  content.left += padding.left;
  content.top += padding.top;
  content.right -= padding.right;
  content.bottom -= padding.bottom;
  if (!items_.empty()) layout_->ArrangeChildren(items_, content);
}

void Box::SetInnerVisible(bool visible) {
  Control::SetInnerVisible(visible);
  for (const std::unique_ptr<Control>& item : items_) item->SetInnerVisible(IsVisible());
}

void Box::SetVisible(bool visible) {
  Control::SetVisible(visible);
  for (const std::unique_ptr<Control>& item : items_) item->SetInnerVisible(IsVisible());
}

void Box::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  Control::SetEnabled(enabled);
  // Each child takes the box's flag, replacing its own.
  for (const std::unique_ptr<Control>& item : items_) item->SetEnabled(enabled);
  Invalidate();
}

Control* Box::FindControl(FindControlProc proc, void* data, UINT flags,
                          UiPoint scroll_pos) {
  if ((flags & kFindVisible) && !IsVisible()) return nullptr;
  if ((flags & kFindEnabled) && !IsEnabled()) return nullptr;
  const bool hit_test = (flags & kFindHitTest) != 0;
  UiPoint pt{0, 0};
  if (hit_test) {
    pt = *static_cast<UiPoint*>(data);
    if (!rect_.Contains(pt)) return nullptr;
    // Without mouse_child_ only the box itself can be hit, never its children.
    if (!mouse_child_) return Control::FindControl(proc, data, flags);
  }
  if (flags & kFindMeFirst) {
    // With kFindMeFirst the box is tried before its children and not again after them.
    if (Control* found = Control::FindControl(proc, data, flags)) return found;
  }
  UiRect content = GetContentRect();
  const int count = GetCount();
  for (int n = 0; n < count; ++n) {
    // kFindTopFirst tries the items from the last back to the first.
    int i = (flags & kFindTopFirst) ? count - 1 - n : n;
    Control* child = items_[i].get();
    Control* found = nullptr;
    if (hit_test) {
      // Children are tested in scrolled coordinates: y 10 with a scroll of 300 is tested at 310.
      UiPoint shifted{pt.x + scroll_pos.x, pt.y + scroll_pos.y};
      found = child->FindControl(proc, &shifted, flags);
      // A non-float hit outside the content rectangle, on the padding for instance, is dropped; a
      // float child may be hit there.
      if (found && !found->IsFloat() && !content.Contains(pt)) found = nullptr;
    } else {
      found = child->FindControl(proc, data, flags);
    }
    if (found) return found;
  }
  if (flags & kFindMeFirst) return nullptr;
  return Control::FindControl(proc, data, flags);
}

void Box::SendEvent(EventArgs& args) {
  EventDispatchScope scope;
  if (args.type < kEventUnknown) {
    HandleEvent(args);
    return;
  }
  std::weak_ptr<base::WeakFlag> alive = GetWeakFlag();
  bool result = true;
  // The box's own listeners run only for events it sent; bubbled listeners run for events from any
  // sender.
  if (args.sender == this) {
    if (!RunListeners(listeners_, args, &result, alive)) return;
    if (result && !RunListeners(markup_listeners_, args, &result, alive)) return;
  }
  if (!RunListeners(bubbled_listeners_, args, &result, alive)) return;
  if (result && !RunListeners(markup_bubbled_listeners_, args, &result, alive)) return;
  if (result) HandleEvent(args);
}

void Box::SetAttribute(const std::wstring& name, const std::wstring& value) {
  // The layout looks first, so a name it takes never reaches the rest.
  if (layout_->SetAttribute(name, value)) return;
  if (name == L"mousechild")
    SetMouseChildEnabled(value == L"true");
  else
    Control::SetAttribute(name, value);
}

void Box::LoadBkImage() {
  Control::LoadBkImage();
  // Each of the image methods goes down the whole subtree, the box before its items.
  for (const std::unique_ptr<Control>& item : items_) item->LoadBkImage();
}

void Box::UnloadBkImage() {
  Control::UnloadBkImage();
  for (const std::unique_ptr<Control>& item : items_) item->UnloadBkImage();
}

void Box::ClearImages() {
  Control::ClearImages();
  for (const std::unique_ptr<Control>& item : items_) item->ClearImages();
}

}  // namespace ui
