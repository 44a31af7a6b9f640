// The attribute parser of Control, the class and attribute-list appliers
// and the channel filter.
#include <cwchar>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ui/core/attribute_handler.h"
#include "ui/core/control.h"
#include "ui/core/ui_resources.h"
#include "ui/core/window.h"
#include "ui/render/dpi_scale.h"
#include "ui/util/number_list.h"

namespace ui {

namespace {

// Only the exact lowercase text "true" counts as true, so "TRUE", "1" or an empty value all give
// false.
bool ParseBool(const std::wstring& value) { return value == L"true"; }

// wcstol skips leading whitespace and stops at the first character that is not a digit, so "12px"
// gives 12 and a value with no digits gives 0. The long result is narrowed to int.
int ParseInt(const std::wstring& value) {
  return static_cast<int>(wcstol(value.c_str(), nullptr, 10));
}

// "stretch" -1, "auto" -2, else the integer.
int ParseSizeValue(const std::wstring& value) {
  // Any other text goes through ParseInt, so an empty or unknown word such as "fill" gives 0.
  if (value == L"stretch") return kSizeStretch;
  if (value == L"auto") return kSizeAuto;
  return ParseInt(value);
}

// Converts a skin pixel value to the current DPI through the DpiScale singleton. The width and
// height rows pass their values unscaled, while the limit, border side and render offset rows
// scale theirs here.
int Scale(int value) { return DpiScale::Instance()->ScaleInt(value); }

// Splits only at the space character, not at tabs. A run of spaces, or a space at either end, adds
// no empty name: "a  b " traces to pos 0→2→3→5 and gives {"a","b"}.
std::vector<std::wstring> SplitAtSpaces(const std::wstring& list) {
  std::vector<std::wstring> names;
  size_t pos = 0;
  while (pos < list.size()) {
    size_t end = list.find(L' ', pos);
    if (end == std::wstring::npos) end = list.size();
    if (end > pos) names.push_back(list.substr(pos, end - pos));
    pos = end + 1;
  }
  return names;
}

// FindControl callback. data must point to a std::wstring, and the control itself is returned on
// an exact, case-sensitive name match.
Control* MatchName(Control* control, void* data) {
  return control->GetName() == *static_cast<const std::wstring*>(data) ? control
                                                                        : nullptr;
}

// Classes being applied, outermost first: a class whose attributes name
// itself, directly or through others, is not applied again.
// The classes one outermost application has expanded so far: a class that
// others name along many paths is expanded once (a skin whose classes each
// name the next twice would otherwise grow exponentially), and a cycle ends.
struct ClassExpansion {
  // Counts the ApplyClass calls currently on the stack. When it drops back to 0, the expanded set
  // is emptied.
  int depth = 0;
  // Keyed by control and class name, so one class can still be applied to each of several controls
  // within one outermost application.
  std::set<std::pair<const Control*, std::wstring>> expanded;
};

// A single function-local static shared by every control. Nested ApplyClass calls made on other
// controls during one outermost call therefore see the same set.
ClassExpansion& CurrentClassExpansion() {
  static ClassExpansion expansion;
  return expansion;
}

// The hover fade follows a hot image: the rows of the hot state images turn
// it on before the image is set.
void SetImage(Control& control, int kind, int state, const std::wstring& value) {
  // The fade is only switched on here. Rows for the other states leave the hot fade as it was.
  if (state == kControlStateHot) control.GetAnimationSet().SetFadeHot(true);
  control.SetStateImage(kind, state, value);
}

void SetBkColorAttribute(Control& control, const std::wstring& value) {
  // Leading characters 0x01 to 0x20 (control characters and space) are dropped before the name is
  // stored, so "  red" becomes "red". Trailing characters are kept.
  size_t start = 0;
  while (start < value.size() && value[start] >= 0x01 && value[start] <= 0x20) ++start;
  control.SetBkColor(value.substr(start));
}

// A max limit takes any value; a min limit only one not below 0.
void SetLimitAttribute(Control& control, int* field, int value, bool any_sign) {
  // An unchanged value returns early so that no layout pass is triggered. With any_sign false,
  // "minwidth" "-5" is ignored, while "maxwidth" "-5" is stored.
  if ((!any_sign && value < 0) || value == *field) return;
  *field = value;
  // A floating control re-arranges only itself. Any other control calls ArrangeUpward instead,
  // because its new limit can change how its ancestors lay out.
  if (control.IsFloat())
    control.Arrange();
  else
    control.ArrangeUpward();
}

void SetBorderSideAttribute(Control& control, int* side, const std::wstring& value) {
  *side = Scale(ParseInt(value));
  control.Invalidate();
}

}  // namespace

// The rows in the order the skins' attributes have always been matched in.
const AttributeHandler<Control> Control::kAttributeHandlers[] = {
    {L"class", [](Control& c, const std::wstring& v) { c.ApplyClass(v); }},
    {L"halign",
     [](Control& c, const std::wstring& v) {
       // Alignments are stored as 0, 1 or 2. Any other word leaves the previous alignment.
       if (v == L"left") c.halign_ = 0;
       else if (v == L"center") c.halign_ = 1;
       else if (v == L"right") c.halign_ = 2;
     }},
    {L"valign",
     [](Control& c, const std::wstring& v) {
       // Same encoding as halign. Unknown words are ignored.
       if (v == L"top") c.valign_ = 0;
       else if (v == L"center") c.valign_ = 1;
       else if (v == L"bottom") c.valign_ = 2;
     }},
    {L"margin", [](Control& c, const std::wstring& v) { c.SetMargin(ReadRect(v), true); }},
    {L"bkcolor", [](Control& c, const std::wstring& v) { SetBkColorAttribute(c, v); }},
    {L"bkcolor1", [](Control& c, const std::wstring& v) { SetBkColorAttribute(c, v); }},
    {L"bordersize",
     [](Control& c, const std::wstring& v) {
       // A comma marks a per-side list read through ReadRect (for example "1,0,1,0"). A plain
       // number such as "2" sets one uniform size.
       if (v.find(L',') != std::wstring::npos)
         c.SetBorderSides(ReadRect(v));
       else
         c.SetBorderSize(ParseInt(v));
     }},
    {L"borderround", [](Control& c, const std::wstring& v) { c.SetBorderRound(ReadSize(v)); }},
    {L"width",
     [](Control& c, const std::wstring& v) { c.SetFixedWidthByAttribute(ParseSizeValue(v)); }},
    {L"height",
     [](Control& c, const std::wstring& v) { c.SetFixedHeightByAttribute(ParseSizeValue(v)); }},
    // Scaled whatever its sign, as the skins have always been read.
    {L"maxwidth",
     [](Control& c, const std::wstring& v) {
       SetLimitAttribute(c, &c.max_width_, Scale(ParseSizeValue(v)), true);
     }},
    {L"maxheight",
     [](Control& c, const std::wstring& v) {
       SetLimitAttribute(c, &c.max_height_, Scale(ParseSizeValue(v)), true);
     }},
    {L"minwidth",
     [](Control& c, const std::wstring& v) {
       // ParseInt is used here rather than ParseSizeValue, so "auto" or "stretch" reads as 0.
       SetLimitAttribute(c, &c.min_width_, Scale(ParseInt(v)), false);
     }},
    {L"minheight",
     [](Control& c, const std::wstring& v) {
       SetLimitAttribute(c, &c.min_height_, Scale(ParseInt(v)), false);
     }},
    {L"state",
     [](Control& c, const std::wstring& v) {
       // Only these four names change the state. Anything else is ignored.
       if (v == L"normal") c.SetState(kControlStateNormal);
       else if (v == L"hot") c.SetState(kControlStateHot);
       else if (v == L"pushed") c.SetState(kControlStatePushed);
       else if (v == L"disabled") c.SetState(kControlStateDisabled);
     }},
    {L"cursortype",
     [](Control& c, const std::wstring& v) {
       // Unknown cursor names keep the current cursor type.
       if (v == L"arrow") c.cursor_type_ = kCursorArrow;
       else if (v == L"hand") c.cursor_type_ = kCursorHand;
       else if (v == L"ibeam") c.cursor_type_ = kCursorIbeam;
     }},
    {L"renderoffset",
     [](Control& c, const std::wstring& v) {
       // Each axis is scaled separately. Only an Invalidate follows, because PaintBlended applies
       // this offset as a paint origin and the layout does not change.
       const UiPoint pt = ReadPoint(v);
       c.render_offset_ = UiPoint{Scale(pt.x), Scale(pt.y)};
       c.Invalidate();
     }},
    {L"normalcolor",
     [](Control& c, const std::wstring& v) { c.SetStateColor(kControlStateNormal, v); }},
    {L"hotcolor", [](Control& c, const std::wstring& v) { c.SetStateColor(kControlStateHot, v); }},
    {L"pushedcolor",
     [](Control& c, const std::wstring& v) { c.SetStateColor(kControlStatePushed, v); }},
    {L"disabledcolor",
     [](Control& c, const std::wstring& v) { c.SetStateColor(kControlStateDisabled, v); }},
    {L"bordercolor", [](Control& c, const std::wstring& v) { c.SetBorderColor(v); }},
    {L"leftbordersize",
     [](Control& c, const std::wstring& v) { SetBorderSideAttribute(c, &c.border_sides_.left, v); }},
    {L"topbordersize",
     [](Control& c, const std::wstring& v) { SetBorderSideAttribute(c, &c.border_sides_.top, v); }},
    {L"rightbordersize",
     [](Control& c, const std::wstring& v) {
       SetBorderSideAttribute(c, &c.border_sides_.right, v);
     }},
    {L"bottombordersize",
     [](Control& c, const std::wstring& v) {
       SetBorderSideAttribute(c, &c.border_sides_.bottom, v);
     }},
    {L"bkimage", [](Control& c, const std::wstring& v) { c.SetBkImage(v); }},
    {L"bkimageadaptlanguage",
     [](Control& c, const std::wstring& v) { c.bk_adapt_language_ = ParseBool(v); }},
    {L"name", [](Control& c, const std::wstring& v) { c.SetName(v); }},
    {L"tooltiptext", [](Control& c, const std::wstring& v) { c.SetToolTipText(v); }},
    {L"tooltiptextid", [](Control& c, const std::wstring& v) { c.SetToolTipTextId(v); }},
    {L"dataid", [](Control& c, const std::wstring& v) { c.SetDataId(v); }},
    {L"enabled", [](Control& c, const std::wstring& v) { c.SetEnabled(ParseBool(v)); }},
    {L"mouse", [](Control& c, const std::wstring& v) { c.SetMouseEnabled(ParseBool(v)); }},
    {L"keyboard", [](Control& c, const std::wstring& v) { c.SetKeyboardEnabled(ParseBool(v)); }},
    {L"visible", [](Control& c, const std::wstring& v) { c.SetVisible(ParseBool(v)); }},
    {L"fadevisible", [](Control& c, const std::wstring& v) { c.SetFadeVisible(ParseBool(v)); }},
    {L"float",
     [](Control& c, const std::wstring& v) {
       // The value is compared first, so repeating the current setting does not re-lay out the
       // ancestors.
       const bool on = ParseBool(v);
       if (on != c.float_) {
         c.float_ = on;
         c.ArrangeUpward();
       }
     }},
    {L"menu", [](Control& c, const std::wstring& v) { c.SetContextMenuEnabled(ParseBool(v)); }},
    {L"cache", [](Control& c, const std::wstring& v) { c.use_cache_ = ParseBool(v); }},
    {L"nofocus", [](Control& c, const std::wstring&) { c.no_focus_ = true; }},
    {L"alpha", [](Control& c, const std::wstring& v) { c.SetAlpha(ParseInt(v)); }},
    {L"normalimage",
     [](Control& c, const std::wstring& v) {
       // The background state image rows call Refresh, while the foreground rows below call only
       // Invalidate.
       SetImage(c, kStateImageBk, kControlStateNormal, v);
       c.Refresh();
     }},
    {L"hotimage",
     [](Control& c, const std::wstring& v) {
       SetImage(c, kStateImageBk, kControlStateHot, v);
       c.Refresh();
     }},
    {L"pushedimage",
     [](Control& c, const std::wstring& v) {
       SetImage(c, kStateImageBk, kControlStatePushed, v);
       c.Refresh();
     }},
    {L"disabledimage",
     [](Control& c, const std::wstring& v) {
       SetImage(c, kStateImageBk, kControlStateDisabled, v);
       c.Refresh();
     }},
    {L"forenormalimage",
     [](Control& c, const std::wstring& v) {
       SetImage(c, kStateImageFore, kControlStateNormal, v);
       c.Invalidate();
     }},
    {L"forehotimage",
     [](Control& c, const std::wstring& v) {
       SetImage(c, kStateImageFore, kControlStateHot, v);
       c.Invalidate();
     }},
    {L"forepushedimage",
     [](Control& c, const std::wstring& v) {
       SetImage(c, kStateImageFore, kControlStatePushed, v);
       c.Invalidate();
     }},
    {L"foredisabledimage",
     [](Control& c, const std::wstring& v) {
       SetImage(c, kStateImageFore, kControlStateDisabled, v);
       c.Invalidate();
     }},
    {L"fadealpha",
     [](Control& c, const std::wstring& v) { c.animations_.SetFadeAlpha(ParseBool(v)); }},
    {L"fadehot", [](Control& c, const std::wstring& v) { c.animations_.SetFadeHot(ParseBool(v)); }},
    {L"fadewidth",
     [](Control& c, const std::wstring& v) { c.animations_.SetFadeWidth(ParseBool(v)); }},
    {L"fadeheight",
     [](Control& c, const std::wstring& v) { c.animations_.SetFadeHeight(ParseBool(v)); }},
    {L"fadeinoutxfromleft",
     [](Control& c, const std::wstring& v) { c.animations_.SetFadeInOutX(ParseBool(v), false); }},
    {L"fadeinoutxfromright",
     [](Control& c, const std::wstring& v) { c.animations_.SetFadeInOutX(ParseBool(v), true); }},
    {L"fadeinoutyfromtop",
     [](Control& c, const std::wstring& v) { c.animations_.SetFadeInOutY(ParseBool(v), false); }},
    {L"fadeinoutyfrombottom",
     [](Control& c, const std::wstring& v) { c.animations_.SetFadeInOutY(ParseBool(v), true); }},
    {L"receivepointer",
     [](Control& c, const std::wstring& v) { c.receive_pointer_ = ParseBool(v); }},
    {L"channel", [](Control& c, const std::wstring& v) { c.SetChannel(v); }},
};

// Looks the name up in kAttributeHandlers and runs the matching row on this control. The thread
// checker requires every call to come from the owning thread.
void Control::SetAttribute(const std::wstring& name, const std::wstring& value) {
  CHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // A name no row knows is ignored.
  ApplyAttributeHandler(kAttributeHandlers, *this, name, value);
}

// Applies each space-separated class name in turn by fetching its attribute text and running it
// through ApplyAttributeList. That list can contain "class" again, so this method re-enters
// itself.
void Control::ApplyClass(const std::wstring& classes) {
  ClassExpansion& expansion = CurrentClassExpansion();
  struct Scope {
    // Scope is a destructor guard, so depth is restored and the set cleared even when a handler
    // throws.
    explicit Scope(ClassExpansion& e) : e(e) { ++e.depth; }
    ~Scope() {
      if (--e.depth == 0) e.expanded.clear();
    }
    ClassExpansion& e;
  } scope(expansion);
  for (const std::wstring& name : SplitAtSpaces(classes)) {
    // A pair that was already expanded is skipped. For example, a class whose text is class="b b"
    // applies b only once, and a class that names itself stops at the second visit.
    if (!expansion.expanded.emplace(this, name).second) continue;

    // The resources are asked first. The window is asked only when the resources give nothing,
    // including when this control has no resources.
    std::wstring text = resources_ ? resources_->GetClassAttributes(name) : std::wstring();
    if (text.empty() && window_) text = window_->GetClassAttributes(name);
    // An unknown class stays marked in expanded, so it is not looked up again during this
    // outermost application.
    if (text.empty()) continue;
    ApplyAttributeList(text);
  }
}

// Reads pairs of the form name="value" or name='value'. Each pair is applied as soon as it is
// read, so a later pair overrides an earlier one. The first malformed pair ends the parse and
// leaves the earlier pairs applied.
void Control::ApplyAttributeList(const std::wstring& text) {
  const size_t n = text.size();
  size_t pos = 0;
  std::wstring name;
  std::wstring value;
  while (pos < n) {
    name.clear();
    value.clear();
    while (pos < n && text[pos] != L'=') name += text[pos++];
    // Text with no '=' left ends the list.
    if (pos >= n) return;
    ++pos;
    if (pos >= n) return;
    wchar_t quote = text[pos];
    // An unquoted value ends the list. Example: width=10 applies nothing from that pair onward.
    if (quote != L'"' && quote != L'\'') return;
    ++pos;
    while (pos < n && text[pos] != quote) value += text[pos++];
    if (pos >= n) return;  // unclosed: nothing applied for this pair
    ++pos;
    // Names are not trimmed. After two spaces, the next name begins with a space and no row
    // matches it.
    SetAttribute(name, value);
    // One space and more text start the next pair.
    if (pos + 1 < n && text[pos] == L' ')
      ++pos;
    else
      return;
  }
}

// A receiver that begins with ".\" or "./" is searched by name within this control's own
// FindControl tree. Any other receiver is looked up window-wide by name. A missing target or
// window does nothing, and the method returns true in every case.
bool Control::OnApplyAttributeList(const std::wstring& receiver,
                                   const std::wstring& attributes, EventArgs* args) {
  Control* target = nullptr;
  if (receiver.compare(0, 2, L".\\") == 0 || receiver.compare(0, 2, L"./") == 0) {
    std::wstring name = receiver.substr(2);
    target = FindControl(MatchName, &name, 0);
  } else if (window_) {
    target = window_->FindControlByName(receiver);
  }
  if (target) target->ApplyAttributeList(attributes);
  return true;
}

// The raw list is stored. The control is then faded out unless the resources' current channel
// appears among the names.
void Control::SetChannel(const std::wstring& channels) {
  channel_ = channels;
  const std::wstring current = resources_ ? resources_->GetUiChannel() : std::wstring();
  // A matching channel never makes the control visible again. With no resources or an empty list,
  // nothing matches and the control is hidden.
  bool named = false;
  for (const std::wstring& name : SplitAtSpaces(channels))
    if (name == current) named = true;
  if (!named) SetFadeVisible(false);
  Invalidate();
}

}  // namespace ui
