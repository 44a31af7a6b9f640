// The plain rules behind the main window's web view and jump links: the
// activity page's address, which pop-up addresses may reach the system's
// browser, how a dropped one is written to the trace, and the action a
// jump-link click records. Pure functions; any thread.
#ifndef WINDOWS_MAIN_WEB_LINKS_H_
#define WINDOWS_MAIN_WEB_LINKS_H_

#include <string>

// The override when it is not empty (taken as it stands); else the activity
// address followed by "&lang=" and the language code ("en" when the code is
// empty).
std::string ActivityUrl(const std::string& override_url, const std::string& activity_address,
                        const std::string& language_code);

// Only http and https addresses go to the shell: the launcher may run with
// administrator rights, and a page must not start programs, open files or
// reach shares through it.
bool IsShellPopupAllowed(const std::string& url);

// The trace line of a pop-up that was dropped: control characters shown as
// '?', long addresses cut, so a page cannot forge or flood trace lines.
std::string DroppedPopupTraceLine(const std::string& url);

// The tracking action of a jump link's key: the forum's name for
// "Forum_<name>", else the key itself.
std::string JumpLinkAction(const std::string& key);

#endif  // WINDOWS_MAIN_WEB_LINKS_H_
