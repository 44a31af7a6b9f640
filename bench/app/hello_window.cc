// hello_window.exe: the peer of the launcher's start-up figures, a minimal
// windowed mingw program.
//   hello_window.exe                  registers a window class, makes a
//                                     window, destroys it and ends;
//   hello_window.exe layered W H      shows a W x H layered window the way
//                                     the launcher shows its main window: a
//                                     first frame at alpha 0, then a fade in
//                                     steps, and waits until it is closed;
//   hello_window.exe layered W H tray the same with an icon in the
//                                     notification area, removed (NIM_DELETE)
//                                     when the window is closed, as the
//                                     launcher removes its own;
//   hello_window.exe layered W H track
//                                     the same without the icon, tracking the
//                                     pointer's hover and leave as the
//                                     launcher's windows do (200 ms, asked
//                                     again on the first move after either).
#include <windows.h>

#include <shellapi.h>

#include <cwchar>

namespace {

constexpr UINT_PTR kFadeTimer = 1;
constexpr int kFadeStep = 25;
int g_alpha = 0;
NOTIFYICONDATAW g_icon = {};
bool g_has_icon = false;
bool g_track = false;
bool g_tracking = false;
HDC g_memory = nullptr;
SIZE g_size = {};

void Present(HWND window) {
  POINT source = {0, 0};
  RECT rect;
  ::GetWindowRect(window, &rect);
  POINT position = {rect.left, rect.top};
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, static_cast<BYTE>(g_alpha), AC_SRC_ALPHA};
  ::UpdateLayeredWindow(window, nullptr, &position, &g_size, g_memory, &source, 0, &blend,
                        ULW_ALPHA);
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_TIMER:
      g_alpha = g_alpha + kFadeStep > 255 ? 255 : g_alpha + kFadeStep;
      if (g_alpha == 255) ::KillTimer(window, kFadeTimer);
      Present(window);
      return 0;
    case WM_MOUSEMOVE:
      if (g_track && !g_tracking) {
        TRACKMOUSEEVENT track = {sizeof(track), TME_HOVER | TME_LEAVE, window, 200};
        g_tracking = ::TrackMouseEvent(&track) != FALSE;
      }
      return 0;
    case WM_MOUSEHOVER:
    case WM_MOUSELEAVE:
      g_tracking = false;
      return 0;
    case WM_CLOSE: {
      if (g_has_icon) ::Shell_NotifyIconW(NIM_DELETE, &g_icon);
      g_has_icon = false;
      // Destroyed without being hidden first, as the launcher's windows are:
      // without a window manager Wine waits 2 s for a hidden window's state.
      const LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
      ::SetWindowLongPtrW(window, GWL_STYLE, style & ~WS_VISIBLE);
      ::DestroyWindow(window);
      return 0;
    }
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void AddIcon(HWND window) {
  g_icon.cbSize = sizeof(g_icon);
  g_icon.hWnd = window;
  g_icon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  g_icon.uCallbackMessage = WM_APP;
  g_icon.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
  g_has_icon = ::Shell_NotifyIconW(NIM_ADD, &g_icon) != FALSE;
}

int Layered(HINSTANCE instance, int width, int height, bool tray, bool track) {
  g_track = track;
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = Procedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = L"hello_layered";
  if (!RegisterClassW(&window_class)) return 1;
  const int x = (::GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int y = (::GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  HWND window = CreateWindowExW(WS_EX_LAYERED, L"hello_layered", L"hello", WS_OVERLAPPEDWINDOW,
                                x, y, width, height, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  g_memory = ::CreateCompatibleDC(nullptr);
  HBITMAP bitmap = ::CreateDIBSection(g_memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return 1;
  ::SelectObject(g_memory, bitmap);
  DWORD* pixels = static_cast<DWORD*>(bits);
  for (int i = 0; i < width * height; ++i) pixels[i] = 0xFF2060A0;  // opaque, premultiplied
  g_size = {width, height};
  if (tray) AddIcon(window);
  ::ShowWindow(window, SW_SHOW);
  Present(window);
  ::SetTimer(window, kFadeTimer, USER_TIMER_MINIMUM, nullptr);
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return 0;
}

LRESULT CALLBACK PlainProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (argv && argc >= 4 && std::wcscmp(argv[1], L"layered") == 0)
    return Layered(instance, _wtoi(argv[2]), _wtoi(argv[3]),
                   argc >= 5 && std::wcscmp(argv[4], L"tray") == 0,
                   argc >= 5 && std::wcscmp(argv[4], L"track") == 0);

  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = PlainProcedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = L"hello_window";
  if (!RegisterClassW(&window_class)) return 1;
  HWND window = CreateWindowW(L"hello_window", L"hello", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                              nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  DestroyWindow(window);
  return 0;
}
