/*
 * Parses a subset of XML in place: the text is copied into one buffer ending in two NULs, and the
 * parser overwrites delimiters with NULs and decodes entities, so every element name, attribute
 * name, attribute value and leading text becomes a NUL-terminated string inside that buffer.
 * Elements sit in a flat vector linked by indexes to parent, first child and next sibling, with
 * slot 0 meaning none and the first element in slot 1. MarkupNode pairs a document pointer with an
 * element index, reads those offsets, and finds attributes only on demand by walking the start tag
 * again. Each load first releases the previous buffer and elements, and a failed parse leaves the
 * document empty with a status carrying the message and where it happened.
 */
#include "ui/skin/markup_document.h"

#include <windows.h>

#include <cstring>
#include <cwctype>

#include "base/util/text_convert.h"

namespace ui {

namespace {

const wchar_t kEmpty[] = L"";

// Every code from 1 to 32 counts as a blank, control characters included; NUL never does, so scans
// stop at the terminator.
bool IsWhitespace(wchar_t c) { return c >= 1 && c <= 32; }

// Only letters, digits, "_" and ":" make a name; "-" or "." end it.
bool IsNameChar(wchar_t c) { return c != 0 && (std::iswalnum(c) || c == L'_' || c == L':'); }

// A load's failure; `location` (optional) is the text where it happened.
base::Status Failure(const wchar_t* message, const wchar_t* location = nullptr) {
  // At most 49 characters of the failing text are quoted, fewer when a NUL comes first.
  constexpr size_t kMaxLocationChars = 49;
  return base::Status(
      0, base::WideToUtf8(message),
      location ? base::WideToUtf8(std::wstring_view(location, wcsnlen(location, kMaxLocationChars)))
               : std::string());
}

bool IsAbsolutePath(const std::wstring& path) {
  // A drive prefix such as "C:" or a leading slash or backslash counts as absolute.
  if (path.size() >= 2 && path[1] == L':') return true;
  return !path.empty() && (path[0] == L'\\' || path[0] == L'/');
}

}  // namespace

// --- MarkupNode -------------------------------------------------------------

const wchar_t* MarkupNode::Name() const {
  if (!IsValid()) return kEmpty;
  return document_->text_.get() + document_->elements_[element_].start;
}

const wchar_t* MarkupNode::Text() const {
  if (!IsValid()) return kEmpty;
  // For a self-closing element this offset is the NUL written over its "/", so the text is empty.
  return document_->text_.get() + document_->elements_[element_].data;
}

MarkupNode MarkupNode::FirstChild() const {
  if (!IsValid()) return MarkupNode();
  // A child index of 0 gives the node of slot 0, the "no element" slot.
  return MarkupNode(document_, static_cast<int>(document_->elements_[element_].child));
}

MarkupNode MarkupNode::NextSibling() const {
  if (!IsValid()) return MarkupNode();
  return MarkupNode(document_, static_cast<int>(document_->elements_[element_].next));
}

bool MarkupNode::HasChildren() const {
  return IsValid() && document_->elements_[element_].child != 0;
}

int MarkupNode::AttributeCount() {
  // A count of 0 means not yet indexed, so a node without attributes walks its start tag again on
  // every call.
  if (attribute_count_ == 0) IndexAttributes();
  return attribute_count_;
}

const wchar_t* MarkupNode::AttributeName(int index) {
  if (attribute_count_ == 0) IndexAttributes();
  if (index < 0 || index >= attribute_count_) return kEmpty;
  return document_->text_.get() + attributes_[index][0];
}

const wchar_t* MarkupNode::AttributeValue(int index) {
  if (attribute_count_ == 0) IndexAttributes();
  if (index < 0 || index >= attribute_count_) return kEmpty;
  return document_->text_.get() + attributes_[index][1];
}

// Walks the start tag again: after the name come (name NUL, blanks, quote,
// value NUL) groups until the element's content begins. Every step stays
// before the content, so character data can never pass for an attribute.
void MarkupNode::IndexAttributes() {
  attribute_count_ = 0;
  if (!IsValid()) return;
  const wchar_t* text = document_->text_.get();
  const MarkupElement& e = document_->elements_[element_];
  size_t pos = e.start;
  const size_t data = e.data;
  auto skip_string = [&] {
    while (pos < data && text[pos] != 0) ++pos;
    // Stepping once more passes the NUL too, landing on the first character after the string.
    ++pos;
  };
  auto skip_blanks = [&] {
    while (pos < data && IsWhitespace(text[pos])) ++pos;
  };
  for (;;) {
    skip_string();
    if (pos >= data) return;
    skip_blanks();
    if (pos >= data) return;
    const size_t name = pos;
    skip_string();
    if (pos >= data) return;
    skip_blanks();
    if (pos >= data || text[pos] != L'"') return;
    // For `<a x="1">` the name offset points at "x" and the value offset just past the opening
    // quote, which the parser leaves in place, at "1".
    attributes_[attribute_count_][0] = static_cast<uint32_t>(name);
    attributes_[attribute_count_][1] = static_cast<uint32_t>(pos + 1);
    // Attributes beyond kMaxAttributes are never indexed.
    if (++attribute_count_ == kMaxAttributes) return;
    ++pos;  // onto the value, which skip_string() steps over
  }
}

// --- MarkupDocument ---------------------------------------------------------

void MarkupDocument::Release() {
  text_.reset();
  length_ = 0;
  elements_.clear();
  elements_.shrink_to_fit();
}

bool MarkupDocument::Fail(const wchar_t* message, const wchar_t* location) {
  parse_failure_ = Failure(message, location);
  return false;
}

base::Status MarkupDocument::LoadText(const wchar_t* text) {
  Release();
  if (!text) return Failure(L"No text");
  if (*text == 0xFEFF) ++text;
  // The length search is bounded, so an over-long text is refused without measuring all of it.
  const size_t length = wcsnlen(text, kMaxTextChars + 1);
  if (length > kMaxTextChars) return Failure(L"Text too large");
  std::unique_ptr<wchar_t[]> copy(new wchar_t[length + 2]);
  std::memcpy(copy.get(), text, length * sizeof(wchar_t));
  return TakeText(std::move(copy), length);
}

base::Status MarkupDocument::LoadUtf8(const char* data, size_t size) {
  Release();
  // The size limit is checked before the byte-order mark is removed.
  if (size > kMaxFileBytes) return Failure(L"File too large");
  if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
    data += 3;
    size -= 3;
  }
  // The text ends at its first NUL byte; anything after it is ignored.
  if (const void* nul = size ? std::memchr(data, 0, size) : nullptr) {
    size = static_cast<const char*>(nul) - data;
  }
  const std::wstring wide = base::Utf8ToWide(std::string_view(data, size));
  std::unique_ptr<wchar_t[]> text(new wchar_t[wide.size() + 2]);
  std::memcpy(text.get(), wide.data(), wide.size() * sizeof(wchar_t));
  return TakeText(std::move(text), wide.size());
}

base::Status MarkupDocument::LoadFile(const std::wstring& path,
                                      const std::wstring& resource_root) {
  Release();
  // A relative path is appended to the root as is, so the root must end in a separator.
  const std::wstring full = IsAbsolutePath(path) ? path : resource_root + path;
  HANDLE file = CreateFileW(full.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failure(L"Error opening file");
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) {
    CloseHandle(file);
    return Failure(L"Could not read file");
  }
  if (size.QuadPart == 0) {
    CloseHandle(file);
    return Failure(L"File is empty");
  }
  if (size.QuadPart > static_cast<LONGLONG>(kMaxFileBytes)) {
    CloseHandle(file);
    return Failure(L"File too large");
  }
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  const BOOL ok = ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(file);
  // A short read fails the load rather than parsing part of the file.
  if (!ok || read < bytes.size()) return Failure(L"Could not read file");
  return LoadUtf8(bytes.data(), bytes.size());
}

base::Status MarkupDocument::TakeText(std::unique_ptr<wchar_t[]> text, size_t length) {
  // Two NULs: scans that step past a terminator still land on one.
  text[length] = 0;
  text[length + 1] = 0;
  text_ = std::move(text);
  length_ = length;
  if (Parse()) return base::Status();
  Release();
  return parse_failure_;
}

MarkupNode MarkupDocument::GetRoot() {
  // Only slot 0 means no element was parsed, as with a text of just blanks or comments; later
  // top-level elements follow slot 1 through NextSibling.
  if (elements_.size() <= 1) return MarkupNode();
  return MarkupNode(this, 1);
}

uint32_t MarkupDocument::AddElement() {
  if (elements_.size() == elements_.capacity()) {
    const size_t capacity = elements_.capacity();
    // The vector grows by half plus 500 slots; growing moves the elements, so no reference into it
    // may be held across AddElement.
    elements_.reserve(capacity + capacity / 2 + 500);
  }
  elements_.emplace_back();
  return static_cast<uint32_t>(elements_.size() - 1);
}

void MarkupDocument::SkipWhitespace(size_t& pos) const {
  while (IsWhitespace(text_[pos])) ++pos;
}

bool MarkupDocument::Parse() {
  parse_failure_ = base::Status();
  elements_.clear();
  AddElement();  // slot 0 stands for "no element"
  size_t pos = 0;
  return ParseElements(pos, 0, 0);
}

bool MarkupDocument::ParseElements(size_t& pos, uint32_t parent, int depth) {
  // The depth limit bounds the recursion of nested elements.
  if (depth > kMaxDepth) return FailAt(L"Elements nested too deeply", pos);
  wchar_t* t = text_.get();
  SkipWhitespace(pos);
  uint32_t previous = 0;
  for (;;) {
    // The end of the text is accepted at the top level or directly inside the first element, so an
    // unclosed root still loads; deeper down it fails.
    if (t[pos] == 0) return parent <= 1 ? true : Fail(L"Expected start tag", nullptr);
    SkipWhitespace(pos);
    if (t[pos] != L'<') return FailAt(L"Expected start tag", pos);
    // "</" is left for the caller, which checks that it names the open element.
    if (t[pos + 1] == L'/') return true;
    // The "<" becomes a NUL, ending the text that came before it.
    t[pos++] = 0;
    SkipWhitespace(pos);

    // Comments, declarations and processing instructions are skipped.
    if (t[pos] == L'!' || t[pos] == L'?') {
      // "<!" is skipped through the next "->", "<?" through the next "?>"; an unterminated one
      // runs to the end of the text.
      const wchar_t first = t[pos] == L'!' ? L'-' : L'?';
      while (t[pos] != 0 && !(t[pos] == first && t[pos + 1] == L'>')) ++pos;
      if (t[pos] != 0) pos += 2;
      SkipWhitespace(pos);
      continue;
    }

    const uint32_t index = AddElement();
    {
      // The reference is scoped to this block because a later AddElement can move the elements.
      MarkupElement& e = elements_[index];
      e.start = static_cast<uint32_t>(pos);
      e.parent = parent;
    }
    // The first element under a parent is linked as its child and each later one as the previous
    // one's next; top-level elements are linked only by next.
    if (previous != 0) {
      elements_[previous].next = index;
    } else if (parent != 0) {
      elements_[parent].child = index;
    }

    const size_t name = pos;
    while (IsNameChar(t[pos])) ++pos;
    if (t[pos] == 0) return Fail(L"Error parsing element name", nullptr);
    const size_t name_end = pos;
    const size_t name_length = name_end - name;
    if (!ParseAttributes(pos)) return false;

    SkipWhitespace(pos);
    if (t[pos] == L'/' && t[pos + 1] == L'>') {
      elements_[index].data = static_cast<uint32_t>(pos);
      t[pos] = 0;
      pos += 2;
      t[name_end] = 0;
    } else if (t[pos] != L'>') {
      return FailAt(L"Expected start-tag closing", pos);
    } else {
      elements_[index].data = static_cast<uint32_t>(++pos);
      // The name ends here already: an element left open at the end of the
      // text must still read with its own name, not with the ">" after it.
      t[name_end] = 0;
      size_t write = pos;
      // Character data runs to the next "<", entities decoded; only text before the first child is
      // kept, since any non-blank text after a child fails with "Expected start tag".
      ParseText(pos, write, L'<');
      if (t[pos] == 0) {
        t[write] = 0;
        return parent <= 1 ? true : Fail(L"Expected end-tag start", nullptr);
      }
      if (t[pos + 1] != L'/') {
        if (!ParseElements(pos, index, depth + 1)) return false;
        // The first child's "<" is a NUL already, at or after `write`.
        t[write] = 0;
      }
      // After a child list that ran to the end of the text there is no closing tag to check.
      if (t[pos] == L'<' && t[pos + 1] == L'/') {
        t[write] = 0;
        if (!ParseClosingTag(pos, name, name_length)) return false;
      }
    }
    SkipWhitespace(pos);
    previous = index;
  }
}

// At "</": the closing tag must name the element it closes.
bool MarkupDocument::ParseClosingTag(size_t& pos, size_t name, size_t name_length) {
  wchar_t* t = text_.get();
  t[pos] = 0;
  pos += 2;
  SkipWhitespace(pos);
  // Only the open name's length is compared, but the following check for ">" makes "</ab>" fail to
  // close "a".
  if (wcsncmp(t + pos, t + name, name_length) != 0) {
    return FailAt(L"Unmatched closing tag", pos);
  }
  pos += name_length;
  SkipWhitespace(pos);
  if (t[pos] != L'>') {
    return Fail(L"Unmatched closing tag", t[pos] != 0 ? t + pos + 1 : nullptr);
  }
  ++pos;
  return true;
}

bool MarkupDocument::ParseAttributes(size_t& pos) {
  wchar_t* t = text_.get();
  // A name followed straight by ">" or "/" has no attributes, and nothing is overwritten.
  if (t[pos] == L'>' || t[pos] == L'/') return true;
  t[pos++] = 0;
  SkipWhitespace(pos);
  while (t[pos] != 0 && t[pos] != L'>' && t[pos] != L'/') {
    while (IsNameChar(t[pos])) ++pos;
    const size_t name_end = pos;
    SkipWhitespace(pos);
    if (t[pos] != L'=') return FailAt(L"Error while parsing attributes", pos);
    // The "=" becomes a blank and the name's end a NUL, leaving name, blanks and quote for
    // IndexAttributes to step over.
    t[pos] = L' ';
    t[name_end] = 0;
    ++pos;
    SkipWhitespace(pos);
    // Values must be in double quotes; a single-quoted or bare value fails here.
    if (t[pos] != L'"') {
      return Fail(L"Expected attribute value", t[pos] != 0 ? t + pos + 1 : nullptr);
    }
    size_t write = ++pos;
    ParseText(pos, write, L'"');
    if (t[pos] == 0) return Fail(L"Error while parsing attribute string", nullptr);
    t[write] = 0;
    // When decoding shortened the value, the closing quote becomes a blank; otherwise the NUL
    // already sits on it. A quote left behind would be read by IndexAttributes as the next
    // attribute's name.
    if (pos > write) t[pos] = L' ';
    ++pos;
    SkipWhitespace(pos);
  }
  return true;
}

void MarkupDocument::ParseText(size_t& pos, size_t& write, wchar_t end) {
  static const struct {
    const wchar_t* name;
    size_t length;
    wchar_t value;
  } kEntities[] = {
      {L"&amp;", 5, L'&'}, {L"&lt;", 4, L'<'}, {L"&gt;", 4, L'>'},
      {L"&quot;", 6, L'"'}, {L"&apos;", 6, L'\''},
  };
  wchar_t* t = text_.get();
  while (t[pos] != 0 && t[pos] != end) {
    if (t[pos] == L'&') {
      bool decoded = false;
      for (const auto& entity : kEntities) {
        if (wcsncmp(t + pos, entity.name, entity.length) == 0) {
          t[write++] = entity.value;
          pos += entity.length;
          decoded = true;
          break;
        }
      }
      if (decoded) continue;
    }
    t[write++] = t[pos++];
  }
  // The gap left by decoding is blanked: "a&amp;b" becomes "a&b", with write at 3, pos at 7 and
  // slots 3 to 6 turned into spaces that later scans treat as blanks.
  for (size_t i = write; i < pos; ++i) t[i] = L' ';
}

}  // namespace ui
