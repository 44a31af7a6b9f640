// PreDownloadCheck: on release day, the whole files a pre-download holds are
// read again and compared with their digests before the game pass takes them
// over. They may be many gigabytes: the reading runs on a thread of its own,
// so the engine's ticks go on and the player sees its progress.
//
// Owned by DownloadFilesState and used on the engine thread; its own thread
// only reads the files. Destroying it stops the reading and waits for the
// thread.
#ifndef UPDATE_STATES_PRE_DOWNLOAD_CHECK_H_
#define UPDATE_STATES_PRE_DOWNLOAD_CHECK_H_

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/file/file_path.h"

class PreDownloadCheck {
 public:
  // Starts reading `files` (path, expected MD5 text) at once.
  explicit PreDownloadCheck(std::vector<std::pair<base::FilePath, std::string>> files);
  ~PreDownloadCheck();
  PreDownloadCheck(const PreDownloadCheck&) = delete;
  PreDownloadCheck& operator=(const PreDownloadCheck&) = delete;

  bool done() const { return done_.load(); }
  // Of the bytes to read, 0 to 100.
  int32_t percent() const;
  // Once done(): the files whose bytes are not their digest (or unreadable).
  std::vector<base::FilePath> Wrong() const;

 private:
  void Run();
  bool Matches(const base::FilePath& path, const std::string& md5);

  const std::vector<std::pair<base::FilePath, std::string>> files_;
  int64_t total_ = 0;
  std::atomic<int64_t> read_{0};
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  std::vector<base::FilePath> wrong_;  // the thread's until done_
  std::thread thread_;
};

#endif  // UPDATE_STATES_PRE_DOWNLOAD_CHECK_H_
