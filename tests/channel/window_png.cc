#include "channel/window_png.h"

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cwchar>
#include <vector>

#include "ui/core/window.h"
#include "ui/render/render_context.h"

namespace {

namespace gp = Gdiplus::DllExports;

bool PngEncoder(CLSID* clsid) {
  UINT count = 0, size = 0;
  if (gp::GdipGetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
  std::vector<BYTE> buffer(size);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (gp::GdipGetImageEncoders(count, size, codecs) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i) {
    if (std::wcscmp(codecs[i].MimeType, L"image/png") == 0) {
      *clsid = codecs[i].Clsid;
      return true;
    }
  }
  return false;
}

}  // namespace

bool SaveWindowPng(ui::Window* window, const std::wstring& path, std::string* error) {
  HWND hwnd = window->GetHWND();
  if (!::IsWindow(hwnd)) {
    *error = "the window has no handle";
    return false;
  }
  ::InvalidateRect(hwnd, nullptr, FALSE);
  window->Paint();
  ui::IRenderContext* surface = window->GetRenderContext();
  const int width = surface ? surface->GetWidth() : 0;
  const int height = surface ? surface->GetHeight() : 0;
  if (width <= 0 || height <= 0 || !surface->GetBits()) {
    *error = "the window's surface is empty";
    return false;
  }
  CLSID png;
  if (!PngEncoder(&png)) {
    *error = "no PNG encoder";
    return false;
  }
  Gdiplus::GpBitmap* bitmap = nullptr;
  if (gp::GdipCreateBitmapFromScan0(width, height, width * 4, PixelFormat32bppPARGB,
                                    reinterpret_cast<BYTE*>(surface->GetBits()),
                                    &bitmap) != Gdiplus::Ok) {
    *error = "the surface could not be read";
    return false;
  }
  const bool saved = gp::GdipSaveImageToFile(bitmap, path.c_str(), &png, nullptr) == Gdiplus::Ok;
  gp::GdipDisposeImage(bitmap);
  if (!saved) *error = "the file could not be written";
  return saved;
}
