// RunLauncher: the launcher's process from its entry on: the working
// folder, the command-line modes, the single instance, the browser runtime,
// then MainThread on the calling thread. Every path returns 0.
//
// Called once by the program's entry point on the process's main thread,
// which becomes thread 0; `services` runs the "replace" mode's steps, is
// handed to the process-wide controller and gets the windows' model and
// client wired once the browser runtime is settled, and must outlive the
// call. `make_engine` makes the update
// engine (MainThread's factory; null for the launcher's own).
#ifndef APP_MAIN_LAUNCHER_ENTRY_H_
#define APP_MAIN_LAUNCHER_ENTRY_H_

#include "app/main/main_thread.h"

class DefaultLauncherServices;

int RunLauncher(DefaultLauncherServices* services,
                MainThread::EngineFactory make_engine = nullptr);

#endif  // APP_MAIN_LAUNCHER_ENTRY_H_
