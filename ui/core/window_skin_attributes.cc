/*
 * Parses a skin's Window attributes one at a time into this object's fields and into the window's
 * shadow, scaling pixel values by the DPI scale. Sizes that depend on the shadow use the thickness
 * it had when the call began, so the order in which attributes are written matters: a shadow
 * corner or attachment written after "size" does not change the size already stored. Only "size",
 * "heightpercent" and a successful "expand" report that an initial size was stored.
 */
#include "ui/core/window_skin_attributes.h"

#include <algorithm>
#include <cwchar>

#include "ui/core/window.h"
#include "ui/render/dpi_scale.h"
#include "ui/util/number_list.h"

namespace ui {

namespace {

UiSize ScaleSize(UiSize size) {
  const DpiScale* dpi = DpiScale::Instance();
  return UiSize{dpi->ScaleInt(size.cx), dpi->ScaleInt(size.cy)};
}

// Follows GW_OWNER links to the top of the owner chain; a window without an owner gives null, and
// the window itself is never returned.
HWND RootOwner(HWND hwnd) {
  HWND owner = ::GetWindow(hwnd, GW_OWNER);
  while (owner) {
    HWND next = ::GetWindow(owner, GW_OWNER);
    if (!next) break;
    owner = next;
  }
  return owner;
}

}  // namespace

bool WindowSkinAttributes::Apply(const std::wstring& name, const std::wstring& value,
                                 WindowShadow* shadow, HWND hwnd) {
  // A detached shadow adds no thickness to any of the sizes computed below.
  const UiRect thickness = shadow->attached ? shadow->padding : UiRect{0, 0, 0, 0};
  const UiSize shadow_size{thickness.left + thickness.right, thickness.top + thickness.bottom};
  if (name == L"size") {
    const UiSize size = ReadSize(value);
    SetInitialSize(size.cx, size.cy, true, *shadow);
    return true;
  } else if (name == L"expand") {
    return ExpandToOwner(value, shadow_size, hwnd);
  } else if (name == L"heightpercent") {
    SetHeightPercent(value, shadow_size, hwnd);
    return true;
  } else if (name == L"edging") {
    edging_ = DpiScale::Instance()->ScaleRect(ReadRect(value));
  } else if (name == L"sizebox") {
    size_box_ = ReadRect(value);
  } else if (name == L"caption") {
    caption_ = DpiScale::Instance()->ScaleRect(ReadRect(value));
  } else if (name == L"roundcorner") {
    round_corner_ = ScaleSize(ReadSize(value));
  } else if (name == L"mininfo" || name == L"maxinfo") {
    // A zero component means no limit and stays zero; any other gets the shadow thickness added,
    // e.g. "300,0" at scale 1 with a 10-pixel shadow on each side gives 320 by 0.
    UiSize size = ScaleSize(ReadSize(value));
    if (size.cx != 0) size.cx += shadow_size.cx;
    if (size.cy != 0) size.cy += shadow_size.cy;
    (name == L"mininfo" ? min_info_ : max_info_) = size;
  } else if (name == L"shadowattached") {
    shadow->attached = value == L"true";
  } else if (name == L"shadowimage") {
    shadow->image = value;
    shadow->default_image = false;
  } else if (name == L"shadowcorner") {
    shadow->corner = ReadRect(value);
    // The corner is kept as written, while the padding and its saved copy take the scaled value.
    shadow->padding = DpiScale::Instance()->ScaleRect(shadow->corner);
    shadow->saved_padding = shadow->padding;
  } else if (name == L"alphafixcorner" || name == L"custom_shadow") {
    alpha_fix_corner_ = DpiScale::Instance()->ScaleRect(ReadRect(value));
  }
  // Every attribute other than the three size attributes returns false, whether known or not.
  return false;
}

bool WindowSkinAttributes::ExpandToOwner(const std::wstring& value, UiSize shadow, HWND hwnd) {
  Window* owner = Window::FromHWND(RootOwner(hwnd));
  if (!owner) return false;
  RECT outer;
  ::GetWindowRect(owner->GetHWND(), &outer);
  const UiRect theirs = owner->IsShadowAttached() ? owner->GetShadowPadding() : UiRect{0, 0, 0, 0};
  const UiSize less = ReadSize(value);
  // Example: owner 800 by 600 outside with a 10-pixel attached shadow on every side, value
  // "100,50", this window's shadow 20 by 20: cx = 800 - 20 - 100 + 20 = 700 and cy = 600 - 20 - 50
  // + 20 = 550. The value is not DPI-scaled.
  const int cx = (outer.right - outer.left) - theirs.left - theirs.right - less.cx + shadow.cx;
  const int cy = (outer.bottom - outer.top) - theirs.top - theirs.bottom - less.cy + shadow.cy;
  StoreInitialSize(UiSize{cx, cy});
  return true;
}

void WindowSkinAttributes::SetHeightPercent(const std::wstring& value, UiSize shadow, HWND hwnd) {
  // Text that does not parse yields 0, which gives a zero height before the limits.
  height_percent_ = std::wcstod(value.c_str(), nullptr);
  MONITORINFO monitor = {sizeof(monitor)};
  ::GetMonitorInfoW(::MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &monitor);
  // Example: a work area 1000 tall at 0.5 gives 500; a min track height of 600 with a 20-pixel
  // shadow raises it to 580, stored as 600 once the shadow is added back.
  int cy = static_cast<int>((monitor.rcWork.bottom - monitor.rcWork.top) * height_percent_);
  if (min_info_.cy != 0) cy = std::max(cy, min_info_.cy - shadow.cy);
  if (max_info_.cy != 0) cy = std::min(cy, max_info_.cy - shadow.cy);
  // The width stays what an earlier attribute stored; without one, it is only the shadow's
  // thickness.
  const int cx = initial_size_.cx != 0 ? initial_size_.cx : shadow.cx;
  StoreInitialSize(UiSize{cx, cy + shadow.cy});
}

void WindowSkinAttributes::SetInitialSize(int cx, int cy, bool dpi_scale,
                                          const WindowShadow& shadow) {
  if (dpi_scale) {
    cx = DpiScale::Instance()->ScaleInt(cx);
    cy = DpiScale::Instance()->ScaleInt(cy);
  }
  if (shadow.attached) {
    cx += shadow.padding.left + shadow.padding.right;
    cy += shadow.padding.top + shadow.padding.bottom;
  }
  StoreInitialSize(UiSize{cx, cy});
}

void WindowSkinAttributes::StoreInitialSize(UiSize size) {
  // The previous initial size becomes the content size only when both its sides are nonzero, so
  // the first stored size leaves the content size at zero.
  if (initial_size_.cx != 0 && initial_size_.cy != 0) content_size_ = initial_size_;
  initial_size_ = size;
}

}  // namespace ui
