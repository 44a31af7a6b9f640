// The seal of a pre-downloaded file: written beside a whole file (its name
// plus ".ok") once the download engine has found the file's bytes to be its
// digest, with the file's size, identity and last write time at that moment.
//
// On release day a file whose seal still fits needs no second reading when
// the directory does not ask for one ("PreDlcCheck" off); a file without a
// seal, or one written, replaced or resized since, is read again in any
// case, so nothing unverified is ever taken over.
//
// Plain functions; the engine thread calls them.
#ifndef UPDATE_STATES_PRE_DOWNLOAD_SEAL_H_
#define UPDATE_STATES_PRE_DOWNLOAD_SEAL_H_

#include <string>

#include "base/file/file_path.h"

base::FilePath SealPath(const base::FilePath& file);

// Seals `file`, whose bytes were just found to be `md5`. False when the file
// is missing or the seal could not be written (the file is then read again
// on release day).
bool SealVerifiedFile(const base::FilePath& file, const std::string& md5);

// The file is the one sealed for `md5`, untouched since.
bool IsSealedUnchanged(const base::FilePath& file, const std::string& md5);

void DeleteSeal(const base::FilePath& file);

#endif  // UPDATE_STATES_PRE_DOWNLOAD_SEAL_H_
