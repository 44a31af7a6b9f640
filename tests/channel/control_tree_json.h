// The control tree of a framework window as the channel's JSON (see
// test_channel.h for the members).
#ifndef TESTS_CHANNEL_CONTROL_TREE_JSON_H_
#define TESTS_CHANNEL_CONTROL_TREE_JSON_H_

#include <json/json.h>

#include <string>

namespace ui {
class Control;
}

// The node of `control` and its subtree.
Json::Value ControlTreeJson(ui::Control* control);
// The kind of a control by its class: "Label", "Button", "Option", ...
std::string ControlKind(ui::Control* control);

#endif  // TESTS_CHANNEL_CONTROL_TREE_JSON_H_
