/*
 * Provides wide printf formatting, fixed-width duration text, trimming, replacing, splitting and
 * strict decimal parsing. The narrow and wide replace and split functions each share one template,
 * so both widths behave alike. NormalizeSlashes builds on the wide replace, and ParseVersionTriple
 * builds on the narrow split plus ParseDecimalDigits. Every function works on caller-owned values
 * and keeps nothing between calls.
 */
#include "app/util/string_util.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <cstring>
#include <memory>

#include "base/util/string_format.h"

namespace {

template <typename String>
int64_t ReplaceAll(const String& find, const String& replacement, String* target) {
  // An empty find would match at every position without end, so it replaces nothing. A target
  // shorter than find cannot contain it.
  if (find.empty() || target->size() < find.size()) return 0;
  size_t position = target->find(find);
  if (position == String::npos) return 0;
  // Output is built in a separate string and swapped in at the end, so the search only ever runs
  // over the original text. For example, "aaa" with find "aa" and replacement "a" becomes "aa"
  // with a count of 1.
  String result;
  result.reserve(target->size());
  size_t read = 0;
  int64_t count = 0;
  while (position != String::npos) {
    result.append(*target, read, position - read);
    result.append(replacement);
    read = position + find.size();
    ++count;
    position = target->find(find, read);
  }
  result.append(*target, read, String::npos);
  target->swap(result);
  return count;
}

template <typename String>
size_t SplitString(const String& text, const String& delimiter, std::vector<String>* pieces) {
  pieces->clear();
  // Empty text or an empty delimiter yields no pieces at all, not one empty piece.
  if (text.empty() || delimiter.empty()) return 0;
  size_t start = 0;
  size_t position = text.find(delimiter);
  while (position != String::npos) {
    pieces->push_back(text.substr(start, position - start));
    start = position + delimiter.size();
    position = text.find(delimiter, start);
  }
  // Only a non-empty tail is added, so "a,b," gives "a" and "b", while ",a" gives "" and "a".
  if (start != text.size()) pieces->push_back(text.substr(start));
  return pieces->size();
}

}  // namespace

// Digits only: version texts from servers end up in folder names, so no
// signs, blanks or other text that a lenient parse would let through.
bool ParseDecimalDigits(const std::string& text, int* value) {
  if (text.empty()) return false;
  long long parsed = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    // parsed is at most INT_MAX before each step, so parsed * 10 + 9 stays well inside long long.
    // "2147483648" is refused at its last digit.
    parsed = parsed * 10 + (c - '0');
    if (parsed > INT_MAX) return false;
  }
  *value = static_cast<int>(parsed);
  return true;
}

void StringAppendV(std::wstring* output, const wchar_t* format, va_list arguments) {
  base::StringFormatV(output, format, arguments);
}

namespace string_util_internal {

// Collects the arguments into a va_list so that the StringPrintf template can share StringAppendV.
std::wstring FormatWide(const wchar_t* format, ...) {
  std::wstring result;
  va_list arguments;
  va_start(arguments, format);
  StringAppendV(&result, format, arguments);
  va_end(arguments);
  return result;
}

}  // namespace string_util_internal

int FormatDuration(unsigned int seconds, wchar_t* buffer, size_t capacity) {
  if (!buffer || capacity == 0) return -1;
  // 3725 seconds gives "01:02:05". Hours keep growing past two digits, so 360000 gives
  // "100:00:00".
  const std::wstring text =
      StringPrintf(L"%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
  // The terminator needs room too: 8 characters need a capacity of 9. A buffer that is too small
  // is left holding an empty string.
  if (text.size() >= capacity) {
    buffer[0] = L'\0';
    return -1;
  }
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = L'\0';
  return static_cast<int>(text.size());
}

std::wstring& TrimRight(std::wstring& text) {
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == L' ' || text[end - 1] <= 29)) --end;
  text.erase(end);
  return text;
}

int64_t ReplaceAllA(const std::string& find, const std::string& replacement, std::string* target) {
  return ReplaceAll(find, replacement, target);
}

int64_t ReplaceAllW(const std::wstring& find, const std::wstring& replacement,
                    std::wstring* target) {
  return ReplaceAll(find, replacement, target);
}

// Slashes become backslashes first, then pairs collapse in one left-to-right pass without
// rescanning. So three separators in a row leave two: "a///b" becomes a, two backslashes, b.
std::wstring NormalizeSlashes(const std::wstring& path) {
  std::wstring result = path;
  if (!result.empty()) ReplaceAllW(L"/", L"\\", &result);
  if (!result.empty()) ReplaceAllW(L"\\\\", L"\\", &result);
  return result;
}

size_t SplitStringA(const std::string& text, const std::string& delimiter,
                    std::vector<std::string>* pieces) {
  return SplitString(text, delimiter, pieces);
}

size_t SplitStringW(const std::wstring& text, const std::wstring& delimiter,
                    std::vector<std::wstring>* pieces) {
  return SplitString(text, delimiter, pieces);
}

std::list<std::wstring> SplitStringList(const std::wstring& text, const std::wstring& delimiters) {
  std::list<std::wstring> result;
  // Like a C tokenizer, the text ends at its first zero.
  const std::wstring copy(text.c_str());
  // The delimiter set is cut at its first zero in the same way.
  const std::wstring set(delimiters.c_str());
  // Leading delimiters and runs of them are skipped, so "a,,b" split at "," gives "a" and "b".
  size_t start = copy.find_first_not_of(set);
  while (start != std::wstring::npos) {
    size_t end = copy.find_first_of(set, start);
    // For the last token end is npos, which substr takes as "to the end".
    result.push_back(copy.substr(start, end == std::wstring::npos ? end : end - start));
    if (end == std::wstring::npos) break;
    start = copy.find_first_not_of(set, end);
  }
  return result;
}

bool ParseVersionTriple(const std::string& text, int* first, int* second, int* third) {
  *first = *second = *third = 0;
  std::vector<std::string> parts;
  // "1_2_" splits into only two pieces, since no trailing empty piece is made. "1__3" has an empty
  // middle piece that ParseDecimalDigits refuses. Both fail with all outputs left at 0.
  if (SplitStringA(text, "_", &parts) != 3) return false;
  // "1_2_3" ends with first 1, second 3 and third 2.
  int a = 0, b = 0, c = 0;
  if (!ParseDecimalDigits(parts[0], &a) || !ParseDecimalDigits(parts[1], &b) ||
      !ParseDecimalDigits(parts[2], &c))
    return false;
  *first = a;
  *second = c;
  *third = b;
  return true;
}
