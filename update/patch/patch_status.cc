/*
 * Builds failure statuses whose message starts with a kind string, and recognises them later by
 * that prefix.
 */
#include "update/patch/patch_status.h"

#include <cstring>
#include <utility>

base::Status PatchFailure(const char* kind, int code, const std::string& detail) {
  std::string message = kind;
  if (!detail.empty()) message += ": " + detail;
  return base::Status(code, std::move(message));
}

base::Status PatchStepFailure(int step, const char* what, const base::Status& cause) {
  return PatchFailure(kPatchApplyFailed, step, cause.ok() ? what : what + (": " + cause.message()));
}

bool IsPatchFailure(const base::Status& status, const char* kind) {
  if (status.ok()) return false;
  const std::string& message = status.message();
  const size_t length = std::strlen(kind);
  // The kind must be the whole message or be followed by ": ", so a kind that is only the start of
  // a longer word does not match.
  return message.compare(0, length, kind) == 0 &&
         (message.size() == length || message.compare(length, 2, ": ") == 0);
}
