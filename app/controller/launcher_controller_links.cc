// The controller's links: opening a configured address.
#include <windows.h>

#include <utility>

#include "app/config/common_config.h"
#include "app/controller/launcher_controller.h"
#include "app/controller/launcher_services.h"
#include "base/thread/thread_checker.h"
#include "base/thread/thread_registry.h"

void LauncherController::TakeSkinConfiguration(std::map<std::string, std::wstring> new_titles,
                                               std::map<std::string, std::string> new_links,
                                               std::vector<JumpLink> new_jump_links) {
  titles_ = std::move(new_titles);
  links_ = std::move(new_links);
  jump_links_ = std::move(new_jump_links);
}

std::wstring LauncherController::GetTitle(const std::string& key) const {
  auto found = titles_.find(key);
  return found == titles_.end() ? std::wstring() : found->second;
}

bool LauncherController::OpenLink(const std::string& key, bool lookup) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  if (!main_window_ || key.empty()) return false;
  std::string url = key;
  if (lookup) {
    auto it = links_.find(key);
    if (it == links_.end()) return false;
    url = it->second;
  }
  // The address comes from a file anyone can replace beside the launcher:
  // a file, share or program name must never reach the shell.
  if (!IsWebLink(url)) {
    const std::string line = "link not handed to the shell: " + TracedAddress(key) + " \"" +
                             TracedAddress(url) + "\"\n";
    AppendTrace(line);
    return false;
  }
  services_->OpenWebAddress(main_window_, url);
  return true;
}
