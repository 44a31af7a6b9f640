/*
 * Converts between UTF-8 and UTF-16 by calling the platform twice, once to learn the length and
 * once to convert into a string of that size. A failed call or an oversized input gives an empty
 * string, and the strict variant turns that into false.
 */
#include "base/util/text_convert.h"

#include <windows.h>

#include <climits>

namespace base {

namespace {

// UTF-8 to UTF-16 with the converter's `flags`. Empty when the platform
// reports no length or the text is too long for it.
std::wstring Widen(std::string_view text, DWORD flags) {
  std::wstring wide;
  // The platform takes an int length, so a longer view cannot be passed.
  if (text.empty() || text.size() > INT_MAX) return wide;
  const int count = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, flags, text.data(), count, nullptr, 0);
  if (length <= 0) return wide;
  wide.resize(static_cast<size_t>(length));
  const int written = MultiByteToWideChar(CP_UTF8, flags, text.data(), count, &wide[0], length);
  // Trims to what was actually written, and a zero written count empties the result.
  wide.resize(written > 0 ? static_cast<size_t>(written) : 0);
  return wide;
}

}  // namespace

std::wstring Utf8ToWide(std::string_view utf8) { return Widen(utf8, 0); }

std::string WideToUtf8(std::wstring_view wide) {
  std::string utf8;
  if (wide.empty() || wide.size() > INT_MAX) return utf8;
  const int count = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), count, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return utf8;
  utf8.resize(static_cast<size_t>(length));
  const int written =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), count, &utf8[0], length, nullptr, nullptr);
  utf8.resize(written > 0 ? static_cast<size_t>(written) : 0);
  return utf8;
}

bool Utf8ToWideStrict(std::string_view utf8, std::wstring* wide) {
  *wide = Widen(utf8, MB_ERR_INVALID_CHARS);
  // An empty result is a failure only when the input was not empty.
  return !wide->empty() || utf8.empty();
}

}  // namespace base
