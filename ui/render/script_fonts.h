// Which face draws a text in a script the control's own face lacks, as
// Windows' font fallback does: Thai in the launcher's Loma, Arabic in the
// first installed face of a short list that holds its letters. The face is
// taken directly (never reached through a font link): Wine shapes Arabic
// and places Thai marks only for a face that holds them itself. The whole
// text is drawn and measured in the chosen face, so layout, wrapping and the
// ellipsis agree with what is drawn. Choices are kept per face, weight and
// script; the fonts made for them live as long as the process. Any thread.
#ifndef UI_RENDER_SCRIPT_FONTS_H_
#define UI_RENDER_SCRIPT_FONTS_H_

#include <string>
#include <vector>

#include "ui/render/gdiplus_fwd.h"

namespace ui {

enum class TextScript { kOther, kThai, kArabic };

bool IsArabic(wchar_t c);
// The script a text needs a face for: that of its first Thai or Arabic
// letter; kOther when it has none.
TextScript ScriptOf(const std::wstring& text);
// Whether the text's first strong letter is written right to left.
bool StartsRightToLeft(const std::wstring& text);

// The faces tried for a script, in order.
const std::vector<std::wstring>& FallbackFaces(TextScript script);
// Whether GDI draws every letter of `letters` in `face` itself: the face is
// installed under that name (no substitute) and has a glyph for each.
bool FaceHolds(const std::wstring& face, bool bold, const std::wstring& letters);
// The face a text in `script` is drawn in for a control whose face is
// `face`: the face itself when it holds the script's letters, else the first
// fallback face that does, else the face itself. Kept once found.
std::wstring FaceForScript(const std::wstring& face, bool bold, TextScript script);

// What a GDI+ font draws like.
struct FontLook {
  std::wstring family;
  float size = 0;
  int style = 0;  // Gdiplus::FontStyle bits
  int unit = 0;   // Gdiplus::Unit
};
bool LookOf(Gdiplus::GpFont* font, FontLook* look);

// The font the text is drawn and measured in: `font` itself unless the
// text's script needs another face, then a font of that face in the same
// size and style (made once, kept). Null only for a null font.
Gdiplus::GpFont* FontForText(Gdiplus::GpFont* font, const std::wstring& text);

}  // namespace ui

#endif  // UI_RENDER_SCRIPT_FONTS_H_
