/*
 * Drives SkinBuilder with markup strings, with skin files under a temporary resource root and with
 * the shared test zip. It checks the control trees the builder returns and the problems it
 * records. A builder loads one MarkupDocument and builds only the first top-level element into a
 * control. Global and Window roots go into GlobalResources or a Window. Include elements are
 * expanded under caps on repeats, depth, total builds and controls, and Event elements are bound
 * to receivers. Each test starts and ends with its GlobalResources reset, and the caller owns the
 * returned root.
 */
#include "ui/skin/skin_builder.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "skin_test_archives.h"
#include "test_support/file_bytes.h"
#include "test_support/temp_folder.h"
#include "ui/controls/list_box.h"
#include "ui/controls/tree_view.h"
#include "ui/core/box.h"
#include "ui/core/control.h"
#include "ui/core/event_args.h"
#include "ui/skin/global_resources.h"
#include "ui/core/window.h"

namespace {

using ui::Box;
using ui::Control;
using ui::SkinBuilder;
using ui::GlobalResources;

// With no window passed, Global settings are not recorded, as the Global test shows.
std::unique_ptr<Control> Build(SkinBuilder& builder, const std::wstring& markup,
                               ui::Window* window = nullptr,
                               ui::CreateControlCallback callback = nullptr) {
  return std::unique_ptr<Control>(builder.BuildFromMarkup(markup, std::move(callback), window));
}

Box* AsBox(Control* control) { return dynamic_cast<Box*>(control); }

// Names of a box's direct items in order; a control that is not a Box gives an empty list.
std::vector<std::wstring> ChildNames(Control* control) {
  std::vector<std::wstring> names;
  if (Box* box = AsBox(control)) {
    for (int i = 0; i < box->GetCount(); ++i) names.push_back(box->GetItemAt(i)->GetName());
  }
  return names;
}

// True when any recorded problem contains text as a substring.
bool HasProblem(const SkinBuilder& builder, const std::wstring& text) {
  for (const std::wstring& problem : builder.GetProblems()) {
    if (problem.find(text) != std::wstring::npos) return true;
  }
  return false;
}

// Every test starts from empty resources of its own.
class SkinBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  // Clears what a builder may have written into resources_: the archive, colors, fonts, classes
  // and both callbacks. It also restores the default colour names and a relative resource root.
  // Running it in TearDown as well releases the archive and fonts when the test ends.
  void Reset() {
    GlobalResources& r = resources_;
    r.CloseSkinArchive();
    r.colors.clear();
    r.RemoveAllFonts();
    r.default_text_color = L"textdefaultcolor";
    r.default_disabled_text_color = L"textdefaultdisablecolor";
    r.create_control_callback = nullptr;
    r.window_attribute_handler = nullptr;
    r.SetResourceRoot(L"resources\\themes\\default\\");
    resources_.ClearClasses();
  }
  GlobalResources resources_;
};

TEST_F(SkinBuilderTest, ElementTableMakesItsControlsAndReportsTheRest) {
  enum Kind { kControl, kBox, kList, kCallback };
  struct {
    const wchar_t* element;
    Kind kind;
  } cases[] = {
      {L"Control", kControl}, {L"Box", kBox}, {L"HBox", kBox}, {L"VBox", kBox},
      {L"TileBox", kBox}, {L"ListBox", kList}, {L"HListBox", kList}, {L"VListBox", kList},
      {L"TileListBox", kList}, {L"ListContainerElement", kBox},
      {L"Label", kControl}, {L"Button", kControl}, {L"CheckBox", kControl}, {L"Option", kControl},
      {L"LabelBox", kBox}, {L"ButtonBox", kBox}, {L"CheckBoxBox", kBox},
      {L"OptionBox", kBox}, {L"ChildBox", kBox}, {L"TabBox", kBox},
      {L"HTabBox", kBox}, {L"VTabBox", kBox}, {L"VirtualListBox", kList},
      {L"TreeView", kList}, {L"TreeNode", kBox}, {L"ScrollBar", kControl},
      {L"Progress", kControl}, {L"CircleProgress", kControl}, {L"Slider", kControl},
      {L"Combo", kBox}, {L"RichEdit", kBox},
      // Names compare exactly; others go to the callbacks.
      {L"vbox", kCallback}, {L"CefControl", kCallback},
  };
  // Each element is built as the only child of a Window, with name x. The callback records every
  // name it is asked for and makes a control only for CefControl.
  for (const auto& c : cases) {
    std::vector<std::wstring> asked;
    auto callback = [&asked](const std::wstring& name) -> std::unique_ptr<Control> {
      asked.push_back(name);
      return name == L"CefControl" ? std::make_unique<Control>() : nullptr;
    };
    SkinBuilder builder(resources_);
    auto built = Build(builder, L"<Window><" + std::wstring(c.element) + L" name=\"x\"/></Window>",
                       nullptr, callback);
    switch (c.kind) {
      case kControl:
        ASSERT_TRUE(built) << c.element;
        EXPECT_FALSE(AsBox(built.get())) << c.element;
        break;
      case kBox:
        EXPECT_TRUE(AsBox(built.get())) << c.element;
        break;
      case kList:
        EXPECT_TRUE(dynamic_cast<ui::ListBox*>(built.get())) << c.element;
        break;
      case kCallback:
        // The callback is asked exactly once, and only for names the builder does not know. A null
        // result is recorded as an unknown element.
        EXPECT_EQ(std::vector<std::wstring>{c.element}, asked);
        if (c.element == std::wstring(L"CefControl")) {
          EXPECT_TRUE(built);
        } else {
          EXPECT_FALSE(built) << c.element;
          EXPECT_TRUE(HasProblem(builder, L"Unknown element: " + std::wstring(c.element)));
        }
        break;
    }
    // The name attribute is applied to controls made by the callback as well.
    if (built) {
      EXPECT_EQ(L"x", built->GetName()) << c.element;
    }
  }
}

TEST_F(SkinBuilderTest, TreeOfChildrenAndWhatStopsIt) {
  SkinBuilder builder(resources_);
  // MenuItem is unknown, so it and its child are skipped. Image and Font inside the HBox add no
  // items. Only the first top-level element, the VBox, is built; second_top is not.
  auto root = Build(builder,
                    L"<Window><VBox name=\"root\">"
                    L"<Control name=\"a\"><Control name=\"inside_control\"/></Control>"
                    L"<MenuItem name=\"skipped\"><Control name=\"skipped_child\"/></MenuItem>"
                    L"<HBox name=\"b\"><Control name=\"b1\"/><Image/><Font/></HBox>"
                    L"</VBox><Control name=\"second_top\"/></Window>");
  ASSERT_TRUE(root);
  EXPECT_EQ(L"root", root->GetName());
  // The control inside a control is not kept; the outer one is.
  EXPECT_EQ((std::vector<std::wstring>{L"a", L"b"}), ChildNames(root.get()));
  // b holds only b1.
  EXPECT_EQ(std::vector<std::wstring>{L"b1"}, ChildNames(AsBox(root.get())->GetItemAt(1)));
  EXPECT_TRUE(HasProblem(builder, L"Unknown element: MenuItem"));

  // Built again from the same document: a fresh tree.
  std::unique_ptr<Control> again(builder.BuildFromDocument(nullptr, nullptr));
  // BuildFromDocument reused the document already loaded in the builder, with no callback and no
  // window.
  ASSERT_TRUE(again);
  EXPECT_NE(root.get(), again.get());
  EXPECT_EQ(2u, ChildNames(again.get()).size());
}

// A TreeNode written inside a TreeNode hangs under that node: listed after
// it, indented by its depth, hidden with it and removed with it. As a
// control it is the tree view's item, laid out and drawn by the list; the
// node's other children are its own content.
TEST_F(SkinBuilderTest, TreeNodesNestedInMarkupHangUnderTheirNode) {
  SkinBuilder builder(resources_);
  // An indent of 10 and a height of 20 per node give the margins and positions checked below.
  auto root = Build(builder,
                    L"<Window><TreeView name=\"tree\" indent=\"10\">"
                    L"<TreeNode name=\"a\" height=\"20\"><Control name=\"a_icon\"/>"
                    L"<TreeNode name=\"a1\" height=\"20\"><TreeNode name=\"a11\" height=\"20\"/>"
                    L"</TreeNode><TreeNode name=\"a2\" height=\"20\"/></TreeNode>"
                    L"<TreeNode name=\"b\" height=\"20\"/>"
                    L"</TreeView></Window>");
  auto* tree = dynamic_cast<ui::TreeView*>(root.get());
  ASSERT_NE(nullptr, tree);
  // The nodes are flattened into the tree's item list depth first, so a11 comes before a2.
  EXPECT_EQ((std::vector<std::wstring>{L"a", L"a1", L"a11", L"a2", L"b"}), ChildNames(tree));
  auto node = [&](const wchar_t* name) {
    for (int i = 0; i < tree->GetCount(); ++i) {
      if (tree->GetItemAt(i)->GetName() == name)
        return dynamic_cast<ui::TreeNode*>(tree->GetItemAt(i));
    }
    return static_cast<ui::TreeNode*>(nullptr);
  };
  ui::TreeNode* a = node(L"a");
  ASSERT_TRUE(a && node(L"a1") && node(L"a11") && node(L"a2") && node(L"b"));
  struct Case {
    const wchar_t* name;
    ui::TreeNode* parent;
    int depth;
  } cases[] = {{L"a", nullptr, 0}, {L"a1", a, 1}, {L"a11", node(L"a1"), 2}, {L"a2", a, 1},
               {L"b", nullptr, 0}};
  // Checks each node's parent node and depth, and that its left margin is the indent times the
  // depth. The tree view, not the parent node, is the parent control of every node.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::TreeNode* n = node(c.name);
    EXPECT_EQ(c.parent, n->GetParentNode());
    EXPECT_EQ(c.depth, n->GetDepth());
    EXPECT_EQ(10 * c.depth, n->GetMargin().left);
    EXPECT_EQ(tree, n->GetParent());
    EXPECT_EQ(tree, n->GetTreeView());
  }
  EXPECT_EQ((std::vector<ui::TreeNode*>{node(L"a1"), node(L"a2")}), a->GetChildNodes());
  EXPECT_EQ((std::vector<ui::TreeNode*>{a, node(L"b")}), tree->GetRootNode()->GetChildNodes());
  // a's own box holds only its non-node child, a_icon.
  EXPECT_EQ(std::vector<std::wstring>{L"a_icon"}, ChildNames(a));

  tree->SetPos(ui::UiRect{0, 0, 100, 200});
  // Five rows of 20 pixels: b is the fifth, so its top is 4 x 20 = 80.
  EXPECT_EQ(80, node(L"b")->GetPos().top);
  a->SetExpand(false);
  for (const wchar_t* hidden : {L"a1", L"a11", L"a2"}) EXPECT_FALSE(node(hidden)->IsVisible());
  // Laid out again with a different rect after a is collapsed, b moves up to 20, right under a.
  tree->SetPos(ui::UiRect{0, 0, 100, 201});
  EXPECT_EQ(20, node(L"b")->GetPos().top);

  // Removing a1 takes a11 with it out of the list.
  EXPECT_TRUE(a->RemoveChildNode(node(L"a1")));
  EXPECT_EQ((std::vector<std::wstring>{L"a", L"a2", L"b"}), ChildNames(tree));
  // Removing a from the tree also removes a2, and the root node keeps only b.
  EXPECT_TRUE(tree->Remove(a));
  EXPECT_EQ(std::vector<std::wstring>{L"b"}, ChildNames(tree));
  EXPECT_EQ((std::vector<ui::TreeNode*>{node(L"b")}), tree->GetRootNode()->GetChildNodes());
}

// Nodes nested in a node that never reaches a tree stay linked to it, not
// in its box, and are freed with it.
TEST_F(SkinBuilderTest, NestedTreeNodesOutsideATreeStayLinkedToTheirNode) {
  SkinBuilder builder(resources_);
  auto root = Build(builder,
                    L"<Window><TreeNode name=\"a\"><TreeNode name=\"a1\"><TreeNode name=\"a11\"/>"
                    L"</TreeNode></TreeNode></Window>");
  // Built without a TreeView, a becomes the root. a1 is reachable only through GetChildNodes, and
  // a's box stays empty.
  auto* a = dynamic_cast<ui::TreeNode*>(root.get());
  ASSERT_NE(nullptr, a);
  ASSERT_EQ(1u, a->GetChildNodes().size());
  EXPECT_EQ(a, a->GetChildNodes()[0]->GetParentNode());
  EXPECT_EQ(0, a->GetCount());
}

TEST_F(SkinBuilderTest, NothingToBuild) {
  // A declaration alone, a Window holding only resource elements, and markup that fails to load
  // all give null.
  const wchar_t* cases[] = {
      L"<?xml version=\"1.0\"?><!-- nothing -->",
      L"<Window><Font name=\"f\"/><TextColor name=\"c\" value=\"#ff000000\"/><Class name=\"k\"/>"
      L"<Image/></Window>",
      L"<Window><Label",  // broken
  };
  for (const wchar_t* markup : cases) {
    SkinBuilder builder(resources_);
    EXPECT_FALSE(Build(builder, markup)) << markup;
  }
  SkinBuilder builder(resources_);
  // A string that is not markup is taken as a file path. The problem joins that path with the load
  // status message.
  EXPECT_FALSE(builder.BuildFromMarkup(L"no/such/file.xml", nullptr, nullptr));
  EXPECT_TRUE(HasProblem(builder, L"Cannot load no/such/file.xml: Error opening file"));
}

TEST_F(SkinBuilderTest, GlobalRootFillsTheTablesOnlyWithAWindow) {
  // Some fonts, colors and classes here lack a name or id, or have an empty value; the asserts
  // below show they are skipped.
  const std::wstring global =
      L"<Global defaultfontcolor=\"dark\" disabledfontcolor=\"grey\" linkfontcolor=\"blue\">"
      L"<Font id=\"f1\" name=\"DejaVu Sans\" size=\"14\" bold=\"true\" italic=\"True\"/>"
      L"<Font id=\"nameless\" size=\"10\"/>"
      L"<Font name=\"DejaVu Serif\" underline=\"true\" default=\"true\"/>"
      L"<TextColor name=\"x\" value=\"#80000000\"/><TextColor value=\"#ff000000\"/>"
      L"<TextColor name=\"empty\" value=\"\"/>"
      L"<Class name=\"c\" _value=\"0\" height=\"3\"/>"
      L"<Class name=\"raw_first\" value=\"a=&quot;1&quot;\" height=\"3\"/>"
      L"<Class name=\"raw_after\" height=\"3\" value=\"a=&quot;1&quot;\"/>"
      L"<Class value=\"nameless\"/>"
      L"</Global>";
  GlobalResources& resources = resources_;
  ui::GlobalResources& classes = resources_;
  {
    SkinBuilder builder(resources_);
    // Without a window nothing from Global reaches the resources, and a Global root never yields a
    // control.
    EXPECT_FALSE(Build(builder, global));
    EXPECT_EQ(0u, resources.GetFontCount());
    EXPECT_TRUE(resources.colors.empty());
    EXPECT_EQ(L"", classes.GetClassAttributes(L"c"));
  }
  ui::Window window;
  SkinBuilder builder(resources_);
  EXPECT_FALSE(Build(builder, global, &window));
  EXPECT_EQ(L"dark", resources.default_text_color);
  EXPECT_EQ(L"grey", resources.default_disabled_text_color);

  // Two fonts: the one with an id but no name is skipped.
  ASSERT_EQ(2u, resources.GetFontCount());
  const ui::FontRecord* f1 = resources.GetFont(L"f1");
  ASSERT_TRUE(f1);
  EXPECT_EQ(L"DejaVu Sans", f1->face);
  EXPECT_EQ(14, f1->size);
  EXPECT_TRUE(f1->bold);
  EXPECT_FALSE(f1->italic);  // only the exact "true"
  // The third font has no id, so it is keyed by the number of fonts already stored, 1. With no
  // size given, it gets 12.
  const ui::FontRecord* f2 = resources.GetFont(L"1");  // no id: the number of fonts before it
  ASSERT_TRUE(f2);
  EXPECT_EQ(12, f2->size);
  EXPECT_TRUE(f2->underline);
  EXPECT_EQ(f2, resources.GetFont(L""));  // the default font

  // Only x is kept; the color without a name and the one with an empty value are skipped.
  EXPECT_EQ(1u, resources.colors.size());
  EXPECT_EQ(0x80000000u, resources.colors[L"x"]);

  // A leading underscore is stripped from a class attribute's name. An attribute named value is
  // inserted as its decoded raw text, and when it follows another attribute it is appended with no
  // space.
  EXPECT_EQ(L"value=\"0\" height=\"3\"", classes.GetClassAttributes(L"c"));
  EXPECT_EQ(L"a=\"1\" height=\"3\"", classes.GetClassAttributes(L"raw_first"));
  EXPECT_EQ(L"height=\"3\"a=\"1\"", classes.GetClassAttributes(L"raw_after"));
}

TEST_F(SkinBuilderTest, WindowRootSettingsNeedTheNativeWindow) {
  std::vector<std::wstring> applied;
  // The handler records each window attribute it is given, as name=value.
  resources_.window_attribute_handler =
      [&applied](ui::Window*, const std::wstring& name, const std::wstring& value) {
        applied.push_back(name + L"=" + value);
      };
  const std::wstring markup =
      L"<Window shadowattached=\"false\" size=\"504\" unknown=\"1\" caption=\"0,0,0,32\" "
      L"textid=\"STRING_TITLE\"><Class name=\"panel\" bkcolor=\"white\"/><Font name=\"f\"/>"
      L"<Control name=\"root\"/></Window>";

  ui::Window without_handle;
  SkinBuilder first(resources_);
  // With no native handle, the handler is not called and fonts are not recorded, yet classes still
  // go into the window.
  auto root = Build(first, markup, &without_handle);
  EXPECT_TRUE(root);
  EXPECT_TRUE(applied.empty());
  EXPECT_EQ(L"bkcolor=\"white\"", without_handle.GetClassAttributes(L"panel"));
  EXPECT_EQ(0u, resources_.GetFontCount());

  ui::Window with_handle;
  // With a handle set, the known attributes reach the handler in markup order and unknown is left
  // out. The handle is cleared right after the build.
  with_handle.SetHWND(GetDesktopWindow());
  SkinBuilder second(resources_);
  root = Build(second, markup, &with_handle);
  with_handle.SetHWND(nullptr);
  EXPECT_EQ((std::vector<std::wstring>{L"shadowattached=false", L"size=504",
                                       L"caption=0,0,0,32", L"textid=STRING_TITLE"}),
            applied);
}

TEST_F(SkinBuilderTest, FillsAGivenBox) {
  ui::Window window;
  Box box;
  SkinBuilder builder(resources_);
  // A box passed as the last argument is filled by the builder. The first top-level element's name
  // and children go into it, the result is the box itself, and the box stays owned by the test.
  Control* result = builder.BuildFromMarkup(
      L"<Window><Class name=\"k\"/><HBox name=\"filled\"><Control name=\"c1\"/>"
      L"<Control name=\"c2\"/></HBox><Control name=\"ignored\"/></Window>",
      nullptr, &window, nullptr, &box);
  EXPECT_EQ(&box, result);
  EXPECT_EQ(L"filled", box.GetName());
  EXPECT_EQ((std::vector<std::wstring>{L"c1", L"c2"}), ChildNames(&box));
}

class IncludeTest : public SkinBuilderTest {
 protected:
  // Points the resource root at a temporary folder and writes the part files. These are row.xml,
  // one file that includes itself, and a pair a and b that include each other, with b naming A.xml
  // with different case and separator.
  void SetUp() override {
    SkinBuilderTest::SetUp();
    resources_.SetResourceRoot(folder_.path() + L"\\");
    CreateDirectoryW(folder_.Join(L"parts").c_str(), nullptr);
    Write(L"parts\\row.xml", "<Window><Control name=\"row\"/></Window>");
    Write(L"parts\\self.xml", "<Window><Control name=\"s\"/><Include source=\"parts/self.xml\"/></Window>");
    Write(L"parts\\a.xml", "<Window><Control name=\"a\"/><Include source=\"parts\\b.xml\"/></Window>");
    Write(L"parts\\b.xml", "<Window><Control name=\"b\"/><Include source=\"Parts/A.xml\"/></Window>");
  }
  void Write(const std::wstring& name, const std::string& text) {
    ASSERT_TRUE(testing_support::WriteFileBytes(folder_.Join(name), text));
  }
  // Builds a VBox around inside and returns its item names, or <null> when nothing was built.
  std::vector<std::wstring> BuildVBox(const std::wstring& inside, SkinBuilder* builder) {
    auto root = Build(*builder, L"<Window><VBox>" + inside + L"</VBox></Window>");
    return root ? ChildNames(root.get()) : std::vector<std::wstring>{L"<null>"};
  }
  testing_support::TempFolder folder_;
};

TEST_F(IncludeTest, CountsAndSources) {
  // The default count is 1, while zero, a negative count or a missing source add nothing. A self
  // include is built once before it is refused. The a/b cycle is caught even though b spells the
  // path differently. Paths climbing out of the root, drive paths and network paths are refused.
  struct {
    std::wstring inside;
    std::vector<std::wstring> children;
    const wchar_t* problem;
  } cases[] = {
      {L"<Include source=\"parts/row.xml\" count=\"3\"/>", {L"row", L"row", L"row"}, nullptr},
      {L"<Control name=\"x\"/><Include source=\"parts\\row.xml\"/>", {L"x", L"row"}, nullptr},
      {L"<Include source=\"parts/row.xml\" count=\"0\"/>", {}, nullptr},
      {L"<Include source=\"parts/row.xml\" count=\"-2\"/>", {}, nullptr},
      {L"<Include count=\"2\"/>", {}, nullptr},
      {L"<Include source=\"parts/missing.xml\"/>", {}, L"Cannot load parts/missing.xml"},
      {L"<Include source=\"parts/self.xml\"/>", {L"s"}, L"includes itself: parts/self.xml"},
      {L"<Include source=\"parts/a.xml\"/>", {L"a", L"b"}, L"includes itself: Parts/A.xml"},
      {L"<Include source=\"../outside.xml\"/>", {}, L"outside the skin"},
      {L"<Include source=\"parts/../../outside.xml\"/>", {}, L"outside the skin"},
      {L"<Include source=\"C:\\windows\\win.ini\"/>", {}, L"outside the skin"},
      {L"<Include source=\"\\\\server\\share\\x.xml\"/>", {}, L"outside the skin"},
  };
  for (const auto& c : cases) {
    SkinBuilder builder(resources_);
    // The children are compared in full even when a problem is expected.
    EXPECT_EQ(c.children, BuildVBox(c.inside, &builder)) << c.inside;
    if (c.problem) {
      EXPECT_TRUE(HasProblem(builder, c.problem)) << c.inside;
    }
  }
}

TEST_F(IncludeTest, RepeatsAndDepthAreCapped) {
  SkinBuilder builder(resources_);
  // A million repeats are cut down to kMaxIncludeRepeat rows.
  EXPECT_EQ(static_cast<size_t>(SkinBuilder::kMaxIncludeRepeat),
            BuildVBox(L"<Include source=\"parts/row.xml\" count=\"1000000\"/>", &builder).size());
  EXPECT_TRUE(HasProblem(builder, L"Include repeated only"));

  // A chain of distinct files deeper than the cap.
  for (int i = 0; i < SkinBuilder::kMaxIncludeDepth + 5; ++i) {
    // Each chain file holds one control and includes the next; kMaxIncludeDepth + 5 files are
    // written in all.
    Write(L"parts\\chain" + std::to_wstring(i) + L".xml",
          "<Window><Control name=\"c" + std::to_string(i) + "\"/><Include source=\"parts/chain" +
              std::to_string(i + 1) + ".xml\"/></Window>");
  }
  SkinBuilder deep(resources_);
  const auto names = BuildVBox(L"<Include source=\"parts/chain0.xml\"/>", &deep);
  // Exactly kMaxIncludeDepth chain files add their control before the depth cap stops the rest.
  EXPECT_EQ(static_cast<size_t>(SkinBuilder::kMaxIncludeDepth), names.size());
  EXPECT_TRUE(HasProblem(deep, L"nested too deeply"));
}

TEST_F(IncludeTest, RepeatsThroughLevelsAreCappedInAll) {
  // 100 x 100 x 100 rows without a cap in all.
  Write(L"parts\\fan2.xml", "<Window><Include source=\"parts/row.xml\" count=\"100\"/></Window>");
  // fan1 repeats fan2 100 times and fan2 repeats row 100 times, so the outer 100 would give
  // 1,000,000 rows.
  Write(L"parts\\fan1.xml", "<Window><Include source=\"parts/fan2.xml\" count=\"100\"/></Window>");
  SkinBuilder builder(resources_);
  const auto names = BuildVBox(L"<Include source=\"parts/fan1.xml\" count=\"100\"/>", &builder);
  // Some rows are built before the cap on builds stops every further include.
  EXPECT_LT(names.size(), static_cast<size_t>(SkinBuilder::kMaxIncludeBuilds));
  EXPECT_GT(names.size(), 0u);
  EXPECT_TRUE(HasProblem(builder, L"Includes stopped after"));
}

TEST_F(IncludeTest, ControlsOfOneBuildAreCappedInAll) {
  // 500 controls included 100 times, twice over: 100,000 without a cap.
  std::string many = "<Window>";
  // many.xml holds 500 unnamed controls.
  for (int i = 0; i < 500; ++i) many += "<Control/>";
  Write(L"parts\\many.xml", many + "</Window>");
  SkinBuilder builder(resources_);
  const auto names = BuildVBox(L"<Include source=\"parts/many.xml\" count=\"100\"/>"
                               L"<Include source=\"parts/many.xml\" count=\"100\"/>",
                               &builder);
  // The VBox itself is one of them.
  EXPECT_EQ(static_cast<size_t>(SkinBuilder::kMaxControls - 1), names.size());
  // The problem text gives the cap as 10000.
  EXPECT_TRUE(HasProblem(builder, L"Controls stopped after 10000"));

  // Elements nobody makes count as well, and are named once.
  std::wstring unknown;
  // 20,000 unknown X elements: none is built, yet each counts toward the control cap.
  for (int i = 0; i < 20000; ++i) unknown += L"<X/>";
  SkinBuilder unknowns(resources_);
  EXPECT_EQ(0u, BuildVBox(unknown, &unknowns).size());
  EXPECT_TRUE(HasProblem(unknowns, L"Controls stopped after 10000"));
  // Exactly two problems: the unknown element and the cap message.
  EXPECT_EQ(2u, unknowns.GetProblems().size());

  // The count starts again with the next outermost build.
  SkinBuilder again(resources_);
  // A fresh builder gives all 500 rows and records no problem.
  EXPECT_EQ(500u, BuildVBox(L"<Include source=\"parts/many.xml\"/>", &again).size());
  EXPECT_TRUE(again.GetProblems().empty());
}

TEST_F(IncludeTest, NestingCountsAcrossIncludes) {
  auto nested = [](int levels, const std::string& inside) {
    std::string text = "<Window>";
    for (int i = 0; i < levels; ++i) text += "<Box>";
    text += inside;
    for (int i = 0; i < levels; ++i) text += "</Box>";
    return text + "</Window>";
  };
  // Each file nests half Box levels, a little over half of kMaxDepth. Each file therefore loads on
  // its own, but the three together go past kMaxDepth by about half again.
  const int half = ui::MarkupDocument::kMaxDepth / 2 + 10;
  Write(L"parts\\deep3.xml", nested(half, "<Control name=\"bottom\"/>"));
  Write(L"parts\\deep2.xml", nested(half, "<Include source=\"parts/deep3.xml\"/>"));
  Write(L"parts\\deep1.xml", nested(half, "<Include source=\"parts/deep2.xml\"/>"));
  SkinBuilder builder(resources_);
  // Built from a file path, not from markup.
  std::unique_ptr<Control> root(builder.BuildFromMarkup(L"parts/deep1.xml", nullptr, nullptr));
  ASSERT_TRUE(root);
  EXPECT_TRUE(HasProblem(builder, L"nested too deeply"));
  int depth = 0;
  // Follows first items down while they are boxes, counting the levels, to show the built tree
  // stays within kMaxDepth.
  for (Control* c = root.get(); AsBox(c) && AsBox(c)->GetCount() > 0; c = AsBox(c)->GetItemAt(0)) {
    ++depth;
  }
  EXPECT_LE(depth, ui::MarkupDocument::kMaxDepth);
}

TEST_F(SkinBuilderTest, ArchiveRoadWithIncludesAndByteOrderMark) {
  // Switches resources_ to the shared test zip.
  skin_test::UseSkinZip(resources_);
  ui::Window window;
  SkinBuilder builder(resources_);
  std::unique_ptr<Control> root(builder.BuildFromMarkup(L"main/main.xml", nullptr, &window));
  ASSERT_TRUE(root) << (builder.GetProblems().empty() ? L"" : builder.GetProblems()[0]);
  // VBox: caption_bar, two included rows, content.
  ASSERT_EQ(4u, ChildNames(root.get()).size());
  EXPECT_EQ(L"caption_bar", ChildNames(root.get())[0]);
  EXPECT_EQ(L"content", ChildNames(root.get())[3]);
  // Class attributes read from the archive keep their order, separated by a space.
  EXPECT_EQ(L"bkcolor=\"white\" padding=\"4,4,4,4\"", window.GetClassAttributes(L"panel"));

  SkinBuilder bom(resources_);
  // bom.xml begins with a byte order mark, which must not keep its root from being read.
  std::unique_ptr<Control> bom_root(bom.BuildFromMarkup(L"main/bom.xml", nullptr, &window));
  ASSERT_TRUE(bom_root) << (bom.GetProblems().empty() ? L"" : bom.GetProblems()[0]);
  EXPECT_EQ(L"bom", bom_root->GetName());

  SkinBuilder global(resources_);
  // global.xml builds no control but fills the fonts, the link color and the classes.
  EXPECT_FALSE(global.BuildFromMarkup(L"global.xml", nullptr, &window));
  EXPECT_EQ(3u, resources_.GetFontCount());
  EXPECT_EQ(0xFF1E90FFu, resources_.colors[L"link"]);
  EXPECT_EQ(L"value=\"0\" height=\"3\"",
            resources_.GetClassAttributes(L"progress_init"));
}

TEST(EventTypeFromNameTest, NamesAndUnknowns) {
  EXPECT_EQ(ui::kEventMouseEnter, ui::EventTypeFromName(L"mouseenter"));
  EXPECT_EQ(ui::kEventValueChange, ui::EventTypeFromName(L"valuechange"));
  EXPECT_EQ(ui::kEventAll, ui::EventTypeFromName(L"all"));
  // Names match exactly and only in lower case; click and textchange have no markup name.
  for (const wchar_t* name : {L"click", L"MouseEnter", L"", L"textchange"}) {
    EXPECT_EQ(ui::kEventUnknown, ui::EventTypeFromName(name)) << name;
  }
}

TEST_F(SkinBuilderTest, MarkupEventsApplyAttributesToReceivers) {
  ui::Window window;
  SkinBuilder builder(resources_);
  // Event elements bind to the element holding them. The type list is split on spaces, even
  // doubled ones, and so is the receiver list. A plain name reached far outside the holder, while
  // ./ limits the search to inside it.
  std::unique_ptr<Control> built = builder.BuildFromMarkup(
      L"<Window><VBox name=\"root\">"
      L"<Event type=\"buttondown\" receiver=\"nobody\" applyattribute=\"visible=&quot;false&quot;\"/>"
      L"<HBox name=\"hot\">"
      L"<Event type=\"mouseenter  mouseleave\" receiver=\"far ./near\" "
      L"applyattribute=\"visible=&quot;false&quot;\"/>"
      L"<Event type=\"click\" receiver=\"far\" applyattribute=\"name=&quot;clicked&quot;\"/>"
      L"<Control name=\"near\"/></HBox>"
      L"<Control name=\"far\"/><Control name=\"near\"/>"
      L"</VBox><Event type=\"all\" receiver=\"far\"/></Window>",
      nullptr, &window);
  ASSERT_TRUE(built);
  Control* root = built.get();
  // The window takes ownership of the tree; root and the pointers below are borrowed.
  window.SetRoot(std::move(built));
  Box* vbox = AsBox(root);
  Box* hot = AsBox(vbox->GetItemAt(0));
  Control* inner_near = hot->GetItemAt(0);
  Control* far_control = vbox->GetItemAt(1);
  Control* outer_near = vbox->GetItemAt(2);

  vbox->SendEventArgs(ui::kEventButtonDown);  // a receiver that does not exist
  hot->SendEventArgs(ui::kEventClick);  // "click" is no markup name: bound to type 4
  EXPECT_EQ(L"far", far_control->GetName());
  EXPECT_TRUE(far_control->IsVisible());

  hot->SendEventArgs(ui::kEventMouseEnter);
  EXPECT_FALSE(far_control->IsVisible());
  EXPECT_FALSE(inner_near->IsVisible());
  EXPECT_TRUE(outer_near->IsVisible());  // "./" looks only inside the holder

  // Shown again so the leave event can be seen hiding them.
  far_control->SetVisible(true);
  inner_near->SetVisible(true);
  hot->SendEventArgs(ui::kEventMouseLeave);
  EXPECT_FALSE(far_control->IsVisible());
  EXPECT_FALSE(inner_near->IsVisible());

  // Sending kEventUnknown fires the click binding, which renames far.
  hot->SendEventArgs(ui::kEventUnknown);
  EXPECT_EQ(L"clicked", far_control->GetName());
}

TEST_F(SkinBuilderTest, MutatedSkinsBuildOrFail) {
  skin_test::UseSkinZip(resources_);
  std::string skin;
  ASSERT_TRUE(resources_.ReadResourceBytes(
      resources_.GetResourceRoot() + L"main/main.xml", &skin));
  // A fixed seed makes the 1500 mutations the same on every run.
  std::mt19937 random(99);
  ui::Window window;
  for (int i = 0; i < 1500; ++i) {
    std::string mutated = skin;
    // One to three edits per run. Each either erases up to 23 characters or overwrites one with
    // one of 11 characters that matter to markup.
    for (int edits = 1 + random() % 3; edits > 0 && !mutated.empty(); --edits) {
      const size_t at = random() % mutated.size();
      if (random() % 3 == 0) {
        mutated.erase(at, random() % 24);
      } else {
        mutated[at] = "<>/=\" aZ&;\n"[random() % 11];
      }
    }
    SkinBuilder builder(resources_);
    // Loaded straight into the builder's document. A successful load is built with its result
    // ignored, and a failed one must give a message.
    const base::Status loaded = builder.document().LoadUtf8(mutated.data(), mutated.size());
    if (loaded.ok()) {
      std::unique_ptr<Control> root(builder.BuildFromDocument(nullptr, &window));
    } else {
      EXPECT_FALSE(loaded.message().empty());
    }
  }
}

}  // namespace
