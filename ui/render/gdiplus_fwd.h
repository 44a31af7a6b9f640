// Names of the GDI+ flat-API object types, for headers that only pass them
// on. Sources that call GDI+ include "ui/render/gdiplus_flat.h" instead.
#ifndef UI_RENDER_GDIPLUS_FWD_H_
#define UI_RENDER_GDIPLUS_FWD_H_

namespace Gdiplus {
class GpBitmap;
class GpBrush;
class GpFont;
class GpFontFamily;
class GpGraphics;
class GpImage;
class GpMatrix;
class GpPath;
class GpPen;
class GpStringFormat;
class GpPath;
}  // namespace Gdiplus

#endif  // UI_RENDER_GDIPLUS_FWD_H_
