/*
 * Hands out the GDI+ backend's drawing objects behind the factory's interfaces, each one new and
 * owned by the caller through its unique_ptr. Pens, matrices, paths, bitmaps, render contexts and
 * text effects come from their constructors, and the two brushes from Brush_Gdiplus's own makers.
 * The factory keeps no state between calls.
 */
#include "ui/render/render_factory_gdiplus.h"

#include "ui/render/brush_gdiplus.h"
#include "ui/render/gdi_bitmap.h"
#include "ui/render/matrix_gdiplus.h"
#include "ui/render/path_gdiplus.h"
#include "ui/render/pen_gdiplus.h"
#include "ui/render/render_context_gdiplus.h"
#include "ui/render/text_effect_gdiplus.h"

namespace ui {

std::unique_ptr<IPen> RenderFactory_GdiPlus::CreatePen(uint32_t color, int32_t width) {
  return std::make_unique<Pen_GdiPlus>(color, width);
}

std::unique_ptr<IBrush> RenderFactory_GdiPlus::CreateBitmapBrush(HBITMAP bitmap) {
  return Brush_Gdiplus::MakeBitmap(bitmap);
}

std::unique_ptr<IBrush> RenderFactory_GdiPlus::CreateSolidBrush(uint32_t color) {
  return Brush_Gdiplus::MakeSolid(color);
}

std::unique_ptr<IMatrix> RenderFactory_GdiPlus::CreateMatrix() {
  return std::make_unique<Matrix_Gdiplus>();
}

std::unique_ptr<IPath> RenderFactory_GdiPlus::CreatePath() {
  return std::make_unique<Path_Gdiplus>();
}

std::unique_ptr<IBitmap> RenderFactory_GdiPlus::CreateBitmap() {
  return std::make_unique<GdiBitmap>();
}

// Each call gives a separate context that owns its own DC and section.
std::unique_ptr<IRenderContext> RenderFactory_GdiPlus::CreateRenderContext() {
  return std::make_unique<RenderContext_GdiPlus>();
}

std::unique_ptr<ITextEffect> RenderFactory_GdiPlus::CreateTextEffect() {
  return std::make_unique<TextEffect_GdiPlus>();
}

}  // namespace ui
