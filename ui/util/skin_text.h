// Text helpers of the skin markup and the controls: splitting and the test
// that a relative path stays inside its folder. Pure functions.
#ifndef UI_UTIL_SKIN_TEXT_H_
#define UI_UTIL_SKIN_TEXT_H_

#include <string>
#include <vector>

namespace ui {

// The pieces between separators; empty pieces are dropped.
std::vector<std::wstring> SplitText(const std::wstring& text, wchar_t separator);

// True for a relative path (no drive, no leading separator) whose ".." parts
// never climb above the folder it starts in.
bool StaysInsideFolder(const std::wstring& path);

}  // namespace ui

#endif  // UI_UTIL_SKIN_TEXT_H_
