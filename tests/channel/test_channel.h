// TestChannel: the command channel of launcher_test.exe, the launcher built
// for tests. The shipped launcher.exe does not contain it.
//
// Protocol. The channel is a message-only window on thread 0, class
// "QuorvelTestChannel", title "channel <process id>". A client sends it
// WM_COPYDATA with dwData 0, wParam the client's reply window and the data
// one request: a UTF-8 JSON object with a "cmd" member. Before the
// WM_COPYDATA returns, the channel sends the reply to the reply window, also
// as WM_COPYDATA with dwData 0: a JSON object with "ok" (true or false) and,
// when false, "error" (a sentence). Window handles are numbers.
//
//   {"cmd":"list"}
//       -> "windows": every top-level window of thread 0: "hwnd", "class",
//          "title", "visible", "enabled", "owner" (0 none), "skinned" (a
//          framework window), "rect" [left, top, right, bottom] on screen.
//   {"cmd":"tree","hwnd":H}
//       -> "root": the control tree; each node has "name", "kind", "rect"
//          (client coordinates), "visible", "enabled", "focused", "state"
//          (0 normal, 1 hot, 2 pushed, 3 disabled), "hotAlpha" (how far the
//          hover look has faded in, 0 to 255), "normalImage" and
//          "hotImage" (those states' background images), "bkImage" (the
//          background image), "dataId", "toolTip", "children"; labels add
//          "text", "textId", "font", "textColor" (the normal state's colour
//          name), "textArea" [width, height] and "textSize" [width, height]
//          as measured, "cut" (the text does not fit its area) and
//          "shown" (the text as drawn: a cut single line ends in "…"); check
//          boxes add "selected", progress bars "value"; scrolled boxes
//          add "scrollPos" and "scrollRange" (vertical), list boxes
//          "curSel", text fields "text", combos "curSel" and "items"
//          (each item's text and data id).
//   {"cmd":"click","hwnd":H,"name":N}
//       posts WM_MOUSEMOVE, WM_LBUTTONDOWN and WM_LBUTTONUP at the centre of
//       the named control ({"x":X,"y":Y} in its place: at that client
//       point). Refused for a disabled window (the system would not deliver
//       the click) and for a name the window does not have.
//       A control inside scrolled boxes is clicked where it is seen.
//       With "still": true the pointer already rests there (as after a
//       "move" there): no WM_MOUSEMOVE comes before the button.
//   {"cmd":"move","hwnd":H,"name":N}  (or "x","y") posts WM_MOUSEMOVE only.
//   {"cmd":"key","hwnd":H,"vk":V}            posts WM_KEYDOWN and WM_KEYUP.
//   {"cmd":"type","hwnd":H,"text":T}         posts WM_CHAR for each character.
//   {"cmd":"paste","hwnd":H,"text":T}
//       puts T on the clipboard and gives Ctrl+V to the focused control.
//   {"cmd":"wheel","hwnd":H,"name":N,"delta":D}
//       posts WM_MOUSEWHEEL over the named control (D < 0 scrolls down;
//       {"x":X,"y":Y} in its place: at that client point).
//   {"cmd":"hover","hwnd":H,"name":N}
//       posts WM_MOUSEMOVE and WM_MOUSEHOVER at the named control's centre:
//       the mouse resting there ({"x":X,"y":Y} in its place: that point).
//   {"cmd":"leave","hwnd":H}  posts WM_MOUSELEAVE: the mouse left the window.
//   {"cmd":"tooltip","hwnd":H} -> "shown", "text": the window's tooltip and
//       the text it draws.
//   {"cmd":"hold","release":E,"held":F,"bound":B}
//       stops the UI thread, as a loaded machine would, until the named
//       event E is set (or B ms passed); sets the named event F once stopped.
//   {"cmd":"syscommand","hwnd":H,"command":C} posts WM_SYSCOMMAND.
//   {"cmd":"codepage"} -> "acp", "oemcp": the code pages the process's
//       narrow ("A") calls convert through.
//   {"cmd":"png","hwnd":H,"path":P}
//       paints the window's tree into its surface and saves it as PNG.
//   {"cmd":"engine", "type":T, "pass":P, "paused":B, "totalBytes":..,
//    "doneBytes":.., "secondsLeft":.., "bytesPerSecond":..,
//    "localVersion":V, "remoteVersion":V,
//    "preDownloadStep":S, "preDownloadBytes":N, "preDownloadVersion":V,
//    "message":M, "wparam":W, "lparam":L}
//       publishes a fake engine snapshot (every member optional; the
//       pre-download's size goes to the controller), sets the paused flag,
//       sets the pre-download's, the installed and the served game versions
//       in the engine's store and publishes its versions, then sends
//       message M (when given) to the main window as the engine does, later,
//       from the UI thread's task queue -> "message": its number.
//   {"cmd":"delivered"} -> "message": the number of the last engine message
//       the main window has handled, so that a test can wait for it.
//   {"cmd":"predownload","fake":B} -> "calls": from "fake" true on, the
//       pre-download's start and the pause toggle are recorded instead of
//       run ("start resume=R paused=P", "toggle"); without "fake" the
//       records so far.
//   {"cmd":"msgbox","owner":H, "title":{"value":..,"isId":..},
//    "content":{..}, "detail":{..}, "buttonIds":B, "yes":..,"no":..,
//    "swap":B}
//       shows a message box through the launcher's services; owner 0 or
//       missing: the main window. -> "hwnd" of the box, "token".
//   {"cmd":"setup","owner":H}  the install-folder dialog -> "hwnd", "token".
//   {"cmd":"predlc","owner":H}  the pre-download dialog -> "hwnd", "token".
//   {"cmd":"options","owner":H,"content":ID,"group":G,"options":[ID..],
//    "selected":I,"button":ID}  the options box -> "hwnd", "token".
//   {"cmd":"language","code":C}  the UI language and its texts from now on.
//   {"cmd":"text","id":ID} -> "text": the current language's text of ID.
//   {"cmd":"broken","owner":H}  a dialog whose skin cannot be built (its
//       error box silenced) -> "opened": false when all went right.
//   {"cmd":"answers"} -> "answers": [{"token":T,"answer":A}] in the order
//       the answers came.
//   {"cmd":"picker","mode":M,"path":P}
//       the folder picker from now on: "choose" answers P, "cancel"
//       answers nothing chosen, "hold" waits until "release" or WM_QUIT
//       (then answers as "path" says, or cancels on WM_QUIT), "system" the
//       system's browser.
//   {"cmd":"release"}  lets a held picker answer.
//   {"cmd":"runners"} -> "count": folder pickers still running.
//   {"cmd":"drive","available":A,"total":T,"fail":B}
//       the drive space the launcher reads from now on ("fail": the read
//       fails); {"cmd":"drive"} alone puts the real one back.
//   {"cmd":"settings"} -> "gamePath", "language".
//   {"cmd":"browser_view","view":V} -> "browser" (its identifier, -1
//       before it exists), "url" (the main frame's last address),
//       "devtools": of the main window's browser control V ("webview" when
//       missing).
//   {"cmd":"browser_event","view":V,"event":E,"text":T,"number":N}
//       raises event E of the stand-in browser runtime (its list is in
//       testing/cef_runtime/standin_api.h) for that control's browser, on
//       the runtime's thread -> "raised".
//   {"cmd":"shell"} -> "opened": [{"owner":H,"url":U}] the addresses the
//       launcher handed to the system's browser, in order (none is opened).
//   {"cmd":"sounds"} -> "played": the balloon sounds started, in order, and
//       "waves": [{"size","md5"}] the bytes each was played from.
//   {"cmd":"pages"} -> "switches": [{"box","page"}] every page the main
//       window's tab boxes switched to since the window opened, in order.
//   {"cmd":"balloons"} -> "shown": [{"title","text","flags","infoFlags"}]
//       the balloons handed to the shell, and "flashed":
//       [{"hwnd","flags","count"}] the windows flashed for them, in order.
//   {"cmd":"choose_language","type":I}  the language index I confirmed as
//       the settings dialog confirms it -> "pending".
//
// Made by the test launcher's entry on the process's main thread before the
// launcher runs; lives until the process ends. Thread 0 only.
#ifndef TESTS_CHANNEL_TEST_CHANNEL_H_
#define TESTS_CHANNEL_TEST_CHANNEL_H_

#include <windows.h>

#include <json/json.h>

#include <string>

class ChannelServices;
class UpdateEngine;

class TestChannel {
 public:
  explicit TestChannel(ChannelServices* services) : services_(services) {}
  // Creates the channel's window on the calling thread.
  bool Open();
  // The launcher's update engine, whose versions "engine" sets; null
  // forgets it. Thread 0, as the engine is made and deleted.
  void UseEngine(UpdateEngine* engine) { engine_ = engine; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  Json::Value Handle(const Json::Value& request);
  void Reply(HWND to, const Json::Value& reply);

  Json::Value ListWindows();
  Json::Value Click(const Json::Value& request);
  Json::Value PostKey(const Json::Value& request);
  Json::Value SetEngine(const Json::Value& request);

  HWND window_ = nullptr;
  ChannelServices* services_;
  UpdateEngine* engine_ = nullptr;
  // Engine messages sent and handled; thread 0's alone.
  int64_t engine_messages_ = 0;
  int64_t engine_messages_handled_ = 0;
};

// The reply of a refused request.
Json::Value ChannelError(const std::string& sentence);
// A window handle from a request member.
HWND HandleOf(const Json::Value& value);
// A request member as a wide string.
std::wstring WideOf(const Json::Value& value);

#endif  // TESTS_CHANNEL_TEST_CHANNEL_H_
