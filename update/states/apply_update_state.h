// The step of an update pass that turns the downloaded files into installed
// files: patches applied, every patched result checked against its map
// digest, files moved into place, and the pass's local map promoted from its
// temporary map once every file is right.
//
// Launcher pass (0): all in Enter; the running launcher's own executable, the
// browser files ("cef...") and the fonts ("....ttf") stay staged in "update"
// for the self-replacement, listed in "cef_update.txt" and "font_update.txt".
// Game pass (1): batches of at most about a second per tick, each recorded in
// "update\apply_list.txt" so an interrupted pass goes on where it stopped.
//
// A patch that fails, or yields bytes whose digest is not the map's, never
// replaces anything: the file is fetched whole into "update" and applied
// then. A target that already holds the map's digest (a pass cut short after
// its move) is left as it is.
//
// Worker thread only.
#ifndef UPDATE_STATES_APPLY_UPDATE_STATE_H_
#define UPDATE_STATES_APPLY_UPDATE_STATE_H_

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/file/file_path.h"
#include "update/states/state.h"
#include "update/patch/patch_batch.h"
#include "update/versions/file_list.h"
#include "update/versions/version_map.h"

// The game pass spends about this long per tick on files.
constexpr uint32_t kApplyBatchMs = 1000;
// The game pass patches up to this many files side by side, ahead of moving
// them in one by one (the time is still checked before each file; a result
// patched ahead waits for a later tick).
constexpr size_t kApplyGroupSize = 8;

class ApplyUpdateState : public State {
 public:
  explicit ApplyUpdateState(int32_t pass) : State(pass) {}

  int32_t GetType() const override { return kApplyUpdateState; }
  void Enter(State* previous) override;
  void Update() override;
  void Exit(State* next) override;
  // A file fetched whole after its patch failed.
  void OnDownloadFinished(const std::string& url, const base::Status& status) override;

  void ApplyLauncherUpdate();
  void ApplyGameBatch();

  int32_t total = 0;
  std::deque<std::string> pending;
  std::vector<std::string> failed;
  FileList applyList;

 private:
  enum class Outcome {
    kApplied,     // the new file is in place (or staged, for the launcher's own)
    kFailed,      // left for the next pass
    kRefetching,  // the patch gave no right file: fetched whole, applied later
  };

  // Patch step of one file: kApplied when the staged file now holds the
  // map's bytes, or `*in_place` when the target already does. Takes the
  // result PatchGroup left for the file, else patches it now.
  Outcome PatchOne(const std::string& path, const VersionMap& patches, bool* in_place);
  // Patches those of `paths` that have a patch, side by side, and keeps
  // each result for PatchOne.
  void PatchGroup(const std::vector<std::string>& paths);
  // The patch job of one file: old file (the target or its alias), staged
  // file, patch, and the map's size and digest.
  bool MakePatchJob(const std::string& path, PatchJob* job) const;
  Outcome ApplyLauncherFile(const std::string& path);
  Outcome ApplyGameFile(const std::string& path);
  // A file this machine could not write, move or flush: listed as failed,
  // and the pass fails as a local write, not as a connection problem.
  Outcome FailLocally(const std::string& path);
  // Queues the whole file of `path` into its staged place.
  void Refetch(const std::string& path);
  void FinishLauncherPass();
  void FinishGamePass();
  // Copies the temporary map over the map (one whole write) and deletes it.
  static bool PromoteMap(const base::FilePath& tmp_map, const base::FilePath& map);

  base::FilePath StagedPath(const std::string& path) const;
  base::FilePath TargetPath(const std::string& path) const;
  base::FilePath PatchPath(const std::string& path) const;
  const VersionMapEntry* Expected(const std::string& path) const;

  std::wstring gameFolder_;
  bool patching_ = false;
  std::set<std::string> refetching_;        // whole downloads under way
  std::set<std::string> whole_;             // fetched whole: no patch again
  std::deque<std::string> refetched_;       // done, not yet applied
  std::map<std::string, int> patchCodes_;   // why a refetched file's patch failed
  std::map<std::string, PatchJob> grouped_; // patched ahead by PatchGroup, not yet taken
  bool reloading_ = false;                  // waiting for the skin reload's continuation
  int32_t failureCode_ = 0;                 // the failed pass's error code; 0: the connection

  // The files of a staged list that an earlier pass left waiting in "update"
  // for the replacement.
  void CarryWaitingFiles(const char* list_name, const VersionMap& update_map,
                         std::vector<std::string>* names);

  // Launcher pass: the staged lists, led by what earlier passes staged.
  std::vector<std::string> cefFiles_;
  std::vector<std::string> fontFiles_;
  size_t carriedCef_ = 0;
  size_t carriedFonts_ = 0;
  std::vector<base::FilePath> usedPatches_;
  std::string failureText_;
  bool launcherStaged_ = false;
  bool resourcesReplaced_ = false;
};

// Copies `from` over `to` and puts the copy's bytes on the disk, so that a
// map written after it never names a torn file. False when either fails.
bool CopyIntoPlace(const base::FilePath& from, const base::FilePath& to);

// Deletes what writes cut short by a killed launcher left beside the pass's
// own files (its maps, the apply list or the staged lists). Whoever ends a
// pass calls it.
void DeleteInterruptedWritesOfPass(UpdateEngine& engine, int32_t pass);

// Game pass, once the game folder holds `game_map`'s version: deletes what an
// interrupted apply left staged for the files that map names (a patch, a
// file fetched whole or part way, its resume record) and every folder left
// empty, by that or by the apply's moves. The rest of "update" (the
// launcher's staged files, also any that `launcher_map` names, the
// pre-download) is left alone.
void DeleteGameLeftovers(const VersionMap& game_map, const VersionMap& launcher_map);

#endif  // UPDATE_STATES_APPLY_UPDATE_STATE_H_
