// GDI+ whole: the one way to include <gdiplus.h> (it needs IStream from
// objidl.h first, and min and max in its own namespace since the build
// defines NOMINMAX), and the flat API (gdiplus.dll's exports) as `gp`.
// For sources that call GDI+; headers that only pass its objects on include
// "ui/render/gdiplus_fwd.h".
#ifndef UI_RENDER_GDIPLUS_FLAT_H_
#define UI_RENDER_GDIPLUS_FLAT_H_

#include <windows.h>
#include <objidl.h>

#include <algorithm>

namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

namespace ui {
namespace gp = Gdiplus::DllExports;
}  // namespace ui

#endif  // UI_RENDER_GDIPLUS_FLAT_H_
