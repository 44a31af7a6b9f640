// Line breaks in Thai, which has no spaces between its words: the words the
// carried dictionary finds, lines laid out at spaces and at those words'
// edges, a word wider than its line broken inside, and the text drawn in
// just those lines.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/render/line_breaks.h"
#include "ui/render/render_test_support.h"
#include "ui/render/surface_png.h"
#include "ui/render/thai_words.h"

namespace ui_test {
namespace {

using ui::UiRect;

// "Downloading is under way. If you close the launcher now, the download
// stops and goes on next time. Close it?" (the language file's text)
constexpr wchar_t kCloseQuestion[] =
    L"\u0E01\u0E33\u0E25\u0E31\u0E07\u0E14\u0E32\u0E27\u0E19\u0E4C\u0E42\u0E2B\u0E25\u0E14"
    L"\u0E2D\u0E22\u0E39\u0E48 \u0E2B\u0E32\u0E01\u0E1B\u0E34\u0E14\u0E15\u0E31\u0E27\u0E40"
    L"\u0E1B\u0E34\u0E14\u0E40\u0E01\u0E21\u0E15\u0E2D\u0E19\u0E19\u0E35\u0E49 \u0E01\u0E32"
    L"\u0E23\u0E14\u0E32\u0E27\u0E19\u0E4C\u0E42\u0E2B\u0E25\u0E14\u0E08\u0E30\u0E2B\u0E22"
    L"\u0E38\u0E14\u0E41\u0E25\u0E30\u0E14\u0E33\u0E40\u0E19\u0E34\u0E19\u0E01\u0E32\u0E23"
    L"\u0E15\u0E48\u0E2D\u0E43\u0E19\u0E04\u0E23\u0E31\u0E49\u0E07\u0E16\u0E31\u0E14\u0E44"
    L"\u0E1B \u0E15\u0E49\u0E2D\u0E07\u0E01\u0E32\u0E23\u0E1B\u0E34\u0E14\u0E2B\u0E23\u0E37"
    L"\u0E2D\u0E44\u0E21\u0E48";

// "language" + "Thai", "hello" + "(polite)", "check" + "file" + "game"
constexpr wchar_t kThaiLanguage[] = L"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22";
constexpr wchar_t kHello[] = L"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35\u0E04\u0E23\u0E31\u0E1A";
constexpr wchar_t kCheckFiles[] =
    L"\u0E15\u0E23\u0E27\u0E08\u0E2A\u0E2D\u0E1A\u0E44\u0E1F\u0E25\u0E4C\u0E40\u0E01\u0E21";

bool IsNonStarter(wchar_t c) {
  return c == 0x0E2F || (c >= 0x0E30 && c <= 0x0E3A) || (c >= 0x0E45 && c <= 0x0E4E);
}

TEST(ThaiWordsTest, BreaksFallBetweenTheDictionarysWords) {
  const std::wstring hello_twice = std::wstring(kHello) + kHello;
  struct Case {
    std::wstring text;
    std::vector<size_t> breaks;
  } cases[] = {
      {kThaiLanguage, {4}},
      {kHello, {6}},
      {hello_twice, {6, 10, 16}},
      {kCheckFiles, {7, 11}},
      // Only between two Thai letters: not at a space, not where Latin meets Thai.
      {std::wstring(L"Quorvel ") + kThaiLanguage, {12}},
      {std::wstring(L"Quorvel") + kThaiLanguage, {11}},
      {L"Hello world", {}},
      {L"", {}},
      // Letters no word begins with stay one piece.
      {L"\u0E06\u0E06\u0E06\u0E06\u0E06", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.breaks, ui::ThaiWordBreaks(c.text)) << c.text.size();

  // "language" is a word, "language" + "Thai" is two.
  const std::vector<size_t> language = ui::ThaiWordsAt(kThaiLanguage, 7);
  EXPECT_NE(language.end(), std::find(language.begin(), language.end(), 4u));
  EXPECT_EQ(language.end(), std::find(language.begin(), language.end(), 7u));
  EXPECT_TRUE(std::is_sorted(language.begin(), language.end()));
  EXPECT_TRUE(ui::ThaiWordsAt(L"\u0E06\u0E06", 2).empty());
  EXPECT_TRUE(ui::ThaiWordsAt(L"abc", 3).empty());
}

// Whatever the words, a piece never starts with a mark or a following vowel,
// nor ends with a leading vowel.
TEST(ThaiWordsTest, NoPieceStartsWithAMarkOrEndsWithALeadingVowel) {
  const std::wstring texts[] = {
      kCloseQuestion,
      // unknown clusters next to words
      L"\u0E40\u0E06\u0E48\u0E32\u0E20\u0E32\u0E29\u0E32\u0E46\u0E44\u0E17\u0E22\u0E2F",
      std::wstring(kHello) + L"\u0E4C\u0E4C" + kHello,
  };
  for (const std::wstring& text : texts) {
    for (size_t at : ui::ThaiWordBreaks(text)) {
      ASSERT_GT(at, 0u);
      ASSERT_LT(at, text.size());
      EXPECT_FALSE(IsNonStarter(text[at])) << at;
      EXPECT_FALSE(text[at - 1] >= 0x0E40 && text[at - 1] <= 0x0E44) << at;
    }
  }
}

TEST(LineBreaksTest, LinesEndAtSpacesAndThaiWordEdges) {
  // Every character 10 wide, a line break 5.
  float width = 0;
  std::vector<std::wstring> asked;
  const ui::FitsLine fits = [&](const std::wstring& line) {
    asked.push_back(line);
    float used = 0;
    for (wchar_t c : line) used += c == L'\n' ? 5.0f : 10.0f;
    return used <= width;
  };
  const std::wstring hello(kHello);
  const std::wstring hi = hello.substr(0, 6), polite = hello.substr(6);
  struct Case {
    std::wstring text;
    float width;
    std::wstring lines;
  } cases[] = {
      {L"aaa bbb ccc", 200, L"aaa bbb ccc"},
      {L"aaa bbb ccc", 75, L"aaa bbb\nccc"},
      {L"aaa bbb ccc", 110, L"aaa bbb ccc"},
      // A line that fits only without its line break is too long.
      {L"aaa bbb ccc", 70, L"aaa\nbbb ccc"},
      // The spaces a break falls on go; those a line starts with stay.
      {L"aaa   bbb", 50, L"aaa\nbbb"},
      {L"  aaa bbb", 60, L"  aaa\nbbb"},
      // A word wider than the width goes on as many lines as it needs, each
      // as full as it fits, at least one letter on each; never a mark
      // without its letter.
      {L"aaaaaaaaaa bb", 50, L"aaaa\naaaa\naa bb"},
      {L"bb aaaaaaaaaa bb", 50, L"bb\naaaa\naaaa\naa bb"},
      {L"abc", 5, L"a\nb\nc"},
      {L"a\u0301a\u0301a\u0301", 15, L"a\u0301\na\u0301\na\u0301"},
      {hello, 35, hello.substr(0, 3) + L"\n" + hello.substr(3, 3) + L"\n" + hello.substr(6, 3) +
                      L"\n" + hello.substr(9)},
      // The text's own line ends stay, each paragraph laid out alone.
      {L"aa\nbb cc dd", 70, L"aa\nbb cc\ndd"},
      {L"aa\n\nbb", 50, L"aa\n\nbb"},
      // Thai, without spaces, at its words' edges.
      {hello + hello, 120, hello + L"\n" + hello},
      {hello + hello, 70, hi + L"\n" + polite + L"\n" + hi + L"\n" + polite},
      {hello + hello, 105, hello + L"\n" + hello},
      {std::wstring(kThaiLanguage) + L" abc", 80, std::wstring(kThaiLanguage) + L"\nabc"},
  };
  for (const Case& c : cases) {
    width = c.width;
    EXPECT_EQ(c.lines, ui::BreakLines(c.text, fits)) << c.width;
  }
  // The last line of the text is asked without a line break, those before
  // it with theirs.
  asked.clear();
  width = 105;
  ui::BreakLines(L"aa\nbb cc", fits);
  for (const std::wstring& line : asked) {
    if (line.rfind(L"bb cc", 0) == 0) {
      EXPECT_EQ(L"bb cc", line);
    }
    if (line.rfind(L"aa", 0) == 0) {
      EXPECT_EQ(L"aa\n", line);
    }
  }
  EXPECT_FALSE(asked.empty());
}

// The launcher's Thai question in a narrow box: the context gives it with
// its lines broken at word edges, each line within the width, and draws and
// measures it in just those lines.
TEST_F(RenderContextTest, WrappedThaiBreaksAtWordEdgesAndIsDrawnInThoseLines) {
  ScopedTestResources resources;
  auto context = Make(10, 10);
  const std::wstring text = kCloseQuestion;
  const std::vector<size_t> words = ui::ThaiWordBreaks(text);
  for (int width = 110; width <= 420; width += 15) {
    SCOPED_TRACE(width);
    const std::wstring shown = context->FitText(text, L"thai", 0, width);
    // The same letters, a "\n" in place of a space or at a word's edge.
    size_t at = 0, lines = 1;
    for (wchar_t c : shown) {
      if (c == L'\n') {
        ++lines;
        if (at < text.size() && text[at] == L' ') {
          while (at < text.size() && text[at] == L' ') ++at;
        } else {
          EXPECT_TRUE(std::binary_search(words.begin(), words.end(), at)) << at;
        }
        continue;
      }
      ASSERT_LT(at, text.size());
      ASSERT_EQ(text[at], c) << at;
      ++at;
    }
    EXPECT_EQ(text.size(), at);
    EXPECT_GT(lines, 1u);
    size_t start = 0;
    for (size_t end = shown.find(L'\n'); start != std::wstring::npos;
         start = end == std::wstring::npos ? end : end + 1, end = shown.find(L'\n', start)) {
      const std::wstring line = shown.substr(start, end == std::wstring::npos ? end : end - start);
      EXPECT_LE(context->MeasureText(line, L"thai", DT_SINGLELINE).Width(), width + 1) << start;
    }

    // Measured and drawn as those lines, each whole within the width.
    const int one = context->MeasureText(L"\u0E01", L"thai", DT_SINGLELINE).Height();
    const int height = context->MeasureText(text, L"thai", 0, width).Height();
    EXPECT_GE(height, static_cast<int>(lines) * (one - 2));
    EXPECT_LE(height, static_cast<int>(lines) * (one + 2));
    auto drawn = Make(width + 40, 400);
    drawn->DrawText({20, 0, 20 + width, 400}, text, 0xFF000000, L"thai", 0);
    int left = width + 40, right = -1, top = 400, bottom = -1;
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < width + 40; ++x) {
        if (AlphaAt(drawn.get(), x, y) == 0) continue;
        left = std::min(left, x), right = std::max(right, x + 1);
        top = std::min(top, y), bottom = std::max(bottom, y + 1);
      }
    }
    EXPECT_GE(left, 20 - 2);
    EXPECT_LE(right, 20 + width + 2);
    EXPECT_GT(bottom - top, static_cast<int>(lines - 1) * one);
    EXPECT_LE(bottom - top, static_cast<int>(lines) * one + one / 2);
  }
  // A single line is left to the ellipsis; Latin text to GDI+.
  EXPECT_EQ(text, context->FitText(text, L"thai", DT_SINGLELINE, 120));
  EXPECT_EQ(L"aaa bbb ccc ddd", context->FitText(L"aaa bbb ccc ddd", L"", 0, 30));
}

// The text's lines ("\n" ends one).
std::vector<std::wstring> LinesOf(const std::wstring& text) {
  std::vector<std::wstring> lines(1);
  for (wchar_t c : text) {
    if (c == L'\n')
      lines.emplace_back();
    else
      lines.back() += c;
  }
  return lines;
}

// A Thai and an Arabic word wider than their box, as Latin text is: wrapped,
// every letter kept and each line within the box, or on a single line ended
// by the ellipsis. The fault: the word kept one line, cut at the box's edge.
// With QUORVEL_PNG_DIR set, each is saved there as shaped-<script>.png: the
// word whole, then in its box wrapped and ended by the ellipsis.
TEST_F(RenderContextTest, AShapedWordWiderThanItsBoxWrapsOrEndsWithTheEllipsis) {
  ScopedTestResources resources;
  const struct {
    const char* name;
    std::wstring word;
    const wchar_t* font_id;
  } cases[] = {
      // "check" (one word of the dictionary), "the attempt"
      {"thai", std::wstring(kCheckFiles).substr(0, 7), L"thai"},
      {"arabic", L"\u0627\u0644\u0645\u062d\u0627\u0648\u0644\u0629", L""},
  };
  wchar_t png_dir[MAX_PATH] = {};
  const DWORD png_dir_length = GetEnvironmentVariableW(L"QUORVEL_PNG_DIR", png_dir, MAX_PATH);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto context = Make(10, 10);
    const int whole = context->MeasureText(c.word, c.font_id, DT_SINGLELINE).Width();
    const int width = whole * 2 / 5;
    ASSERT_GT(width, 10);

    const std::wstring wrapped = context->FitText(c.word, c.font_id, 0, width);
    const std::vector<std::wstring> lines = LinesOf(wrapped);
    std::wstring letters;
    for (const std::wstring& line : lines) {
      letters += line;
      // The measure's box has a pixel to spare.
      EXPECT_LE(context->MeasureText(line, c.font_id, DT_SINGLELINE).Width(), width + 1)
          << line.size();
    }
    EXPECT_EQ(c.word, letters);
    EXPECT_GE(lines.size(), 3u);

    const uint32_t ellipsis_style = DT_SINGLELINE | DT_END_ELLIPSIS;
    const std::wstring cut = context->FitText(c.word, c.font_id, ellipsis_style, width);
    ASSERT_GT(cut.size(), 1u);
    EXPECT_EQ(L'\u2026', cut.back());
    EXPECT_EQ(0u, c.word.find(cut.substr(0, cut.size() - 1)));
    EXPECT_LE(context->MeasureText(cut, c.font_id, DT_SINGLELINE).Width(), width + 1);

    // Drawn unclipped, no ink stands past the box's sides.
    const UiRect box{200, 150, 200 + width, 250};
    for (uint32_t style : {0u, ellipsis_style | DT_VCENTER}) {
      auto drawn = Make(width + 400, 400);
      drawn->DrawText(box, c.word, 0xFF000000, c.font_id, style | DT_NOCLIP);
      int left = width + 400, right = -1;
      for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < width + 400; ++x) {
          if (AlphaAt(drawn.get(), x, y) <= 64) continue;
          left = std::min(left, x);
          right = std::max(right, x + 1);
        }
      }
      ASSERT_LT(left, right) << style;
      EXPECT_GE(left, box.left - 2) << style;
      EXPECT_LE(right, box.right + 2) << style;
    }

    if (png_dir_length == 0 || png_dir_length >= MAX_PATH) continue;
    const int line = context->MeasureText(c.word, c.font_id, DT_SINGLELINE).Height();
    auto picture = Make(std::max(whole, width) + 40, 7 * line + 50);
    picture->FillRect(UiRect{0, 0, picture->GetWidth(), picture->GetHeight()}, 0xFFFFFFFF);
    picture->DrawText(UiRect{20, 10, 20 + whole + 2, 10 + line}, c.word, 0xFF000000, c.font_id,
                      DT_SINGLELINE);
    const UiRect wrap_box{20, 2 * line + 20, 20 + width, 6 * line + 20};
    const UiRect cut_box{20, 6 * line + 30, 20 + width, 7 * line + 30};
    for (const UiRect& shown : {wrap_box, cut_box}) {
      picture->DrawRect(UiRect{shown.left - 1, shown.top - 1, shown.right + 1, shown.bottom + 1},
                        1, 0xFFB0B0B0);
    }
    picture->DrawText(wrap_box, c.word, 0xFF000000, c.font_id, 0);
    picture->DrawText(cut_box, c.word, 0xFF000000, c.font_id, ellipsis_style | DT_VCENTER);
    const std::string name = std::string("\\shaped-") + c.name + ".png";
    EXPECT_TRUE(ui::SaveSurfacePng(picture.get(),
                                   png_dir + std::wstring(name.begin(), name.end())));
  }
}

}  // namespace
}  // namespace ui_test
