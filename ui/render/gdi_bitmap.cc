/*
 * Owns one 32-bit DIB section together with its pixel pointer and size. Init replaces it, CleanUp
 * and the destructor delete it, and DetachBitmap hands the handle out. The pixel routines clamp
 * rectangles to the bitmap and address memory rows that lie width_ pixels apart.
 */
#include "ui/render/gdi_bitmap.h"

#include <algorithm>
#include <cstring>

namespace ui {

GdiBitmap::~GdiBitmap() { CleanUp(); }

void GdiBitmap::CleanUp() {
  if (bitmap_) ::DeleteObject(bitmap_);
  bitmap_ = nullptr;
  bits_ = nullptr;
  width_ = 0;
  height_ = 0;
  top_down_ = false;
}

bool GdiBitmap::Init(HDC hdc, int32_t width, int32_t height, bool flip_height) {
  CleanUp();
  // CleanUp runs first, so any failed Init leaves an empty bitmap on which the pixel routines do
  // nothing.
  if (!hdc || width <= 0 || height <= 0) return false;

  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height asks GDI for a top-down DIB, whose first memory row is the top row.
  info.bmiHeader.biHeight = flip_height ? -height : height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // Each pixel takes four bytes, so 100 by 50 gives 20000.
  info.bmiHeader.biSizeImage = static_cast<DWORD>(width) * height * 4;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(hdc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    if (bitmap) ::DeleteObject(bitmap);
    return false;
  }
  bitmap_ = bitmap;
  bits_ = static_cast<uint32_t*>(bits);
  width_ = width;
  height_ = height;
  top_down_ = flip_height;
  return true;
}

void GdiBitmap::Clear() {
  if (bits_) std::memset(bits_, 0, static_cast<size_t>(width_) * height_ * 4);
}

// The caller takes the handle and must delete it; the pixel pointer goes with it.
HBITMAP GdiBitmap::DetachBitmap() {
  HBITMAP bitmap = bitmap_;
  bitmap_ = nullptr;
  bits_ = nullptr;
  width_ = 0;
  height_ = 0;
  return bitmap;
}

UiRect GdiBitmap::ClampToBitmap(const UiRect& rect) const {
  return UiRect::Intersect(rect, UiRect{0, 0, width_, height_});
}

void GdiBitmap::FillRectAlpha(const UiRect& rect, uint8_t value) {
  if (!bits_) return;
  UiRect r = ClampToBitmap(rect);
  if (r.IsEmpty()) return;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    // memset writes the byte into all four bytes of each pixel: value 0 gives 0x00000000, and
    // value 0xFF gives 0xFFFFFFFF.
    std::memset(bits_ + static_cast<size_t>(y) * width_ + r.left, value,
                static_cast<size_t>(r.Width()) * 4);
  }
}

void GdiBitmap::RepairAlpha(const UiRect& rect, const UiRect& padding, int32_t alpha) {
  if (!bits_) return;
  const UiRect r = ClampToBitmap(rect);
  constexpr uint32_t kAlpha = 0xFF000000u;
  // Whole rows, so that a full repaint's repair runs as fast as a copy.
  const bool match = alpha > 0 && alpha <= 255;
  // With alpha 1, a pixel 0x01RRGGBB becomes 0x00RRGGBB and any other pixel becomes 0xFFRRGGBB. An
  // alpha outside 1..255 makes every pixel opaque.
  const uint32_t matched = static_cast<uint32_t>(match ? alpha : 0) << 24;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    int32_t left = r.left, right = r.right;
    if (y < padding.top || y >= height_ - padding.bottom) {
      // Above and below the padding's rows only its columns: the corners stay.
      left = std::max(left, padding.left);
      right = std::min(right, width_ - padding.right);
    }
    uint32_t* row = bits_ + static_cast<size_t>(y) * width_;
    if (!match) {
      for (int32_t x = left; x < right; ++x) row[x] |= kAlpha;
    } else {
      for (int32_t x = left; x < right; ++x) {
        const uint32_t p = row[x];
        row[x] = (p & ~kAlpha) | ((p & kAlpha) == matched ? 0u : kAlpha);
      }
    }
  }
}

}  // namespace ui
