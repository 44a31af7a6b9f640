/*
 * Builds the main window's label texts from plain numbers: durations, download percent, check
 * counts and language formats. It also decides the main button's text id, enabled state, asset
 * page and automatic game pass from a snapshot of engine and folder flags. The printf-style
 * helpers write into fixed wide buffers bounded by kMaxPartText or kMaxLabelText. DecideGameButton
 * uses IsEngineIdle for the busy test and returns the text id constants defined here, which
 * GameActionOfTextId maps back to tracking actions.
 */
#include "windows/main/asset_texts.h"

#include <cwchar>

#include "windows/dialogs/size_text.h"

const wchar_t kTextGetGame[] = L"STRING_GET_GAME";
const wchar_t kTextStartGame[] = L"STRING_START_GAME";
const wchar_t kTextContinue[] = L"STRING_DOWNLOAD_CONTINUE";
const wchar_t kTextUpdateGame[] = L"STRING_UPDATE_GAME";
const wchar_t kTextPaused[] = L"STRING_DLC_PAUSED";

namespace {

// Keeps the first `limit` characters; shorter texts come back unchanged.
std::wstring Cut(std::wstring text, size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

}  // namespace

std::wstring FormatDurationText(int64_t seconds) {
  // Clamping first keeps every field non-negative; 3725 seconds gives "01:02:05".
  if (seconds < 0) seconds = 0;
  wchar_t text[kMaxPartText + 1] = {};
  std::swprintf(text, kMaxPartText + 1, L"%02lld:%02d:%02d",
                static_cast<long long>(seconds / 3600), static_cast<int>(seconds % 3600 / 60),
                static_cast<int>(seconds % 60));
  return text;
}

std::wstring FormatPercentPart(int64_t done, int64_t total, bool sign_first) {
  // A zero or negative total yields an empty text instead of a division by it.
  if (total <= 0) return std::wstring();
  const float ratio = static_cast<float>(done) / static_cast<float>(total);
  const std::wstring done_text = FormatByteSize(static_cast<uint64_t>(done < 0 ? 0 : done));
  const std::wstring total_text = FormatByteSize(static_cast<uint64_t>(total));
  wchar_t text[kMaxLabelText + 1] = {};
  // In the sign-first form "%%" comes before the figure, so the text starts with a literal percent
  // sign: "%12.50 (1.00G/8.00G)".
  std::swprintf(text, kMaxLabelText + 1, sign_first ? L"%%%.2f (%ls/%ls)" : L"%.2f%% (%ls/%ls)",
                static_cast<double>(ratio * 100.0f), done_text.c_str(), total_text.c_str());
  return text;
}

std::wstring FormatCheckCounts(uint64_t counts) {
  if (counts == 0) return std::wstring();
  // For example 0x00050002 gives done 2 and all 5, so "(2/5)".
  const int done = static_cast<int>(counts & 0xFFFF);
  // Only the low 32 bits of counts are read; the total is their upper half shifted down 16.
  const int all = static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(counts)) >> 16);
  wchar_t text[kMaxLabelText + 1] = {};
  std::swprintf(text, kMaxLabelText + 1, L"(%d/%d)", done, all);
  return text;
}

std::wstring ApplyLanguageFormat(const std::wstring& format, const std::wstring& argument) {
  // A "%ls" is preferred over a "%s", and only the first match is replaced: "Size %ls" with
  // "3.50G" gives "Size 3.50G".
  size_t at = format.find(L"%ls");
  size_t length = 3;
  if (at == std::wstring::npos) {
    at = format.find(L"%s");
    length = 2;
  }
  // With no placeholder the format comes back as it stands, cut to length, and the argument is
  // dropped.
  if (at == std::wstring::npos) return Cut(format, kMaxLabelText);
  std::wstring text = format.substr(0, at);
  text += argument;
  text += format.substr(at + length);
  return Cut(std::move(text), kMaxLabelText);
}

bool IsEngineIdle(int32_t state_type, int32_t state_pass) {
  // No current state counts as idle whatever the pass.
  if (state_type < 0) return true;
  // Type 7 on pass 1 is idle; type 4 on pass 1, or any type with pass -1, is not.
  return state_pass == 1 && (state_type < 1 || state_type > 6);
}

GameButtonDecision DecideGameButton(const GameButtonInput& in) {
  GameButtonDecision out;
  // Types 1 to 3 show the check page while busy; any other busy type shows the download page.
  const int32_t busy_page = in.state_type >= 1 && in.state_type <= 3 ? kAssetPageCheck
                                                                       : kAssetPageDownload;
  // A launcher-pass state leaves the button's text alone and disabled, only showing the busy page.
  if (in.state_type >= 0 && in.state_pass == 0) {
    out.keep_text = true;
    out.page = busy_page;
    return out;
  }
  // A busy game pass disables the button with the paused text, keeping the plain text, or the
  // start text, clearing it.
  if (!IsEngineIdle(in.state_type, in.state_pass)) {
    out.text_id = in.paused ? kTextPaused : kTextStartGame;
    out.clear_text = !in.paused;
    out.page = busy_page;
    return out;
  }
  out.enabled = true;
  // With no game and nothing to continue, the enabled button offers the download and the setup
  // page shows.
  if (!in.game_exe_exists && !in.unfinished_update) {
    out.text_id = kTextGetGame;
    out.page = kAssetPageSetup;
    return out;
  }
  // From here on the asset panel shows no page.
  out.page = kAssetPageNone;
  if (in.unfinished_update) {
    out.text_id = kTextContinue;
    // Continuing starts by itself only when no error, message box or running game is in the way.
    out.start_game_pass = !in.error_shown && !in.message_box_shown && !in.game_running;
  } else if (in.version_changed) {
    out.text_id = kTextUpdateGame;
    // An update starts by itself only with auto_update on, under the same kind of conditions.
    out.start_game_pass =
        in.auto_update && !in.error_shown && !in.message_box_open && !in.game_running;
  } else {
    out.text_id = kTextStartGame;
  }
  return out;
}
