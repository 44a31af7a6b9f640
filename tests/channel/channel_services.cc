#include "channel/channel_services.h"

void ChannelServices::SetDriveSpace(const DriveSpace& space) {
  std::lock_guard<std::mutex> hold(lock_);
  drive_ = space;
}

bool ChannelServices::GetDriveSpace(const std::wstring& path, uint64_t* total,
                                    uint64_t* available) {
  DriveSpace drive;
  {
    std::lock_guard<std::mutex> hold(lock_);
    drive = drive_;
  }
  if (!drive.fake) return DefaultLauncherServices::GetDriveSpace(path, total, available);
  if (drive.fail) return false;
  *total = drive.total;
  *available = drive.available;
  return true;
}

void ChannelServices::OpenWebAddress(HWND owner, const std::string& url) {
  std::lock_guard<std::mutex> hold(lock_);
  shell_opens_.push_back(ShellOpen{owner, url});
}

std::vector<ChannelServices::ShellOpen> ChannelServices::ShellOpens() {
  std::lock_guard<std::mutex> hold(lock_);
  return shell_opens_;
}
