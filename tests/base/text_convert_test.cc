#include "base/util/text_convert.h"

#include <windows.h>

#include <string>

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

// Text both directions give back unchanged.
TEST(TextConvertTest, Utf8RoundTrip) {
  struct Case {
    std::string utf8;
    std::wstring wide;
  } cases[] = {
      {"", L""},
      {"save\\settings.txt", L"save\\settings.txt"},
      {"caf\xc3\xa9", L"caf\u00e9"},
      {"\xd0\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0", L"\u043f\u0430\u043f\u043a\u0430"},
      {"\xe6\xb8\xb8\xe6\x88\x8f", L"\u6e38\u620f"},
      // U+1F600 needs a surrogate pair.
      {"a\xf0\x9f\x98\x80z", L"a\xd83d\xde00z"},
      // Zeros are text like any other unit.
      {"a\0b"s, L"a\0b"s},
      {"\0"s, L"\0"s},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.wide, base::Utf8ToWide(c.utf8)) << c.utf8;
    EXPECT_EQ(c.utf8, base::WideToUtf8(c.wide)) << c.utf8;
    std::wstring strict = L"stale";
    EXPECT_TRUE(base::Utf8ToWideStrict(c.utf8, &strict)) << c.utf8;
    EXPECT_EQ(c.wide, strict) << c.utf8;
  }
}

// Bad input is replaced by U+FFFD, never cut short; only the strict form
// refuses it.
TEST(TextConvertTest, InvalidInputIsReplaced) {
  struct Case {
    std::string utf8;
    std::wstring wide;
  } narrow_cases[] = {
      {"a\xff" "b", L"a\xfffd" L"b"},
      {"a\xc3" "b", L"a\xfffd" L"b"},
      {"a\xe6\xb8" "b", L"a\xfffd" L"b"},
      {"\xe6\xb8", L"\xfffd"},
  };
  for (const Case& c : narrow_cases) {
    EXPECT_EQ(c.wide, base::Utf8ToWide(c.utf8)) << c.utf8;
    std::wstring strict = L"stale";
    EXPECT_FALSE(base::Utf8ToWideStrict(c.utf8, &strict)) << c.utf8;
    EXPECT_TRUE(strict.empty()) << c.utf8;
  }
  // Encoded surrogates and overlong forms: the platform may give one U+FFFD
  // or several, but keeps what surrounds them.
  for (const std::string input : {"a\xed\xa0\x80" "b", "a\xc0\xaf" "b"}) {
    const std::wstring wide = base::Utf8ToWide(input);
    ASSERT_GE(wide.size(), 3u) << input;
    EXPECT_EQ(L'a', wide.front());
    EXPECT_EQ(L'b', wide.back());
    EXPECT_EQ(std::wstring::npos, wide.find_first_not_of(L"a\xfffd" L"b")) << input;
    std::wstring strict;
    EXPECT_FALSE(base::Utf8ToWideStrict(input, &strict)) << input;
  }
  // A lone surrogate cannot be UTF-8.
  EXPECT_EQ("a\xef\xbf\xbd" "b", base::WideToUtf8(L"a\xd800" L"b"));
  EXPECT_EQ("a\xef\xbf\xbd", base::WideToUtf8(L"a\xdc00"));
  EXPECT_EQ("\xef\xbf\xbd" "a", base::WideToUtf8(L"\xde00" L"a"));
}

// A C string is read up to its first zero; a string or view whole.
TEST(TextConvertTest, CStringEndsAtItsZero) {
  const std::string with_zero = "a\0b"s;
  EXPECT_EQ(L"a", base::Utf8ToWide(with_zero.c_str()));
  EXPECT_EQ(L"a\0b"s, base::Utf8ToWide(with_zero));
  EXPECT_EQ(L"a\0"s, base::Utf8ToWide(std::string_view(with_zero.data(), 2)));
  const std::wstring wide_zero = L"a\0b"s;
  EXPECT_EQ("a", base::WideToUtf8(wide_zero.c_str()));
  EXPECT_EQ(with_zero, base::WideToUtf8(wide_zero));
}

}  // namespace
