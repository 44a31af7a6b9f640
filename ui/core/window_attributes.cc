// The window settings a skin's "Window" root carries, applied one at a time
// in the order written (each sees what the ones before it left).
#include "ui/core/ui_resources.h"
#include "ui/core/window.h"

namespace ui {

void Window::ApplyWindowAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"textid") {
    if (hwnd_ && resources_) ::SetWindowTextW(hwnd_, resources_->GetText(value).c_str());
    return;
  }
  if (skin_attributes_.Apply(name, value, &shadow_, hwnd_)) ResizeToInitialSize();
}

}  // namespace ui
