/*
 * Turns a loaded skin markup document into controls. Load reads markup text, an archive entry or a
 * disk file into the document. BuildTree applies the root's Global or Window settings, then
 * ParseInto walks the child elements, making each one through the kElements table or the
 * create-control callbacks and placing it under its parent box. Include elements recurse through a
 * second SkinBuilder that shares the same resources, and NestedLoad lets loads outside a walk join
 * the same accounting. The file-scope counters and the include stack are shared by every builder;
 * EnterBuild resets the counts only when the outermost build begins, so all nested work draws on
 * one budget.
 */
#include "ui/skin/skin_builder.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <utility>

#include "base/util/text_convert.h"
#include "ui/controls/box_kinds.h"
#include "ui/controls/check_box.h"
#include "ui/controls/child_box.h"
#include "ui/controls/combo.h"
#include "ui/controls/label.h"
#include "ui/controls/list_box.h"
#include "ui/controls/progress.h"
#include "ui/controls/rich_edit.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/slider.h"
#include "ui/controls/tab_box.h"
#include "ui/controls/tree_view.h"
#include "ui/controls/virtual_list_box.h"
#include "ui/core/box.h"
#include "ui/core/control.h"
#include "ui/core/event_args.h"
#include "ui/skin/global_resources.h"
#include "ui/core/window.h"
#include "ui/layout/layout.h"
#include "ui/layout/linear_layout.h"
#include "ui/layout/tile_layout.h"
#include "ui/util/skin_text.h"

namespace ui {

namespace {

using MakeFunction = std::unique_ptr<Control> (*)();

// Instantiated once per element kind, so each table entry can hold a plain function pointer with
// the shared MakeFunction signature.
template <typename T>
std::unique_ptr<Control> Make() {
  return std::make_unique<T>();
}

// A list box with the layout L.
template <typename L>
std::unique_ptr<Control> MakeList() {
  // Each call hands a freshly allocated layout of type L to the ListBox constructor, so HListBox,
  // VListBox and TileListBox differ only in that layout.
  return std::make_unique<ListBox>(new L());
}

// The element table. A null maker stands for a control whose class is not
// built yet: such elements are reported unknown until it is.
const struct {
  const wchar_t* name;
  MakeFunction make;
} kElements[] = {
    {L"Control", &Make<Control>},
    {L"Label", &Make<Label>},
    {L"Button", &Make<Button>},
    {L"CheckBox", &Make<CheckBox>},
    {L"Option", &Make<Option>},
    {L"Box", &Make<Box>},
    {L"HBox", &Make<HBox>},
    {L"VBox", &Make<VBox>},
    {L"TileBox", &Make<TileBox>},
    {L"LabelBox", &Make<LabelBox>},
    {L"ButtonBox", &Make<ButtonBox>},
    {L"CheckBoxBox", &Make<CheckBoxBox>},
    {L"OptionBox", &Make<OptionBox>},
    {L"ChildBox", &Make<ChildBox>},
    {L"TabBox", &Make<TabBox>},
    {L"HTabBox", &Make<HTabBox>},
    {L"VTabBox", &Make<VTabBox>},
    {L"ListBox", &MakeList<Layout>},
    {L"HListBox", &MakeList<HLayout>},
    {L"VListBox", &MakeList<VLayout>},
    {L"TileListBox", &MakeList<TileLayout>},
    {L"VirtualListBox", &Make<VirtualListBox>},
    {L"ListContainerElement", &Make<ListContainerElement>},
    {L"TreeView", &Make<TreeView>},
    {L"TreeNode", &Make<TreeNode>},
    {L"ScrollBar", &Make<ScrollBar>},
    {L"Progress", &Make<Progress>},
    {L"CircleProgress", &Make<CircleProgress>},
    {L"Slider", &Make<Slider>},
    {L"Combo", &Make<Combo>},
    {L"RichEdit", &Make<RichEdit>},
};

// Maps the space-separated words of an Event element's type attribute to event type constants; it
// is scanned linearly and the first match wins.
const struct {
  const wchar_t* name;
  int type;
} kEventNames[] = {
    {L"all", kEventAll},
    {L"keydown", kEventKeyDown},
    {L"keyup", kEventKeyUp},
    {L"char", kEventChar},
    {L"syskey", kEventSysKey},
    {L"mousemove", kEventMouseMove},
    {L"mouseenter", kEventMouseEnter},
    {L"mouseleave", kEventMouseLeave},
    {L"mousehover", kEventMouseHover},
    {L"buttondown", kEventButtonDown},
    {L"buttonup", kEventButtonUp},
    {L"rbuttondown", kEventRButtonDown},
    {L"doubleclick", kEventDoubleClick},
    {L"menu", kEventMenu},
    {L"scrollwheel", kEventScrollWheel},
    {L"setfocus", kEventSetFocus},
    {L"killfocus", kEventKillFocus},
    {L"windowclose", kEventWindowClose},
    {L"setcursor", kEventSetCursor},
    {L"select", kEventSelect},
    {L"unselect", kEventUnselect},
    {L"return", kEventReturn},
    {L"tab", kEventTab},
    {L"scrollchange", kEventScrollChange},
    {L"valuechange", kEventValueChange},
};

// Attributes of a "Window" root handed to the native window, in the order
// written.
const wchar_t* const kWindowAttributes[] = {
    L"size",        L"edging",         L"expand",         L"heightpercent", L"sizebox",
    L"caption",     L"textid",         L"roundcorner",    L"mininfo",       L"maxinfo",
    L"shadowattached", L"shadowimage", L"shadowcorner",   L"alphafixcorner", L"custom_shadow",
};

// Include attributes are read up to this many characters.
constexpr size_t kMaxIncludeText = 499;

// Builds running, nested through includes, and the include builds made
// since the outermost one began: repeats multiply through the levels, so
// they are counted in all.
int g_build_depth = 0;
// Compared against kMaxIncludeBuilds by Include and NestedLoad before each build, and never reset
// while g_build_depth stays above zero.
int g_include_builds = 0;
// Elements walked since the outermost build began (controls, and elements
// nobody makes); once the cap is met the rest of every walk is skipped, and
// that is said once.
int g_controls_made = 0;
// Set once the cap is first passed, so the problem is reported once; Include and NestedLoad read
// it to stop further builds.
bool g_controls_capped = false;

// Skin files being built, outermost first: an include already on it would
// loop.
std::vector<std::string>& IncludeStack() {
  // A function-local static, so the stack is shared by every SkinBuilder and NestedLoad rather
  // than held per builder.
  static std::vector<std::string> stack;
  return stack;
}

// Scoped push of a file's key for the length of a build; the destructor pops only if the
// constructor pushed, which keeps pushes and pops paired.
class IncludeStackEntry {
 public:
  // A file already on top (a child box's load holds it while it builds)
  // is not stacked twice.
  explicit IncludeStackEntry(std::string key)
      : active_(!key.empty() && (IncludeStack().empty() || IncludeStack().back() != key)) {
    // An empty key, given for markup text, is never pushed, since it names no file that could
    // recur.
    if (active_) IncludeStack().push_back(std::move(key));
  }
  ~IncludeStackEntry() {
    if (active_) IncludeStack().pop_back();
  }

 private:
  bool active_;
};

// Paths that differ only in ASCII letter case give one key: "Skins/Main.xml" and "skins/main.xml"
// compare equal once both are run through ArchivePath and folded below.
std::string IncludeKey(const GlobalResources& resources, const std::wstring& source) {
  std::string key =
      base::WideToUtf8(GlobalResources::ArchivePath(resources.GetResourceRoot() + source));
  for (char& c : key) {
    // Only ASCII capitals are folded, byte by byte; bytes of multibyte UTF-8 sequences are all
    // 0x80 or above, so they are never in 'A'..'Z' and pass unchanged.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return key;
}

// The first of an outermost build (or nested load) starts the counts.
void EnterBuild() {
  // The post-increment tests the old depth: the outer build takes it from 0 to 1 and resets, while
  // an include's build takes it from 1 to 2 and keeps the running counts.
  if (g_build_depth++ == 0) {
    g_include_builds = 0;
    g_controls_made = 0;
    g_controls_capped = false;
  }
}

// Must pair with each EnterBuild; BuildScope and NestedLoad's destructor call it even on early
// returns.
void LeaveBuild() { --g_build_depth; }

// Why the file `source` (stack key `key`) may not be loaded into what is
// being built; empty when it may.
std::wstring NestedFileRefusal(const std::wstring& source, const std::string& key) {
  // A path from markup must stay under the resource root.
  if (!StaysInsideFolder(source)) return L"outside the skin: " + source;
  // The whole stack is searched, so a cycle through other files (a includes b, b includes a) is
  // caught, not only a direct self-include.
  for (const std::string& open : IncludeStack()) {
    if (open == key) return L"includes itself: " + source;
  }
  // With kMaxIncludeDepth at 16, a seventeenth nested file is refused when sixteen are already
  // open.
  if (IncludeStack().size() >= static_cast<size_t>(SkinBuilder::kMaxIncludeDepth)) {
    return L"nested too deeply: " + source;
  }
  return std::wstring();
}

// These elements feed ApplyGlobalRoot and are never made into controls, so both BuildTree and
// ParseInto step over them.
bool IsResourceElement(const std::wstring& name) {
  return name == L"Image" || name == L"Font" || name == L"Class" || name == L"TextColor";
}

// The match is exact and case-sensitive: "True" or "1" read as false.
bool IsTrue(const wchar_t* value) { return std::wcscmp(value, L"true") == 0; }

// "value" is raw list text; "_value" and any other name become name="value".
std::wstring ClassAttributeList(MarkupNode node, std::wstring* name) {
  // Attributes go in document order: name="btn", value='w="1"', _value="5" yields w="1" value="5"
  // and sets *name to btn; *name is left untouched when there is no name attribute.
  std::wstring list;
  for (int i = 0, n = node.AttributeCount(); i < n; ++i) {
    const std::wstring key = node.AttributeName(i);
    const wchar_t* value = node.AttributeValue(i);
    if (key == L"name") {
      *name = value;
    } else if (key == L"value") {
      list += value;
    } else {
      list += L' ';
      list += key == L"_value" ? L"value" : key;
      list += L"=\"";
      list += value;
      list += L'"';
    }
  }
  // Leading spaces and control characters below 30 are trimmed, so a list that starts with a
  // rewritten attribute loses the space added before it.
  size_t begin = 0;
  while (begin < list.size() && (list[begin] == L' ' || list[begin] < 30)) ++begin;
  return list.substr(begin);
}

// A "Font" element as written; the global resources make the font.
struct FontElement {
  std::wstring id;
  std::wstring face;
  // These defaults are used when the element omits the attribute; a size that does not parse
  // becomes 0 through wcstol.
  int size = 12;
  bool bold = false;
  bool underline = false;
  bool italic = false;
  bool is_default = false;
};

void AddFontElement(MarkupNode node, GlobalResources& resources) {
  FontElement font;
  for (int i = 0, n = node.AttributeCount(); i < n; ++i) {
    const std::wstring key = node.AttributeName(i);
    const wchar_t* value = node.AttributeValue(i);
    if (key == L"id") {
      font.id = value;
    } else if (key == L"name") {
      font.face = value;
    } else if (key == L"size") {
      font.size = static_cast<int>(std::wcstol(value, nullptr, 10));
    } else if (key == L"bold") {
      font.bold = IsTrue(value);
    } else if (key == L"underline") {
      font.underline = IsTrue(value);
    } else if (key == L"italic") {
      font.italic = IsTrue(value);
    } else if (key == L"default") {
      font.is_default = IsTrue(value);
    }
  }
  // A font without a face name is dropped, and no problem line is added.
  if (!font.face.empty()) {
    resources.AddFont(font.id, font.face, font.size, font.bold, font.underline, font.italic,
                      font.is_default);
  }
}

void AddTextColorElement(MarkupNode node, GlobalResources& resources) {
  std::wstring name, value;
  for (int i = 0, n = node.AttributeCount(); i < n; ++i) {
    const std::wstring key = node.AttributeName(i);
    if (key == L"name") name = node.AttributeValue(i);
    if (key == L"value") value = node.AttributeValue(i);
  }
  // An empty value has no colour to give.
  if (name.empty() || value.empty()) return;
  // The first character of value is skipped and the rest is read as hex, so "#FF102030" stores
  // 0xFF102030; a later entry with the same name overwrites the earlier one.
  resources.colors[name] =
      static_cast<uint32_t>(std::wcstoul(value.c_str() + 1, nullptr, 16));
}

}  // namespace

// Linear and case-sensitive over kEventNames.
int EventTypeFromName(const std::wstring& name) {
  for (const auto& event : kEventNames) {
    if (name == event.name) return event.type;
  }
  return kEventUnknown;
}

// Linear search by exact name, where the first matching entry decides; a name outside the table
// gives null, so ParseInto falls through to the callbacks.
std::unique_ptr<Control> SkinBuilder::MakeControl(const std::wstring& name) {
  for (const auto& element : kElements) {
    if (name == element.name) return element.make ? element.make() : nullptr;
  }
  return nullptr;
}

base::Status SkinBuilder::Load(const std::wstring& source) {
  GlobalResources& resources = resources_;
  source_.clear();
  // Text starting with '<' is parsed as markup directly; source_ stays empty, so no include-stack
  // key is taken and problem lines say "markup".
  if (!source.empty() && source[0] == L'<') return document_.LoadText(source.c_str());
  source_ = source;
  std::string bytes;
  const std::wstring path = resources.GetResourceRoot() + source;
  // With an archive, the entry is tried first and bounded by kMaxFileBytes; the disk is tried when
  // the read fails for any reason other than a bad argument.
  if (resources.archive()) {
    if (resources.ReadResourceBytes(path, &bytes, MarkupDocument::kMaxFileBytes)) {
      // Found in the archive: a bad entry fails without trying the disk.
      return document_.LoadUtf8(bytes.data(), bytes.size());
    }
    // Too large to read: refused before anything is inflated.
    if (resources.GetArchiveError() == kArchiveBadArgument) {
      // A length past the limit with no bytes makes the document fail the load itself, so the
      // failure carries the document's message and the disk is not tried.
      return document_.LoadUtf8(nullptr, MarkupDocument::kMaxFileBytes + 1);
    }
  }
  // Reached without an archive, or when the archive read failed for some other reason.
  return document_.LoadFile(source, resources.GetResourceRoot());
}

std::unique_ptr<Control> SkinBuilder::BuildFromMarkup(const std::wstring& source,
                                                      CreateControlCallback callback,
                                                      Window* window) {
  if (!LoadReporting(source)) return nullptr;
  return BuildFromDocument(std::move(callback), window);
}

Control* SkinBuilder::BuildFromMarkup(const std::wstring& source, CreateControlCallback callback,
                                      Window* window, Control* parent, Box* box) {
  if (!LoadReporting(source)) return nullptr;
  return BuildFromDocument(std::move(callback), window, parent, box);
}

bool SkinBuilder::LoadReporting(const std::wstring& source) {
  // A failure is reported under the file path, or under "markup" when text was given, followed by
  // the status message converted from UTF-8.
  const base::Status loaded = Load(source);
  if (loaded.ok()) return true;
  AddProblem(L"Cannot load " + (source_.empty() ? std::wstring(L"markup") : source_) + L": " +
             base::Utf8ToWide(loaded.message()));
  return false;
}

std::unique_ptr<Control> SkinBuilder::BuildFromDocument(CreateControlCallback callback,
                                                        Window* window) {
  // The filling pointer is ignored here; only the owned top-level control is returned.
  Control* placed = nullptr;
  return BuildTree(std::move(callback), window, nullptr, nullptr, &placed);
}

Control* SkinBuilder::BuildFromDocument(CreateControlCallback callback, Window* window,
                                        Control* parent, Box* box) {
  Control* placed = nullptr;
  // Without a parent or box, what was made has no owner and goes now.
  BuildTree(std::move(callback), window, parent, box, &placed);
  return placed;
}

std::unique_ptr<Control> SkinBuilder::BuildTree(CreateControlCallback callback, Window* window,
                                                Control* parent, Box* box, Control** placed) {
  // Stored so that ParseInto, AskCallbacks and Include can use the callback for the rest of this
  // build; an include passes it on to its own builder.
  callback_ = std::move(callback);
  MarkupNode root = document_.GetRoot();
  // An unloaded or empty document builds nothing, and no counts or stack entries are touched.
  if (!root.IsValid()) return nullptr;
  struct BuildScope {
    BuildScope() { EnterBuild(); }
    ~BuildScope() { LeaveBuild(); }
  } build_scope;
  // Holding the file's key while the walk runs makes NestedFileRefusal refuse any include of the
  // same file, at any depth.
  IncludeStackEntry on_stack(source_.empty() ? std::string() : IncludeKey(resources_, source_));

  // Root settings are applied only when a window is given; under a null window, a Global or Window
  // root contributes only its controls.
  if (window) {
    const std::wstring root_name = root.Name();
    if (root_name == L"Global") {
      ApplyGlobalRoot(root);
    } else if (root_name == L"Window") {
      ApplyWindowRoot(root, window);
    }
  }

  MarkupNode first = root.FirstChild();
  while (first.IsValid() && IsResourceElement(first.Name())) first = first.NextSibling();
  if (!first.IsValid()) return nullptr;
  // In the box form, the first element's attributes style the box and that element's children
  // become the box's items; siblings after the first element are not walked.
  if (box) {
    for (int i = 0, n = first.AttributeCount(); i < n; ++i) {
      box->SetAttribute(first.AttributeName(i), first.AttributeValue(i));
    }
    ParseInto(first, box, window, nullptr);
    *placed = box;
    return nullptr;
  }
  std::unique_ptr<Control> top;
  *placed = ParseInto(root, parent, window, &top);
  return top;
}

void SkinBuilder::ApplyGlobalRoot(MarkupNode root) {
  GlobalResources& resources = resources_;
  // Only the two default text colours are read from the root's attributes; they are stored as the
  // written strings.
  for (int i = 0, n = root.AttributeCount(); i < n; ++i) {
    const std::wstring name = root.AttributeName(i);
    if (name == L"disabledfontcolor") {
      resources.default_disabled_text_color = root.AttributeValue(i);
    } else if (name == L"defaultfontcolor") {
      resources.default_text_color = root.AttributeValue(i);
    }
    // "linkfontcolor", "linkhoverfontcolor" and "selectedcolor" have no
    // setting to feed.
  }
  // Unlike BuildTree's walk, every child is looked at here, so Font, TextColor and Class may
  // appear anywhere among the root's children.
  for (MarkupNode child = root.FirstChild(); child.IsValid(); child = child.NextSibling()) {
    const std::wstring name = child.Name();
    if (name == L"Font") {
      AddFontElement(child, resources);
    } else if (name == L"TextColor") {
      AddTextColorElement(child, resources);
    } else if (name == L"Class") {
      std::wstring class_name;
      const std::wstring list = ClassAttributeList(child, &class_name);
      if (!class_name.empty()) resources.AddClass(class_name, list);
    }
  }
}

void SkinBuilder::ApplyWindowRoot(MarkupNode root, Window* window) {
  const auto& handler = resources_.window_attribute_handler;
  // Window attributes need a native window; without a handle they are skipped, but the classes
  // below are still added.
  if (window->GetHWND()) {
    for (int i = 0, n = root.AttributeCount(); i < n; ++i) {
      const std::wstring name = root.AttributeName(i);
      // Only names in kWindowAttributes are passed on; a global handler, when set, takes the place
      // of the window's own ApplyWindowAttribute.
      for (const wchar_t* known : kWindowAttributes) {
        if (name != known) continue;
        if (handler)
          handler(window, name, root.AttributeValue(i));
        else
          window->ApplyWindowAttribute(name, root.AttributeValue(i));
        break;
      }
    }
  }
  for (MarkupNode child = root.FirstChild(); child.IsValid(); child = child.NextSibling()) {
    // Classes here go to the window itself, not to the global resources as they do in
    // ApplyGlobalRoot.
    if (std::wcscmp(child.Name(), L"Class") != 0) continue;
    std::wstring class_name;
    const std::wstring list = ClassAttributeList(child, &class_name);
    if (!class_name.empty()) window->AddClass(class_name, list);
  }
}

std::unique_ptr<Control> SkinBuilder::AskCallbacks(const std::wstring& name) {
  // A callback's answer is a new control that the builder now owns.
  const CreateControlCallback& global = resources_.create_control_callback;
  // The global callback is asked first; the builder's own callback is asked only when the global
  // one answers null.
  if (global) {
    if (std::unique_ptr<Control> control = global(name)) return control;
  }
  if (callback_) return callback_(name);
  return nullptr;
}

std::unique_ptr<Control> SkinBuilder::ParseChildren(MarkupNode node, Control* parent,
                                                    Window* window) {
  std::unique_ptr<Control> top;
  ParseInto(node, parent, window, &top);
  return top;
}

Control* SkinBuilder::ParseInto(MarkupNode node, Control* parent, Window* window,
                                std::unique_ptr<Control>* top) {
  // Nesting counts across includes, so included files cannot stack up
  // deeper than one document may be.
  static int depth = 0;
  // depth is a function static shared by every builder, so an include walked inside a deep
  // document starts from the depth already reached.
  if (depth >= MarkupDocument::kMaxDepth) {
    AddProblem(L"Elements nested too deeply, skipped below " + std::wstring(node.Name()));
    return nullptr;
  }
  struct DepthScope {
    DepthScope() { ++depth; }
    ~DepthScope() { --depth; }
  } scope;

  Control* first = nullptr;
  // Null when parent is not a Box, which decides below whether a made control can be kept.
  Box* parent_box = dynamic_cast<Box*>(parent);
  for (MarkupNode child = node.FirstChild(); child.IsValid(); child = child.NextSibling()) {
    const std::wstring name = child.Name();
    if (IsResourceElement(name)) continue;
    if (name == L"Include") {
      Include(child, parent, window);
      continue;
    }
    // Unknown elements and events count too: they cost a walk as well.
    if (++g_controls_made > kMaxControls) {
      if (!g_controls_capped) {
        g_controls_capped = true;
        AddProblem(L"Controls stopped after " + std::to_wstring(kMaxControls) + L" in " +
                   (source_.empty() ? std::wstring(L"markup") : source_));
      }
      break;
    }
    std::unique_ptr<Control> control = MakeControl(name);
    // Event elements are bound only when no table entry claims the name, and they attach to the
    // parent being filled; with no parent, AttachMarkupEvent does nothing.
    if (!control && (name == L"Event" || name == L"BubbledEvent")) {
      AttachMarkupEvent(name == L"BubbledEvent", child, parent);
      continue;
    }
    if (!control) control = AskCallbacks(name);
    if (!control) {
      AddProblem(L"Unknown element: " + name);
      continue;
    }
    // Window and resources are set before any attribute, so they are in place while SetAttribute
    // runs.
    static_cast<PlaceHolder*>(control.get())->SetWindow(window);
    control->SetResources(&resources_);
    for (int i = 0, n = child.AttributeCount(); i < n; ++i) {
      control->SetAttribute(child.AttributeName(i), child.AttributeValue(i));
    }
    // Children are built into the control before it is placed, so a parent box receives it already
    // filled.
    if (child.HasChildren()) ParseInto(child, control.get(), window, nullptr);

    Control* made = control.get();
    if (parent_box) {
      // A control the box refuses is dropped here.
      if (!parent_box->Add(std::move(control))) continue;
    } else if (parent) {
      // A control is no container: the walk of its children ends here.
      return nullptr;
    } else if (first || !top) {
      // Only the first top-level control is handed back; nobody would own
      // the others.
      continue;
    } else {
      *top = std::move(control);
    }
    // first is set only once, so the return is the first control placed, not the last.
    if (!first) first = made;
  }
  return first;
}

void SkinBuilder::Include(MarkupNode node, Control* parent, Window* window) {
  std::wstring source;
  // One build when count is missing; a count that does not parse gives 0, and the include is
  // skipped.
  long count = 1;
  for (int i = 0, n = node.AttributeCount(); i < n; ++i) {
    const std::wstring key = node.AttributeName(i);
    // Values longer than kMaxIncludeText characters are cut before parsing, so an over-long source
    // names a shorter path.
    const std::wstring value = std::wstring(node.AttributeValue(i)).substr(0, kMaxIncludeText);
    if (key == L"count") count = std::wcstol(value.c_str(), nullptr, 10);
    if (key == L"source") source = value;
  }
  if (source.empty() || count <= 0) return;
  const std::wstring refusal = NestedFileRefusal(source, IncludeKey(resources_, source));
  if (!refusal.empty()) {
    AddProblem(L"Include refused, " + refusal);
    return;
  }
  // Clamped after the refusal checks: count=250 reports one problem and builds at most 100 times,
  // each build still counted against kMaxIncludeBuilds.
  if (count > kMaxIncludeRepeat) {
    AddProblem(L"Include repeated only " + std::to_wstring(kMaxIncludeRepeat) + L" times: " +
               source);
    count = kMaxIncludeRepeat;
  }
  // One load serves every repetition.
  SkinBuilder included(resources_);
  for (long i = 0; i < count; ++i) {
    // A pre-increment against the shared total: once 1000 include builds have run under one
    // outermost build, the next is refused and this loop ends.
    if (++g_include_builds > kMaxIncludeBuilds) {
      AddProblem(L"Includes stopped after " + std::to_wstring(kMaxIncludeBuilds) + L" builds: " +
                 source);
      break;
    }
    // Without a parent nobody holds what the include made: it is dropped.
    if (i == 0)
      included.BuildFromMarkup(source, callback_, window, parent, nullptr);
    else
      included.BuildFromDocument(callback_, window, parent, nullptr);
    // A failed first load leaves no valid root, so the remaining repetitions are not tried; its
    // problem line still comes through below.
    if (i == 0 && !included.document().GetRoot().IsValid()) break;
    // Once the element cap is hit, further repetitions would only add skipped walks.
    if (g_controls_capped) break;
  }
  // Merged through AddProblem, so lines already seen here are not repeated and the cap still
  // applies.
  for (std::wstring& problem : included.problems_) AddProblem(std::move(problem));
}

SkinBuilder::NestedLoad::NestedLoad(const GlobalResources& resources,
                                     const std::wstring& source) {
  // Entered before any check, so the destructor's LeaveBuild is always matched, even when the load
  // is refused.
  EnterBuild();
  const std::string key = IncludeKey(resources, source);
  problem_ = NestedFileRefusal(source, key);
  // Counted only when the file is otherwise allowed, so a refused load does not use up an include
  // build.
  if (problem_.empty() && ++g_include_builds > kMaxIncludeBuilds) {
    problem_ = L"stopped after " + std::to_wstring(kMaxIncludeBuilds) + L" builds: " + source;
  }
  if (problem_.empty() && g_controls_capped) {
    problem_ = L"stopped after " + std::to_wstring(kMaxControls) + L" controls: " + source;
  }
  if (!problem_.empty()) return;
  // Pushed only when the load is allowed; stacked_ tells the destructor whether to pop.
  IncludeStack().push_back(key);
  stacked_ = true;
}

SkinBuilder::NestedLoad::~NestedLoad() {
  if (stacked_) IncludeStack().pop_back();
  LeaveBuild();
}

void SkinBuilder::AddProblem(std::wstring problem) {
  // The same unknown element a thousand times is one problem.
  if (std::find(problems_.begin(), problems_.end(), problem) != problems_.end()) return;
  // The hundred-and-first distinct line becomes the notice, making the size 101; every later line
  // matches neither branch and is not kept.
  if (problems_.size() < kMaxProblems) {
    problems_.push_back(std::move(problem));
  } else if (problems_.size() == kMaxProblems) {
    problems_.push_back(L"More problems not listed");
  }
}

void SkinBuilder::AttachMarkupEvent(bool bubbled, MarkupNode node, Control* control) {
  std::wstring types, receivers, attributes;
  for (int i = 0, n = node.AttributeCount(); i < n; ++i) {
    const std::wstring key = node.AttributeName(i);
    if (key == L"type") types = node.AttributeValue(i);
    if (key == L"receiver") receivers = node.AttributeValue(i);
    if (key == L"applyattribute") attributes = node.AttributeValue(i);
  }
  // Attributes are read first, but with no control there is nothing to bind to.
  if (!control) return;
  Box* box = bubbled ? dynamic_cast<Box*>(control) : nullptr;
  // A bubbled event needs a Box to collect its children's events; on any other control it is
  // dropped.
  if (bubbled && !box) return;
  // Each event type is paired with each receiver: type="buttondown buttonup" with receiver="a b"
  // makes four bindings.
  for (const std::wstring& type_name : SplitText(types, L' ')) {
    const int type = EventTypeFromName(type_name);
    for (const std::wstring& receiver : SplitText(receivers, L' ')) {
      EventCallback binding = control->ToWeakCallback(
          [control, receiver, attributes](EventArgs* args) {
            return control->OnApplyAttributeList(receiver, attributes, args);
          });
      if (box) {
        box->AttachMarkupBubbledEvent(type, std::move(binding));
      } else {
        control->AttachMarkupEvent(type, std::move(binding));
      }
    }
  }
}

}  // namespace ui
