// Lays a wrapping text out in lines of a width itself. Shaped text (Thai,
// Arabic) is laid out here because each of its lines is drawn whole, never
// wrapped by GDI+; and GDI+ breaks Thai wrongly: Wine's ends a line only at
// a space and, when a line has none, inside a word, so a Thai sentence (no
// spaces between its words) is cut mid-word. Here a line may also end at
// the edge of a Thai word; the text comes back with "\n" where its lines
// end, each line as long as the width allows. Pure functions, any thread.
#ifndef UI_RENDER_LINE_BREAKS_H_
#define UI_RENDER_LINE_BREAKS_H_

#include <cstddef>
#include <functional>
#include <string>

namespace ui {

// Whether `line` fits on one line of the width. A line that another follows
// is asked with its "\n": a judge that lets GDI+ lay the text out under Wine
// must count the line break's own width, or GDI+ cuts the line again.
using FitsLine = std::function<bool(const std::wstring& line)>;

// Lines end where the text has "\n", after a run of spaces (dropped), and
// between two Thai words. A line takes the most words that fit. A word too
// wide for a line of its own is broken inside, as GDI+ breaks a Latin one:
// each line takes as many of its letters as fit (at least one, and never a
// mark without the letter it sits on), so the whole word is shown.
std::wstring BreakLines(const std::wstring& text, const FitsLine& fits);

// Whether a line may be cut before text[at]: never inside a surrogate pair
// nor before a mark that belongs to the character ahead of it.
bool IsCutPoint(const std::wstring& text, size_t at);

}  // namespace ui

#endif  // UI_RENDER_LINE_BREAKS_H_
