/*
 * Records what the launcher hands to its services and, where a fake is set, answers in their
 * place. Every setter and reader takes lock_, so records written on one thread can be read on
 * another. Drive space and the pre-download calls are answered from the fake while it is on. Shell
 * opens are only recorded, while sounds, balloons and flashes are recorded and then passed on to
 * DefaultLauncherServices. OpenMainWindow hooks the main window's tab boxes once that window
 * exists, and each reader returns a copy of its list.
 */
#include "channel/channel_services.h"

#include <utility>

#include "app/controller/launcher_controller.h"
#include "app/util/md5_context.h"
#include "base/util/text_convert.h"
#include "ui/controls/tab_box.h"
#include "ui/core/window.h"

namespace {

// FindControl callback that gathers each TabBox into the vector passed as data; it returns nullptr
// for every control, reporting none as the match.
ui::Control* CollectTabBoxProc(ui::Control* control, void* data) {
  if (auto* box = dynamic_cast<ui::TabBox*>(control))
    static_cast<std::vector<ui::TabBox*>*>(data)->push_back(box);
  return nullptr;
}

}  // namespace

void ChannelServices::SetDriveSpace(const DriveSpace& space) {
  std::lock_guard<std::mutex> hold(lock_);
  drive_ = space;
}

bool ChannelServices::GetDriveSpace(const std::wstring& path, uint64_t* total,
                                    uint64_t* available) {
  DriveSpace drive;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // The settings are copied under the lock and read after it, so the default call below runs
    // without holding lock_.
    drive = drive_;
  }
  // With no fake set, the real drive is asked.
  if (!drive.fake) return DefaultLauncherServices::GetDriveSpace(path, total, available);
  // A failure takes precedence over the figures, and total and available are left untouched.
  if (drive.fail) return false;
  *total = drive.total;
  *available = drive.available;
  return true;
}

void ChannelServices::SetFakePreDownload(bool on) {
  std::lock_guard<std::mutex> hold(lock_);
  fake_pre_download_ = on;
  // Turning the fake on or off starts a fresh record of engine calls.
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
  // The controller is asked while lock_ is held; with a resume requested and no pause by the
  // player, the record reads "start resume=1 paused=0".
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
  // Only recorded: no browser is opened.
  shell_opens_.push_back(ShellOpen{owner, url});
}

void ChannelServices::PlayNotificationSound(const std::wstring& path, std::string wave) {
  // The digest and size are taken before wave is moved on to the player, so the record describes
  // exactly the bytes handed over.
  Md5Context digest;
  digest.Update(wave.data(), wave.size());
  digest.Final();
  {
    std::lock_guard<std::mutex> hold(lock_);
    sounds_.push_back(Sound{path, static_cast<int64_t>(wave.size()), digest.DigestText()});
  }
  DefaultLauncherServices::PlayNotificationSound(path, std::move(wave));
}

std::vector<ChannelServices::Sound> ChannelServices::SoundsPlayed() {
  std::lock_guard<std::mutex> hold(lock_);
  return sounds_;
}

bool ChannelServices::NotifyIcon(DWORD message, NOTIFYICONDATAW* data) {
  // Only balloon updates are recorded; every other message passes straight through.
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

bool ChannelServices::OpenMainWindow() {
  // If the default open fails, nothing is hooked and false is returned.
  if (!DefaultLauncherServices::OpenMainWindow()) return false;
  ui::Window* main = ui::Window::FromHWND(LauncherController::GetInstance()->GetMainWindow());
  // With no window or no root there is nothing to hook, but the open itself succeeded.
  if (!main || !main->GetRoot()) return true;
  std::vector<ui::TabBox*> boxes;
  main->GetRoot()->FindControl(CollectTabBoxProc, &boxes, 0);
  for (ui::TabBox* box : boxes) {
    const std::string name = base::WideToUtf8(box->GetName());
    // Only the box's own selections: a child's event climbing carries the
    // child as sender and skips the box's listeners.
    box->AttachEvent(ui::kEventSelect, [this, name](ui::EventArgs* args) {
      std::lock_guard<std::mutex> hold(lock_);
      // The event's wparam is recorded as the page the box switched to, under the box's name
      // captured when it was hooked.
      page_switches_.push_back(PageSwitch{name, static_cast<int>(args->wparam)});
      return true;
    });
  }
  return true;
}

std::vector<ChannelServices::PageSwitch> ChannelServices::PageSwitches() {
  std::lock_guard<std::mutex> hold(lock_);
  return page_switches_;
}
