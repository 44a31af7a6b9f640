#include "ui/render/line_breaks.h"

#include <windows.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "ui/render/thai_words.h"

namespace ui {
namespace {

// A place where a line may end: the line is text[start, end) and the next
// one starts at `next` (past the spaces the break swallows).
struct LineEnd {
  size_t end;
  size_t next;
};

std::vector<LineEnd> LineEndsOf(const std::wstring& paragraph) {
  std::vector<LineEnd> ends;
  for (size_t at = 0; at < paragraph.size();) {
    if (paragraph[at] != L' ') {
      ++at;
      continue;
    }
    const size_t spaces = at;
    while (at < paragraph.size() && paragraph[at] == L' ') ++at;
    if (spaces > 0 && at < paragraph.size()) ends.push_back(LineEnd{spaces, at});
  }
  for (size_t at : ThaiWordBreaks(paragraph)) ends.push_back(LineEnd{at, at});
  std::sort(ends.begin(), ends.end(),
            [](const LineEnd& a, const LineEnd& b) { return a.end < b.end; });
  ends.push_back(LineEnd{paragraph.size(), paragraph.size()});
  return ends;
}

// The first of ends[first, count) whose line is too long (count when none
// is), searched outward from `guess`: lines of a paragraph are alike, so
// the last line's length is a good guess, and each measure costs.
size_t FirstTooLong(size_t first, size_t count, size_t guess,
                    const std::function<bool(size_t)>& fits) {
  size_t lo = first, hi = count;  // the answer is in [lo, hi]
  guess = std::min(std::max(guess, first), count - 1);
  if (fits(guess)) {
    lo = guess + 1;
    for (size_t step = 1; lo < hi; step *= 2) {
      const size_t probe = std::min(guess + step, hi - 1);
      if (!fits(probe)) {
        hi = probe;
        break;
      }
      lo = probe + 1;
    }
  } else {
    hi = guess;
    for (size_t step = 1; lo < hi; step *= 2) {
      const size_t probe = hi - lo > step ? hi - step : lo;
      if (fits(probe)) {
        lo = probe + 1;
        break;
      }
      hi = probe;
    }
  }
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (fits(mid))
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// The end of the longest piece of paragraph[start, word_end) that fits on a
// line, cut where a line may be cut; the first such place when none fits,
// so that each line takes at least one letter. word_end when the word holds
// no such place.
size_t CutInsideWord(const std::wstring& paragraph, size_t start, size_t word_end,
                     const FitsLine& fits_line) {
  std::vector<size_t> cuts;
  for (size_t at = start + 1; at < word_end; ++at)
    if (IsCutPoint(paragraph, at)) cuts.push_back(at);
  if (cuts.empty()) return word_end;
  // Another line always follows the piece.
  auto fits = [&](size_t i) { return fits_line(paragraph.substr(start, cuts[i] - start) + L'\n'); };
  const size_t too_long = FirstTooLong(0, cuts.size(), cuts.size() / 2, fits);
  return cuts[too_long > 0 ? too_long - 1 : 0];
}

// `more`: another paragraph follows, after a "\n" of the text's own.
void BreakParagraph(const std::wstring& paragraph, bool more, const FitsLine& fits_line,
                    std::wstring* out) {
  const std::vector<LineEnd> ends = LineEndsOf(paragraph);
  size_t start = 0;
  size_t first = 0;  // the first end past `start`
  size_t guess = 0;
  while (true) {
    auto fits = [&](size_t i) {
      std::wstring line = paragraph.substr(start, ends[i].end - start);
      if (more || i + 1 < ends.size()) line += L'\n';
      return fits_line(line);
    };
    const size_t too_long = FirstTooLong(first, ends.size(), guess, fits);
    if (too_long == first) {
      // Not even the next word fits: it goes on as many lines as it needs.
      const size_t cut = CutInsideWord(paragraph, start, ends[first].end, fits_line);
      if (cut < ends[first].end) {
        out->append(paragraph, start, cut - start);
        out->push_back(L'\n');
        start = cut;
        guess = first;
        continue;
      }
    }
    const size_t chosen = too_long > first ? too_long - 1 : first;
    out->append(paragraph, start, ends[chosen].end - start);
    if (chosen + 1 == ends.size()) return;
    out->push_back(L'\n');
    const size_t length = ends[chosen].end - start;
    start = ends[chosen].next;
    while (ends[first].end <= start) ++first;
    // The next line as long as this one.
    guess = first;
    while (guess + 1 < ends.size() && ends[guess + 1].end - start <= length) ++guess;
  }
}

}  // namespace

bool IsCutPoint(const std::wstring& text, size_t at) {
  if (at == 0 || at >= text.size()) return true;
  const wchar_t c = text[at];
  if (c >= 0xDC00 && c <= 0xDFFF) return false;
  WORD type = 0;
  return !(::GetStringTypeW(CT_CTYPE3, &c, 1, &type) && (type & C3_NONSPACING));
}

std::wstring BreakLines(const std::wstring& text, const FitsLine& fits) {
  std::wstring out;
  out.reserve(text.size() + 8);
  for (size_t start = 0;;) {
    const size_t end = text.find(L'\n', start);
    const bool more = end != std::wstring::npos;
    BreakParagraph(text.substr(start, more ? end - start : std::wstring::npos), more, fits, &out);
    if (!more) break;
    out.push_back(L'\n');
    start = end + 1;
  }
  return out;
}

}  // namespace ui
