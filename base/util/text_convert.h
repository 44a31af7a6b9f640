// Conversions between UTF-16 and narrow text (UTF-8, or a code page the
// caller names), the one place that calls the platform's converters. Free
// functions without shared state: any thread may call them. Invalid sequences
// are replaced by the platform, never refused, except by Utf8ToWideStrict.
#ifndef BASE_UTIL_TEXT_CONVERT_H_
#define BASE_UTIL_TEXT_CONVERT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

constexpr unsigned int kUtf8CodePage = 65001;  // CP_UTF8
constexpr unsigned int kAnsiCodePage = 0;      // CP_ACP

// `size` units of `data`, embedded zeros included. False, with the output
// empty, when the text is too long for the platform (2^31 units or more) or
// the platform reports no length; an empty text gives true and an empty
// output.
bool NarrowToWide(const char* data, size_t size, unsigned int code_page, std::wstring* wide);
bool WideToNarrow(const wchar_t* data, size_t size, unsigned int code_page, std::string* narrow);

// The whole view, embedded zeros included (a C string ends at its first
// zero). Empty when the text cannot be converted; invalid UTF-8 and lone
// surrogates become U+FFFD.
std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);
// UTF-8 that must be valid (a path's name): false, `wide` empty, for any
// invalid sequence instead of a replaced one.
bool Utf8ToWideStrict(std::string_view utf8, std::wstring* wide);

// The same from the system's ANSI code page, for text the platform hands over
// in it (the clipboard's CF_TEXT).
std::wstring AnsiToWide(std::string_view ansi);

}  // namespace base

#endif  // BASE_UTIL_TEXT_CONVERT_H_
