// hello_window.exe: the peer of the launcher's start-up figures, a minimal
// windowed mingw program: registers a window class, makes a window, destroys
// it and ends.
#include <windows.h>

namespace {

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = Procedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = L"hello_window";
  if (!RegisterClassW(&window_class)) return 1;
  HWND window = CreateWindowW(L"hello_window", L"hello", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                              nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  DestroyWindow(window);
  return 0;
}
