// The texts and choices the main window shows, as plain functions of plain
// values: sizes, durations, the download percent, the check counts, the
// language formats, and the main button's state. The window only applies
// what these return, so they are tested with tables, without a window.
//
// Pure functions; any thread.
#ifndef WINDOWS_MAIN_ASSET_TEXTS_H_
#define WINDOWS_MAIN_ASSET_TEXTS_H_

#include <windows.h>

#include <cstdint>
#include <string>

// The longest composed label text, and the longest size or time part.
constexpr size_t kMaxLabelText = 259;
constexpr size_t kMaxPartText = 31;

// The pre-download state's step while it downloads: the progress messages
// then belong to the pre-download panel.
constexpr int32_t kPreDownloadStepDownload = 5;

// The language index whose percent texts put the sign first.
constexpr int32_t kPercentSignFirstLanguage = 10;

// "hh:mm:ss"; the hours are not limited to two digits. Negative counts as 0.
std::wstring FormatDurationText(int64_t seconds);

// "12.50% (1.00G/8.00G)", or "%12.50 (...)" with the sign first.
std::wstring FormatPercentPart(int64_t done, int64_t total, bool sign_first);

// "(done/total)" from a check-progress wParam: the files done in its low 16
// bits, the files to check in its high 16 bits; empty for 0.
std::wstring FormatCheckCounts(uint64_t counts);

// A language text used as a format: its first "%ls" (or "%s") is replaced by
// `argument` as plain text, every other character is kept as it stands (the
// skin archive can come from a server, so the text is never handed to a
// printf-style function). Cut to kMaxLabelText characters.
std::wstring ApplyLanguageFormat(const std::wstring& format, const std::wstring& argument);

// What the engine's snapshot and the game folder say, for the main button.
struct GameButtonInput {
  int32_t state_type = -1;  // the current state's type, -1 for none
  int32_t state_pass = -1;  // 0 launcher, 1 game, -1 for none
  bool paused = false;      // the download manager's paused flag
  bool game_exe_exists = false;
  bool unfinished_update = false;
  bool version_changed = false;
  bool auto_update = false;
  bool error_shown = false;
  bool message_box_open = false;
  bool message_box_shown = false;
  bool game_running = false;
};

// The asset panel's pages.
enum AssetPage : int32_t {
  kAssetPageNone = 0,
  kAssetPageSetup = 1,
  kAssetPageDownload = 2,
  kAssetPageCheck = 3,
};

// What the main button and the asset panel become.
struct GameButtonDecision {
  bool keep_text = false;   // the launcher pass: the text id stays as it is
  std::wstring text_id;     // otherwise the new text id
  bool clear_text = true;   // whether the plain text is cleared with it
  bool enabled = false;
  int32_t page = kAssetPageNone;
  bool start_game_pass = false;  // continue or update by itself
};

// Whether the engine is idle as the windows count it: no current state, or
// a game-pass state past the busy types 1 to 6.
bool IsEngineIdle(int32_t state_type, int32_t state_pass);

GameButtonDecision DecideGameButton(const GameButtonInput& input);

// The text ids of the main button.
extern const wchar_t kTextGetGame[];
extern const wchar_t kTextStartGame[];
extern const wchar_t kTextContinue[];
extern const wchar_t kTextUpdateGame[];
extern const wchar_t kTextPaused[];

#endif  // WINDOWS_MAIN_ASSET_TEXTS_H_
