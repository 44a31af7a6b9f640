/*
 * Saves a render context's pixels as a PNG file: GDI+'s PNG encoder is found by MIME type, and the
 * surface's bits are wrapped in a GDI+ bitmap of the same size and saved through it.
 */
#include "ui/render/surface_png.h"

#include <cwchar>
#include <vector>

#include "ui/render/gdiplus_flat.h"
#include "ui/render/render_context.h"

namespace ui {

namespace {

// Fills clsid with the encoder whose MIME type is "image/png"; false when GDI+ lists no encoders
// or none matches.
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

bool SaveSurfacePng(IRenderContext* surface, const std::wstring& path) {
  const int width = surface ? surface->GetWidth() : 0;
  const int height = surface ? surface->GetHeight() : 0;
  if (width <= 0 || height <= 0 || !surface->GetBits()) return false;
  CLSID png;
  if (!PngEncoder(&png)) return false;
  Gdiplus::GpBitmap* bitmap = nullptr;
  // The stride is width * 4 because the rows are packed 32-bit pixels, read as premultiplied ARGB.
  if (gp::GdipCreateBitmapFromScan0(width, height, width * 4, PixelFormat32bppPARGB,
                                    reinterpret_cast<BYTE*>(surface->GetBits()),
                                    &bitmap) != Gdiplus::Ok) {
    return false;
  }
  const bool saved = gp::GdipSaveImageToFile(bitmap, path.c_str(), &png, nullptr) == Gdiplus::Ok;
  gp::GdipDisposeImage(bitmap);
  return saved;
}

}  // namespace ui
