/*
 * Keeps runtime strings as owned wide-character copies with a deleter, converts CefString to and
 * from UTF-8, and frees the settings' string fields.
 */
#include "browser/runtime/cef_types.h"

#include "base/util/text_convert.h"

namespace {

void FreeString(wchar_t* text) { delete[] text; }

}  // namespace

void cef_string_set(cef_string_t* target, const wchar_t* text, size_t length) {
  // The old text is freed first; a null text counts as empty, yet a terminated buffer is still
  // allocated, so str is never null after a set.
  cef_string_clear(target);
  if (!text) length = 0;
  wchar_t* copy = new wchar_t[length + 1];
  if (length) wmemcpy(copy, text, length);
  copy[length] = L'\0';
  target->str = copy;
  target->length = length;
  target->dtor = &FreeString;
}

void cef_string_clear(cef_string_t* target) {
  // Text without a deleter is only detached, not freed.
  if (target->str && target->dtor) target->dtor(target->str);
  target->str = nullptr;
  target->length = 0;
  target->dtor = nullptr;
}

std::string CefString::ToString() const { return base::WideToUtf8(text_); }

void CefString::FromString(const std::string& utf8) { text_ = base::Utf8ToWide(utf8); }

CefSettings::~CefSettings() {
  cef_string_t* strings[] = {&browser_subprocess_path, &cache_path,        &user_agent,
                             &product_version,         &locale,            &log_file,
                             &resources_dir_path,      &locales_dir_path,  &accept_language_list};
  for (cef_string_t* field : strings) cef_string_clear(field);
}
