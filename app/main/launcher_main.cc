// The launcher's program entry: the launcher with its own services.

#include <windows.h>

#include "app/main/default_launcher_services.h"
#include "app/main/launcher_entry.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  static DefaultLauncherServices default_services;
  return RunLauncher(&default_services);
}
