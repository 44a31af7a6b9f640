// FilePath: one path to a file or folder, from a version map's key to the
// call that opens the file. UTF-16 inside, as the system's wide functions
// take it, so a name outside the system's code page reaches the disk as it
// is. Made from and shown as UTF-8 where stored texts (version maps, lists,
// the trace) hold paths.
//
// A plain value: copy it freely; any thread may use its own copies. Both '\'
// and '/' count as separators when a path is taken apart; joining adds '\'.
#ifndef BASE_FILE_FILE_PATH_H_
#define BASE_FILE_FILE_PATH_H_

#include <string>
#include <utility>

namespace base {

class FilePath {
 public:
  static constexpr wchar_t kSeparator = L'\\';

  FilePath() = default;
  // UTF-16 is the path's own form: no conversion, so no need to spell it out.
  FilePath(std::wstring value) : value_(std::move(value)) {}  // NOLINT(runtime/explicit)
  FilePath(const wchar_t* value) : value_(value) {}           // NOLINT(runtime/explicit)

  // The path a UTF-8 text names. False, `path` untouched, when the text is
  // not valid UTF-8: a name the stored text garbled must not become a
  // different file's name.
  static bool FromUtf8(const std::string& utf8, FilePath* path);
  // The same for texts that are known to be UTF-8 (constants, checked keys);
  // invalid text gives the empty path, which opens nothing.
  static FilePath FromUtf8(const std::string& utf8);

  const std::wstring& value() const { return value_; }
  const wchar_t* c_str() const { return value_.c_str(); }
  bool empty() const { return value_.empty(); }
  // UTF-8 for stored texts and the trace; a lone surrogate (a name no UTF-8
  // text can hold) comes out as U+FFFD.
  std::string AsUtf8() const;

  // `component` below this path, with one separator between them; either
  // side empty gives the other.
  FilePath Append(const FilePath& component) const;
  // A relative UTF-8 path (a version map's key) below this one; empty when
  // the key is not valid UTF-8.
  FilePath AppendUtf8(const std::string& relative) const;
  // The same name with `suffix` added: "a.dat" and ".cfg" give "a.dat.cfg".
  FilePath AddSuffix(const std::wstring& suffix) const { return FilePath(value_ + suffix); }
  FilePath AddSuffix(const std::string& utf8_suffix) const;

  // The folder holding this path, without its trailing separator unless it
  // is a root ("C:\", "\"); empty when there is no separator. Trailing
  // separators of this path are ignored.
  FilePath DirName() const;
  // The last component (trailing separators ignored).
  std::wstring BaseName() const;
  // The last component's extension with its dot (".dll"); empty when it has
  // none or the only dot leads the name (".cfg" is a name).
  std::wstring Extension() const;

  bool operator==(const FilePath& other) const { return value_ == other.value_; }
  bool operator!=(const FilePath& other) const { return value_ != other.value_; }
  bool operator<(const FilePath& other) const { return value_ < other.value_; }

 private:
  std::wstring value_;
};

}  // namespace base

#endif  // BASE_FILE_FILE_PATH_H_
