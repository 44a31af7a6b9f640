// The attribute parser: value syntax, the order attributes are applied in,
// classes and the channel filter.
#include <gtest/gtest.h>

#include <string>

#include "ui/core/dpi_guard.h"
#include "ui/core/box.h"
#include "ui/skin/global_resources.h"
#include "ui/core/window.h"
#include "ui/hand_over.h"

namespace ui {
namespace {

using ui_test::Own;

// One table row: the text given to both width and height, the DPI percent held while it is parsed,
// and the value both getters must then return.
struct SizeCase {
  const wchar_t* value;
  int percent;
  int expected;
};

// Read from the rows: auto is stored as -2 and stretch as -1. Positive numbers are scaled by the
// percent, so 100 at 150 gives 150. The value -2 passes unscaled, and -5 leaves the fresh control
// at its initial -1.
TEST(ControlAttributes, WidthAndHeightValues) {
  const SizeCase cases[] = {
      {L"-5", 100, -1},      // below -2: unchanged
      {L"0", 100, 0},        {L"auto", 150, -2},     {L"stretch", 150, -1},
      {L"100", 150, 150},    {L"13", 150, 20},       // 19.5 rounds away from zero
      {L"-2", 150, -2},      {L"40px", 100, 40},     // reading stops at the letters
  };
  for (const SizeCase& c : cases) {
    // The guard is made before the control and lives through both SetAttribute calls, so each
    // value is parsed at c.percent. A fresh control per row lets the unchanged row see the initial
    // -1.
    DpiGuard dpi(c.percent);
    Control control;
    control.SetAttribute(L"width", c.value);
    control.SetAttribute(L"height", c.value);
    EXPECT_EQ(c.expected, control.GetFixedWidth()) << c.value << " at " << c.percent;
    EXPECT_EQ(c.expected, control.GetFixedHeight()) << c.value << " at " << c.percent;
  }
}

// Unlike width, max sizes keep no special marker: stretch, stored as -1, goes through the same
// scaling as any number.
TEST(ControlAttributes, MaxSizeIsScaledWhateverItsSign) {
  {
    Control control;
    control.SetAttribute(L"maxwidth", L"stretch");
    EXPECT_EQ(-1, control.GetMaxWidth());
  }
  {
    DpiGuard dpi(150);
    Control control;
    control.SetAttribute(L"maxwidth", L"stretch");
    control.SetAttribute(L"maxheight", L"200");
    control.SetAttribute(L"minwidth", L"-4");  // negative: ignored
    control.SetAttribute(L"minheight", L"10");
    // -1 times 1.5 is -1.5, which rounds away from zero to -2.
    EXPECT_EQ(-2, control.GetMaxWidth());
    // 200 times 1.5 gives 300; the min height of 10 gives 15 the same way.
    EXPECT_EQ(300, control.GetMaxHeight());
    // The ignored -4 leaves the min width at -1.
    EXPECT_EQ(-1, control.GetMinWidth());
    EXPECT_EQ(15, control.GetMinHeight());
  }
}

// Only the exact lower-case text true turns a boolean on; other case, digits, empty text and a
// trailing space all read as false.
TEST(ControlAttributes, BooleansAreTrueOnlyForExactTrue) {
  struct Case {
    const wchar_t* value;
    bool visible;
  } const cases[] = {{L"true", true}, {L"True", false}, {L"1", false},
                     {L"", false},    {L"true ", false}};
  for (const Case& c : cases) {
    Control control;
    // Each row starts from false, so a true result can only come from c.value.
    control.SetAttribute(L"visible", L"false");
    control.SetAttribute(L"visible", c.value);
    EXPECT_EQ(c.visible, control.IsVisible()) << c.value;
  }
  Control control;
  control.SetAttribute(L"nofocus", L"false");  // the value is not read
  // nofocus is turned on by being present at all.
  EXPECT_TRUE(control.IsNoFocus());
}

TEST(ControlAttributes, NumberLists) {
  Control control;
  // One number fills the first field; the other three stay 0.
  control.SetAttribute(L"margin", L"30");
  EXPECT_EQ((UiRect{30, 0, 0, 0}), control.GetMargin());
  // Later fields follow in order and may be negative.
  control.SetAttribute(L"margin", L"30,-8");
  EXPECT_EQ((UiRect{30, -8, 0, 0}), control.GetMargin());
  control.SetAttribute(L"margin", L"1;2;3;4");  // any one separator
  EXPECT_EQ((UiRect{1, 2, 3, 4}), control.GetMargin());

  // bordersize with one number sets the overall border size.
  control.SetAttribute(L"bordersize", L"2");
  EXPECT_EQ(2, control.GetBorderSize());
  // Four numbers go to the per-side widths and leave the overall size at the 2 set before.
  control.SetAttribute(L"bordersize", L"1,0,0,2");
  EXPECT_EQ((UiRect{1, 0, 0, 2}), control.GetBorderSides());
  EXPECT_EQ(2, control.GetBorderSize());
  // One number again resets every side to 0 and becomes the overall size.
  control.SetAttribute(L"bordersize", L"3");
  EXPECT_EQ((UiRect{0, 0, 0, 0}), control.GetBorderSides());
  EXPECT_EQ(3, control.GetBorderSize());

  // Leading tabs and spaces are dropped before the colour name is stored.
  control.SetAttribute(L"bkcolor", L"\t  white");
  EXPECT_EQ(L"white", control.GetBkColor());
}

TEST(ControlAttributes, StateAndAlignmentKeywords) {
  Control control;
  control.SetAttribute(L"state", L"hot");
  EXPECT_EQ(kControlStateHot, control.GetState());
  // The hot state sets the hot alpha to 255 at once, and going back to normal below sets it to 0.
  EXPECT_EQ(255, control.GetHotAlpha());
  control.SetAttribute(L"state", L"Pushed");  // keywords are case-sensitive
  // The rejected Pushed leaves the state at hot.
  EXPECT_EQ(kControlStateHot, control.GetState());
  control.SetAttribute(L"state", L"normal");
  EXPECT_EQ(0, control.GetHotAlpha());
  control.SetAttribute(L"halign", L"center");
  control.SetAttribute(L"valign", L"middle");  // not a keyword: ignored
  // center maps to 1, and the ignored valign leaves the vertical type at 0.
  EXPECT_EQ(1, control.GetHorAlignType());
  EXPECT_EQ(0, control.GetVerAlignType());
  control.SetAttribute(L"alpha", L"300");  // stored as given
  EXPECT_EQ(300, control.GetAlpha());
}

TEST(ControlAttributes, AttributeListParsing) {
  // The list text and the name and tooltip it must leave behind; an empty expectation means that
  // pair was not applied.
  struct Case {
    const wchar_t* text;
    const wchar_t* name;
    const wchar_t* tooltip;
  } const cases[] = {
      {L"name=\"a\" tooltiptext='b'", L"a", L"b"},
      // Two spaces: the second pair's name begins with a space.
      {L"name=\"a\"  tooltiptext=\"b\"", L"a", L""},
      // An unclosed quote applies nothing for that pair.
      {L"name=\"a\" tooltiptext=\"b", L"a", L""},
      {L"name=a tooltiptext=\"b\"", L"", L""},
      {L"name=\"a\" ", L"a", L""},
      {L"name=\"x=y\"", L"x=y", L""},
  };
  // In the unquoted row, parsing stops at the first value without a quote, so even the well-formed
  // tooltip pair after it is lost. Inside quotes, an equals sign is part of the value.
  for (const Case& c : cases) {
    Control control;
    control.ApplyAttributeList(c.text);
    EXPECT_EQ(c.name, control.GetName()) << c.text;
    EXPECT_EQ(c.tooltip, control.GetToolTipText()) << c.text;
  }
}

// Each test gets its own class table, filled with AddClass before any control looks classes up.
class ClassTest : public ::testing::Test {
 protected:
  GlobalResources resources_;
};

// Lookup tries the global table first. A hit there wins even when the window has the same class,
// and only a blank global entry falls through to the window.
TEST_F(ClassTest, GlobalTableFirstThenWindow) {
  resources_.AddClass(L"both", L"width=\"10\"");
  resources_.AddClass(L"empty", L"");
  Window window;
  window.SetResources(&resources_);
  window.AddClass(L"both", L"width=\"20\"");
  window.AddClass(L"empty", L"height=\"30\"");
  window.AddClass(L"mine", L"name=\"m\"");
  Box* root = new Box;
  window.SetRoot(Own(root));
  Control* control = new Control;
  // The control is added under the window's root, so it reaches the window's classes as well as
  // the global ones.
  root->Add(Own(control));

  // The double space and the unknown missing are skipped. both gives the global 10, not the
  // window's 20. empty gives the window's height 30, and mine exists only in the window.
  control->SetAttribute(L"class", L"both  missing empty mine");
  EXPECT_EQ(10, control->GetFixedWidth());
  EXPECT_EQ(30, control->GetFixedHeight());
  EXPECT_EQ(L"m", control->GetName());
}

// A class that names itself, directly or through another class, is not expanded again while it is
// being applied.
TEST_F(ClassTest, ClassesThatNameThemselvesStop) {
  resources_.AddClass(L"self", L"class=\"self\" width=\"11\"");
  resources_.AddClass(L"a", L"class=\"b\" height=\"12\"");
  resources_.AddClass(L"b", L"class=\"a\" name=\"b\"");
  Control control;
  control.SetResources(&resources_);
  // a names b; b names a, which is stopped, and sets the name b; then a's own height 12 applies.
  control.SetAttribute(L"class", L"self a");
  EXPECT_EQ(11, control.GetFixedWidth());
  EXPECT_EQ(12, control.GetFixedHeight());
  EXPECT_EQ(L"b", control.GetName());
  // A class named again by a later list acts again.
  control.SetFixedWidth(1, false, false);
  control.SetAttribute(L"class", L"self self");
  EXPECT_EQ(11, control.GetFixedWidth());
}

TEST_F(ClassTest, AClassReachedAlongManyPathsIsExpandedOnce) {
  // Each class names the next twice: 2^40 expansions if every path counted.
  const int kLevels = 40;
  // For i = 0 the text is class="c1 c1" height="0", so c0 names c1 twice, and so on down to c40.
  for (int i = 0; i < kLevels; ++i) {
    const std::wstring next = L"c" + std::to_wstring(i + 1);
    resources_.AddClass(L"c" + std::to_wstring(i),
                        L"class=\"" + next + L" " + next + L"\" height=\"" +
                            std::to_wstring(i) + L"\"");
  }
  // c40 ends the chain and holds the only width.
  resources_.AddClass(L"c" + std::to_wstring(kLevels), L"width=\"7\"");
  Control control;
  control.SetResources(&resources_);
  // c0 is also listed twice here; the test finishing at all shows that repeated classes are not
  // expanded again along every path.
  control.SetAttribute(L"class", L"c0 c0");
  EXPECT_EQ(7, control.GetFixedWidth());
  // The deepest class's own pair comes last: c0's height is written after
  // everything it names.
  EXPECT_EQ(0, control.GetFixedHeight());
}

// A hot look set after fadehot turns the hover fade back on, while a fadehot set after the hot
// look turns it off.
TEST(ControlAttributes, HotLookSwitchesTheHoverFadeOnInMarkupOrder) {
  {
    Control control;
    control.SetAttribute(L"hotcolor", L"red");
    control.SetAttribute(L"fadehot", L"false");
    // fadehot=false after the hot colour leaves no hot animation player.
    EXPECT_EQ(nullptr, control.GetAnimationSet().GetPlayer(kAnimationHot));
    // The same colour again does not switch it back on.
    control.SetAttribute(L"hotcolor", L"red");
    EXPECT_EQ(nullptr, control.GetAnimationSet().GetPlayer(kAnimationHot));
  }
  {
    Control control;
    control.SetAttribute(L"fadehot", L"false");
    // Here the hot image comes after fadehot=false, so the player is present again.
    control.SetAttribute(L"hotimage", L"hot.png");
    EXPECT_NE(nullptr, control.GetAnimationSet().GetPlayer(kAnimationHot));
    EXPECT_TRUE(control.HasHotStyle());
  }
}

// A control stays visible only when its space-separated channel list holds the UI channel exactly.
// Matching is case-sensitive, and an empty list hides the control.
TEST(ControlAttributes, ChannelFilter) {
  struct Case {
    const wchar_t* channels;
    bool visible;
  } const cases[] = {{L"KR VN", true}, {L"VN", false}, {L"", false},
                     {L"kr", false},   {L"VN  KR", true}};
  GlobalResources resources;
  // Every row below is checked against KR.
  resources.SetUiChannel(L"KR");
  for (const Case& c : cases) {
    // A fresh control per row means a hidden result from one row cannot carry over to the next.
    Control control;
    control.SetResources(&resources);
    control.SetAttribute(L"channel", c.channels);
    EXPECT_EQ(c.visible, control.IsVisible()) << c.channels;
  }
}

// OnApplyAttributeList finds a receiver by name and applies the list to it. It returns true in
// every call here, even when no control matches.
TEST(ControlAttributes, MarkupListenerAppliesToItsReceiver) {
  Window window;
  Box* root = new Box;
  window.SetRoot(Own(root));
  Box* panel = new Box;
  Control* inner = new Control;
  // Names are set before the controls are added, so each can be found by name.
  inner->SetName(L"inner");
  Control* other = new Control;
  other->SetName(L"other");
  panel->Add(Own(inner));
  root->Add(Own(panel));
  root->Add(Own(other));

  EXPECT_TRUE(panel->OnApplyAttributeList(L"./inner", L"width=\"5\"", nullptr));
  EXPECT_TRUE(panel->OnApplyAttributeList(L".\\inner", L"height=\"6\"", nullptr));
  // A bare name is searched beyond the panel and reaches other, a sibling of the panel under the
  // root.
  EXPECT_TRUE(panel->OnApplyAttributeList(L"other", L"width=\"7\"", nullptr));
  EXPECT_TRUE(panel->OnApplyAttributeList(L"./other", L"width=\"8\"", nullptr));
  // No control is named nobody; the call still returns true and changes nothing.
  EXPECT_TRUE(panel->OnApplyAttributeList(L"nobody", L"width=\"9\"", nullptr));
  EXPECT_EQ(5, inner->GetFixedWidth());
  EXPECT_EQ(6, inner->GetFixedHeight());
  EXPECT_EQ(7, other->GetFixedWidth());  // not inside the panel: untouched by ./
}

TEST(ControlAttributes, ToolTipText) {
  GlobalResources resources;
  Control control;
  control.SetResources(&resources);
  // The <n> marker becomes CR LF in the stored text.
  control.SetToolTipText(L"one<n>two");
  EXPECT_EQ(L"one\r\ntwo", control.GetToolTipText());
  // Empty UTF-8 input clears the text.
  control.SetToolTipTextUtf8("");
  EXPECT_EQ(L"", control.GetToolTipText());
  // The lookup installed here maps TIP to tip text, which tooltiptextid then stores as the
  // tooltip; an unknown id would give an empty string.
  resources.SetTextLookup(
      [](const std::wstring& id) { return id == L"TIP" ? L"tip text" : L""; });
  control.SetAttribute(L"tooltiptextid", L"TIP");
  EXPECT_EQ(L"tip text", control.GetToolTipText());
}

}  // namespace
}  // namespace ui
