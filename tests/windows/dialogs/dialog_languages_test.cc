// Every language file against the dialogs: each dialog is opened in each
// language with its longest texts (the message box with a long detail too),
// and no label may be cut or ellipsised and no control may reach out of its
// parent. With QUORVEL_SHOTS_DIR set, the
// renderings are saved there as PNG files as well, with the design's two
// dialog pictures as the launcher draws them.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/util/text_convert.h"
#include "dialog_test.h"
#include "test_support/window_picture.h"
#include "windows/window_languages.h"

namespace windows_testing {
namespace {

// The languages go through the dialogs in groups, each group in a launcher of
// its own, so that a sharded run spreads them.
constexpr int kLanguageGroups = 4;

// The ids the launcher's message boxes show, by slot.
const char* const kTitles[] = {"STRING_ERROR_NOTICE", "STRING_UPDATE_NOTICE", "STRING_NOTICE"};
const char* const kContents[] = {
    "STRING_ERROR_INVALID_DISKSPACE", "STRING_ERROR_PATH_TOO_LONG", "STRING_ERROR_DLC_CLOSE",
    "STRING_UPDATE_LAUNCHER", "STRING_ERROR_CHECK_GAME_FAILED",
    "STRING_ERROR_EXCEED_MAX_GAME_INSTANCE", "STRING_ERROR_UPDATE", "STRING_ERROR_NEED_DISKSPACE",
    "STRING_ERROR_NEED_DISKSPACE_R", "STRING_ERROR_DLC_OUTDATED", "STRING_ERROR_DLC_FIRST",
    "STRING_ERROR_DLC_LAST", "STRING_CLOSE_CONFIRM_FOR_DOWNLOAD"};
const char* const kButtons[] = {"STRING_CONFIRM", "STRING_CANCEL", "STRING_ERROR_RETRY",
                                "STRING_DOWNLOAD_CONTINUE"};

using testing_support::InkIn;
using testing_support::Picture;
using testing_support::PictureRect;
using testing_support::ReadPng;

// The rect of the control named `name` in a window's tree, or an empty one.
PictureRect RectOf(const Json::Value& tree, const std::string& name) {
  const Json::Value* node = FindNode(tree, name);
  if (!node) return PictureRect{};
  const Json::Value& rect = (*node)["rect"];
  return PictureRect{rect[0].asInt(), rect[1].asInt(), rect[2].asInt(), rect[3].asInt()};
}

// The mean colour of `rect`, channel by channel.
std::vector<int> MeanIn(const Picture& picture, const PictureRect& rect) {
  std::vector<int64_t> sums(4, 0);
  int64_t n = 0;
  for (int y = std::max(rect.top, 0); y < std::min(rect.bottom, picture.height); ++y) {
    for (int x = std::max(rect.left, 0); x < std::min(rect.right, picture.width); ++x) {
      const uint32_t p = picture.At(x, y);
      for (int c = 0; c < 4; ++c) sums[c] += (p >> (8 * c)) & 0xFF;
      ++n;
    }
  }
  std::vector<int> mean;
  for (int64_t sum : sums) mean.push_back(n ? static_cast<int>(sum / n) : 0);
  return mean;
}

class DialogLanguagesTest : public DialogTest {
 protected:
  // Saves the window's picture and reads it back: the whole window, with
  // ink in each of `inked`.
  Picture Drawn(HWND window, const std::wstring& file, const std::vector<std::string>& inked) {
    Picture picture;
    const std::wstring path = launcher_.Path(file);
    EXPECT_TRUE(channel().SavePng(window, path)) << channel().last_error();
    EXPECT_TRUE(ReadPng(path, &picture));
    const Json::Value tree = channel().Tree(window);
    const Json::Value& root = tree["rect"];
    EXPECT_EQ(root[2].asInt() - root[0].asInt(), picture.width);
    EXPECT_EQ(root[3].asInt() - root[1].asInt(), picture.height);
    for (const std::string& name : inked) {
      if (picture.pixels.empty()) break;
      EXPECT_GT(InkIn(picture, RectOf(tree, name)), 20) << name << " drew no text";
    }
    return picture;
  }

  std::wstring Text(const char* id) {
    Json::Value request(Json::objectValue);
    request["id"] = id;
    return base::Utf8ToWide(channel().Call("text", request)["text"].asString());
  }

  // The ids of `ids` by the length of their text, longest first.
  template <size_t N>
  std::vector<std::string> Longest(const char* const (&ids)[N]) {
    std::vector<std::pair<size_t, std::string>> sized;
    for (const char* id : ids) sized.emplace_back(Text(id).size(), id);
    std::stable_sort(sized.begin(), sized.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> result;
    for (const auto& entry : sized) result.push_back(entry.second);
    return result;
  }

  // Saves the window's picture as NAME_LANGUAGE.png when shots are asked for.
  void Shoot(HWND window, const std::string& language, const std::string& name) {
    const char* folder = std::getenv("QUORVEL_SHOTS_DIR");
    if (!folder) return;
    const std::wstring path = std::wstring(folder, folder + std::strlen(folder)) + L"\\" +
                              std::wstring(name.begin(), name.end()) + L"_" +
                              std::wstring(language.begin(), language.end()) + L".png";
    EXPECT_TRUE(channel().SavePng(window, path)) << channel().last_error();
  }

  // Checks the window's layout, saves its picture when asked, closes it.
  void Check(const Opened& dialog, const std::string& language, const std::string& name) {
    ASSERT_NE(nullptr, dialog.window) << name;
    for (const std::string& fault : testing_support::LayoutFaults(channel().Tree(dialog.window)))
      faults_.push_back(language + " " + name + ": " + fault);
    Shoot(dialog.window, language, name);
    Close(dialog);
  }

  // The message box's detail is whole: the part of it its text area shows
  // is as high as its lines, and the text area ends above the footer.
  void CheckDetail(const Opened& box, const std::string& language) {
    const Json::Value tree = channel().Tree(box.window);
    const Json::Value* detail = FindNode(tree, "detail");
    const Json::Value* texts = FindNode(tree, "texts");
    const Json::Value* footer = FindNode(tree, "footer");
    const std::string where = language + " msgbox: ";
    if (!detail) {
      faults_.push_back(where + "no detail");
      return;
    }
    const PictureRect shown = RectOf(tree, "detail");
    PictureRect view = shown;
    if (texts) {
      const int scrolled = (*texts)["scrollPos"].asInt();
      const PictureRect area = RectOf(tree, "texts");
      view.top = std::max(shown.top - scrolled, area.top);
      view.bottom = std::min(shown.bottom - scrolled, area.bottom);
    }
    const int needed = (*detail)["textSize"][1].asInt();
    if (needed > view.bottom - view.top) {
      faults_.push_back(where + "the detail needs " + std::to_string(needed) + " px, shows " +
                        std::to_string(view.bottom - view.top));
    }
    if (!footer)
      faults_.push_back(where + "no footer");
    else if (view.bottom > RectOf(tree, "footer").top)
      faults_.push_back(where + "the detail runs under the footer");
  }

  void Close(const Opened& dialog) {
    Json::Value request(Json::objectValue);
    request["hwnd"] = HwndJson(dialog.window);
    request["command"] = SC_CLOSE;
    channel().Call("syscommand", request);
    EXPECT_TRUE(PumpUntil([&] { return Gone(dialog.window); }));
  }

  std::vector<std::string> faults_;
};

// The design's message box (the close question, its buttons' looks swapped)
// and install-folder dialog, drawn off-screen through the channel.
TEST_F(DialogLanguagesTest, DrawsTheDesignedDialogs) {
  Json::Value box(Json::objectValue);
  box["title"]["value"] = "STRING_NOTICE";
  box["title"]["isId"] = true;
  box["content"]["value"] = "STRING_CLOSE_CONFIRM_FOR_DOWNLOAD";
  box["content"]["isId"] = true;
  box["buttonIds"] = true;
  box["yes"] = "STRING_CONFIRM";
  box["no"] = "STRING_CANCEL";
  box["swap"] = true;
  Opened notice = Open("msgbox", box);
  ASSERT_NE(nullptr, notice.window);
  const Picture drawn =
      Drawn(notice.window, L"notice.png", {"title", "content", "btn_yes", "btn_no"});
  // The buttons' looks are swapped, not the same.
  if (!drawn.pixels.empty()) {
    const Json::Value tree = channel().Tree(notice.window);
    EXPECT_NE(MeanIn(drawn, RectOf(tree, "btn_yes")), MeanIn(drawn, RectOf(tree, "btn_no")));
  }
  Shoot(notice.window, "en", "design_msgbox");
  Close(notice);

  Json::Value space(Json::objectValue);
  space["available"] = static_cast<Json::UInt64>(7ull << 29);
  ASSERT_TRUE(channel().Call("drive", space)["ok"].asBool());
  Json::Value picker(Json::objectValue);
  picker["mode"] = "choose";
  picker["path"] = "C:\\Games";
  ASSERT_TRUE(channel().Call("picker", picker)["ok"].asBool());
  Opened form = Open("setup");
  ASSERT_TRUE(channel().Click(form.window, "btn_change"));
  ASSERT_TRUE(PumpUntil([&] { return TextOf(form.window, "text_set_path") == "C:\\Games\\Quorvel Game"; }));
  Drawn(form.window, L"setup.png", {"text_set_path", "btn_change"});
  Shoot(form.window, "en", "design_setup");
  Close(form);
}

// A folder too long for the install-folder dialog's box shows cut, ended by
// the ellipsis, in every language. With QUORVEL_SHOTS_DIR set each is saved
// as setup_cut_<language>.png.
TEST_F(DialogLanguagesTest, ALongFolderIsCutWithAnEllipsis) {
  const std::string folder = "C:\\Program Files (x86)\\Quorvel Entertainment\\Strategy Collection";
  const std::string path = folder + "\\Quorvel Game";
  Json::Value picker(Json::objectValue);
  picker["mode"] = "choose";
  picker["path"] = folder;
  ASSERT_TRUE(channel().Call("picker", picker)["ok"].asBool());
  for (const char* language : kWindowLanguages) {
    SCOPED_TRACE(language);
    Json::Value switch_to(Json::objectValue);
    switch_to["code"] = language;
    ASSERT_TRUE(channel().Call("language", switch_to)["ok"].asBool());
    Opened form = Open("setup");
    ASSERT_NE(nullptr, form.window);
    if (TextOf(form.window, "text_set_path") != path) {
      ASSERT_TRUE(channel().Click(form.window, "btn_change"));
      ASSERT_TRUE(PumpUntil([&] { return TextOf(form.window, "text_set_path") == path; }));
    }
    const Json::Value tree = channel().Tree(form.window);
    const Json::Value* shown_path = FindNode(tree, "text_set_path");
    ASSERT_NE(nullptr, shown_path);
    const std::string shown = (*shown_path)["shown"].asString();
    const std::string ellipsis = u8"\u2026";
    ASSERT_GT(shown.size(), ellipsis.size()) << shown;
    EXPECT_EQ(ellipsis, shown.substr(shown.size() - ellipsis.size()));
    EXPECT_EQ(0u, path.find(shown.substr(0, shown.size() - ellipsis.size()))) << shown;
    Shoot(form.window, language, "setup_cut");
    Close(form);
  }
}

// Thai is often written without spaces between its sentences too, as in a
// message a server sends: the box's text is wrapped at its word edges, no
// word cut across two lines.
TEST_F(DialogLanguagesTest, ThaiWithoutSpacesWrapsAtWordEdges) {
  Json::Value switch_to(Json::objectValue);
  switch_to["code"] = "th";
  ASSERT_TRUE(channel().Call("language", switch_to)["ok"].asBool());
  Json::Value box(Json::objectValue);
  box["title"]["value"] = "STRING_NOTICE";
  box["title"]["isId"] = true;
  // "Downloading is under way. If you close the launcher now, the download
  // stops and goes on next time. Close it?"
  box["content"]["value"] =
      u8"กำลังดาวน์โหลดอยู่หากปิดตัวเปิดเกมตอนนี้การดาวน์โหลดจะหยุดและดำเนินการต่อในครั้งถัดไปต้องการปิดหรือไม่";
  box["buttonIds"] = true;
  box["yes"] = "STRING_CONFIRM";
  box["no"] = "STRING_CANCEL";
  Opened notice = Open("msgbox", box);
  ASSERT_NE(nullptr, notice.window);
  const Json::Value tree = channel().Tree(notice.window);
  for (const std::string& fault : testing_support::LayoutFaults(tree)) ADD_FAILURE() << fault;
  const Json::Value* content = FindNode(tree, "content");
  ASSERT_NE(nullptr, content);
  EXPECT_NE(std::string::npos, (*content)["shown"].asString().find('\n'))
      << "the text is one line: " << (*content)["textArea"];
  Close(notice);
}

class DialogLanguageGroupTest : public DialogLanguagesTest,
                                public ::testing::WithParamInterface<int> {};

TEST_P(DialogLanguageGroupTest, EveryDialogFitsEveryLanguage) {
  Json::Value space(Json::objectValue);
  space["available"] = static_cast<Json::UInt64>(7ull << 29);  // 3.5 GiB: the red figure
  ASSERT_TRUE(channel().Call("drive", space)["ok"].asBool());
  int index = 0;
  for (const char* language : kWindowLanguages) {
    if (index++ % kLanguageGroups != GetParam()) continue;
    SCOPED_TRACE(language);
    Json::Value switch_to(Json::objectValue);
    switch_to["code"] = language;
    ASSERT_TRUE(channel().Call("language", switch_to)["ok"].asBool());

    const std::vector<std::string> buttons = Longest(kButtons);
    Json::Value box(Json::objectValue);
    box["title"]["value"] = Longest(kTitles)[0];
    box["title"]["isId"] = true;
    box["content"]["value"] = Longest(kContents)[0];
    box["content"]["isId"] = true;
    box["buttonIds"] = true;
    box["yes"] = buttons[0];
    box["no"] = buttons[1];
    // A detail of three paragraphs, the language's three longest texts, as
    // long as an error report's.
    const std::vector<std::string> contents = Longest(kContents);
    std::wstring detail;
    for (size_t i = 0; i < 3; ++i) detail += (i ? L"\n" : L"") + Text(contents[i].c_str());
    box["detail"]["value"] = base::WideToUtf8(detail);
    const Opened message = Open("msgbox", box);
    CheckDetail(message, language);
    Check(message, language, "msgbox");

    Check(Open("setup"), language, "setup");

    Json::Value options(Json::objectValue);
    options["content"] = "STRING_SHUT_OPTION_NOTICE";
    options["group"] = "shutdown_options";
    options["options"].append("STRING_SHUT_OPTION_TRAYICON");
    options["options"].append("STRING_SHUT_OPTION_EXIT");
    options["button"] = "STRING_CONFIRM";
    Check(Open("options", options), language, "options");
  }
  std::string all;
  for (const std::string& fault : faults_) all += fault + "\n";
  EXPECT_TRUE(faults_.empty()) << faults_.size() << " faults:\n" << all;
}
INSTANTIATE_TEST_SUITE_P(Groups, DialogLanguageGroupTest, ::testing::Range(0, kLanguageGroups));

}  // namespace
}  // namespace windows_testing
