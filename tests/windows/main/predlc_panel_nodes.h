// What the pre-download panel shows, read from the main window's tree dump:
// its page, its button's look and its controls, which the hidden pages have
// under the same names. Shared by the panel's window tests.
#ifndef TESTS_WINDOWS_MAIN_PREDLC_PANEL_NODES_H_
#define TESTS_WINDOWS_MAIN_PREDLC_PANEL_NODES_H_

#include <json/json.h>

#include <algorithm>
#include <string>

#include "test_support/launcher_channel.h"

namespace windows_testing {

// The node named `name` among the visible nodes of `node`, or null.
inline const Json::Value* VisibleNode(const Json::Value& node, const std::string& name) {
  if (!node["visible"].asBool()) return nullptr;
  if (node["name"].asString() == name) return &node;
  for (const Json::Value& child : node["children"]) {
    if (const Json::Value* found = VisibleNode(child, name)) return found;
  }
  return nullptr;
}

// The named control of the panel's page on show, or null.
inline const Json::Value* PanelNode(const Json::Value& tree, const std::string& name) {
  const Json::Value* panel = testing_support::FindNode(tree, "tab_predlc");
  return panel ? VisibleNode(*panel, name) : nullptr;
}

// The page on show: 0 none, 1 on offer, 2 downloading, 3 complete.
inline int PageOf(const Json::Value& tree) {
  if (PanelNode(tree, "icon_done")) return 3;
  if (PanelNode(tree, "progress")) return 2;
  if (PanelNode(tree, "btn_download_ctrl")) return 1;
  return 0;
}

// The button's look: "download", "continue" or "pause", by its image.
inline std::string LookOf(const Json::Value& tree) {
  const Json::Value* button = PanelNode(tree, "btn_download_ctrl");
  if (!button) return "none";
  const std::string image = (*button)["normalImage"].asString();
  for (const char* look : {"download", "continue", "pause"}) {
    if (image.find(std::string("btn_predlc_") + look) != std::string::npos) return look;
  }
  return image;
}

// A "click" request at a panel control: near its left edge, since the test
// screen (1280 wide) cuts the window and the panel's button centre lies just
// beyond it.
inline Json::Value PanelClick(HWND main, const Json::Value& node) {
  const Json::Value& rect = node["rect"];
  Json::Value request(Json::objectValue);
  request["hwnd"] = testing_support::HwndJson(main);
  request["x"] = std::min(rect[0].asInt() + 4, (rect[0].asInt() + rect[2].asInt()) / 2);
  request["y"] = (rect[1].asInt() + rect[3].asInt()) / 2;
  return request;
}

}  // namespace windows_testing

#endif  // TESTS_WINDOWS_MAIN_PREDLC_PANEL_NODES_H_
