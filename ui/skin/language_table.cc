/*
 * Loads a language file of "id = text" lines, from disk or a memory block, into an id-to-text map
 * with optional per-id overrides, and publishes a read-only copy for other threads. Every load
 * clears both maps, splits the input into trimmed non-empty lines and keeps each line that splits
 * into exactly an id and a text. Each public change ends in Publish, which builds a new map of the
 * resolved, unescaped texts and swaps it in under a lock. GetTextAnyThread reads only that copy,
 * while Find, GetText and the loaders are checked against the table's one thread.
 */
#include "ui/skin/language_table.h"

#include <cstdio>
#include <cstring>

#include "base/util/text_convert.h"
#include "ui/util/skin_text.h"

namespace ui {

namespace {

// Lines and pieces lose spaces and control characters at both ends.
bool IsTrimmed(wchar_t c) { return c == L' ' || c < 30; }

std::wstring Trim(const std::wstring& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsTrimmed(text[begin])) ++begin;
  while (end > begin && IsTrimmed(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

void CollectLine(const char* data, size_t size, std::vector<std::wstring>* lines) {
  // Each line is decoded from UTF-8 and then trimmed, so a trailing "\r" or "\n" goes with the
  // blanks; a line left empty is dropped.
  std::wstring line = Trim(base::Utf8ToWide(std::string_view(data, size)));
  if (!line.empty()) lines->push_back(std::move(line));
}

template <typename S>
void ReplaceAll(S* text, const S& from, const S& to) {
  // The search resumes after the inserted text, so a replacement that itself contains `from` is
  // not replaced again.
  for (size_t at = text->find(from); at != S::npos; at = text->find(from, at + to.size())) {
    text->replace(at, from.size(), to);
  }
}

// A text may carry "\r" and "\n" written as two characters.
template <typename S>
S Unescape(S text, const S& backslash_r, const S& backslash_n, const S& cr, const S& lf) {
  ReplaceAll(&text, backslash_r, cr);
  ReplaceAll(&text, backslash_n, lf);
  return text;
}

}  // namespace

LanguageTable& LanguageTable::Instance() {
  static LanguageTable table;
  return table;
}

// The published map starts empty rather than null, so GetTextAnyThread can read before the first
// load.
LanguageTable::LanguageTable() : published_(std::make_shared<const Texts>()) {
  // The process's table may be made by whichever thread asks first; it
  // belongs to the thread that first loads or reads it.
  DETACH_FROM_THREAD(thread_checker_);
}

void LanguageTable::Clear() {
  ClearTables();
  Publish();
}

void LanguageTable::ClearTables() {
  CHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  texts_.clear();
  overrides_.clear();
}

void LanguageTable::SetOverride(const std::wstring& id, const std::wstring& text) {
  CHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // An override is only used for an id the loaded table also holds (see Find); it survives until
  // the next load or Clear.
  overrides_[id] = text;
  Publish();
}

void LanguageTable::Publish() {
  // Published texts are already resolved and unescaped; ids whose text comes out empty are left
  // out, which reads the same as a missing id.
  auto texts = std::make_shared<Texts>();
  for (const auto& entry : texts_) {
    std::wstring text = GetText(entry.first);
    if (!text.empty()) texts->emplace(entry.first, std::move(text));
  }
  // Only the pointer swap is under the lock; a reader still holding the old map keeps it alive
  // through its shared pointer.
  std::lock_guard<std::mutex> hold(published_lock_);
  published_ = std::move(texts);
}

std::wstring LanguageTable::GetTextAnyThread(const std::wstring& id) const {
  std::shared_ptr<const Texts> texts;
  {
    std::lock_guard<std::mutex> hold(published_lock_);
    // Copying the pointer under the lock and searching outside it works because a published map is
    // never changed after the swap.
    texts = published_;
  }
  auto text = texts->find(id);
  return text == texts->end() ? std::wstring() : text->second;
}

bool LanguageTable::LoadFile(const std::wstring& path) {
  ClearTables();
  FILE* file = _wfopen(path.c_str(), L"rt");
  if (!file) {
    // An unopenable file still publishes the now empty table, so other threads stop seeing the old
    // language.
    Publish();
    return false;
  }
  std::vector<std::wstring> lines;
  // A line longer than the buffer arrives in pieces, each a line of its own.
  char buffer[4096];
  while (std::fgets(buffer, sizeof(buffer), file)) {
    CollectLine(buffer, std::strlen(buffer), &lines);
  }
  std::fclose(file);
  ParseLines(lines);
  return true;
}

bool LanguageTable::LoadMemory(const void* data, size_t size) {
  ClearTables();
  std::vector<std::wstring> lines;
  const char* bytes = static_cast<const char*>(data);
  size_t start = 0;
  // For "a=1\r\nb=2" the pieces are "a=1\r" and "b=2", trimmed to "a=1" and "b=2"; i == size
  // flushes the last line, and a trailing line feed only adds an empty piece that is dropped.
  for (size_t i = 0; i <= size; ++i) {
    // The end of the block counts as one more line feed.
    if (i == size || bytes[i] == '\n' || bytes[i] == '\0') {
      CollectLine(bytes + start, i - start, &lines);
      start = i + 1;
    }
  }
  ParseLines(lines);
  // Returns true for any block, even an empty one.
  return true;
}

void LanguageTable::ParseLines(const std::vector<std::wstring>& lines) {
  for (const std::wstring& line : lines) {
    // Every "=" separates; "==" counts as one.
    const std::vector<std::wstring> pieces = SplitText(line, L'=');
    // A line with no "=", or whose text holds another separating "=", is skipped.
    if (pieces.size() != 2) continue;
    std::wstring id = Trim(pieces[0]);
    // Ids holding ";" are skipped, so a ";" comment line that happens to contain "=" loads
    // nothing.
    if (id.find(L';') != std::wstring::npos) continue;
    // A later line with the same id replaces the earlier text.
    texts_[std::move(id)] = Trim(pieces[1]);
  }
  Publish();
}

const std::wstring* LanguageTable::Find(const std::wstring& id) const {
  CHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (id.empty()) return nullptr;
  auto text = texts_.find(id);
  if (text == texts_.end()) return nullptr;
  // The override is looked up only after the loaded text is found.
  auto override_text = overrides_.find(id);
  return override_text != overrides_.end() ? &override_text->second : &text->second;
}

std::wstring LanguageTable::GetText(const std::wstring& id) const {
  const std::wstring* text = Find(id);
  if (!text || text->empty()) return std::wstring();
  return Unescape<std::wstring>(*text, L"\\r", L"\\n", L"\r", L"\n");
}

std::string LanguageTable::GetTextUtf8(const std::string& id) const {
  const std::wstring* text = Find(base::Utf8ToWide(id));
  if (!text || text->empty()) return std::string();
  // The UTF-8 id is matched in wide form, and the text is turned back into UTF-8 before its
  // escapes are replaced.
  return Unescape<std::string>(base::WideToUtf8(*text), "\\r", "\\n", "\r", "\n");
}

}  // namespace ui
