// A window's picture as the test channel saves it (PNG), read back through
// GDI+, and where the ink lies in it. Any thread; each read starts and ends
// GDI+ for itself.
#ifndef TESTS_TEST_SUPPORT_WINDOW_PICTURE_H_
#define TESTS_TEST_SUPPORT_WINDOW_PICTURE_H_

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ui/render/gdiplus_flat.h"

namespace testing_support {

// A picture's pixels, ARGB, row after row.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A rectangle of a picture: left, top, right, bottom (right and bottom
// outside), as the tree dump writes rects.
struct PictureRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return left >= right || top >= bottom; }
};

inline bool ReadPng(const std::wstring& path, Picture* picture) {
  namespace gp = Gdiplus::DllExports;
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartupInput input;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return false;
  Gdiplus::GpBitmap* bitmap = nullptr;
  UINT width = 0, height = 0;
  bool read = gp::GdipCreateBitmapFromFile(path.c_str(), &bitmap) == Gdiplus::Ok &&
              gp::GdipGetImageWidth(bitmap, &width) == Gdiplus::Ok &&
              gp::GdipGetImageHeight(bitmap, &height) == Gdiplus::Ok;
  Gdiplus::BitmapData data = {};
  Gdiplus::GpRect all(0, 0, static_cast<INT>(width), static_cast<INT>(height));
  read = read && gp::GdipBitmapLockBits(bitmap, &all, Gdiplus::ImageLockModeRead,
                                        PixelFormat32bppARGB, &data) == Gdiplus::Ok;
  if (read) {
    picture->width = static_cast<int>(width);
    picture->height = static_cast<int>(height);
    picture->pixels.assign(static_cast<size_t>(width) * height, 0);
    for (UINT y = 0; y < height; ++y) {
      std::memcpy(picture->pixels.data() + static_cast<size_t>(y) * width,
                  static_cast<const uint8_t*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride,
                  static_cast<size_t>(width) * 4);
    }
    gp::GdipBitmapUnlockBits(bitmap, &data);
  }
  if (bitmap) gp::GdipDisposeImage(bitmap);
  Gdiplus::GdiplusShutdown(token);
  return read;
}

// The colour most of `rect` has: the ground the ink is drawn on.
inline uint32_t GroundIn(const Picture& picture, const PictureRect& rect) {
  std::map<uint32_t, int> colours;
  for (int y = std::max(rect.top, 0); y < std::min(rect.bottom, picture.height); ++y)
    for (int x = std::max(rect.left, 0); x < std::min(rect.right, picture.width); ++x)
      ++colours[picture.At(x, y)];
  uint32_t ground = 0;
  int most = 0;
  for (const auto& colour : colours) {
    if (colour.second > most) {
      most = colour.second;
      ground = colour.first;
    }
  }
  return ground;
}

// Pixels in `rect` that are not the ground's colour.
inline int InkIn(const Picture& picture, const PictureRect& rect) {
  const uint32_t ground = GroundIn(picture, rect);
  int ink = 0;
  for (int y = std::max(rect.top, 0); y < std::min(rect.bottom, picture.height); ++y)
    for (int x = std::max(rect.left, 0); x < std::min(rect.right, picture.width); ++x)
      ink += picture.At(x, y) != ground;
  return ink;
}

// The box around the pixels of `rect` that stand out of its ground by more
// than a faint edge (a channel a quarter of the way to the ink); empty when
// there are none.
inline PictureRect InkBounds(const Picture& picture, const PictureRect& rect) {
  const uint32_t ground = GroundIn(picture, rect);
  PictureRect box{rect.right, rect.bottom, rect.left, rect.top};
  for (int y = std::max(rect.top, 0); y < std::min(rect.bottom, picture.height); ++y) {
    for (int x = std::max(rect.left, 0); x < std::min(rect.right, picture.width); ++x) {
      const uint32_t p = picture.At(x, y);
      int distance = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>((p >> shift) & 0xFF);
        const int b = static_cast<int>((ground >> shift) & 0xFF);
        distance = std::max(distance, a > b ? a - b : b - a);
      }
      if (distance < 64) continue;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x + 1);
      box.bottom = std::max(box.bottom, y + 1);
    }
  }
  return box.Empty() ? PictureRect{} : box;
}

}  // namespace testing_support

#endif  // TESTS_TEST_SUPPORT_WINDOW_PICTURE_H_
