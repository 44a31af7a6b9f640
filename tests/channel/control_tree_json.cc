#include "channel/control_tree_json.h"

#include <algorithm>

#include "ui/controls/box_kinds.h"
#include "ui/controls/check_box.h"
#include "ui/controls/combo.h"
#include "ui/controls/label.h"
#include "ui/controls/list_box.h"
#include "ui/controls/progress.h"
#include "ui/controls/rich_edit.h"
#include "ui/controls/scrollable_box.h"
#include "ui/controls/tab_box.h"
#include "ui/core/box.h"
#include "ui/core/control.h"
#include "ui/core/image.h"
#include "ui/core/window.h"
#include "ui/render/render_context.h"
#include "ui/skin/skin_text.h"

namespace {

std::string Utf8(const std::wstring& text) { return ui::WideToUtf8(text); }

Json::Value RectJson(const ui::UiRect& rect) {
  Json::Value value(Json::arrayValue);
  value.append(rect.left);
  value.append(rect.top);
  value.append(rect.right);
  value.append(rect.bottom);
  return value;
}

Json::Value Pair(int a, int b) {
  Json::Value value(Json::arrayValue);
  value.append(a);
  value.append(b);
  return value;
}

// What a label shows, its measured size and whether it fits.
template <typename LabelKind>
void AddLabel(LabelKind* label, Json::Value* node) {
  const std::wstring text = label->GetText();
  (*node)["text"] = Utf8(text);
  (*node)["textId"] = Utf8(label->GetTextId());
  (*node)["font"] = Utf8(label->GetFont());
  (*node)["textColor"] = Utf8(label->GetStateTextColor(ui::kControlStateNormal));
  const ui::UiRect rect = label->GetPos();
  const ui::UiRect padding = label->GetTextPadding();
  const int area_width = rect.Width() - padding.left - padding.right;
  const int area_height = rect.Height() - padding.top - padding.bottom;
  (*node)["textArea"] = Pair(area_width, area_height);
  ui::Window* window = label->GetWindow();
  ui::IRenderContext* render = window ? window->GetRenderContext() : nullptr;
  (*node)["shown"] = Utf8(render ? render->FitText(text, label->GetFont(), label->GetTextStyle(),
                                                   area_width)
                                   : text);
  if (text.empty() || !render) {
    (*node)["textSize"] = Pair(0, 0);
    (*node)["cut"] = false;
    return;
  }
  const uint32_t style = label->GetTextStyle() & ~static_cast<uint32_t>(DT_END_ELLIPSIS);
  const bool single = (style & DT_SINGLELINE) != 0;
  const ui::UiRect measured =
      render->MeasureText(text, label->GetFont(), style, single ? -1 : std::max(1, area_width));
  (*node)["textSize"] = Pair(measured.Width(), measured.Height());
  // One line is cut when it is wider than its area (its line box may be a
  // little taller than a label without cutting ink); several lines when they
  // are taller or, a word being longer than a line, wider. Lines laid out in
  // the area may measure one pixel wider than it: the measure rounds up.
  const int width_slack = single ? 0 : 1;
  bool cut = measured.Width() > area_width + width_slack ||
             (!single && measured.Height() > area_height);
  // A wrapped text may break only between words; a word wider than the line
  // is split in its middle (a Thai phrase, written without spaces, too).
  if (!cut && !single &&
      render->MeasureText(text, label->GetFont(), style | DT_SINGLELINE, -1).Width() >
          area_width) {
    size_t start = 0;
    while (start < text.size() && !cut) {
      size_t end = text.find_first_of(L" \n", start);
      if (end == std::wstring::npos) end = text.size();
      const std::wstring word = text.substr(start, end - start);
      // Chinese and Japanese break between any two characters.
      const bool breaks_anywhere = std::any_of(word.begin(), word.end(), [](wchar_t c) {
        return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
               (c >= 0xFF00 && c <= 0xFFEF);
      });
      if (!word.empty() && !breaks_anywhere &&
          render->MeasureText(word, label->GetFont(), style | DT_SINGLELINE, -1).Width() >
              area_width) {
        (*node)["splitWord"] = Utf8(word);
        cut = true;
      }
      start = end + 1;
    }
  }
  (*node)["cut"] = cut;
}

}  // namespace

std::string ControlKind(ui::Control* control) {
  if (dynamic_cast<ui::CircleProgress*>(control)) return "CircleProgress";
  if (dynamic_cast<ui::Progress*>(control)) return "Progress";
  if (dynamic_cast<ui::OptionTemplate<ui::Control>*>(control)) return "Option";
  if (dynamic_cast<ui::OptionTemplate<ui::Box>*>(control)) return "OptionBox";
  if (dynamic_cast<ui::CheckBoxTemplate<ui::Control>*>(control)) return "CheckBox";
  if (dynamic_cast<ui::CheckBoxTemplate<ui::Box>*>(control)) return "CheckBoxBox";
  if (dynamic_cast<ui::Button*>(control)) return "Button";
  if (dynamic_cast<ui::ButtonBox*>(control)) return "ButtonBox";
  if (dynamic_cast<ui::Label*>(control)) return "Label";
  if (dynamic_cast<ui::LabelBox*>(control)) return "LabelBox";
  if (dynamic_cast<ui::RichEdit*>(control)) return "RichEdit";
  if (dynamic_cast<ui::Combo*>(control)) return "Combo";
  if (dynamic_cast<ui::ListBox*>(control)) return "ListBox";
  if (dynamic_cast<ui::ScrollableBox*>(control)) return "ScrollableBox";
  if (dynamic_cast<ui::TabBox*>(control)) return "TabBox";
  if (dynamic_cast<ui::VBox*>(control)) return "VBox";
  if (dynamic_cast<ui::HBox*>(control)) return "HBox";
  if (dynamic_cast<ui::TileBox*>(control)) return "TileBox";
  if (dynamic_cast<ui::Box*>(control)) return "Box";
  return "Control";
}

Json::Value ControlTreeJson(ui::Control* control) {
  Json::Value node(Json::objectValue);
  node["name"] = Utf8(control->GetName());
  node["kind"] = ControlKind(control);
  node["rect"] = RectJson(control->GetPos());
  node["visible"] = control->IsVisible();
  node["enabled"] = control->IsEnabled();
  node["focused"] = control->IsFocused();
  node["state"] = control->GetState();
  node["normalImage"] =
      Utf8(control->GetStateImages().GetImageString(ui::kStateImageBk, ui::kControlStateNormal));
  node["hotImage"] =
      Utf8(control->GetStateImages().GetImageString(ui::kStateImageBk, ui::kControlStateHot));
  node["bkImage"] = Utf8(control->GetBkImage().GetImageString());
  node["dataId"] = Utf8(control->GetDataId());
  node["toolTip"] = Utf8(control->GetToolTipText());
  if (auto* label = dynamic_cast<ui::Label*>(control)) AddLabel(label, &node);
  if (auto* label = dynamic_cast<ui::LabelBox*>(control)) AddLabel(label, &node);
  if (auto* check = dynamic_cast<ui::CheckBoxTemplate<ui::Control>*>(control))
    node["selected"] = check->IsSelected();
  if (auto* check = dynamic_cast<ui::CheckBoxTemplate<ui::Box>*>(control))
    node["selected"] = check->IsSelected();
  if (auto* progress = dynamic_cast<ui::Progress*>(control)) node["value"] = progress->GetValue();
  if (auto* scrolled = dynamic_cast<ui::ScrollableBox*>(control)) {
    node["scrollPos"] = scrolled->GetScrollPos().cy;
    node["scrollRange"] = scrolled->GetScrollRange().cy;
  }
  if (auto* list = dynamic_cast<ui::ListBox*>(control)) node["curSel"] = list->GetCurSel();
  if (auto* edit = dynamic_cast<ui::RichEdit*>(control)) node["text"] = Utf8(edit->GetText());
  if (auto* combo = dynamic_cast<ui::Combo*>(control)) {
    node["curSel"] = combo->GetCurSel();
    Json::Value items(Json::arrayValue);
    for (int i = 0; i < combo->GetCount(); ++i) {
      auto* item = dynamic_cast<ui::ListContainerElement*>(combo->GetItemAt(i));
      if (!item) continue;
      Json::Value entry(Json::objectValue);
      entry["text"] = Utf8(item->GetText());
      entry["dataId"] = Utf8(item->GetDataId());
      items.append(entry);
    }
    node["items"] = items;
    // Its items are listed above, not walked as children.
    node["children"] = Json::Value(Json::arrayValue);
    return node;
  }
  Json::Value children(Json::arrayValue);
  if (auto* box = dynamic_cast<ui::Box*>(control)) {
    for (int i = 0; i < box->GetCount(); ++i) {
      if (ui::Control* child = box->GetItemAt(i)) children.append(ControlTreeJson(child));
    }
  }
  node["children"] = children;
  return node;
}
