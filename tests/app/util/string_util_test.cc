/*
 * Checks the text helpers in app/util/string_util against fixed tables of inputs and expected
 * results. Most cases run the narrow and wide form of a helper on the same data, widening each
 * byte to one wide unit, so both forms must agree piece for piece.
 */
#include "app/util/string_util.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

TEST(StringPrintfTest, ArgumentsAndLengths) {
  EXPECT_EQ(L"a 5 wide narrow 9000000000",
            StringPrintf(L"%s %d %ls %s %lld", "a", 5, L"wide", "narrow", 9000000000LL));
  // Text passed as an argument is never read as a format.
  EXPECT_EQ(L"%s%n%d", StringPrintf(L"%s", "%s%n%d"));
  // Each length, from empty to 70000, must come back whole, on both sides of 1024 and far beyond
  // it.
  for (size_t length : {0u, 1023u, 1024u, 1025u, 5000u, 70000u}) {
    std::string text(length, 'x');
    std::wstring result = StringPrintf(L"%s", text.c_str());
    EXPECT_EQ(std::wstring(length, L'x'), result) << length;
  }
}

TEST(StringPrintfTest, AppendKeepsWhatWasThere) {
  std::wstring output = L"head:";
  // StringAppendV takes a va_list, so a variadic lambda builds one; the 3000-unit append shows the
  // earlier text survives a long addition.
  auto append = [&output](const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    StringAppendV(&output, format, arguments);
    va_end(arguments);
  };
  append(L"%d", 1);
  append(L"%ls", std::wstring(3000, L'y').c_str());
  EXPECT_EQ(L"head:1" + std::wstring(3000, L'y'), output);
}

TEST(FormatDurationTest, Values) {
  struct Case {
    unsigned int seconds;
    const wchar_t* text;
  } cases[] = {{0, L"00:00:00"},       {3725, L"01:02:05"},    {86399, L"23:59:59"},
               {86400, L"24:00:00"},   {360000, L"100:00:00"}, {4294967295u, L"1193046:28:15"}};
  // Hours do not wrap at 24: 4294967295 s is 1193046 h (4294965600 s) plus 1695 s, which is 28 min
  // 15 s. The return value counts the characters written, without the terminating zero.
  for (const Case& c : cases) {
    wchar_t buffer[32];
    EXPECT_EQ(static_cast<int>(wcslen(c.text)), FormatDuration(c.seconds, buffer, 32));
    EXPECT_STREQ(c.text, buffer);
  }
  // Eight characters need room for nine with the terminating zero.
  wchar_t small[9];
  // A size of 8 leaves no room for the zero, so the call returns -1; a size of 9 fits and returns
  // 8.
  EXPECT_EQ(-1, FormatDuration(3725, small, 8));
  EXPECT_EQ(8, FormatDuration(3725, small, 9));
  EXPECT_STREQ(L"01:02:05", small);
}

TEST(TrimRightTest, Cases) {
  struct Case {
    std::wstring input;
    std::wstring output;
  } cases[] = {
      {L"text \t\r\n", L"text"},
      {std::wstring(L"text\x1f"), std::wstring(L"text\x1f")},
      {std::wstring(L"text\x1e "), std::wstring(L"text\x1e")},
      {std::wstring(L"text\x1d\x01", 6), L"text"},
      {L"   ", L""},
      {L"", L""},
      {L" in side ", L" in side"},
  };
  // TrimRight edits its argument and returns that same object. Leading and inner spaces stay, a
  // trailing \x1d\x01 goes, a trailing \x1e or \x1f stays.
  for (Case& c : cases) {
    std::wstring text = c.input;
    EXPECT_EQ(&text, &TrimRight(text));
    EXPECT_EQ(c.output, text);
  }
}

TEST(SplitStringTest, WholeDelimiter) {
  struct Case {
    std::string text;
    std::string delimiter;
    std::vector<std::string> pieces;
  } cases[] = {
      {"a,,b", ",", {"a", "", "b"}},
      {",a", ",", {"", "a"}},
      {"a,", ",", {"a"}},
      {"abc", ",", {"abc"}},
      {"10077_3_15", "_", {"10077", "3", "15"}},
      {"a::b:c", "::", {"a", "b:c"}},
      {"", ",", {}},
      {"abc", "", {}},
  };
  // A leading or doubled delimiter yields an empty piece but a trailing one adds none; "::" is
  // matched whole, so "a::b:c" splits once; empty text or an empty delimiter gives no pieces, and
  // the "stale" seed shows the vector is cleared first.
  for (const Case& c : cases) {
    std::vector<std::string> pieces = {"stale"};
    EXPECT_EQ(c.pieces.size(), SplitStringA(c.text, c.delimiter, &pieces)) << c.text;
    EXPECT_EQ(c.pieces, pieces) << c.text;
    std::wstring text(c.text.begin(), c.text.end());
    std::wstring delimiter(c.delimiter.begin(), c.delimiter.end());
    std::vector<std::wstring> wide_pieces;
    EXPECT_EQ(c.pieces.size(), SplitStringW(text, delimiter, &wide_pieces));
    for (size_t i = 0; i < wide_pieces.size() && i < c.pieces.size(); ++i)
      EXPECT_EQ(std::wstring(c.pieces[i].begin(), c.pieces[i].end()), wide_pieces[i]);
  }
}

TEST(SplitStringTest, CharacterSet) {
  EXPECT_EQ((std::list<std::wstring>{L"KR", L"AppStore"}),
            SplitStringList(L" KR  AppStore ", L" "));
  EXPECT_EQ((std::list<std::wstring>{L"a", L"b", L"c"}), SplitStringList(L"a,b;;c;", L",;"));
  EXPECT_TRUE(SplitStringList(L" ,, ", L", ").empty());
  EXPECT_TRUE(SplitStringList(L"", L" ").empty());
}

TEST(ReplaceAllTest, Cases) {
  struct Case {
    std::string find;
    std::string replacement;
    std::string target;
    std::string result;
    int64_t count;
  } cases[] = {
      {"aa", "b", "aaa", "ba", 1},
      {"a", "aa", "aa", "aaaa", 2},
      {"/", "\\", "a/b/c/", "a\\b\\c\\", 3},
      {"", "x", "abc", "abc", 0},
      {"x", "yy", "abc", "abc", 0},
      {"abc", "", "abcabcd", "d", 2},
      {"long", "l", "lon", "lon", 0},
  };
  // Matches are taken left to right without overlap and inserted text is not searched again: "aa"
  // to "b" on "aaa" gives "ba" and 1; "a" to "aa" on "aa" gives "aaaa" and 2. An empty search
  // string replaces nothing.
  for (const Case& c : cases) {
    std::string target = c.target;
    EXPECT_EQ(c.count, ReplaceAllA(c.find, c.replacement, &target)) << c.target;
    EXPECT_EQ(c.result, target);
    std::wstring wide(c.target.begin(), c.target.end());
    EXPECT_EQ(c.count, ReplaceAllW(std::wstring(c.find.begin(), c.find.end()),
                                   std::wstring(c.replacement.begin(), c.replacement.end()),
                                   &wide));
    EXPECT_EQ(std::wstring(c.result.begin(), c.result.end()), wide);
  }
}

TEST(NormalizeSlashesTest, Cases) {
  // The cases fit one pass that turns each slash into a backslash and each non-overlapping pair of
  // backslashes into one, so three backslashes leave two and four also leave two.
  EXPECT_EQ(L"a\\b\\c", NormalizeSlashes(L"a//b/c"));
  EXPECT_EQ(L"\\server\\share", NormalizeSlashes(L"\\\\server\\share"));
  EXPECT_EQ(L"a\\\\b", NormalizeSlashes(L"a\\\\\\b"));
  EXPECT_EQ(L"a\\\\b", NormalizeSlashes(L"a\\\\\\\\b"));
  EXPECT_EQ(L"", NormalizeSlashes(L""));
}

TEST(ParseVersionTripleTest, Cases) {
  struct Case {
    const char* text;
    bool ok;
    int first, second, third;
  } cases[] = {
      {"10077_3_15", true, 10077, 15, 3},
      {"1_2_3", true, 1, 3, 2},
      {" 7_-1_+2", false, 0, 0, 0},
      {"1_2_ 3", false, 0, 0, 0},
      {"2147483647_0_0", true, 2147483647, 0, 0},
      {"2147483648_0_0", false, 0, 0, 0},
      {"1.0.0", false, 0, 0, 0},
      {"1_2", false, 0, 0, 0},
      {"1_2_3_4", false, 0, 0, 0},
      {"a_1_2", false, 0, 0, 0},
      {"1__2", false, 0, 0, 0},
      {"2147483648_1_2", false, 0, 0, 0},
      {"1_2_99999999999999999999", false, 0, 0, 0},
      {"", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Outputs start at 9: success must set all three and failure must reset all three to 0. The
    // second output gets the last field and the third the middle one, so "1_2_3" gives 1, 3, 2.
    int first = 9, second = 9, third = 9;
    EXPECT_EQ(c.ok, ParseVersionTriple(c.text, &first, &second, &third)) << c.text;
    EXPECT_EQ(c.first, first) << c.text;
    EXPECT_EQ(c.second, second) << c.text;
    EXPECT_EQ(c.third, third) << c.text;
  }
}

}  // namespace
