// The settings dialog of the test launcher, driven through its command
// channel as a player would: tabs and pages in step both ways, every option
// confirmed (the settings file checked) and reloaded, cancel and its other
// ways out, the speed fields' rule with Esc and Enter, the language change
// after the dialog closed, finding the game folder (scripted and the
// system's own picker), repair and update refused while the game runs,
// Arabic labels placed as English ones, and every page in all 17 languages.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/controller/launcher_messages.h"
#include "base/file/path_util.h"
#include "base/util/text_convert.h"
#include "test_support/file_bytes.h"
#include "test_support/launcher_channel.h"
#include "test_support/pump_until.h"
#include "test_support/window_picture.h"
#include "windows/window_languages.h"

namespace {


using testing_support::ChannelLauncher;
using testing_support::FindNode;
using testing_support::HwndJson;
using testing_support::HwndOf;
using testing_support::PumpUntil;
using windows_testing::kWindowLanguages;
using windows_testing::LanguageCaseName;

void WriteFile(const std::wstring& path, const std::string& text) {
  ASSERT_TRUE(testing_support::WriteFileBytes(path, text));
}

bool FileExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The folder for PNG renderings, from QUORVEL_PNG_DIR; empty for none.
std::wstring PngFolder() {
  wchar_t folder[MAX_PATH] = {};
  DWORD length = GetEnvironmentVariableW(L"QUORVEL_PNG_DIR", folder, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

int Top(const Json::Value& node) { return node["rect"][1].asInt(); }
int Bottom(const Json::Value& node) { return node["rect"][3].asInt(); }

// A test launcher whose main window opens the settings dialog.
class SettingsDriver {
 public:
  // Not a first run; servers that cannot be reached, so that the engine
  // settles idle at once.
  bool Start(const std::string& settings, const std::vector<std::wstring>& arguments = {}) {
    CreateDirectoryW(launcher_.Path(L"save").c_str(), nullptr);
    WriteFile(launcher_.Path(L"save\\EnvConfig.json"), settings);
    WriteFile(launcher_.Path(L"save\\setting.json"), R"({"GateURLs": ["http://127.0.0.1:9/"]})");
    if (!launcher_.StartWithChannel(arguments)) return false;
    if (!PumpUntil([this] { return (main_ = launcher_.MainWindow()) != nullptr; })) return false;
    return PumpUntil([this] {
      const Json::Value tree = channel().Tree(main_);
      const Json::Value* button = FindNode(tree, "btn_game");
      return button && (*button)["enabled"].asBool();
    });
  }

  testing_support::LauncherChannel& channel() { return launcher_.channel(); }
  ChannelLauncher& launcher() { return launcher_; }
  HWND main() const { return main_; }
  HWND dialog() const { return dialog_; }
  const std::string& last() const { return last_; }

  // Clicks the main window's settings button; the dialog's window, once its
  // pages are built.
  HWND Open() {
    dialog_ = nullptr;
    if (!channel().Click(main_, "btn_settings")) return nullptr;
    PumpUntil([this] {
      dialog_ = WindowOfClass("SettingForm");
      return dialog_ && Node("label_game_version") != nullptr;
    });
    return dialog_;
  }

  HWND WindowOfClass(const std::string& name, const std::set<HWND>& known = {}) {
    for (const Json::Value& entry : channel().Windows()) {
      if (entry["class"].asString() == name && !known.count(HwndOf(entry["hwnd"])))
        return HwndOf(entry["hwnd"]);
    }
    return nullptr;
  }
  HWND WaitForWindowOfClass(const std::string& name) {
    HWND found = nullptr;
    PumpUntil([&] { return (found = WindowOfClass(name)) != nullptr; });
    return found;
  }
  bool Gone(HWND window) { return channel().WindowEntry(window).isNull(); }
  // Waits for a message box and answers it with a key: its text, or what
  // went wrong.
  std::string AnswerBox(int vk) {
    HWND box = WaitForWindowOfClass("MsgBox");
    if (!box) return "(no box)";
    const Json::Value tree = channel().Tree(box);
    const Json::Value* content = FindNode(tree, "content");
    const std::string text = content ? (*content)["text"].asString() : "(no text)";
    if (!channel().Key(box, vk) || !PumpUntil([&] { return Gone(box); }))
      return text + " (not answered)";
    return text;
  }
  bool Enabled(HWND window) { return channel().WindowEntry(window)["enabled"].asBool(); }

  // A node of the dialog's tree, kept until the next call.
  const Json::Value* Node(const std::string& name) {
    tree_ = channel().Tree(dialog_);
    return FindNode(tree_, name);
  }
  template <typename Check>
  bool WaitFor(const std::string& name, Check check) {
    return PumpUntil([&] {
      const Json::Value* node = Node(name);
      last_ = node ? node->toStyledString() : name + " missing";
      return node && check(*node);
    });
  }
  bool WaitForText(const std::string& name, const std::string& text) {
    return WaitFor(name, [&](const Json::Value& n) { return n["text"].asString() == text; });
  }

  // The page list's scroll position and range, and the start of each page
  // in it.
  int ScrollPos() { return (*Node("setting_pages"))["scrollPos"].asInt(); }
  std::vector<int> PageStarts() {
    const Json::Value& pages = *Node("setting_pages");
    std::vector<int> starts;
    for (const Json::Value& page : pages["children"]) starts.push_back(Top(page) - Top(pages));
    return starts;
  }
  int SelectedTab() { return (*Node("setting_btns"))["curSel"].asInt(); }
  int SelectedTabOfLastLook() { return (*FindNode(tree_, "setting_btns"))["curSel"].asInt(); }

  // Waits until the page list stands still: no smooth scroll under way and
  // three equal reads in a row (a tab's jump is not a smooth scroll).
  bool WaitForStillPages() {
    int same = 0, last = -1;
    return PumpUntil([&] {
      const Json::Value* pages = Node("setting_pages");
      const int now = (*pages)["scrolling"].asBool() ? -1 : (*pages)["scrollPos"].asInt();
      same = now == last && now >= 0 ? same + 1 : 0;
      last = now;
      return same >= 3;
    });
  }

  // Wheels the page list until the named control is wholly in its view.
  bool ScrollIntoView(const std::string& name) {
    return channel().WheelIntoView(dialog_, "setting_pages", name);
  }
  bool Click(const std::string& name) {
    return ScrollIntoView(name) && channel().Click(dialog_, name);
  }
  // Clicks a tab label of the left column (the pages carry the same names).
  bool ClickTab(int index) {
    const Json::Value tabs = *Node("setting_btns");
    const Json::Value& tab = tabs["children"][index];
    Json::Value request(Json::objectValue);
    request["hwnd"] = HwndJson(dialog_);
    request["x"] = (tab["rect"][0].asInt() + tab["rect"][2].asInt()) / 2;
    request["y"] = (Top(tab) + Bottom(tab)) / 2;
    return channel().Call("click", request)["ok"].asBool();
  }
  // Picks a tab and waits until its page stands at the top of the list: the
  // click is posted, so the list may not have begun to move yet.
  bool ShowPage(int index) {
    if (!ClickTab(index)) return false;
    return PumpUntil([&] {
      const std::vector<int> starts = PageStarts();
      return index < static_cast<int>(starts.size()) && SelectedTab() == index &&
             ScrollPos() == starts[index];
    });
  }
  bool Key(int vk) { return channel().Key(dialog_, vk); }
  bool Type(const std::string& text) {
    Json::Value request(Json::objectValue);
    request["hwnd"] = HwndJson(dialog_);
    request["text"] = text;
    return channel().Call("type", request)["ok"].asBool();
  }
  bool Paste(const std::string& text) {
    Json::Value request(Json::objectValue);
    request["hwnd"] = HwndJson(dialog_);
    request["text"] = text;
    return channel().Call("paste", request)["ok"].asBool();
  }
  // Focuses a speed field and empties it. Keys are posted and a paste is
  // sent: one Backspace a character, so that none is left in the queue to
  // overtake the next paste.
  bool ClearField(const std::string& name) {
    if (!Click(name)) return false;
    if (!WaitFor(name, [](const Json::Value& n) { return n["focused"].asBool(); })) return false;
    const size_t length = base::Utf8ToWide((*Node(name))["text"].asString()).size();
    Key(VK_END);
    for (size_t i = 0; i < length; ++i) Key(VK_BACK);
    return WaitForText(name, "");
  }

  // The settings file as saved.
  Json::Value Saved() {
    Json::Value root;
    std::istringstream in(testing_support::ReadFileBytes(launcher_.Path(L"save\\EnvConfig.json")));
    Json::CharReaderBuilder builder;
    std::string error;
    if (!Json::parseFromStream(builder, in, &root, &error)) return Json::Value();
    return root;
  }
  // Waits until the dialog is gone and the main window takes input again.
  bool WaitClosed() {
    return PumpUntil([this] { return Gone(dialog_); }) &&
           PumpUntil([this] { return Enabled(main_); });
  }
  std::string Text(const std::string& id) {
    Json::Value request(Json::objectValue);
    request["id"] = id;
    return channel().Call("text", request)["text"].asString();
  }

 private:
  ChannelLauncher launcher_{base::GetModuleDirectory() + QUORVEL_LAUNCHER_TEST_EXE};
  HWND main_ = nullptr;
  HWND dialog_ = nullptr;
  Json::Value tree_;
  std::string last_;
};

constexpr char kSettings[] =
    R"({"closeToHide": false, "autoUpdate": false, "downloadLimit": false, "downloadSpeed": 4096,
        "predlcLimit": false, "predlcSpeed": 4096, "automaticStart": false, "languageType": 0})";

class SettingFormTest : public ::testing::Test {
 protected:
  void Start(const std::string& settings = kSettings) {
    ASSERT_TRUE(d_.Start(settings)) << "the launcher did not settle";
  }
  void Open() { ASSERT_NE(nullptr, d_.Open()) << d_.last(); }

  SettingsDriver d_;
};

TEST_F(SettingFormTest, TabsAndPagesKeepInStep) {
  Start();
  Open();
  ASSERT_TRUE(d_.WaitForStillPages());
  EXPECT_EQ(0, d_.ScrollPos());
  EXPECT_EQ(0, d_.SelectedTab());
  auto names_enabled = [this] {
    std::vector<bool> enabled;
    const Json::Value* tabs = d_.Node("setting_btns");
    for (const char* tab : {"0", "1", "2"})
      enabled.push_back((*FindNode(*tabs, tab))["children"][0]["enabled"].asBool());
    return enabled;
  };
  EXPECT_EQ((std::vector<bool>{false, true, true}), names_enabled()) << "the selected tab's name is black";
  const std::vector<int> starts = d_.PageStarts();
  ASSERT_EQ(3u, starts.size());

  // A tab scrolls its page to the top, with the selection held on the way.
  for (int tab : {2, 1, 0}) {
    ASSERT_TRUE(d_.ClickTab(tab));
    ASSERT_TRUE(PumpUntil([&] { return d_.SelectedTab() == tab; }));
    bool jumped = false;
    EXPECT_TRUE(PumpUntil([&] {
      if (d_.SelectedTab() != tab) jumped = true;
      return d_.ScrollPos() == starts[tab];
    })) << "tab " << tab << " at " << d_.ScrollPos();
    EXPECT_FALSE(jumped) << "tab " << tab;
    ASSERT_TRUE(d_.WaitForStillPages());
    EXPECT_EQ(tab, d_.SelectedTab());
  }
  // The same tab again: nothing moves, and scrolling by hand still moves
  // the tabs afterwards.
  ASSERT_TRUE(d_.ClickTab(0));
  ASSERT_TRUE(d_.WaitForStillPages());
  EXPECT_EQ(0, d_.ScrollPos());

  // Wheeling down selects each tab as its page's start is reached.
  Json::Value wheel(Json::objectValue);
  wheel["hwnd"] = HwndJson(d_.dialog());
  wheel["name"] = "setting_pages";
  wheel["delta"] = -WHEEL_DELTA;
  for (int tab = 1; tab <= 2; ++tab) {
    EXPECT_TRUE(PumpUntil([&] {
      // Position and selection from one look at the tree.
      const int y = d_.ScrollPos();
      const int selected = d_.SelectedTabOfLastLook();
      if (y >= starts[tab]) return true;
      EXPECT_EQ(tab - 1, selected) << "at " << y;
      d_.channel().Call("wheel", wheel);
      PumpUntil([&] { return d_.ScrollPos() != y; });
      return false;
    })) << "wheel to page " << tab;
    EXPECT_TRUE(PumpUntil([&] { return d_.SelectedTab() >= tab; })) << "at " << d_.ScrollPos();
    ASSERT_TRUE(d_.WaitForStillPages());
    std::vector<bool> expected = {true, true, true};
    const std::vector<bool> names = names_enabled();
    expected[d_.SelectedTabOfLastLook()] = false;
    EXPECT_EQ(expected, names);
  }
}

TEST_F(SettingFormTest, ConfirmSavesEveryOptionAndTheyComeBack) {
  Start();
  const Json::Value before = d_.Saved();
  Open();
  EXPECT_FALSE(d_.Enabled(d_.main())) << "the dialog holds the main window";
  for (const char* name :
       {"checkbox_start", "option_trayicon", "option_off", "option_limit_speed",
        "predlc_option_limit_speed"}) {
    ASSERT_TRUE(d_.Click(name)) << name;
    EXPECT_TRUE(d_.WaitFor(name, [](const Json::Value& n) { return n["selected"].asBool(); }))
        << d_.last();
  }
  ASSERT_TRUE(d_.ClearField("text_speed"));
  ASSERT_TRUE(d_.Type("2048"));
  ASSERT_TRUE(d_.WaitForText("text_speed", "2048"));
  ASSERT_TRUE(d_.ClearField("predlc_text_speed"));
  ASSERT_TRUE(d_.Type("512"));
  ASSERT_TRUE(d_.WaitForText("predlc_text_speed", "512"));
  EXPECT_EQ(before, d_.Saved()) << "nothing is saved before the confirm";

  ASSERT_TRUE(d_.Click("btn_confirm"));
  ASSERT_TRUE(d_.WaitClosed());
  Json::Value saved = d_.Saved();
  EXPECT_TRUE(saved["automaticStart"].asBool());
  EXPECT_TRUE(saved["closeToHide"].asBool());
  EXPECT_FALSE(saved["autoUpdate"].asBool());
  EXPECT_TRUE(saved["downloadLimit"].asBool());
  EXPECT_EQ(2048, saved["downloadSpeed"].asInt());
  EXPECT_TRUE(saved["predlcLimit"].asBool());
  EXPECT_EQ(512, saved["predlcSpeed"].asInt());

  // Open again: the dialog shows what was saved; switch everything back.
  Open();
  for (const char* name : {"checkbox_start", "option_trayicon", "option_off",
                           "option_limit_speed", "predlc_option_limit_speed"}) {
    EXPECT_TRUE((*d_.Node(name))["selected"].asBool()) << name;
  }
  EXPECT_EQ("2048", (*d_.Node("text_speed"))["text"].asString());
  EXPECT_TRUE((*d_.Node("text_speed"))["enabled"].asBool());
  for (const char* name : {"checkbox_start", "option_exit", "option_on", "option_nolimit_speed"})
    ASSERT_TRUE(d_.Click(name)) << name;
  EXPECT_TRUE(d_.WaitFor("text_speed", [](const Json::Value& n) { return !n["enabled"].asBool(); }))
      << "no limit: the field takes nothing";
  ASSERT_TRUE(d_.Click("btn_confirm"));
  ASSERT_TRUE(d_.WaitClosed());
  saved = d_.Saved();
  EXPECT_FALSE(saved["automaticStart"].asBool());
  EXPECT_FALSE(saved["closeToHide"].asBool());
  EXPECT_TRUE(saved["autoUpdate"].asBool());
  EXPECT_FALSE(saved["downloadLimit"].asBool());
  EXPECT_EQ(2048, saved["downloadSpeed"].asInt()) << "the number stays, only the limit is off";
  EXPECT_TRUE(saved["predlcLimit"].asBool());
}

TEST_F(SettingFormTest, EveryWayOutButConfirmAppliesNothing) {
  Start();
  const Json::Value before = d_.Saved();
  struct Way {
    const char* what;
    void (*leave)(SettingsDriver& d);
  } ways[] = {
      {"cancel button", [](SettingsDriver& d) { ASSERT_TRUE(d.Click("btn_cancel")); }},
      {"close button", [](SettingsDriver& d) { ASSERT_TRUE(d.channel().Click(d.dialog(), "btn_close")); }},
      {"Escape", [](SettingsDriver& d) { ASSERT_TRUE(d.Key(VK_ESCAPE)); }},
      {"system close",
       [](SettingsDriver& d) {
         Json::Value request(Json::objectValue);
         request["hwnd"] = HwndJson(d.dialog());
         request["command"] = SC_CLOSE;
         ASSERT_TRUE(d.channel().Call("syscommand", request)["ok"].asBool());
       }},
      {"hiding to the tray",
       [](SettingsDriver& d) { SendMessageW(d.main(), MsgHideToTray, 0, 0); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    if (!d_.channel().WindowEntry(d_.main())["visible"].asBool())
      SendMessageW(d_.main(), MsgShowMainWindow, 0, 0);
    Open();
    ASSERT_TRUE(d_.Click("checkbox_start"));
    ASSERT_TRUE(d_.Click("option_off"));
    ASSERT_TRUE(d_.WaitFor("option_off", [](const Json::Value& n) { return n["selected"].asBool(); }));
    way.leave(d_);
    ASSERT_TRUE(d_.WaitClosed());
    EXPECT_EQ(before, d_.Saved());
  }
}

// Both speed fields limited at 4096 KB/s.
constexpr char kLimitedSettings[] =
    R"({"downloadLimit": true, "downloadSpeed": 4096, "predlcLimit": true, "predlcSpeed": 4096,
        "autoUpdate": false})";

TEST_F(SettingFormTest, SpeedFieldsClampWhatIsTypedOrPasted) {
  Start(kLimitedSettings);
  Open();
  struct Case {
    const char* what;
    const char* typed;
    bool paste;
    const char* shown;      // while in the field
    const char* committed;  // after Enter
  } cases[] = {
      {"empty", "", false, "", "100"},
      {"zero", "0", false, "0", "100"},
      {"below the least", "50", false, "50", "100"},
      {"in range", "777", false, "777", "777"},
      {"above the most", "99999", false, "10240", "10240"},
      {"20 digits", "12345678901234567890", false, "10240", "10240"},
      {"pasted above the most", "30000", true, "10240", "10240"},
      {"pasted with non-digits", "4 5x6 KB", true, "456", "456"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(d_.ClearField("text_speed"));
    ASSERT_TRUE(c.paste ? d_.Paste(c.typed) : d_.Type(c.typed));
    EXPECT_TRUE(d_.WaitForText("text_speed", c.shown)) << d_.last();
    // Enter in the download field commits it and keeps the dialog.
    ASSERT_TRUE(d_.Key(VK_RETURN));
    EXPECT_TRUE(d_.WaitFor("text_speed", [&](const Json::Value& n) {
      return n["text"].asString() == c.committed && !n["focused"].asBool();
    })) << d_.last();
    EXPECT_FALSE(d_.Gone(d_.dialog()));
  }
}

TEST_F(SettingFormTest, EscEnterAndClicksOnlyLeaveTheDownloadField) {
  Start(kLimitedSettings);
  Open();
  // Leaving it by a click elsewhere commits too.
  ASSERT_TRUE(d_.ClearField("text_speed"));
  ASSERT_TRUE(d_.Type("60"));
  ASSERT_TRUE(d_.WaitForText("text_speed", "60"));
  ASSERT_TRUE(d_.Click("checkbox_start"));
  EXPECT_TRUE(d_.WaitForText("text_speed", "100")) << d_.last();
  ASSERT_TRUE(d_.Click("checkbox_start"));

  // Escape in the field only leaves it; a second one cancels.
  ASSERT_TRUE(d_.ClearField("text_speed"));
  ASSERT_TRUE(d_.Type("3000"));
  ASSERT_TRUE(d_.WaitForText("text_speed", "3000"));
  ASSERT_TRUE(d_.Key(VK_ESCAPE));
  EXPECT_TRUE(d_.WaitFor("text_speed", [](const Json::Value& n) { return !n["focused"].asBool(); }));
  EXPECT_FALSE(d_.Gone(d_.dialog()));
  ASSERT_TRUE(d_.Key(VK_ESCAPE));
  ASSERT_TRUE(d_.WaitClosed());
  EXPECT_EQ(4096, d_.Saved()["downloadSpeed"].asInt()) << "cancelled";

  // Enter in the pre-download field commits it and confirms the dialog.
  Open();
  ASSERT_TRUE(d_.ClearField("text_speed"));
  ASSERT_TRUE(d_.Type("5000"));
  ASSERT_TRUE(d_.Key(VK_RETURN));
  ASSERT_TRUE(d_.WaitForText("text_speed", "5000"));
  ASSERT_TRUE(d_.ClearField("predlc_text_speed"));
  ASSERT_TRUE(d_.Type("20"));
  ASSERT_TRUE(d_.WaitForText("predlc_text_speed", "20"));
  ASSERT_TRUE(d_.Key(VK_RETURN));
  ASSERT_TRUE(d_.WaitClosed());
  const Json::Value saved = d_.Saved();
  EXPECT_EQ(5000, saved["downloadSpeed"].asInt());
  EXPECT_EQ(100, saved["predlcSpeed"].asInt());
}

// The language combo's entries, the choice kept until the dialog is
// confirmed and closed, and cancelled choices dropped.
TEST_F(SettingFormTest, LanguageChangesOnlyAfterTheConfirmedDialogClosed) {
  Start();
  Open();
  const Json::Value combo = *d_.Node("combo_set_language");
  const char* const kMenu[] = {"0", "6",  "15", "14", "12", "9",  "8",  "1", "4",
                               "3", "7", "10", "11", "17", "5", "13", "16"};
  ASSERT_EQ(17u, combo["items"].size());
  for (unsigned i = 0; i < 17; ++i) EXPECT_EQ(kMenu[i], combo["items"][i]["dataId"].asString());
  EXPECT_EQ(0, combo["curSel"].asInt());
  EXPECT_EQ("English", combo["items"][0]["text"].asString());
  EXPECT_EQ("한국어", combo["items"][9]["text"].asString());

  auto pick = [this](const std::string& text) {
    std::set<HWND> before;
    for (const Json::Value& entry : d_.channel().Windows()) before.insert(HwndOf(entry["hwnd"]));
    ASSERT_TRUE(d_.Click("combo_set_language"));
    HWND popup = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (popup = d_.WindowOfClass("ComboWnd", before)) != nullptr; }));
    // The entry as it is seen in the pop-up's (maybe scrolled) list.
    const Json::Value tree = d_.channel().Tree(popup);
    std::vector<const Json::Value*> stack = {&tree};
    int scroll = 0;
    const Json::Value* entry = nullptr;
    while (!stack.empty() && !entry) {
      const Json::Value* node = stack.back();
      stack.pop_back();
      if ((*node)["kind"].asString() == "ListBox") scroll = (*node)["scrollPos"].asInt();
      if ((*node)["text"].asString() == text) entry = node;
      for (const Json::Value& child : (*node)["children"]) stack.push_back(&child);
    }
    ASSERT_NE(nullptr, entry) << text;
    Json::Value click(Json::objectValue);
    click["hwnd"] = HwndJson(popup);
    click["x"] = ((*entry)["rect"][0].asInt() + (*entry)["rect"][2].asInt()) / 2;
    click["y"] = (Top(*entry) + Bottom(*entry)) / 2 - scroll;
    ASSERT_TRUE(d_.channel().Call("click", click)["ok"].asBool());
    ASSERT_TRUE(PumpUntil([&] { return d_.Gone(popup); }));
  };

  // Chosen and cancelled: nothing changes.
  pick("Français");
  EXPECT_TRUE(d_.WaitFor("combo_set_language", [](const Json::Value& n) { return n["curSel"].asInt() == 1; }));
  ASSERT_TRUE(d_.Click("btn_cancel"));
  ASSERT_TRUE(d_.WaitClosed());
  EXPECT_EQ(0, d_.Saved()["languageType"].asInt());
  EXPECT_EQ("OK", d_.Text("STRING_CONFIRM"));

  // Chosen: still English while the dialog is open; Korean once it closed.
  Open();
  pick("한국어");
  EXPECT_TRUE(d_.WaitFor("combo_set_language", [](const Json::Value& n) { return n["curSel"].asInt() == 9; }));
  EXPECT_EQ("OK", d_.Text("STRING_CONFIRM"));
  ASSERT_TRUE(d_.Click("btn_confirm"));
  ASSERT_TRUE(d_.WaitClosed());
  EXPECT_EQ(3, d_.Saved()["languageType"].asInt());
  EXPECT_TRUE(PumpUntil([this] { return d_.Text("STRING_CONFIRM") == "확인"; }));

  // Open again: Korean is the current entry and the tabs speak it.
  Open();
  EXPECT_EQ(9, (*d_.Node("combo_set_language"))["curSel"].asInt());
  const Json::Value* tabs = d_.Node("setting_btns");
  EXPECT_EQ(d_.Text("STRING_TAB_NORMAL"), (*FindNode(*tabs, "tab_name"))["text"].asString());
}

TEST_F(SettingFormTest, FindGameFolderScriptedAndCancelledForReal) {
  Start();
  const std::wstring game = d_.launcher().Path(L"Found Game");
  const std::wstring empty = d_.launcher().Path(L"Empty Folder");
  CreateDirectoryW(game.c_str(), nullptr);
  CreateDirectoryW(empty.c_str(), nullptr);
  WriteFile(game + L"\\TOLM.exe", "MZ");
  const std::string stored = d_.Saved()["gamePath"].asString();
  Open();
  ASSERT_TRUE(d_.ShowPage(1));
  const std::string shown = (*d_.Node("text_game_path"))["text"].asString();
  EXPECT_FALSE(shown.empty());

  // A folder without the game: refused with a box, nothing changes.
  Json::Value picker(Json::objectValue);
  picker["mode"] = "choose";
  picker["path"] = base::WideToUtf8(empty);
  ASSERT_TRUE(d_.channel().Call("picker", picker)["ok"].asBool());
  ASSERT_TRUE(d_.Click("btn_find_game"));
  ASSERT_EQ(d_.Text("STRING_ERROR_INVALID_GAME_PATH"), d_.AnswerBox(VK_RETURN));
  EXPECT_EQ(stored, d_.Saved()["gamePath"].asString());
  EXPECT_EQ(shown, (*d_.Node("text_game_path"))["text"].asString());

  // The game's folder: shown and saved at once, and kept through a cancel.
  picker["path"] = base::WideToUtf8(game);
  ASSERT_TRUE(d_.channel().Call("picker", picker)["ok"].asBool());
  ASSERT_TRUE(PumpUntil([&] { return d_.Enabled(d_.dialog()); }));
  ASSERT_TRUE(d_.Click("btn_find_game"));
  EXPECT_TRUE(d_.WaitForText("text_game_path", base::WideToUtf8(game))) << d_.last();
  EXPECT_TRUE(PumpUntil([&] { return base::Utf8ToWide(d_.Saved()["gamePath"].asString()) == game; }));
  ASSERT_TRUE(d_.Click("btn_cancel"));
  ASSERT_TRUE(d_.WaitClosed());
  EXPECT_EQ(game, base::Utf8ToWide(d_.Saved()["gamePath"].asString()));

  // The system's own browser, cancelled as a player would.
  picker["mode"] = "system";
  ASSERT_TRUE(d_.channel().Call("picker", picker)["ok"].asBool());
  Open();
  ASSERT_TRUE(d_.ShowPage(1));
  ASSERT_TRUE(d_.Click("btn_find_game"));
  HWND browser = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
      DWORD process = 0;
      GetWindowThreadProcessId(w, &process);
      wchar_t name[64] = {};
      GetClassNameW(w, name, 64);
      if (process == d_.launcher().pid() && std::wstring(name) == L"#32770" &&
          GetWindow(w, GW_OWNER) == d_.dialog()) {
        browser = w;
      }
    }
    return browser != nullptr;
  }));
  ASSERT_TRUE(PostMessageW(browser, WM_COMMAND, IDCANCEL, 0));
  EXPECT_TRUE(PumpUntil([&] { return d_.channel().Call("runners")["count"].asInt() == 0; }));
  EXPECT_TRUE(PumpUntil([&] { return d_.Enabled(d_.dialog()); }));
  EXPECT_EQ(base::WideToUtf8(game), (*d_.Node("text_game_path"))["text"].asString());
  EXPECT_EQ(game, base::Utf8ToWide(d_.Saved()["gamePath"].asString()));
}

// While the game runs, repair and the game update never start; without
// the game, repair deletes the version map and starts a check.
TEST_F(SettingFormTest, RepairAndUpdateWaitForTheGameToClose) {
  Start();
  const std::wstring game = d_.launcher().Path(L"Quorvel Game");
  CreateDirectoryW(game.c_str(), nullptr);
  WriteFile(game + L"\\TOLM.exe", "MZ");
  WriteFile(game + L"\\version_map.txt", R"({"version": "1_0_0", "list": {}})");
  Open();
  ASSERT_TRUE(d_.ShowPage(2));
  for (const char* button : {"btn_repair_game", "btn_game_update"}) {
    SCOPED_TRACE(button);
    // A game without a window to bring forward: the player is told.
    HANDLE running = CreateMutexW(nullptr, TRUE, L"_Tolm_Instance_");
    ASSERT_NE(nullptr, running);
    ASSERT_TRUE(d_.Click(button));
    const std::string told = d_.AnswerBox(VK_RETURN);
    CloseHandle(running);
    ASSERT_EQ(d_.Text("STRING_ERROR_CLOSE_GAME_FIRST"), told);
    EXPECT_FALSE(d_.Gone(d_.dialog()));
    EXPECT_TRUE(FileExists(game + L"\\version_map.txt"));
    EXPECT_TRUE(FileExists(game + L"\\TOLM.exe"));
    ASSERT_TRUE(PumpUntil([&] { return d_.Enabled(d_.dialog()); }));
  }
  // Not running: the dialog closes, the map goes and a game pass starts.
  // The pass meets the unreachable server and offers a retry over the main
  // window, which keeps the main window disabled until it is answered.
  ASSERT_TRUE(d_.Click("btn_repair_game"));
  ASSERT_TRUE(PumpUntil([&] { return d_.Gone(d_.dialog()); }));
  EXPECT_TRUE(PumpUntil([&] { return !FileExists(game + L"\\version_map.txt"); }));
  ASSERT_EQ(d_.Text("STRING_ERROR_UPDATE"), d_.AnswerBox(VK_ESCAPE));
  EXPECT_TRUE(PumpUntil([&] { return d_.Enabled(d_.main()); }));
}

TEST_F(SettingFormTest, ButtonsFollowTheEngine) {
  Start();
  Open();
  struct Case {
    int type, pass;
    bool find, repair, update;
  } cases[] = {
      {3, 0, true, false, false},  // a launcher pass: finding the game still works
      {5, 1, false, false, false},
      {7, 1, true, true, true},
      {8, 1, true, true, true},
  };
  for (const Case& c : cases) {
    Json::Value engine(Json::objectValue);
    engine["type"] = c.type;
    engine["pass"] = c.pass;
    engine["message"] = MsgRefreshVersion;
    ASSERT_TRUE(d_.channel().Engine(engine));
    auto enabled_is = [this](const char* name, bool on) {
      return d_.WaitFor(name, [on](const Json::Value& n) { return n["enabled"].asBool() == on; });
    };
    EXPECT_TRUE(enabled_is("btn_find_game", c.find)) << c.type << "/" << c.pass;
    EXPECT_TRUE(enabled_is("btn_repair_game", c.repair)) << c.type << "/" << c.pass;
    EXPECT_TRUE(enabled_is("btn_launcher_update", c.update)) << c.type << "/" << c.pass;
    EXPECT_TRUE(enabled_is("btn_game_update", c.update)) << c.type << "/" << c.pass;
  }
  EXPECT_EQ(d_.Text("STRING_VERSION_LABEL").substr(0, 5),
            (*d_.Node("label_launcher_version"))["text"].asString().substr(0, 5));
  EXPECT_NE(std::string::npos, (*d_.Node("label_launcher_version"))["text"].asString().find("1."));
  EXPECT_EQ(d_.Text("STRING_DOWNLOAD_LIMIT_TIP"), (*d_.Node("speed_tip"))["toolTip"].asString());
}

// The "Limit to" row of each speed group: the radio button shows its label
// whole and its image uncut, the field stands after it, and a click on the
// label picks the limit.
TEST_F(SettingFormTest, LimitRowsShowTheirLabelAndWholeRadio) {
  Start();
  Open();
  for (const char* name : {"option_limit_speed", "predlc_option_limit_speed"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(d_.ScrollIntoView(name));
    const Json::Value option = *d_.Node(name);
    EXPECT_EQ(d_.Text("STRING_UI_LIMIT_TO"), option["shown"].asString());
    EXPECT_FALSE(option["cut"].asBool()) << option.toStyledString();
    // The radio image is drawn at 6..22 from the option's top.
    EXPECT_GE(Bottom(option) - Top(option), 22) << option.toStyledString();
    const std::string field = std::string(name).find("predlc") == 0 ? "predlc_text_speed" : "text_speed";
    EXPECT_GE((*d_.Node(field))["rect"][0].asInt(), option["rect"][2].asInt());
    // The label's own place, not the radio image, takes the click.
    Json::Value request(Json::objectValue);
    request["hwnd"] = HwndJson(d_.dialog());
    request["x"] = option["rect"][2].asInt() - 4;
    request["y"] = (Top(option) + Bottom(option)) / 2 - (*d_.Node("setting_pages"))["scrollPos"].asInt();
    ASSERT_TRUE(d_.channel().Call("click", request)["ok"].asBool());
    EXPECT_TRUE(d_.WaitFor(name, [](const Json::Value& n) { return n["selected"].asBool(); }));
    EXPECT_TRUE(d_.WaitFor(field, [](const Json::Value& n) { return n["enabled"].asBool(); }));
  }
}

// The language entries of the open drop-down that show the hot look.
std::vector<std::string> HotLanguages(testing_support::LauncherChannel& channel, HWND drop) {
  std::vector<std::string> hot;
  const Json::Value tree = channel.Tree(drop);
  std::vector<const Json::Value*> stack = {&tree};
  while (!stack.empty()) {
    const Json::Value* node = stack.back();
    stack.pop_back();
    if (!(*node)["dataId"].asString().empty() && (*node)["state"].asInt() == 1)
      hot.push_back((*node)["text"].asString());
    for (const Json::Value& child : (*node)["children"]) stack.push_back(&child);
  }
  return hot;
}

// The mouse rests on a language in the drop-down and leaves it at once: no
// entry keeps the highlight, neither then nor when the list opens again.
TEST_F(SettingFormTest, LanguageListHighlightGoesWithTheMouse) {
  Start();
  Open();
  ASSERT_TRUE(d_.Click("combo_set_language"));
  HWND drop = d_.WaitForWindowOfClass("ComboWnd");
  ASSERT_NE(nullptr, drop);
  // An entry by its place: the entries carry no names.
  const Json::Value tree = d_.channel().Tree(drop);
  const Json::Value* list = &tree;
  while (list && (*list)["children"].size() > 0 && (*list)["kind"].asString() != "ListBox")
    list = &(*list)["children"][0];
  ASSERT_TRUE(list && (*list)["children"].size() > 4) << tree.toStyledString();
  const Json::Value& entry = (*list)["children"][3];
  Json::Value request(Json::objectValue);
  request["hwnd"] = HwndJson(drop);
  request["x"] = (entry["rect"][0].asInt() + entry["rect"][2].asInt()) / 2;
  request["y"] = (Top(entry) + Bottom(entry)) / 2;
  // The mouse rests there, then leaves the list at once.
  ASSERT_TRUE(d_.channel().Call("hover", request)["ok"].asBool());
  ASSERT_TRUE(PumpUntil([&] { return HotLanguages(d_.channel(), drop).size() == 1; }));
  Json::Value window_only(Json::objectValue);
  window_only["hwnd"] = HwndJson(drop);
  ASSERT_TRUE(d_.channel().Call("leave", window_only)["ok"].asBool());
  EXPECT_TRUE(PumpUntil([&] { return HotLanguages(d_.channel(), drop).empty(); }))
      << HotLanguages(d_.channel(), drop).size();

  // Closed without a pick and opened again: nothing lit.
  ASSERT_TRUE(d_.channel().Key(drop, VK_ESCAPE));
  ASSERT_TRUE(PumpUntil([&] { return d_.Gone(drop); }));
  ASSERT_TRUE(d_.Click("combo_set_language"));
  drop = d_.WaitForWindowOfClass("ComboWnd");
  ASSERT_NE(nullptr, drop);
  EXPECT_TRUE(HotLanguages(d_.channel(), drop).empty());
}

// The list box of an open drop-down's tree, or null.
const Json::Value* DropList(const Json::Value& tree) {
  const Json::Value* list = &tree;
  while (list && (*list)["children"].size() > 0 && (*list)["kind"].asString() != "ListBox")
    list = &(*list)["children"][0];
  return list && (*list)["kind"].asString() == "ListBox" ? list : nullptr;
}

// The point of the list's `index`-th entry in the open drop-down, where it
// is seen in the (maybe scrolled) list, with the entry's "text".
Json::Value EntryPoint(testing_support::LauncherChannel& channel, HWND drop, int index) {
  const Json::Value tree = channel.Tree(drop);
  const Json::Value* list = DropList(tree);
  Json::Value point(Json::objectValue);
  if (!list || static_cast<int>((*list)["children"].size()) <= index) return point;
  const Json::Value& entry = (*list)["children"][index];
  point["hwnd"] = HwndJson(drop);
  point["x"] = (entry["rect"][0].asInt() + entry["rect"][2].asInt()) / 2;
  point["y"] = (Top(entry) + Bottom(entry)) / 2 - (*list)["scrollPos"].asInt();
  point["text"] = entry["text"];
  return point;
}

// The mouse lights a language, the list closes without a pick and opens
// again, and the mouse goes to another language: that one alone is lit.
// With QUORVEL_PNG_DIR set, the list opened the second time is saved
// (language_list.png), and again scrolled to its end (language_list_end.png).
TEST_F(SettingFormTest, LanguageListLightsOnlyTheEntryUnderTheMouse) {
  Start();
  Open();
  for (int index : {3, 5}) {
    SCOPED_TRACE(index);
    ASSERT_TRUE(d_.Click("combo_set_language"));
    HWND drop = d_.WaitForWindowOfClass("ComboWnd");
    ASSERT_NE(nullptr, drop);
    const Json::Value entry = EntryPoint(d_.channel(), drop, index);
    ASSERT_TRUE(entry.isMember("x")) << d_.channel().Tree(drop).toStyledString();
    ASSERT_TRUE(d_.channel().Call("move", entry)["ok"].asBool()) << d_.channel().last_error();
    const std::vector<std::string> lit = {entry["text"].asString()};
    ASSERT_TRUE(PumpUntil([&] {
      const std::vector<std::string> hot = HotLanguages(d_.channel(), drop);
      return std::find(hot.begin(), hot.end(), lit[0]) != hot.end();
    }));
    EXPECT_EQ(lit, HotLanguages(d_.channel(), drop));
    const std::wstring png = PngFolder();
    if (index == 5 && !png.empty()) {
      // Saved once the lit entry's hover look has faded in.
      EXPECT_TRUE(PumpUntil([&] {
        const Json::Value tree = d_.channel().Tree(drop);
        const Json::Value* list = DropList(tree);
        return list && (*list)["children"][index]["hotAlpha"].asInt() == 255;
      }));
      EXPECT_TRUE(d_.channel().SavePng(drop, png + L"\\language_list.png"));
      // Its end, with the names in their own scripts (Thai, Arabic).
      Json::Value wheel = entry;
      wheel["delta"] = -20 * WHEEL_DELTA;
      EXPECT_TRUE(d_.channel().Call("wheel", wheel)["ok"].asBool()) << d_.channel().last_error();
      EXPECT_TRUE(PumpUntil([&] {
        const Json::Value tree = d_.channel().Tree(drop);
        const Json::Value* list = DropList(tree);
        return list && (*list)["scrollRange"].asInt() > 0 &&
               (*list)["scrollPos"].asInt() == (*list)["scrollRange"].asInt();
      }));
      EXPECT_TRUE(d_.channel().SavePng(drop, png + L"\\language_list_end.png"));
    }
    // Closed without a pick; the mouse is on the combo when it opens again.
    ASSERT_TRUE(d_.channel().Key(drop, VK_ESCAPE));
    ASSERT_TRUE(PumpUntil([&] { return d_.Gone(drop); }));
  }
}

// A rectangle of the screen as the channel's window list gives it.
RECT ScreenRectOf(const Json::Value& entry) {
  const Json::Value& r = entry["rect"];
  return RECT{r[0].asInt(), r[1].asInt(), r[2].asInt(), r[3].asInt()};
}

// What the screen shows in `rect` once it stands still (three equal reads in
// a row); empty when it never did.
testing_support::Picture StillScreen(const RECT& rect) {
  testing_support::Picture last, now;
  int same = 0;
  PumpUntil([&] {
    if (!testing_support::ReadScreen(rect, &now)) return false;
    same = now.pixels == last.pixels ? same + 1 : 0;
    last = now;
    return same >= 2;
  });
  return same >= 2 ? last : testing_support::Picture();
}

// The player's own mouse and keys, which the system gives to the window
// under the pointer (or with the focus) when the launcher takes them.
void ClickScreen(POINT at) {
  SetCursorPos(at.x, at.y);
  INPUT press[2] = {};
  press[0].type = press[1].type = INPUT_MOUSE;
  press[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  press[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, press, sizeof(INPUT));
}
void MoveScreen(POINT at) {
  INPUT move = {};
  move.type = INPUT_MOUSE;
  move.mi.dx = MulDiv(at.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
  move.mi.dy = MulDiv(at.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
  move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &move, sizeof(INPUT));
}
void PressKey(WORD vk) {
  INPUT press[2] = {};
  press[0].type = press[1].type = INPUT_KEYBOARD;
  press[0].ki.wVk = press[1].ki.wVk = vk;
  press[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, press, sizeof(INPUT));
}

// The launcher's UI thread held, as on a machine too loaded to run it:
// what the player does meanwhile waits in its queue. Released when it goes.
class HeldUi {
 public:
  explicit HeldUi(testing_support::LauncherChannel& channel) {
    static int count = 0;
    const std::wstring name = L"Local\\quorvel-held-" + std::to_wstring(GetCurrentProcessId()) +
                              L"-" + std::to_wstring(++count);
    release_ = CreateEventW(nullptr, TRUE, FALSE, (name + L"-release").c_str());
    held_ = CreateEventW(nullptr, TRUE, FALSE, (name + L"-held").c_str());
    Json::Value request(Json::objectValue);
    request["release"] = base::WideToUtf8(name + L"-release");
    request["held"] = base::WideToUtf8(name + L"-held");
    request["bound"] = static_cast<Json::UInt>(testing_support::kWaitBoundMs);
    held_ok_ = release_ && held_ && channel.Call("hold", request)["ok"].asBool() &&
               testing_support::WaitForSignal(held_);
  }
  ~HeldUi() {
    if (release_) SetEvent(release_);
    if (release_) CloseHandle(release_);
    if (held_) CloseHandle(held_);
  }
  bool held() const { return held_ok_; }

 private:
  HANDLE release_ = nullptr;
  HANDLE held_ = nullptr;
  bool held_ok_ = false;
};

// Turkish chosen after a restart in Turkish: its entry stands low in the
// scrolled list, over the options of closing the main window.
constexpr char kTurkishSettings[] =
    R"({"closeToHide": false, "autoUpdate": false, "downloadLimit": false, "downloadSpeed": 4096,
        "predlcLimit": false, "predlcSpeed": 4096, "automaticStart": false, "languageType": 10})";

// One click on a language, the one already chosen and another, on a machine
// too busy to take it at once, where the list lies over "Minimize to the
// system tray": the pick closes the list, the screen shows the dialog
// beneath again, and the option under the list keeps its value, though the
// player clicked there again (or pressed Esc) while the list still showed.
// Esc with the list open closes the list alone. With QUORVEL_PNG_DIR set, the screen
// is saved while the list shows (language_pick_held_N.png) and after
// (language_pick_after_N.png).
TEST_F(SettingFormTest, OneClickPicksALanguageAndTheListLeavesTheScreen) {
  Start(kTurkishSettings);
  Open();
  ASSERT_TRUE(d_.ScrollIntoView("combo_set_language"));
  const RECT dialog = ScreenRectOf(d_.channel().WindowEntry(d_.dialog()));
  // The dialog has no frame: its client area starts at its window's corner.
  const int y = d_.ScrollPos();
  auto on_screen = [&](const Json::Value& node) {
    return RECT{dialog.left + node["rect"][0].asInt(), dialog.top + Top(node) - y,
                dialog.left + node["rect"][2].asInt(), dialog.top + Bottom(node) - y};
  };
  const RECT tray = on_screen(*d_.Node("option_trayicon"));
  const RECT cancel = on_screen(*d_.Node("btn_cancel"));
  const POINT on_cancel{(cancel.left + cancel.right) / 2, (cancel.top + cancel.bottom) / 2};
  // Waits until the input the player gave before has been taken: the pointer
  // then moved onto Cancel lights it (or the dialog has gone, Esc taken).
  auto taken = [&] {
    MoveScreen(on_cancel);
    return PumpUntil([&] {
      if (d_.Enabled(d_.main())) return true;
      const Json::Value* button = d_.Node("btn_cancel");
      return button && (*button)["state"].asInt() == 1;
    });
  };
  auto closing_option_unchanged = [&] {
    EXPECT_FALSE(d_.Enabled(d_.main())) << "the dialog took the Esc";
    ASSERT_FALSE(d_.Gone(d_.dialog()));
    EXPECT_FALSE((*d_.Node("option_trayicon"))["selected"].asBool());
    EXPECT_TRUE((*d_.Node("option_exit"))["selected"].asBool());
  };
  const testing_support::Picture beneath = StillScreen(dialog);
  ASSERT_FALSE(beneath.pixels.empty());
  const std::wstring png = PngFolder();

  const int chosen = (*d_.Node("combo_set_language"))["curSel"].asInt();
  // The entry already chosen, then another, each followed by a click meant
  // for the list; then the now chosen one followed by Esc.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round == 0 ? "the entry already chosen" : round == 1 ? "another entry"
                                                                       : "then Esc");
    ASSERT_TRUE(d_.Click("combo_set_language"));
    HWND drop = d_.WaitForWindowOfClass("ComboWnd");
    ASSERT_NE(nullptr, drop);
    const RECT list = ScreenRectOf(d_.channel().WindowEntry(drop));
    const testing_support::PictureRect in_dialog{list.left - dialog.left, list.top - dialog.top,
                                                 list.right - dialog.left, list.bottom - dialog.top};
    const testing_support::Picture under_list = testing_support::Crop(beneath, in_dialog);
    // The tray option's place that the list covers.
    const RECT covered{std::max(tray.left, list.left), std::max(tray.top, list.top),
                       std::min(tray.right, list.right), std::min(tray.bottom, list.bottom)};
    ASSERT_TRUE(covered.left < covered.right && covered.top < covered.bottom);
    // The entry where it is seen in the scrolled list: the chosen one, then
    // its neighbour.
    const int picked = chosen + std::min(round, 1);
    Json::Value entry = EntryPoint(d_.channel(), drop, picked);
    ASSERT_TRUE(entry.isMember("x"));
    const POINT on_entry{list.left + entry["x"].asInt(), list.top + entry["y"].asInt()};
    ASSERT_TRUE(on_entry.y > list.top && on_entry.y < list.bottom) << entry["text"].asString();

    ASSERT_TRUE(PumpUntil([&] { return StillScreen(list).pixels != under_list.pixels; }));
    {
      HeldUi busy(d_.channel());
      ASSERT_TRUE(busy.held());
      ClickScreen(on_entry);
      // What the player does next is meant for the list still on screen.
      if (round < 2) {
        ClickScreen(POINT{(covered.left + covered.right) / 2, (covered.top + covered.bottom) / 2});
      } else {
        PressKey(VK_ESCAPE);
      }
      // Off every window, so that no hover changes what lies under the list.
      SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
      testing_support::Picture shown;
      ASSERT_TRUE(testing_support::ReadScreen(list, &shown));
      EXPECT_NE(under_list.pixels, shown.pixels) << "the list was not on screen";
      if (!png.empty()) {
        EXPECT_TRUE(testing_support::SaveScreenPng(
            dialog, png + L"\\language_pick_held_" + std::to_wstring(round) + L".png"));
      }
    }
    ASSERT_TRUE(PumpUntil([&] { return d_.Gone(drop); }));
    // The dialog beneath, drawn again where the list was.
    testing_support::Picture now;
    EXPECT_TRUE(PumpUntil([&] {
      return testing_support::ReadScreen(list, &now) && now.pixels == under_list.pixels;
    }));
    if (!png.empty()) {
      EXPECT_TRUE(testing_support::SaveScreenPng(
          dialog, png + L"\\language_pick_after_" + std::to_wstring(round) + L".png"));
    }
    ASSERT_TRUE(taken());
    ASSERT_NO_FATAL_FAILURE(closing_option_unchanged());
    EXPECT_EQ(picked, (*d_.Node("combo_set_language"))["curSel"].asInt());
  }

  // Esc with the list open closes the list alone.
  ASSERT_TRUE(d_.Click("combo_set_language"));
  HWND drop = d_.WaitForWindowOfClass("ComboWnd");
  ASSERT_NE(nullptr, drop);
  PressKey(VK_ESCAPE);
  ASSERT_TRUE(PumpUntil([&] { return d_.Gone(drop); }));
  ASSERT_TRUE(taken());
  ASSERT_NO_FATAL_FAILURE(closing_option_unchanged());
}

// The game-folder label on the Game files page of a launcher started with
// `settings`, or null.
Json::Value GamePathNode(const std::string& settings) {
  SettingsDriver d;
  if (!d.Start(settings) || !d.Open() || !d.ShowPage(1)) return Json::Value();
  const Json::Value* node = d.Node("text_game_path");
  return node ? *node : Json::Value();
}

// The game's path in its box: whole when it fits, else cut with an ellipsis
// at its end.
TEST(SettingFormPathTest, ALongGamePathEndsInAnEllipsis) {
  const std::string folder =
      "C:\\\\Games\\\\A folder with a rather long name for the test\\\\Another level\\\\Quorvel Game";
  std::string settings = kSettings;
  settings.insert(settings.find('{') + 1, "\"gamePath\": \"" + folder + "\", ");
  const Json::Value path = GamePathNode(settings);
  ASSERT_FALSE(path.isNull());
  const std::string plain = path["text"].asString();
  ASSERT_EQ("C:\\Games\\A", plain.substr(0, 10));
  ASSERT_TRUE(path["cut"].asBool()) << "the path must not fit for this test";
  const std::wstring shown = base::Utf8ToWide(path["shown"].asString());
  ASSERT_GT(shown.size(), 1u);
  EXPECT_EQ(L'\u2026', shown.back());
  EXPECT_EQ(0u, base::Utf8ToWide(plain).find(shown.substr(0, shown.size() - 1)));
  EXPECT_GT(shown.size(), 20u) << "the ellipsis cuts only what does not fit";

  // A short one shows whole.
  const Json::Value whole = GamePathNode(kSettings);
  ASSERT_FALSE(whole.isNull());
  EXPECT_FALSE(whole["cut"].asBool());
  EXPECT_EQ(whole["text"].asString(), whole["shown"].asString());
}

// The node of `tree` whose children hold the one named `name`, or null.
const Json::Value* ParentOf(const Json::Value& tree, const std::string& name) {
  for (const Json::Value& child : tree["children"]) {
    if (child["name"].asString() == name) return &tree;
    if (const Json::Value* found = ParentOf(child, name)) return found;
  }
  return nullptr;
}

// An Arabic text is measured as it is drawn, its letters joined: the label
// of an auto-sized button sits in its middle, and the (i) mark stands as
// close to its label as in English. (Measured as its letters set apart, an
// Arabic text came out a third wider than its ink: button labels left of
// their middle, the mark some 40 px off.)
TEST(SettingFormTextTest, ArabicSitsWhereEnglishDoes) {
  using testing_support::InkBounds;
  using testing_support::PictureRect;
  std::map<std::string, int> tip_gaps;
  for (const char* code : {"en", "ar"}) {
    SCOPED_TRACE(code);
    SettingsDriver d;
    ASSERT_TRUE(d.Start(kSettings, {L"set_language", base::Utf8ToWide(code)}));
    ASSERT_NE(nullptr, d.Open());
    ASSERT_TRUE(d.ShowPage(1));
    const std::wstring path = d.launcher().Path(L"game_files.png");
    ASSERT_TRUE(d.channel().SavePng(d.dialog(), path)) << d.channel().last_error();
    testing_support::Picture picture;
    ASSERT_TRUE(testing_support::ReadPng(path, &picture));
    const Json::Value tree = d.channel().Tree(d.dialog());
    // Where a control of the page list is seen.
    const int scrolled = (*FindNode(tree, "setting_pages"))["scrollPos"].asInt();
    auto seen = [&](const Json::Value& node, int inset) {
      const Json::Value& r = node["rect"];
      return PictureRect{r[0].asInt() + inset, r[1].asInt() - scrolled + inset,
                         r[2].asInt() - inset, r[3].asInt() - scrolled - inset};
    };

    // Inside the button's border and round corners.
    const PictureRect button = seen(*FindNode(tree, "btn_find_game"), 4);
    const PictureRect label = InkBounds(picture, button);
    ASSERT_FALSE(label.Empty());
    EXPECT_LE(std::abs((label.left - button.left) - (button.right - label.right)), 2)
        << "the label's ink " << label.left << ".." << label.right << " in " << button.left
        << ".." << button.right;

    const Json::Value* row = ParentOf(tree, "local_tip");
    ASSERT_NE(nullptr, row);
    const Json::Value& title = (*row)["children"][0];
    const PictureRect ink = InkBounds(picture, seen(title, 0));
    ASSERT_FALSE(ink.Empty());
    tip_gaps[code] = seen(*FindNode(tree, "local_tip"), 0).left - ink.right;
  }
  EXPECT_LE(std::abs(tip_gaps["ar"] - tip_gaps["en"]), 2)
      << "the mark stands " << tip_gaps["ar"] << " px from its Arabic label, "
      << tip_gaps["en"] << " px from its English one";
}

// Each page in every language: no text cut, nothing outside its parent.
// With QUORVEL_PNG_DIR set, each page is saved as PNG (settings_<page>_<code>).
class SettingFormLookTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SettingFormLookTest, EveryLanguageFitsOnEachPage) {
  const std::wstring png = PngFolder();
  const char* code = GetParam();
  SCOPED_TRACE(code);
  SettingsDriver d;
  ASSERT_TRUE(d.Start(kSettings, {L"set_language", base::Utf8ToWide(code)}));
  ASSERT_NE(nullptr, d.Open());
  for (int page = 0; page < 3; ++page) {
    ASSERT_TRUE(d.ShowPage(page));
    // Only what is in view is judged, as the player sees it.
    Json::Value tree = d.channel().Tree(d.dialog());
    Json::Value& pages = *const_cast<Json::Value*>(FindNode(tree, "setting_pages"));
    Json::Value& shown = pages["children"][page];
    for (const std::string& fault : testing_support::LayoutFaults(shown)) {
      // The game's path is the player's, not a language text: a long one
      // ends in an ellipsis by design.
      if (fault.rfind("text_game_path:", 0) == 0) continue;
      ADD_FAILURE() << "page " << page << ": " << fault;
    }
    for (const char* name : {"setting_btns", "btn_cancel", "btn_confirm"}) {
      for (const std::string& fault : testing_support::LayoutFaults(*FindNode(tree, name)))
        ADD_FAILURE() << fault;
    }
    if (!png.empty()) {
      const std::wstring path = png + L"\\settings_" + std::to_wstring(page) + L"_" + base::Utf8ToWide(code) + L".png";
      EXPECT_TRUE(d.channel().SavePng(d.dialog(), path));
    }
  }
}
INSTANTIATE_TEST_SUITE_P(Languages, SettingFormLookTest, ::testing::ValuesIn(kWindowLanguages),
                         LanguageCaseName);

}  // namespace
