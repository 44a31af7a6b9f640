/*
 * Implements the value objects' out-of-line methods: typed list storage and its log line, message
 * descriptions, callback answers written to the log, a command line kept as an ordered switch
 * list, and scheme and cookie calls that only log. ListValue::Set is the one writer behind every
 * typed setter. ListValue::Describe turns the stored slots into the single line that
 * ProcessMessage::Describe wraps with the message name.
 */
#include "testing/cef_runtime/standin_values.h"

#include "testing/cef_runtime/standin_runtime.h"

namespace standin {

namespace {

// Strings longer than this are shortened in Describe: a 100-character string logs its first 64
// characters, then "...(100 characters)".
constexpr size_t kLongText = 64;

}  // namespace

// Writing past the end grows the list and fills the gap with default slots of type 'n' and number
// 0; Set(3, ...) on an empty list leaves three 'n' slots before it. Every field is overwritten, so
// turning a string slot into an int clears its text. Always returns true.
bool ListValue::Set(size_t index, char type, int number, const std::wstring& text) {
  if (index >= values_.size()) values_.resize(index + 1);
  values_[index].type = type;
  values_[index].number = number;
  values_[index].text = text;
  return true;
}

// Non-string slots, unset 'n' ones included, print their number, so a gap shows as "n:0" and a
// bool as "b:1".
std::string ListValue::Describe() const {
  std::string text;
  for (const Value& value : values_) {
    if (!text.empty()) text += ' ';
    text += value.type;
    text += ':';
    if (value.type != 's') {
      text += std::to_string(value.number);
    } else if (value.text.size() <= kLongText) {
      text += Utf8(value.text);
    } else {
      // Long texts keep the log readable: their start and their length.
      text += Utf8(value.text.substr(0, kLongText)) + "...(" + std::to_string(value.text.size()) +
              " characters)";
    }
  }
  return text;
}

// For example "ping [i:7 s:ok]": the name, then the argument list in brackets.
std::string ProcessMessage::Describe() const {
  return Utf8(name_) + " [" + arguments_->Describe() + "]";
}

// std::to_string on a bool gives "1" or "0", not "true" or "false".
void LoggingCallback::Continue(bool allow) {
  Log(name_ + " callback Continue allow=" + std::to_string(allow));
}
void LoggingCallback::Cancel() { Log(name_ + " callback Cancel"); }
void LoggingCallback::Continue(const CefString& download_path, bool show_dialog) {
  Log(name_ + " callback Continue path=" + Utf8(download_path) +
      " show_dialog=" + std::to_string(show_dialog));
}
// Only the number of chosen files is logged; the selected filter is ignored.
void LoggingCallback::Continue(int selected_accept_filter,
                               const std::vector<CefString>& file_paths) {
  Log(name_ + " callback Continue files=" + std::to_string(file_paths.size()));
}
// The user's input is not logged, only whether the dialog succeeded.
void LoggingCallback::Continue(bool success, const CefString& user_input) {
  Log(name_ + " callback Continue success=" + std::to_string(success));
}

// Linear scan in append order; names must match exactly, compared as wide strings.
bool CommandLine::HasSwitch(const CefString& name) {
  for (const auto& entry : switches_) {
    if (entry.first == name.ToWString()) return true;
  }
  return false;
}

// With duplicate switches the first one wins. A missing switch and one appended without a value
// both give an empty string, so HasSwitch tells them apart.
CefString CommandLine::GetSwitchValue(const CefString& name) {
  for (const auto& entry : switches_) {
    if (entry.first == name.ToWString()) return entry.second;
  }
  return CefString();
}

CefString CommandLine::GetCommandLineString() {
  std::wstring text;
  for (const auto& entry : switches_) {
    if (!text.empty()) text += L' ';
    text += L"--" + entry.first;
    // A switch without a value prints as a bare "--name".
    if (!entry.second.empty()) text += L"=" + entry.second;
  }
  return text;
}

bool SchemeRegistrar::AddCustomScheme(const CefString& scheme_name, bool is_standard,
                                      bool is_local, bool is_display_isolated) {
  // Only the name is logged; the three flags are ignored and the call always reports success.
  Log("AddCustomScheme " + Utf8(scheme_name));
  return true;
}

void CookieManager::SetSupportedSchemes(const std::vector<CefString>& schemes,
                                        CefRefPtr<CefCompletionCallback> callback) {
  std::string names;
  // Comma-joined with no trailing separator, e.g. "http,https".
  for (const CefString& scheme : schemes) names += (names.empty() ? "" : ",") + Utf8(scheme);
  Log("SetSupportedSchemes " + names);
  // The callback, when given, completes synchronously before the method returns.
  if (callback) callback->OnComplete();
}

}  // namespace standin
