/*
 * Each arrange asks the owner for IVirtualLayoutHost. When there are more elements than controls,
 * the height is computed rather than laid out, and the host rebinds its controls before the result
 * is returned.
 */
#include "ui/layout/virtual_layout.h"

#include <algorithm>
#include <cstdint>

#include "ui/core/box.h"

namespace ui {

UiSize VirtualLayout::ArrangeChildren(const ControlList& items, UiRect content) {
  auto* host = dynamic_cast<IVirtualLayoutHost*>(owner_);
  if (host && host->GetElementCount() > static_cast<int>(items.size())) {
    // Negative element heights count as 0. For example, 100000 elements of height 30000 give 3e9,
    // which is clamped to INT32_MAX below.
    int64_t height = static_cast<int64_t>(host->GetElementCount()) *
                     std::max(host->GetElementHeight(), 0);
    UiSize result{content.Width(), static_cast<int32_t>(std::min<int64_t>(height, INT32_MAX))};
    host->ReArrangeChildren(false);
    return result;
  }
  return VLayout::ArrangeChildren(items, content);
}

}  // namespace ui
