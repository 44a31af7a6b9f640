/*
 * Binds the check page's label and progress bar and clears both, then forgets them on release. The
 * main window writes each check report into them.
 */
#include "windows/main/tab_asset_check.h"

#include "base/thread/thread_checker.h"
#include "base/thread/thread_registry.h"

namespace MainComponents {

void TabAssetCheck::BindControls() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  check_label_ = FindPageControl<ui::Label>(this, L"text_check_asset");
  progress_ = FindPageControl<ui::Progress>(this, L"progress");
  // Starts empty, so that a new check shows no count left from the last one.
  if (check_label_) check_label_->SetText(std::wstring());
  if (progress_) progress_->SetValue(0);
}

void TabAssetCheck::ReleaseControls() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  check_label_ = nullptr;
  progress_ = nullptr;
}

}  // namespace MainComponents
