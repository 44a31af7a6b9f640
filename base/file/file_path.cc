/*
 * Takes paths apart and joins them, treating both slash kinds as separators. TrimmedLength and
 * LastSeparator give DirName and BaseName the same view of a path's last component, and Extension
 * works from BaseName. UTF-8 input goes through the strict converter in FromUtf8 and AppendUtf8,
 * so invalid text never becomes a path there.
 */
#include "base/file/file_path.h"

#include "base/util/text_convert.h"

namespace base {

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Length of `path` without its trailing separators, keeping the first unit.
size_t TrimmedLength(const std::wstring& path) {
  // A lone separator keeps length 1, so "\" stays the root instead of becoming empty.
  size_t length = path.size();
  while (length > 1 && IsSeparator(path[length - 1])) --length;
  return length;
}

// Index of the last separator in [0, length), or npos.
size_t LastSeparator(const std::wstring& path, size_t length) {
  for (size_t i = length; i > 0; --i) {
    if (IsSeparator(path[i - 1])) return i - 1;
  }
  return std::wstring::npos;
}

}  // namespace

bool FilePath::FromUtf8(const std::string& utf8, FilePath* path) {
  std::wstring wide;
  if (!Utf8ToWideStrict(utf8, &wide)) return false;
  path->value_ = std::move(wide);
  return true;
}

FilePath FilePath::FromUtf8(const std::string& utf8) {
  FilePath path;
  // The result is ignored: invalid UTF-8 leaves path default-constructed, which is the empty path.
  FromUtf8(utf8, &path);
  return path;
}

std::string FilePath::AsUtf8() const { return WideToUtf8(value_); }

FilePath FilePath::Append(const FilePath& component) const {
  if (value_.empty()) return component;
  if (component.empty()) return *this;
  std::wstring joined = value_;
  // No separator is added when this path already ends in one, and the component's leading
  // separators are skipped. So "C:\x\" joined with "\y" gives "C:\x\y".
  if (!IsSeparator(joined.back())) joined += kSeparator;
  const std::wstring& tail = component.value_;
  size_t skip = 0;
  while (skip < tail.size() && IsSeparator(tail[skip])) ++skip;
  joined.append(tail, skip, std::wstring::npos);
  return FilePath(std::move(joined));
}

FilePath FilePath::AppendUtf8(const std::string& relative) const {
  FilePath component;
  if (!FromUtf8(relative, &component)) return FilePath();
  return Append(component);
}

FilePath FilePath::AddSuffix(const std::string& utf8_suffix) const {
  return FilePath(value_ + Utf8ToWide(utf8_suffix));
}

FilePath FilePath::DirName() const {
  const size_t length = TrimmedLength(value_);
  const size_t at = LastSeparator(value_, length);
  // A path with no separator at all, such as "a.dll", has no folder part.
  if (at == std::wstring::npos) return FilePath();
  // A root keeps its separator: "\" and "C:\" name folders, "" and "C:" do not.
  if (at == 0 || (at == 2 && value_[1] == L':')) return FilePath(value_.substr(0, at + 1));
  // Separators repeated before the last component are dropped too: "a\\b" gives "a", and "C:\a\b\"
  // gives "C:\a".
  size_t end = at;
  while (end > 1 && IsSeparator(value_[end - 1])) --end;
  return FilePath(value_.substr(0, end));
}

std::wstring FilePath::BaseName() const {
  const size_t length = TrimmedLength(value_);
  const size_t at = LastSeparator(value_, length);
  // "C:\dir\" gives "dir", because the trimmed length ends before the trailing separator.
  const size_t begin = at == std::wstring::npos ? 0 : at + 1;
  return value_.substr(begin, length - begin);
}

std::wstring FilePath::Extension() const {
  const std::wstring name = BaseName();
  const size_t dot = name.rfind(L'.');
  // "a.tar.gz" gives ".gz". A leading dot, as in ".cfg", counts as part of the name.
  if (dot == std::wstring::npos || dot == 0) return std::wstring();
  return name.substr(dot);
}

}  // namespace base
