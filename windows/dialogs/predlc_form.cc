/*
 * Runs the pre-download confirmation and the pre-download progress pop-up. PreDlcForm clears its
 * two value labels, turns its rows round for the right-to-left language, then reads the
 * pre-download size from the model and the free space through the services; clicks and keys become
 * answers 1 and 0 through ModalDialog. PreDlcPopupForm is not modal: ShowBeside creates it as a
 * pop-up owned by the main window, measures both windows without their shadows, places it with
 * PlaceBeside and fills its three texts, which the caller later updates through SetSizeText and
 * SetTexts.
 */
#include "windows/dialogs/predlc_form.h"

#include <cstdint>

#include "app/controller/launcher_model.h"
#include "app/controller/launcher_services.h"
#include "app/util/file_util.h"
#include "base/thread/thread_checker.h"
#include "base/thread/thread_registry.h"
#include "base/util/text_convert.h"
#include "ui/controls/box_kinds.h"
#include "ui/core/box.h"
#include "ui/render/dpi_scale.h"
#include "ui/skin/global_resources.h"
#include "windows/dialogs/size_text.h"

namespace {

// Passed to SetHorAlignType for the right-to-left rows.
constexpr int kRightAlign = 2;
// Between the pop-up and the main window's right edge, and above the panel.
constexpr int kPopupMargin = 5;

// `rect` without the window's shadow, when it has one.
RECT WithoutShadow(ui::Window* window, RECT rect) {
  // A window 400 pixels wide with 10 pixels of shadow padding on each side keeps left 10 and right
  // 390, so 380 visible pixels.
  if (!window->IsShadowAttached()) return rect;
  const ui::UiRect padding = window->GetShadowPadding();
  rect.left += padding.left;
  rect.top += padding.top;
  rect.right -= padding.right;
  rect.bottom -= padding.bottom;
  return rect;
}

}  // namespace

// ---- PreDlcForm ---------------------------------------------------------------------

bool PreDlcForm::Show(HWND owner, const WindowContext& context, DialogCallback callback) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // The context is copied into the form, and its model and services are used through that copy for
  // as long as the form lives.
  return OpenOver(new PreDlcForm(context), context.resources, owner, L"PreDlcForm", std::move(callback));
}

void PreDlcForm::InitWindow() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  if (auto* root = dynamic_cast<ui::Box*>(GetRoot())) {
    root->AttachBubbledEvent(ui::kEventClick,
                             ToWeakCallback([this](ui::EventArgs* args) { return OnClick(args); }));
  }
  size_value_ = dynamic_cast<ui::Label*>(FindControlByName(L"text_size_value"));
  space_value_ = dynamic_cast<ui::Label*>(FindControlByName(L"text_space_value"));
  // Both values start empty, so a drive that cannot be read leaves the free space blank rather
  // than showing the skin's text.
  if (size_value_) size_value_->SetText(std::wstring());
  if (space_value_) space_value_->SetText(std::wstring());
  if (context_.model->settings().languageType == kRightToLeftLanguage)
    ArrangeRightToLeft();
  RefreshSizes();
}

void PreDlcForm::ArrangeRightToLeft() {
  const struct {
    const wchar_t* box;
    const wchar_t* title;
    const wchar_t* value;
  } rows[] = {{L"size_box", L"text_size_title", L"text_size_value"},
              {L"space_box", L"text_space_title", L"text_space_value"}};
  for (const auto& row : rows) {
    // A row whose box is missing is skipped; a found box is right-aligned even when its labels
    // cannot be swapped.
    auto* box = dynamic_cast<ui::HBox*>(FindControlByName(row.box));
    if (!box) continue;
    box->SetHorAlignType(kRightAlign);
    ui::Control* title = FindControlByName(row.title);
    ui::Control* value = FindControlByName(row.value);
    // Only a row that holds both of its labels is turned round.
    if (title && value && title->GetParent() == box && value->GetParent() == box &&
        box->GetItemIndex(title) < box->GetItemIndex(value)) {
      // The index check makes a second call harmless: once the value leads, the row is left as it
      // is.
      box->SwapChildren(title, value);
    }
    // The parent is asked to lay out again so the new order and alignment show.
    if (ui::Box* parent = box->GetParent()) parent->RequestArrange();
  }
}

void PreDlcForm::RefreshSizes() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  if (size_value_) {
    // The size comes from the model each call, so RefreshSizes can be called again to update the
    // label.
    size_value_->SetText(FormatByteSize(context_.model->PreDownloadBytes()));
  }
  if (space_value_) {
    // Space is read for the drive of the pre-download folder; when GetDriveSpace fails the label
    // keeps its previous text.
    const std::wstring folder = GetPreDownloadFolder();
    uint64_t total = 0;
    uint64_t available = 0;
    if (context_.services->GetDriveSpace(folder, &total, &available))
      space_value_->SetText(FormatByteSize(available));
  }
}

bool PreDlcForm::OnClick(ui::EventArgs* args) {
  const std::wstring& name = args->sender ? args->sender->GetName() : std::wstring();
  // Clicks on other controls give no answer.
  if (name == L"btn_confirm")
    Answer(1);
  else if (name == L"btn_cancel" || name == L"btn_close")
    Answer(0);
  return true;
}

LRESULT PreDlcForm::OnKeyDown(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) {
  if (wparam == VK_ESCAPE)
    Answer(0);
  else if (wparam == VK_RETURN)
    Answer(1);
  // The framework's own keyboard handling goes on; a second answer is
  // ignored.
  handled = false;
  return 0;
}

// ---- PreDlcPopupForm ----------------------------------------------------------------

void PreDlcPopupForm::InitWindow() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // Labels the skin lacks stay null and are skipped by every later setter.
  size_ = dynamic_cast<ui::Label*>(FindControlByName(L"text_dlc_size"));
  time_ = dynamic_cast<ui::Label*>(FindControlByName(L"text_dlc_time"));
  speed_ = dynamic_cast<ui::Label*>(FindControlByName(L"text_dlc_speed"));
  // Zero texts shown until ShowBeside passes the real ones.
  if (size_) size_->SetText(L"(0.00GB/0.00GB)");
  if (time_) time_->SetText(L"00:00:00");
  if (speed_) speed_->SetText(L"0.00MB/S");
}

POINT PreDlcPopupForm::PlaceBeside(int main_right, int main_top, int anchor_top, int width,
                                   int height, int margin) {
  // With main_right 1280, main_top 100, anchor_top 500, a 300 x 120 pop-up and margin 5: x = 1280
  // - 300 - 5 = 975 and y = 100 + 500 - 5 - 120 = 475, so its bottom sits 5 pixels above the
  // anchor's top at 600.
  POINT at{main_right - width - margin, main_top + anchor_top - margin - height};
  // Clamping only moves the pop-up right or down; it is not kept inside the main window.
  if (at.x < 0) at.x = 0;
  if (at.y < 0) at.y = 0;
  return at;
}

bool PreDlcPopupForm::ShowBeside(const ui::UiRect& anchor, const std::wstring& size_text,
                                 const std::wstring& time_text, const std::wstring& speed_text) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // The main window is found by class name; without it, or without a framework window for it, the
  // object deletes itself as promised.
  HWND main = ::FindWindowW(L"Launcher", nullptr);
  ui::Window* main_window = main ? ui::Window::FromHWND(main) : nullptr;
  if (!main_window) {
    delete this;
    return false;
  }
  // Taken before Create: when a failed Create has already destroyed the object the flag has
  // expired, and the object is not deleted a second time.
  std::weak_ptr<base::WeakFlag> alive = GetWeakFlag();
  if (!Create(main, L"PreDlcPopupForm", WS_POPUP, 0, true)) {
    if (!alive.expired()) delete this;
    return false;
  }
  ::SetFocus(GetHWND());
  // Measured after creation so the skin's size is known; the shadows are removed from both
  // rectangles so the visible edges line up.
  RECT own = {};
  ::GetWindowRect(GetHWND(), &own);
  own = WithoutShadow(this, own);
  const int width = own.right - own.left;
  const int height = own.bottom - own.top;
  RECT main_rect = {};
  ::GetWindowRect(main, &main_rect);
  main_rect = WithoutShadow(main_window, main_rect);
  // The margin is scaled for the screen's DPI before placing.
  const POINT at = PlaceBeside(main_rect.right, main_rect.top, anchor.top, width, height,
                               ui::DpiScale::Instance()->ScaleInt(kPopupMargin));
  ::MoveWindow(GetHWND(), at.x, at.y, width, height, FALSE);
  ShowWindow(true, true);
  // The texts are set after showing, through the same setters the caller uses for later updates.
  SetSizeText(size_text);
  SetTexts(time_text, speed_text);
  return true;
}

void PreDlcPopupForm::SetSizeText(const std::wstring& size_text) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  if (size_) size_->SetText(size_text);
}

void PreDlcPopupForm::SetTexts(const std::wstring& time_text, const std::wstring& speed_text) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  if (time_) time_->SetText(time_text);
  if (speed_) speed_->SetText(speed_text);
}

void PreDlcPopupForm::Close(UINT result) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // The pop-up never disabled its owner; it only hands the focus back.
  if (HWND owner = ::GetWindow(GetHWND(), GW_OWNER)) ::SetFocus(owner);
  // The base closes the window; the object deletes itself once the window is destroyed.
  ui::WindowImplBase::Close(result);
}
