// The languages the windows' look tests go through: every one a player can
// have in force (Japanese never is). The tests take one language per case,
// so that a sharded run spreads the languages over its shards.
#ifndef TESTS_WINDOWS_WINDOW_LANGUAGES_H_
#define TESTS_WINDOWS_WINDOW_LANGUAGES_H_

#include <gtest/gtest.h>

#include <string>

namespace windows_testing {

constexpr const char* kWindowLanguages[] = {"ar", "de", "en", "es", "fr",    "id", "it",
                                            "ko", "ms", "pl", "pt_BR", "ru", "th", "tr",
                                            "vi", "zh_CN", "zh_TW"};

// A case's name: the language's code.
inline std::string LanguageCaseName(const ::testing::TestParamInfo<const char*>& info) {
  return info.param;
}

}  // namespace windows_testing

#endif  // TESTS_WINDOWS_WINDOW_LANGUAGES_H_
