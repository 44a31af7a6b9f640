/*
 * Gives a box vertical and horizontal scroll bars whose positions shift the painting and hit
 * testing of its children. Layout runs SetPos → LayoutContent → MeasureContent → the per-axis bar
 * updates → UpdateBar. UpdateBar may lay the box out again through Relayout when a bar comes into
 * use or goes, up to a bounded nesting depth. Keys, wheel, touch, line, page and end scrolls all
 * end in SetScrollPos, which moves the bars, loads or unloads children's lazy images and raises
 * kEventScrollChange. Two animation players run on the box's timers: one for animated line
 * scrolls, and one that slides the render offset after a jump to the bottom.
 */
#include "ui/controls/scrollable_box.h"

#include <algorithm>
#include <cstdlib>

#include "ui/animation/timer_manager.h"
#include "ui/core/window.h"
#include "ui/layout/layout.h"
#include "ui/render/auto_clip.h"
#include "ui/render/dpi_scale.h"
#include "ui/render/render_context.h"
#include "ui/util/number_list.h"

namespace ui {

namespace {

// A content that changes its size with every pass (a bar that makes it
// taller, which makes the bar change) stops after this many nested passes.
constexpr int kMaxRelayoutDepth = 4;
// Upper bound on the bottom slide in ScrollToBottom: a slide whose computed time exceeds 650 ms,
// or is negative, is run in exactly 650 ms.
constexpr int kSlideMaxMillis = 650;

// v starts at 0, and that 0 is what is returned if ReadNumberList writes no number.
int ReadInt(const std::wstring& value) {
  int32_t v = 0;
  ReadNumberList(value, &v, 1);
  return v;
}

// Bars keep positions and ranges as int64; this saturates them into int, so 3,000,000,000 becomes
// 2,147,483,647 rather than wrapping.
int ClampToInt(int64_t v) {
  return static_cast<int>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(v, INT32_MAX)));
}

}  // namespace

// Both players are created here and released only in the destructor, so every other method
// dereferences line_player_ and slide_player_ without a check.
ScrollableBox::ScrollableBox(Layout* layout)
    : Box(layout),
      vscroll_unit_(kDefaultScrollUnit),
      hscroll_unit_(kDefaultScrollUnit),
      line_player_(new AnimationPlayer),
      slide_player_(new AnimationPlayer) {}

ScrollableBox::~ScrollableBox() {
  // The players and bars go before the box part; their timers die with them.
  line_player_.reset();
  slide_player_.reset();
  vbar_.reset();
  hbar_.reset();
}

// A timer manager set on the box wins; otherwise the shared instance is used. Each player is
// pointed here just before it starts.
TimerManager* ScrollableBox::GetTimers() {
  return timers_ ? timers_ : TimerManager::Instance();
}

// ---- Position -----------------------------------------------------------------------

UiSize ScrollableBox::GetScrollPos() const {
  // An axis whose bar is absent or not active reports position 0.
  return UiSize{IsHActive() ? ClampToInt(hbar_->GetScrollPos()) : 0,
                IsVActive() ? ClampToInt(vbar_->GetScrollPos()) : 0};
}

UiSize ScrollableBox::GetScrollRange() const {
  // Unlike the position, the range is read whenever the bar exists, active or not.
  return UiSize{hbar_ ? ClampToInt(hbar_->GetRange()) : 0,
                vbar_ ? ClampToInt(vbar_->GetRange()) : 0};
}

// Only the vertical value is clamped here, to 0..range. For example, range 200 and a request of
// 250 give 200, and the line animation is reset so it stops pushing past the end. The horizontal
// value goes to the bar as given.
void ScrollableBox::SetScrollPos(UiSize pos) {
  const int vrange = vbar_ ? ClampToInt(vbar_->GetRange()) : 0;
  if (pos.cy < 0 || pos.cy > vrange) {
    pos.cy = std::max(0, std::min(pos.cy, vrange));
    line_player_->Reset();
  }
  int dx = 0, dy = 0;
  if (IsVActive() && pos.cy != vbar_->GetScrollPos()) {
    const int64_t old = vbar_->GetScrollPos();
    vbar_->SetScrollPos(pos.cy);
    // dy is measured from what the bar holds after the set, so it is the movement that really
    // happened.
    dy = static_cast<int>(vbar_->GetScrollPos() - old);
  }
  if (IsHActive() && pos.cx != hbar_->GetScrollPos()) {
    const int64_t old = hbar_->GetScrollPos();
    hbar_->SetScrollPos(pos.cx);
    dx = static_cast<int>(hbar_->GetScrollPos() - old);
  }
  // Nothing moved, for example Home pressed while already at the top: no repaint, no lazy-image
  // pass and no event.
  if (dx == 0 && dy == 0) return;
  // When scrolling down, children are visited from the first; otherwise from the last.
  UpdateLazyImages(dy > 0);
  Invalidate();
  // mute_scroll_events_ silences the event; the line player's completion callback clears it
  // through ClearScrollEventMute.
  if (window_ && !mute_scroll_events_) SendEventArgs(kEventScrollChange);
}

void ScrollableBox::SetScrollPosY(int y) { SetScrollPos(UiSize{GetScrollPos().cx, y}); }

void ScrollableBox::SetScrollPosX(int x) { SetScrollPos(UiSize{x, GetScrollPos().cy}); }

// Moves the box rect by the scroll position and render offset into content coordinates, then
// widens it by kLazyImageMargin above and below. Visible, non-float children meeting that area
// load their background image, and all others unload it. For example, rect 100..400 at position
// 300 covers 400..700 plus the margin.
void ScrollableBox::UpdateLazyImages(bool forward) {
  const UiSize pos = GetScrollPos();
  UiRect visible = rect_;
  visible.Offset(pos.cx + render_offset_.x, pos.cy + render_offset_.y);
  visible.top -= kLazyImageMargin;
  visible.bottom += kLazyImageMargin;
  const int count = GetCount();
  for (int n = 0; n < count; ++n) {
    Control* child = items_[forward ? n : count - 1 - n].get();
    if (child->IsVisible() && !child->IsFloat() &&
        !UiRect::Intersect(child->GetPos(), visible).IsEmpty())
      child->LoadBkImage();
    else
      child->UnloadBkImage();
  }
}

// ---- Line, page and end scrolls --------------------------------------------------------

void ScrollableBox::StartLineScroll(bool vertical, int from, int to) {
  // The single line player is reconfigured on every call, so a new line scroll replaces one still
  // running.
  AnimationPlayer* player = line_player_.get();
  player->SetTimerManager(GetTimers());
  player->SetStartValue(from);
  player->SetEndValue(to);
  player->SetSpeedUpRatio(0);
  player->SetSlowDownFactor(-0.012);
  player->SetSlowDownRatio(0.5);
  player->SetTotalMillSeconds(-1);
  if (vertical) {
    // The value callbacks go through SetScrollPosY/SetScrollPosX, so each animation frame takes
    // the SetScrollPos path, clamping included.
    player->SetCallback(ToWeakCallback([this](int32_t v) { SetScrollPosY(v); }));
  } else {
    player->SetCallback(ToWeakCallback([this](int32_t v) { SetScrollPosX(v); }));
  }
  // When the animation ends, muted scroll events are allowed again.
  player->SetCompleteCallback(ToWeakCallback([this]() { ClearScrollEventMute(); }));
  player->Start();
}

// A step of -1 means the vertical scroll unit, and the call does nothing at the top. If an
// animation is already heading upward, the new target extends from its target: at 100, heading to
// 80 with step 20, the new end is 60, not 80. An end below 0 is clamped by SetScrollPos.
void ScrollableBox::LineUp(int step, bool animated) {
  const UiSize pos = GetScrollPos();
  if (pos.cy <= 0) return;
  if (step == -1) step = vscroll_unit_;
  if (!animated) {
    SetScrollPos(UiSize{pos.cx, std::max(pos.cy - step, 0)});
    return;
  }
  int end = pos.cy - step;
  if (line_player_->IsPlaying() && line_player_->GetEndValue() <= pos.cy)
    end = ClampToInt(static_cast<int64_t>(line_player_->GetEndValue()) - step);
  StartLineScroll(true, pos.cy, end);
}

// Mirror of LineUp. The int64 sums with ClampToInt keep a huge step, such as the INT32_MAX mapped
// from a wheel delta, from wrapping.
void ScrollableBox::LineDown(int step, bool animated) {
  const UiSize pos = GetScrollPos();
  if (pos.cy >= GetScrollRange().cy) return;
  if (step == -1) step = vscroll_unit_;
  if (!animated) {
    // The max with 0 keeps a negative step from producing a negative position.
    SetScrollPos(UiSize{pos.cx, std::max(ClampToInt(static_cast<int64_t>(pos.cy) + step), 0)});
    return;
  }
  int end = ClampToInt(static_cast<int64_t>(pos.cy) + step);
  if (line_player_->IsPlaying() && line_player_->GetEndValue() >= pos.cy)
    end = ClampToInt(static_cast<int64_t>(line_player_->GetEndValue()) + step);
  StartLineScroll(true, pos.cy, end);
}

// Horizontal counterpart of LineUp, using the horizontal scroll unit and the X position.
void ScrollableBox::LineLeft(int step, bool animated) {
  const UiSize pos = GetScrollPos();
  if (pos.cx <= 0) return;
  if (step == -1) step = hscroll_unit_;
  if (!animated) {
    SetScrollPos(UiSize{std::max(pos.cx - step, 0), pos.cy});
    return;
  }
  int end = pos.cx - step;
  if (line_player_->IsPlaying() && line_player_->GetEndValue() <= pos.cx)
    end = ClampToInt(static_cast<int64_t>(line_player_->GetEndValue()) - step);
  StartLineScroll(false, pos.cx, end);
}

// Horizontal counterpart of LineDown; it stops when the X position has reached the horizontal
// range.
void ScrollableBox::LineRight(int step, bool animated) {
  const UiSize pos = GetScrollPos();
  if (pos.cx >= GetScrollRange().cx) return;
  if (step == -1) step = hscroll_unit_;
  if (!animated) {
    SetScrollPos(UiSize{ClampToInt(static_cast<int64_t>(pos.cx) + step), pos.cy});
    return;
  }
  int end = ClampToInt(static_cast<int64_t>(pos.cx) + step);
  if (line_player_->IsPlaying() && line_player_->GetEndValue() >= pos.cx)
    end = ClampToInt(static_cast<int64_t>(line_player_->GetEndValue()) + step);
  StartLineScroll(false, pos.cx, end);
}

// The visible content height: the box height minus the layout's top and bottom padding. The bars
// compare the required content size with this.
int ScrollableBox::ViewHeight() const {
  const UiRect padding = layout_->GetPadding();
  return rect_.Height() - padding.top - padding.bottom;
}

int ScrollableBox::ViewWidth() const {
  const UiRect padding = layout_->GetPadding();
  return rect_.Width() - padding.left - padding.right;
}

// A page is the view height less the horizontal bar when it is active. For example, height 300,
// padding 10 and 10 and a 12-pixel bar give a 268-pixel page.
void ScrollableBox::PageUp() {
  const UiSize pos = GetScrollPos();
  const int page = ViewHeight() - (IsHActive() ? hbar_->GetFixedHeight() : 0);
  SetScrollPos(UiSize{pos.cx, ClampToInt(static_cast<int64_t>(pos.cy) - page)});
}

void ScrollableBox::PageDown() {
  const UiSize pos = GetScrollPos();
  const int page = ViewHeight() - (IsHActive() ? hbar_->GetFixedHeight() : 0);
  SetScrollPos(UiSize{pos.cx, ClampToInt(static_cast<int64_t>(pos.cy) + page)});
}

// Horizontal pages use the whole view width; no bar height is subtracted.
void ScrollableBox::PageLeft() {
  const UiSize pos = GetScrollPos();
  SetScrollPos(UiSize{ClampToInt(static_cast<int64_t>(pos.cx) - ViewWidth()), pos.cy});
}

void ScrollableBox::PageRight() {
  const UiSize pos = GetScrollPos();
  SetScrollPos(UiSize{ClampToInt(static_cast<int64_t>(pos.cx) + ViewWidth()), pos.cy});
}

void ScrollableBox::ScrollToTop() { SetScrollPos(UiSize{GetScrollPos().cx, 0}); }

void ScrollableBox::ScrollToLeft() { SetScrollPos(UiSize{0, GetScrollPos().cy}); }

// The horizontal range is the largest horizontal position.
void ScrollableBox::ScrollToRight() {
  SetScrollPos(UiSize{GetScrollRange().cx, GetScrollPos().cy});
}

// Only acts when not already at the top; the vertical clamp in SetScrollPos stops an overshoot at
// 0.
void ScrollableBox::ScrollUpBy(int distance) {
  const UiSize pos = GetScrollPos();
  if (pos.cy >= 1) SetScrollPos(UiSize{pos.cx, ClampToInt(static_cast<int64_t>(pos.cy) - distance)});
}

void ScrollableBox::ScrollDownBy(int distance) {
  const UiSize pos = GetScrollPos();
  if (pos.cy < GetScrollRange().cy)
    SetScrollPos(UiSize{pos.cx, ClampToInt(static_cast<int64_t>(pos.cy) + distance)});
}

// With arrange, the box is laid out first so the range is current. For example, range 500,
// position 100, offset 0 and no slide give a distance of 400. The render offset then slides from
// -400 to 0 while the position jumps to 500, so painting starts at the old view (500 - 400 = 100)
// and glides down.
void ScrollableBox::ScrollToBottom(bool arrange, bool animated) {
  if (arrange) LayoutContent(rect_);
  const UiSize pos = GetScrollPos();
  const int range = GetScrollRange().cy;
  // Adding the slide player's end value and subtracting the current render offset lets a jump
  // during a running slide start from what is on screen.
  const int64_t distance = static_cast<int64_t>(range) - pos.cy - render_offset_.y +
                           slide_player_->GetEndValue();
  if (animated && IsVActive() && distance > 0) {
    AnimationPlayer* player = slide_player_.get();
    player->SetTimerManager(GetTimers());
    player->SetStartValue(ClampToInt(-distance));
    player->SetEndValue(0);
    player->SetSpeedUpRatio(0.3);
    player->SetSpeedUpFactor(0.003);
    player->SetSlowDownRatio(0.7);
    player->SetTotalMillSeconds(-1);
    player->InitFactor();
    // A long way would slide for seconds: the slide never takes longer
    // than this.
    if (player->GetTotalMillSeconds() > kSlideMaxMillis || player->GetTotalMillSeconds() < 0)
      player->SetTotalMillSeconds(kSlideMaxMillis);
    player->SetCallback(ToWeakCallback([this](int32_t v) { SetRenderOffsetY(v); }));
    player->SetCompleteCallback(nullptr);
    player->Start();
  }
  // The position is set at once, animated or not; only the render offset moves over time.
  SetScrollPos(UiSize{pos.cx, range});
}

// ---- Bars -----------------------------------------------------------------------------

std::unique_ptr<ScrollBar> ScrollableBox::MakeBar(bool horizontal) {
  // A new bar is hidden with range 0, which UpdateBar reads as not in use until the content
  // overflows.
  auto bar = std::make_unique<ScrollBar>();
  if (horizontal) bar->SetHorizontal(true);
  bar->SetVisible(false);
  bar->SetRange(0);
  bar->SetOwner(this);
  // Resources first: the class is looked up in them. A box in a window
  // with resources has them too; without any yet, the class comes with
  // them (GiveBarResources).
  bar->SetResources(GetResources());
  // The bar gets the box's window but no parent here, and init is false.
  bar->SetWindow(window_, nullptr, false);
  bar->ApplyClass(horizontal ? L"hscrollbar" : L"vscrollbar");
  return bar;
}

// Only a bar without resources is served, and its class is applied then; later calls for that bar
// do nothing.
void ScrollableBox::GiveBarResources(ScrollBar* bar, IUiResources* resources) {
  if (!bar || bar->GetResources() || !resources) return;
  bar->SetResources(resources);
  bar->ApplyClass(bar->IsHorizontal() ? L"hscrollbar" : L"vscrollbar");
}

// An existing bar is kept when asked for again; only a missing one is made.
void ScrollableBox::EnableScrollBar(bool vertical, bool horizontal) {
  // A bar that goes is deleted later (never inside a handler that may still
  // run on it) and forgets this box at once, which may go first.
  auto drop = [this](std::unique_ptr<ScrollBar>& bar) {
    bar->SetOwner(nullptr);
    DestroyChild(std::move(bar));
  };
  if (vertical && !vbar_)
    vbar_ = MakeBar(false);
  else if (!vertical && vbar_)
    drop(vbar_);
  if (horizontal && !hbar_)
    hbar_ = MakeBar(true);
  else if (!horizontal && hbar_)
    drop(hbar_);
  // The box is arranged again so the content is measured with or without the bar's room.
  Arrange();
}

// 0 when the horizontal bar is absent or hidden.
int ScrollableBox::GetHScrollBarHeight() const {
  return hbar_ && hbar_->IsVisible() ? hbar_->GetFixedHeight() : 0;
}

// Only the line animation stops; a running bottom slide continues.
void ScrollableBox::StopScrollAnimation() { line_player_->Reset(); }

bool ScrollableBox::IsScrolling() const {
  return line_player_->IsPlaying() || slide_player_->IsPlaying();
}

// ---- Layout --------------------------------------------------------------------------

void ScrollableBox::SetPos(UiRect rect) {
  // With hold_end_, a box scrolled to the bottom stays there after the layout. For example, at 200
  // of range 200, content growing to range 260 ends at 260.
  const bool at_end =
      hold_end_ && IsVActive() && vbar_->GetScrollPos() == vbar_->GetRange();
  // Laying out can run handlers that destroy this box, so the weak flag is checked before any
  // member is touched again.
  std::weak_ptr<base::WeakFlag> alive = GetWeakFlag();
  LayoutContent(rect);
  if (alive.expired()) return;
  if (at_end && IsVActive()) ScrollToBottom(false, false);
}

// Control::SetPos may change the rect, so the content area is taken from rect_ after it, inset by
// the layout padding.
void ScrollableBox::LayoutContent(UiRect rect) {
  std::weak_ptr<base::WeakFlag> alive = GetWeakFlag();
  Control::SetPos(rect);
  if (alive.expired()) return;
  rect = rect_;
  const UiRect padding = layout_->GetPadding();
  UiRect content{rect.left + padding.left, rect.top + padding.top, rect.right - padding.right,
                 rect.bottom - padding.bottom};
  const UiSize required = MeasureContent(content);
  UpdateVerticalScrollBar(rect, required.cy);
  UpdateHorizontalScrollBar(rect, required.cx);
}

// Each nested pass adds one to the depth; at the limit further passes are skipped, and the layout
// already done stands.
void ScrollableBox::Relayout() {
  if (relayout_depth_ >= kMaxRelayoutDepth) return;
  ++relayout_depth_;
  LayoutContent(rect_);
  --relayout_depth_;
}

// With an empty box the size is 0, so an in-use bar is retired by UpdateBar. Unless the bars
// float, their thickness is taken from the content area, never below zero size, so children do not
// sit under them.
UiSize ScrollableBox::MeasureContent(UiRect content) {
  if (items_.empty()) return UiSize{0, 0};
  if (!bar_float_) {
    if (IsVActive()) content.right -= std::max(0, vbar_->GetFixedWidth());
    if (IsHActive()) content.bottom -= std::max(0, hbar_->GetFixedHeight());
    if (content.right < content.left) content.right = content.left;
    if (content.bottom < content.top) content.bottom = content.top;
  }
  const UiSize required = layout_->ArrangeChildren(items_, content);
  const bool v = IsVActive(), h = IsHActive();
  // child_offsets_ holds each child's start along the scroll axis, using widths when the
  // horizontal bar is active. For example, heights 30 and 40 with margin 5 give 0, 35 and 80.
  if (v || h) {
    child_offsets_.assign(1, 0);
    const int margin = layout_->GetChildMargin();
    int sum = 0;
    for (size_t i = 0; i + 1 < items_.size(); ++i) {
      const UiRect r = items_[i]->GetPos();
      sum += (h ? r.Width() : r.Height()) + margin;
      child_offsets_.push_back(sum);
    }
  }
  return required;
}

// The bar sits at the right edge inside bar_padding_ and spans the box height less that padding; a
// negative fixed width counts as 0.
void ScrollableBox::UpdateVerticalScrollBar(UiRect rect, int required) {
  if (!vbar_) return;
  const int right = rect.right - bar_padding_.right;
  const UiRect placed{right - std::max(0, vbar_->GetFixedWidth()), rect.top + bar_padding_.top,
                      right, rect.bottom - bar_padding_.bottom};
  UpdateBar(vbar_.get(), required, ViewHeight(), placed);
}

void ScrollableBox::UpdateHorizontalScrollBar(UiRect rect, int required) {
  if (!hbar_) return;
  const int bottom = rect.bottom - bar_padding_.bottom;
  const UiRect placed{rect.left + bar_padding_.left, bottom - std::max(0, hbar_->GetFixedHeight()),
                      rect.right - bar_padding_.right, bottom};
  UpdateBar(hbar_.get(), required, ViewWidth(), placed);
}

// Three cases. Content exceeds the view and the bar is unused: 700 required in a 300 view sets
// range 400 at position 0 and lays out again. relayout_guard_ keeps that nested pass from retiring
// the bar just brought in.
void ScrollableBox::UpdateBar(ScrollBar* bar, int required, int view, const UiRect& placed) {
  if (required > view && bar->GetRange() == 0) {
    // The bar comes into use: lay out again, narrower unless it floats.
    bar->SetRange(static_cast<int64_t>(required) - view);
    bar->SetScrollPos(0);
    relayout_guard_ = true;
    Relayout();
    relayout_guard_ = false;
    return;
  }
  // The bar is unused and the content fits: nothing to do.
  if (bar->GetRange() == 0) return;
  const int64_t diff = static_cast<int64_t>(required) - view;
  // Content that fits retires the bar: it is reset, hidden, and the box is laid out again so the
  // content reclaims the bar's room.
  if (diff <= 0 && !relayout_guard_) {
    // The content fits now.
    bar->SetScrollPos(0);
    bar->SetRange(0);
    bar->SetVisible(false);
    Relayout();
    return;
  }
  bar->SetPos(placed);
  // A negative difference reaches here only while the guard is set, and is stored as its absolute
  // value.
  if (bar->GetRange() != diff) {
    const int64_t old = bar->GetScrollPos();
    bar->SetRange(diff < 0 ? -diff : diff);
    if (bar->GetRange() == 0 && bar->GetScrollPos() != 0) bar->SetScrollPos(0);
    // A position pulled in by the smaller range moves the content.
    if (old > bar->GetScrollPos()) Relayout();
  }
}

// ---- Attributes, window, mouse flags ----------------------------------------------

void ScrollableBox::SetAttribute(const std::wstring& name, const std::wstring& value) {
  // Each bar switch keeps the other axis's bar as it is. A style attribute also turns its bar on
  // before applying its attribute list. Paddings and units are scaled for DPI.
  if (name == L"vscrollbar") {
    EnableScrollBar(value == L"true", hbar_ != nullptr);
  } else if (name == L"vscrollbarstyle") {
    EnableScrollBar(true, hbar_ != nullptr);
    if (vbar_) vbar_->ApplyAttributeList(value);
  } else if (name == L"hscrollbar") {
    EnableScrollBar(vbar_ != nullptr, value == L"true");
  } else if (name == L"hscrollbarstyle") {
    EnableScrollBar(vbar_ != nullptr, true);
    if (hbar_) hbar_->ApplyAttributeList(value);
  } else if (name == L"scrollbarpadding") {
    bar_padding_ = DpiScale::Instance()->ScaleRect(ReadRect(value));
  } else if (name == L"vscrollunit") {
    vscroll_unit_ = DpiScale::Instance()->ScaleInt(ReadInt(value));
  } else if (name == L"hscrollunit") {
    hscroll_unit_ = DpiScale::Instance()->ScaleInt(ReadInt(value));
  } else if (name == L"scrollbarfloat") {
    bar_float_ = value == L"true";
  } else if (name == L"defaultdisplayscrollbar") {
    default_display_bar_ = value == L"true";
  } else if (name == L"holdend") {
    hold_end_ = value == L"true";
  } else {
    Box::SetAttribute(name, value);
  }
}

void ScrollableBox::SetWindow(Window* window, Box* parent, bool init) {
  // The box takes the window's resources before the bars hear of the
  // window: handed on by the box, they bring the bars their class.
  if (window) SetResources(window->GetResources());
  if (vbar_) vbar_->SetWindow(window, this, init);
  if (hbar_) hbar_->SetWindow(window, this, init);
  Box::SetWindow(window, parent, init);
}

// The bars receive what the box ends up holding, through GetResources, not the argument itself.
void ScrollableBox::SetResources(IUiResources* resources) {
  Box::SetResources(resources);
  GiveBarResources(vbar_.get(), GetResources());
  GiveBarResources(hbar_.get(), GetResources());
}

// The bars follow the box's mouse setting before the box itself is set.
void ScrollableBox::SetMouseEnabled(bool on) {
  if (vbar_) vbar_->SetMouseEnabled(on);
  if (hbar_) hbar_->SetMouseEnabled(on);
  Box::SetMouseEnabled(on);
}

void ScrollableBox::ClearImages() {
  Box::ClearImages();
  if (hbar_) hbar_->ClearImages();
  if (vbar_) vbar_->ClearImages();
}

// ---- Hit testing and painting ------------------------------------------------------

Control* ScrollableBox::FindControl(FindControlProc proc, void* data, UINT flags,
                                    UiPoint) {
  // For hit tests, a point outside the box finds nothing. Without mouse_child_, only the bars or
  // the box itself can be hit, never its children. Otherwise the bars are tried first, then the
  // children, with the scroll position passed so the point is matched in content coordinates.
  if ((flags & kFindVisible) && !IsVisible()) return nullptr;
  if ((flags & kFindEnabled) && !IsEnabled()) return nullptr;
  if (flags & kFindHitTest) {
    if (!rect_.Contains(*static_cast<UiPoint*>(data))) return nullptr;
    if (!mouse_child_) {
      for (ScrollBar* bar : {vbar_.get(), hbar_.get()}) {
        if (!bar) continue;
        if (Control* found = bar->FindControl(proc, data, flags)) return found;
      }
      return Control::FindControl(proc, data, flags);
    }
  }
  for (ScrollBar* bar : {vbar_.get(), hbar_.get()}) {
    if (!bar) continue;
    if (Control* found = bar->FindControl(proc, data, flags)) return found;
  }
  const UiSize pos = GetScrollPos();
  return Box::FindControl(proc, data, flags, UiPoint{pos.cx, pos.cy});
}

void ScrollableBox::PaintChildren(IRenderContext* render, const UiRect& paint_rect) {
  if (UiRect::Intersect(paint_rect, rect_).IsEmpty()) return;
  const UiSize pos = GetScrollPos();
  // Only what is both asked for and inside the content is painted, but a
  // float child sits where it was put, padding included: it is painted
  // whenever the asked rect meets the box.
  const UiRect visible = UiRect::Intersect(paint_rect, GetContentRect());
  for (const std::unique_ptr<Control>& owned : items_) {
    Control* item = owned.get();
    if (!item->IsVisible()) continue;
    if (item->IsFloat()) {
      item->PaintBlended(render, paint_rect);
      continue;
    }
    if (visible.IsEmpty()) continue;
    // Each child is clipped to the visible content area for the duration of its paint.
    AutoClip clip(render, visible, clip_);
    UiRect shifted = visible;
    shifted.Offset(pos.cx + render_offset_.x, pos.cy + render_offset_.y);
    // Children far outside the view cost nothing.
    if (UiRect::Intersect(shifted, item->GetPos()).IsEmpty()) continue;
    // The window origin is shifted by the scroll position so children paint at their content
    // positions, and restored after each child.
    const UiPoint origin = render->OffsetWindowOrg(UiPoint{pos.cx, pos.cy});
    item->PaintBlended(render, shifted);
    render->SetWindowOrg(origin);
  }
  // Bars are painted after the children, so on top of them, against the whole requested rect.
  if (hbar_ && hbar_->IsVisible()) hbar_->PaintBlended(render, paint_rect);
  if (vbar_ && vbar_->IsVisible()) vbar_->PaintBlended(render, paint_rect);
  // The first paint runs the lazy-image pass once, since no scroll may have happened yet.
  if (!lazy_images_applied_) {
    lazy_images_applied_ = true;
    UpdateLazyImages(true);
  }
}

// ---- Input ----------------------------------------------------------------------------

bool ScrollableBox::PassDeafMouseEvent(EventArgs& args) {
  // When the box ignores the mouse, its mouse events go to the parent, or to Control's handling
  // when there is none; true means the event is taken.
  if (IsMouseEnabled() || !IsMouseEventType(args.type)) return false;
  if (parent_)
    parent_->SendEvent(args);
  else
    Control::HandleEvent(args);
  return true;
}

void ScrollableBox::HandleEvent(EventArgs& args) {
  if (PassDeafMouseEvent(args)) return;
  // The hover reaches the box's children, not the box: the bars follow the
  // mouse in and out of the box through its children's hover events too.
  if ((args.type == kEventMouseEnter || args.type == kEventMouseLeave) && args.sender != this) {
    std::weak_ptr<base::WeakFlag> alive = GetWeakFlag();
    FadeAutoHideBars(rect_.Contains(args.mouse_point));
    if (alive.expired()) return;
  }
  // The vertical bar has precedence: while it is active and enabled, horizontal handling never
  // runs, even for events the vertical handler declines.
  if (IsVActive() && vbar_->IsEnabled()) {
    if (OnVerticalScrollEvent(args)) return;
  } else if (IsHActive() && hbar_->IsEnabled()) {
    if (OnHorizontalScrollEvent(args)) return;
  }
  Control::HandleEvent(args);
}

// Returns true when the event was used for scrolling. A positive wheel value scrolls up that many
// pixels; INT32_MIN cannot be negated in int, so it becomes INT32_MAX.
bool ScrollableBox::OnVerticalScrollEvent(const EventArgs& args) {
  const int wheel = static_cast<int32_t>(args.wparam);
  switch (args.type) {
    case kEventKeyDown:
      if (!IsKeyboardEnabled()) break;
      switch (args.key) {
        case VK_PRIOR: PageUp(); return true;
        case VK_NEXT: PageDown(); return true;
        case VK_END: ScrollToBottom(true, true); return true;
        case VK_HOME: ScrollToTop(); return true;
        case VK_UP: LineUp(-1, true); return true;
        case VK_DOWN: LineDown(-1, true); return true;
        default: break;
      }
      break;
    case kEventScrollWheel:
      if (!wheel_scroll_) break;
      if (wheel > 0)
        LineUp(wheel, true);
      else
        LineDown(wheel == INT32_MIN ? INT32_MAX : -wheel, true);
      return true;
    // Touch and pointer input capture the mouse and track the last point. A move scrolls against
    // the finger: moving down 15 pixels calls ScrollUpBy(15).
    case kEventTouchDown:
    case kEventPointerDown:
      if (!IsEnabled()) break;
      SetMouseCaptured(true);
      last_touch_ = args.mouse_point;
      return true;
    case kEventTouchMove:
    case kEventPointerMove: {
      if (!IsMouseCaptured()) break;
      const int dy = args.mouse_point.y - last_touch_.y;
      if (dy == 0) return true;
      last_touch_ = args.mouse_point;
      if (dy > 0)
        ScrollUpBy(dy);
      else
        ScrollDownBy(-dy);
      return true;
    }
    case kEventTouchUp:
    case kEventPointerUp:
      if (!IsMouseCaptured()) break;
      SetMouseCaptured(false);
      last_touch_ = args.mouse_point;
      return true;
    default:
      break;
  }
  return false;
}

// Horizontal mirror: Page Up/Down, Home/End and the up/down arrows move left and right. There is
// no touch handling on this axis.
bool ScrollableBox::OnHorizontalScrollEvent(const EventArgs& args) {
  const int wheel = static_cast<int32_t>(args.wparam);
  switch (args.type) {
    case kEventKeyDown:
      if (!IsKeyboardEnabled()) break;
      switch (args.key) {
        case VK_PRIOR: PageLeft(); return true;
        case VK_NEXT: PageRight(); return true;
        case VK_END: ScrollToRight(); return true;
        case VK_HOME: ScrollToLeft(); return true;
        case VK_UP: LineLeft(-1, true); return true;
        case VK_DOWN: LineRight(-1, true); return true;
        default: break;
      }
      break;
    case kEventScrollWheel:
      if (!wheel_scroll_) break;
      if (wheel > 0)
        LineLeft(wheel, true);
      else
        LineRight(wheel == INT32_MIN ? INT32_MAX : -wheel, true);
      return true;
    default:
      break;
  }
  return false;
}

// Only bars in use, enabled and set to auto-hide are faded. A bar whose thumb is pushed stays
// visible when the mouse leaves, so a drag is not cut off.
void ScrollableBox::FadeAutoHideBars(bool in) {
  for (ScrollBar* bar : {vbar_.get(), hbar_.get()}) {
    if (!bar || bar->GetRange() == 0 || !bar->IsEnabled() || !bar->IsAutoHideScroll()) continue;
    if (in && !bar->IsVisible())
      bar->SetFadeVisible(true);
    else if (!in && bar->IsVisible() && bar->GetThumbState() != kControlStatePushed)
      bar->SetFadeVisible(false);
  }
}

// The bars fade in or out only when Control's own handler accepts the hover event.
bool ScrollableBox::OnMouseEnter(EventArgs& args) {
  if (!Control::OnMouseEnter(args)) return false;
  FadeAutoHideBars(true);
  return true;
}

bool ScrollableBox::OnMouseLeave(EventArgs& args) {
  if (!Control::OnMouseLeave(args)) return false;
  FadeAutoHideBars(false);
  return true;
}

}  // namespace ui
