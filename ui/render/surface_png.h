// Saves a render context's surface (premultiplied ARGB, top-down) as a PNG
// file through GDI+'s encoder: screenshots of windows drawn off-screen.
#ifndef UI_RENDER_SURFACE_PNG_H_
#define UI_RENDER_SURFACE_PNG_H_

#include <string>

namespace ui {

class IRenderContext;

// False when the surface is empty, GDI+ has no PNG encoder or the file
// could not be written.
bool SaveSurfacePng(IRenderContext* surface, const std::wstring& path);

}  // namespace ui

#endif  // UI_RENDER_SURFACE_PNG_H_
