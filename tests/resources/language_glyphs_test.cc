// Every text of every language file has real glyphs in every font the skin
// defines (face, weight and size), in the face that ends up drawing it in
// this prefix (the run command's set-up): the skin font's own face, or the
// face the UI framework hands a script to when that face lacks it (Thai,
// Arabic), with the launcher's fonts installed as the launcher installs
// them and the faces the system links to them. A letter the face does not
// hold comes out as its missing-glyph box; the test compares each letter's
// glyph with that box. Checking all texts in all fonts covers each
// control's text in its own font.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/util/fonts.h"
#include "base/util/text_convert.h"
#include "ui/render/script_fonts.h"
#include "test_support/pump_until.h"

namespace {

const char* const kLanguages[] = {"ar", "de", "en", "es", "fr", "id", "it", "ko", "ms",
                                  "pl", "pt_BR", "ru", "th", "tr", "vi", "zh_CN", "zh_TW"};

std::string ReadFile(const std::wstring& path) {
  std::string bytes;
  if (FILE* file = _wfopen(path.c_str(), L"rb")) {
    char chunk[4096];
    for (size_t got; (got = fread(chunk, 1, sizeof(chunk), file)) > 0;) bytes.append(chunk, got);
    fclose(file);
  }
  return bytes;
}

// The "ID = text" lines of a language file.
std::map<std::string, std::wstring> LanguageTexts(const std::string& language) {
  std::map<std::string, std::wstring> texts;
  std::istringstream lines(ReadFile(QUORVEL_LANG_DIR L"\\" + base::Utf8ToWide(language) + L".ini"));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == ';') continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string id = line.substr(0, equals), text = line.substr(equals + 1);
    id.erase(id.find_last_not_of(" \t\r") + 1);
    text.erase(0, text.find_first_not_of(" \t"));
    text.erase(text.find_last_not_of("\r") + 1);
    texts[id] = base::Utf8ToWide(text);
  }
  return texts;
}

struct SkinFont {
  std::string id;
  std::wstring face;
  bool bold = false;
  int size = 0;
};

// The skin's fonts, with "system" and "button" as the launcher resolves them.
std::vector<SkinFont> SkinFonts() {
  std::vector<SkinFont> fonts;
  const std::string markup = ReadFile(QUORVEL_GLOBAL_XML);
  const std::regex element("<Font ([^>]*)/?>");
  for (std::sregex_iterator it(markup.begin(), markup.end(), element), end; it != end; ++it) {
    const std::string attributes = (*it)[1];
    auto attribute = [&](const std::string& name) {
      std::smatch value;
      return std::regex_search(attributes, value, std::regex(name + "=\"([^\"]*)\""))
                 ? value[1].str()
                 : std::string();
    };
    SkinFont font;
    font.id = attribute("id");
    font.bold = attribute("bold") == "true";
    font.size = std::stoi(attribute("size"));
    const std::string name = attribute("name");
    font.face = (name == "system" || name == "button") ? kFontFaceNames[font.bold ? 3 : 2]
                                                       : base::Utf8ToWide(name);
    fonts.push_back(font);
  }
  return fonts;
}

// Tells a letter's glyph from the face's missing-glyph box.
class GlyphChecker {
 public:
  explicit GlyphChecker(const SkinFont& skin_font) : dc_(CreateCompatibleDC(nullptr)) {
    LOGFONTW logfont = {};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(logfont), &logfont);
    wcsncpy(logfont.lfFaceName, skin_font.face.c_str(), LF_FACESIZE - 1);
    logfont.lfCharSet = DEFAULT_CHARSET;
    logfont.lfHeight = -skin_font.size;
    if (skin_font.bold) logfont.lfWeight += 700;
    font_ = CreateFontIndirectW(&logfont);
    old_ = SelectObject(dc_, font_);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc_, LF_FACESIZE, face);
    face_ = face;
    box_ = Glyph(0, GGO_GLYPH_INDEX);
  }
  ~GlyphChecker() {
    SelectObject(dc_, old_);
    DeleteObject(font_);
    DeleteDC(dc_);
  }

  const std::wstring& face() const { return face_; }

  bool IsBox(wchar_t letter) {
    auto known = boxes_.find(letter);
    if (known != boxes_.end()) return known->second;
    return boxes_[letter] = Glyph(letter, 0) == box_;
  }

 private:
  std::string Glyph(UINT code, UINT flags) {
    const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS metrics = {};
    const DWORD size =
        GetGlyphOutlineW(dc_, code, GGO_GRAY8_BITMAP | flags, &metrics, 0, nullptr, &identity);
    std::string bits(reinterpret_cast<const char*>(&metrics), sizeof(metrics));
    if (size == GDI_ERROR || size == 0) return bits;
    std::string pixels(size, '\0');
    GetGlyphOutlineW(dc_, code, GGO_GRAY8_BITMAP | flags, &metrics, size, &pixels[0], &identity);
    return bits + pixels;
  }

  HDC dc_;
  HFONT font_ = nullptr;
  HGDIOBJ old_ = nullptr;
  std::wstring face_;
  std::string box_;
  std::map<wchar_t, bool> boxes_;
};

bool Drawn(wchar_t letter) {
  // Controls, spaces and format characters have no ink to check.
  WORD type = 0;
  GetStringTypeW(CT_CTYPE1, &letter, 1, &type);
  return letter > L' ' && !(type & (C1_SPACE | C1_CNTRL)) && letter != 0x200B &&
         letter != 0x200C && letter != 0x200D && letter != 0xFEFF;
}

class LanguageGlyphsTest : public ::testing::Test {
 protected:
  // The fonts as the launcher installs them: written to the system's font
  // folder and registered there, and made known to this process at once.
  static void SetUpTestSuite() {
    FontPlaces& places = GetFontPlaces();
    places.update_folder = L".\\no update";
    places.read_resource = [](int id, std::string* bytes) {
      for (int i = 0; i < kFontCount; ++i) {
        if (kFontResourceIds[i] == id) {
          *bytes = ReadFile(std::wstring(QUORVEL_TEST_FONT_DIR L"\\") + kFontFileNames[i]);
          return !bytes->empty();
        }
      }
      return false;
    };
    ASSERT_TRUE(InstallFontFiles());
  }
};

// A launcher started after an earlier one finds the fonts in the system's
// font folder when its process starts, which changes which faces GDI holds
// for the links: the same check in a process of its own.
TEST_F(LanguageGlyphsTest, EveryTextHasRealGlyphsOnceTheFontsWereInstalled) {
  if (GetEnvironmentVariableW(L"QUORVEL_GLYPHS_CHILD", nullptr, 0) > 0) return;
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = std::wstring(L"\"") + self +
                         L"\" --gtest_filter=LanguageGlyphsTest.EveryTextHasRealGlyphsInEveryFont";
  SetEnvironmentVariableW(L"QUORVEL_GLYPHS_CHILD", L"1");
  STARTUPINFOW startup = {sizeof(startup)};
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process));
  SetEnvironmentVariableW(L"QUORVEL_GLYPHS_CHILD", nullptr);
  const bool ended = testing_support::WaitForSignal(process.hProcess);
  if (!ended) TerminateProcess(process.hProcess, 1);
  EXPECT_TRUE(ended) << "the check in its own process did not end";
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_EQ(0u, code) << "the check failed in a process started after the fonts were installed";
}

TEST_F(LanguageGlyphsTest, TheCheckerTellsABoxFromALetter) {
  for (const SkinFont& font : SkinFonts()) {
    GlyphChecker checker(font);
    EXPECT_EQ(font.face, checker.face()) << font.id;
    EXPECT_FALSE(checker.IsBox(L'A')) << font.id;
    EXPECT_TRUE(checker.IsBox(0xE000)) << font.id;  // private use: no face holds it
  }
}

TEST_F(LanguageGlyphsTest, EveryTextHasRealGlyphsInEveryFont) {
  const std::vector<SkinFont> fonts = SkinFonts();
  ASSERT_FALSE(fonts.empty());
  // One checker per face drawn in, weight and size.
  std::map<std::wstring, std::unique_ptr<GlyphChecker>> checkers;
  auto checker_for = [&](const SkinFont& font, const std::wstring& text) {
    SkinFont drawn_in = font;
    drawn_in.face = ui::FaceForScript(font.face, font.bold, ui::ScriptOf(text));
    const std::wstring key = drawn_in.face + (font.bold ? L"\nb\n" : L"\nr\n") +
                             std::to_wstring(font.size);
    std::unique_ptr<GlyphChecker>& checker = checkers[key];
    if (!checker) checker.reset(new GlyphChecker(drawn_in));
    return checker.get();
  };
  std::vector<std::string> faults;
  for (const char* language : kLanguages) {
    const auto texts = LanguageTexts(language);
    EXPECT_GT(texts.size(), 50u) << language;
    for (size_t f = 0; f < fonts.size(); ++f) {
      // One fault per language, font and letter, naming the first text with it.
      std::set<wchar_t> reported;
      for (const auto& text : texts) {
        GlyphChecker* checker = checker_for(fonts[f], text.second);
        for (wchar_t letter : text.second) {
          if (!Drawn(letter) || reported.count(letter) || !checker->IsBox(letter)) continue;
          reported.insert(letter);
          char code[16];
          snprintf(code, sizeof(code), "U+%04X", static_cast<unsigned>(letter));
          faults.push_back(std::string(language) + " " + fonts[f].id + " " + code + " in " +
                           text.first);
        }
      }
    }
  }
  std::string all;
  for (const std::string& fault : faults) all += fault + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " boxes:\n" << all;
}

}  // namespace
