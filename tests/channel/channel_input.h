// Input the command channel gives as a person would: typed characters,
// a paste with Ctrl+V from a text put on the clipboard, the mouse wheel over
// a control, and where on screen a control of a scrolled box is seen (for
// the click). The requests are written down in test_channel.h.
//
// Thread 0 of the test launcher only.
#ifndef TESTS_CHANNEL_CHANNEL_INPUT_H_
#define TESTS_CHANNEL_CHANNEL_INPUT_H_

#include <json/json.h>

#include <string>

#include "ui/core/control.h"
#include "ui/core/window.h"

// The control's rectangle in its window's client area as it is seen: its
// scrolled ancestors' positions taken off.
ui::UiRect VisibleRectOf(ui::Control* control);

// The client point of `window` a mouse request names: the centre of its
// control "name" as it is seen, or its "x" and "y". False and *error, which
// calls it `what` ("click"), when it names neither or no such control.
bool RequestPoint(ui::Window* window, const Json::Value& request, const char* what, POINT* point,
                  Json::Value* error);

// Takes the system's pointer to the client point of `hwnd`, as a hand would,
// before the input posted there: Wine's hover and leave tracking, and the
// moves it makes when a window appears under the pointer, follow the real
// pointer. The moves it has queued are dropped; the posted input carries the
// point, and a stale move handled after it would take the hover elsewhere.
void PointerTo(HWND hwnd, POINT client);
void PointerToScreen(POINT screen);

// "type", "paste" and "wheel"; *known false for any other command.
Json::Value HandleInputCommand(const std::string& cmd, const Json::Value& request, bool* known);

#endif  // TESTS_CHANNEL_CHANNEL_INPUT_H_
