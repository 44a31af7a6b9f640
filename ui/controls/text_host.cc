/*
 * Hosts a windowless rich edit text services object for a RichEdit control: Init loads the
 * platform's text services library, creates the services with this object as their ITextHost and
 * keeps the ITextServices interface. The services then call back through the Tx methods for the
 * device context, client rectangle, formats and property bits, and these calls are forwarded to
 * the owner's caret, capture, focus, timer and scroll bar methods. Character and paragraph
 * formats, style bits and the extent live here and are handed out by pointer; a change is
 * announced with PropertyBitsChanged. The host is reference counted and deletes itself when the
 * count reaches zero.
 */
#include "ui/controls/text_host.h"

#include <algorithm>

#include "ui/controls/rich_edit.h"
#include "ui/controls/scroll_bar.h"
#include "ui/core/ui_resources.h"
#include "ui/core/window.h"
#include "ui/render/render_context.h"

namespace ui {

namespace {

// {8D33F740-CF58-11CE-A89D-00AA006CADC5}
const IID kIidTextServices = {
    0x8d33f740, 0xcf58, 0x11ce, {0xa8, 0x9d, 0x00, 0xaa, 0x00, 0x6c, 0xad, 0xc5}};
// {C5BDD8D0-D26E-11CE-A89E-00AA006CADC5}
const IID kIidTextHost = {
    0xc5bdd8d0, 0xd26e, 0x11ce, {0xa8, 0x9e, 0x00, 0xaa, 0x00, 0x6c, 0xad, 0xc5}};

constexpr DWORD kParaFormatAll = 0x8001003F;
constexpr LONG kDefaultTab = 720;  // twips
constexpr int kHimetricPerInch = 2540;

using CreateTextServicesFn = HRESULT(STDAPICALLTYPE*)(IUnknown*, ITextHost*, IUnknown**);

// Falls back to 96 when there is no DC or the device reports 0, so the divisions by DPI below
// never divide by zero.
int DpiOf(HDC dc, int index) {
  const int dpi = dc ? ::GetDeviceCaps(dc, index) : 0;
  return dpi != 0 ? dpi : 96;
}

// Bold means a weight of FW_BOLD or more, so FW_SEMIBOLD text is not bold; the face name is copied
// with its terminator, cut to LF_FACESIZE.
void ApplyFontEffects(const LOGFONTW& font, HDC dc, CHARFORMAT2W* format) {
  format->yHeight = FontHeightTwips(font, dc);
  if (font.lfWeight >= FW_BOLD) format->dwEffects |= CFE_BOLD;
  if (font.lfItalic) format->dwEffects |= CFE_ITALIC;
  if (font.lfUnderline) format->dwEffects |= CFE_UNDERLINE;
  format->bCharSet = font.lfCharSet;
  format->bPitchAndFamily = font.lfPitchAndFamily;
  ::lstrcpynW(format->szFaceName, font.lfFaceName, LF_FACESIZE);
}

}  // namespace

// A negative lfHeight is a pixel height; scaling by 1440 twips per inch over the DPI gives twips,
// e.g. -16 at 96 DPI gives 16*1440/96 = 240 twips.
LONG FontHeightTwips(const LOGFONTW& font, HDC dc) {
  return font.lfHeight * -1440 / DpiOf(dc, LOGPIXELSY);
}

// Returns false with format untouched when the font is null or cannot be read. The alpha byte is
// dropped and the rest repacked as a COLORREF, e.g. 0xFF336699 gives RGB(0x33, 0x66, 0x99).
bool FillCharFormat(HFONT font, uint32_t argb, HDC dc, CHARFORMAT2W* format) {
  LOGFONTW log = {};
  if (!font || ::GetObjectW(font, sizeof(log), &log) == 0) return false;
  *format = CHARFORMAT2W();
  format->cbSize = sizeof(CHARFORMAT2W);
  format->dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_SIZE | CFM_COLOR | CFM_FACE |
                   CFM_OFFSET | CFM_CHARSET;
  format->crTextColor = RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
  format->yOffset = 0;
  ApplyFontEffects(log, dc, format);
  return true;
}

// Tells the services they are no longer in-place active, then drops the reference Init kept.
CTxtWinHost::~CTxtWinHost() {
  if (services_) {
    services_->OnTxInPlaceDeactivate();
    services_->Release();
  }
}

// refs_ starts at 1 for the creator. Without a record the style is multi-line; with one its style
// replaces that, word wrap is on unless horizontal scrolling is asked for, and ES_CENTER wins over
// ES_RIGHT.
bool CTxtWinHost::Init(RichEdit* owner, const CreateRecord* record) {
  owner_ = owner;
  refs_ = 1;
  if (!owner_->GetDefaultCharFormat(&char_format_)) return false;
  para_format_ = PARAFORMAT2();
  para_format_.cbSize = sizeof(PARAFORMAT2);
  para_format_.dwMask = kParaFormatAll;
  para_format_.wAlignment = PFA_LEFT;
  para_format_.cTabCount = 1;
  para_format_.rgxTabs[0] = kDefaultTab;

  style_ = ES_MULTILINE;
  SetFlag(kRichText, owner_->IsRich());
  max_length_ = owner_->GetLimitText();
  if (record) {
    style_ = record->style;
    SetFlag(kWordWrap, !(style_ & (ES_AUTOHSCROLL | WS_HSCROLL)));
    if (style_ & ES_CENTER)
      para_format_.wAlignment = PFA_CENTER;
    else if (style_ & ES_RIGHT)
      para_format_.wAlignment = PFA_RIGHT;
  }
  SetFlag(kInPlaceActive, true);

  // Any failure from here leaves services_ null and Init false.
  HMODULE library = ::LoadLibraryW(L"msftedit.dll");
  if (!library) return false;
  auto create = reinterpret_cast<CreateTextServicesFn>(
      reinterpret_cast<void*>(::GetProcAddress(library, "CreateTextServices")));
  if (!create) return false;
  IUnknown* unknown = nullptr;
  if (FAILED(create(nullptr, this, &unknown)) || !unknown) return false;
  // The creation IUnknown is released once ITextServices is obtained; services_ holds its own
  // reference.
  HRESULT hr = unknown->QueryInterface(kIidTextServices, reinterpret_cast<void**>(&services_));
  unknown->Release();
  if (FAILED(hr) || !services_) {
    services_ = nullptr;
    return false;
  }
  // Initial text is set only once the services exist, and its failure fails Init.
  if (record && !record->text.empty()) return SUCCEEDED(services_->TxSetText(record->text.c_str()));
  return true;
}

HWND CTxtWinHost::Hwnd() const {
  Window* window = owner_ ? owner_->GetWindow() : nullptr;
  return window ? window->GetHWND() : nullptr;
}

// extent_ is the rect in HIMETRIC: pixels times 2540 over DPI, e.g. 300 px at 96 DPI gives 7938
// (MulDiv rounds). The services are then told the view changed.
void CTxtWinHost::SetClientRect(const UiRect& rect) {
  client_ = rect;
  HDC dc = TxGetDC();
  extent_.cx = ::MulDiv(rect.Width(), kHimetricPerInch, DpiOf(dc, LOGPIXELSX));
  extent_.cy = ::MulDiv(rect.Height(), kHimetricPerInch, DpiOf(dc, LOGPIXELSY));
  PropertyBitsChanged(TXTBIT_VIEWINSETCHANGE, TXTBIT_VIEWINSETCHANGE);
}

bool CTxtWinHost::GetNaturalSize(LONG width, LONG height, SIZE* size) {
  if (!services_) return false;
  SIZEL extent = {-1, -1};
  // w and h carry the proposed size in and the fitted size out.
  LONG w = width, h = height;
  HRESULT hr = services_->TxGetNaturalSize(DVASPECT_CONTENT, TxGetDC(), nullptr, nullptr,
                                           TXTNS_FITTOCONTENT, &extent, &w, &h);
  if (FAILED(hr)) return false;
  size->cx = w;
  size->cy = h;
  return true;
}

UiRect CTxtWinHost::GetControlRect() {
  UiRect rect = client_;
  // Alignment 0 keeps the client rect; 1 moves it down by half the spare height; any other value
  // by all of it. E.g. height 100, natural 40: centred moves 30, bottom-aligned 60. measuring_
  // stops the nested call from measuring again.
  const int align = owner_ ? owner_->GetVerAlign() : 0;
  // The measure may ask for the client rectangle again.
  if (align == 0 || measuring_) return rect;
  SIZE natural = {0, 0};
  measuring_ = true;
  const bool measured = GetNaturalSize(rect.Width(), rect.Height(), &natural);
  measuring_ = false;
  if (!measured) return rect;
  const int spare = rect.Height() - natural.cy;
  const int down = align == 1 ? spare / 2 : spare;
  rect.top += down;
  rect.bottom += down;
  return rect;
}

// Only the font parts of char_format_ change; colour and mask stay as they were.
void CTxtWinHost::SetFont(HFONT font) {
  LOGFONTW log = {};
  if (!font || ::GetObjectW(font, sizeof(log), &log) == 0) return;
  ApplyFontEffects(log, TxGetDC(), &char_format_);
  PropertyBitsChanged(TXTBIT_CHARFORMATCHANGE, TXTBIT_CHARFORMATCHANGE);
}

void CTxtWinHost::PropertyBitsChanged(DWORD mask, DWORD bits) {
  if (services_) services_->OnTxPropertyBitsChange(mask, bits);
}

// A bar already at range 0 is left alone; otherwise it is emptied, hidden and given its own rect
// again so the new state is laid out.
void CTxtWinHost::ResetBar(ScrollBar* bar) {
  if (!bar || bar->GetRange() == 0) return;
  bar->SetRange(0);
  bar->SetScrollPos(0);
  bar->SetVisible(false);
  bar->SetPos(bar->GetPos());
}

// ---- IUnknown ----------------------------------------------------------------------

HRESULT CTxtWinHost::QueryInterface(REFIID riid, void** object) {
  // Answers only IUnknown and ITextHost, both with the ITextHost pointer, adding a reference on
  // success.
  if (!object) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, kIidTextHost)) {
    AddRef();
    *object = static_cast<ITextHost*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CTxtWinHost::AddRef() { return static_cast<ULONG>(++refs_); }

// Deletes itself at zero, so the pointer must not be used after the last Release.
ULONG CTxtWinHost::Release() {
  const LONG left = --refs_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

// ---- ITextHost ---------------------------------------------------------------------

HDC CTxtWinHost::TxGetDC() {
  // The surface the edit is painted on: measuring and drawing agree.
  Window* window = owner_ ? owner_->GetWindow() : nullptr;
  if (window && window->GetRenderContext()) return window->GetRenderContext()->GetDC();
  // Without a render context the resources' memory DC is used; with neither the result is null,
  // which DpiOf turns into 96.
  IUiResources* resources = owner_ ? owner_->GetResources() : nullptr;
  return resources ? resources->GetMemoryDC() : nullptr;
}

// The DC is borrowed from the window or the resources, so nothing is released.
INT CTxtWinHost::TxReleaseDC(HDC) { return 1; }

WINBOOL CTxtWinHost::TxShowScrollBar(INT, WINBOOL) { return TRUE; }

// Only a full disable resets the named bars; any call then lays the owner out at its own rect so
// the text area follows the bars.
WINBOOL CTxtWinHost::TxEnableScrollBar(INT bars, INT arrows) {
  if (arrows == ESB_DISABLE_BOTH) {
    if (bars == SB_VERT || bars == SB_BOTH) ResetBar(owner_->GetVerticalScrollBar());
    if (bars == SB_HORZ || bars == SB_BOTH) ResetBar(owner_->GetHorizontalScrollBar());
  }
  owner_->SetPos(owner_->GetPos());
  return TRUE;
}

WINBOOL CTxtWinHost::TxSetScrollRange(INT bar, LONG min_pos, INT max_pos, WINBOOL) {
  ScrollBar* target = nullptr;
  LONG range = 0;
  if (bar == SB_VERT) {
    target = owner_->GetVerticalScrollBar();
    // The services report the document's extent; subtracting the view size gives the scroll range,
    // e.g. max 500, min 0, client height 200 gives 300. A document no larger than the view gives
    // under 1 and the bar is reset.
    range = max_pos + (client_.top - client_.bottom) - min_pos;
  } else if (bar == SB_HORZ) {
    target = owner_->GetHorizontalScrollBar();
    range = max_pos + (client_.left - client_.right) - min_pos;
  }
  if (!target) return TRUE;
  if (range < 1) {
    ResetBar(target);
    return TRUE;
  }
  const bool had_range = target->GetRange() != 0;
  target->SetRange(range);
  // A bar coming into use takes room from the text.
  if (!had_range) owner_->SetPos(owner_->GetPos());
  return TRUE;
}

WINBOOL CTxtWinHost::TxSetScrollPos(INT bar, INT pos, WINBOOL) {
  ScrollBar* target = bar == SB_VERT   ? owner_->GetVerticalScrollBar()
                      : bar == SB_HORZ ? owner_->GetHorizontalScrollBar()
                                       : nullptr;
  // Acts only on a change; the position is clamped to 0 .. range before the bar is laid out again.
  if (target && target->GetScrollPos() != pos) {
    target->SetScrollPos(std::max<int64_t>(0, std::min<int64_t>(pos, target->GetRange())));
    target->SetPos(target->GetPos());
  }
  return TRUE;
}

void CTxtWinHost::TxInvalidateRect(LPCRECT rect, WINBOOL) {
  Window* window = owner_->GetWindow();
  if (!window) return;
  // Null means the whole client rect; the owner's scroll offset is subtracted to reach window
  // coordinates.
  UiRect area = rect ? UiRect{rect->left, rect->top, rect->right, rect->bottom} : client_;
  const UiPoint offset = owner_->GetScrollOffset();
  area.Offset(-offset.x, -offset.y);
  window->InvalidateArea(area);
}

void CTxtWinHost::TxViewChange(WINBOOL) {}

WINBOOL CTxtWinHost::TxCreateCaret(HBITMAP, INT width, INT height) {
  owner_->SetCaretSize(width, height);
  return TRUE;
}

WINBOOL CTxtWinHost::TxShowCaret(WINBOOL show) {
  // Wine hides the caret this way when a selection appears, without moving
  // it.
  if (!show) owner_->ShowCaret(false);
  return TRUE;
}

WINBOOL CTxtWinHost::TxSetCaretPos(INT x, INT y) {
  owner_->SetCaretPos(x, y);
  const CHARRANGE sel = owner_->GetSel();
  // The caret shows only for an empty selection, cpMin equal to cpMax.
  owner_->ShowCaret(sel.cpMin == sel.cpMax);
  return TRUE;
}

WINBOOL CTxtWinHost::TxSetTimer(UINT id, UINT timeout) {
  // kTimerRunning follows the last call, not each id: killing any timer clears it.
  SetFlag(kTimerRunning, true);
  owner_->SetTimer(id, timeout);
  return TRUE;
}

void CTxtWinHost::TxKillTimer(UINT id) {
  owner_->KillTimer(id);
  SetFlag(kTimerRunning, false);
}

void CTxtWinHost::TxScrollWindowEx(INT, INT, LPCRECT, LPCRECT, HRGN, LPRECT, UINT) {}

void CTxtWinHost::TxSetCapture(WINBOOL capture) {
  HWND hwnd = Hwnd();
  // Capture needs a window; release does not. The owner and the flag record the request either
  // way.
  if (capture) {
    if (hwnd) ::SetCapture(hwnd);
  } else {
    ::ReleaseCapture();
  }
  owner_->SetMouseCaptured(capture != FALSE);
  SetFlag(kCaptured, capture != FALSE);
}

void CTxtWinHost::TxSetFocus() { owner_->SetFocus(); }

void CTxtWinHost::TxSetCursor(HCURSOR cursor, WINBOOL) { ::SetCursor(cursor); }

WINBOOL CTxtWinHost::TxScreenToClient(LPPOINT pt) { return ::ScreenToClient(Hwnd(), pt); }

WINBOOL CTxtWinHost::TxClientToScreen(LPPOINT pt) { return ::ClientToScreen(Hwnd(), pt); }

HRESULT CTxtWinHost::TxActivate(LONG*) { return S_OK; }

HRESULT CTxtWinHost::TxDeactivate(LONG) { return S_OK; }

HRESULT CTxtWinHost::TxGetClientRect(LPRECT rect) {
  // The rect moved for vertical alignment, not the raw client rect.
  const UiRect r = GetControlRect();
  *rect = RECT{r.left, r.top, r.right, r.bottom};
  return S_OK;
}

HRESULT CTxtWinHost::TxGetViewInset(LPRECT rect) {
  *rect = RECT{0, 0, 0, 0};
  return S_OK;
}

HRESULT CTxtWinHost::TxGetCharFormat(const CHARFORMATW** format) {
  *format = reinterpret_cast<const CHARFORMATW*>(&char_format_);
  return S_OK;
}

HRESULT CTxtWinHost::TxGetParaFormat(const PARAFORMAT** format) {
  *format = &para_format_;
  return S_OK;
}

COLORREF CTxtWinHost::TxGetSysColor(int index) { return ::GetSysColor(index); }

HRESULT CTxtWinHost::TxGetBackStyle(TXTBACKSTYLE* style) {
  *style = HasFlag(kTransparent) ? TXTBACK_TRANSPARENT : TXTBACK_OPAQUE;
  return S_OK;
}

HRESULT CTxtWinHost::TxGetMaxLength(DWORD* length) {
  *length = static_cast<DWORD>(max_length_);
  return S_OK;
}

HRESULT CTxtWinHost::TxGetScrollBars(DWORD* bars) {
  *bars = style_ &
          (WS_VSCROLL | WS_HSCROLL | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_DISABLENOSCROLL);
  return S_OK;
}

HRESULT CTxtWinHost::TxGetPasswordChar(TCHAR* ch) {
  *ch = password_char_;
  return S_OK;
}

HRESULT CTxtWinHost::TxGetAcceleratorPos(LONG* pos) {
  *pos = accelerator_pos_;
  return S_OK;
}

HRESULT CTxtWinHost::TxGetExtent(LPSIZEL extent) {
  *extent = extent_;
  return S_OK;
}

HRESULT CTxtWinHost::OnTxCharFormatChange(const CHARFORMATW*) { return S_OK; }

HRESULT CTxtWinHost::OnTxParaFormatChange(const PARAFORMAT*) { return S_OK; }

HRESULT CTxtWinHost::TxGetPropertyBits(DWORD mask, DWORD* bits) {
  DWORD all = 0;
  if (HasFlag(kRichText)) all |= TXTBIT_RICHTEXT;
  if (style_ & ES_MULTILINE) all |= TXTBIT_MULTILINE;
  if (style_ & ES_READONLY) all |= TXTBIT_READONLY;
  if (style_ & ES_PASSWORD) all |= TXTBIT_USEPASSWORD;
  // Selection is hidden unless ES_NOHIDESEL is set. All bits are built, then cut to the mask asked
  // for.
  if (!(style_ & ES_NOHIDESEL)) all |= TXTBIT_HIDESELECTION;
  if (HasFlag(kSaveSelection)) all |= TXTBIT_SAVESELECTION;
  if (HasFlag(kAutoWordSelect)) all |= TXTBIT_AUTOWORDSEL;
  if (HasFlag(kWordWrap)) all |= TXTBIT_WORDWRAP;
  if (HasFlag(kAllowBeep)) all |= TXTBIT_ALLOWBEEP;
  *bits = all & mask;
  return S_OK;
}

HRESULT CTxtWinHost::TxNotify(DWORD code, void* data) {
  // rc.right and rc.bottom are taken as the requested width and height, kept at the current
  // top-left. Every code, resize or not, then goes to the owner.
  if (code == EN_REQUESTRESIZE && data) {
    const REQRESIZE* request = static_cast<const REQRESIZE*>(data);
    UiRect rect = GetControlRect();
    rect.right = rect.left + request->rc.right;
    rect.bottom = rect.top + request->rc.bottom;
    SetClientRect(rect);
  }
  owner_->OnTxNotify(code, data);
  return S_OK;
}

// No input context is given to the services.
HIMC CTxtWinHost::TxImmGetContext() { return nullptr; }

void CTxtWinHost::TxImmReleaseContext(HIMC) {}

HRESULT CTxtWinHost::TxGetSelectionBarWidth(LONG* width) {
  *width = selection_bar_width_;
  return S_OK;
}

}  // namespace ui
