/*
 * Invalidates a framework window, runs its painter so the surface holds the whole tree, then saves
 * that render context as PNG, filling `error` on failure.
 */
#include "channel/window_png.h"

#include <windows.h>

#include "ui/core/window.h"
#include "ui/render/surface_png.h"

bool SaveWindowPng(ui::Window* window, const std::wstring& path, std::string* error) {
  HWND hwnd = window->GetHWND();
  if (!::IsWindow(hwnd)) {
    *error = "the window has no handle";
    return false;
  }
  ::InvalidateRect(hwnd, nullptr, FALSE);
  window->GetPainter().Paint();
  if (!ui::SaveSurfacePng(window->GetRenderContext(), path)) {
    *error = "the window's surface could not be saved as PNG";
    return false;
  }
  return true;
}
