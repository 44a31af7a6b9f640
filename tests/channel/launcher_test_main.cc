// The entry of launcher_test.exe: the launcher as it ships, with the command
// channel open on its main thread, which becomes thread 0.

#include <windows.h>

#include <memory>

#include "app/main/launcher_entry.h"
#include "channel/channel_services.h"
#include "channel/test_channel.h"
#include "update/states/update_engine.h"

namespace {

// The launcher's engine, whose pre-download start and pause toggle the
// channel may turn into records (ChannelServices::SetFakePreDownload), and
// whose versions the channel sets.
class ChannelEngine : public UpdateEngine {
 public:
  ChannelEngine(LauncherController* controller, ChannelServices* services, TestChannel* channel)
      : UpdateEngine(controller), services_(services), channel_(channel) {
    channel_->UseEngine(this);
  }
  ~ChannelEngine() override { channel_->UseEngine(nullptr); }

  std::unique_ptr<State> MakePreDownloadState() override {
    if (services_->RecordPreDownloadStart()) return nullptr;
    return UpdateEngine::MakePreDownloadState();
  }
  void PauseOrResumeDownloads() override {
    if (!services_->RecordToggle()) UpdateEngine::PauseOrResumeDownloads();
  }

 private:
  ChannelServices* services_;
  TestChannel* channel_;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  static ChannelServices services;
  static TestChannel channel(&services);
  channel.Open();
  return RunLauncher(&services, [](LauncherController* controller) {
    return std::make_unique<ChannelEngine>(controller, &services, &channel);
  });
}
