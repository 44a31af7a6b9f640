// Lays a wrapping text out in lines of a width itself, for text GDI+ would
// break wrongly: Wine's GDI+ ends a line only at a space and, when a line
// has none, inside a word, so a Thai sentence (no spaces between its words)
// is cut mid-word. Here a line may also end at the edge of a Thai word; the
// text comes back with "\n" where its lines end, each line as long as the
// width allows. Pure function, any thread.
#ifndef UI_RENDER_LINE_BREAKS_H_
#define UI_RENDER_LINE_BREAKS_H_

#include <functional>
#include <string>

namespace ui {

// Whether `line` fits on one line of the width. A line that another follows
// is asked with its "\n": a judge that lets GDI+ lay the text out under Wine
// must count the line break's own width, or GDI+ cuts the line again.
using FitsLine = std::function<bool(const std::wstring& line)>;

// Lines end where the text has "\n", after a run of spaces (dropped), and
// between two Thai words. A line takes the most words that fit; a word too
// wide for any line gets a line of its own, for GDI+ to cut.
std::wstring BreakLines(const std::wstring& text, const FitsLine& fits);

}  // namespace ui

#endif  // UI_RENDER_LINE_BREAKS_H_
