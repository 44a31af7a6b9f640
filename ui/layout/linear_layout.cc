/*
 * Lays children in one line, horizontal or vertical, sharing all the axis logic through an Axis
 * that maps width and height onto the line's main and cross directions. Arranging first calls
 * MeasureShare, which estimates every taking-part child to find the extent left for stretch
 * children. The loop then estimates each child again, gives stretch children their share, and
 * advances a cursor by margins, size and the child-margin gap. Float children are placed over the
 * whole content and move no cursor; size estimates sum the children along the axis through
 * EstimateAlong.
 */
#include "ui/layout/linear_layout.h"

#include <algorithm>

#include "ui/core/box.h"

namespace ui {

namespace {

// Invisible and float children neither occupy a slot nor count toward the gaps.
bool TakesPart(const Control* child) { return child->IsVisible() && !child->IsFloat(); }

// The axis along which a sequential layout puts its children one after the
// other (main), and the one across it.
struct Axis {
  bool vertical;
  int Main(UiSize s) const { return vertical ? s.cy : s.cx; }
  int Cross(UiSize s) const { return vertical ? s.cx : s.cy; }
  int MainMargins(const UiRect& m) const { return vertical ? m.top + m.bottom : m.left + m.right; }
  int CrossMargins(const UiRect& m) const {
    return vertical ? m.left + m.right : m.top + m.bottom;
  }
  int ClampMain(const Control* c, int v) const {
    return vertical ? ClampHeight(c, v) : ClampWidth(c, v);
  }
};

// How the extent that fixed children and gaps leave is shared by the
// stretch children: each gets `stretch`, the first `remainder` one more.
struct Share {
  int n = 0;
  int stretch = 0;
  int remainder = 0;
};

Share MeasureShare(const Axis& axis, const ControlList& items, UiSize available,
                   int extent, int child_margin) {
  Share share;
  int fixed_total = 0;
  int stretch_count = 0;
  for (const std::unique_ptr<Control>& item : items) {
    Control* child = item.get();
    if (!TakesPart(child)) continue;
    ++share.n;
    UiSize est = child->EstimateSize(available);
    int margins = axis.MainMargins(child->GetMargin());
    if (axis.Main(est) == kSizeStretch) {
      ++stretch_count;
      // A stretch child's margins still take part of the extent.
      fixed_total += margins;
    } else {
      fixed_total += axis.ClampMain(child, axis.Main(est)) + margins;
    }
  }
  // Gaps sit only between taking-part children, one fewer than their count.
  fixed_total += child_margin * (share.n - 1);
  // Example: extent 301, fixed children with margins 100, three children with gap 10 so 120 fixed,
  // two stretch children: share 90 each, remainder 301 - 180 - 120 = 1, so the first stretch child
  // is 91. When the fixed children overflow the extent, the share is 0 and the remainder is
  // negative.
  if (stretch_count > 0) share.stretch = std::max(0, (extent - fixed_total) / stretch_count);
  share.remainder = extent - share.stretch * stretch_count - fixed_total;
  return share;
}

// A stretch child's share, with one of the remainder's pixels while any is left.
int TakeShare(Share* share) {
  // A zero or negative remainder leaves this and every later child the plain share.
  if (share->remainder <= 0) return share->stretch;
  --share->remainder;
  return share->stretch + 1;
}

// Children summed along the axis, the largest across it, gaps and padding.
UiSize EstimateAlong(const Axis& axis, const ControlList& items, UiSize available,
                     int child_margin, const UiRect& padding) {
  int main = 0;
  int cross = 0;
  int n = 0;
  for (const std::unique_ptr<Control>& item : items) {
    Control* child = item.get();
    if (!TakesPart(child)) continue;
    ++n;
    UiSize est = child->EstimateSize(available);
    UiSize clamped{ClampWidth(child, est.cx), ClampHeight(child, est.cy)};
    UiRect margin = child->GetMargin();
    // Margins count on both axes; the cross size is that of the widest child with its margins.
    main += axis.Main(clamped) + axis.MainMargins(margin);
    cross = std::max(cross, axis.Cross(clamped) + axis.CrossMargins(margin));
  }
  // A single child, or none, adds no gap.
  if (n >= 2) main += child_margin * (n - 1);
  UiSize result = axis.vertical ? UiSize{cross, main} : UiSize{main, cross};
  result.cx += padding.left + padding.right;
  result.cy += padding.top + padding.bottom;
  return result;
}

}  // namespace

UiSize HLayout::ArrangeChildren(const ControlList& items, UiRect content) {
  const int W = content.Width();
  const int H = content.Height();

  Share share = MeasureShare(Axis{false}, items, UiSize{W, H}, W, child_margin_);

  int x = content.left;
  int remaining = W;
  int total = 0;
  int tallest = 0;
  for (const std::unique_ptr<Control>& item : items) {
    Control* child = item.get();
    if (!child->IsVisible()) continue;
    if (child->IsFloat()) {
      PlaceFloatChild(child, content);
      continue;
    }
    UiRect margin = child->GetMargin();
    remaining -= margin.left;
    // The estimate is offered the width not yet used by earlier children and gaps, less this
    // child's left margin, not the whole content width.
    UiSize est = child->EstimateSize(UiSize{remaining, H});
    int width = est.cx == kSizeStretch ? TakeShare(&share) : est.cx;
    width = ClampWidth(child, width);
    int height = est.cy == kSizeStretch ? H - margin.top - margin.bottom : est.cy;
    height = ClampHeight(child, std::max(height, 0));

    UiRect pos{x + margin.left, 0, x + margin.left + width, 0};
    switch (child->GetVerAlignType()) {
      case 0: pos.top = content.top + margin.top; break;
      case 2: pos.top = content.bottom - margin.bottom - height; break;
      // Centred between the margins: with H 100, top margin 10, bottom 0 and height 40, the top is
      // content.top + (100 + 10 - 40) / 2 = content.top + 35.
      case 1: pos.top = content.top + (H + margin.top - margin.bottom - height) / 2; break;
      // An unknown alignment puts the child at y 0 with no height.
      default: pos.top = 0; height = 0; break;
    }
    pos.bottom = pos.top + height;
    child->SetPos(pos);

    x += margin.left + width + margin.right + child_margin_;
    total += margin.left + width + margin.right;
    remaining -= width + margin.right + child_margin_;
    tallest = std::max(tallest, height);
  }
  // The width is the children with their margins plus the gaps; the height is the tallest child
  // without margins.
  return UiSize{total + child_margin_ * (share.n - 1), tallest};
}

UiSize HLayout::EstimateSizeByChildren(const ControlList& items,
                                       UiSize available) {
  return EstimateAlong(Axis{false}, items, available, child_margin_, padding_);
}

UiSize VLayout::ArrangeChildren(const ControlList& items, UiRect rect) {
  const int w = rect.Width();
  const int h = rect.Height();

  Share share = MeasureShare(Axis{true}, items, UiSize{w, h}, h, child_margin_);

  int y = rect.top;
  int remaining = h;
  int used_width = 0;
  int used_height = 0;
  for (const std::unique_ptr<Control>& item : items) {
    Control* child = item.get();
    if (!child->IsVisible()) continue;
    if (child->IsFloat()) {
      PlaceFloatChild(child, rect);
      continue;
    }
    UiRect margin = child->GetMargin();
    // Offered the height left below earlier children, less this child's top margin.
    UiSize est = child->EstimateSize(UiSize{w, remaining - margin.top});
    int height = est.cy == kSizeStretch ? TakeShare(&share) : est.cy;
    height = ClampHeight(child, height);
    int width = est.cx == kSizeStretch ? w - margin.left - margin.right : est.cx;
    width = ClampWidth(child, std::max(width, 0));

    UiRect pos;
    switch (child->GetHorAlignType()) {
      case 2:
        pos.right = rect.right - margin.right;
        pos.left = pos.right - width;
        break;
      case 1:
        pos.left = rect.left +
                   (margin.left - margin.right - width + rect.right - rect.left) / 2;
        pos.right = pos.left + width;
        break;
      // Any alignment other than centre (1) and right (2) places the child at the left.
      default:
        pos.left = rect.left + margin.left;
        pos.right = pos.left + width;
        break;
    }
    pos.top = y + margin.top;
    pos.bottom = pos.top + height;
    child->SetPos(pos);

    y += margin.top + height + margin.bottom + child_margin_;
    used_height += margin.top + height + margin.bottom;
    remaining -= margin.top + height + margin.bottom + child_margin_;
    used_width = std::max(used_width, pos.right - pos.left);
  }
  // The height is the children with their margins plus the gaps; the width is the widest child,
  // margins excluded.
  return UiSize{used_width, used_height + child_margin_ * (share.n - 1)};
}

UiSize VLayout::EstimateSizeByChildren(const ControlList& items,
                                       UiSize available) {
  return EstimateAlong(Axis{true}, items, available, child_margin_, padding_);
}

}  // namespace ui
