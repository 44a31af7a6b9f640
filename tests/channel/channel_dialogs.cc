/*
 * Opens the launcher's dialogs on request and records how they are answered. Each opening command
 * draws a fresh token, takes a snapshot of this thread's nonchild windows, and shows the dialog
 * with a RecorderOf callback that appends {token, answer} to the shared Answers list. It then
 * finds the dialog as the window of its class that was not in the snapshot, and replies with that
 * handle and the token. "answers" later returns the whole list, so a test matches answers to
 * dialogs by token. Other commands script the folder picker and the drive space, switch the UI
 * language, and report the engine calls, the runner count and the settings in force.
 */
#include "channel/channel_dialogs.h"

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "app/controller/launcher_controller.h"
#include "app/controller/message_box_request.h"
#include "base/util/text_convert.h"
#include "channel/channel_services.h"
#include "channel/test_channel.h"
#include "ui/skin/global_resources.h"
#include "windows/dialogs/modal_dialog.h"
#include "windows/dialogs/predlc_form.h"
#include "windows/dialogs/setup_path_form.h"
#include "windows/modal/async_modal_runner.h"
#include "windows/modal/folder_dialog.h"

namespace {

// One callback call: the token of the dialog that answered and the value it passed.
struct Answer {
  int token;
  int answer;
};

// This function-local static is never cleared, so "answers" returns every answer since the process
// started, in the order they came.
std::vector<Answer>& Answers() {
  static std::vector<Answer> answers;
  return answers;
}

// Tokens start at 1 and rise by one per call, so the first dialog gets 1 and the next gets 2.
int NextToken() {
  static int token = 0;
  return ++token;
}


// Records every call, so that a second answer of one dialog shows.
std::function<void(int)> RecorderOf(int token) {
  return [token](int answer) { Answers().push_back(Answer{token, answer}); };
}

// Returning TRUE keeps the enumeration going, so every window is collected.
BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
  return TRUE;
}

// EnumThreadWindows lists only the calling thread's nonchild windows, so a dialog made on another
// thread is never found.
std::vector<HWND> ThreadWindows() {
  std::vector<HWND> windows;
  ::EnumThreadWindows(::GetCurrentThreadId(), &CollectWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

// The window of `class_name` that was not among `before`.
HWND NewWindowOfClass(const std::vector<HWND>& before, const wchar_t* class_name) {
  // The first new window of the class in enumeration order wins. Two new windows of one class
  // cannot be told apart here.
  const std::set<HWND> old(before.begin(), before.end());
  for (HWND hwnd : ThreadWindows()) {
    // The class name is read into 128 characters, so a longer name is cut short and cannot match.
    wchar_t name[128] = {};
    ::GetClassNameW(hwnd, name, 128);
    if (!old.count(hwnd) && std::wstring(name) == class_name) return hwnd;
  }
  return nullptr;
}

HWND OwnerOf(const Json::Value& request) {
  HWND owner = HandleOf(request["owner"]);
  // A missing or null "owner" falls back to the launcher's main window.
  return owner ? owner : LauncherController::GetInstance()->GetMainWindow();
}

BoxText BoxTextOf(const Json::Value& value) {
  BoxText text;
  // A string sets only the value, leaving isId at BoxText's default. An object supplies both the
  // value and isId. Any other JSON type leaves the default BoxText.
  if (value.isString()) {
    text.value = WideOf(value);
  } else if (value.isObject()) {
    text.value = WideOf(value["value"]);
    text.isId = value["isId"].isBool() && value["isId"].asBool();
  }
  return text;
}

Json::Value Opened(HWND hwnd, int token) {
  // A null handle means no new window of the class appeared after showing. The callback is still
  // registered under the token, so a later answer is still recorded.
  if (!hwnd) return ChannelError("the dialog's window was not made");
  Json::Value reply(Json::objectValue);
  reply["ok"] = true;
  reply["hwnd"] = static_cast<Json::Int64>(reinterpret_cast<intptr_t>(hwnd));
  reply["token"] = token;
  return reply;
}

Json::Value ShowMsgBox(const Json::Value& request, ChannelServices* services) {
  MsgBoxContent content;
  content.title = BoxTextOf(request["title"]);
  content.content = BoxTextOf(request["content"]);
  content.detail = BoxTextOf(request["detail"]);
  // Each flag is true only when it is present and boolean; for example, "swap": 1 stays false.
  content.buttonIds = request["buttonIds"].isBool() && request["buttonIds"].asBool();
  content.yesButton = WideOf(request["yes"]);
  content.noButton = WideOf(request["no"]);
  content.swapButtonStyles = request["swap"].isBool() && request["swap"].asBool();
  const int token = NextToken();
  // The snapshot is taken before showing, so this box is told apart from any MsgBox window that
  // already exists.
  const std::vector<HWND> before = ThreadWindows();
  services->ShowMsgBox(OwnerOf(request), content, RecorderOf(token));
  return Opened(NewWindowOfClass(before, L"MsgBox"), token);
}

// A dialog whose skin cannot be built: its window dies in its creation.
class BrokenDialog : public ModalDialog {
 public:
  // The recorder gets a token of its own that is never reported. The reply carries only whether
  // OpenOver opened the dialog.
  static bool Show(ui::IUiResources* resources, HWND owner) {
    return OpenOver(new BrokenDialog(), resources, owner, L"BrokenDialog",
                    RecorderOf(NextToken()));
  }
  std::wstring GetWindowClassName() const override { return L"BrokenDialog"; }
  std::wstring GetSkinFolder() override { return L"no_such_skin"; }

 private:
  ~BrokenDialog() override = default;
};

// It answers IDOK without showing anything, so an error box raised during "broken" needs no one to
// dismiss it.
int WINAPI SilentErrorBox(HWND, LPCWSTR, LPCWSTR, UINT) { return IDOK; }

// The held picker's gate: set by "release".
HANDLE ReleaseEvent() {
  // The event is manual-reset and starts unsignalled. Once "release" sets it, it stays set, so
  // every held picker passes at once until "hold" resets it.
  static HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

// Waits for the release, pumping this thread's messages; false on WM_QUIT.
bool WaitForRelease() {
  for (;;) {
    if (::WaitForSingleObject(ReleaseEvent(), 0) == WAIT_OBJECT_0) return true;
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) return false;
      ::DispatchMessageW(&message);
    }
    // After pumping, the thread sleeps until the event is set or any new input arrives, and the
    // loop then checks again.
    HANDLE event = ReleaseEvent();
    ::MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT);
  }
}

Json::Value SetPicker(const Json::Value& request) {
  // A missing mode becomes an empty string, which falls to the unknown-mode error.
  const std::string mode = request["mode"].isString() ? request["mode"].asString() : "";
  const std::wstring path = WideOf(request["path"]);
  if (mode == "system") {
    FolderDialog::SetPicker(nullptr);
  } else if (mode == "choose" || mode == "cancel") {
    const bool choose = mode == "choose";
    // choose and path are captured by value, so later requests do not change a picker already
    // installed. "cancel" returns 0 and leaves *chosen untouched.
    FolderDialog::SetPicker([choose, path](HWND, const std::wstring&, std::wstring* chosen) {
      if (choose) *chosen = path;
      return choose ? 1 : 0;
    });
  } else if (mode == "hold") {
    ::ResetEvent(ReleaseEvent());
    // The event is reset before this picker is installed, so an earlier "release" cannot let it
    // through. It returns 0 on WM_QUIT or when no path was given.
    FolderDialog::SetPicker([path](HWND, const std::wstring&, std::wstring* chosen) {
      if (!WaitForRelease() || path.empty()) return 0;
      *chosen = path;
      return 1;
    });
  } else {
    return ChannelError("unknown picker mode");
  }
  Json::Value reply(Json::objectValue);
  reply["ok"] = true;
  return reply;
}

Json::Value SetDrive(const Json::Value& request, ChannelServices* services) {
  ChannelServices::DriveSpace space;
  // Faking starts when either key is present, even with "fail": false. For example, {"available":
  // 500} gives fake true, fail false, available 500 and total 500, because a missing total copies
  // available.
  space.fake = request.isMember("available") || request.isMember("fail");
  space.fail = request["fail"].isBool() && request["fail"].asBool();
  space.available = request["available"].isNumeric() ? request["available"].asUInt64() : 0;
  space.total = request["total"].isNumeric() ? request["total"].asUInt64() : space.available;
  services->SetDriveSpace(space);
  Json::Value reply(Json::objectValue);
  reply["ok"] = true;
  return reply;
}

}  // namespace

Json::Value HandleDialogCommand(const std::string& cmd, const Json::Value& request,
                                ChannelServices* services, bool* known) {
  *known = true;
  Json::Value reply(Json::objectValue);
  reply["ok"] = true;
  if (cmd == "msgbox") return ShowMsgBox(request, services);
  if (cmd == "setup") {
    const int token = NextToken();
    const std::vector<HWND> before = ThreadWindows();
    SetupPathForm::Show(OwnerOf(request), services->window_context(), RecorderOf(token));
    return Opened(NewWindowOfClass(before, L"SetupPathForm"), token);
  }
  if (cmd == "predlc") {
    const int token = NextToken();
    const std::vector<HWND> before = ThreadWindows();
    PreDlcForm::Show(OwnerOf(request), services->window_context(), RecorderOf(token));
    return Opened(NewWindowOfClass(before, L"PreDlcForm"), token);
  }
  if (cmd == "options") {
    const int token = NextToken();
    OptionsBoxRequest options;
    options.controller = LauncherController::GetInstance();
    options.contentId = WideOf(request["content"]);
    options.groupName = WideOf(request["group"]);
    // A missing "options" gives an empty list. "selected" defaults to index 0.
    for (const Json::Value& id : request["options"]) options.optionIds.push_back(WideOf(id));
    options.selectedIndex = request["selected"].isInt() ? request["selected"].asInt() : 0;
    options.buttonId = WideOf(request["button"]);
    options.callback = RecorderOf(token);
    const std::vector<HWND> before = ThreadWindows();
    services->ShowOptionsBox(OwnerOf(request), options);
    return Opened(NewWindowOfClass(before, L"OptionsBox"), token);
  }
  if (cmd == "language") {
    // The steps run in order: the language code is set, then the UI switches to it, then the
    // default font faces are set.
    services->SetUiLanguage(WideOf(request["code"]));
    services->SwitchUiLanguage();
    services->SetDefaultFontFaces();
    return reply;
  }
  if (cmd == "broken") {
    // The silent error box is installed only around Show and then replaced with null.
    ui::WindowImplBase::SetErrorBox(&SilentErrorBox);
    reply["opened"] = BrokenDialog::Show(&services->resources(), OwnerOf(request));
    ui::WindowImplBase::SetErrorBox(nullptr);
    return reply;
  }
  if (cmd == "text") {
    reply["text"] = base::WideToUtf8(services->resources().GetText(WideOf(request["id"])));
    return reply;
  }
  if (cmd == "picker") return SetPicker(request);
  if (cmd == "drive") return SetDrive(request, services);
  if (cmd == "predownload") {
    // The fake flag changes only when a boolean is given; the recorded engine calls are returned
    // either way.
    if (request["fake"].isBool()) services->SetFakePreDownload(request["fake"].asBool());
    Json::Value calls(Json::arrayValue);
    for (const std::string& call : services->EngineCalls()) calls.append(call);
    reply["calls"] = calls;
    return reply;
  }
  if (cmd == "answers") {
    Json::Value list(Json::arrayValue);
    for (const Answer& answer : Answers()) {
      Json::Value entry(Json::objectValue);
      entry["token"] = answer.token;
      entry["answer"] = answer.answer;
      list.append(entry);
    }
    reply["answers"] = list;
    return reply;
  }
  if (cmd == "release") {
    ::SetEvent(ReleaseEvent());
    return reply;
  }
  if (cmd == "runners") {
    // This reports how many runners AsyncModalRunnerManager holds at this moment.
    reply["count"] = static_cast<Json::UInt64>(comp::AsyncModalRunnerManager::Instance().RunnerCount());
    return reply;
  }
  if (cmd == "settings") {
    LauncherController* controller = LauncherController::GetInstance();
    // Both values come from SettingsInForce, each read through Get().
    reply["gamePath"] = base::WideToUtf8(controller->SettingsInForce().gamePath.Get());
    reply["language"] = controller->SettingsInForce().languageCode.Get();
    return reply;
  }
  *known = false;
  return reply;
}
