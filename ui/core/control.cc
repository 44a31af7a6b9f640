/*
 * Implements the control's geometry, looks, tooltip, state and event handling. Most setters store
 * a value and then either repaint (Invalidate) or, when the value can change the control's size or
 * place, re-arrange upward. SetPos repaints the union of the old and new rectangles, clipped by
 * each ancestor. EstimateSize builds a size from the fixed size, an auto-size image and the text
 * estimate, and caches it until size_dirty_ is set. Events built by SendEventArgs or SendInternal
 * go through SendEvent: code listeners first, then markup listeners, then HandleEvent, which acts
 * on the event or climbs it to the parent; a weak flag stops the chain if a listener destroyed the
 * control.
 */
#include "ui/core/control.h"

#include <algorithm>

#include "base/util/text_convert.h"
#include "ui/core/box.h"
#include "ui/core/event_dispatch.h"
#include "ui/core/ui_resources.h"
#include "ui/core/window.h"
#include "ui/render/dpi_scale.h"

namespace ui {

std::wstring StateColorMap::GetColor(int state) const {
  auto it = colors_.find(state);
  // A state with no colour gives an empty string, which HasHotColor reads as "no hot colour".
  return it == colors_.end() ? std::wstring() : it->second;
}

Control::Control()
    : state_colors_(this),
      state_images_(this),
      animations_(this),
      channel_(L"AppStore") {}

Control::~Control() {
  CHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // Tells the window this control is going away while the window pointer is still valid.
  if (window_) window_->OnControlRemoved(this);
}

// ---- Geometry --------------------------------------------------------------

UiRect Control::GetPos(bool contain_shadow) const {
  UiRect pos = rect_;
  // Without the shadow, the position moves back by the shadow padding: rect left 10 with padding
  // left 8 gives left 2.
  if (window_ && !contain_shadow && window_->IsShadowAttached()) {
    UiRect padding = window_->GetShadowPadding();
    pos.Offset(-padding.left, -padding.top);
  }
  return pos;
}

void Control::SetPos(UiRect rect) {
  CHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // An inverted rectangle collapses to zero size: {50,0,40,10} becomes {50,0,50,10}.
  if (rect.right < rect.left) rect.right = rect.left;
  if (rect.bottom < rect.top) rect.bottom = rect.top;
  // An unchanged rectangle sends no resize event and does no repaint; it only clears the pending
  // arrange.
  if (rect == rect_) {
    needs_arrange_ = false;
    return;
  }
  // On first placement (old rectangle empty), the union below is just the new rectangle.
  UiRect old = rect_.IsEmpty() ? rect : rect_;
  rect_ = rect;
  if (!window_) return;

  // in_resize_event_ stops a resize listener that calls SetPos from raising a second, nested
  // kEventResize.
  if (!in_resize_event_) {
    std::weak_ptr<base::WeakFlag> alive = GetWeakFlag();
    in_resize_event_ = true;
    SendEventArgs(kEventResize);
    // A listener may have destroyed this control; no member is touched after that.
    if (alive.expired()) return;
    in_resize_event_ = false;
  }
  needs_arrange_ = false;

  // Both the vacated and the newly covered pixels are repainted: old {0,0,10,10} and new
  // {5,0,15,10} give {0,0,15,10}. The area is moved by the scroll offset and clipped to every
  // ancestor.
  UiRect area = UiRect::Union(old, rect_);
  UiPoint offset = GetScrollOffset();
  area.Offset(-offset.x, -offset.y);
  for (Box* p = parent_; p; p = p->GetParent()) {
    area = UiRect::Intersect(area, p->GetPos(true));
    if (area.IsEmpty()) return;
  }
  window_->InvalidateArea(area);
}

UiSize Control::EstimateSize(UiSize available) {
  UiSize size{fixed_width_, fixed_height_};
  // With both dimensions fixed, the size is never estimated or cached.
  if (size.cx != kSizeAuto && size.cy != kSizeAuto) return size;
  // The cached estimate is reused until size_dirty_ is set.
  if (!size_dirty_) return estimated_size_;

  if (Image* image = GetAutoSizeImage()) {
    const ImageAttribute& attr = image->GetAttribute();
    if (attr.HasFullDest()) {
      // The destination is scaled when the image text is read.
      const int image_width = attr.dest.right - attr.dest.left;
      const int image_height = attr.dest.bottom - attr.dest.top;
      bool text_dirty = false;
      const UiSize text = EstimateTextSize(available, &text_dirty);
      // An image with a full dest and no text makes the dest size the control's fixed width and
      // height.
      if (text.cx <= 0 && text.cy <= 0) {
        SetFixedWidth(image_width, true, false);
        SetFixedHeight(image_height, false);
        return UiSize{fixed_width_, fixed_height_};
      }
      // A control with a text (a radio button with its label) would lose
      // the text and, with a given height, half its image: the image's box
      // is only the least size of its auto dimensions.
      size_dirty_ = text_dirty;
      if (size.cx == kSizeAuto) size.cx = std::max(image_width, text.cx);
      if (size.cy == kSizeAuto) size.cy = std::max(image_height, text.cy);
      estimated_size_ = size;
      return size;
    }
    // Otherwise the picture's own size, scaled; an image that cannot be
    // loaded contributes nothing and the text decides.
    ResolveImagePath(image);
    if (const std::shared_ptr<ImageInfo>& info = image->GetInfo()) {
      DpiScale* dpi = DpiScale::Instance();
      if (size.cx == kSizeAuto) size.cx = dpi->ScaleInt(info->width);
      if (size.cy == kSizeAuto) size.cy = dpi->ScaleInt(info->height);
    }
  }

  // Cleared before the text estimate so the estimator can set it again.
  size_dirty_ = false;
  UiSize text = EstimateTextSize(available, &size_dirty_);
  // Tests fixed_width_ rather than size.cx, so an image-derived width still competes with the text
  // width.
  if (fixed_width_ == kSizeAuto) size.cx = std::max(size.cx, text.cx);
  if (fixed_height_ == kSizeAuto) size.cy = std::max(size.cy, text.cy);
  estimated_size_ = size;
  return size;
}

Image* Control::GetAutoSizeImage() {
  // A background image with a file wins over the state images.
  if (bk_image_.HasFile()) return &bk_image_;
  return state_images_.GetEstimateImage(kStateImageBk);
}

UiSize Control::EstimateTextSize(UiSize available, bool* needs_re_estimate) {
  // The base control has no text: zero size, and the re-estimate flag is left as it is.
  return UiSize{0, 0};
}

bool Control::ContainsPoint(UiPoint pt) const {
  // The point is shifted by the scroll offset before it is tested against the layout rectangle.
  UiPoint offset = GetScrollOffset();
  return rect_.Contains(UiPoint{pt.x + offset.x, pt.y + offset.y});
}

Control* Control::FindControl(FindControlProc proc, void* data, UINT flags,
                              UiPoint scroll_pos) {
  if ((flags & kFindVisible) && !IsVisible()) return nullptr;
  if ((flags & kFindEnabled) && !IsEnabled()) return nullptr;
  // Hit testing reads data as a UiPoint and tests rect_ directly. Filters fail in order:
  // visibility, enabled, then the hit test, before the predicate decides.
  if ((flags & kFindHitTest) &&
      (!mouse_enabled_ || !rect_.Contains(*static_cast<UiPoint*>(data))))
    return nullptr;
  return proc(this, data);
}

void Control::SetMargin(UiRect margin, bool dpi_scale) {
  if (dpi_scale) margin = DpiScale::Instance()->ScaleRect(margin);
  // An unchanged margin causes no re-arrange.
  if (margin == margin_) return;
  margin_ = margin;
  ArrangeUpward();
}

void Control::SetFixedWidthByAttribute(int cx) {
  // Values below kSizeAuto are ignored; only positive values are DPI-scaled.
  if (cx < kSizeAuto) return;
  if (cx > 0) cx = DpiScale::Instance()->ScaleInt(cx);
  if (cx == fixed_width_) return;
  fixed_width_ = cx;
  ArrangeUpward();
}

void Control::SetFixedHeightByAttribute(int cy) {
  if (cy < kSizeAuto) return;
  if (cy > 0) cy = DpiScale::Instance()->ScaleInt(cy);
  if (cy == fixed_height_) return;
  fixed_height_ = cy;
  ArrangeUpward();
}

void Control::Refresh() {
  // An auto-sized control may change size, so its parents re-arrange; a fixed one only repaints.
  if (IsAutoSized())
    ArrangeUpward();
  else
    Invalidate();
}

// ---- Looks and data --------------------------------------------------------

void Control::SetBkColor(const std::wstring& color) {
  if (color == bk_color_) return;
  bk_color_ = color;
  Invalidate();
}

void Control::SetStateColor(int state, const std::wstring& color) {
  if (state_colors_.GetColor(state) == color) return;
  // Setting any hot colour turns on the hot fade animation.
  if (state == kControlStateHot) animations_.SetFadeHot(true);
  state_colors_.SetColor(state, color);
  Invalidate();
}

void Control::StopBkAnimation() {
  bk_image_.SetPlaying(false);
  animation_timer_flag_.Cancel();
}

void Control::SetBkImage(const std::wstring& text) {
  // An animated background is stopped before its image is replaced.
  if (bk_image_.GetFrameCount() > 1) {
    StopBkAnimation();
    Invalidate();
  }
  bk_image_.Reset();
  bk_image_.SetImageString(text);
  // The new image plays automatically unless its play count is 0.
  bk_auto_play_ = bk_image_.GetAttribute().play_count != 0;
  Refresh();
}

void Control::SetStateImage(int kind, int state, const std::wstring& text) {
  state_images_.SetImage(kind, state, text);
}

void Control::SetBorderColor(const std::wstring& color) {
  if (color == border_color_) return;
  border_color_ = color;
  Invalidate();
}

void Control::SetBorderSize(int size) {
  size = DpiScale::Instance()->ScaleInt(size);
  if (size != border_size_) {
    border_size_ = size;
    Invalidate();
  }
  // Setting a size always clears the per-side widths, even when the size is unchanged.
  border_sides_ = UiRect{0, 0, 0, 0};
  Invalidate();
}

void Control::SetBorderSides(UiRect sides) {
  border_sides_ = DpiScale::Instance()->ScaleRect(sides);
  Invalidate();
}

void Control::SetBorderRound(UiSize round) {
  border_round_.cx = DpiScale::Instance()->ScaleInt(round.cx);
  border_round_.cy = DpiScale::Instance()->ScaleInt(round.cy);
  Invalidate();
}

void Control::SetState(int state) {
  // Normal clears the hot alpha and hot sets it to 255; pushed and disabled keep it. Unknown
  // states are ignored without a repaint.
  switch (state) {
    case kControlStateNormal:
      state_ = state;
      hot_alpha_ = 0;
      break;
    case kControlStateHot:
      state_ = state;
      hot_alpha_ = 255;
      break;
    case kControlStatePushed:
    case kControlStateDisabled:
      state_ = state;
      break;
    default:
      return;
  }
  Invalidate();
}

std::string Control::GetDataIdUtf8() const { return base::WideToUtf8(GetDataId()); }

void Control::SetDataIdUtf8(const std::string& id) { SetDataId(base::Utf8ToWide(id)); }

void Control::SetAlpha(int alpha) {
  alpha_ = alpha;
  Invalidate();
}

void Control::SetHotAlpha(int alpha) {
  hot_alpha_ = alpha;
  Invalidate();
}

void Control::SetRenderOffsetX(int x) {
  render_offset_.x = x;
  Invalidate();
}

void Control::SetRenderOffsetY(int y) {
  render_offset_.y = y;
  Invalidate();
}

void Control::ClearImages() {
  StopBkAnimation();
  bk_image_.Unload();
  // Relies on the state image kinds being contiguous from kStateImageBk through
  // kStateImageSelectedFore.
  for (int kind = kStateImageBk; kind <= kStateImageSelectedFore; ++kind) {
    state_images_.ClearCache(kind);
  }
}

// ---- Tooltips --------------------------------------------------------------

std::wstring Control::GetToolTipText() const {
  // Explicit text wins over a text id; the id is looked up through the resources, and gives empty
  // without them.
  if (tooltip_text_.empty() && !tooltip_text_id_.empty())
    return resources_ ? resources_->GetText(tooltip_text_id_) : std::wstring();
  return tooltip_text_;
}

std::string Control::GetToolTipTextUtf8() const { return base::WideToUtf8(GetToolTipText()); }

void Control::SetToolTipText(const std::wstring& text) {
  std::wstring result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Each "<n>" becomes CRLF; i += 2 plus the loop step skip all three characters, so "a<n>b"
    // becomes "a\r\nb".
    if (text.compare(i, 3, L"<n>") == 0) {
      result += L"\r\n";
      i += 2;
    } else {
      result += text[i];
    }
  }
  tooltip_text_ = result;
  OnToolTipChanged();
}

void Control::SetToolTipTextUtf8(const std::string& text) {
  std::wstring wide = base::Utf8ToWide(text);
  // Empty input clears the text and notifies even when it was already empty.
  if (wide.empty()) {
    tooltip_text_.clear();
    OnToolTipChanged();
    return;
  }
  if (wide == tooltip_text_) return;
  // Goes through SetToolTipText so "<n>" is converted.
  SetToolTipText(wide);
}

void Control::SetToolTipTextId(const std::wstring& id) {
  if (id == tooltip_text_id_) return;
  tooltip_text_id_ = id;
  OnToolTipChanged();
}

void Control::OnToolTipChanged() {
  Invalidate();
  // A button that changes its meaning under a showing tooltip (pause,
  // continue) has it read the new word at once.
  if (window_) window_->OnToolTipChanged(this);
}

void Control::SetToolTipTextIdUtf8(const std::string& id) {
  SetToolTipTextId(base::Utf8ToWide(id));
}

void Control::SetToolTipWidth(int width) {
  // Only the width is stored; no repaint or tooltip notification follows.
  tooltip_width_ = DpiScale::Instance()->ScaleInt(width);
}

// ---- State, visibility, focus ----------------------------------------------

void Control::SetFadeVisible(bool visible) {
  if (visible)
    animations_.Appear();
  else
    animations_.Disappear();
}

void Control::SetVisible(bool visible) {
  CHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (visible_ == visible) return;
  // Arranges only when the visibility reported by IsVisible changes, not on every flag change.
  bool was_visible = IsVisible();
  visible_ = visible;
  // Any visibility change drops the focused look.
  focused_ = false;
  if (!visible && window_ && window_->GetFocusControl() == this)
    window_->SetFocusControl(nullptr);
  if (was_visible != IsVisible()) ArrangeUpward();
  if (!IsVisible() && window_) window_->OnControlHidden(this);
  // A hidden control stops its animated background.
  if (!IsVisible() && bk_image_.GetFrameCount() > 1) {
    StopBkAnimation();
    Invalidate();
  }
}

void Control::SetInnerVisible(bool visible) {
  // Unlike SetVisible: no early return, no arrange and the focused flag is kept.
  inner_visible_ = visible;
  if (!visible && window_ && window_->GetFocusControl() == this)
    window_->SetFocusControl(nullptr);
  if (!IsVisible() && window_) window_->OnControlHidden(this);
  if (!IsVisible() && bk_image_.GetFrameCount() > 1) {
    StopBkAnimation();
    Invalidate();
  }
}

void Control::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Enabling resets to normal with hot alpha 0; disabling keeps the hot alpha.
  if (enabled) {
    state_ = kControlStateNormal;
    hot_alpha_ = 0;
  } else {
    state_ = kControlStateDisabled;
  }
  Invalidate();
}

void Control::SetFocus() {
  // A no-focus or windowless control ignores the request.
  if (no_focus_ || !window_) return;
  window_->SetFocusControl(this);
}

bool Control::IsActivatable() const { return IsVisible() && IsEnabled(); }

bool Control::HasHotStyle() const {
  return state_colors_.HasHotColor() || state_images_.HasHotImage();
}

// ---- Events ----------------------------------------------------------------

void Control::AttachEvent(int type, EventCallback callback) {
  listeners_[type].push_back(std::move(callback));
}

void Control::AttachMarkupEvent(int type, EventCallback callback) {
  markup_listeners_[type].push_back(std::move(callback));
}

void Control::SendEventArgs(int type, WPARAM wparam, LPARAM lparam, wchar_t key,
                            UiPoint pt, float pressure) {
  EventArgs args;
  args.type = type;
  args.sender = this;
  args.time_stamp = GetTickCount();
  args.mouse_point = pt;
  // {0,0} counts as "no point", so the window's last mouse position is used; a real point at the
  // origin is replaced too.
  if (pt.x == 0 && pt.y == 0 && window_) args.mouse_point = window_->GetLastMousePos();
  args.key = key;
  args.wparam = wparam;
  args.lparam = lparam;
  args.pressure = pressure;
  SendEvent(args);
}

bool Control::RunListeners(const EventMap& map, EventArgs& args, bool* result,
                           const std::weak_ptr<base::WeakFlag>& alive) {
  auto is_alive = [&alive]() { return !alive.expired(); };
  // The specific type's list runs before the kEventAll list, and a present kEventAll list's answer
  // overrides the first.
  for (int type : {static_cast<int>(args.type), static_cast<int>(kEventAll)}) {
    auto it = map.find(type);
    if (it == map.end()) continue;
    *result = InvokeEventCallbacks(it->second, &args, is_alive);
    if (alive.expired()) return false;
  }
  return true;
}

void Control::SendEvent(EventArgs& args) {
  CHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // Marks an event dispatch in progress, which box.h's deferred deletion waits for.
  EventDispatchScope scope;
  // Internal types below kEventUnknown and events climbing from a descendant skip the listeners.
  if (args.type < kEventUnknown || args.sender != this) {
    HandleEvent(args);
    return;
  }
  std::weak_ptr<base::WeakFlag> alive = GetWeakFlag();
  bool result = true;
  if (!RunListeners(listeners_, args, &result, alive)) return;
  // Markup listeners run only if code listeners answered true, and HandleEvent only if both did.
  if (result && !RunListeners(markup_listeners_, args, &result, alive)) return;
  if (result) HandleEvent(args);
}

void Control::Climb(EventArgs& args) {
  if (parent_) parent_->SendEvent(args);
}

void Control::SendInternal(int type, WPARAM wparam, LPARAM lparam) {
  EventArgs args;
  args.type = type;
  args.sender = this;
  args.time_stamp = GetTickCount();
  // Unlike SendEventArgs, this always takes the window's last mouse position.
  if (window_) args.mouse_point = window_->GetLastMousePos();
  args.wparam = wparam;
  args.lparam = lparam;
  SendEvent(args);
}

namespace {

// Walks from control up its parent chain, counting control itself.
bool IsSelfOrAncestorOf(const Control* self, Control* control) {
  for (Control* c = control; c; c = c->GetParent())
    if (c == self) return true;
  return false;
}

}  // namespace

void Control::HandleEvent(EventArgs& args) {
  // A mouse-disabled control passes mouse events to its parent untouched.
  if (!mouse_enabled_ && IsMouseEventType(args.type)) {
    Climb(args);
    return;
  }
  switch (args.type) {
    case kEventSetCursor: {
      LPCWSTR cursor = nullptr;
      // Hand falls back to arrow on a disabled control; an unknown cursor type climbs so an
      // ancestor sets the cursor.
      if (cursor_type_ == kCursorArrow)
        cursor = IDC_ARROW;
      else if (cursor_type_ == kCursorHand)
        cursor = enabled_ ? IDC_HAND : IDC_ARROW;
      else if (cursor_type_ == kCursorIbeam)
        cursor = IDC_IBEAM;
      if (cursor) {
        ::SetCursor(::LoadCursorW(nullptr, cursor));
        return;
      }
      break;
    }
    case kEventInternalSetFocus:
      // Focus changes only restyle an enabled control and never climb.
      if (enabled_) {
        hot_alpha_ = 255;
        state_ = kControlStateHot;
        focused_ = true;
        Invalidate();
      }
      return;
    case kEventInternalKillFocus:
      if (enabled_) {
        hot_alpha_ = 0;
        state_ = kControlStateNormal;
        focused_ = false;
        Invalidate();
      }
      return;
    case kEventInternalMenu:
      // The menu request is re-sent as kEventMenu from this control; otherwise it climbs.
      if (enabled_ && menu_enabled_) {
        SendInternal(kEventMenu, args.wparam, args.lparam);
        return;
      }
      break;
    case kEventMouseEnter:
      // An enter climbing from a child counts only while the hover control is in this subtree, and
      // a leave only once it has left it, so moving between children keeps the parent hot. Both
      // then climb.
      if (args.sender != this && window_ &&
          !IsSelfOrAncestorOf(this, window_->GetHoverControl()))
        return;
      OnMouseEnter(args);
      break;
    case kEventMouseLeave:
      if (args.sender != this && window_ &&
          IsSelfOrAncestorOf(this, window_->GetHoverControl()))
        return;
      OnMouseLeave(args);
      break;
    case kEventButtonDown:
    // A double click is handled as a button down; neither climbs.
    case kEventInternalDoubleClick:
      OnButtonDown(args);
      return;
    case kEventButtonUp:
      OnButtonUp(args);
      return;
    case kEventPointerDown:
      // Pointer events act as button events only with receive_pointer_; otherwise they climb.
      if (receive_pointer_) {
        OnButtonDown(args);
        return;
      }
      break;
    case kEventPointerUp:
      if (receive_pointer_) {
        OnButtonUp(args);
        return;
      }
      break;
    default:
      break;
  }
  Climb(args);
}

bool Control::OnMouseEnter(EventArgs& args) {
  // Only normal becomes hot, so hovering never overrides a pushed or disabled state.
  if (!enabled_ || state_ != kControlStateNormal) return false;
  state_ = kControlStateHot;
  // The fade and repaint happen only when a hot colour or image exists.
  if (HasHotStyle()) {
    animations_.PlayHot(true);
    Invalidate();
  }
  return true;
}

bool Control::OnMouseLeave(EventArgs& args) {
  if (!enabled_ || state_ != kControlStateHot) return false;
  state_ = kControlStateNormal;
  if (HasHotStyle()) {
    animations_.PlayHot(false);
    Invalidate();
  }
  return true;
}

bool Control::OnButtonDown(EventArgs& args) {
  // A disabled control returns false, yet HandleEvent still does not climb the event.
  if (!enabled_) return false;
  state_ = kControlStatePushed;
  SetMouseCaptured(true);
  Invalidate();
  return true;
}

bool Control::OnButtonUp(EventArgs& args) {
  // A release without a preceding press on this control is ignored.
  if (!IsMouseCaptured()) return false;
  SetMouseCaptured(false);
  if (ContainsPoint(args.mouse_point)) {
    bool pointer = args.type == kEventPointerUp;
    // Released inside: a pointer release leaves the normal look with hot alpha 0, a mouse release
    // the hot look with 255.
    state_ = pointer ? kControlStateNormal : kControlStateHot;
    animations_.ClearHotCallback();
    Invalidate();
    SetHotAlpha(pointer ? 0 : 255);
    // Last: activation may raise events whose listeners remove this control.
    Activate();
    return true;
  }
  // Released outside the control: back to normal and no activation.
  state_ = kControlStateNormal;
  hot_alpha_ = 0;
  Invalidate();
  return false;
}

}  // namespace ui
