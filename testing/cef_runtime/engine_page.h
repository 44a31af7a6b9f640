// One page of the real engine behind a stand-in browser: its own target,
// attached through a flattened session. It turns the browser's calls into
// DevTools commands and the page's events into calls on its owner. Made,
// used and dropped on the runtime's UI thread; the owner outlives it.
#ifndef TESTING_CEF_RUNTIME_ENGINE_PAGE_H_
#define TESTING_CEF_RUNTIME_ENGINE_PAGE_H_

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "browser/runtime/cef_types.h"
#include "testing/cef_runtime/devtools_engine.h"
#include "testing/cef_runtime/engine_page_calls.h"

namespace standin {

// The frame of the page a navigation is of: number 0 is the main frame,
// any other a subframe (numbered by the page, from 1), with its address.
struct EngineFrameRef {
  int number = 0;
  std::wstring url;
};

// What a page tells its browser (UI thread).
class EnginePageOwner {
 public:
  virtual void EngineLoading(bool loading) = 0;
  virtual void EngineAddress(const std::wstring& url) = 0;
  virtual void EngineTitle(const std::wstring& title) = 0;
  virtual void EngineLoadStart() = 0;
  virtual void EngineLoadEnd(int status) = 0;
  virtual void EngineLoadError(const std::wstring& url, cef_errorcode_t code) = 0;
  virtual void EnginePaint(std::shared_ptr<const EngineFrame> frame) = 0;
  // A navigation the page started itself in `frame` (a link, a script, a
  // form), or a redirect of any: true cancels it.
  virtual bool EngineBeforeBrowse(const std::wstring& url, const std::string& method,
                                  bool is_redirect, const EngineFrameRef& frame) = 0;
  // The launcher let the page go on to `url`, of a scheme no page loads:
  // whether the system may handle it is the launcher's to say.
  virtual void EngineProtocol(const std::wstring& url) = 0;
  // The page opened `url` (maybe empty) in a new window; the window was
  // held before its first request and is closed. False: the launcher
  // refused it, and the runtime would have made no window.
  virtual bool EnginePopup(const std::wstring& url) = 0;
  // The page opened an alert, confirm or prompt dialog; the page already
  // had it dismissed (dialogs of pages are suppressed).
  virtual void EngineDialog(cef_jsdialog_type_t type, const std::wstring& message) = 0;
  // The page asks whether it may be left (its beforeunload handler asked);
  // `leave` takes the answer, once, on any thread.
  virtual void EngineBeforeUnload(const std::wstring& message,
                                  std::function<void(bool leave)> leave) = 0;
  // The view's size as the launcher gives it now; false when unknown.
  virtual bool EngineViewSize(int* width, int* height) = 0;
  // The main frame's script context `id` came, went (0: all went), or its
  // script called through the bridge's binding.
  virtual void EngineScriptContextCreated(int id) = 0;
  virtual void EngineScriptContextGone(int id) = 0;
  virtual void EngineBindingCalled(int context_id, const std::string& payload) = 0;
  // The engine went away, or would not make the page; the page is dead.
  virtual void EngineGone() = 0;

 protected:
  ~EnginePageOwner() = default;
};

class EnginePage {
 public:
  EnginePage(EnginePageOwner* owner, const std::string& name, int width, int height);
  ~EnginePage();
  EnginePage(const EnginePage&) = delete;
  EnginePage& operator=(const EnginePage&) = delete;

  // Commands before the page is attached wait for it, in order.
  void Navigate(const std::wstring& url);
  void Resize(int width, int height);
  void Show(bool shown);
  void MouseClick(int x, int y, uint32_t modifiers, cef_mouse_button_type_t button, bool up,
                  int click_count);
  void MouseMove(int x, int y, uint32_t modifiers);
  void MouseWheel(int x, int y, uint32_t modifiers, int delta_x, int delta_y);
  void Key(const CefKeyEvent& event);
  // Calls into the page's script, for its script contexts; null while no
  // target is attached.
  std::shared_ptr<EnginePageCalls> calls() const { return calls_; }

 private:
  void Open();
  void Replace();
  void Probe(int navigation);
  void Attach(const std::string& target);
  void Attached(const std::string& session);
  // A binding named `binding` (none when null) and a script run first in
  // every new document.
  void AddPageScript(const char* binding, const std::string& source);
  void AddScript(const std::string& session, const char* binding, const std::string& source);
  void Ready();
  void AskViewSize();
  void Send(const std::string& method, const Json::Value& params, EngineReply reply = nullptr);
  void OnEvent(const EngineEvent& event);
  void OnPageEvent(const std::string& method, const Json::Value& params);
  void OnTargetEvent(const EngineEvent& event);
  void TitleFrom(const Json::Value& target_info);
  void NewTitle(const std::wstring& title);
  void Paused(const Json::Value& params);
  bool TakeAsked(const std::string& url);
  void Opening(const Json::Value& params);
  void Made(const Json::Value& target_info);
  void Held(const Json::Value& params);
  void WindowClosed(const std::string& target);
  // Input goes to the page one event at a time, each once the engine has
  // taken the one before, and none while a window the page opened is
  // open: the window stands in front of the page, which drops what it is
  // sent meanwhile.
  void Input(const char* method, const Json::Value& params);
  void NextInput();
  void InputTaken(int sent);
  void WatchInput();
  // What a session of this page (its own, or a subframe's of another
  // process) tells of its frames and their navigations to other schemes.
  void FrameEvent(const std::string& session, const std::string& method,
                  const Json::Value& params);
  void OtherScheme(const std::string& url, const std::string& frame);
  EngineFrameRef FrameRef(const std::string& frame);
  // A subframe of another process, attached waiting: it gets the scheme
  // script and binding before it runs.
  void Adopt(const Json::Value& params);
  void Disown(const std::string& session);
  void OnSubframeEvent(const std::string& session, const EngineEvent& event);
  void Dialog(const std::string& session, const Json::Value& params);
  void LoadStopped();
  void Screencast();
  void Capture();
  void Forget();

  EnginePageOwner* const owner_;
  const std::string name_;
  // Shared with the engine's replies, which may come after the page is gone.
  std::shared_ptr<EnginePage*> alive_;
  std::string target_;
  std::string session_;
  std::shared_ptr<EnginePageCalls> calls_;
  std::vector<std::pair<std::string, Json::Value>> waiting_;
  int width_;
  int height_;
  // Attached, and the page's events on.
  bool ready_ = false;
  bool shown_ = true;
  bool casting_ = false;
  // Screenshots asked for so far (only the last one asked shows), and the
  // frames of the cast shown.
  int captures_ = 0;
  int casts_shown_ = 0;
  int status_ = 0;
  bool failed_ = false;
  // Navigations asked for so far, and the launcher's last.
  int navigations_ = 0;
  std::string last_asked_;
  // The last navigation that committed.
  int landed_ = 0;
  // The launcher's navigation that has neither committed nor failed yet
  // (0: none), and its loader once its request came or the engine named
  // it: until then the page's own navigations give way to it.
  int launcher_pending_ = 0;
  std::string launcher_loader_;
  // Loaders of the main frame's navigations started after the launcher's
  // request went out and before it committed: the page's own, refused.
  std::set<std::string> overtaken_;
  // The loader of the main frame's last commit.
  std::string committed_loader_;
  // Addresses the page's script or links asked the main frame to go to
  // meanwhile, whose requests have not come yet.
  std::deque<std::string> page_requested_;
  // Addresses of the browser's own navigations whose request has not come
  // yet: the launcher was asked about them before they were sent.
  std::deque<std::string> asked_;
  // The main frame's default script context, 0 before there is one.
  int main_context_ = 0;
  // A load of the main frame committed and has not stopped yet.
  bool committed_ = false;
  bool blank_asked_ = false;
  std::wstring title_;
  // Addresses of windows the page asked for with a gesture whose target
  // has not come yet. The engine makes a window it opens before it has
  // taken the input that asked for it: what is left then, it refused (a
  // sandboxed frame's, say).
  std::deque<std::string> opened_;
  // Windows the engine made for the page and not closed yet, by target,
  // with their addresses.
  std::map<std::string, std::string> windows_;
  // Input not sent yet; the last one sent, and whether the engine has not
  // taken it yet; whether a check for input the engine never takes is due.
  std::deque<std::pair<std::string, Json::Value>> input_;
  int inputs_sent_ = 0;
  bool input_out_ = false;
  bool input_watched_ = false;
  // The default script context of each frame, by its session and id: a
  // binding is taken from these alone.
  std::map<std::pair<std::string, int>, std::string> contexts_;
  // Subframes by frame id: their numbers and addresses.
  std::map<std::string, int> frame_numbers_;
  int last_frame_number_ = 0;
  std::map<std::string, std::string> frame_urls_;
  // Sessions of subframes of other processes, with their targets.
  std::map<std::string, std::string> subframes_;
};

// The engine's text for a failed load as the runtime's error code.
cef_errorcode_t EngineErrorCode(const std::string& text);

}  // namespace standin

#endif  // TESTING_CEF_RUNTIME_ENGINE_PAGE_H_
