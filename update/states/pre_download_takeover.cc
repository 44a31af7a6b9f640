#include "update/states/pre_download_takeover.h"

#include <windows.h>

#include "app/util/file_util.h"
#include "app/util/md5_context.h"
#include "update/download/resume_info.h"
#include "update/versions/version_map.h"

namespace {

bool Exists(const base::FilePath& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Moves `from` to `to` (replacing), by copying when the move is refused.
bool MoveOrCopy(const base::FilePath& from, const base::FilePath& to) {
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) return false;
  DeleteFileW(from.c_str());
  return true;
}

void DeleteFileAndRecord(const base::FilePath& path) {
  DeleteFileW(path.c_str());
  DeleteResumeInfo(path);
}

// The cache file becomes the target, its record the target's record. A copy
// that fails half-way leaves no target behind to pass as whole. A complete
// file that later takers of its digest still need is copied, not moved.
int Adopt(const base::FilePath& cache, bool complete, const base::FilePath& target, bool keep) {
  const bool taken = complete && keep ? CopyFileW(cache.c_str(), target.c_str(), FALSE) != FALSE
                                      : MoveOrCopy(cache, target);
  if (!taken) {
    DeleteFileAndRecord(target);
    return 0;
  }
  if (complete) return 1;
  if (!MoveOrCopy(ResumeRecordPath(cache), ResumeRecordPath(target))) DeleteFileW(target.c_str());
  return 0;
}

}  // namespace

int TakePreDownloadedFile(const base::FilePath& cache_folder,
                          const base::FilePath& staging_folder, const std::string& name,
                          const std::string& md5, bool keep, bool checked) {
  if (!IsSafeRelativePath(name) || !IsMd5Text(md5)) return 0;
  const base::FilePath cache = cache_folder.AppendUtf8(md5);
  if (!Exists(cache)) return 0;
  const bool complete = !Exists(ResumeRecordPath(cache));
  if (complete && !checked) {
    // Checked before anything at the target is given up for it.
    std::string digest;
    int64_t size = 0;
    if (!FileMatchesMd5(cache, md5, &digest, &size)) {
      DeleteFileW(cache.c_str());
      return 0;
    }
  }
  // Where the download engine fetches the file: "\" between folders.
  const base::FilePath target(NormalizePathW(staging_folder.AppendUtf8(name).value(), false));
  const base::FilePath target_record = ResumeRecordPath(target);
  if (!Exists(target)) {
    CreateParentFolders(target);
    DeleteFileW(target_record.c_str());
    return Adopt(cache, complete, target, keep);
  }
  if (!Exists(target_record)) return 0;  // the download engine judges the file
  if (ResumeInfoMatches(target, md5) && !complete) return 0;  // its own download goes on
  DeleteFileAndRecord(target);
  return Adopt(cache, complete, target, keep);
}
