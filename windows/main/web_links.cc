/*
 * Pure string rules for the main window's web view: the activity address, the pop-up gate
 * (IsWebLink), the trace line of a dropped pop-up (TracedAddress) and the jump-link action.
 */
#include "windows/main/web_links.h"

#include "app/config/common_config.h"

namespace {

constexpr char kForumPrefix[] = "Forum_";
constexpr size_t kForumPrefixLength = sizeof(kForumPrefix) - 1;

}  // namespace

std::string ActivityUrl(const std::string& override_url, const std::string& activity_address,
                        const std::string& language_code) {
  if (!override_url.empty()) return override_url;
  return activity_address + "&lang=" + (language_code.empty() ? "en" : language_code);
}

bool IsShellPopupAllowed(const std::string& url) { return IsWebLink(url); }

std::string DroppedPopupTraceLine(const std::string& url) {
  return "web view: pop-up not handed to the shell: \"" + TracedAddress(url) + "\"\n";
}

std::string JumpLinkAction(const std::string& key) {
  // A key shorter than the prefix simply fails the compare: "Forum_news" gives "news", while
  // "Forum" stays "Forum".
  if (key.compare(0, kForumPrefixLength, kForumPrefix) == 0)
    return key.substr(kForumPrefixLength);
  return key;
}
