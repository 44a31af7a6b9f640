// The speed fields' rule as plain functions: what the field shows while the
// player types, and the limit it stands for once left.

#include "windows/settings/speed_limit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SpeedLimitTest, TypingAndLeavingTheField) {
  struct Case {
    const wchar_t* typed;
    const wchar_t* shown;  // while typing
    int32_t committed;     // once left
  } cases[] = {
      {L"", L"", 100},
      {L"0", L"0", 100},
      {L"50", L"50", 100},
      {L"99", L"99", 100},
      {L"100", L"100", 100},
      {L"00777", L"777", 777},
      {L"4096", L"4096", 4096},
      {L"10240", L"10240", 10240},
      {L"10241", L"10240", 10240},
      {L"99999", L"10240", 10240},
      {L"12345678901234567890", L"10240", 10240},
      {L"999999999999999999999999999999999999999999", L"10240", 10240},
      {L"0000000000000000000000000000000000000000001", L"1", 100},
      // Only digits count (the field takes no others, a paste included).
      {L"4 5x6", L"456", 456},
      {L"-300", L"300", 300},
      {L"1e9", L"19", 100},
      {L"KB/s", L"", 100},
      {L"\x0661\x0662\x0663", L"", 100},  // Arabic-Indic digits are no digits here
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::wstring(c.shown), SpeedTextWhileTyping(c.typed)) << c.typed;
    EXPECT_EQ(c.committed, CommittedSpeed(c.typed)) << c.typed;
    // Leaving the field after the correction gives the same limit.
    if (*c.shown) {
      EXPECT_EQ(c.committed, CommittedSpeed(SpeedTextWhileTyping(c.typed))) << c.typed;
    }
  }
}

}  // namespace
