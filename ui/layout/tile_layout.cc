/*
 * Arranges children in a grid of equal columns, left to right and top to bottom, with each row as
 * tall as its tallest child. When an item size is set, its width decides the column count from the
 * width available, overriding the "columns" attribute; the count is written back into columns_ on
 * every arrange and estimate. Each child is centred in its cell, and pixels the columns leave over
 * widen the first cells of each row by one.
 */
#include "ui/layout/tile_layout.h"

#include <algorithm>
#include <cwchar>

#include "ui/core/box.h"
#include "ui/render/dpi_scale.h"
#include "ui/util/number_list.h"

namespace ui {

bool TileLayout::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"itemsize") {
    SetItemSize(ReadSize(value));
    return true;
  }
  if (name == L"columns") {
    SetColumns(static_cast<int>(wcstol(value.c_str(), nullptr, 10)));
    return true;
  }
  return Layout::SetAttribute(name, value);
}

void TileLayout::SetColumns(int columns) {
  // Zero or negative counts are ignored.
  if (columns <= 0) return;
  columns_ = columns;
  if (owner_) owner_->Arrange();
}

void TileLayout::SetItemSize(UiSize size) {
  size.cx = DpiScale::Instance()->ScaleInt(size.cx);
  size.cy = DpiScale::Instance()->ScaleInt(size.cy);
  // The comparison is made after scaling, so an unchanged size does not arrange the owner again.
  if (size == item_size_) return;
  item_size_ = size;
  if (owner_) owner_->Arrange();
}

UiSize TileLayout::ArrangeChildren(const ControlList& items, UiRect content) {
  const int W = content.Width();
  // Example: content 503 wide with items 120 wide gives 4 columns of 125 with 3 spare, so the
  // first three cells of each row are 126 wide.
  if (item_size_.cx > 0) columns_ = W / item_size_.cx;
  if (columns_ <= 0) columns_ = 1;
  const int cell_width = W / columns_;
  const int spare = W - cell_width * columns_;
  // Half the gap insets each cell on both sides, so neighbouring cells end up one whole gap apart.
  const int half = child_margin_ / 2;

  int x = content.left;
  int row_top = content.top;
  int index = 0;
  int row_height = 0;
  int extra = spare;
  int used_height = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    Control* child = items[i].get();
    if (!child->IsVisible()) continue;
    if (child->IsFloat()) {
      PlaceFloatChild(child, content);
      continue;
    }
    int cell_right = x + cell_width;
    if (extra > 0) {
      ++cell_right;
      --extra;
    }

    // At a row's first child, the row height is measured by looking ahead over up to columns_
    // taking-part children.
    if (index % columns_ == 0) {
      // The row is as tall as its tallest child, each measured in its cell.
      int column = 0;
      for (size_t k = i; k < items.size() && column < columns_; ++k) {
        Control* c = items[k].get();
        if (!c->IsVisible() || c->IsFloat()) continue;
        int cell = cell_width + (column < spare ? 1 : 0);
        bool edge = column == 0 || column == columns_ - 1;
        UiRect margin = c->GetMargin();
        // Edge columns lose half a gap and inner ones a whole gap before the estimate.
        int w = cell - margin.left - margin.right - (edge ? half : child_margin_);
        w = ClampWidth(c, w);
        UiSize est = c->EstimateSize(UiSize{w, 9999});
        int height = ClampHeight(c, est.cy);
        row_height = std::max(row_height, height + margin.top + margin.bottom);
        ++column;
      }
    }

    UiRect margin = child->GetMargin();
    int left = x + half + margin.left;
    int right = cell_right - half - margin.right;
    int top = row_top + margin.top;
    int bottom = row_top + row_height;
    UiSize est = child->EstimateSize(UiSize{right - left, bottom - top});
    int width = ClampWidth(child, est.cx == kSizeStretch ? right - left : est.cx);
    int height = ClampHeight(child, est.cy == kSizeStretch ? bottom - top : est.cy);
    // Centred both ways in the space left between the cell's insets and the child's margins.
    int placed_left = (left + right - width) / 2;
    int placed_top = (top + bottom - height) / 2;
    child->SetPos(UiRect{placed_left, placed_top, placed_left + width, placed_top + height});
    // The content height so far, down to the bottom of the current row.
    used_height = row_top + row_height - content.top;

    ++index;
    // After the last column, the next row starts one gap below this row's height.
    if (index % columns_ == 0) {
      row_top += row_height + child_margin_;
      x = content.left;
      extra = spare;
      row_height = 0;
    } else {
      x = cell_right;
    }
  }
  // The width is always the whole content width.
  return UiSize{W, used_height};
}

UiSize TileLayout::EstimateSizeByChildren(const ControlList& items,
                                          UiSize available) {
  UiSize result{0, 0};
  // The width comes from the owner's base Control estimate rather than its Box override; without
  // an owner it stays 0.
  if (owner_) result = owner_->Control::EstimateSize(available);
  result.cy = 0;
  if (item_size_.cx > 0 && owner_) columns_ = owner_->GetFixedWidth() / item_size_.cx;
  if (columns_ <= 0) columns_ = 1;
  int count = 0;
  for (const std::unique_ptr<Control>& item : items) {
    Control* child = item.get();
    if (child->IsVisible()) ++count;
  }
  if (count > 0) {
    // Rows round up: 7 visible items in 3 columns give 3 rows, each as tall as the first item's
    // fixed height, with 2 gaps between them.
    int rows = (count + columns_ - 1) / columns_;
    result.cy += rows * items.front()->GetFixedHeight() + (rows - 1) * child_margin_ +
                 padding_.top + padding_.bottom;
  }
  return result;
}

}  // namespace ui
