// RichEdit: the framework's text input. A scrollable box whose text is kept,
// laid out and edited by the system's windowless text services through a
// CTxtWinHost. It turns framework events into the messages the text
// services expect, draws their output (mending the alpha GDI leaves at 0),
// its own blinking caret, a prompt text while empty and its state images,
// keeps its scroll bars in step, and raises kEventTextChange, kEventReturn
// and kEventTab.
//
// The caret blinks on the UI timers twice a second, and only while the edit
// is focused, visible and its window has the keyboard focus.
//
// Owned like any control; it owns its host (one COM reference). Without the
// text services (no msftedit.dll) it paints only its background and images
// and its texts are empty. UI thread only.
#ifndef UI_CONTROLS_RICH_EDIT_H_
#define UI_CONTROLS_RICH_EDIT_H_

#include <windows.h>
#include <richedit.h>

#include <cstdint>
#include <map>
#include <string>

#include "base/callback/weak_callback.h"
#include "ui/controls/scrollable_box.h"
#include "ui/core/attribute_handler.h"
#include "ui/core/image.h"
#include "ui/core/window.h"

namespace ui {

class CTxtWinHost;

class RichEdit : public ScrollableBox, public IUIMessageFilter {
 public:
  static constexpr uint32_t kCaretBlinkMillis = 500;
  static constexpr int kDefaultMaxLength = 32767;

  RichEdit();
  ~RichEdit() override;

  // Text.
  void SetText(const std::wstring& text);
  std::wstring GetText() const;
  void SetTextUtf8(const std::string& text);
  std::string GetTextUtf8() const;
  std::wstring GetSelText() const;
  void SetSel(LONG start, LONG end);
  // Start and end of the selection; (0, 0) without text services.
  CHARRANGE GetSel() const;
  void SetTextColor(const std::wstring& color);
  const std::wstring& GetTextColor() const { return text_color_; }
  void SetPromptText(const std::wstring& text);
  void SetPromptTextId(const std::wstring& id);
  std::wstring GetPromptText() const;
  void SetLimitText(int length);
  int GetLimitText() const { return max_length_; }

  bool IsReadOnly() const { return read_only_; }
  bool IsPassword() const { return password_; }
  bool IsNumberOnly() const { return digits_only_; }
  bool IsRich() const { return rich_; }
  bool IsWantTab() const override { return want_tab_; }
  bool IsWantReturnMsg() const { return want_return_msg_; }
  int GetVerAlign() const { return valign_text_; }
  DWORD GetEditStyle() const { return style_; }
  bool HasTextServices() const { return host_ != nullptr; }

  // Forwards to the text services; S_FALSE and nothing without them.
  HRESULT TxSendMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) const;

  // What the host carries out on the edit.
  void ShowCaret(bool show);
  bool IsCaretVisible() const { return caret_visible_; }
  // Whether the blink timer runs.
  bool IsCaretBlinking() const { return caret_flag_.HasWeakFlag(); }
  void SetCaretPos(int x, int y) { caret_pos_ = UiPoint{x, y}; }
  void SetCaretSize(int width, int height) { caret_size_ = UiSize{width, height}; }
  UiPoint GetCaretPos() const { return caret_pos_; }
  void SetTimer(UINT id, UINT elapse);
  void KillTimer(UINT id);
  void OnTxNotify(DWORD code, void* data);
  bool GetDefaultCharFormat(CHARFORMAT2W* format);
  // Raises kEventTextChange when the text really changed; true.
  bool OnTextChange();

  // Control and box overrides.
  void DoInit() override;
  UiSize EstimateSize(UiSize available) override;
  void SetPos(UiRect rect) override;
  void SetEnabled(bool enabled) override;
  void SetVisible(bool visible) override;
  void SetInnerVisible(bool visible) override;
  bool IsTabStop() const override { return IsEnabled(); }
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void Paint(IRenderContext* render, const UiRect& paint_rect) override;
  void PaintChildren(IRenderContext* render, const UiRect& paint_rect) override;
  void PaintStateImage(IRenderContext* render) override;
  void ClearImages() override;
  void HandleEvent(EventArgs& args) override;
  void SetWindow(Window* window) override { ScrollableBox::SetWindow(window); }
  void SetWindow(Window* window, Box* parent, bool init) override;

  // Scrolling follows the text services.
  void SetScrollPos(UiSize pos) override;
  void PageUp() override;
  void PageDown() override;
  void ScrollToTop() override;
  void PageLeft() override;
  void PageRight() override;
  void ScrollToLeft() override;
  void ScrollToRight() override;

  // IUIMessageFilter: the caret stops while the window has no keyboard focus.
  LRESULT FilterMessage(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) override;

 private:
  // The attributes SetAttribute knows before handing a name to its base.
  static const AttributeHandler<RichEdit> kAttributeHandlers[];
  void PaintPromptText(IRenderContext* render);
  void PaintCaret(IRenderContext* render);
  // The text services' drawing, with the alpha of its ink repaired.
  void DrawText(IRenderContext* render, const UiRect& paint_rect);
  void OnKeyDown(EventArgs& args);
  void OnChar(EventArgs& args);
  // Puts the clipboard's text (its digits in a digits-only field) in place
  // of the selection; true when the key was a paste.
  bool PastePlainText(WPARAM key);
  void SendMouse(UINT message, EventArgs& args);
  void RaiseEvent(int type);
  void SetStyleBit(DWORD bit, bool on);
  // HandleEvent's parts.
  void OnFocusChange(bool focused);
  void OnSetCursor(const EventArgs& args);
  void OnImeStartComposition();
  // "vscrollbar" / "hscrollbar".
  void SetScrollBarAttribute(bool vertical, const std::wstring& value);
  void ApplyStyleToHost(DWORD txtbit, bool on);
  bool CaretMayBlink() const;
  void Refilter(Window* old_window, Window* new_window);

  CTxtWinHost* host_ = nullptr;
  bool overflow_ = false;
  bool want_tab_ = true;
  bool want_return_msg_ = false;
  bool return_msg_want_ctrl_ = false;
  bool rich_ = false;
  bool read_only_ = false;
  bool password_ = false;
  bool digits_only_ = false;
  bool initialised_ = false;
  bool caret_visible_ = false;
  bool composing_ = false;
  bool in_text_change_ = false;
  bool window_focused_ = true;
  UiPoint caret_pos_ = {0, 0};
  UiSize caret_size_ = {0, 0};
  std::wstring font_id_;
  int max_length_ = kDefaultMaxLength;
  DWORD style_ = ES_MULTILINE;
  int valign_text_ = 0;
  std::wstring text_color_ = L"textdefaultcolor";
  std::wstring normal_text_color_ = L"textdefaultcolor";
  std::wstring disabled_text_color_ = L"textdefaultcolor";
  std::wstring prompt_color_;
  std::wstring caret_color_;
  std::wstring text_;
  // The text last reported with kEventTextChange.
  std::wstring reported_text_;
  std::wstring prompt_text_;
  std::wstring prompt_text_id_;
  base::WeakCallbackFlag caret_flag_;
  int line_spacing_ = -1;
  UiRect text_padding_ = {0, 0, 0, 0};
  std::map<UINT, base::WeakCallbackFlag> tx_timers_;
  Image focused_image_;
  Window* filtered_window_ = nullptr;
};

}  // namespace ui

#endif  // UI_CONTROLS_RICH_EDIT_H_
