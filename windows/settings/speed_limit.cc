#include "windows/settings/speed_limit.h"

#include <algorithm>

namespace {

// The digits of `text` read as a number, capped just above the range so
// that no length of text overflows. -1 when there are no digits.
int64_t ReadDigits(const std::wstring& text) {
  int64_t value = -1;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') continue;
    value = std::max<int64_t>(value, 0) * 10 + (c - L'0');
    if (value > kMaxSpeedLimit) value = kMaxSpeedLimit + 1;
  }
  return value;
}

}  // namespace

std::wstring SpeedTextWhileTyping(const std::wstring& typed) {
  const int64_t value = ReadDigits(typed);
  if (value < 0) return std::wstring();
  return std::to_wstring(std::min<int64_t>(value, kMaxSpeedLimit));
}

int32_t CommittedSpeed(const std::wstring& text) {
  const int64_t value = ReadDigits(text);
  if (value < 0) return kMinSpeedLimit;
  return static_cast<int32_t>(std::clamp<int64_t>(value, kMinSpeedLimit, kMaxSpeedLimit));
}
