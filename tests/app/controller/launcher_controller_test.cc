// The controller's and its update engine's life on the worker thread (version
// state, state switching, shut-down) and what the UI thread may read of it
// while the worker works.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app_test_support.h"
#include "app/controller/launcher_controller.h"
#include "app/util/file_util.h"
#include "test_support/enrolled_thread.h"
#include "test_support/thread_violations.h"
#include "update/states/update_engine.h"
#include "update/versions/version_keys.h"

namespace {

using app_testing::RecordingServices;
using app_testing::ScopedWorkingFolder;

// An engine that counts its download engine's starts and stops and records
// the speed limits it hands over, touching no download engine.
class RecordingEngine : public UpdateEngine {
 public:
  // Each test builds this engine over its own controller, so version maps and published snapshots
  // stay local to that test.
  explicit RecordingEngine(LauncherController* controller) : UpdateEngine(controller) {}

  // Overriding these hooks keeps Start and Shutdown away from a real download engine, and the
  // counters show how many times each hook ran.
  void InitDownloadEngine() override { ++engine_inits; }
  void StopDownloadEngine() override { ++engine_stops; }
  // Only the mode is kept, in call order, and the SpeedSetting is ignored, so a test can compare
  // the sequence of modes Start hands over.
  void ApplySpeedLimit(int32_t mode, SpeedSetting) override { speed_limit_modes.push_back(mode); }

  int engine_inits = 0;
  int engine_stops = 0;
  std::vector<int32_t> speed_limit_modes;
};

// Writes what happens to it into a shared log, as "<name>:<event>".
class LoggingState : public State {
 public:
  // controller is optional, and only the state whose Enter should sample the published info gets
  // one; with nullptr the seen_* fields keep -2.
  LoggingState(std::vector<std::string>* log, const char* name, int32_t type, int32_t pass,
               LauncherController* controller = nullptr)
      : State(pass), log_(log), name_(name), type_(type), controller_(controller) {}
  // Logging the deletion shows when the engine destroys a state: a dropped newcomer at once, or a
  // replaced one only after its successor entered.
  ~LoggingState() override { log_->push_back(name_ + ":deleted"); }

  int32_t GetType() const override { return type_; }
  // previous is the outgoing state, or nullptr when the slot was empty, which is logged as "none".
  void Enter(State* previous) override {
    log_->push_back(name_ + ":enter(" + NameOf(previous) + ")");
    if (controller_) {
      // What thread 0 sees while this state's Enter runs.
      LauncherController::StateInfo info = controller_->GetCurrentStateInfo();
      seen_type_on_enter = info.type;
      seen_pass_on_enter = info.pass;
    }
  }
  void Update() override { log_->push_back(name_ + ":update"); }
  void Exit(State* next) override { log_->push_back(name_ + ":exit(" + NameOf(next) + ")"); }

  // -2 differs from the -1 an empty slot publishes, so an unchanged value means Enter never
  // sampled.
  int32_t seen_type_on_enter = -2;
  int32_t seen_pass_on_enter = -2;

 private:
  static std::string NameOf(State* state) {
    // The cast holds only because every state these tests install is a LoggingState.
    return state ? static_cast<LoggingState*>(state)->name_ : "none";
  }

  std::vector<std::string>* log_;
  std::string name_;
  int32_t type_;
  LauncherController* controller_;
};

// A new state replaces the current one when the types differ or the passes differ, with passes 1
// and 2 counted as equal. Otherwise the newcomer is deleted without entering and the old state
// stays. For example, 1/1 then 1/2 is dropped, but 1/1 then 1/0 is swapped.
TEST(SetStateTest, SwitchingRules) {
  struct Case {
    const char* name;
    int32_t current_type, current_pass, next_type, next_pass;
    std::vector<std::string> log;
    bool replaced;
  } cases[] = {
      {"same type, same pass", 1, 1, 1, 1, {"new:deleted"}, false},
      {"same type, both launcher passes", 1, 0, 1, 0, {"new:deleted"}, false},
      {"same type, pass 1 and pass 2 count alike", 1, 1, 1, 2, {"new:deleted"}, false},
      {"same type, other pass",
       1, 1, 1, 0,
       {"old:exit(new)", "new:enter(old)", "old:deleted"},
       true},
      {"another type",
       7, 1, 1, 0,
       {"old:exit(new)", "new:enter(old)", "old:deleted"},
       true},
  };
  // Each case gets a fresh controller and engine, so no installed state or published info leaks
  // between cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> log;
    LauncherController controller;
    UpdateEngine engine(&controller);
    engine.SetState(std::make_unique<LoggingState>(&log, "old", c.current_type, c.current_pass));
    // This drops the old state's own enter line, so the log holds only what the second SetState
    // did.
    log.clear();
    auto next = std::make_unique<LoggingState>(&log, "new", c.next_type, c.next_pass, &controller);
    // Ownership passes to the engine, and the pointer stays valid only if the newcomer was
    // installed, so it is read only when c.replaced is true.
    LoggingState* next_raw = next.get();
    engine.SetState(std::move(next));
    EXPECT_EQ(c.log, log);
    if (c.replaced) {
      EXPECT_EQ(next_raw, engine.current_state());
      // Published before Enter ran.
      EXPECT_EQ(c.next_type, next_raw->seen_type_on_enter);
      EXPECT_EQ(c.next_pass, next_raw->seen_pass_on_enter);
    }
    // This exits and deletes whatever state the case left installed.
    engine.SetState(nullptr);
  }
}

// An empty request on an empty slot logs nothing and keeps -1. Installing into an empty slot calls
// Enter with nullptr. Emptying a filled slot calls Exit with nullptr, deletes the state, and
// publishes -1 for both type and pass.
TEST(SetStateTest, EmptySlotsAndEmptyRequests) {
  std::vector<std::string> log;
  LauncherController controller;
  UpdateEngine engine(&controller);
  engine.SetState(nullptr);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(-1, controller.GetCurrentStateInfo().type);

  engine.SetState(std::make_unique<LoggingState>(&log, "first", 1, 0));
  EXPECT_EQ((std::vector<std::string>{"first:enter(none)"}), log);
  EXPECT_EQ(1, controller.GetCurrentStateInfo().type);
  EXPECT_EQ(0, controller.GetCurrentStateInfo().pass);

  log.clear();
  engine.SetState(nullptr);
  EXPECT_EQ((std::vector<std::string>{"first:exit(none)", "first:deleted"}), log);
  EXPECT_EQ(nullptr, engine.current_state());
  EXPECT_EQ(-1, controller.GetCurrentStateInfo().type);
  EXPECT_EQ(-1, controller.GetCurrentStateInfo().pass);
}

TEST(SetStateTest, HandingAStateInClearsTheErrorShownFlag) {
  std::vector<std::string> log;
  LauncherController controller;
  UpdateEngine engine(&controller);
  // Installed, and dropped as a second state of the same step.
  for (const char* name : {"installed", "dropped"}) {
    SCOPED_TRACE(name);
    // The flag is re-marked before each call, so the second pass shows it is cleared even when the
    // same-type, same-pass request is dropped.
    controller.MarkErrorShown();
    engine.SetState(std::make_unique<LoggingState>(&log, name, 8, 1));
    EXPECT_FALSE(controller.WasErrorShown());
  }
  engine.SetState(nullptr);
}

// The UI thread reads only the published snapshot; it must always be a pair
// that some installed state had, never half of one and half of another.
TEST(SetStateTest, TheUiThreadSeesWholeSnapshotsWhileTheWorkerSwitches) {
  std::vector<std::string> log;
  // clear() keeps the capacity, so the 20000 rounds of clear and push_back never reallocate the
  // log.
  log.reserve(1 << 20);
  LauncherController controller;
  UpdateEngine engine(&controller);
  std::atomic<bool> done{false};
  std::atomic<int> bad{0};
  // The reader spins on the getter for as long as the worker switches, and any pair other than the
  // three listed counts as torn.
  std::thread reader([&] {
    while (!done) {
      LauncherController::StateInfo info = controller.GetCurrentStateInfo();
      // -1/-1 is the empty slot before the first SetState; 1/0 and 5/1 are the two states the loop
      // alternates.
      bool known = (info.type == -1 && info.pass == -1) || (info.type == 1 && info.pass == 0) ||
                   (info.type == 5 && info.pass == 1);
      if (!known) ++bad;
    }
  });
  for (int i = 0; i < 20000; ++i) {
    log.clear();
    // Even i installs b (5/1) and odd i installs a (1/0), so every call after the first is a
    // replacement by type.
    if (i % 2) {
      engine.SetState(std::make_unique<LoggingState>(&log, "a", 1, 0));
    } else {
      engine.SetState(std::make_unique<LoggingState>(&log, "b", 5, 1));
    }
  }
  // The reader is joined before bad is read, so its final count is complete.
  done = true;
  reader.join();
  EXPECT_EQ(0, bad);
  engine.SetState(nullptr);
}

// GetInstance returns the same pointer on the test thread and on a newly started thread.
TEST(LauncherControllerTest, OneInstanceForEveryThread) {
  LauncherController* here = LauncherController::GetInstance();
  LauncherController* there = nullptr;
  std::thread other([&] { there = LauncherController::GetInstance(); });
  other.join();
  EXPECT_EQ(here, there);
}

// A fresh controller has no state installed (type -1), no pre-download step (-1), no main window,
// and launcher version "1.0.0" until a version map is read.
TEST(LauncherControllerTest, DefaultsOfANewController) {
  LauncherController c;
  UpdateEngine engine(&c);
  EXPECT_TRUE(c.GetDownloadRecord().firstInstall);
  EXPECT_TRUE(engine.restart_prompt_armed());
  EXPECT_EQ("1.0.0", engine.versions().launcherVersion.Get());
  EXPECT_EQ(2, engine.patch_option());
  EXPECT_EQ("en", c.SettingsInForce().languageCode.Get());
  EXPECT_TRUE(c.SettingsInForce().autoUpdate);
  EXPECT_FALSE(c.IsReplacementWaiting() || c.WasErrorShown() || c.WasMessageBoxShown());
  EXPECT_EQ(nullptr, c.GetMainWindow());
  EXPECT_EQ(-1, c.GetCurrentStateInfo().type);
  EXPECT_EQ(-1, c.GetPreDownloadStep());
}

// The public address is the worker's and the main window thread 0's: either
// touched beside its thread while that thread runs is reported.
TEST(LauncherControllerTest, OneThreadFieldsAreReportedBesideTheirThread) {
  // The test is skipped when thread checks are compiled out.
  if (!THREAD_CHECKS_ON) GTEST_SKIP() << "built without thread checks";
  testing_support::ThreadViolationRecorder recorder;
  LauncherController c;
  const std::vector<std::function<void()>> worker_calls = {
      [&c] { c.SetPublicAddress("203.0.113.9"); },
      [&c] { c.GetPublicAddress(); },
  };
  // Each call passed in must yield one report, and the recorder keeps the reported names in call
  // order across both helper calls.
  EXPECT_EQ(worker_calls.size(),
            testing_support::CallBesideAndOn(base::kMiscThreadId, worker_calls));
  EXPECT_EQ(1u, testing_support::CallBesideAndOn(base::kUiThreadId, {[&c] { c.GetMainWindow(); }}));
  EXPECT_EQ((std::vector<std::string>{"SetPublicAddress", "GetPublicAddress", "GetMainWindow"}),
            recorder.operations());
}

TEST(LauncherControllerTest, VersionStateStartsTheEngineAndResetsTheFlags) {
  ScopedWorkingFolder working;
  RecordingServices services;
  // Two folders and one plain file sit under the pre-download folder; only the folders may end up
  // in preDownloadFolders, replacing the stale entry.
  CreateDirectoriesA("update\\predownload\\10077_3_16");
  CreateDirectoriesA("update\\predownload\\temp");
  ASSERT_TRUE(WriteFileTextA("update\\predownload\\not_a_folder", "x"));

  LauncherController c(&services);
  RecordingEngine engine(&c);
  // Each flag is set to the opposite of what Start should leave, so each expectation below shows
  // Start reset it; force_update_launcher is the one Start keeps.
  c.MarkLauncherReplaced();
  c.MarkCefFilesStaged();
  c.MarkFontsStaged();
  c.MarkReplacementStarted();
  engine.set_restart_prompt_armed(false);
  c.MarkResourcesRemoved();
  c.MarkLanguageChangePending();
  engine.set_force_update_launcher(true);
  engine.versions().preDownloadFolders = {"stale"};
  // An entry under a version key that Start must empty.
  engine.versions().maps["_local_game_version_"]["a.dat"] = VersionMapEntry{"0123", 4};
  ASSERT_TRUE(WriteFileTextA("launcher_version_map.txt", R"({"version": "2_0_1", "list": {}})"));
  CreateDirectoriesA("game");
  ASSERT_TRUE(WriteFileTextA("game\\version_map.txt", R"({"version": "10077_3_15", "list": {}})"));
  app_testing::UseGamePath(&c, L"game");
  engine.Start();

  EXPECT_EQ(1, engine.engine_inits);
  // The engine starts with the player's limits, handed over with their values.
  EXPECT_EQ((std::vector<int32_t>{0, 1}), engine.speed_limit_modes);
  EXPECT_FALSE(c.IsLauncherReplaced() || c.AreCefFilesStaged() || c.AreFontsStaged());
  EXPECT_FALSE(c.IsReplacementStarted());
  EXPECT_TRUE(engine.restart_prompt_armed());
  EXPECT_FALSE(c.IsResourceReloadPending());
  EXPECT_FALSE(c.IsLanguageChangePending());
  EXPECT_TRUE(engine.force_update_launcher());
  // There are twelve maps after Start, and each kVersionKeys entry has one, empty.
  EXPECT_EQ(12u, engine.versions().maps.size());
  for (const char* key : kVersionKeys) {
    ASSERT_EQ(1u, engine.versions().maps.count(key)) << key;
    EXPECT_TRUE(engine.versions().maps[key].empty()) << key;
  }
  EXPECT_EQ("2_0_1", engine.versions().launcherVersion.Get());
  EXPECT_EQ("10077_3_15", engine.versions().localGameVersion.Get());
  // The remote version is set to the local one read from the game folder, so GameVersionChanged
  // reports false.
  EXPECT_EQ("10077_3_15", engine.versions().remoteGameVersion.Get());
  EXPECT_EQ("1.0.77.15.3", engine.versions().displayGameVersion.Get());
  // The snapshot carries the same strings for thread 0 to read.
  std::shared_ptr<const LauncherController::Snapshot> published = c.GetSnapshot();
  EXPECT_EQ("2_0_1", published->launcherVersion);
  EXPECT_EQ("10077_3_15", published->localGameVersion);
  EXPECT_EQ("1.0.77.15.3", published->displayGameVersion);
  EXPECT_FALSE(engine.versions().GameVersionChanged());
  std::vector<std::string> folders = engine.versions().preDownloadFolders;
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ((std::vector<std::string>{"10077_3_16", "temp"}), folders);

  // Without a pre-download folder the list is empty.
  LauncherController other(&services);
  RecordingEngine other_engine(&other);
  other_engine.versions().preDownloadFolders = {"stale"};
  // The innermost entries go first, because RemoveDirectoryA removes only empty folders.
  RemoveDirectoryA("update\\predownload\\temp");
  RemoveDirectoryA("update\\predownload\\10077_3_16");
  DeleteFileA("update\\predownload\\not_a_folder");
  RemoveDirectoryA("update\\predownload");
  DeleteFileA("launcher_version_map.txt");
  other_engine.Start();
  EXPECT_TRUE(other_engine.versions().preDownloadFolders.empty());
  EXPECT_EQ("1.0.0", other_engine.versions().launcherVersion.Get());
  EXPECT_TRUE(other_engine.versions().localGameVersion.empty());
}

// A game folder picked in a window: the window loads its versions on thread 0
// and shows them at once, so they are published before the load returns;
// the worker's maps stay as they were.
TEST(LauncherControllerTest, TheWindowsGameVersionLoadIsPublishedBeforeItReturns) {
  ScopedWorkingFolder working;
  CreateDirectoriesA("game");
  ASSERT_TRUE(WriteFileTextA("game\\version_map.txt", R"({"version": "10077_3_15", "list": {}})"));
  LauncherController c;
  RecordingEngine engine(&c);
  engine.versions().maps[kLocalGameVersionKey]["a.dat"] = VersionMapEntry{"0123", 4};
  engine.versions().remoteGameVersion = "10077_3_16";
  app_testing::UseGamePath(&c, L"game");

  // With no engine attached, the load leaves the snapshot as it was.
  c.LoadGameVersion();  // no engine yet: nothing loaded
  EXPECT_TRUE(c.GetSnapshot()->localGameVersion.empty());

  // The engine is attached for one load only and detached right after, so the snapshot must
  // already hold the loaded values when LoadGameVersion returns.
  c.SetUpdateEngine(&engine);
  c.LoadGameVersion();
  c.SetUpdateEngine(nullptr);
  std::shared_ptr<const LauncherController::Snapshot> published = c.GetSnapshot();
  EXPECT_EQ("10077_3_15", published->localGameVersion);
  // The published remote version equals the loaded local one, not the engine's "10077_3_16".
  EXPECT_EQ("10077_3_15", published->remoteGameVersion);
  EXPECT_EQ("1.0.77.15.3", published->displayGameVersion);
  EXPECT_EQ("1.0.0", published->launcherVersion);
  // The worker's local map keeps a.dat, because this load does not clear the maps the way Start
  // does.
  EXPECT_EQ(1u, engine.versions().maps[kLocalGameVersionKey].count("a.dat"));
}

TEST(LauncherControllerTest, ShutdownStopsTheEngineAndEmptiesBothSlots) {
  RecordingServices services;
  std::vector<std::string> log;
  LauncherController c(&services);
  RecordingEngine engine(&c);
  engine.Start();
  // Both slots are filled and a pre-download step is published, so Shutdown has everything to
  // empty.
  engine.SetState(std::make_unique<LoggingState>(&log, "current", 7, 1));
  engine.InstallPreDownloadState(std::make_unique<LoggingState>(&log, "predownload", 9, 1));
  engine.PublishPreDownloadStep(2);
  // A key outside the twelve version keys, which Shutdown must leave in place.
  engine.versions().maps["other"];
  log.clear();

  // The current state exits with nullptr and is deleted before the pre-download state, which is
  // deleted without an Exit call.
  engine.Shutdown();
  EXPECT_EQ(1, engine.engine_stops);
  EXPECT_EQ((std::vector<std::string>{"current:exit(none)", "current:deleted",
                                      "predownload:deleted"}),
            log);
  EXPECT_EQ(nullptr, engine.current_state());
  EXPECT_EQ(nullptr, engine.pre_download_state());
  EXPECT_EQ(-1, c.GetCurrentStateInfo().type);
  EXPECT_EQ(-1, c.GetPreDownloadStep());
  // Only the twelve keys go.
  EXPECT_EQ(1u, engine.versions().maps.size());
  EXPECT_EQ(1u, engine.versions().maps.count("other"));
}

}  // namespace
