#include "ui/render/thai_words.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace ui {
namespace {

// The word list: a length byte, then the letters as offsets from U+0E00,
// word after word in code point order.
const char kThaiWords[] =
#include "thai_words.inc"
    ;

// Where each word of the list starts, made on first use.
class WordList {
 public:
  static const WordList& Get() {
    static const WordList list;
    return list;
  }

  size_t size() const { return starts_.size(); }
  size_t LengthOf(size_t word) const { return Byte(starts_[word]); }
  // The word's letter `at` as its offset from U+0E00; -1 past its end.
  int LetterOf(size_t word, size_t at) const {
    return at < LengthOf(word) ? Byte(starts_[word] + 1 + at) : -1;
  }

 private:
  WordList() {
    const size_t total = sizeof(kThaiWords) - 1;
    for (size_t at = 0; at < total; at += 1 + Byte(at)) starts_.push_back(static_cast<uint32_t>(at));
  }
  static unsigned Byte(size_t at) { return static_cast<unsigned char>(kThaiWords[at]); }

  std::vector<uint32_t> starts_;
};

// The first word of [lo, hi) for which `reached` holds, hi when none does;
// `reached` holds from some word of the range on.
template <typename Reached>
size_t FirstWhere(size_t lo, size_t hi, const Reached& reached) {
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (reached(mid))
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

// Vowels written before the consonant they follow in speech: a word never
// ends with one.
bool IsLeadingVowel(wchar_t c) { return c >= 0x0E40 && c <= 0x0E44; }

// Marks, following vowels, the repetition and abbreviation signs: a word
// never starts with one.
bool IsNonStarter(wchar_t c) {
  return c == 0x0E2F || (c >= 0x0E30 && c <= 0x0E3A) || (c >= 0x0E45 && c <= 0x0E4E);
}

// A line may break before text[at] as far as the letters around it go.
bool MayBreakBefore(const std::wstring& text, size_t at) {
  return !IsNonStarter(text[at]) && !IsLeadingVowel(text[at - 1]);
}

// The fewest unknown letters first, then the fewest words.
struct Cost {
  size_t unknown = std::numeric_limits<size_t>::max();
  size_t words = 0;
  bool operator<(const Cost& other) const {
    return unknown != other.unknown ? unknown < other.unknown : words < other.words;
  }
};

struct Step {
  Cost cost;
  size_t from = 0;
  bool known = false;
};

// Breaks inside the Thai run text[begin, end), added to `breaks`.
void BreakRun(const std::wstring& text, size_t begin, size_t end, std::vector<size_t>* breaks) {
  const size_t n = end - begin;
  std::vector<Step> best(n + 1);
  best[0].cost = Cost{0, 0};
  auto offer = [&](size_t from, size_t to, bool known) {
    const Cost& base = best[from].cost;
    Cost cost{base.unknown + (known ? 0 : to - from), base.words + 1};
    if (cost < best[to].cost) best[to] = Step{cost, from, known};
  };
  for (size_t i = 0; i < n; ++i) {
    if (best[i].cost.unknown == std::numeric_limits<size_t>::max()) continue;
    if (i > 0 && !MayBreakBefore(text, begin + i)) continue;
    for (size_t length : ThaiWordsAt(text.data() + begin + i, n - i)) {
      const size_t to = i + length;
      if (to == n || MayBreakBefore(text, begin + to)) offer(i, to, true);
    }
    size_t next = i + 1;
    while (next < n && !MayBreakBefore(text, begin + next)) ++next;
    offer(i, next, false);
  }
  // Back from the end, joining unknown pieces that meet.
  std::vector<size_t> edges;
  bool after_unknown = false;
  for (size_t at = n; at > 0;) {
    const Step& step = best[at];
    if (!(after_unknown && !step.known) && at != n) edges.push_back(begin + at);
    after_unknown = !step.known;
    at = step.from;
  }
  breaks->insert(breaks->end(), edges.rbegin(), edges.rend());
}

}  // namespace

bool IsThai(wchar_t c) { return c >= 0x0E01 && c <= 0x0E7F; }

bool ContainsThai(const std::wstring& text) {
  return std::any_of(text.begin(), text.end(), IsThai);
}

std::vector<size_t> ThaiWordBreaks(const std::wstring& text) {
  std::vector<size_t> breaks;
  for (size_t at = 0; at < text.size();) {
    if (!IsThai(text[at])) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < text.size() && IsThai(text[end])) ++end;
    BreakRun(text, at, end, &breaks);
    at = end;
  }
  return breaks;
}

std::vector<size_t> ThaiWordsAt(const wchar_t* text, size_t size) {
  const WordList& list = WordList::Get();
  std::vector<size_t> lengths;
  // The words that begin with text[0, k) are one range of the sorted list;
  // each letter narrows it to those whose next letter is the same.
  size_t lo = 0, hi = list.size();
  for (size_t k = 0; k < size && lo < hi && IsThai(text[k]); ++k) {
    const int letter = text[k] - 0x0E00;
    lo = FirstWhere(lo, hi, [&](size_t word) { return list.LetterOf(word, k) >= letter; });
    hi = FirstWhere(lo, hi, [&](size_t word) { return list.LetterOf(word, k) > letter; });
    if (lo < hi && list.LengthOf(lo) == k + 1) lengths.push_back(k + 1);
  }
  return lengths;
}

}  // namespace ui
