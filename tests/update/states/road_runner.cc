// road_runner: one game pass of the update engine in a process of its own,
// for the tests and scripts that kill it at random moments. It runs the
// launcher's two threads (the engine harness), the real download engine
// against a publisher, and ticks the worker every 2 ms as the launcher does,
// from PrepareState until the pass ends.
//
//   road_runner.exe LAUNCHER_FOLDER GAME_FOLDER GATE_URL PIECE [SPEED [KILL_AFTER]]
//
// PIECE is the download engine's piece size in bytes (0: its own). Without
// SPEED the pass stops where the fetching ends: it prints "state N" for the
// state it stopped in and exits 0 when that is the apply step, 1 otherwise.
// With SPEED (the game download's speed limit as the settings give it, 0
// unlimited) it runs to its end: apply batches hold one file each, so a pass
// spends a few ticks applying; it prints "state N" whenever the current state
// changes, then "idle" (exit 0) or "failed MESSAGE URL" (exit 1). With
// KILL_AFTER (a relative path of the game) it ends itself (exit 9, after
// "killed") at the worker's first look at the clock once that file holds the
// served map's bytes in the game folder while the pass applies: right after
// the apply moved it in, before anything else of its batch. 2: bad
// arguments.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/controller/launcher_controller.h"
#include "app/util/file_util.h"
#include "test_support/engine/engine_harness.h"
#include "update/download/download_manager.h"
#include "update/states/prepare_state.h"
#include "update/versions/version_map.h"
#include "test_support/manual_clock.h"

namespace {

void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Every reading is 600 ms later: one file per apply batch. Once armed, the
// worker's reading ends the process when the watched file is in place.
class RunnerClock : public base::Clock {
 public:
  int64_t NowMicroseconds() override {
    if (armed_.load() && GetCurrentThreadId() == worker_ && FileHoldsEntry(watched_, entry_)) {
      Say("killed");
      TerminateProcess(GetCurrentProcess(), 9);
    }
    return stepping_.NowMicroseconds();
  }
  // Before the worker reads the clock with the watch on.
  void Arm(DWORD worker, const base::FilePath& watched, const VersionMapEntry& entry) {
    worker_ = worker;
    watched_ = watched;
    entry_ = entry;
    armed_.store(true);
  }

 private:
  testing_support::SteppingClock stepping_{600};
  std::atomic<bool> armed_{false};
  DWORD worker_ = 0;
  base::FilePath watched_;
  VersionMapEntry entry_;
};

RunnerClock g_clock;

// The served map's entry of `path`, from the pass's copy in the game folder.
bool ServedEntry(const std::string& game, const std::string& path, VersionMapEntry* entry) {
  VersionMap served;
  std::string error;
  if (!LoadVersionMapFile(base::FilePath::FromUtf8(game + "\\tmp_version_map.txt"), &served,
                          &error)) {
    return false;
  }
  auto found = served.find(path);
  if (found == served.end()) return false;
  *entry = found->second;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || argc > 7) {
    Say("usage: road_runner LAUNCHER_FOLDER GAME_FOLDER GATE_URL PIECE [SPEED [KILL_AFTER]]");
    return 2;
  }
  const std::string launcher = argv[1];
  const std::string game = argv[2];
  const std::string gate = argv[3];
  const int64_t piece = std::atoll(argv[4]);
  const bool to_the_end = argc >= 6;
  const int32_t speed = to_the_end ? std::atoi(argv[5]) : 0;
  const std::string kill_after = argc == 7 ? argv[6] : "";
  if (!SetCurrentDirectoryA(launcher.c_str())) return 2;
  CreateDirectoriesW(GetUpdateFolder());
  CreateDirectoriesW(GetExceptionFolder());
  CreateDirectoriesW(GetSaveFolderW());
  testing_support::ScopedProcessClock stepping(&g_clock);

  int exit_code = 1;
  {
    engine_testing::EngineHarness harness;
    LauncherController* controller = harness.controller();
    LauncherSettings settings = controller->GetSettings();
    settings.gamePath = std::wstring(game.begin(), game.end());
    controller->ReplaceSettings(settings);
    harness.pump_engine = true;
    harness.OnWorker([&] {
      controller->SetPublicAddress("127.0.0.1");
      DownloadManager::ServerOverrides overrides;
      overrides.gate_urls = {gate};
      DownloadManager* engine = DownloadManager::GetInstance();
      engine->Init(overrides);
      if (piece > 0) engine->SetPieceSizeForTesting(piece);
      if (speed > 0) engine->ApplySpeedLimit(0, SpeedSetting{true, speed});
      harness.engine()->LoadGameVersion();
    });
    DWORD worker = 0;
    harness.OnWorker([&] { worker = GetCurrentThreadId(); });
    harness.Install(std::make_unique<PrepareState>(1));
    int32_t shown = -1;
    for (int tick = 0; !to_the_end; ++tick) {
      const int32_t type = controller->GetSnapshot()->state.type;
      if (tick < 200000 && type >= kPrepareState && type <= kDownloadFilesState) {
        harness.Tick();
        continue;
      }
      Say("state " + std::to_string(type));
      exit_code = type == kApplyUpdateState ? 0 : 1;
      if (type == kExceptionState) {
        std::string message, url;
        harness.OnWorker([&] {
          if (!harness.engine()->current_state()) return;
          message = harness.engine()->current_state()->outcome.message();
          url = harness.engine()->current_state()->outcome.subject();
        });
        Say("failed " + message + " " + url);
      }
      break;
    }
    while (to_the_end) {
      const int32_t type = controller->GetSnapshot()->state.type;
      if (type != shown) {
        Say("state " + std::to_string(type));
        shown = type;
        // No batch has run yet: the first runs in the next tick.
        VersionMapEntry entry;
        if (type == kApplyUpdateState && !kill_after.empty() &&
            ServedEntry(game, kill_after, &entry)) {
          g_clock.Arm(worker, base::FilePath::FromUtf8(game).AppendUtf8(kill_after), entry);
        }
      }
      if (type == kEnterGameState) {
        Say("idle");
        exit_code = 0;
        break;
      }
      if (type == kExceptionState || type < 0) {
        std::string message, url;
        harness.OnWorker([&] {
          if (!harness.engine()->current_state()) return;
          message = harness.engine()->current_state()->outcome.message();
          url = harness.engine()->current_state()->outcome.subject();
        });
        Say("failed " + message + " " + url);
        break;
      }
      harness.Tick();
      Sleep(2);
    }
    harness.OnWorker([] { DownloadManager::GetInstance()->Shutdown(); });
  }
  return exit_code;
}
