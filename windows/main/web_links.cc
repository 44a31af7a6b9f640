#include "windows/main/web_links.h"

#include "app/config/common_config.h"

namespace {

constexpr char kForumPrefix[] = "Forum_";
constexpr size_t kForumPrefixLength = sizeof(kForumPrefix) - 1;
constexpr size_t kMaxTracedUrl = 512;

}  // namespace

std::string ActivityUrl(const std::string& override_url, const std::string& activity_address,
                        const std::string& language_code) {
  if (!override_url.empty()) return override_url;
  return activity_address + "&lang=" + (language_code.empty() ? "en" : language_code);
}

bool IsShellPopupAllowed(const std::string& url) { return IsWebLink(url); }

std::string DroppedPopupTraceLine(const std::string& url) {
  std::string shown = url.substr(0, kMaxTracedUrl);
  for (char& c : shown) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) c = '?';
  }
  if (url.size() > kMaxTracedUrl) shown += "...";
  return "web view: pop-up not handed to the shell: \"" + shown + "\"\n";
}

std::string JumpLinkAction(const std::string& key) {
  if (key.compare(0, kForumPrefixLength, kForumPrefix) == 0)
    return key.substr(kForumPrefixLength);
  return key;
}
