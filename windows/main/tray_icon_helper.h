// TrayIconHelper: the launcher's icon in the notification area, its pop-up
// menu (open, exit) with the map from item ids to their texts, and the
// balloons another process (the game) asks for with WM_COPYDATA.
//
// Owned by MainForm, made at the end of its InitWindow and removed in its
// OnClose; the services that reach the shell and the client that keeps the
// engine's trace outlive it. UI thread only.
//
// The removal returns at once: the shell is told on a thread of its own,
// because the shell may take its time (Wine's stand-alone tray hides its
// window when its last icon goes and waits 2 s for a window manager's
// answer where none runs), and the launcher's tear-down goes on meanwhile.
// WaitForTrayIconRemovals, called by the process before it ends, waits
// until the shell has taken every removal, so that no icon outlives it.
#ifndef WINDOWS_MAIN_TRAY_ICON_HELPER_H_
#define WINDOWS_MAIN_TRAY_ICON_HELPER_H_

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class EngineClient;
class LauncherServices;

// The payload of a balloon request (dwData 0): UTF-16 fields, each ended by
// a 0 unit inside its width, then the window to flash.
constexpr size_t kBalloonTitleUnits = 64;
constexpr size_t kBalloonTextUnits = 256;
constexpr size_t kBalloonSoundUnits = 1024;
constexpr size_t kBalloonRequestBytes =
    (kBalloonTitleUnits + kBalloonTextUnits + kBalloonSoundUnits) * sizeof(wchar_t) + 8;

struct BalloonRequest {
  std::wstring title;
  std::wstring text;
  std::wstring sound;
  HWND flash = nullptr;
};

// Reads a balloon request out of a WM_COPYDATA record: false (nothing read)
// for a null record, a dwData other than 0, no data or a size other than the
// request's. Each field is cut at its width when it is not ended inside.
bool ReadBalloonRequest(const COPYDATASTRUCT* data, BalloonRequest* request);

// Reads a balloon's sound when it may be played: a ".wav" file inside
// `folder` (a full local path ending with a separator: the launcher's own),
// named by a full local path, a plain file that is there, whose final path
// (every link and junction on the way followed) still lies inside the
// folder's own final path. A share, a device, a relative path, or one that
// leaves the folder (through "..", a link, a junction) is not; another
// process names the file and the launcher may run with more rights than it.
// The bytes are read through the handle whose final path was judged, so the
// file cannot be swapped between the check and the read. False, `wave`
// untouched, when the sound may not be played or cannot be read.
bool ReadVouchedSound(const std::wstring& path, const std::wstring& folder, std::string* wave);

class TrayIconHelper {
 public:
  // Adds the icon for `owner` (callback MsgTrayNotify) through `services`
  // and builds the menu with the texts given; refused balloons are traced
  // through `engine`.
  TrayIconHelper(HWND owner, HICON icon, const std::wstring& open_text,
                 const std::wstring& exit_text, LauncherServices& services,
                 EngineClient& engine);
  ~TrayIconHelper();
  TrayIconHelper(const TrayIconHelper&) = delete;
  TrayIconHelper& operator=(const TrayIconHelper&) = delete;

  void AddMenuItem(uint32_t id, const std::wstring& text);
  void ClearMenu();
  // Starts the icon's removal from the shell (see above); the record stays
  // until deleted.
  void RemoveIcon();
  void Destroy() { commands_.clear(); }

  // Whether the pop-up menu holds the item id.
  bool HasCommand(uint32_t id) const { return commands_.count(id) != 0; }
  bool HasPopupMenu() const { return popup_ != nullptr; }
  // At the cursor, owned by the owner window; returns after the menu closed.
  void ShowPopupMenu();
  // Shows the balloon and flashes the window asked for when it is one; its
  // sound plays without waiting when ReadVouchedSound allows it (the
  // launcher's folder). A record refused, a window that is none and a sound
  // not played are traced and left.
  void ShowBalloon(const COPYDATASTRUCT* data);

 private:
  LauncherServices& services_;
  EngineClient& engine_;
  std::unique_ptr<NOTIFYICONDATAW> icon_data_;
  HWND owner_ = nullptr;
  HMENU menu_bar_ = nullptr;
  HMENU popup_ = nullptr;
  std::map<uint32_t, std::wstring> commands_;
};

// Waits until the shell has taken every removal RemoveIcon started. The
// process's main thread, before the process ends (and again, for any
// process that does not, when its static objects are destroyed).
void WaitForTrayIconRemovals();

#endif  // WINDOWS_MAIN_TRAY_ICON_HELPER_H_
