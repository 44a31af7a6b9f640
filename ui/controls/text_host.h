// CTxtWinHost: the host the system's windowless rich-edit text services
// (msftedit.dll) call back. It answers their questions (client rectangle,
// character and paragraph format, property bits, length limit) from the
// rich edit's settings and carries out their requests (invalidation, caret,
// capture, focus, cursor, scroll bars, timers, notifications) on the edit,
// its scroll bars and its window.
//
// Ownership: made and initialised by the edit, which keeps the one COM
// reference and releases it when it dies; the host owns the text services.
// UI thread only (the text services call back on the thread that calls
// them).
#ifndef UI_CONTROLS_TEXT_HOST_H_
#define UI_CONTROLS_TEXT_HOST_H_

#include <windows.h>
#include <richedit.h>
#include <textserv.h>

#include <string>

#include "ui/util/geometry.h"

namespace ui {

class RichEdit;

class CTxtWinHost : public ITextHost {
 public:
  // Flag bits of the host.
  static constexpr DWORD kAutoWordSelect = 1u << 0;
  static constexpr DWORD kWordWrap = 1u << 1;
  static constexpr DWORD kAllowBeep = 1u << 2;
  static constexpr DWORD kRichText = 1u << 3;
  static constexpr DWORD kSaveSelection = 1u << 4;
  static constexpr DWORD kInPlaceActive = 1u << 5;
  static constexpr DWORD kTransparent = 1u << 6;
  static constexpr DWORD kTimerRunning = 1u << 7;
  static constexpr DWORD kCaptured = 1u << 8;

  // What the edit hands over at creation.
  struct CreateRecord {
    DWORD style = ES_MULTILINE;
    std::wstring text;
  };

  CTxtWinHost() = default;
  CTxtWinHost(const CTxtWinHost&) = delete;
  CTxtWinHost& operator=(const CTxtWinHost&) = delete;

  // Loads the text services for the edit; false when the library, its
  // entry or the interface is missing, or the first text is refused.
  bool Init(RichEdit* owner, const CreateRecord* record);

  ITextServices* GetTextServices() const { return services_; }
  void SetClientRect(const UiRect& rect);
  const UiRect& GetClientRect() const { return client_; }
  // The client rectangle moved down for the edit's vertical alignment.
  UiRect GetControlRect();
  void SetFont(HFONT font);
  CHARFORMAT2W& CharFormat() { return char_format_; }
  PARAFORMAT2& ParaFormat() { return para_format_; }
  void SetFlag(DWORD bit, bool on) { flags_ = on ? (flags_ | bit) : (flags_ & ~bit); }
  bool HasFlag(DWORD bit) const { return (flags_ & bit) != 0; }
  DWORD GetStyle() const { return style_; }
  void SetStyle(DWORD style) { style_ = style; }
  void SetMaxLength(LONG length) { max_length_ = length; }
  void SetPasswordChar(wchar_t ch) { password_char_ = ch; }
  // The text services' natural size at a width; false without an answer.
  bool GetNaturalSize(LONG width, LONG height, SIZE* size);
  // Notifies the text services of changed property bits.
  void PropertyBitsChanged(DWORD mask, DWORD bits);

  // IUnknown.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // ITextHost.
  HDC TxGetDC() override;
  INT TxReleaseDC(HDC hdc) override;
  WINBOOL TxShowScrollBar(INT bar, WINBOOL show) override;
  WINBOOL TxEnableScrollBar(INT bars, INT arrows) override;
  WINBOOL TxSetScrollRange(INT bar, LONG min_pos, INT max_pos, WINBOOL redraw) override;
  WINBOOL TxSetScrollPos(INT bar, INT pos, WINBOOL redraw) override;
  void TxInvalidateRect(LPCRECT rect, WINBOOL mode) override;
  void TxViewChange(WINBOOL update) override;
  WINBOOL TxCreateCaret(HBITMAP bitmap, INT width, INT height) override;
  WINBOOL TxShowCaret(WINBOOL show) override;
  WINBOOL TxSetCaretPos(INT x, INT y) override;
  WINBOOL TxSetTimer(UINT id, UINT timeout) override;
  void TxKillTimer(UINT id) override;
  void TxScrollWindowEx(INT dx, INT dy, LPCRECT scroll, LPCRECT clip, HRGN update_region,
                        LPRECT update, UINT flags) override;
  void TxSetCapture(WINBOOL capture) override;
  void TxSetFocus() override;
  void TxSetCursor(HCURSOR cursor, WINBOOL text) override;
  WINBOOL TxScreenToClient(LPPOINT pt) override;
  WINBOOL TxClientToScreen(LPPOINT pt) override;
  HRESULT TxActivate(LONG* old_state) override;
  HRESULT TxDeactivate(LONG new_state) override;
  HRESULT TxGetClientRect(LPRECT rect) override;
  HRESULT TxGetViewInset(LPRECT rect) override;
  HRESULT TxGetCharFormat(const CHARFORMATW** format) override;
  HRESULT TxGetParaFormat(const PARAFORMAT** format) override;
  COLORREF TxGetSysColor(int index) override;
  HRESULT TxGetBackStyle(TXTBACKSTYLE* style) override;
  HRESULT TxGetMaxLength(DWORD* length) override;
  HRESULT TxGetScrollBars(DWORD* bars) override;
  HRESULT TxGetPasswordChar(TCHAR* ch) override;
  HRESULT TxGetAcceleratorPos(LONG* pos) override;
  HRESULT TxGetExtent(LPSIZEL extent) override;
  HRESULT OnTxCharFormatChange(const CHARFORMATW* format) override;
  HRESULT OnTxParaFormatChange(const PARAFORMAT* format) override;
  HRESULT TxGetPropertyBits(DWORD mask, DWORD* bits) override;
  HRESULT TxNotify(DWORD code, void* data) override;
  HIMC TxImmGetContext() override;
  void TxImmReleaseContext(HIMC context) override;
  HRESULT TxGetSelectionBarWidth(LONG* width) override;

 protected:
  virtual ~CTxtWinHost();

 private:
  HWND Hwnd() const;
  // Takes a bar out of use: range 0, position 0, hidden, re-placed.
  static void ResetBar(class ScrollBar* bar);

  RichEdit* owner_ = nullptr;
  LONG refs_ = 1;
  ITextServices* services_ = nullptr;
  DWORD style_ = ES_MULTILINE;
  DWORD flags_ = 0;
  LONG selection_bar_width_ = 0;
  LONG max_length_ = 32767;
  UiRect client_ = {0, 0, 0, 0};
  SIZEL extent_ = {0, 0};
  CHARFORMAT2W char_format_ = {};
  PARAFORMAT2 para_format_ = {};
  LONG accelerator_pos_ = -1;
  wchar_t password_char_ = 0;
  bool measuring_ = false;
};

// The default character format of an edit: its font and text colour; false
// when its font cannot be found.
bool FillCharFormat(HFONT font, uint32_t argb, HDC dc, CHARFORMAT2W* format);
// Height of a font in twips on a device context (96 dpi when it tells none).
LONG FontHeightTwips(const LOGFONTW& font, HDC dc);

}  // namespace ui

#endif  // UI_CONTROLS_TEXT_HOST_H_
