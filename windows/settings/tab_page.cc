#include "windows/settings/tab_page.h"

#include "app/controller/launcher_controller.h"
#include "windows/main/asset_texts.h"

namespace SettingComponents {

void TabPage::Init(const std::wstring& name, SettingForm* dialog) {
  SetName(name);
  dialog_ = dialog;
}

bool EngineIdleNow() {
  const LauncherController::StateInfo state =
      LauncherController::GetInstance()->GetCurrentStateInfo();
  return IsEngineIdle(state.type, state.pass);
}

}  // namespace SettingComponents
