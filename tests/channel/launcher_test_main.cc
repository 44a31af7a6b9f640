// The entry of launcher_test.exe: the launcher as it ships, with the command
// channel open on its main thread, which becomes thread 0.

#include <windows.h>

#include "app/main/launcher_entry.h"
#include "channel/channel_services.h"
#include "channel/test_channel.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  static ChannelServices services;
  static TestChannel channel(&services);
  channel.Open();
  return RunLauncher(&services);
}
