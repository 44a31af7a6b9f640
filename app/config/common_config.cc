/*
 * Turns the channel's JSON text into a CommonConfig and screens addresses before they are opened
 * or traced. ParseCommonConfig takes text overrides from an array of key/value objects. It takes
 * the titles, privacy and service addresses and link-bar buttons from sections chosen per language
 * through LanguageEntry, which falls back to "en" and then to the section itself. The button
 * fields are working strings shared by every forum element and the FAQ, so a field one element
 * lacks is inherited from an earlier one. IsWebLink and TracedAddress are independent checks on
 * single addresses.
 */
#include "app/config/common_config.h"

#include <json/json.h>

#include "app/util/json_util.h"
#include "base/util/text_convert.h"

const wchar_t kChannelCommonConfigFile[] = L"common_config_CHANNEL_KR.json";
const wchar_t kCommonConfigFile[] = L"common_config.json";

namespace {

// Callers treat a null result as an absent key.
const Json::Value* FindMember(const Json::Value& object, const char* key) {
  return FindJsonMember(object, key);
}

// The language's entry of a section: its member for the language, else for
// "en", else the section itself; null when the root has no such section.
const Json::Value* LanguageEntry(const Json::Value& root, const char* section,
                                 const std::string& language) {
  const Json::Value* found = FindMember(root, section);
  if (!found) return nullptr;
  // With language "ko", {"en":{...},"ko":{...}} gives the "ko" object, {"en":{...}} gives the "en"
  // object, and {"title_main":"..."} gives the section itself.
  if (const Json::Value* entry = FindMember(*found, language.c_str())) return entry;
  if (const Json::Value* entry = FindMember(*found, "en")) return entry;
  return found;
}

// Replaces `target` with the member's text when it is a string.
void TakeString(const Json::Value* object, const char* key, std::string* target) {
  if (!object) return;
  const Json::Value* value = FindMember(*object, key);
  // A missing or non-string member leaves `target` as it was, which is what lets button fields
  // carry over.
  if (value && value->isString()) *target = value->asString();
}

}  // namespace

bool ParseCommonConfig(const std::string& text, const std::string& language,
                       CommonConfig* config) {
  Json::Value root;
  // On a parse failure `config` is left untouched.
  if (!ParseJson(text, &root, nullptr)) return false;
  // Built in a local, so the caller's config changes only once parsing has succeeded.
  CommonConfig result;

  if (const Json::Value* strings = FindMember(root, "OverwriteStrings")) {
    if (strings->isArray()) {
      for (const Json::Value& pair : *strings) {
        if (!pair.isObject()) continue;
        // The const operator[] yields a null value for a missing member, so such a pair fails the
        // string test below and is skipped.
        const Json::Value& key = pair["key"];
        const Json::Value& value = pair["value"];
        if (key.isString() && value.isString()) {
          // A text ends at its first zero, as the config has always been read.
          result.overrides.emplace_back(base::Utf8ToWide(key.asCString()),
                                        base::Utf8ToWide(value.asCString()));
        }
      }
    }
  }

  // A title that is missing or not a string leaves its map entry absent rather than empty.
  if (const Json::Value* titles = LanguageEntry(root, "Titles", language)) {
    for (const char* name : {"title_main", "title_sub"}) {
      std::string title;
      bool found = false;
      if (const Json::Value* value = FindMember(*titles, name)) {
        found = value->isString();
        if (found) title = value->asString();
      }
      if (found) result.titles[name] = base::Utf8ToWide(title.c_str());  // up to a zero too
    }
  }

  // The language entry must itself be a string; a section object with neither the language nor
  // "en" comes back whole and is ignored.
  for (const char* name : {"Privacy", "Service"}) {
    const Json::Value* link = LanguageEntry(root, name, language);
    if (link && link->isString()) result.links[name] = link->asString();
  }

  // Working values carry over from one button to the next.
  std::string key, normal, hot, url, tooltip;
  // For elements {name:"A",NormalImage:"n",HotImage:"h",url:"u"} then {name:"B"}, the second makes
  // key "Forum_B" with "n", "h" and "u" inherited.
  const Json::Value* forum = LanguageEntry(root, "Forum", language);
  if (forum && forum->isArray()) {
    for (const Json::Value& element : *forum) {
      std::string name;
      bool named = false;
      if (const Json::Value* value = FindMember(element, "name")) {
        named = value->isString();
        if (named) name = value->asString();
      }
      // An unnamed element keeps the previous key, so it overwrites that link's address and adds
      // another button under the same key.
      if (named) key = "Forum_" + name;
      TakeString(&element, "NormalImage", &normal);
      TakeString(&element, "HotImage", &hot);
      TakeString(&element, "url", &url);
      TakeString(&element, "Tooltips", &tooltip);
      // The url and tooltip may still be empty here.
      if (!key.empty() && !normal.empty() && !hot.empty()) {
        result.links[key] = url;
        result.jumpLinks.push_back(JumpLink{normal, hot, tooltip, key});
      }
    }
  }

  // The images come from the FAQ section itself, while url and tooltip come from its language
  // entry, each falling back to what the forum loop left.
  if (const Json::Value* faq = FindMember(root, "FAQ")) {
    TakeString(faq, "NormalImage", &normal);
    TakeString(faq, "HotImage", &hot);
    const Json::Value* entry = LanguageEntry(root, "FAQ", language);
    TakeString(entry, "url", &url);
    TakeString(entry, "Tooltips", &tooltip);
    if (!normal.empty() && !hot.empty()) {
      result.links["FAQ"] = url;
      result.jumpLinks.push_back(JumpLink{normal, hot, tooltip, "FAQ"});
    }
  }

  *config = std::move(result);
  // True even when no known section is present.
  return true;
}

bool IsWebLink(const std::string& url) {
  // Checked first, so an oversized string is never scanned.
  if (url.size() > kMaxWebLinkLength) return false;
  auto starts = [&url](const char* scheme) {
    const std::string prefix(scheme);
    if (url.size() <= prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
      char c = url[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      if (c != prefix[i]) return false;
    }
    const char host = url[prefix.size()];
    return host != '/' && host != '\\';
  };
  if (!starts("http://") && !starts("https://")) return false;
  // Control characters and blanks could end the address early in the shell.
  for (unsigned char c : url) {
    // Read as unsigned, so UTF-8 bytes of 128 and above pass, while the blank (32) and everything
    // below it fail.
    if (c <= 32 || c == 127) return false;
  }
  return true;
}

std::string TracedAddress(const std::string& url) {
  constexpr size_t kMaxTracedUrl = 512;
  std::string shown = url.substr(0, kMaxTracedUrl);
  for (char& c : shown) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Unlike IsWebLink, a blank is kept here.
    if (u < 32 || u == 127) c = '?';
  }
  // A 600-byte address comes back as 512 bytes plus "...", 515 in all.
  if (url.size() > kMaxTracedUrl) shown += "...";
  return shown;
}
