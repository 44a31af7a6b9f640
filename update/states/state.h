// State: the base of the update states, the steps of the update engine's
// passes (pass 0 the launcher's own files, pass 1 the game's). The worker's
// tick calls Update on the current state; a state starts its request in
// Enter, hears the download engine's answer through one of its reply
// handlers (routed to it by update/states/state_routing.h), records the
// outcome in `result` and, on a later Update, hands its successor to
// UpdateEngine::SetState.
//
// The engine's slots own the states; they are made, switched and destroyed
// on the worker thread (kMiscThreadId) only. A state reaches what it may use
// through the engine that took it in (engine()), never through a global.
#ifndef UPDATE_STATES_STATE_H_
#define UPDATE_STATES_STATE_H_

#include <cstdint>
#include <functional>
#include <string>

#include "base/util/status.h"

class UpdateEngine;

// What State::GetType returns.
enum StateType : int32_t {
  kStateBase = 0,
  kPrepareState = 1,
  kRequestRemoteState = 2,
  kCheckVersionState = 3,
  kRequestPatchState = 4,
  kDownloadFilesState = 5,
  kApplyUpdateState = 6,
  kEnterGameState = 7,
  kExceptionState = 8,
  kPreDownloadState = 9,
};

class State {
 public:
  // The player's answer to an error report: 1 for the yes button, 0 for
  // anything else. Runs on the UI thread.
  using ResultCallback = std::function<void(int)>;

  explicit State(int32_t pass);
  State();  // pass 1: the states that only the game pass has
  virtual ~State() = default;

  State(const State&) = delete;
  State& operator=(const State&) = delete;

  virtual int32_t GetType() const { return kStateBase; }
  // The engine hands itself to each state it is given, before the state can
  // be entered; a state that asks for its engine before has a fault.
  // Handing a state in, whether or not it is then installed, clears the
  // engine's errorShown.
  void HandTo(UpdateEngine* engine);
  UpdateEngine& engine() const;
  // Once, after this state became current; `previous` is the state it
  // replaced (still alive), null for the first.
  virtual void Enter(State* previous) = 0;
  // One tick. May end by SetState, which deletes this state: touch nothing
  // of it after that call.
  virtual void Update() = 0;
  // Just before this state is replaced by `next` (null when the slot is
  // emptied).
  virtual void Exit(State* next) = 0;

  // The download engine's answers, routed to the state that asked. `data` is
  // the engine's and valid only during the call.
  virtual void OnDownloadFinished(const std::string& url, const base::Status& status);
  virtual void OnRequestFinished(const std::string& url, const base::Status& status,
                                 const char* data, int length);
  virtual void OnProbeFinished(const std::string& url, const base::Status& status, bool exists);
  virtual void OnSpeed(double speed);

  // "patchs/<version>/<path>": the local game version in the game pass, the
  // launcher version with "." as "_" in the launcher pass.
  std::string BuildPatchUrl(const std::string& path) const;

  // Shows this state's error to the player: tracks it at once, sets
  // errorShown and asks thread 0 for an error box with the two button text
  // ids (an empty id hides its button). `callback` gets the answer on the UI
  // thread, and the close button's answer when the box cannot be shown,
  // since its callers wait for it.
  void ReportError(const std::wstring& no_id, const std::wstring& yes_id, ResultCallback callback);
  // The box's detail from `outcome`: the code (when not 0) and a line feed,
  // the message, and "(url)" when there is a URL.
  std::wstring ErrorDetail() const;
  // The box's content for a failure's code, in the language in force: a
  // file that could not be written or a drive without room has its own
  // text; anything else is the update's failure.
  std::wstring FailureText(int code) const;

  const int32_t pass;
  // The pass was started to play: its EnterGameState starts the game. Set on
  // the pass's first state by the command that started it and handed on to
  // each successor, so it travels with the pass rather than beside it.
  bool enterGameAfter = false;
  int32_t result = 0;  // 0 waiting, > 0 succeeded, < 0 failed
  // What the state ends with when it fails: the code (0: none to show), the
  // message and the URL it concerns (the subject), UTF-8. A success until
  // something failed.
  base::Status outcome;

 private:
  UpdateEngine* engine_ = nullptr;
};

#endif  // UPDATE_STATES_STATE_H_
