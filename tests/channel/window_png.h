// Paints a framework window's whole tree into its surface and saves the
// surface as a PNG file (premultiplied ARGB, as the window shows it).
#ifndef TESTS_CHANNEL_WINDOW_PNG_H_
#define TESTS_CHANNEL_WINDOW_PNG_H_

#include <string>

namespace ui {
class Window;
}

// False with `error` set when it could not be painted or saved.
bool SaveWindowPng(ui::Window* window, const std::wstring& path, std::string* error);

#endif  // TESTS_CHANNEL_WINDOW_PNG_H_
