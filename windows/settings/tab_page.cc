/*
 * Gives a page its name, its dialog and a copy of the dialog's context, and reports whether the
 * update engine is idle by passing the model's state type and pass to IsEngineIdle.
 */
#include "windows/settings/tab_page.h"

#include "app/controller/launcher_model.h"
#include "base/thread/thread_checker.h"
#include "base/thread/thread_registry.h"
#include "windows/main/asset_texts.h"
#include "windows/settings/setting_form.h"

namespace SettingComponents {

void TabPage::Init(const std::wstring& name, SettingForm* dialog) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  SetName(name);
  dialog_ = dialog;
  context_ = dialog->context();
}

bool EngineIdleNow(const LauncherModel& model) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  const LauncherModel::StateInfo state = model.state();
  return IsEngineIdle(state.type, state.pass);
}

}  // namespace SettingComponents
