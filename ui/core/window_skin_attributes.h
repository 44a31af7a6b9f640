// WindowSkinAttributes: the settings a skin's "Window" root carries: the
// initial size (and the content size it replaced), edging, size box,
// caption, round corner, alpha-fix corner, the min/max track sizes and the
// height percent; the shadow attributes are written into the window's
// shadow. A value inside its window; UI thread only, like the window.
#ifndef UI_CORE_WINDOW_SKIN_ATTRIBUTES_H_
#define UI_CORE_WINDOW_SKIN_ATTRIBUTES_H_

#include <windows.h>

#include <string>

#include "ui/core/window_shadow.h"
#include "ui/util/geometry.h"

namespace ui {

class WindowSkinAttributes {
 public:
  // Applies one attribute; the skin's are applied in the order written, each
  // seeing what the ones before it left. `shadow` is the window's, `hwnd`
  // its handle (null before it has one). An unknown name changes nothing.
  // True when the initial size was stored: a window whose handle has no
  // root yet takes that size at once.
  bool Apply(const std::wstring& name, const std::wstring& value, WindowShadow* shadow,
             HWND hwnd);
  // cx, cy in skin pixels (scaled when asked), the attached shadow's
  // thickness added.
  void SetInitialSize(int cx, int cy, bool dpi_scale, const WindowShadow& shadow);
  // The initial size so far (when whole) becomes the content size.
  void StoreInitialSize(UiSize size);

  UiSize GetInitialSize() const { return initial_size_; }
  UiSize GetContentSize() const { return content_size_; }
  UiRect GetSizeBox() const { return size_box_; }
  void SetSizeBox(const UiRect& box) { size_box_ = box; }
  UiRect GetCaptionRect() const { return caption_; }
  void SetCaptionRect(const UiRect& caption) { caption_ = caption; }
  UiSize GetRoundCorner() const { return round_corner_; }
  UiRect GetAlphaFixCorner() const { return alpha_fix_corner_; }
  UiRect GetEdging() const { return edging_; }
  UiSize GetMinInfo() const { return min_info_; }
  UiSize GetMaxInfo() const { return max_info_; }
  double GetHeightPercent() const { return height_percent_; }

 private:
  // "expand": the root owner's outer size less the value; false without an
  // owner window.
  bool ExpandToOwner(const std::wstring& value, UiSize shadow, HWND hwnd);
  // "heightpercent": a share of the work area's height, within the limits.
  void SetHeightPercent(const std::wstring& value, UiSize shadow, HWND hwnd);

  UiSize initial_size_ = {0, 0};
  UiSize content_size_ = {0, 0};
  UiRect edging_ = {0, 0, 0, 0};
  UiRect size_box_ = {0, 0, 0, 0};
  UiRect alpha_fix_corner_ = {0, 0, 0, 0};
  UiSize round_corner_ = {0, 0};
  UiRect caption_ = {0, 0, 0, 0};
  UiSize min_info_ = {0, 0};
  UiSize max_info_ = {0, 0};
  double height_percent_ = 0.0;
};

}  // namespace ui

#endif  // UI_CORE_WINDOW_SKIN_ATTRIBUTES_H_
