#include "channel/channel_services.h"

#include <utility>

#include "app/controller/launcher_controller.h"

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

void ChannelServices::SetFakePreDownload(bool on) {
  std::lock_guard<std::mutex> hold(lock_);
  fake_pre_download_ = on;
  engine_calls_.clear();
}

std::vector<std::string> ChannelServices::EngineCalls() {
  std::lock_guard<std::mutex> hold(lock_);
  return engine_calls_;
}

bool ChannelServices::RecordPreDownloadStart() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!fake_pre_download_) return false;
  LauncherController* controller = LauncherController::GetInstance();
  engine_calls_.push_back(std::string("start resume=") +
                          (controller->IsPreDownloadResumeRequested() ? "1" : "0") +
                          " paused=" + (controller->IsPreDownloadPausedByPlayer() ? "1" : "0"));
  return true;
}

bool ChannelServices::RecordToggle() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!fake_pre_download_) return false;
  engine_calls_.push_back("toggle");
  return true;
}

void ChannelServices::OpenWebAddress(HWND owner, const std::string& url) {
  std::lock_guard<std::mutex> hold(lock_);
  shell_opens_.push_back(ShellOpen{owner, url});
}

void ChannelServices::PlayNotificationSound(const std::wstring& path, std::string wave) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    sounds_.push_back(path);
  }
  DefaultLauncherServices::PlayNotificationSound(path, std::move(wave));
}

std::vector<std::wstring> ChannelServices::SoundsPlayed() {
  std::lock_guard<std::mutex> hold(lock_);
  return sounds_;
}

bool ChannelServices::NotifyIcon(DWORD message, NOTIFYICONDATAW* data) {
  if (message == NIM_MODIFY && data && (data->uFlags & NIF_INFO)) {
    std::lock_guard<std::mutex> hold(lock_);
    balloons_.push_back(Balloon{data->szInfoTitle, data->szInfo, data->uFlags, data->dwInfoFlags});
  }
  return DefaultLauncherServices::NotifyIcon(message, data);
}

void ChannelServices::FlashWindow(const FLASHWINFO& flash) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    flashes_.push_back(Flash{flash.hwnd, flash.dwFlags, flash.uCount});
  }
  DefaultLauncherServices::FlashWindow(flash);
}

std::vector<ChannelServices::Balloon> ChannelServices::Balloons() {
  std::lock_guard<std::mutex> hold(lock_);
  return balloons_;
}

std::vector<ChannelServices::Flash> ChannelServices::Flashes() {
  std::lock_guard<std::mutex> hold(lock_);
  return flashes_;
}

std::vector<ChannelServices::ShellOpen> ChannelServices::ShellOpens() {
  std::lock_guard<std::mutex> hold(lock_);
  return shell_opens_;
}
