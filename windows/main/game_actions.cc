/*
 * Maps the main button's text ids to the tracking records of install, play, continue and update,
 * and sends those records to the engine. It also runs the install road after checking the stored
 * path and the disk space. The four GameAction constants have static storage, so the pointers
 * GameActionOfTextId hands out stay valid for the whole run.
 */
#include "windows/main/game_actions.h"

#include "app/controller/engine_client.h"
#include "app/controller/launcher_model.h"
#include "app/util/file_util.h"
#include "base/thread/thread_checker.h"
#include "base/thread/thread_registry.h"
#include "windows/dialogs/setup_path_form.h"
#include "windows/main/asset_texts.h"

const GameAction kInstallAction = {"14", "click_launch_download_game", "install", "install"};
const GameAction kPlayAction = {"18", "click_launch_play_game", "play", "play"};
const GameAction kContinueAction = {"16", "click_launch_continue_download_game", "continue",
                                    "continue"};
const GameAction kUpdateAction = {"20", "click_launch_update_game", "update", "update"};

// Compares by content against the asset_texts ids, so only an exact match counts; empty or unknown
// ids give null.
const GameAction* GameActionOfTextId(const std::wstring& text_id) {
  if (text_id == kTextGetGame) return &kInstallAction;
  if (text_id == kTextStartGame) return &kPlayAction;
  if (text_id == kTextContinue) return &kContinueAction;
  if (text_id == kTextUpdateGame) return &kUpdateAction;
  return nullptr;
}

void TrackGameAction(EngineClient& engine, const GameAction& action) {
  // The four records go out in a fixed order: launcher detail, activity event, UI click, then
  // launcher step.
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  engine.TrackLauncherDetail(action.detail_id, "", "", "");
  engine.TrackActivity(action.event, "", "", "");
  engine.TrackUiClick("click_button", action.action);
  engine.TrackLauncherStep("", "", "", "", action.step, false);
}

bool StartGameInstall(const WindowContext& context, bool auto_enter) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  LauncherModel& model = *context.model;
  EngineClient& engine = *context.engine;
  // The stored path may come from anywhere (a settings file written by
  // hand): checked here whatever road led to the install.
  const std::wstring path = model.settings().gamePath.Get();
  // A non-null refusal is a text id, shown as the body of an error notice with a single confirm
  // button.
  const wchar_t* refusal = InstallPathRefusal(path);
  if (refusal) {
    model.ShowMessageBox(nullptr, L"STRING_ERROR_NOTICE", refusal, L"", L"STRING_CONFIRM",
                         nullptr, false);
    return false;
  }
  // Refusing here returns before any folder is made or anything is recorded.
  if (!engine.CheckInstallDiskSpace()) return false;
  // Folders, parents included, are made only after both checks pass, and before the game check is
  // restarted.
  CreateDirectoriesW(path);
  engine.RestartGameCheck(auto_enter, false);
  // Tracking comes last, so a refused install records nothing.
  TrackGameAction(engine, kInstallAction);
  return true;
}
