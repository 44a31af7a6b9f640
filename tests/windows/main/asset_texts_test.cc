// The main window's texts and the main button's decision, as tables.

#include <gtest/gtest.h>

#include <string>

#include "windows/dialogs/size_text.h"
#include "windows/main/asset_texts.h"

namespace {

// FormatByteSize divides by powers of 1024 and keeps two decimals. Values below 2^20 stay in the
// KB form even when they round up: 1048575 / 1024 = 1023.999 prints as "1024.00KB". G is the
// largest unit, so ~0ull (2^64 - 1) comes out as about 2^34 = 17179869184 gigabytes.
TEST(AssetTextsTest, SizesByPowersOf1024) {
  struct Case {
    uint64_t bytes;
    const wchar_t* text;
  } cases[] = {
      {0, L"0.00KB"},
      {1536, L"1.50KB"},
      {1048575, L"1024.00KB"},  // below 2^20 the kilobyte form is kept
      {1048576, L"1.00M"},
      {1572864, L"1.50M"},
      {1073741824ull, L"1.00G"},
      {8ull << 30, L"8.00G"},
      {~0ull, L"17179869184.00G"},
  };
  // Streaming the byte count after the check names the failing row, because the table has no label
  // column.
  for (const Case& c : cases) EXPECT_EQ(c.text, FormatByteSize(c.bytes)) << c.bytes;
}

// Hours are never wrapped at 24 and have no two-digit cap: 360000 s is 100 h, giving "100:00:00".
// A negative duration prints as zero.
TEST(AssetTextsTest, DurationsKeepEveryHour) {
  struct Case {
    int64_t seconds;
    const wchar_t* text;
  } cases[] = {
      {0, L"00:00:00"}, {59, L"00:00:59"},       {3599, L"00:59:59"},
      {3600, L"01:00:00"}, {360000, L"100:00:00"}, {-5, L"00:00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, FormatDurationText(c.seconds)) << c.seconds;
}

// The two numbers are a part and a whole, both shown as byte sizes after the percentage: 1 GiB of
// 8 GiB is 12.50%. The third argument only moves the percent sign in front of the number.
TEST(AssetTextsTest, PercentPartAndItsSignFirstForm) {
  EXPECT_EQ(L"12.50% (1.00G/8.00G)", FormatPercentPart(1ll << 30, 8ll << 30, false));
  EXPECT_EQ(L"%12.50 (1.00G/8.00G)", FormatPercentPart(1ll << 30, 8ll << 30, true));
  EXPECT_EQ(L"100.00% (2.00KB/2.00KB)", FormatPercentPart(2048, 2048, false));
  // A zero whole gives empty text rather than a percentage.
  EXPECT_EQ(L"", FormatPercentPart(0, 0, false));
}

// The low 16 bits are printed first and the high half second, so 3 | (10 << 16) reads as "(3/10)".
TEST(AssetTextsTest, CheckCountsFromTheTwoHalves) {
  EXPECT_EQ(L"", FormatCheckCounts(0));
  EXPECT_EQ(L"(3/10)", FormatCheckCounts(3 | (10 << 16)));
  // Only a wholly zero value prints as empty: 0xFFFF has a zero high half and still gets
  // "(65535/0)".
  EXPECT_EQ(L"(65535/0)", FormatCheckCounts(0xFFFF));
  // The high half is read as a signed 32-bit value shifted.
  EXPECT_EQ(L"(1/-1)", FormatCheckCounts(0xFFFF0001u));
}

// Only the first %ls or %s is replaced, and it is replaced with the argument verbatim. The rest of
// the format and the argument's own percent signs are left untouched.
TEST(AssetTextsTest, LanguageFormatsSubstituteTheirOnePlaceholderAsText) {
  struct Case {
    const wchar_t* format;
    const wchar_t* argument;
    const wchar_t* text;
  } cases[] = {
      {L"Download speed: %ls/S", L"1.50M", L"Download speed: 1.50M/S"},
      {L"%ls", L"x", L"x"},
      {L"Version: %s", L"1.2", L"Version: 1.2"},
      // Other conversions stay as they stand: the text is never a printf format.
      {L"%n%d %ls %x%%", L"5", L"%n%d 5 %x%%"},
      {L"%ls and %ls", L"a", L"a and %ls"},
      {L"no placeholder", L"a", L"no placeholder"},
      // The argument is text too.
      {L"speed %ls", L"%n%s", L"speed %n%s"},
      {L"", L"a", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, ApplyLanguageFormat(c.format, c.argument));

  // The 301-character result (300 'a' plus "b") comes back cut to exactly kMaxLabelText
  // characters.
  const std::wstring long_text = ApplyLanguageFormat(std::wstring(300, L'a') + L"%ls", L"b");
  EXPECT_EQ(kMaxLabelText, long_text.size());
}

// Each row holds one input and every field of the decision it must produce. clear_text only
// matters when keep_text is false.
struct ButtonCase {
  const char* what;
  GameButtonInput input;
  bool keep_text;
  const wchar_t* text_id;
  bool clear_text;
  bool enabled;
  int32_t page;
  bool starts;
};

// The base case for every row: the game's executable exists, and every other field keeps
// GameButtonInput's defaults.
GameButtonInput Idle() {
  GameButtonInput input;
  input.game_exe_exists = true;
  return input;
}

// Takes the input by value and applies a captureless lambda to that copy, so each table row stays
// a single expression.
GameButtonInput With(GameButtonInput input, void (*change)(GameButtonInput*)) {
  change(&input);
  return input;
}

TEST(AssetTextsTest, MainButtonFollowsTheEngineAndTheGameFolder) {
  const ButtonCase cases[] = {
      {"empty folder", With(Idle(), [](GameButtonInput* i) { i->game_exe_exists = false; }),
       false, L"STRING_GET_GAME", true, true, kAssetPageSetup, false},
      {"installed and current", Idle(), false, L"STRING_START_GAME", true, true, kAssetPageNone,
       false},
      {"unfinished update continues by itself",
       With(Idle(), [](GameButtonInput* i) { i->unfinished_update = true; }), false,
       L"STRING_DOWNLOAD_CONTINUE", true, true, kAssetPageNone, true},
      {"unfinished update without the game",
       With(Idle(),
            [](GameButtonInput* i) {
              // An unfinished update outranks a missing executable: the button continues the
              // download instead of offering to get the game.
              i->game_exe_exists = false;
              i->unfinished_update = true;
            }),
       false, L"STRING_DOWNLOAD_CONTINUE", true, true, kAssetPageNone, true},
      {"unfinished update after a box was shown",
       With(Idle(),
            [](GameButtonInput* i) {
              i->unfinished_update = true;
              // On this path a box that was merely shown is enough to stop the automatic continue.
              // The auto-update path below is stopped only by an open box.
              i->message_box_shown = true;
            }),
       false, L"STRING_DOWNLOAD_CONTINUE", true, true, kAssetPageNone, false},
      {"unfinished update ignores autoUpdate but not an error",
       With(Idle(),
            [](GameButtonInput* i) {
              i->unfinished_update = true;
              // A shown error also stops the automatic continue, even though auto_update plays no
              // part on this path.
              i->error_shown = true;
            }),
       false, L"STRING_DOWNLOAD_CONTINUE", true, true, kAssetPageNone, false},
      {"newer version, autoUpdate off",
       With(Idle(), [](GameButtonInput* i) { i->version_changed = true; }), false,
       L"STRING_UPDATE_GAME", true, true, kAssetPageNone, false},
      {"newer version, autoUpdate on",
       With(Idle(),
            [](GameButtonInput* i) {
              i->version_changed = true;
              i->auto_update = true;
              i->message_box_shown = true;  // only an open box stops it
            }),
       false, L"STRING_UPDATE_GAME", true, true, kAssetPageNone, true},
      {"newer version, a box open",
       With(Idle(),
            [](GameButtonInput* i) {
              i->version_changed = true;
              i->auto_update = true;
              i->message_box_open = true;
            }),
       false, L"STRING_UPDATE_GAME", true, true, kAssetPageNone, false},
      {"newer version while the game runs",
       With(Idle(),
            [](GameButtonInput* i) {
              i->version_changed = true;
              i->auto_update = true;
              // A running game keeps auto-update from starting, though the button still offers the
              // update and stays enabled.
              i->game_running = true;
            }),
       false, L"STRING_UPDATE_GAME", true, true, kAssetPageNone, false},
      {"launcher pass checking", With(Idle(), [](GameButtonInput* i) {
         // With state_pass 0 the button keeps its current text and is disabled, and only the page
         // follows state_type.
         i->state_type = 3;
         i->state_pass = 0;
       }),
       true, L"", true, false, kAssetPageCheck, false},
      {"launcher pass idle state is still busy", With(Idle(), [](GameButtonInput* i) {
         i->state_type = 7;
         i->state_pass = 0;
       }),
       true, L"", true, false, kAssetPageDownload, false},
      {"game pass downloading", With(Idle(), [](GameButtonInput* i) {
         i->state_type = 5;
         i->state_pass = 1;
       }),
       false, L"STRING_START_GAME", true, false, kAssetPageDownload, false},
      {"game pass downloading, paused", With(Idle(), [](GameButtonInput* i) {
         i->state_type = 5;
         i->state_pass = 1;
         // Pausing is the one busy case that swaps the text to STRING_DLC_PAUSED with clear_text
         // false.
         i->paused = true;
       }),
       false, L"STRING_DLC_PAUSED", false, false, kAssetPageDownload, false},
      {"game pass preparing", With(Idle(), [](GameButtonInput* i) {
         i->state_type = 1;
         i->state_pass = 1;
       }),
       false, L"STRING_START_GAME", true, false, kAssetPageCheck, false},
      {"game pass failed is idle", With(Idle(), [](GameButtonInput* i) {
         i->state_type = 8;
         i->state_pass = 1;
       }),
       false, L"STRING_START_GAME", true, true, kAssetPageNone, false},
  };
  for (const ButtonCase& c : cases) {
    const GameButtonDecision d = DecideGameButton(c.input);
    EXPECT_EQ(c.keep_text, d.keep_text) << c.what;
    EXPECT_EQ(c.text_id, d.text_id) << c.what;
    // When the decision keeps the current text, whether it would clear that text is not compared.
    if (!c.keep_text) {
      EXPECT_EQ(c.clear_text, d.clear_text) << c.what;
    }
    EXPECT_EQ(c.enabled, d.enabled) << c.what;
    EXPECT_EQ(c.page, d.page) << c.what;
    EXPECT_EQ(c.starts, d.start_game_pass) << c.what;
  }
}

}  // namespace
