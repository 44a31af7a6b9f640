/*
 * Builds the message box from its skin and turns the player's clicks and keys into one answer.
 * Show creates the box, opens it over the owner through OpenOver and then swaps the button looks
 * if asked, which relies on the buttons InitWindow already found. InitWindow fills the title,
 * content and detail labels and the two buttons from the copied content, and hooks clicks bubbling
 * up to the root to OnClick. The yes button answers 1; no, close and Escape answer 0, and
 * ModalDialog keeps only the first answer.
 */
#include "windows/dialogs/msg_box.h"

#include "base/thread/thread_checker.h"
#include "base/thread/thread_registry.h"
#include "ui/core/box.h"
#include "ui/core/image.h"

namespace {

// Null both when no control has the name and when it is not a T, so callers test one result.
template <typename T>
T* FindAs(ui::Window* window, const wchar_t* name) {
  return dynamic_cast<T*>(window->FindControlByName(name));
}

// A label the skin lacks is skipped; isId picks whether value is set as a text id or as the text
// itself.
void SetLabelText(ui::Label* label, const BoxText& text) {
  if (!label) return;
  if (text.isId)
    label->SetTextId(text.value);
  else
    label->SetText(text.value);
}

// The button must not be null; InitWindow calls this only after finding both buttons.
void SetButtonText(ui::Button* button, const std::wstring& text, bool is_id) {
  if (is_id)
    button->SetTextId(text);
  else
    button->SetText(text);
}

}  // namespace

bool MsgBox::Show(ui::IUiResources* resources, HWND owner, const MsgBoxContent& content,
                  DialogCallback callback) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  auto* box = new MsgBox(content);
  // On failure OpenOver has already disposed of the box, so nothing is deleted here and the
  // callback never runs.
  if (!OpenOver(box, resources, owner, L"MsgBox", std::move(callback))) return false;
  // Uses the yes_ and no_ pointers InitWindow stored, so it can only come after the window was
  // opened.
  if (content.swapButtonStyles) box->SwapButtonLooks();
  return true;
}

void MsgBox::InitWindow() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // Clicks on any child bubble up to the root box and reach OnClick from there.
  if (auto* root = dynamic_cast<ui::Box*>(GetRoot())) {
    root->AttachBubbledEvent(ui::kEventClick,
                             ToWeakCallback([this](ui::EventArgs* args) { return OnClick(args); }));
  }
  SetLabelText(FindAs<ui::Label>(this, L"title"), content_.title);
  SetLabelText(FindAs<ui::Label>(this, L"content"), content_.content);
  SetLabelText(FindAs<ui::Label>(this, L"detail"), content_.detail);

  yes_ = FindAs<ui::Button>(this, L"btn_yes");
  no_ = FindAs<ui::Button>(this, L"btn_no");
  // Both buttons or neither: with one missing, both pointers are cleared, so the button setup
  // below and SwapButtonLooks are skipped while the labels keep their texts.
  if (!yes_ || !no_) {
    yes_ = no_ = nullptr;
    return;
  }
  SetButtonText(yes_, content_.yesButton, content_.buttonIds);
  SetButtonText(no_, content_.noButton, content_.buttonIds);
  // An empty button text hides that button, and focus goes to yes, else to no, else stays put;
  // yesButton "OK" with an empty noButton gives one focused OK button.
  yes_->SetFadeVisible(!content_.yesButton.empty());
  no_->SetFadeVisible(!content_.noButton.empty());
  if (!content_.yesButton.empty())
    yes_->SetFocus();
  else if (!content_.noButton.empty())
    no_->SetFocus();
}

bool MsgBox::OnClick(ui::EventArgs* args) {
  // A click without a sender gives an empty name and no answer.
  const std::wstring& name = args->sender ? args->sender->GetName() : std::wstring();
  // Clicks on any other control return true without answering.
  if (name == L"btn_yes")
    Answer(1);
  else if (name == L"btn_no" || name == L"btn_close")
    Answer(0);
  return true;
}

LRESULT MsgBox::OnKeyDown(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) {
  // Escape answers no, but handled stays false so the window base still handles the key; a
  // repeated Escape is dropped by Answer.
  if (wparam == VK_ESCAPE) Answer(0);
  handled = false;
  return 0;
}


void MsgBox::SwapButtonLooks() {
  // Needs both buttons; a skin without one of them keeps its looks.
  if (!yes_ || !no_) return;
  // For each state the background image, fill colour and text colour are exchanged; each pair is
  // read into a local before either button is written.
  const int states[] = {ui::kControlStateNormal, ui::kControlStateHot, ui::kControlStatePushed,
                        ui::kControlStateDisabled};
  for (int state : states) {
    const std::wstring yes_image = yes_->GetStateImages().GetImageString(ui::kStateImageBk, state);
    const std::wstring no_image = no_->GetStateImages().GetImageString(ui::kStateImageBk, state);
    if (state == ui::kControlStateHot) {
      yes_->GetAnimationSet().SetFadeHot(true);
      no_->GetAnimationSet().SetFadeHot(true);
    }
    yes_->SetStateImage(ui::kStateImageBk, state, no_image);
    no_->SetStateImage(ui::kStateImageBk, state, yes_image);
    const std::wstring yes_color = yes_->GetStateColor(state);
    yes_->SetStateColor(state, no_->GetStateColor(state));
    no_->SetStateColor(state, yes_color);
    const std::wstring yes_text = yes_->GetStateTextColor(state);
    yes_->SetStateTextColor(state, no_->GetStateTextColor(state));
    no_->SetStateTextColor(state, yes_text);
  }
  // Arrange and Invalidate make the exchanged looks show at once.
  yes_->Arrange();
  no_->Arrange();
  yes_->Invalidate();
  no_->Invalidate();
}
