#include "base/util/text_convert.h"

#include <windows.h>

#include <climits>

namespace base {

namespace {

bool Widen(const char* data, size_t size, unsigned int code_page, DWORD flags,
           std::wstring* wide) {
  wide->clear();
  if (size == 0) return true;
  if (size > INT_MAX) return false;
  const int count = static_cast<int>(size);
  const int length = MultiByteToWideChar(code_page, flags, data, count, nullptr, 0);
  if (length <= 0) return false;
  wide->resize(static_cast<size_t>(length));
  const int written = MultiByteToWideChar(code_page, flags, data, count, &(*wide)[0], length);
  wide->resize(written > 0 ? static_cast<size_t>(written) : 0);
  return written > 0;
}

}  // namespace

bool NarrowToWide(const char* data, size_t size, unsigned int code_page, std::wstring* wide) {
  return Widen(data, size, code_page, 0, wide);
}

bool WideToNarrow(const wchar_t* data, size_t size, unsigned int code_page, std::string* narrow) {
  narrow->clear();
  if (size == 0) return true;
  if (size > INT_MAX) return false;
  const int count = static_cast<int>(size);
  const int length =
      WideCharToMultiByte(code_page, 0, data, count, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return false;
  narrow->resize(static_cast<size_t>(length));
  const int written =
      WideCharToMultiByte(code_page, 0, data, count, &(*narrow)[0], length, nullptr, nullptr);
  narrow->resize(written > 0 ? static_cast<size_t>(written) : 0);
  return written > 0;
}

std::wstring Utf8ToWide(std::string_view utf8) {
  std::wstring wide;
  NarrowToWide(utf8.data(), utf8.size(), kUtf8CodePage, &wide);
  return wide;
}

std::string WideToUtf8(std::wstring_view wide) {
  std::string utf8;
  WideToNarrow(wide.data(), wide.size(), kUtf8CodePage, &utf8);
  return utf8;
}

bool Utf8ToWideStrict(std::string_view utf8, std::wstring* wide) {
  return Widen(utf8.data(), utf8.size(), kUtf8CodePage, MB_ERR_INVALID_CHARS, wide);
}

std::wstring AnsiToWide(std::string_view ansi) {
  std::wstring wide;
  NarrowToWide(ansi.data(), ansi.size(), kAnsiCodePage, &wide);
  return wide;
}

}  // namespace base
