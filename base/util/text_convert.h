// Conversions between UTF-16 and UTF-8, the one place that calls the
// platform's converters. Free functions without shared state: any thread
// may call them. Invalid sequences are replaced by the platform, never
// refused, except by Utf8ToWideStrict.
#ifndef BASE_UTIL_TEXT_CONVERT_H_
#define BASE_UTIL_TEXT_CONVERT_H_

#include <string>
#include <string_view>

namespace base {

// The whole view, embedded zeros included (a C string ends at its first
// zero). Invalid UTF-8 and lone surrogates become U+FFFD; empty only for empty
// text or text too long for the platform (2^31 units or more).
std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);
// UTF-8 that must be valid (a path's name): false, `wide` empty, for any
// invalid sequence instead of a replaced one.
bool Utf8ToWideStrict(std::string_view utf8, std::wstring* wide);

}  // namespace base

#endif  // BASE_UTIL_TEXT_CONVERT_H_
