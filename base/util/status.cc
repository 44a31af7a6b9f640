/*
 * Formats a Status for logs: code 5 with message "gone" gives "5: gone".
 */
#include "base/util/status.h"

namespace base {

std::string Status::ToString() const {
  if (ok_) return "ok";
  std::string text = std::to_string(code_) + ": " + message_;
  if (!subject_.empty()) text += " (" + subject_ + ")";
  return text;
}

}  // namespace base
