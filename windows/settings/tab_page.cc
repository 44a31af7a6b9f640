#include "windows/settings/tab_page.h"

#include "app/controller/launcher_controller.h"
#include "base/thread/thread_checker.h"
#include "base/thread/thread_registry.h"
#include "windows/main/asset_texts.h"

namespace SettingComponents {

void TabPage::Init(const std::wstring& name, SettingForm* dialog) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  SetName(name);
  dialog_ = dialog;
}

bool EngineIdleNow() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  const LauncherController::StateInfo state =
      LauncherController::GetInstance()->GetCurrentStateInfo();
  return IsEngineIdle(state.type, state.pass);
}

}  // namespace SettingComponents
