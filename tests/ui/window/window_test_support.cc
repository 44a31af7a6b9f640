/*
 * Supplies the test window and its helper controls. TestWindow builds its tree from markup text
 * and maps the Click, GdiText and NineGrid tags to the controls defined here. It records watched
 * messages and WM_SYSCOMMAND commands before passing each message to the base class. Pump and
 * PaintNow drive the window on the calling thread, and Show combines them so that later paints
 * come only from what a test does.
 */
#include "ui/window/window_test_support.h"

#include <windowsx.h>

#include "ui/render/render_test_support.h"
#include "ui/skin/global_resources.h"

namespace ui_test {

// Paints the base control first, then draws black text over it with GDI in transparent mode, and
// puts the previous font back into the render context's DC.
void GdiTextControl::Paint(ui::IRenderContext* render, const ui::UiRect& paint_rect) {
  ui::Control::Paint(render, paint_rect);
  const ui::UiRect r = GetPos();
  text_rect = r;
  HDC dc = render->GetDC();
  HFONT font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  HGDIOBJ old = ::SelectObject(dc, font);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, RGB(0, 0, 0));
  RECT box{r.left, r.top, r.right, r.bottom};
  ::DrawTextW(dc, L"Quorvel WWW", -1, &box, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  ::SelectObject(dc, old);
}

NineGridControl::NineGridControl()
    : image_(MakeImage(16, 16, [](int x, int y) -> uint32_t {
        // A pixel is on an edge when x or y is 0-3 or 12-15: (2,2) is a red corner, (8,2) a green
        // edge and (8,8) the blue middle.
        const bool edge_x = x < 4 || x >= 12;
        const bool edge_y = y < 4 || y >= 12;
        if (edge_x && edge_y) return 0xFFFF0000;
        if (edge_x || edge_y) return 0xFF00FF00;
        return 0xFF0000FF;
      })) {}

NineGridControl::~NineGridControl() { DeleteImage(image_); }

void NineGridControl::Paint(ui::IRenderContext* render, const ui::UiRect& paint_rect) {
  // Targets the whole control rect, limited by paint_rect, from the 16 x 16 source, with 4-pixel
  // corner widths.
  render->DrawImageGdiPlus(paint_rect, image_, GetPos(), ui::UiRect{0, 0, 16, 16},
                           ui::UiRect{4, 4, 4, 4});
}

ui::GlobalResources& SkinResources() {
  // Made once for the test program and kept to its end, past every window.
  static ui::GlobalResources* resources = new ui::GlobalResources();
  return *resources;
}

TestWindow::TestWindow(std::wstring skin) : skin_(std::move(skin)) {
  SetResources(&SkinResources());
}

TestWindow::~TestWindow() {
  // gone is optional; a test points it at its own flag to see the destruction.
  if (gone) *gone = true;
}

std::unique_ptr<ui::Control> TestWindow::CreateControl(const std::wstring& name) {
  if (name == L"Click") return std::make_unique<ClickControl>();
  if (name == L"GdiText") return std::make_unique<GdiTextControl>();
  if (name == L"NineGrid") return std::make_unique<NineGridControl>();
  // Any other tag name gives null.
  return nullptr;
}

LRESULT TestWindow::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  for (UINT m : watched) {
    // A message listed twice in watched is recorded twice.
    if (m == message) received.push_back(message);
  }
  if (message == WM_SYSCOMMAND) syscommands.push_back(wparam);
  return ui::WindowImplBase::HandleMessage(message, wparam, lparam);
}

LRESULT TestWindow::OnKeyDown(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) {
  // Esc closes with IDCANCEL and leaves handled as the caller set it; any other key clears
  // handled.
  if (wparam == VK_ESCAPE) {
    Close(IDCANCEL);
    return 0;
  }
  handled = false;
  return 0;
}

LRESULT TestWindow::OnClose(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) {
  if (closed_with) *closed_with = static_cast<UINT>(wparam);
  // A refusing window answers the message itself: nothing is destroyed.
  handled = refuse_close;
  return 0;
}

HWND TestWindow::Open(HWND owner) {
  return Create(owner, L"test window", WS_POPUP, 0, true);
}

void TestWindow::Show() {
  HWND hwnd = GetHWND();
  // Showing the window asks for its full repaint as it shows (a minimised
  // one asks for none): paint it all now, so that later repaints are only
  // what the test caused.
  ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  PaintNow(hwnd);
  Pump();
}

void Pump(int limit) {
  MSG msg;
  // Stops once the queue is empty, or after limit messages even if more keep arriving.
  for (int i = 0; i < limit && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

// The WM_PAINT is sent, not posted, so the whole surface is painted before this returns.
void PaintNow(HWND hwnd) {
  ::InvalidateRect(hwnd, nullptr, FALSE);
  ::SendMessageW(hwnd, WM_PAINT, 0, 0);
}

LPARAM PointParam(int x, int y) { return MAKELPARAM(x, y); }

LPARAM CentreOf(const ui::Control* control) {
  const ui::UiRect r = control->GetPos();
  // Integer division rounds down: a rect spanning 10 to 21 gives 15.
  return PointParam((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

}  // namespace ui_test
