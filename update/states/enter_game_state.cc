/*
 * Runs the idle state's entry and ticks, plus the error state's entry. Enter resets the probe and
 * reads the three periods from the server overrides. It restarts the update clock and backdates
 * the probe clock. Then it either asks about a launcher restart and returns, or starts the game
 * when the pass asked for it. Each Update tick reloads news on its own clock. Only while no probe
 * step is in flight does a tick flush reports, re-check the launcher or start a probe chain at
 * step 1. EnterGame hashes the game's version map, moves the identity files into the game's save
 * folder and runs the game in the first free instance slot.
 */
#include "update/states/enter_game_state.h"

#include <windows.h>

#include <fstream>

#include "app/controller/game_process.h"
#include "update/states/update_engine.h"
#include "app/controller/launcher_messages.h"
#include "app/controller/launcher_services.h"
#include "app/util/file_util.h"
#include "app/util/md5_context.h"
#include "update/download/download_manager.h"
#include "update/states/state_clock.h"

namespace {

// Process-wide: a new EnterGameState keeps the refresh clock, sets the update
// clock to its start and makes the probe due at once. (The clock counts from
// the machine's start: a probe clock of 0 would hold the first probe back
// until the machine has run for a whole probe period.)
int64_t g_refresh_clock = 0;
int64_t g_update_clock = 0;
int64_t g_probe_clock = 0;

const wchar_t* const kGameStartFiles[] = {L"gid.txt", L"TransToGame"};

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void RestartLauncher(UpdateEngine& engine) {
  LauncherServices* services = engine.services();
  HWND window = engine.mainWindow();
  // Does nothing when the main window is gone. Otherwise the window is closed before the new
  // launcher runs, and the replaced flag is taken beforehand.
  if (!window || !services->IsOpenWindow(window)) return;
  const bool replaced = engine.TakeLauncherReplaced();
  engine.MarkReplacementStarted();
  services->CloseMainWindow(window);
  services->RelaunchForSelfUpdate(L".\\launcher.exe", replaced);
}

}  // namespace

void EnterGameState::Enter(State*) {
  engine().NotifyMainWindow(MsgRefreshVersion, 0, 0);
  result = 0;
  probeStep = 0;
  dlcAddresses.clear();
  preDlcAddresses.clear();

  const ServerOverrides& overrides = engine().serverOverrides();
  refreshPeriod = overrides.RefreshPeriodMs();
  updatePeriod = overrides.UpdatePeriodMs();
  probePeriod = overrides.ProbePeriodMs();
  g_update_clock = StateClockNow();
  // With a clock reading of 50000 and a period of 60000, the probe clock becomes -10000, exactly
  // one period back.
  g_probe_clock = g_update_clock - probePeriod;

  // The restart question takes precedence over starting the game: when it is shown, Enter returns
  // without acting on enterGameAfter. The armed flag is cleared first, so later entries do not ask
  // again.
  if (engine().IsReplacementWaiting() && engine().restart_prompt_armed()) {
    engine().set_restart_prompt_armed(false);
    engine().NotifyMainWindow(MsgShowMainWindow, 0, 0);
    // A forced update offers no cancel button, and its handler restarts on any answer.
    if (engine().force_update_launcher()) {
      engine().ShowMessageBox(
          nullptr, L"STRING_UPDATE_NOTICE", L"STRING_UPDATE_LAUNCHER", L"", L"STRING_CONFIRM",
          [engine = &engine()](int answer) { OnForcedRestartAnswer(engine, answer); }, false);
    } else {
      engine().ShowMessageBox(
          nullptr, L"STRING_UPDATE_NOTICE", L"STRING_UPDATE_LAUNCHER", L"STRING_CANCEL",
          L"STRING_CONFIRM", [engine = &engine()](int answer) { OnRestartAnswer(engine, answer); },
          false);
    }
    return;
  }
  if (enterGameAfter) EnterGame();
}

void EnterGameState::EnterGame() {
  const std::wstring game = NormalizePathW(engine().GetSettings().gamePath.Get(), true);
  std::string digest;
  {
    // The map's MD5 becomes the digest handed to RunGame. An unopenable map or an empty digest
    // stops the start with an error box, before any file moves.
    std::ifstream map((game + kGameVersionMapFile).c_str(), std::ios::in | std::ios::binary);
    int64_t size = 0;
    if (!map.is_open() || !GetStreamMd5(map, &digest, &size) || digest.empty()) {
      engine().ShowMessageBox(nullptr, L"STRING_ERROR_NOTICE", L"STRING_ERROR_CHECK_GAME_FAILED",
                              L"", L"STRING_CONFIRM", nullptr, false);
      return;
    }
  }
  engine().SetDownloadStatistics(0, 0, 0);

  // The player's identity files travel into the game's own save folder.
  const std::wstring game_save = game + L"save";
  if (!IsDirectoryW(game_save)) CreateDirectoriesW(game_save);
  for (const wchar_t* name : kGameStartFiles) {
    const std::wstring source = std::wstring(GetSaveFolderW()) + L"\\" + name;
    if (!Exists(source)) continue;
    // The copy overwrites an existing target. The source is deleted only after a successful copy,
    // so a failed copy leaves it for the next start.
    if (CopyFileW(source.c_str(), (game_save + L"\\" + name).c_str(), FALSE)) {
      DeleteFileW(source.c_str());
    }
  }

  std::vector<int32_t> free_slots;
  CountRunningGameInstances(&free_slots);
  // No free slot means the instance limit is reached; by then the identity files have already
  // moved.
  if (free_slots.empty()) {
    engine().ShowMessageBox(nullptr, L"STRING_ERROR_NOTICE",
                            L"STRING_ERROR_EXCEED_MAX_GAME_INSTANCE", L"", L"STRING_CONFIRM",
                            nullptr, false);
    return;
  }
  engine().NotifyMainWindow(MsgHideToTray, 0, 0);
  engine().RunGame(digest, free_slots[0]);
  if (engine().ClearFirstInstall()) engine().SaveDownloadRecord();
}

void EnterGameState::OnRestartAnswer(UpdateEngine* engine, int answer) {
  // Any answer but 1 does nothing.
  if (answer == 1) RestartLauncher(*engine);
}

void EnterGameState::OnForcedRestartAnswer(UpdateEngine* engine, int) { RestartLauncher(*engine); }

void EnterGameState::Update() {
  const int64_t now = StateClockNow();
  if (StateClockDue(now, g_refresh_clock, refreshPeriod)) {
    g_refresh_clock = now;
    engine().NotifyMainWindow(MsgReloadNews, 0, 0);
  }
  // While a probe chain is in flight, the flush, the launcher re-check and new probes all wait;
  // the news refresh above still runs.
  if (probeStep != 0) return;
  engine().downloads()->FlushReports();
  // The launcher re-check wins over a probe in the same tick and returns, since it replaces this
  // state.
  if (StateClockDue(now, g_update_clock, updatePeriod)) {
    g_update_clock = now;
    // Replaces this state (on the worker, after this tick).
    engine().RestartLauncherCheck();
    return;
  }
  // A probe needs a known local game version, because the pre-download comparison uses it.
  if (StateClockDue(now, g_probe_clock, probePeriod) &&
      !engine().versions().localGameVersion.Get().empty()) {
    g_probe_clock = now;
    probeStep = 1;
    StartProbe();
  }
}

ExceptionState::ExceptionState(const base::Status& failure, bool retryable)
    : State(), retryable(retryable) {
  // The failed state's outcome becomes this state's outcome.
  outcome = failure;
}

void ExceptionState::Enter(State*) {
  engine().NotifyMainWindow(MsgRefreshVersion, 0, 0);
  engine().MarkErrorShown();
  // A non-retryable error is only marked shown. A retryable one restarts the game pass only on
  // answer 1.
  if (!retryable) return;
  ReportError(L"STRING_CANCEL", L"STRING_ERROR_RETRY", [engine = &engine()](int answer) {
    if (answer == 1) engine->RestartGameCheck(true, true);
  });
}
