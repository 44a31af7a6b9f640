/*
 * Implements the base layout: each visible child is placed over the whole content rect by its
 * margin, size estimate and alignment, independently of its siblings, and the needed size is the
 * largest child plus the box's padding. Changing the padding or the child margin asks the owning
 * box to arrange again when there is one. The clamps defined here are also used by the sequential
 * and tile layouts.
 */
#include "ui/layout/layout.h"

#include <algorithm>
#include <cwchar>

#include "ui/core/box.h"
#include "ui/render/dpi_scale.h"
#include "ui/util/number_list.h"

namespace ui {

// The minimum always applies; a negative maximum width means no upper limit.
int ClampWidth(const Control* child, int width) {
  width = std::max(width, child->GetMinWidth());
  if (child->GetMaxWidth() >= 0) width = std::min(width, child->GetMaxWidth());
  return width;
}

int ClampHeight(const Control* child, int height) {
  height = std::max(height, child->GetMinHeight());
  return std::min(height, child->GetMaxHeight());
}

namespace {

// Places a span of `size` between lo and hi: 0 at the start, 1 centred, 2 at
// the end; any other alignment collapses it to (0, 0).
void AlignSpan(int align, int lo, int hi, int size, int32_t* start, int32_t* end) {
  switch (align) {
    case 0: *start = lo; break;
    // Example: lo 10, hi 110, size 40 gives start 10 + (110 - 40 - 10) / 2 = 40 and end 80.
    case 1: *start = lo + (hi - size - lo) / 2; break;
    case 2: *start = hi - size; break;
    default: *start = *end = 0; return;
  }
  *end = *start + size;
}

}  // namespace

bool Layout::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"padding") {
    SetPadding(ReadRect(value), true);
    return true;
  }
  if (name == L"childmargin") {
    // Read as decimal; text that does not parse gives 0. SetChildMargin applies the DPI scaling.
    SetChildMargin(static_cast<int>(wcstol(value.c_str(), nullptr, 10)));
    return true;
  }
  return false;
}

void Layout::SetPadding(UiRect padding, bool dpi_scale) {
  if (dpi_scale) padding = DpiScale::Instance()->ScaleRect(padding);
  padding_ = padding;
  // Without an owner the new value is only stored.
  if (owner_) owner_->Arrange();
}

void Layout::SetChildMargin(int margin) {
  child_margin_ = DpiScale::Instance()->ScaleInt(margin);
  if (owner_) owner_->Arrange();
}

UiSize Layout::PlaceFloatChild(Control* child, UiRect area) {
  if (!child->IsVisible()) return UiSize{0, 0};
  UiRect margin = child->GetMargin();
  int left = area.left + margin.left;
  int right = area.right - margin.right;
  int top = area.top + margin.top;
  int bottom = area.bottom - margin.bottom;
  // May be negative when the margins exceed the area; the stretch sizes below use it clamped at 0.
  UiSize available{right - left, bottom - top};
  UiSize est = child->EstimateSize(available);

  // An auto-sized text wider than the area is measured again at the area's
  // width, so that it wraps.
  const int avail_w = std::max(available.cx, 0);
  if (child->GetFixedWidth() == kSizeAuto && child->GetFixedHeight() == kSizeAuto &&
      child->GetMaxWidth() == -1 && est.cx > avail_w) {
    // The width is fixed only for the second estimate and is set back to auto right after it, but
    // the final width comes from that estimate; e.g. text 350 wide in a 200-wide area is measured
    // again at 200 and gets its wrapped height.
    child->SetFixedWidth(avail_w, false, true);
    est = child->EstimateSize(available);
    child->SetFixedWidth(kSizeAuto, false, true);
  }

  int width = est.cx == kSizeStretch ? avail_w : est.cx;
  width = ClampWidth(child, width);
  int height = est.cy == kSizeStretch ? std::max(available.cy, 0) : est.cy;
  height = ClampHeight(child, height);

  UiRect pos;
  AlignSpan(child->GetHorAlignType(), left, right, width, &pos.left, &pos.right);
  AlignSpan(child->GetVerAlignType(), top, bottom, height, &pos.top, &pos.bottom);
  child->SetPos(pos);
  // Zero by zero for an alignment that AlignSpan does not know.
  return UiSize{pos.Width(), pos.Height()};
}

UiSize Layout::ArrangeChildren(const ControlList& items, UiRect content) {
  UiSize result{0, 0};
  for (const std::unique_ptr<Control>& item : items) {
    Control* child = item.get();
    if (!child->IsVisible()) continue;
    UiSize placed = PlaceFloatChild(child, content);
    // The result takes the largest placed width and the largest placed height separately, possibly
    // from different children, with margins not included.
    result.cx = std::max(result.cx, placed.cx);
    result.cy = std::max(result.cy, placed.cy);
  }
  return result;
}

UiSize Layout::EstimateSizeByChildren(const ControlList& items,
                                      UiSize available) {
  UiSize result{-9999, -9999};
  for (const std::unique_ptr<Control>& item : items) {
    Control* child = item.get();
    if (!child->IsVisible()) continue;
    UiSize est = child->EstimateSize(available);
    int width = ClampWidth(child, est.cx);
    int height = ClampHeight(child, est.cy);
    UiRect margin = child->GetMargin();
    // Margins are counted here, unlike in the sizes that ArrangeChildren returns.
    result.cx = std::max(result.cx, width + margin.left + margin.right);
    result.cy = std::max(result.cy, height + margin.top + margin.bottom);
  }
  // An empty (or only stretching) box needs nothing but its padding; a
  // negative answer would be read as "stretch" or shrink its neighbours.
  result.cx = std::max(result.cx, 0) + padding_.left + padding_.right;
  result.cy = std::max(result.cy, 0) + padding_.top + padding_.bottom;
  return result;
}

}  // namespace ui
