// The launcher's side of the UI framework's resources: the choice of the
// skin archive, the skin's common configuration, the fonts' default faces
// and the text anti-alias switch, each on the resources handed in. Thread 0
// (the UI thread) only.
#ifndef APP_MAIN_LAUNCHER_RESOURCES_H_
#define APP_MAIN_LAUNCHER_RESOURCES_H_

#include <string>

class EngineClient;
class LauncherController;
namespace ui {
class GlobalResources;
}

// Opens "resources.zip" of `working_folder` through its copy
// "tmp_resources.zip" in `update_folder` (made first when missing), else the
// executable's "RESOURCES" 129; the archive becomes the UI framework's. An
// archive that cannot make a skin (refused, or its essential files do not
// parse) gives way to the loose files beside the launcher when they are
// whole, else to the executable's own archive; a skin problem says which.
void LoadSkinArchive(ui::GlobalResources& resources, const std::wstring& working_folder,
                     const std::wstring& update_folder);

// Hands the UI framework's new skin problems to `engine` for the download
// engine's trace file, one line each; without an engine they are dropped.
void TraceSkinProblems(ui::GlobalResources& resources, EngineClient* engine);

// Reads the skin's common configuration into the controller and the
// language table's overrides; false (nothing changed) when no file can be
// read or the one read does not parse.
bool LoadCommonConfig(ui::GlobalResources& resources, LauncherController* controller);

// Installs the fonts; on success makes the Source Han Sans CN faces the
// framework's "system" and "button" faces and sets the anti-alias switch.
bool InstallFonts(ui::GlobalResources& resources);
// The "button" trio of default faces.
void SetDefaultFontFaces(ui::GlobalResources& resources);

#endif  // APP_MAIN_LAUNCHER_RESOURCES_H_
