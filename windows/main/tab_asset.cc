#include "windows/main/tab_asset.h"

#include <windows.h>
#include <commctrl.h>

#include "ui/skin/global_resources.h"

namespace MainComponents {

std::wstring TabAsset::LanguageText(const wchar_t* id) const {
  return context_.resources->GetText(id);
}

void RefreshShownToolTip(ui::Control* control) {
  ui::Window* window = control->GetWindow();
  if (!window || window->GetHoverControl() != control) return;
  HWND tip = window->GetTooltipWindow();
  if (!tip || !::IsWindowVisible(tip)) return;
  std::wstring text = control->GetToolTipText();
  // The window's one tool, as it registered it; the tooltip copies the text.
  TOOLINFOW info = {};
  info.cbSize = sizeof(info);
  info.uFlags = TTF_IDISHWND;
  info.hwnd = window->GetHWND();
  info.uId = reinterpret_cast<UINT_PTR>(window->GetHWND());
  info.hinst = ::GetModuleHandleW(nullptr);
  info.lpszText = &text[0];
  ::SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}

}  // namespace MainComponents
