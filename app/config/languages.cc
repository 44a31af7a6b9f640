/*
 * Three tables share one language index (code, name text id and menu position), with lookups from
 * index to code, code to index and Windows locale identifier to index. Each lookup has its own
 * fallback: an index outside the table gives "en", an unknown code gives -1, and an unlisted
 * locale gives 0.
 */
#include "app/config/languages.h"

// The position here is the index stored in the settings, so entries must line up with
// kLanguageNameIds and must not be reordered.
const char* const kLanguageCodes[kLanguageCount] = {
    "en", "zh_CN", "ja", "ko", "zh_TW", "vi", "fr", "id", "it",
    "es", "tr",    "th", "pt_BR", "ar", "ru", "de", "pl", "ms",
};

const char* const kLanguageNameIds[kLanguageCount] = {
    "STRING_LANG_ENGLAND",   "STRING_LANG_CHINA",    "STRING_LANG_JAPANESE",
    "STRING_LANG_KOREAN",    "STRING_LANG_TAIWAN",   "STRING_LANG_VIETNAMESE",
    "STRING_LANG_FRENCH",    "STRING_LANG_INDONESIAN", "STRING_LANG_ITALIAN",
    "STRING_LANG_SPAISH",    "STRING_LANG_TURKIC",   "STRING_LANG_THAI",
    "STRING_LANG_PORTGUESE", "STRING_LANG_ARABIC",   "STRING_LANG_RUSSIAN",
    "STRING_LANG_GERMAN",    "STRING_LANG_POLISH",   "STRING_LANG_MALAY",
};

// Holds each index from 0 to 17 exactly once; the menu's first item is index 0.
const int32_t kLanguageMenuOrder[kLanguageCount] = {0, 6,  15, 14, 12, 9, 8,  1,  4,
                                                   3, 7, 10, 11, 17, 5, 13, 16, 2};

std::string LanguageCodeOfIndex(int32_t index) {
  // The unsigned cast makes a negative index huge (-1 becomes 4294967295), so one comparison
  // rejects both ends.
  if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kLanguageCount)) return "en";
  return kLanguageCodes[index];
}

int32_t FindLanguageCode(const std::string& code) {
  for (int32_t i = 0; i < kLanguageCount; ++i) {
    // Exact match only: "zh_cn" or "EN" gives -1.
    if (code == kLanguageCodes[i]) return i;
  }
  return -1;
}

namespace {

struct LocaleLanguage {
  uint32_t lcid;
  int32_t index;
};

// Only these locales have a language of their own; the Arabic list is
// exactly the one the launcher has always shipped with.
constexpr LocaleLanguage kLocaleLanguages[] = {
    {0x0804, 1},  {0x20804, 1},
    {0x0411, 2},
    {0x0412, 3},
    {0x0404, 4},  {0x0C04, 4},  {0x1004, 4},  {0x1404, 4},  {0x30404, 4},
    {0x042A, 5},
    {0x040C, 6},
    {0x0421, 7},
    {0x0410, 8},  {0x0810, 8},
    {0x040A, 9},  {0x080A, 9},  {0x0C0A, 9},  {0x100A, 9},  {0x140A, 9},
    {0x180A, 9},  {0x1C0A, 9},  {0x200A, 9},  {0x240A, 9},  {0x280A, 9},
    {0x2C0A, 9},  {0x300A, 9},  {0x340A, 9},  {0x380A, 9},  {0x3C0A, 9},
    {0x400A, 9},  {0x440A, 9},  {0x480A, 9},  {0x4C0A, 9},  {0x500A, 9},
    {0x041F, 10},
    {0x041E, 11},
    {0x0416, 12}, {0x0816, 12},
    {0x0801, 13}, {0x0C01, 13}, {0x1001, 13}, {0x1401, 13}, {0x1801, 13},
    {0x2C01, 13}, {0x3001, 13}, {0x3401, 13}, {0x3801, 13}, {0x3C01, 13},
    {0x0419, 14},
    {0x0407, 15}, {0x0807, 15}, {0x0C07, 15}, {0x1007, 15}, {0x1407, 15}, {0x10407, 15},
    {0x0415, 16},
    {0x043E, 17}, {0x083E, 17},
};

}  // namespace

int32_t LanguageIndexOfLocale(uint32_t lcid) {
  // A linear scan that returns the first entry whose identifier matches exactly.
  for (const LocaleLanguage& entry : kLocaleLanguages) {
    if (entry.lcid == lcid) return entry.index;
  }
  return 0;
}
