// The pre-download's two windows.
//
// PreDlcForm asks the player to confirm the pre-download of the next game
// version, with its size and the free space on the drive of the
// pre-download folder. Confirm and Enter answer 1; cancel, the close button,
// Escape and the system close answer 0.
//
// PreDlcPopupForm is the borderless pop-up with the running pre-download's
// size, time left and speed, shown while the mouse is over the panel's hint
// box and placed inside the main window's right edge just above that box.
// It never disables the main window.
//
// Both are made with new and delete themselves when their window is
// destroyed. Thread 0 only.
#ifndef WINDOWS_DIALOGS_PREDLC_FORM_H_
#define WINDOWS_DIALOGS_PREDLC_FORM_H_

#include <windows.h>

#include <string>

#include "ui/controls/label.h"
#include "ui/core/window_impl_base.h"
#include "windows/dialogs/modal_dialog.h"
#include "windows/window_context.h"

// The language whose rows read right to left: the value stands before its
// title.
constexpr int32_t kRightToLeftLanguage = 13;

class PreDlcForm : public ModalDialog {
 public:
  // Over `owner` (the main window), reading and asking through `context`.
  // False when the window could not be made.
  static bool Show(HWND owner, const WindowContext& context, DialogCallback callback);

  std::wstring GetWindowClassName() const override { return L"PreDlcForm"; }
  std::wstring GetSkinFolder() override { return L"predlc"; }
  void InitWindow() override;
  LRESULT OnKeyDown(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) override;

  // The pre-download's size and the drive's free space; the space stays
  // empty when the drive cannot be read.
  void RefreshSizes();

 private:
  explicit PreDlcForm(const WindowContext& context) : context_(context) {}
  ~PreDlcForm() override = default;

  bool OnClick(ui::EventArgs* args);
  // Puts each row's value before its title, right-aligned.
  void ArrangeRightToLeft();

  const WindowContext context_;
  ui::Label* size_value_ = nullptr;
  ui::Label* space_value_ = nullptr;
};

class PreDlcPopupForm : public ui::WindowImplBase {
 public:
  PreDlcPopupForm() = default;

  std::wstring GetWindowClassName() const override { return L"PreDlcPopupForm"; }
  std::wstring GetSkinFolder() override { return L"predlc"; }
  std::wstring GetSkinFile() override { return L"popup_skin.xml"; }
  void InitWindow() override;
  void Close(UINT result = IDOK) override;

  // Creates the pop-up over the main window (class "Launcher") with its
  // bottom a margin above `anchor` (the panel's rectangle in the main
  // window's client coordinates) and shows the texts. False when there is no
  // main window or the pop-up could not be made: the object is gone then.
  bool ShowBeside(const ui::UiRect& anchor, const std::wstring& size_text,
                  const std::wstring& time_text, const std::wstring& speed_text);
  void SetSizeText(const std::wstring& size_text);
  void SetTexts(const std::wstring& time_text, const std::wstring& speed_text);

  // Where the pop-up of `width` x `height` goes beside a main window whose
  // visible right edge and top are given: never left of or above the
  // screen's origin.
  static POINT PlaceBeside(int main_right, int main_top, int anchor_top, int width, int height,
                           int margin);

 private:
  ~PreDlcPopupForm() override = default;

  ui::Label* size_ = nullptr;
  ui::Label* time_ = nullptr;
  ui::Label* speed_ = nullptr;
};

#endif  // WINDOWS_DIALOGS_PREDLC_FORM_H_
