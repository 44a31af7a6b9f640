// LabelTemplate: text on a control: a text or a text id of the language
// table, a font id, DrawText style flags, padding, a text colour per state,
// an optional text effect, the auto-size measurement and the text painting.
// ButtonTemplate: a label that Space and Return activate and that takes Tab
// focus. Both are made over Control ("Label", "Button") and over Box
// ("LabelBox", "ButtonBox"); the two behave the same but for their default
// size (auto for the control, stretch for the box).
//
// Owned like any control (by its box). UI thread only.
#ifndef UI_CONTROLS_LABEL_H_
#define UI_CONTROLS_LABEL_H_

#include <algorithm>
#include <cwchar>
#include <memory>
#include <string>
#include <type_traits>

#include "base/util/text_convert.h"
#include "ui/core/attribute_handler.h"
#include "ui/core/box.h"
#include "ui/core/control.h"
#include "ui/core/event_args.h"
#include "ui/core/ui_resources.h"
#include "ui/core/window.h"
#include "ui/render/dpi_scale.h"
#include "ui/render/render_context.h"
#include "ui/render/render_factory.h"
#include "ui/render/render_factory_gdiplus.h"
#include "ui/render/render_resources.h"
#include "ui/render/text_effect.h"
#include "ui/render/text_units.h"
#include "ui/util/number_list.h"
#include "ui/util/skin_text.h"

namespace ui {

// The label's default DrawText style: end ellipsis, no clip, single line.
constexpr uint32_t kLabelTextStyle = DT_END_ELLIPSIS | DT_NOCLIP | DT_SINGLELINE;
// A button also centres its text both ways.
constexpr uint32_t kButtonTextStyle = kLabelTextStyle | DT_CENTER | DT_VCENTER;

// The ARGB of a colour-table name; 0 for an empty or unknown name.
inline uint32_t ColorByName(const std::wstring& name) {
  // Having no render resources also gives 0.
  IRenderResources* resources = GetRenderResources();
  return resources && !name.empty() ? resources->GetColor(name) : 0;
}

// The text shown is text_ when set, else the resources' text for text_id_, looked up at every
// GetText, so a language change shows at the next measure or paint.
template <typename Base>
class LabelTemplate : public Base {
 public:
  LabelTemplate();
  ~LabelTemplate() override = default;

  virtual std::wstring GetText() const;
  virtual std::string GetTextUtf8() const { return base::WideToUtf8(GetText()); }
  virtual void SetText(const std::wstring& text);
  virtual void SetTextUtf8(const std::string& text) { SetText(base::Utf8ToWide(text)); }
  virtual void SetTextId(const std::wstring& id, bool clear_text = false);
  virtual std::wstring GetTextId() const { return text_id_; }
  virtual void SetTextIdUtf8(const std::string& id, bool clear_text = false) {
    SetTextId(base::Utf8ToWide(id), clear_text);
  }
  virtual void SetTextGlow(const std::wstring& color1, const std::wstring& color2, int size,
                           bool flag);
  virtual void SetTextGradient(const std::wstring& color1, const std::wstring& color2, float a,
                               float b);
  virtual void SetTextEffectValue(int value);

  void SetStateTextColor(int state, const std::wstring& color);
  std::wstring GetStateTextColor(int state) const { return text_colors_.GetColor(state); }
  const std::wstring& GetFont() const { return font_id_; }
  void SetFont(const std::wstring& font_id) {
    font_id_ = font_id;
    this->Invalidate();
  }
  uint32_t GetTextStyle() const { return text_style_; }
  void SetTextStyle(uint32_t style) { text_style_ = style; }
  UiRect GetTextPadding() const { return text_padding_; }
  void SetTextPadding(UiRect padding) {
    text_padding_ = DpiScale::Instance()->ScaleRect(padding);
    this->Refresh();
  }
  bool IsSingleLine() const { return single_line_; }
  void SetSingleLine(bool on) {
    if (on == single_line_) return;
    single_line_ = on;
    this->Invalidate();
  }
  ITextEffect* GetTextEffect() const { return effect_.get(); }

  // The first resources also give the default text colours, unless the
  // normal or disabled colour was set before.
  void SetResources(IUiResources* resources) override;
  void Activate() override;
  UiSize EstimateTextSize(UiSize available, bool* needs_re_estimate) override;
  bool HasHotStyle() const override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void PaintText(IRenderContext* render) override;

 protected:
  // single_line_ decides; text_style_'s single-line bit is made to follow it before each measure
  // and paint, overriding what an align value set.
  void SyncSingleLine() {
    if (single_line_)
      text_style_ |= DT_SINGLELINE;
    else
      text_style_ &= ~static_cast<uint32_t>(DT_SINGLELINE);
  }
  // Made on first use; null when the render factory makes none.
  ITextEffect* Effect();

  std::wstring font_id_;
  uint32_t text_style_ = kLabelTextStyle;
  bool single_line_ = true;
  // Passed only to the draw calls; measuring ignores it.
  bool line_limit_ = false;
  UiRect text_padding_ = {0, 0, 0, 0};
  std::wstring text_;
  std::wstring text_id_;
  StateColorMap text_colors_;
  // True until a normal or disabled colour is set through SetStateTextColor; after that
  // SetResources keeps the skin's colours.
  bool default_text_colors_ = true;
  // Null until a glow or gradient makes it; letter spacing needs it and then widens the estimated
  // size.
  std::unique_ptr<ITextEffect> effect_;

 private:
  // The attributes a label adds to its base's; false for a name it leaves
  // to the base.
  static bool ApplyLabelAttribute(LabelTemplate& label, const std::wstring& name,
                                  const std::wstring& value);
};

template <typename Base>
class ButtonTemplate : public LabelTemplate<Base> {
 public:
  ButtonTemplate();

  // A Tab stop only while the button takes keys and is enabled.
  bool IsTabStop() const override { return this->IsKeyboardEnabled() && this->IsEnabled(); }
  bool IsButton() const override { return true; }
  void HandleEvent(EventArgs& args) override;
};

using Label = LabelTemplate<Control>;
using LabelBox = LabelTemplate<Box>;
using Button = ButtonTemplate<Control>;
using ButtonBox = ButtonTemplate<Box>;

// ---- LabelTemplate ----------------------------------------------------------

template <typename Base>
LabelTemplate<Base>::LabelTemplate() : text_colors_(this) {
  // A Box-based label stretches both ways and a Control-based one sizes to its text.
  const int size = std::is_same<Base, Box>::value ? kSizeStretch : kSizeAuto;
  this->fixed_width_ = size;
  this->fixed_height_ = size;
  // These names last only until the first resources arrive, unless the skin sets a normal or
  // disabled colour before then.
  text_colors_.SetColor(kControlStateNormal, kDefaultTextColorName);
  text_colors_.SetColor(kControlStateDisabled, kDefaultDisabledTextColorName);
}

template <typename Base>
void LabelTemplate<Base>::SetResources(IUiResources* resources) {
  // Taken before Base::SetResources changes what GetResources returns: true only when going from
  // none to some, so a later switch keeps the colours.
  const bool first = !this->GetResources() && resources;
  Base::SetResources(resources);
  if (!first || !default_text_colors_) return;
  text_colors_.SetColor(kControlStateNormal, resources->DefaultTextColor());
  text_colors_.SetColor(kControlStateDisabled, resources->DefaultDisabledTextColor());
}

template <typename Base>
std::wstring LabelTemplate<Base>::GetText() const {
  if (text_.empty() && !text_id_.empty()) {
    const IUiResources* resources = this->GetResources();
    return resources ? resources->GetText(text_id_) : std::wstring();
  }
  return text_;
}

template <typename Base>
void LabelTemplate<Base>::SetText(const std::wstring& text) {
  // An unchanged text skips the Refresh.
  if (text == text_) return;
  text_ = text;
  this->Refresh();
}

template <typename Base>
void LabelTemplate<Base>::SetTextId(const std::wstring& id, bool clear_text) {
  // clear_text drops the explicit text so the id's text shows, and forces the Refresh even for the
  // same id.
  if (id == text_id_ && !clear_text) return;
  text_id_ = id;
  if (clear_text) text_.clear();
  this->Refresh();
}

template <typename Base>
ITextEffect* LabelTemplate<Base>::Effect() {
  if (!effect_) {
    // Made on first use: without resources by a GDI+ factory, with resources by theirs; resources
    // without a factory leave it null, and the glow and gradient setters then do nothing.
    IUiResources* resources = this->GetResources();
    // Without resources, the framework's one kind of factory.
    if (!resources)
      effect_ = RenderFactory_GdiPlus().CreateTextEffect();
    else if (IRenderFactory* factory = resources->GetRenderFactory())
      effect_ = factory->CreateTextEffect();
  }
  return effect_.get();
}

template <typename Base>
void LabelTemplate<Base>::SetTextGlow(const std::wstring& color1, const std::wstring& color2,
                                      int size, bool flag) {
  if (ITextEffect* effect = Effect())
    effect->SetGlow(ColorByName(color1), ColorByName(color2), size, flag);
}

template <typename Base>
void LabelTemplate<Base>::SetTextGradient(const std::wstring& color1,
                                          const std::wstring& color2, float a, float b) {
  if (ITextEffect* effect = Effect())
    effect->SetGradient(ColorByName(color1), ColorByName(color2), a, b);
}

template <typename Base>
void LabelTemplate<Base>::SetTextEffectValue(int value) {
  // Applies only to an effect already made: gradient_text sets the gradient first, so its fifth
  // value has one to land on.
  if (effect_) effect_->SetLetterSpacing(value);
}

template <typename Base>
void LabelTemplate<Base>::SetStateTextColor(int state, const std::wstring& color) {
  // A hot colour turns on the hot fade that PaintText blends with; a normal or disabled colour
  // stops SetResources from replacing it.
  if (state == kControlStateHot) this->GetAnimationSet().SetFadeHot(true);
  if (state == kControlStateNormal || state == kControlStateDisabled) default_text_colors_ = false;
  text_colors_.SetColor(state, color);
  this->Invalidate();
}

template <typename Base>
void LabelTemplate<Base>::Activate() {
  // Raises kEventClick only for an activatable label that is in a window.
  if (!this->IsActivatable() || !this->GetWindow()) return;
  this->SendEventArgs(kEventClick);
}

template <typename Base>
bool LabelTemplate<Base>::HasHotStyle() const {
  // A hot text colour alone counts as a hot style.
  return text_colors_.HasHotColor() || Base::HasHotStyle();
}

// The DrawText style after an "align" value: each word is looked for
// anywhere in the value, in this order.
inline uint32_t LabelAlignStyle(uint32_t style, const std::wstring& value) {
  auto has = [&value](const wchar_t* word) { return value.find(word) != std::wstring::npos; };
  const uint32_t center = DT_CENTER, right = DT_RIGHT, vcenter = DT_VCENTER, bottom = DT_BOTTOM,
                 single = DT_SINGLELINE;
  // Each word is a substring test, and later words win: "right vcenter" also matches center and
  // ends with right, center, vcenter and single-line all set; "left" clears the single-line bit
  // too.
  if (has(L"left")) style &= ~(center | right | vcenter | single);
  if (has(L"center")) {
    style |= center;
    style &= ~right;
  }
  if (has(L"right")) {
    style |= right;
    style &= ~(center | vcenter | single);
  }
  if (has(L"top")) {
    style &= ~(vcenter | bottom);
    style |= single;
  }
  if (has(L"vcenter")) {
    style |= center | vcenter | single;
    style &= ~bottom;
  }
  if (has(L"bottom")) {
    style |= bottom | single;
    style &= ~vcenter;
  }
  return style;
}

template <typename Base>
void LabelTemplate<Base>::SetAttribute(const std::wstring& name, const std::wstring& value) {
  // Label rows first; names the table lacks go to the base.
  if (!ApplyLabelAttribute(*this, name, value)) Base::SetAttribute(name, value);
}

template <typename Base>
bool LabelTemplate<Base>::ApplyLabelAttribute(LabelTemplate& label, const std::wstring& name,
                                              const std::wstring& value) {
  using Label = LabelTemplate;
  // Built once per instantiation; ApplyAttributeHandler returns false for a name with no row.
  static constexpr AttributeHandler<Label> kRows[] = {
      {L"align",
       [](Label& l, const std::wstring& v) { l.text_style_ = LabelAlignStyle(l.text_style_, v); }},
      {L"endellipsis",
       [](Label& l, const std::wstring& v) {
         // Any value other than "true" clears the flag; linelimit and singleline read their values
         // the same way.
         if (v == L"true")
           l.text_style_ |= DT_END_ELLIPSIS;
         else
           l.text_style_ &= ~static_cast<uint32_t>(DT_END_ELLIPSIS);
       }},
      {L"linelimit",
       [](Label& l, const std::wstring& v) {
         const bool on = v == L"true";
         if (on != l.line_limit_) {
           l.line_limit_ = on;
           l.Invalidate();
         }
       }},
      {L"singleline", [](Label& l, const std::wstring& v) { l.SetSingleLine(v == L"true"); }},
      {L"text", [](Label& l, const std::wstring& v) { l.SetText(v); }},
      {L"textid", [](Label& l, const std::wstring& v) { l.SetTextId(v, false); }},
      {L"font", [](Label& l, const std::wstring& v) { l.SetFont(v); }},
      {L"textpadding", [](Label& l, const std::wstring& v) { l.SetTextPadding(ReadRect(v)); }},
      {L"gradient_text",
       [](Label& l, const std::wstring& v) {
         // "c1,c2,a,b[,spacing]": fewer than four parts are ignored, unparsable numbers read as 0,
         // and spacing applies only with exactly five parts, so "c1,c2,0,1,2" passes 0 and 1 and
         // sets spacing 2.
         const std::vector<std::wstring> parts = SplitText(v, L',');
         if (parts.size() < 4) return;
         l.SetTextGradient(parts[0], parts[1],
                           static_cast<float>(std::wcstod(parts[2].c_str(), nullptr)),
                           static_cast<float>(std::wcstod(parts[3].c_str(), nullptr)));
         if (parts.size() == 5)
           l.SetTextEffectValue(static_cast<int>(std::wcstol(parts[4].c_str(), nullptr, 10)));
       }},
      {L"gradient_outline",
       [](Label& l, const std::wstring& v) {
         const std::vector<std::wstring> parts = SplitText(v, L',');
         if (parts.size() < 3) return;
         // "c1,c2,size[,flag]": fewer than three parts are ignored, and the flag is true when
         // absent and for anything but "false" or "0", so "a,b,3,no" passes true.
         const bool flag = parts.size() == 3 || (parts[3] != L"false" && parts[3] != L"0");
         l.SetTextGlow(parts[0], parts[1],
                       static_cast<int>(std::wcstol(parts[2].c_str(), nullptr, 10)), flag);
       }},
      {L"normaltextcolor",
       [](Label& l, const std::wstring& v) { l.SetStateTextColor(kControlStateNormal, v); }},
      {L"hottextcolor",
       [](Label& l, const std::wstring& v) { l.SetStateTextColor(kControlStateHot, v); }},
      {L"pushedtextcolor",
       [](Label& l, const std::wstring& v) { l.SetStateTextColor(kControlStatePushed, v); }},
      {L"disabledtextcolor",
       [](Label& l, const std::wstring& v) { l.SetStateTextColor(kControlStateDisabled, v); }},
  };
  return ApplyAttributeHandler(kRows, label, name, value);
}

template <typename Base>
UiSize LabelTemplate<Base>::EstimateTextSize(UiSize available, bool* needs_re_estimate) {
  SyncSingleLine();
  UiSize result{0, 0};
  const std::wstring text = GetText();
  Window* window = this->GetWindow();
  // Zero size without text or a render context, so an unattached label takes no room yet.
  if (text.empty() || !window || !window->GetRenderContext()) return result;
  IRenderContext* render = window->GetRenderContext();
  const int fixed_width = this->GetFixedWidth();
  const UiRect& pad = text_padding_;
  // A fixed width of zero or more bounds the measure; anything below zero goes as -1.
  UiRect m = render->MeasureText(text, font_id_, text_style_, fixed_width >= 0 ? fixed_width : -1);
  int w = m.Width();
  int h = m.Height();
  // An auto width takes the measured width plus horizontal padding; with an auto height both sizes
  // are set again below.
  if (fixed_width == kSizeAuto) result.cx = pad.left + pad.right + w;
  if (this->GetFixedHeight() == kSizeAuto) {
    // Wrapping is worked out only for a multi-line label of auto width whose max width is stretch:
    // it asks to be estimated again and re-measures at the available width less padding. With 200
    // available, padding 10 each side and a 400-wide line, the limit 180 is used, giving cx 200
    // and the wrapped height plus vertical padding.
    if (!single_line_ && fixed_width == kSizeAuto && this->GetMaxWidth() == kSizeStretch) {
      *needs_re_estimate = true;
      // A box narrower than the padding still wraps at one pixel.
      const int limit = std::max(1, available.cx - pad.left - pad.right);
      if (limit < w) {
        h = render->MeasureText(text, font_id_, text_style_, limit).Height();
        w = limit;
      }
    }
    result.cx = pad.left + pad.right + w;
    result.cy = pad.top + pad.bottom + h;
  }
  // Spacing goes between the units the effect places, not between UTF-16
  // code units: a Thai mark or a joined Arabic letter adds none.
  if (effect_ && effect_->GetLetterSpacing() > 0)
    result.cx += effect_->GetLetterSpacing() * static_cast<int>(CountUnitsOfLongestLine(text));
  // Letter spacing adds spacing times the longest line's unit count: spacing 2 over 10 units adds
  // 20.
  return result;
}

template <typename Base>
void LabelTemplate<Base>::PaintText(IRenderContext* render) {
  const std::wstring text = GetText();
  if (text.empty()) return;
  // The text rect is the control's position inset by the text padding.
  UiRect r = this->GetPos();
  r.left += text_padding_.left;
  r.top += text_padding_.top;
  r.right -= text_padding_.right;
  r.bottom -= text_padding_.bottom;

  // Unset colours fall back from pushed to hot, from hot to normal and from disabled to normal; a
  // pushed label with neither a pushed nor a hot colour paints in normal.
  int state = this->GetState();
  if (state == kControlStatePushed && text_colors_.GetColor(state).empty())
    state = kControlStateHot;
  if (state == kControlStateHot && text_colors_.GetColor(state).empty())
    state = kControlStateNormal;
  if (state == kControlStateDisabled && text_colors_.GetColor(state).empty())
    state = kControlStateNormal;
  SyncSingleLine();

  // Only plain DrawText takes the alpha; an effect draw gets the colour alone.
  auto draw = [&](uint32_t color, uint8_t alpha) {
    if (effect_)
      render->DrawTextWithEffect(r, text, color, font_id_, text_style_, effect_.get(),
                                 line_limit_);
    else
      render->DrawText(r, text, color, font_id_, text_style_, alpha, line_limit_);
  };
  const bool fade_hot = this->GetAnimationSet().GetPlayer(kAnimationHot) != nullptr;
  // While a hot fade player exists and a hot colour is set, the normal and hot states draw the
  // normal colour fully and the hot colour over it at the hot alpha. Alpha 0 leaves only the
  // normal layer, and an empty normal colour leaves only the hot layer.
  if (fade_hot && (state == kControlStateNormal || state == kControlStateHot) &&
      text_colors_.HasHotColor()) {
    const std::wstring normal = text_colors_.GetColor(kControlStateNormal);
    if (!normal.empty()) draw(ColorByName(normal), 255);
    const int h = this->GetHotAlpha();
    if (h > 0)
      draw(ColorByName(text_colors_.GetColor(kControlStateHot)), static_cast<uint8_t>(h));
    return;
  }
  // Otherwise one layer at full alpha in the state's colour, or 0 for an unknown name.
  draw(ColorByName(text_colors_.GetColor(state)), 255);
}

// ---- ButtonTemplate ----------------------------------------------------------

template <typename Base>
ButtonTemplate<Base>::ButtonTemplate() {
  // Buttons centre their text both ways and keep a bottom padding of 5, scaled by DpiScale.
  this->text_style_ = kButtonTextStyle;
  this->text_padding_ = DpiScale::Instance()->ScaleRect(UiRect{0, 0, 0, 5});
  this->Refresh();
}

template <typename Base>
void ButtonTemplate<Base>::HandleEvent(EventArgs& args) {
  // With the mouse disabled, mouse events go to the parent box instead of being handled here.
  if (!this->IsMouseEnabled() && IsMouseEventType(args.type)) {
    if (Box* parent = this->GetParent()) parent->SendEvent(args);
    return;
  }
  if (args.type == kEventKeyDown && this->IsKeyboardEnabled() &&
      (args.key == VK_SPACE || args.key == VK_RETURN)) {
    this->Activate();
    return;
  }
  if (args.type == kEventInternalMenu) {
    // A menu request never climbs from a button.
    if (this->IsContextMenuEnabled()) this->SendInternal(kEventMenu, args.wparam, args.lparam);
    return;
  }
  Base::HandleEvent(args);
}

// Made once, in controls.cc.
extern template class LabelTemplate<Control>;
extern template class LabelTemplate<Box>;
extern template class ButtonTemplate<Control>;
extern template class ButtonTemplate<Box>;

}  // namespace ui

#endif  // UI_CONTROLS_LABEL_H_
