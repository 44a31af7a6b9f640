// Where a line may end inside Thai, which puts no spaces between its words:
// at the edges of the words a dictionary finds (libthai's word list, carried
// in the program). A run is cut into the fewest words that leave the fewest
// letters unknown; unknown letters next to each other stay one piece, and no
// piece starts with a mark or a following vowel or ends with a leading vowel.
// Pure functions, any thread.
#ifndef UI_RENDER_THAI_WORDS_H_
#define UI_RENDER_THAI_WORDS_H_

#include <cstddef>
#include <string>
#include <vector>

namespace ui {

bool IsThai(wchar_t c);
bool ContainsThai(const std::wstring& text);

// The positions p (0 < p < size), in order, where a line may break between
// text[p - 1] and text[p] because both are Thai and a word ends there.
std::vector<size_t> ThaiWordBreaks(const std::wstring& text);

// The lengths of the dictionary's words that `text` begins with, shortest
// first.
std::vector<size_t> ThaiWordsAt(const wchar_t* text, size_t size);

}  // namespace ui

#endif  // UI_RENDER_THAI_WORDS_H_
