// ChannelServices: the launcher's own services with what the command
// channel changes: the drive space the launcher reads can be a fixed figure
// or a failure, so that the install-folder dialog can be shown short of
// room or unable to read the drive; addresses meant for the system's
// browser are recorded instead of opened; and the pre-download's start
// and pause can be recorded instead of run; the main window's page switches
// are recorded.
//
// Installed by the test launcher's entry; the fake is set on thread 0 and
// read on any thread, under a lock, as is the record.
#ifndef TESTS_CHANNEL_CHANNEL_SERVICES_H_
#define TESTS_CHANNEL_CHANNEL_SERVICES_H_

#include <cstdint>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include "app/main/default_launcher_services.h"

class ChannelServices : public DefaultLauncherServices {
 public:
  struct DriveSpace {
    bool fake = false;
    bool fail = false;
    uint64_t total = 0;
    uint64_t available = 0;
  };

  struct ShellOpen {
    HWND owner;
    std::string url;
  };

  void SetDriveSpace(const DriveSpace& space);
  // The addresses handed to the shell so far, in order.
  std::vector<ShellOpen> ShellOpens();

  bool GetDriveSpace(const std::wstring& path, uint64_t* total, uint64_t* available) override;
  void OpenWebAddress(HWND owner, const std::string& url) override;
  // Records the sound and the bytes handed over, then plays it as the
  // launcher does.
  void PlayNotificationSound(const std::wstring& path, std::string wave) override;
  struct Sound {
    std::wstring path;
    int64_t size;
    std::string md5;  // of the bytes handed to the player
  };
  // The sounds started so far, in order.
  std::vector<Sound> SoundsPlayed();

  // A balloon as handed to the shell (NIM_MODIFY with NIF_INFO).
  struct Balloon {
    std::wstring title;
    std::wstring text;
    UINT flags;
    DWORD info_flags;
  };
  struct Flash {
    HWND window;
    DWORD flags;
    UINT count;
  };
  // Records balloons, then hands the record on as the launcher does.
  bool NotifyIcon(DWORD message, NOTIFYICONDATAW* data) override;
  void FlashWindow(const FLASHWINFO& flash) override;
  std::vector<Balloon> Balloons();
  std::vector<Flash> Flashes();

  // Opens the main window as the launcher does, then records every page its
  // tab boxes switch to from then on (before any engine message reaches
  // it), so that a test sees each page that came on show, however briefly.
  bool OpenMainWindow() override;
  struct PageSwitch {
    std::string box;  // the tab box's name
    int page;
  };
  std::vector<PageSwitch> PageSwitches();

  // While on, the pre-download's start and the pause toggle reach the engine
  // only as records ("start resume=R paused=P", "toggle"), so that a test
  // sees what the windows asked of the engine.
  void SetFakePreDownload(bool on);
  std::vector<std::string> EngineCalls();
  // The engine's side (ChannelEngine, on the worker): true when the call
  // was only recorded.
  bool RecordPreDownloadStart();
  bool RecordToggle();

 private:
  std::mutex lock_;
  DriveSpace drive_;
  bool fake_pre_download_ = false;
  std::vector<std::string> engine_calls_;
  std::vector<ShellOpen> shell_opens_;
  std::vector<Sound> sounds_;
  std::vector<Balloon> balloons_;
  std::vector<Flash> flashes_;
  std::vector<PageSwitch> page_switches_;
};

#endif  // TESTS_CHANNEL_CHANNEL_SERVICES_H_
