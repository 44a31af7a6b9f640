/*
 * Chooses a face that holds a text's Thai or Arabic letters, and makes a GDI+ font of that face in
 * the original font's size, style and unit. FontForText drives it: ScriptOf names the script,
 * LookOf reads the font's look, FaceForScript tries the face and then the fallback list through
 * FaceHolds (a GDI glyph query), and MakeFont builds the result. Both answers are kept in
 * process-wide maps under g_lock. The lock is dropped while GDI is probed, so two threads may
 * probe one key at once, and the entry stored first stays.
 */
#include "ui/render/script_fonts.h"

#include <windows.h>

#include <map>
#include <mutex>
#include <tuple>

#include "ui/render/gdiplus_flat.h"
#include "ui/render/thai_words.h"

namespace ui {
namespace {

// The letters a face must hold to draw a script: its consonants, vowels and
// marks (Thai), its letters and vowel marks (Arabic).
const std::wstring& ScriptLetters(TextScript script) {
  // Built once, on first call, as function-local statics; the two Thai ranges leave out the code
  // points between 0x0E3A and 0x0E3F.
  static const std::wstring thai = [] {
    std::wstring letters;
    for (wchar_t c = 0x0E01; c <= 0x0E3A; ++c) letters += c;
    for (wchar_t c = 0x0E3F; c <= 0x0E5B; ++c) letters += c;
    return letters;
  }();
  static const std::wstring arabic = [] {
    std::wstring letters;
    for (wchar_t c = 0x0621; c <= 0x063A; ++c) letters += c;
    for (wchar_t c = 0x0641; c <= 0x0652; ++c) letters += c;
    return letters;
  }();
  static const std::wstring none;
  return script == TextScript::kThai ? thai : script == TextScript::kArabic ? arabic : none;
}

bool IsLatinLetter(wchar_t c) {
  // ASCII letters plus 0x00C0 through 0x024F, less 0x00D7 and 0x00F7; StartsRightToLeft treats
  // these as a left-to-right start.
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= 0x00C0 && c <= 0x024F &&
                                                                  c != 0x00D7 && c != 0x00F7);
}

// Guards MadeFonts and ChosenFaces; it is released around FaceHolds and MakeFont.
std::mutex g_lock;

// Fonts made for a look and script; null: the look's own font draws it.
using LookKey = std::tuple<std::wstring, float, int, int, int>;
std::map<LookKey, Gdiplus::GpFont*>& MadeFonts() {
  // Allocated and never deleted, so the map and the fonts it hands out stay valid through static
  // destruction; a null value means the look's own font draws that script.
  static auto* fonts = new std::map<LookKey, Gdiplus::GpFont*>;
  return *fonts;
}

std::map<std::tuple<std::wstring, bool, int>, std::wstring>& ChosenFaces() {
  static auto* faces = new std::map<std::tuple<std::wstring, bool, int>, std::wstring>;
  return *faces;
}

Gdiplus::GpFont* MakeFont(const std::wstring& face, const FontLook& look) {
  Gdiplus::GpFontFamily* family = nullptr;
  // Null when GDI+ knows no family of that name or cannot make the font; the family is deleted
  // either way.
  if (gp::GdipCreateFontFamilyFromName(face.c_str(), nullptr, &family) != Gdiplus::Ok || !family)
    return nullptr;
  Gdiplus::GpFont* font = nullptr;
  if (gp::GdipCreateFont(family, look.size, look.style, static_cast<Gdiplus::Unit>(look.unit),
                         &font) != Gdiplus::Ok)
    font = nullptr;
  gp::GdipDeleteFontFamily(family);
  return font;
}

}  // namespace

bool IsArabic(wchar_t c) {
  // The Arabic and Arabic Supplement blocks, and the two presentation-form blocks up to 0xFEFC.
  return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) ||
         (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFC);
}

TextScript ScriptOf(const std::wstring& text) {
  // The first Thai or Arabic character decides, so a text whose first such letter is Thai is kThai
  // even if Arabic follows.
  for (wchar_t c : text) {
    if (IsThai(c)) return TextScript::kThai;
    if (IsArabic(c)) return TextScript::kArabic;
  }
  return TextScript::kOther;
}

bool StartsRightToLeft(const std::wstring& text) {
  for (wchar_t c : text) {
    // Arabic characters in 0x0660–0x0669 and 0x064B–0x065F are passed over, as are spaces, digits
    // and punctuation. IsArabic is tested before the 0x1100 bound, so presentation forms still
    // count as right to left; text with no strong character gives false.
    if (IsArabic(c) && !(c >= 0x0660 && c <= 0x0669) && !(c >= 0x064B && c <= 0x065F))
      return true;
    if (IsLatinLetter(c) || IsThai(c) || (c >= 0x0370 && c <= 0x052F) || c >= 0x1100)
      return false;
  }
  return false;
}

const std::vector<std::wstring>& FallbackFaces(TextScript script) {
  static const std::vector<std::wstring> thai = {L"Loma"};
  // Windows' own Arabic faces first; DejaVu Sans where they are missing.
  static const std::vector<std::wstring> arabic = {L"Segoe UI", L"Tahoma", L"DejaVu Sans"};
  static const std::vector<std::wstring> none;
  return script == TextScript::kThai ? thai : script == TextScript::kArabic ? arabic : none;
}

bool FaceHolds(const std::wstring& face, bool bold, const std::wstring& letters) {
  // LF_FACESIZE counts the terminator, so a name of that length or longer cannot be put in a
  // LOGFONT.
  if (face.empty() || face.size() >= LF_FACESIZE) return false;
  HDC dc = ::CreateCompatibleDC(nullptr);
  if (!dc) return false;
  LOGFONTW logfont = {};
  logfont.lfHeight = -16;
  logfont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  logfont.lfCharSet = DEFAULT_CHARSET;
  wcsncpy(logfont.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  HFONT font = ::CreateFontIndirectW(&logfont);
  HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
  bool holds = false;
  WCHAR name[LF_FACESIZE] = {};
  // GDI hands out another face for a name it does not have.
  if (old && ::GetTextFaceW(dc, LF_FACESIZE, name) > 0 && ::lstrcmpiW(name, face.c_str()) == 0) {
    std::vector<WORD> glyphs(letters.size() + 1);
    // GGI_MARK_NONEXISTING_GLYPHS makes a missing glyph come back as 0xFFFF; one missing letter
    // makes the answer false.
    holds = ::GetGlyphIndicesW(dc, letters.c_str(), static_cast<int>(letters.size()),
                               glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS) != GDI_ERROR;
    for (size_t i = 0; holds && i < letters.size(); ++i) holds = glyphs[i] != 0xFFFF;
  }
  if (old) ::SelectObject(dc, old);
  if (font) ::DeleteObject(font);
  ::DeleteDC(dc);
  return holds;
}

std::wstring FaceForScript(const std::wstring& face, bool bold, TextScript script) {
  if (script == TextScript::kOther) return face;
  // Example: for a face lacking Thai, Loma is tried; if Loma also lacks a letter, the face itself
  // is returned and stored, so it is not probed again.
  const auto key = std::make_tuple(face, bold, static_cast<int>(script));
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto known = ChosenFaces().find(key);
    if (known != ChosenFaces().end()) return known->second;
  }
  const std::wstring& letters = ScriptLetters(script);
  std::wstring chosen = face;
  if (!FaceHolds(face, bold, letters)) {
    for (const std::wstring& candidate : FallbackFaces(script)) {
      if (FaceHolds(candidate, bold, letters)) {
        chosen = candidate;
        break;
      }
    }
  }
  std::lock_guard<std::mutex> hold(g_lock);
  // emplace keeps whichever entry was stored first.
  ChosenFaces().emplace(key, chosen);
  return chosen;
}

bool LookOf(Gdiplus::GpFont* font, FontLook* look) {
  Gdiplus::GpFontFamily* family = nullptr;
  if (!font || gp::GdipGetFamily(font, &family) != Gdiplus::Ok || !family) return false;
  WCHAR name[LF_FACESIZE] = {};
  const bool named = gp::GdipGetFamilyName(family, name, LANG_NEUTRAL) == Gdiplus::Ok;
  gp::GdipDeleteFontFamily(family);
  Gdiplus::REAL size = 0;
  INT style = 0;
  Gdiplus::Unit unit = Gdiplus::UnitPixel;
  if (!named || gp::GdipGetFontSize(font, &size) != Gdiplus::Ok ||
      gp::GdipGetFontStyle(font, &style) != Gdiplus::Ok ||
      gp::GdipGetFontUnit(font, &unit) != Gdiplus::Ok)
    return false;
  // look is written only after every query succeeds, so on false it is unchanged.
  look->family = name;
  look->size = size;
  look->style = style;
  look->unit = unit;
  return true;
}

Gdiplus::GpFont* FontForText(Gdiplus::GpFont* font, const std::wstring& text) {
  const TextScript script = ScriptOf(text);
  FontLook look;
  if (script == TextScript::kOther || !LookOf(font, &look)) return font;
  const LookKey key(look.family, look.size, look.style, look.unit, static_cast<int>(script));
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto known = MadeFonts().find(key);
    if (known != MadeFonts().end()) return known->second ? known->second : font;
  }
  const bool bold = (look.style & Gdiplus::FontStyleBold) != 0;
  const std::wstring face = FaceForScript(look.family, bold, script);
  Gdiplus::GpFont* made =
      ::lstrcmpiW(face.c_str(), look.family.c_str()) == 0 ? nullptr : MakeFont(face, look);
  std::lock_guard<std::mutex> hold(g_lock);
  auto inserted = MadeFonts().emplace(key, made);
  // When another thread stored this key first, its font is kept and this one deleted, so each key
  // owns at most one font.
  if (!inserted.second && made) gp::GdipDeleteFont(made);
  Gdiplus::GpFont* kept = inserted.first->second;
  return kept ? kept : font;
}

}  // namespace ui
