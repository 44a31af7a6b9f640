#include "channel/control_tree_json.h"

#include <algorithm>
#include <vector>

#include "base/util/text_convert.h"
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
#include "ui/render/gdiplus_flat.h"
#include "ui/render/render_context.h"
#include "ui/render/render_resources.h"
#include "ui/render/script_fonts.h"
#include "ui/render/shaped_text.h"
#include "ui/render/thai_words.h"

namespace {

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

bool BreaksAnywhere(wchar_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}

// Where GDI+ ends the lines of `shown` (a text as DrawText is given it) in
// a box `width` wide: the start of each line it begins itself, after a line
// that did not end at "\n".
std::vector<size_t> WrapPoints(ui::IRenderContext* render, const std::wstring& shown,
                               Gdiplus::GpFont* font, int width) {
  std::vector<size_t> points;
  Gdiplus::GpGraphics* graphics = nullptr;
  Gdiplus::GpStringFormat* generic = nullptr;
  Gdiplus::GpStringFormat* format = nullptr;
  if (ui::gp::GdipCreateFromHDC(render->GetDC(), &graphics) != Gdiplus::Ok ||
      ui::gp::GdipStringFormatGetGenericTypographic(&generic) != Gdiplus::Ok ||
      ui::gp::GdipCloneStringFormat(generic, &format) != Gdiplus::Ok) {
    if (graphics) ui::gp::GdipDeleteGraphics(graphics);
    return points;
  }
  for (size_t start = 0; start < shown.size();) {
    if (shown[start] == L'\n') {
      ++start;
      continue;
    }
    const std::wstring rest = shown.substr(start);
    // A box as high as the paragraph's one line takes its first line only.
    const std::wstring paragraph = rest.substr(0, rest.find(L'\n'));
    ui::gp::GdipSetStringFormatFlags(format, Gdiplus::StringFormatFlagsNoWrap);
    Gdiplus::RectF unbounded(0, 0, 0, 0), line(0, 0, 0, 0);
    ui::gp::GdipMeasureString(graphics, paragraph.c_str(), static_cast<INT>(paragraph.size()),
                              font, &unbounded, format, &line, nullptr, nullptr);
    ui::gp::GdipSetStringFormatFlags(format, Gdiplus::StringFormatFlagsLineLimit);
    const Gdiplus::RectF box(0, 0, static_cast<Gdiplus::REAL>(width), line.Height);
    Gdiplus::RectF bounds(0, 0, 0, 0);
    INT fitted = 0, lines = 0;
    ui::gp::GdipMeasureString(graphics, rest.c_str(), static_cast<INT>(rest.size()), font, &box,
                              format, &bounds, &fitted, &lines);
    if (fitted <= 0) break;
    size_t next = start + static_cast<size_t>(fitted);
    while (next < shown.size() && shown[next] == L' ') ++next;
    if (next >= shown.size()) break;
    if (shown[next - 1] == L'\n' || shown[next] == L'\n')
      next += shown[next] == L'\n' ? 1 : 0;  // the text's own line end
    else
      points.push_back(next);
    start = next;
  }
  ui::gp::GdipDeleteStringFormat(format);
  ui::gp::GdipDeleteGraphics(graphics);
  return points;
}

// The first word of `shown` that GDI+ splits across two lines in a box
// `width` wide, or "".
std::wstring SplitWord(ui::IRenderContext* render, const std::wstring& shown,
                       const std::wstring& font_id, int width) {
  ui::IRenderResources* resources = ui::GetRenderResources();
  // The face the text is drawn in: a script the font lacks goes to another.
  Gdiplus::GpFont* font =
      ui::FontForText(resources ? resources->GetGdiplusFont(font_id) : nullptr, shown);
  if (!font) return std::wstring();
  const std::vector<size_t> thai = ui::ThaiWordBreaks(shown);
  for (size_t at : WrapPoints(render, shown, font, width)) {
    const wchar_t before = shown[at - 1], after = shown[at];
    if (before == L' ' || BreaksAnywhere(before) || BreaksAnywhere(after)) continue;
    if (ui::IsThai(before) && ui::IsThai(after) &&
        std::binary_search(thai.begin(), thai.end(), at))
      continue;
    const size_t space = shown.find_last_of(L" \n", at - 1);
    size_t begin = space == std::wstring::npos ? 0 : space + 1;
    size_t end = std::min(shown.find_first_of(L" \n", at), shown.size());
    // In Thai, the dictionary's word around the cut.
    const auto next = std::upper_bound(thai.begin(), thai.end(), at);
    if (next != thai.end()) end = std::min(end, *next);
    if (next != thai.begin()) begin = std::max(begin, *(next - 1));
    return shown.substr(begin, end - begin);
  }
  return std::wstring();
}

// What a label shows, its measured size and whether it fits.
template <typename LabelKind>
void AddLabel(LabelKind* label, Json::Value* node) {
  const std::wstring text = label->GetText();
  (*node)["text"] = base::WideToUtf8(text);
  (*node)["textId"] = base::WideToUtf8(label->GetTextId());
  (*node)["font"] = base::WideToUtf8(label->GetFont());
  (*node)["textColor"] = base::WideToUtf8(label->GetStateTextColor(ui::kControlStateNormal));
  const ui::UiRect rect = label->GetPos();
  const ui::UiRect padding = label->GetTextPadding();
  const int area_width = rect.Width() - padding.left - padding.right;
  const int area_height = rect.Height() - padding.top - padding.bottom;
  (*node)["textArea"] = Pair(area_width, area_height);
  ui::Window* window = label->GetWindow();
  ui::IRenderContext* render = window ? window->GetRenderContext() : nullptr;
  (*node)["shown"] = base::WideToUtf8(
      render ? render->FitText(text, label->GetFont(), label->GetTextStyle(), area_width) : text);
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
  // A wrapped text may break only between words: at a space, next to a
  // Chinese or Japanese character (they break anywhere), or between two
  // Thai words. Where GDI+ itself ends a line anywhere else, a word is split.
  // Shaped text (Thai, Arabic) is laid out in lines by the renderer, at word
  // edges, and each line drawn whole: a line too wide shows in the width.
  if (!cut && !single && !ui::NeedsShaping(text) &&
      render->MeasureText(text, label->GetFont(), style | DT_SINGLELINE, -1).Width() >
          area_width) {
    const std::wstring shown = render->FitText(text, label->GetFont(), style, area_width);
    const std::wstring split = SplitWord(render, shown, label->GetFont(), area_width);
    if (!split.empty()) {
      (*node)["splitWord"] = base::WideToUtf8(split);
      cut = true;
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
  node["name"] = base::WideToUtf8(control->GetName());
  node["kind"] = ControlKind(control);
  node["rect"] = RectJson(control->GetPos());
  node["visible"] = control->IsVisible();
  node["enabled"] = control->IsEnabled();
  node["focused"] = control->IsFocused();
  node["state"] = control->GetState();
  node["hotAlpha"] = control->GetHotAlpha();
  node["normalImage"] = base::WideToUtf8(
      control->GetStateImages().GetImageString(ui::kStateImageBk, ui::kControlStateNormal));
  node["hotImage"] = base::WideToUtf8(
      control->GetStateImages().GetImageString(ui::kStateImageBk, ui::kControlStateHot));
  node["bkImage"] = base::WideToUtf8(control->GetBkImage().GetImageString());
  node["dataId"] = base::WideToUtf8(control->GetDataId());
  node["toolTip"] = base::WideToUtf8(control->GetToolTipText());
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
    node["scrolling"] = scrolled->IsScrolling();
  }
  if (auto* list = dynamic_cast<ui::ListBox*>(control)) node["curSel"] = list->GetCurSel();
  if (auto* edit = dynamic_cast<ui::RichEdit*>(control))
    node["text"] = base::WideToUtf8(edit->GetText());
  if (auto* combo = dynamic_cast<ui::Combo*>(control)) {
    node["curSel"] = combo->GetCurSel();
    Json::Value items(Json::arrayValue);
    for (int i = 0; i < combo->GetCount(); ++i) {
      auto* item = dynamic_cast<ui::ListContainerElement*>(combo->GetItemAt(i));
      if (!item) continue;
      Json::Value entry(Json::objectValue);
      entry["text"] = base::WideToUtf8(item->GetText());
      entry["dataId"] = base::WideToUtf8(item->GetDataId());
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
