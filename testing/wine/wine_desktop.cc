// wine_desktop.exe: brings up the desktop of a test's own Wine server before
// the test's program starts, and keeps it in use while the program runs
// (scripts/wine-run.sh starts it and reads its one line).
//
// The first program of a server that needs a window starts the desktop's
// explorer.exe and gives it 10 s; when explorer is slower (a busy machine),
// Wine makes the desktop without it, and no program of that server gets a
// display driver ("The explorer process failed to start"). Started from here,
// explorer has as long as it needs. Wine closes a desktop that no process
// uses any more, so this program stays until the server ends it.
#include <windows.h>

#include <cstdio>

int main() {
  wchar_t command[] = L"\"C:\\windows\\system32\\explorer.exe\" /desktop";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION explorer = {};
  if (!CreateProcessW(L"C:\\windows\\system32\\explorer.exe", command, nullptr, nullptr, FALSE,
                      DETACHED_PROCESS, nullptr, nullptr, &startup, &explorer)) {
    printf("explorer did not start: error %lu\n", GetLastError());
    return 1;
  }
  // Explorer waits for input once the desktop is made and has its display
  // driver. One that ends at once found the desktop served already.
  WaitForInputIdle(explorer.hProcess, INFINITE);
  printf("desktop ready\n");
  fflush(stdout);
  WaitForSingleObject(explorer.hProcess, INFINITE);
  return 0;
}
