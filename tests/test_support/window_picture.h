// A window's picture as the test channel saves it (PNG), read back through
// GDI+, and where the ink lies in it; and what the screen itself shows.
// Any thread; each read or save starts and ends GDI+ for itself.
#ifndef TESTS_TEST_SUPPORT_WINDOW_PICTURE_H_
#define TESTS_TEST_SUPPORT_WINDOW_PICTURE_H_

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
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

// What the screen shows in `rect` (screen coordinates), the windows of every
// process included: opaque RGB. Under Xvfb the test's display is its own.
inline bool ReadScreen(const RECT& rect, Picture* picture) {
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return false;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  HDC screen = GetDC(nullptr);
  HDC copy = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(copy, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool read = false;
  if (bitmap) {
    HGDIOBJ previous = SelectObject(copy, bitmap);
    read = BitBlt(copy, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY) != FALSE;
    GdiFlush();
    SelectObject(copy, previous);
    if (read) {
      picture->width = width;
      picture->height = height;
      const uint32_t* pixels = static_cast<const uint32_t*>(bits);
      picture->pixels.assign(pixels, pixels + static_cast<size_t>(width) * height);
      for (uint32_t& pixel : picture->pixels) pixel |= 0xFF000000u;
    }
    DeleteObject(bitmap);
  }
  DeleteDC(copy);
  ReleaseDC(nullptr, screen);
  return read;
}

// The screen's `rect` as a PNG file.
inline bool SaveScreenPng(const RECT& rect, const std::wstring& path) {
  namespace gp = Gdiplus::DllExports;
  Picture picture;
  if (!ReadScreen(rect, &picture)) return false;
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartupInput input;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return false;
  UINT count = 0, size = 0;
  gp::GdipGetImageEncodersSize(&count, &size);
  std::vector<BYTE> codecs(size);
  auto* info = reinterpret_cast<Gdiplus::ImageCodecInfo*>(codecs.data());
  bool saved = false;
  Gdiplus::GpBitmap* image = nullptr;
  if (size && gp::GdipGetImageEncoders(count, size, info) == Gdiplus::Ok &&
      gp::GdipCreateBitmapFromScan0(picture.width, picture.height, picture.width * 4,
                                    PixelFormat32bppARGB,
                                    reinterpret_cast<BYTE*>(picture.pixels.data()),
                                    &image) == Gdiplus::Ok) {
    for (UINT i = 0; i < count && !saved; ++i) {
      if (wcscmp(info[i].MimeType, L"image/png") == 0)
        saved = gp::GdipSaveImageToFile(image, path.c_str(), &info[i].Clsid, nullptr) == Gdiplus::Ok;
    }
    gp::GdipDisposeImage(image);
  }
  Gdiplus::GdiplusShutdown(token);
  return saved;
}

// The part `rect` of a picture (left, top, right, bottom in its pixels).
inline Picture Crop(const Picture& picture, const PictureRect& rect) {
  Picture part;
  part.width = std::max(0, std::min(rect.right, picture.width) - std::max(rect.left, 0));
  part.height = std::max(0, std::min(rect.bottom, picture.height) - std::max(rect.top, 0));
  for (int y = 0; y < part.height; ++y)
    for (int x = 0; x < part.width; ++x)
      part.pixels.push_back(picture.At(std::max(rect.left, 0) + x, std::max(rect.top, 0) + y));
  return part;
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
