// Text helpers of the skin markup and the controls: UTF-8 and UTF-16 conversions (code page
// 65001; invalid sequences become U+FFFD rather than failing), splitting and
// the test that a relative path stays inside its folder. Pure functions.
#ifndef UI_UTIL_SKIN_TEXT_H_
#define UI_UTIL_SKIN_TEXT_H_

#include <cstddef>
#include <string>
#include <vector>

#include "base/util/text_convert.h"

namespace ui {

// The skin layer's names for base's conversions (base/util/text_convert.h).
inline std::wstring Utf8ToWide(const char* data, size_t size) {
  std::wstring wide;
  base::NarrowToWide(data, size, base::kUtf8CodePage, &wide);
  return wide;
}
inline std::wstring Utf8ToWide(const std::string& text) { return base::Utf8ToWide(text); }
inline std::string WideToUtf8(const wchar_t* data, size_t size) {
  std::string utf8;
  base::WideToNarrow(data, size, base::kUtf8CodePage, &utf8);
  return utf8;
}
inline std::string WideToUtf8(const std::wstring& text) { return base::WideToUtf8(text); }

// The pieces between separators; empty pieces are dropped.
std::vector<std::wstring> SplitText(const std::wstring& text, wchar_t separator);

// True for a relative path (no drive, no leading separator) whose ".." parts
// never climb above the folder it starts in.
bool StaysInsideFolder(const std::wstring& path);

}  // namespace ui

#endif  // UI_UTIL_SKIN_TEXT_H_
