// The player's actions on the game that the main button and the setup page
// share: what each records for tracking, and the install road.
//
// UI thread only.
#ifndef WINDOWS_MAIN_GAME_ACTIONS_H_
#define WINDOWS_MAIN_GAME_ACTIONS_H_

#include <string>

#include "windows/window_context.h"

class EngineClient;

// What one action of the main button records.
struct GameAction {
  const char* detail_id;   // the launcher-detail action id
  const char* event;       // the attribution event
  const char* action;      // the UI click's action ("click_button" type)
  const char* step;        // the launcher step
};

extern const GameAction kInstallAction;
extern const GameAction kPlayAction;
extern const GameAction kContinueAction;
extern const GameAction kUpdateAction;

// The action a main-button text id stands for; null for any other id.
const GameAction* GameActionOfTextId(const std::wstring& text_id);

// The four tracking records of an action, in their order.
void TrackGameAction(EngineClient& engine, const GameAction& action);

// The install: the install path's check (too long, or a folder that cannot
// be written: a message each), the disk-space check (which tells the player
// itself when it refuses), the game folder with its parents, a game pass
// (entering the game afterwards when `auto_enter`), then the install's
// tracking. False, and nothing started or recorded, when a check refused.
bool StartGameInstall(const WindowContext& context, bool auto_enter);

#endif  // WINDOWS_MAIN_GAME_ACTIONS_H_
