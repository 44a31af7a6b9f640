/*
 * Splits text on one separator and drops the empty pieces, and tests that a relative path never
 * climbs above its starting folder by counting folder depth over its parts.
 */
#include "ui/util/skin_text.h"

#include <windows.h>

#include <climits>

namespace ui {

std::vector<std::wstring> SplitText(const std::wstring& text, wchar_t separator) {
  std::vector<std::wstring> pieces;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    // Letting i reach text.size() treats the end as a final separator, so the last piece is kept:
    // splitting "a,,b," on ',' gives "a" and "b".
    if (i == text.size() || text[i] == separator) {
      if (i > start) pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return pieces;
}

bool StaysInsideFolder(const std::wstring& path) {
  if (path.find(L':') != std::wstring::npos) return false;
  if (!path.empty() && (path[0] == L'\\' || path[0] == L'/')) return false;
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == L'\\' || path[i] == L'/') {
      const std::wstring part = path.substr(start, i - start);
      start = i + 1;
      if (part == L"..") {
        if (--depth < 0) return false;
      } else if (!part.empty() && part != L".") {
        ++depth;
      }
    }
  }
  return true;
}

}  // namespace ui
