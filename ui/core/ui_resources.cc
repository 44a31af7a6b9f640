/*
 * Path helpers for skin files: ArchivePath resolves "." and ".." into a "/"-joined path with no
 * leading or trailing separator; NormalizeSlashes gives backslash form without doubled separators.
 */
#include "ui/core/ui_resources.h"

#include <algorithm>
#include <vector>

namespace ui {

std::wstring IUiResources::ArchivePath(const std::wstring& path) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  // Runs one past the end so the last part is flushed: "a\./b/../c" gives "a/c".
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == L'\\' || path[i] == L'/') {
      std::wstring part = path.substr(start, i - start);
      start = i + 1;
      if (part == L"..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != L".") {
        parts.push_back(std::move(part));
      }
    }
  }
  std::wstring joined;
  for (const std::wstring& part : parts) {
    if (!joined.empty()) joined += L'/';
    joined += part;
  }
  return joined;
}

std::wstring IUiResources::NormalizeSlashes(std::wstring path) {
  std::replace(path.begin(), path.end(), L'/', L'\\');
  std::wstring out;
  out.reserve(path.size());
  for (wchar_t c : path) {
    // Skips a separator after one already written, so "a//b" becomes "a\b".
    if (c == L'\\' && !out.empty() && out.back() == L'\\') continue;
    out += c;
  }
  return out;
}

}  // namespace ui
