/*
 * Passes the windows' reads and changes straight to the controller it was built over, checking on
 * every call that it runs on the UI thread. It keeps no state besides that pointer, so each answer
 * comes fresh from the controller at the moment of the call. Version questions read the snapshot
 * the controller last published. Where one answer needs two fields of that snapshot, the method
 * takes the snapshot once so both fields come from the same publication.
 */
#include "app/controller/launcher_model.h"

#include "base/thread/thread_checker.h"
#include "base/thread/thread_registry.h"
#include "update/versions/pre_download_folders.h"
#include "update/versions/version_keys.h"

// The one place where the windows' view meets the controller's fields.

const LauncherSettings& LauncherModel::settings() const {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // A reference into the controller, not a copy, so a caller holding it sees later changes made
  // through ApplySettings, SetCloseToHide and SetGamePath.
  return controller_->SettingsInForce();
}

void LauncherModel::ApplySettings(const LauncherSettings& changed) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  controller_->ApplySettings(changed);
}

void LauncherModel::SetCloseToHide(bool close_to_hide) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  controller_->SetCloseToHide(close_to_hide);
}

void LauncherModel::SetGamePath(const std::wstring& path) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  controller_->SetGamePath(path);
}

void LauncherModel::ApplyPendingLanguageChange() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  controller_->ApplyPendingLanguageChange();
}

std::wstring LauncherModel::Title(const std::string& key) const {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  return controller_->GetTitle(key);
}

const std::vector<JumpLink>& LauncherModel::jump_links() const {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  return controller_->GetJumpLinks();
}

bool LauncherModel::OpenLink(const std::string& key, bool lookup) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  return controller_->OpenLink(key, lookup);
}

std::string LauncherModel::ActivityAddress() const {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  return controller_->GetActivityAddress();
}

std::string LauncherModel::ActivityUrlOverride() const {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // The ActivityURL field of the current server overrides; it stays empty unless setting.json
  // supplied one.
  return controller_->GetServerOverrides().ActivityURL;
}

HWND LauncherModel::main_window() const {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  return controller_->GetMainWindow();
}

void LauncherModel::SetMainWindow(HWND window) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  controller_->SetMainWindow(window);
}

void LauncherModel::NotifyMainWindow(uint32_t message, WPARAM wparam, LPARAM lparam) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  controller_->NotifyMainWindow(message, wparam, lparam);
}

void LauncherModel::ShowMessageBox(HWND owner, const std::wstring& title_id,
                                   const std::wstring& content_id, const std::wstring& no_id,
                                   const std::wstring& yes_id, MessageBoxCallback callback,
                                   bool swap_button_styles) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // The callback is moved on, so this model keeps no copy of it once the box is requested.
  controller_->ShowMessageBox(owner, title_id, content_id, no_id, yes_id, std::move(callback),
                              swap_button_styles);
}

void LauncherModel::ShowOptionsBox(const std::wstring& content_id, const std::wstring& group_name,
                                   const std::vector<std::wstring>& option_ids,
                                   int32_t selected_index, const std::wstring& button_id,
                                   MessageBoxCallback callback) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  controller_->ShowOptionsBox(content_id, group_name, option_ids, selected_index, button_id,
                              std::move(callback));
}

std::shared_ptr<const LauncherModel::Snapshot> LauncherModel::snapshot() const {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // The shared pointer keeps this snapshot alive for the caller even after the engine publishes a
  // newer one.
  return controller_->GetSnapshot();
}

LauncherModel::StateInfo LauncherModel::state() const {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  return controller_->GetCurrentStateInfo();
}

int32_t LauncherModel::pre_download_step() const {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  return controller_->GetPreDownloadStep();
}

std::string LauncherModel::LauncherVersion() const {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // Each of these calls fetches the newest snapshot on its own, so LauncherVersion and
  // DisplayGameVersion called one after the other may read different publications.
  return controller_->GetSnapshot()->launcherVersion;
}

std::string LauncherModel::DisplayGameVersion() const {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  return controller_->GetSnapshot()->displayGameVersion;
}

bool LauncherModel::GameVersionChanged() const {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // One snapshot held for both fields, so the local and remote versions compared always come from
  // the same publication.
  const std::shared_ptr<const Snapshot> published = controller_->GetSnapshot();
  return ::GameVersionChanged(published->localGameVersion, published->remoteGameVersion);
}

bool LauncherModel::HasUnfinishedPreDownload() const {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // The leading :: reaches the free function of the same name from the pre-download folder code,
  // which this member would otherwise hide.
  return ::HasUnfinishedPreDownload(PreDownloadRoot(),
                                    controller_->GetSnapshot()->preDownloadVersion);
}

uint64_t LauncherModel::PreDownloadBytes() const {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  return controller_->GetPreDownloadBytes();
}

bool LauncherModel::ErrorShown() const {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  return controller_->WasErrorShown();
}

bool LauncherModel::MessageBoxOpen() const {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  return controller_->IsMessageBoxOpen();
}

bool LauncherModel::MessageBoxShown() const {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  return controller_->WasMessageBoxShown();
}

bool LauncherModel::TakeCloseQuestion() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // True on the first call of a first run only; the controller clears its pending flag, so every
  // later call returns false.
  return controller_->TakeCloseQuestion();
}
