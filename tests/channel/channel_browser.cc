/*
 * Answers the test channel's commands about the main window's web view and what the launcher hands
 * on to the shell. HandleBrowserCommand picks a branch by the command string and builds a JSON
 * reply. "browser_event" and "browser_view" both find their browser control through
 * MainWindowView, which writes an error reply when the window or the control is missing. The
 * "shell", "pages", "sounds" and "balloons" branches copy the records ChannelServices keeps into
 * JSON arrays, turning wide strings into UTF-8 and handles into integers. "choose_language"
 * applies changed settings through LauncherController and reports whether the change is still
 * pending.
 */
#include "channel/channel_browser.h"

#include <windows.h>

#include "app/controller/launcher_controller.h"
#include "base/util/text_convert.h"
#include "browser/cef_control_base.h"
#include "channel/channel_services.h"
#include "channel/test_channel.h"
#include "testing/cef_runtime/standin_api.h"
#include "ui/core/window.h"

namespace {

// The named browser control of the main window, or null.
comp::CefControlBase* MainWindowView(const Json::Value& request, Json::Value* error) {
  HWND main = LauncherController::GetInstance()->GetMainWindow();
  // IsWindow is checked before FromHWND, so a handle that no longer names a window gives the error
  // reply.
  ui::Window* window = ::IsWindow(main) ? ui::Window::FromHWND(main) : nullptr;
  if (!window) {
    *error = ChannelError("there is no main window");
    return nullptr;
  }
  // A missing or non-string "view" means the control named webview. dynamic_cast gives null when
  // the named control exists but is not a CefControlBase, so a wrong type and a missing control
  // get the same error.
  const std::wstring name = request["view"].isString() ? WideOf(request["view"]) : L"webview";
  auto* view = dynamic_cast<comp::CefControlBase*>(window->FindControlByName(name));
  if (!view) *error = ChannelError("the main window has no browser control of that name");
  return view;
}

Json::Value RaiseEvent(const Json::Value& request) {
  Json::Value error;
  comp::CefControlBase* view = MainWindowView(request, &error);
  if (!view) return error;
  CefRefPtr<CefBrowser> browser = view->GetBrowser();
  if (!browser) return ChannelError("the view has no browser yet");
  // GetModuleHandleW only finds an already loaded libcef.dll and never loads it. If the module or
  // its quorvel_standin_raise export is absent, the reply is an error and nothing is called.
  HMODULE runtime = ::GetModuleHandleW(L"libcef.dll");
  auto raise = runtime ? reinterpret_cast<quorvel_standin_raise_fn>(reinterpret_cast<void*>(
                             ::GetProcAddress(runtime, "quorvel_standin_raise")))
                       : nullptr;
  if (!raise) return ChannelError("the browser runtime is not the stand-in");
  // Absent fields take defaults: the event becomes an empty string and the number becomes 0. The
  // text goes through WideOf whatever its JSON type.
  const std::string event = request["event"].isString() ? request["event"].asString() : "";
  const std::wstring text = WideOf(request["text"]);
  const int number = request["number"].isInt() ? request["number"].asInt() : 0;
  Json::Value reply(Json::objectValue);
  // "ok" is true even when raise returns 0; whether the event was taken shows only in "raised".
  reply["ok"] = true;
  // The stand-in raises it on its own thread and waits: a pop-up's question
  // is answered there, as a real runtime asks it.
  reply["raised"] = raise(browser->GetIdentifier(), event.c_str(), text.c_str(), number) != 0;
  return reply;
}

}  // namespace

// *known is set true first and cleared only at the end, so every matched branch counts as known,
// including one that returns an error reply.
Json::Value HandleBrowserCommand(const std::string& cmd, const Json::Value& request,
                                 ChannelServices* services, bool* known) {
  *known = true;
  Json::Value reply(Json::objectValue);
  reply["ok"] = true;
  // This branch returns RaiseEvent's own reply, not the one prepared above.
  if (cmd == "browser_event") return RaiseEvent(request);
  if (cmd == "browser_view") {
    Json::Value error;
    comp::CefControlBase* view = MainWindowView(request, &error);
    if (!view) return error;
    CefRefPtr<CefBrowser> browser = view->GetBrowser();
    // Unlike RaiseEvent, a control whose browser is not made yet is not an error here: its browser
    // identifier is reported as -1.
    reply["browser"] = browser ? browser->GetIdentifier() : -1;
    reply["url"] = view->main_url().ToString();
    reply["devtools"] = view->IsDevToolsShown();
    return reply;
  }
  if (cmd == "shell") {
    Json::Value opened(Json::arrayValue);
    for (const ChannelServices::ShellOpen& open : services->ShellOpens()) {
      Json::Value entry(Json::objectValue);
      // The owner handle is reported as its integer value through intptr_t, so it can be compared
      // with "hwnd" numbers in other replies. For example, a handle 0x1A2B becomes 6699.
      entry["owner"] = static_cast<Json::Int64>(reinterpret_cast<intptr_t>(open.owner));
      entry["url"] = open.url;
      opened.append(entry);
    }
    reply["opened"] = opened;
    return reply;
  }
  if (cmd == "pages") {
    Json::Value switches(Json::arrayValue);
    for (const ChannelServices::PageSwitch& change : services->PageSwitches()) {
      Json::Value entry(Json::objectValue);
      entry["box"] = change.box;
      entry["page"] = change.page;
      switches.append(entry);
    }
    reply["switches"] = switches;
    return reply;
  }
  if (cmd == "sounds") {
    Json::Value played(Json::arrayValue);
    Json::Value waves(Json::arrayValue);
    // "played" and "waves" are parallel arrays: index i of each describes the same sound.
    for (const ChannelServices::Sound& sound : services->SoundsPlayed()) {
      played.append(base::WideToUtf8(sound.path));
      Json::Value wave(Json::objectValue);
      wave["size"] = static_cast<Json::Int64>(sound.size);
      wave["md5"] = sound.md5;
      waves.append(wave);
    }
    reply["played"] = played;
    reply["waves"] = waves;
    return reply;
  }
  if (cmd == "balloons") {
    Json::Value shown(Json::arrayValue);
    for (const ChannelServices::Balloon& balloon : services->Balloons()) {
      Json::Value entry(Json::objectValue);
      entry["title"] = base::WideToUtf8(balloon.title);
      entry["text"] = base::WideToUtf8(balloon.text);
      entry["flags"] = static_cast<Json::UInt>(balloon.flags);
      entry["infoFlags"] = static_cast<Json::UInt>(balloon.info_flags);
      shown.append(entry);
    }
    Json::Value flashed(Json::arrayValue);
    for (const ChannelServices::Flash& flash : services->Flashes()) {
      Json::Value entry(Json::objectValue);
      entry["hwnd"] = static_cast<Json::Int64>(reinterpret_cast<intptr_t>(flash.window));
      entry["flags"] = static_cast<Json::UInt>(flash.flags);
      entry["count"] = static_cast<Json::UInt>(flash.count);
      flashed.append(entry);
    }
    reply["shown"] = shown;
    reply["flashed"] = flashed;
    return reply;
  }
  if (cmd == "choose_language") {
    // As the settings dialog's confirmation does: the change waits until
    // another window of the launcher has gone.
    if (!request["type"].isInt()) return ChannelError("choose_language needs a \"type\"");
    LauncherController* controller = LauncherController::GetInstance();
    // The current settings are copied whole and only languageType is changed, so ApplySettings
    // sees every other field as it was.
    LauncherSettings changed = controller->GetSettings();
    changed.languageType = request["type"].asInt();
    controller->ApplySettings(changed);
    // The pending flag is read right after ApplySettings, so the test sees whether the change was
    // deferred.
    reply["pending"] = controller->IsLanguageChangePending();
    return reply;
  }
  *known = false;
  return reply;
}
