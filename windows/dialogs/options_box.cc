/*
 * Shows a list of radio options built at run time from the request's text ids and answers with the
 * index left selected. The constructor copies the request; InitWindow sets the content and OK
 * texts and calls AddOptions, whose select handlers keep selected_ current. OK and the system
 * close then answer that index, while Escape and the close button end the box with no answer.
 */
#include "windows/dialogs/options_box.h"

#include <cstdlib>
#include <string>

#include "base/thread/thread_checker.h"
#include "base/thread/thread_registry.h"
#include "ui/controls/box_kinds.h"
#include "ui/controls/check_box.h"
#include "ui/controls/label.h"
#include "ui/core/box.h"

OptionsBox::OptionsBox(const OptionsBoxRequest& request)
    : content_id_(request.contentId),
      group_(request.groupName),
      option_ids_(request.optionIds),
      selected_(request.selectedIndex),
      button_id_(request.buttonId) {}

bool OptionsBox::Show(ui::IUiResources* resources, HWND owner, const OptionsBoxRequest& request) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // The callback is copied out of the request; OpenOver disposes of the box when its window cannot
  // be made.
  return OpenOver(new OptionsBox(request), resources, owner, L"OptionsBox", request.callback);
}

void OptionsBox::InitWindow() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  if (auto* root = dynamic_cast<ui::Box*>(GetRoot())) {
    root->AttachBubbledEvent(ui::kEventClick,
                             ToWeakCallback([this](ui::EventArgs* args) { return OnClick(args); }));
  }
  if (auto* content = dynamic_cast<ui::Label*>(FindControlByName(L"content")))
    content->SetTextId(content_id_);
  AddOptions();
  if (auto* ok = dynamic_cast<ui::Button*>(FindControlByName(L"btn_ok"))) {
    ok->SetTextId(button_id_);
    ok->SetFocus();
  }
}

void OptionsBox::AddOptions() {
  auto* list = dynamic_cast<ui::VBox*>(FindControlByName(L"option_vlist"));
  if (!list) return;
  // Each option's position i serves as its list index and its data id: the third option goes in at
  // 2 with data id "2", and its select handler reads 2 back with atoi.
  for (size_t i = 0; i < option_ids_.size(); ++i) {
    auto made = std::make_unique<ui::Option>();
    ui::Option* option = made.get();
    // The class is looked up in the resources as it is applied.
    option->SetResources(GetResources());
    option->ApplyClass(L"btn_radio");
    option->SetGroup(group_);
    option->SetTextId(option_ids_[i]);
    // An option the list refuses is skipped before being selected or hooked; the others keep their
    // own indexes.
    if (!list->AddAt(std::move(made), static_cast<int>(i))) continue;
    // Only the option at the request's selectedIndex starts selected; with an index out of range
    // none is, and selected_ keeps that index until the player picks one.
    option->SetSelected(static_cast<int32_t>(i) == selected_, false);
    option->SetDataIdUtf8(std::to_string(i));
    option->AttachEvent(ui::kEventSelect, ToWeakCallback([this, option](ui::EventArgs*) {
                          selected_ = std::atoi(option->GetDataIdUtf8().c_str());
                          return true;
                        }));
  }
}

bool OptionsBox::OnClick(ui::EventArgs* args) {
  const std::wstring& name = args->sender ? args->sender->GetName() : std::wstring();
  // Other controls' clicks are swallowed without an answer.
  if (name == L"btn_ok")
    Answer(selected_);
  else if (name == L"btn_close")
    CloseWithoutAnswer();
  return true;
}

LRESULT OptionsBox::OnKeyDown(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) {
  if (wparam == VK_ESCAPE) {
    CloseWithoutAnswer();
    // Unlike the other dialogs, Escape is marked handled here, so the window base does nothing
    // more with it.
    handled = true;
    return 0;
  }
  handled = false;
  return 0;
}

