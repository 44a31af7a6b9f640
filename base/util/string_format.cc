#include "base/util/string_format.h"

#include <cstdio>
#include <cwchar>
#include <memory>

namespace base {

namespace {

constexpr int kStackBufferSize = 1024;
constexpr size_t kMaxBufferSize = 32u * 1024 * 1024;

// The C library's formatting, once for each width: every formatted text
// (the download trace's lines among them) is made here. Paths reach it as
// UTF-8 arguments (FilePath::AsUtf8), never through the system's code page.
int FormatInto(char* buffer, size_t size, const char* format, va_list arguments) {
  return vsnprintf(buffer, size, format, arguments);
}

int FormatInto(wchar_t* buffer, size_t size, const wchar_t* format, va_list arguments) {
  return vswprintf(buffer, size, format, arguments);
}

template <typename Char>
void AppendFormatted(std::basic_string<Char>* output, const Char* format, va_list arguments) {
  Char stack_buffer[kStackBufferSize];
  va_list copy;
  va_copy(copy, arguments);
  int length = FormatInto(stack_buffer, kStackBufferSize, format, copy);
  va_end(copy);
  if (length >= 0 && length < kStackBufferSize) {
    output->append(stack_buffer, length);
    return;
  }
  // The narrow stdio reports the length the text needs; the wide one answers
  // -1 on overflow and is served by doubling.
  size_t size = 2 * kStackBufferSize;
  if (length >= 0) size = static_cast<size_t>(length) + 1;
  for (; size <= kMaxBufferSize; size *= 2) {
    std::unique_ptr<Char[]> buffer(new Char[size]);
    va_copy(copy, arguments);
    length = FormatInto(buffer.get(), size, format, copy);
    va_end(copy);
    if (length >= 0 && static_cast<size_t>(length) < size) {
      output->append(buffer.get(), length);
      return;
    }
    if (length >= 0 && static_cast<size_t>(length) + 1 > kMaxBufferSize) return;
  }
}

}  // namespace

void StringFormatV(std::string* output, const char* format, va_list arguments) {
  AppendFormatted(output, format, arguments);
}

void StringFormatV(std::wstring* output, const wchar_t* format, va_list arguments) {
  AppendFormatted(output, format, arguments);
}

std::string StringFormat(const char* format, ...) {
  std::string result;
  va_list arguments;
  va_start(arguments, format);
  StringFormatV(&result, format, arguments);
  va_end(arguments);
  return result;
}

}  // namespace base
