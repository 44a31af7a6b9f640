// WindowContext: what a launcher window may use, handed to it as it is made:
// the model it shows, the client through which it asks the engine, the
// launcher's services (the shell, the drive, the notification area), the
// browser runtime's manager and the skin's resources. The process entry wires one, once; a window
// passes it on to the windows and pages it makes.
//
// The pointed-at objects live until the process ends. Thread 0, except the
// services, the client's tracking and trace calls, which say their own.
#ifndef WINDOWS_WINDOW_CONTEXT_H_
#define WINDOWS_WINDOW_CONTEXT_H_

class EngineClient;
class LauncherModel;
class LauncherServices;
namespace comp {
class CefManager;
}
namespace ui {
class GlobalResources;
}

struct WindowContext {
  LauncherModel* model = nullptr;
  EngineClient* engine = nullptr;
  LauncherServices* services = nullptr;
  comp::CefManager* browsers = nullptr;
  ui::GlobalResources* resources = nullptr;
};

#endif  // WINDOWS_WINDOW_CONTEXT_H_
