/*
 * Holds a tree element's window, parent, resources and size rules, and turns changes of size or
 * content into dirty flags, invalidated areas and a pending arrange on the window's painter.
 * ArrangeUpward climbs past auto-sized ancestors to the first one that can absorb the change.
 * Invalidate and RequestArrange act only on visible elements.
 */
#include "ui/core/place_holder.h"

#include "ui/core/box.h"
#include "ui/render/dpi_scale.h"
#include "ui/core/window.h"
#include "ui/render/render_context.h"

namespace ui {

PlaceHolder::PlaceHolder() = default;

PlaceHolder::~PlaceHolder() = default;

void PlaceHolder::SetWindow(Window* window, Box* parent, bool init) {
  CHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  window_ = window;
  parent_ = parent;
  if (window_) SetResources(window_->GetResources());
  if (init && parent_) Init();
}

void PlaceHolder::SetResources(IUiResources* resources) {
  CHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // Only the first non-null resources stick; any later call changes nothing.
  if (!resources_) resources_ = resources;
}

void PlaceHolder::Init() {
  if (inited_) return;
  inited_ = true;
  DoInit();
}

UiSize PlaceHolder::EstimateSize(UiSize available) {
  // The available size is ignored; the -1 and -2 markers are returned as they are.
  return UiSize{fixed_width_, fixed_height_};
}

void PlaceHolder::SetPos(UiRect rect) {
  CHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  rect_ = rect;
}

void PlaceHolder::Arrange() {
  if (IsAutoSized())
    ArrangeUpward();
  else
    RequestArrange();
}

void PlaceHolder::ArrangeUpward() {
  CHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  size_dirty_ = true;
  if (window_ && window_->GetRoot()) {
    PlaceHolder* target = window_->GetRoot();
    // E.g. for an auto-sized child in an auto-sized box inside a fixed box, the auto box is marked
    // dirty and the fixed box arranges; with no fixed ancestor, the root arranges.
    for (PlaceHolder* p = parent_; p; p = p->parent_) {
      if (!p->IsAutoSized()) {
        target = p;
        break;
      }
      p->size_dirty_ = true;
    }
    target->RequestArrange();
  } else if (parent_) {
    parent_->RequestArrange();
  } else {
    RequestArrange();
  }
}

void PlaceHolder::RequestArrange() {
  CHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // A hidden element sets no flags and schedules nothing.
  if (!IsVisible()) return;
  size_dirty_ = true;
  needs_arrange_ = true;
  Invalidate();
  if (window_) window_->GetPainter().SetArrangePending();
}

void PlaceHolder::Invalidate() {
  CHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!IsVisible()) return;
  cache_dirty_ = true;
  UiRect area = GetPos(true);
  UiPoint offset = GetScrollOffset();
  area.Offset(-offset.x, -offset.y);
  if (window_) window_->InvalidateArea(area);
}

void PlaceHolder::SetFixedWidth(int cx, bool arrange, bool dpi_scale) {
  // Values below kSizeAuto are ignored, and -1 and -2 are stored unscaled.
  if (cx < kSizeAuto) return;
  if (cx > 0 && dpi_scale) cx = DpiScale::Instance()->ScaleInt(cx);
  // Compared after scaling, so setting the same logical width again does nothing.
  if (cx == fixed_width_) return;
  fixed_width_ = cx;
  // With arrange false, the size is only marked dirty and no arrange is scheduled.
  if (arrange)
    ArrangeUpward();
  else
    size_dirty_ = true;
}

void PlaceHolder::SetFixedHeight(int cy, bool dpi_scale) {
  if (cy < kSizeAuto) return;
  if (cy > 0 && dpi_scale) cy = DpiScale::Instance()->ScaleInt(cy);
  if (cy == fixed_height_) return;
  fixed_height_ = cy;
  ArrangeUpward();
}

namespace {

// The scroll state of a box that scrolls in either direction, else null.
const IScrollState* ScrollingState(const Box* box, bool* vertical) {
  auto* state = dynamic_cast<const IScrollState*>(box);
  if (!state) return nullptr;
  UiSize range = state->GetScrollRange();
  *vertical = range.cy != 0;
  if (range.cx == 0 && range.cy == 0) return nullptr;
  return state;
}

}  // namespace

UiPoint PlaceHolder::GetScrollOffset() const {
  bool vertical = false;
  // A float child of a vertically scrolling parent does not scroll with it.
  if (float_ && parent_ && ScrollingState(parent_, &vertical) && vertical)
    return UiPoint{0, 0};
  for (const Box* p = parent_; p; p = p->GetParent()) {
    // Only the nearest scrolling ancestor counts; the offsets of farther ones are not added.
    if (const IScrollState* state = ScrollingState(p, &vertical)) {
      UiSize pos = state->GetScrollPos();
      return UiPoint{pos.cx, pos.cy};
    }
  }
  return UiPoint{0, 0};
}

}  // namespace ui
