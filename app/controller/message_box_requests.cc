// The controller's message-box and options-box requests: built on any
// thread, shown on thread 0 (see message_box_request.h).

#include <atomic>
#include <memory>
#include <utility>

#include "app/controller/launcher_controller.h"
#include "app/controller/launcher_messages.h"
#include "app/controller/launcher_services.h"
#include "app/controller/message_box_request.h"
#include "base/thread/thread_registry.h"

namespace {

// The window a request's box is modal to, or null when it is dropped.
HWND OwnerOf(LauncherController* controller, HWND owner) {
  // A caller-given owner is used unchecked; only the fallback main window is checked for still
  // being open, so with no owner and no open main window the box is dropped.
  if (owner) return owner;
  HWND main_window = controller->GetMainWindow();
  if (!main_window || !controller->services()->IsOpenWindow(main_window)) return nullptr;
  return main_window;
}

// An id wins over literal text: a non-empty id gives {id, true}, and the text is used only when
// the id is empty, e.g. id "" with text L"Retry?" gives {L"Retry?", false}.
BoxText TextOf(const std::wstring& id, const std::wstring& text) {
  return id.empty() ? BoxText{text, false} : BoxText{id, true};
}

// With no callback nothing is posted; otherwise the answer runs as a task on thread 0 rather than
// inside the caller.
void PostAnswer(const MessageBoxCallback& callback, int answer) {
  if (!callback) return;
  base::ThreadRegistry::Post(base::kUiThreadId, [callback, answer] { callback(answer); });
}

void ShowRequest(const MessageBoxRequest& request, const BoxText& detail) {
  LauncherController* controller = request.controller;
  HWND shown_over = OwnerOf(controller, request.owner);
  if (!shown_over) {
    // A dropped box still gives back the open flag ShowMessageBox took, so the holder count does
    // not stay raised; the callback runs only when the request asks for an answer on drop, and
    // then with 0.
    if (request.holdsOpenFlag) controller->ReleaseMessageBoxOpen();
    if (request.answerWhenDropped) PostAnswer(request.callback, 0);
    return;
  }
  MsgBoxContent box;
  box.title = TextOf(request.titleId, request.titleText);
  box.content = TextOf(request.contentId, request.contentText);
  box.detail = detail;
  // Buttons come entirely from ids when either id is non-empty, else both from texts; e.g. noId ""
  // and yesId L"ok" give buttonIds true with noButton "" and yesButton L"ok", and the text fields
  // are ignored.
  box.buttonIds = !request.noId.empty() || !request.yesId.empty();
  box.noButton = box.buttonIds ? request.noId : request.noText;
  box.yesButton = box.buttonIds ? request.yesId : request.yesText;
  box.swapButtonStyles = request.swapButtonStyles;

  // Whatever the box does, its close counts once.
  auto closed_once = std::make_shared<std::atomic<bool>>(false);
  // The close callback captures copies of these fields rather than `request`, so it does not
  // depend on the request still existing when the box closes.
  bool holds_flag = request.holdsOpenFlag;
  MessageBoxCallback answer = request.callback;
  controller->services()->ShowMsgBox(
      shown_over, box, [closed_once, controller, holds_flag, answer](int result) {
        // exchange returns the previous value, so only the first call releases the flag and posts
        // the answer; the flag is shared, so every copy of this callback sees the same state.
        if (closed_once->exchange(true)) return;
        controller->MessageBoxClosed(holds_flag);
        PostAnswer(answer, result);
      });
}

}  // namespace

// A plain request shows no detail, only an empty BoxText.
void MessageBoxRequest::Show() const { ShowRequest(*this, BoxText{}); }

void DetailMessageBoxRequest::Show() const { ShowRequest(*this, TextOf(detailId, detailText)); }

// The request is moved into a shared_ptr so the returned std::function can be copied, with every
// copy showing the same request.
std::function<void()> MakeMsgBoxTask(DetailMessageBoxRequest request) {
  auto owned = std::make_shared<DetailMessageBoxRequest>(std::move(request));
  return [owned] { owned->Show(); };
}

void OptionsBoxRequest::Show() {
  HWND shown_over = OwnerOf(controller, owner);
  // Without an owner the options box is dropped and its callback is not called here.
  if (!shown_over) return;
  controller->services()->ShowOptionsBox(shown_over, *this);
}

void LauncherController::ShowMessageBox(HWND owner, const std::wstring& title_id,
                                        const std::wstring& content_id,
                                        const std::wstring& no_id, const std::wstring& yes_id,
                                        MessageBoxCallback callback, bool swap_button_styles,
                                        bool answer_when_dropped) {
  {
    // The holder count rises under the lock before anything is posted, so the open flag is already
    // set when this returns, before thread 0 shows the box.
    std::lock_guard<std::mutex> hold(message_box_lock_);
    ++open_flag_holders_;
    message_box_open_ = true;
  }
  message_box_shown_ = true;
  MessageBoxRequest request;
  request.owner = owner;
  request.titleId = title_id;
  request.contentId = content_id;
  request.noId = no_id;
  request.yesId = yes_id;
  request.callback = std::move(callback);
  request.swapButtonStyles = swap_button_styles;
  // Only requests from ShowMessageBox hold the flag; PostMessageBox requests leave the count
  // alone.
  request.holdsOpenFlag = true;
  request.answerWhenDropped = answer_when_dropped;
  PostRequest(std::move(request));
}

void LauncherController::PostMessageBox(HWND owner, const std::wstring& title_id,
                                        const std::wstring& title_text,
                                        const std::wstring& content_id,
                                        const std::wstring& content_text,
                                        const std::wstring& no_id, const std::wstring& yes_id,
                                        const std::wstring& no_text,
                                        const std::wstring& yes_text,
                                        MessageBoxCallback callback, bool swap_button_styles,
                                        bool answer_when_dropped) {
  MessageBoxRequest request;
  request.owner = owner;
  request.titleId = title_id;
  request.titleText = title_text;
  request.contentId = content_id;
  request.contentText = content_text;
  request.noId = no_id;
  request.yesId = yes_id;
  request.noText = no_text;
  request.yesText = yes_text;
  request.callback = std::move(callback);
  request.swapButtonStyles = swap_button_styles;
  request.answerWhenDropped = answer_when_dropped;
  PostRequest(std::move(request));
}

void LauncherController::PostRequest(MessageBoxRequest request) {
  request.controller = this;
  auto owned = std::make_shared<MessageBoxRequest>(std::move(request));
  // If the post fails, the request is never shown and its callback never runs; only the flag it
  // holds is given back.
  bool posted = base::ThreadRegistry::Post(base::kUiThreadId, [owned] { owned->Show(); });
  // No thread 0: no box will ever hold the flag.
  if (!posted && owned->holdsOpenFlag) ReleaseMessageBoxOpen();
}

void LauncherController::ShowOptionsBox(const std::wstring& content_id,
                                        const std::wstring& group_name,
                                        const std::vector<std::wstring>& option_ids,
                                        int32_t /*selected_index*/, const std::wstring& button_id,
                                        MessageBoxCallback callback) {
  auto request = std::make_shared<OptionsBoxRequest>();
  request->controller = this;
  request->contentId = content_id;
  request->groupName = group_name;
  request->optionIds = option_ids;
  request->selectedIndex = 0;  // the first option, whatever the caller asked
  request->buttonId = button_id;
  request->callback = std::move(callback);
  base::ThreadRegistry::Post(base::kUiThreadId, [request] { request->Show(); });
}

void LauncherController::MessageBoxClosed(bool held_open_flag) {
  if (held_open_flag) ReleaseMessageBoxOpen();
  // The main window is notified on every close, whether or not this box held the flag.
  NotifyMainWindow(MsgRefreshVersion, 0, 0);
}

void LauncherController::ReleaseMessageBoxOpen() {
  std::lock_guard<std::mutex> hold(message_box_lock_);
  // The count never goes below zero, and the flag clears only when the last holder releases: two
  // boxes give 2, the first close leaves 1 and the flag set, the second gives 0 and clears it.
  if (open_flag_holders_ > 0 && --open_flag_holders_ == 0) message_box_open_ = false;
}
