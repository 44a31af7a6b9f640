/*
 * Looks up a language text through the window context's resources for every page.
 */
#include "windows/main/tab_asset.h"

#include "ui/skin/global_resources.h"

namespace MainComponents {

std::wstring TabAsset::LanguageText(const wchar_t* id) const {
  return context_.resources->GetText(id);
}

}  // namespace MainComponents
