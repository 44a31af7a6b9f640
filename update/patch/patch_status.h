// The patch library reports every failure as a base::Status. Its message
// starts with one of the kinds below (": " and a detail may follow); its code
// is the number a failed patch is reported with: the step of the stream's
// triples that failed (kPatchStep*), the system's error code when the patch
// file could not be opened or the new file could not replace its target, 0
// for any other failure. The container's own failures carry kContainer*
// codes (patch_container.h). Plain values; any thread.
#ifndef UPDATE_PATCH_PATCH_STATUS_H_
#define UPDATE_PATCH_PATCH_STATUS_H_

#include <string>

#include "base/util/status.h"

// The steps of the triples, the codes of kPatchApplyFailed.
constexpr int kPatchStepControlCut = -1;      // a triple is cut off by the end of the control block
constexpr int kPatchStepBadTriple = -2;       // negative or unreadable length, or add length past the new size
constexpr int kPatchStepDiffFailed = -3;      // diff segment past the stream, write failed or cancelled, old file unreadable
constexpr int kPatchStepCopyPastEnd = -4;     // the copy length passes the new size
constexpr int kPatchStepExtraFailed = -5;     // extra segment past the stream, write failed or cancelled
constexpr int kPatchStepCancelled = -6;       // PatchCancelFlag found set after a triple
constexpr int kPatchStepFinalWriteFailed = -8;  // writing the last gathered block failed

// The kinds of failure.
constexpr char kPatchUnreadable[] = "patch file unreadable";  // not opened, or its container refused
constexpr char kPatchBadHeader[] = "bad stream header";      // shorter than 32 bytes, other magic, bad length
constexpr char kPatchOldFileFailed[] = "old file unreadable";
constexpr char kPatchNewFileFailed[] = "new file not created";
constexpr char kPatchDiffPastEnd[] = "diff block past the stream";    // 32 + C passes its end
constexpr char kPatchExtraPastEnd[] = "extra block past the stream";  // 32 + C + D passes it
constexpr char kPatchNoMemory[] = "no memory";
constexpr char kPatchApplyFailed[] = "apply failed";        // the code says at which step
constexpr char kPatchReplaceFailed[] = "replace failed";    // the finished file could not replace the target
constexpr char kPatchWrongResult[] = "wrong result";        // applied, but not the expected size and MD5
// Reads and writes of the pieces, wrapped by the kinds above.
constexpr char kPatchReadFailed[] = "read failed";
constexpr char kPatchReadShort[] = "read short";
constexpr char kPatchWriteFailed[] = "write failed";
constexpr char kPatchWriteShort[] = "write short";
constexpr char kPatchCancelled[] = "cancelled";

// A failure of `kind`, with an optional detail after it.
base::Status PatchFailure(const char* kind, int code = 0, const std::string& detail = std::string());
// A kPatchApplyFailed failure at `step` (kPatchStep*): `what` went wrong,
// followed by the message of the failure that caused it, when there is one.
base::Status PatchStepFailure(int step, const char* what,
                              const base::Status& cause = base::Status());
// Whether `status` is a failure of `kind`.
bool IsPatchFailure(const base::Status& status, const char* kind);

#endif  // UPDATE_PATCH_PATCH_STATUS_H_
