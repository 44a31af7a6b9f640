// What a patch must produce: the new file's size and MD5 as its version map
// names them. An applier given one digests the new bytes as it writes them
// and puts the file in place only when both match, so no caller reads the
// file back for its verdict and a wrong result never replaces anything.
// Plain values; any thread.
#ifndef UPDATE_PATCH_PATCH_EXPECTATION_H_
#define UPDATE_PATCH_PATCH_EXPECTATION_H_

#include <stdint.h>

#include <string>

#include "app/util/md5_context.h"

struct PatchExpectation {
  std::string md5;
  int64_t size = 0;
};

// Whether the bytes `digest` has taken (`count` of them) are the expected
// file. Finishes the digest.
inline bool MeetsExpectation(Md5Context* digest, int64_t count, const PatchExpectation& expected) {
  if (count != expected.size) return false;
  digest->Final();
  return SameMd5(digest->DigestText(), expected.md5);
}

#endif  // UPDATE_PATCH_PATCH_EXPECTATION_H_
