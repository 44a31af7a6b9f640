// Text whose letters change with their neighbours: Arabic letters join and
// Thai marks sit on their consonant. Wine's GDI+ shapes a string only when
// it draws it through GDI, which it does on a surface without alpha; on the
// launcher's 32-bit surfaces it sets each letter alone (Arabic unjoined and
// left to right, Thai marks over the next letter). Such text is drawn once
// on a 24-bit section, where GDI+ takes the GDI road on Windows and Wine
// alike, in colours that give white on black in some channels and black on
// white in another; the mean of the two becomes the run's coverage in its
// colour.
// Wine's GDI+ still measures and aligns it by its letters' unjoined widths
// (an Arabic line a third wider than drawn), so such text is measured here
// as GDI sets it, and its lines are placed by that width.
// UI thread only.
#ifndef UI_RENDER_SHAPED_TEXT_H_
#define UI_RENDER_SHAPED_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/render/gdiplus_fwd.h"
#include "ui/render/pixel_ops.h"
#include "ui/util/geometry.h"

namespace ui {

// Whether the text has letters that must be shaped (Thai or Arabic).
bool NeedsShaping(const std::wstring& text);

// The text as GDI+ is given it: a text whose first strong letter is
// right-to-left has each of its lines opened by a right-to-left embedding,
// so that mixed lines ("... Windows") keep the Arabic reading order. The
// control's alignment stays as it is.
std::wstring InReadingOrder(const std::wstring& text);

// The width in pixels of one line of text as GDI sets it in the font's
// face: letters joined, marks on their letter, runs in reading order
// (Uniscribe's shaping, which GDI draws with). Every measure of shaped text
// takes it: a label's size, the ellipsis, the line breaks and the place of
// a centred or right-aligned line. A "\n" that ends the line adds nothing.
int32_t ShapedLineWidth(Gdiplus::GpFont* font, const std::wstring& line);
// The widest of the text's lines ("\n" ends one), each as ShapedLineWidth.
int32_t ShapedTextWidth(Gdiplus::GpFont* font, const std::wstring& text);

// Draws the text laid out in `layout` (a box in the run) in `color`
// (straight ARGB) onto the run, which holds transparent premultiplied
// pixels; what falls outside the run is cut. Each line ("\n" ends one) is
// set whole, by its shaped width, where the DT_* alignment bits of `style`
// put it (DT_CENTER or DT_RIGHT; DT_VCENTER or DT_BOTTOM for the block of
// lines); the text comes laid out in lines already. With `line_limit` only
// lines wholly inside the box are drawn. False (run untouched) when no
// section could be made.
bool DrawShapedText(const PixelBlock& run, const UiRect& layout, const std::wstring& text,
                    uint32_t color, Gdiplus::GpFont* font, uint32_t style, bool line_limit,
                    bool anti_alias);

}  // namespace ui

#endif  // UI_RENDER_SHAPED_TEXT_H_
