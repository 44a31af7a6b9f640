// The main window's web view, jump links and language switch, in a test
// launcher with the stand-in browser runtime beside it: the activity page's
// address (override, directory reply, language), the view hidden until a
// load ends, the developer tools only with the override, pop-ups handed to
// the system's browser only when they are web addresses, jump links, and a
// language chosen in a dialog taking effect once that dialog has gone.

#include <gtest/gtest.h>

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/controller/launcher_messages.h"
#include "base/file/path_util.h"
#include "base/util/text_convert.h"
#include "test_support/file_bytes.h"
#include "test_support/launcher_channel.h"
#include "test_support/publisher_client.h"
#include "test_support/pump_until.h"
#include "testing/cef_runtime/standin_api.h"

namespace {

using testing_support::FindNode;
using testing_support::HwndJson;
using testing_support::PumpUntil;

constexpr int kGerman = 15;  // the language index of "de"
constexpr char kUnreachableGate[] = "http://127.0.0.1:9/";

std::wstring Built(const wchar_t* relative) { return base::GetModuleDirectory() + relative; }

// The colour a PNG has at a point, as 0xAARRGGBB (0 when it cannot be read).
uint32_t PngPixel(const std::wstring& path, int x, int y) {
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return 0;
  uint32_t argb = 0;
  {
    Gdiplus::Bitmap bitmap(path.c_str());
    Gdiplus::Color colour;
    if (bitmap.GetLastStatus() == Gdiplus::Ok && bitmap.GetPixel(x, y, &colour) == Gdiplus::Ok)
      argb = colour.GetValue();
  }
  Gdiplus::GdiplusShutdown(token);
  return argb;
}

// With QUORVEL_PNG_DIR set (a folder), renderings are kept there too.
std::wstring PngFolder() {
  wchar_t folder[MAX_PATH] = {};
  DWORD length = GetEnvironmentVariableW(L"QUORVEL_PNG_DIR", folder, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

// Saves the main window's rendering under `name` in QUORVEL_PNG_DIR, when set.
void KeepPng(testing_support::LauncherChannel& channel, HWND main, const wchar_t* name) {
  const std::wstring folder = PngFolder();
  if (!folder.empty()) {
    EXPECT_TRUE(channel.SavePng(main, folder + L"\\" + name));
  }
}

// A test launcher with a copy of the stand-in runtime in its "cef" folder,
// whose servers are given by `setting_json` ("save/setting.json").
class WebViewLauncher {
 public:
  WebViewLauncher() {
    CreateDirectoryW(launcher_.Path(L"cef").c_str(), nullptr);
    for (const wchar_t* name : {L"libcef.dll", L"cef_helper.exe", L"dummy_cmd.exe"}) {
      const std::wstring from = Built(QUORVEL_CEF_RUNTIME) + L"\\" + name;
      EXPECT_TRUE(CopyFileW(from.c_str(), launcher_.Path(std::wstring(L"cef\\") + name).c_str(),
                            FALSE));
    }
  }

  // Starts it (not on its first run) and waits for the web view's browser.
  bool Start(const std::string& setting_json,
             const std::string& env_json = R"({"closeToHide": false, "autoUpdate": false})") {
    CreateDirectoryW(launcher_.Path(L"save").c_str(), nullptr);
    testing_support::WriteFileBytes(launcher_.Path(L"save\\EnvConfig.json"), env_json);
    testing_support::WriteFileBytes(launcher_.Path(L"save\\setting.json"), setting_json);
    if (!launcher_.StartWithChannel()) return false;
    if (!PumpUntil([this] { return (main_ = launcher_.MainWindow()) != nullptr; })) return false;
    return PumpUntil([this] { return BrowserId() >= 0; });
  }

  testing_support::LauncherChannel& channel() { return launcher_.channel(); }
  testing_support::ChannelLauncher& launcher() { return launcher_; }
  HWND main() const { return main_; }

  // The reply of "browser_view" for a control of the main window.
  Json::Value View(const std::string& view = "webview") {
    Json::Value request(Json::objectValue);
    request["view"] = view;
    return channel().Call("browser_view", request);
  }
  int BrowserId() {
    Json::Value reply = View();
    return reply["browser"].isInt() ? reply["browser"].asInt() : -1;
  }

  // Raises a stand-in event for the web view's browser; true when raised.
  bool Raise(const std::string& event, const std::string& text, int number = 0) {
    Json::Value request(Json::objectValue);
    request["event"] = event;
    request["text"] = text;
    request["number"] = number;
    return channel().Call("browser_event", request)["raised"].asBool();
  }

  // The stand-in's log lines of the web view's browser, without the prefix.
  std::vector<std::string> BrowserLog() {
    const std::string prefix = "browser " + std::to_string(BrowserId()) + " ";
    const std::string log = testing_support::ReadFileBytes(launcher_.Path(L"cef\\standin.log"));
    std::vector<std::string> lines;
    for (const std::string& line : testing_support::SplitLines(log)) {
      if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line.substr(prefix.size()));
    }
    return lines;
  }
  int CountLog(const std::string& line) {
    std::vector<std::string> log = BrowserLog();
    return static_cast<int>(std::count(log.begin(), log.end(), line));
  }
  bool WaitForLog(const std::string& line, int times = 1) {
    return PumpUntil([&] { return CountLog(line) >= times; });
  }
  bool AnyLogContains(const std::string& part) {
    const std::string log = testing_support::ReadFileBytes(launcher_.Path(L"cef\\standin.log"));
    return log.find(part) != std::string::npos;
  }

  // The addresses handed to the system's browser, in order.
  std::vector<std::string> ShellUrls() {
    std::vector<std::string> urls;
    const Json::Value reply = channel().Call("shell");
    for (const Json::Value& open : reply["opened"]) {
      EXPECT_EQ(reinterpret_cast<intptr_t>(main_), open["owner"].asInt64());
      urls.push_back(open["url"].asString());
    }
    return urls;
  }

  Json::Value Node(const std::string& name) {
    Json::Value tree = channel().Tree(main_);
    const Json::Value* node = FindNode(tree, name);
    return node ? *node : Json::Value();
  }
  bool WaitForVisible(const std::string& name, bool visible) {
    return PumpUntil([&] { return Node(name)["visible"].asBool() == visible; });
  }

  // The main window rendered off-screen: the colour at the centre of a
  // control, as 0x00RRGGBB.
  uint32_t ColourAtCentreOf(const std::string& name, const std::wstring& png) {
    if (!channel().SavePng(main_, png)) return 0xFFFFFFFFu;
    const Json::Value rect = Node(name)["rect"];
    if (!rect.isArray() || rect.size() != 4) return 0xFFFFFFFFu;
    return PngPixel(png, (rect[0].asInt() + rect[2].asInt()) / 2,
                    (rect[1].asInt() + rect[3].asInt()) / 2) &
           0xFFFFFFu;
  }

  // The current language's text of an id.
  std::string Text(const std::string& id) {
    Json::Value request(Json::objectValue);
    request["id"] = id;
    return channel().Call("text", request)["text"].asString();
  }

  // A box over the main window, and its closing by its "No" button.
  HWND OpenBox() {
    Json::Value request(Json::objectValue);
    request["title"] = "A question";
    request["content"] = "Go on?";
    request["yes"] = "Yes";
    request["no"] = "No";
    Json::Value reply = channel().Call("msgbox", request);
    return testing_support::HwndOf(reply["hwnd"]);
  }
  // Says why when the box stays: the click refused, or what the box and its
  // button were like after it.
  ::testing::AssertionResult CloseBox(HWND box) {
    if (!channel().Click(box, "btn_no"))
      return ::testing::AssertionFailure() << "the click was refused: " << channel().last_error();
    if (PumpUntil([&] { return channel().WindowEntry(box).isNull(); }))
      return ::testing::AssertionSuccess();
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    const Json::Value tree = channel().Tree(box);
    const Json::Value* no = FindNode(tree, "btn_no");
    return ::testing::AssertionFailure()
           << "the box stayed after a click on its \"No\": "
           << Json::writeString(writer, channel().WindowEntry(box)) << "; its button: "
           << (no ? Json::writeString(writer, *no) : std::string("none"));
  }

 private:
  testing_support::ChannelLauncher launcher_{Built(QUORVEL_LAUNCHER_TEST_EXE)};
  HWND main_ = nullptr;
};

std::string Setting(const std::string& gate, const std::string& activity_override = "") {
  Json::Value setting(Json::objectValue);
  setting["GateURLs"].append(gate);
  if (!activity_override.empty()) setting["ActivityURL"] = activity_override;
  Json::StreamWriterBuilder writer;
  return Json::writeString(writer, setting);
}

// The override is loaded as it stands; its first load fails, so the view
// stays hidden until a load ends, whatever its status. Its developer tools
// appear in the second view.
TEST(WebViewTest, OverrideLoadsAsItStandsWithDeveloperTools) {
  const std::string address = "http://unreachable.test/activity?from=override";
  WebViewLauncher launcher;
  ASSERT_TRUE(launcher.Start(Setting(kUnreachableGate, address)));

  ASSERT_TRUE(launcher.WaitForLog("LoadURL " + address));
  ASSERT_TRUE(launcher.WaitForLog("OnLoadError -105 " + address));
  for (const std::string& line : launcher.BrowserLog())
    EXPECT_EQ(std::string::npos, line.find("&lang=")) << line;
  EXPECT_FALSE(launcher.Node("webview")["visible"].asBool());
  EXPECT_TRUE(launcher.View()["devtools"].asBool());
  EXPECT_TRUE(launcher.AnyLogContains("ShowDevTools"));
  EXPECT_TRUE(launcher.Node("webview_debug")["visible"].asBool());

  ASSERT_TRUE(launcher.Raise("load_end", "", 404));
  EXPECT_TRUE(launcher.WaitForVisible("webview", true));

  // Once shown, the view shows the page it loads.
  const std::string page = "http://127.0.0.1:9/shown";
  ASSERT_TRUE(launcher.Raise("load", page));
  ASSERT_TRUE(launcher.WaitForLog("OnLoadEnd 200", 1));
  const std::wstring png = launcher.launcher().Path(L"override.png");
  EXPECT_TRUE(PumpUntil([&] {
    return launcher.ColourAtCentreOf("webview", png) ==
           QuorvelStandinColour(base::Utf8ToWide(page).c_str());
  }));
  KeepPng(launcher.channel(), launcher.main(), L"main_override_devtools.png");
}

// Without the override: the activity address (none here, the servers being
// unreachable) with the player's language, no developer tools, and the view
// shown once the page has loaded. The engine's news refresh loads again.
TEST(WebViewTest, LoadsTheActivityPageInThePlayersLanguage) {
  WebViewLauncher launcher;
  ASSERT_TRUE(launcher.Start(Setting(kUnreachableGate),
                             R"({"closeToHide": false, "autoUpdate": false, "languageType": 3})"));
  ASSERT_TRUE(launcher.WaitForLog("LoadURL &lang=ko"));
  EXPECT_TRUE(launcher.WaitForVisible("webview", true));
  EXPECT_FALSE(launcher.View()["devtools"].asBool());
  EXPECT_FALSE(launcher.AnyLogContains("ShowDevTools"));
  EXPECT_FALSE(launcher.Node("webview_debug")["visible"].asBool());

  const int loads = launcher.CountLog("LoadURL &lang=ko");
  Json::Value request(Json::objectValue);
  request["message"] = MsgReloadNews;
  ASSERT_TRUE(launcher.channel().Engine(request));
  EXPECT_TRUE(launcher.WaitForLog("LoadURL &lang=ko", loads + 1));
}

// A page's pop-ups: web addresses go to the system's browser over the main
// window, nothing else does (dropped ones are traced), and the launcher
// never loads or opens the target itself.
TEST(WebViewTest, PopupsReachTheShellOnlyAsWebAddresses) {
  WebViewLauncher launcher;
  ASSERT_TRUE(launcher.Start(Setting(kUnreachableGate)));
  ASSERT_TRUE(launcher.WaitForLog("LoadURL &lang=en"));
  // The view takes its address when the runtime starts the load.
  std::string page;
  ASSERT_TRUE(PumpUntil([&] { return !(page = launcher.View()["url"].asString()).empty(); }));

  // The longest address the shell is handed, and one byte more.
  const std::string longest = "https://example.test/" + std::string(2048 - 21, 'a');
  const std::string too_long = longest + "a";
  const std::string huge = "https://example.test/" + std::string(1 << 20, 'b');
  struct Case {
    const char* url;
    bool to_shell;
    bool traced;
  } cases[] = {
      {longest.c_str(), true, false},
      {too_long.c_str(), false, true},
      {huge.c_str(), false, true},
      {"http://127.0.0.1:9/news?id=1", true, false},
      {"HTTPS://example.test/event", true, false},
      {"file:///C:/Windows/System32/calc.exe", false, true},
      {"\\\\server\\share\\setup.exe", false, true},
      {"ms-settings:privacy", false, true},
      {"javascript:alert(1)", false, true},
      {"http://", false, true},  // no host
      {"", false, false},        // the browser's own client drops it
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.url).substr(0, 80));
    ASSERT_TRUE(launcher.Raise("popup", c.url));
    if (c.to_shell) expected.push_back(c.url);
    EXPECT_EQ(expected, launcher.ShellUrls());
    EXPECT_FALSE(launcher.AnyLogContains("opened a pop-up window"));
    if (*c.url) {
      EXPECT_EQ(0, launcher.CountLog(std::string("LoadURL ") + c.url));
    }
  }
  EXPECT_EQ(page, launcher.View()["url"].asString());

  const std::wstring trace = launcher.launcher().Path(L"save\\dltrace.log");
  for (const Case& c : cases) {
    if (!c.traced) continue;
    const std::string url = c.url;
    // Long ones are traced cut.
    const std::string line = std::string("web view: pop-up not handed to the shell: \"") +
                             (url.size() > 512 ? url.substr(0, 512) + "...\"" : url + "\"");
    EXPECT_TRUE(PumpUntil([&] {
      return testing_support::ReadFileBytes(trace).find(line) != std::string::npos;
    })) << line;
  }
  const std::string traced = testing_support::ReadFileBytes(trace);
  EXPECT_EQ(std::string::npos, traced.find("news?id=1"));
}

// The jump-link bar holds the configuration's links in its order; a click
// opens the link's address in the system's browser.
TEST(WebViewTest, JumpLinksOpenTheirAddresses) {
  WebViewLauncher launcher;
  ASSERT_TRUE(launcher.Start(Setting(kUnreachableGate)));
  Json::Value bar;
  ASSERT_TRUE(PumpUntil([&] {
    bar = launcher.Node("jump_links");
    return bar["children"].size() == 5;
  })) << bar.toStyledString();
  struct Link {
    const char* image;
    const char* key;
    const char* tooltip_id;
    const char* url;
  } links[] = {
      {"forum", "Forum_forum", "STRING_UI_LINK_FORUM", "http://127.0.0.1:8080/community/forum"},
      {"video", "Forum_video", "STRING_UI_LINK_VIDEO", "http://127.0.0.1:8080/community/video"},
      {"community", "Forum_community", "STRING_UI_LINK_COMMUNITY",
       "http://127.0.0.1:8080/community/community"},
      {"news", "Forum_news", "STRING_UI_LINK_NEWS", "http://127.0.0.1:8080/community/news"},
      {"faq", "FAQ", "STRING_UI_LINK_FAQ", "http://127.0.0.1:8080/support/faq?lang=en"},
  };
  std::vector<std::string> expected;
  for (Json::ArrayIndex i = 0; i < bar["children"].size(); ++i) {
    const Json::Value& button = bar["children"][i];
    const Link& link = links[i];
    SCOPED_TRACE(link.key);
    EXPECT_EQ(std::string("jump/") + link.image + "_normal.png", button["bkImage"].asString());
    EXPECT_EQ(std::string("jump/") + link.image + "_hot.png", button["hotImage"].asString());
    EXPECT_EQ(link.key, button["dataId"].asString());
    EXPECT_EQ(launcher.Text(link.tooltip_id), button["toolTip"].asString());
    EXPECT_FALSE(button["toolTip"].asString().empty());
    const Json::Value rect = button["rect"];
    EXPECT_EQ(48, rect[2].asInt() - rect[0].asInt());
    EXPECT_EQ(44, rect[3].asInt() - rect[1].asInt());
    Json::Value click(Json::objectValue);
    click["hwnd"] = HwndJson(launcher.main());
    click["x"] = (rect[0].asInt() + rect[2].asInt()) / 2;
    click["y"] = (rect[1].asInt() + rect[3].asInt()) / 2;
    ASSERT_TRUE(launcher.channel().Call("click", click)["ok"].asBool());
    expected.push_back(link.url);
    EXPECT_TRUE(PumpUntil([&] { return launcher.ShellUrls() == expected; }));
  }
}

// A language confirmed while a dialog is open waits for that dialog to go;
// then the texts, the page (reloaded with the new language) and the jump
// links follow it. Another dialog closing later changes nothing more.
TEST(WebViewTest, LanguageChangeWaitsForTheDialogThenReloadsThePage) {
  WebViewLauncher launcher;
  ASSERT_TRUE(launcher.Start(Setting(kUnreachableGate)));
  ASSERT_TRUE(launcher.WaitForLog("LoadURL &lang=en"));
  // The news link's tooltip shows the language; the main button's text would
  // also follow the update road's state.
  auto news_tooltip = [&] {
    const Json::Value bar = launcher.Node("jump_links");
    for (const Json::Value& button : bar["children"]) {
      if (button["dataId"].asString() == "Forum_news") return button["toolTip"].asString();
    }
    return std::string();
  };
  ASSERT_TRUE(PumpUntil([&] { return news_tooltip() == "News"; }));

  HWND box = launcher.OpenBox();
  ASSERT_NE(nullptr, box);
  Json::Value choice(Json::objectValue);
  choice["type"] = kGerman;
  ASSERT_TRUE(launcher.channel().Call("choose_language", choice)["pending"].asBool());
  // Still English while the dialog is open.
  EXPECT_EQ("News", news_tooltip());
  EXPECT_EQ("News", launcher.Text("STRING_UI_LINK_NEWS"));
  EXPECT_EQ(0, launcher.CountLog("LoadURL &lang=de"));

  ASSERT_TRUE(launcher.CloseBox(box));
  EXPECT_TRUE(launcher.WaitForLog("LoadURL &lang=de"));
  // The main button shows its state's text in German, whatever state it is in.
  EXPECT_TRUE(PumpUntil([&] {
    const Json::Value button = launcher.Node("btn_game");
    const std::string id = button["textId"].asString();
    return !id.empty() && button["text"].asString() == launcher.Text(id) &&
           launcher.Text("STRING_UI_LINK_NEWS") != "News";
  }));
  // The bar was built again: German tooltips, and the FAQ link of the German
  // configuration.
  const std::string news = launcher.Text("STRING_UI_LINK_NEWS");
  EXPECT_NE("News", news);
  Json::Value faq;
  ASSERT_TRUE(PumpUntil([&] {
    bool news_in_german = false;
    const Json::Value bar = launcher.Node("jump_links");
    for (const Json::Value& button : bar["children"]) {
      if (button["dataId"].asString() == "Forum_news") news_in_german = button["toolTip"] == news;
      if (button["dataId"].asString() == "FAQ") faq = button;
    }
    return news_in_german && !faq.isNull();
  }));
  Json::Value click(Json::objectValue);
  click["hwnd"] = HwndJson(launcher.main());
  click["x"] = (faq["rect"][0].asInt() + faq["rect"][2].asInt()) / 2;
  click["y"] = (faq["rect"][1].asInt() + faq["rect"][3].asInt()) / 2;
  ASSERT_TRUE(launcher.channel().Call("click", click)["ok"].asBool());
  EXPECT_TRUE(PumpUntil([&] {
    std::vector<std::string> urls = launcher.ShellUrls();
    return !urls.empty() && urls.back() == "http://127.0.0.1:8080/support/faq?lang=de";
  }));

  KeepPng(launcher.channel(), launcher.main(), L"main_after_language_change_de.png");
  const int german_loads = launcher.CountLog("LoadURL &lang=de");
  HWND second = launcher.OpenBox();
  ASSERT_NE(nullptr, second);
  ASSERT_TRUE(launcher.CloseBox(second));
  // A request after the close message has been handled sees its effects.
  launcher.channel().Tree(launcher.main());
  EXPECT_EQ(german_loads, launcher.CountLog("LoadURL &lang=de"));
}

// The activity address of the publisher's directory reply, followed by the
// language, as the sample run has it; the rendering is kept with
// QUORVEL_PNG_DIR.
TEST(WebViewPublisherTest, LoadsTheDirectorysActivityAddress) {
  testing_support::PublisherClient publisher;
  std::string error;
  ASSERT_TRUE(publisher.Connect(&error)) << error;
  ASSERT_TRUE(publisher.Reset());
  ASSERT_TRUE(publisher.SetConfig(testing_support::ActivityDirectoryConfig()));
  const std::string expected =
      publisher.Url("gate") + "/activity/index.html?from=launcher&lang=en";

  WebViewLauncher launcher;
  ASSERT_TRUE(launcher.Start(Setting(publisher.Url("gate") + "/")));
  ASSERT_TRUE(launcher.WaitForLog("LoadURL " + expected));
  ASSERT_TRUE(launcher.WaitForVisible("webview", true));
  const std::wstring png = launcher.launcher().Path(L"activity.png");
  EXPECT_TRUE(PumpUntil([&] {
    return launcher.ColourAtCentreOf("webview", png) ==
           QuorvelStandinColour(base::Utf8ToWide(expected).c_str());
  }));
  KeepPng(launcher.channel(), launcher.main(), L"main_web_view.png");
}

}  // namespace
