/*
 * Turns a byte count into a short wide text with two decimals and a G, M or KB unit. It picks the
 * largest binary unit that the count reaches.
 */
#include "windows/dialogs/size_text.h"

#include "base/util/string_format.h"

std::wstring FormatByteSize(uint64_t bytes) {
  constexpr uint64_t kGiB = 1ull << 30;
  constexpr uint64_t kMiB = 1ull << 20;
  std::string text;
  // Counts under 1024 bytes still take the KB branch, so 512 gives "0.50KB".
  if (bytes >= kGiB)
    text = base::StringFormat("%.2fG", static_cast<double>(static_cast<float>(bytes) / kGiB));
  else if (bytes >= kMiB)
    text = base::StringFormat("%.2fM", static_cast<double>(static_cast<float>(bytes) / kMiB));
  else
    text = base::StringFormat("%.2fKB", static_cast<double>(static_cast<float>(bytes) / 1024.0f));
  // Digits, a point and the unit: ASCII throughout.
  return std::wstring(text.begin(), text.end());
}
