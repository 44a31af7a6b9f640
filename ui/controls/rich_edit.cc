/*
 * Wraps windowless rich-edit text services in a scrollable control. DoInit creates a CTxtWinHost
 * once. After that, keyboard, mouse, focus, timer and scroll input reach the text services through
 * TxSendMessage. Skin attributes go through a table of handlers: each updates style_ or a flag
 * and, once a host exists, also pushes the change to the host. EN_CHANGE notifications become
 * kEventTextChange only when the text really differs from the last one reported. Painting lets the
 * text services draw with GDI, restores alpha on the pixels they touched, then draws the prompt
 * text and a caret that a timer blinks.
 */
#include "ui/controls/rich_edit.h"

#include <imm.h>
#include <windowsx.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "base/util/text_convert.h"
#include "ui/animation/timer_manager.h"
#include "ui/controls/on_screen_keyboard.h"
#include "ui/controls/text_host.h"
#include "ui/core/attribute_handler.h"
#include "ui/core/ui_resources.h"
#include "ui/layout/layout.h"
#include "ui/render/dpi_scale.h"
#include "ui/render/render_context.h"
#include "ui/util/number_list.h"
#include "ui/util/skin_text.h"

namespace ui {

namespace {

// The resources' answers, or nothing for an edit that has none yet.
uint32_t ColorOf(IUiResources* resources, const std::wstring& name) {
  // Answers 0 when there are no resources, so callers get a fully transparent colour rather than a
  // lookup.
  return resources ? resources->GetColor(name) : 0;
}

std::wstring TextOf(const IUiResources* resources, const std::wstring& id) {
  return resources ? resources->GetText(id) : std::wstring();
}

// Null both when there are no resources and when the id names no font; callers fall back or skip
// the font.
const FontRecord* FontOf(const IUiResources* resources, const std::wstring& id) {
  return resources ? resources->GetFont(id) : nullptr;
}

constexpr uint32_t kDefaultCaretColor = 0xFF000000;

// GetKeyState sets the high bit, which makes the SHORT negative, while the key is held.
bool IsDown(int key) { return ::GetKeyState(key) < 0; }

// A colour name with its leading blanks and control characters skipped.
std::wstring ColorName(const std::wstring& value) {
  // Anything at or below a space is skipped, so " red" and "\tred" both give "red"; trailing
  // characters stay.
  size_t i = 0;
  while (i < value.size() && value[i] <= 32) ++i;
  return value.substr(i);
}

// Keeps only ASCII '0'..'9' in their order. For example, "1-2 3a" gives "123" and text with no
// digits gives an empty string.
std::wstring DigitsOf(const std::wstring& text) {
  std::wstring digits;
  for (wchar_t c : text) {
    if (c >= L'0' && c <= L'9') digits.push_back(c);
  }
  return digits;
}

// The clipboard's text; empty when there is none or the clipboard is busy.
// Text put there as CF_TEXT is read too: the system offers it as
// CF_UNICODETEXT, converted from the code page it was put in with.
std::wstring ReadClipboardText(HWND owner) {
  std::wstring text;
  if (!::OpenClipboard(owner)) return text;
  if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
    if (const wchar_t* p = static_cast<const wchar_t*>(::GlobalLock(data))) {
      // The copy stops at the first null or at the end of the global block, whichever comes first,
      // so a block without a terminator is still read within bounds.
      const size_t limit = ::GlobalSize(data) / sizeof(wchar_t);
      text.assign(p, std::find(p, p + limit, L'\0'));
      ::GlobalUnlock(data);
    }
  }
  ::CloseClipboard();
  return text;
}

// Only the exact lowercase "true" counts; "True" or "1" reads as false.
bool IsTrue(const std::wstring& value) { return value == L"true"; }

// A switch the skin must spell out: "true" or "false" sets *on; any other
// value leaves it and answers false.
bool ReadSwitch(const std::wstring& value, bool* on) {
  // Unlike IsTrue, a misspelt value leaves the setting as it was instead of turning it off.
  if (value != L"true" && value != L"false") return false;
  *on = value == L"true";
  return true;
}

}  // namespace

RichEdit::RichEdit() : ScrollableBox(new Layout()) {}

RichEdit::~RichEdit() {
  // Unregisters from the window so the message filter never calls into a destroyed control.
  if (filtered_window_) filtered_window_->RemoveMessageFilter(this);
  // Cancelling the weak flags stops the caret and text-service timers from firing after
  // destruction.
  caret_flag_.Cancel();
  for (auto& timer : tx_timers_) timer.second.Cancel();
  tx_timers_.clear();
  if (host_) {
    // host_ is cleared before Release, so anything reached during the release sees no host and
    // returns early.
    CTxtWinHost* host = host_;
    host_ = nullptr;
    host->Release();
  }
}

// ---- Window and initialisation -------------------------------------------------------

void RichEdit::Refilter(Window* old_window, Window* new_window) {
  // Nothing to do when both the window and the registration are unchanged; this avoids adding the
  // same filter twice.
  if (old_window == new_window && filtered_window_ == new_window) return;
  if (filtered_window_) filtered_window_->RemoveMessageFilter(this);
  filtered_window_ = new_window;
  if (filtered_window_) filtered_window_->AddMessageFilter(this);
}

void RichEdit::SetWindow(Window* window, Box* parent, bool init) {
  // The old window has to be captured before the base class replaces window_.
  Window* old = window_;
  ScrollableBox::SetWindow(window, parent, init);
  Refilter(old, window_);
}

void RichEdit::DoInit() {
  // DoInit runs once. A host that fails Init is not retried, and the edit then stays without one.
  if (initialised_) return;
  CTxtWinHost::CreateRecord record;
  record.style = style_;
  record.text = text_;
  host_ = new CTxtWinHost();
  // The limit is set on the host before Init so the text services start with it.
  host_->SetMaxLength(max_length_);
  // Wine reads the back style only when the text services are made.
  host_->SetFlag(CTxtWinHost::kTransparent, true);
  // On failure host_ is cleared before Release, which leaves every text call answering empty from
  // then on.
  if (!host_->Init(this, &record)) {
    CTxtWinHost* failed = host_;
    host_ = nullptr;
    failed->Release();
  }
  if (host_) {
    // Set again after Init, and the back-style change is announced, so text services that are
    // already running see a transparent background.
    host_->SetFlag(CTxtWinHost::kTransparent, true);
    // Zero turns password masking off; otherwise every character shows as '*'.
    host_->SetPasswordChar(password_ ? L'*' : 0);
    host_->PropertyBitsChanged(TXTBIT_BACKSTYLECHANGE, 0);
    TxSendMessage(EM_SETLANGOPTIONS, 0, 0, nullptr);
    // Only change notifications are asked for, so EN_CHANGE is the one event OnTxNotify acts on
    // from this mask.
    TxSendMessage(EM_SETEVENTMASK, 0, ENM_CHANGE, nullptr);
    const HRESULT active = host_->GetTextServices()->OnTxInPlaceActivate(nullptr);
    host_->SetFlag(CTxtWinHost::kInPlaceActive, SUCCEEDED(active));
    // Any bar the base class gave a range is reset and hidden; SetPos brings bars back only when
    // their range is nonzero.
    for (ScrollBar* bar : {GetVerticalScrollBar(), GetHorizontalScrollBar()}) {
      if (bar && bar->GetRange() != 0) {
        bar->SetRange(0);
        bar->SetScrollPos(0);
        bar->SetVisible(false);
      }
    }
    // A negative spacing from the skin leaves the paragraph format at the text services' default.
    if (line_spacing_ >= 0) {
      PARAFORMAT2 format = {};
      format.cbSize = sizeof(format);
      format.dwMask = PFM_LINESPACING;
      // Line-spacing rule 4 makes dyLineSpacing the exact distance from one line to the next, in
      // twips.
      format.bLineSpacingRule = 4;
      format.dyLineSpacing = line_spacing_;
      LRESULT result = 0;
      TxSendMessage(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format), &result);
      // The host's copy is updated only when the text services accept the format, keeping the two
      // in agreement.
      if (result == 1) host_->ParaFormat() = format;
    }
    // Priming the last reported text means the initial text never raises kEventTextChange.
    reported_text_ = GetText();
  }
  initialised_ = true;
}

bool RichEdit::GetDefaultCharFormat(CHARFORMAT2W* format) {
  const FontRecord* record = FontOf(resources_, font_id_);
  // A skin without the font still gets a working field.
  HFONT font = record && record->hfont ? record->hfont
                                       : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  // Picks the host's DC, then the window's render context DC, then the resources' memory DC; null
  // when none exist.
  HDC dc = host_ ? host_->TxGetDC()
           : window_ && window_->GetRenderContext() ? window_->GetRenderContext()->GetDC()
           : resources_                              ? resources_->GetMemoryDC()
                                                     : nullptr;
  return FillCharFormat(font, ColorOf(resources_, text_color_), dc, format);
}

HRESULT RichEdit::TxSendMessage(UINT message, WPARAM wparam, LPARAM lparam,
                                LRESULT* result) const {
  // S_FALSE without a host, and any result pointer is left untouched in that case.
  if (!host_) return S_FALSE;
  LRESULT ignored = 0;
  return host_->GetTextServices()->TxSendMessage(message, wparam, lparam,
                                                 result ? result : &ignored);
}

// ---- Text ----------------------------------------------------------------------------

void RichEdit::SetText(const std::wstring& text) {
  // An unchanged text is not replaced: the text services would report it as
  // a change, and a listener that sets the text would never end.
  if (initialised_ && host_ && text == GetText()) {
    // text_ is still updated so that the stored copy and the live text agree.
    text_ = text;
    return;
  }
  text_ = text;
  // Before init the text is only stored; DoInit hands it to the host through the create record.
  if (!initialised_) return;
  // Selecting 0..-1 selects everything, and replacing the selection with FALSE makes the change
  // non-undoable.
  SetSel(0, -1);
  TxSendMessage(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()), nullptr);
}

std::wstring RichEdit::GetText() const {
  if (!host_) return std::wstring();
  // Code page 1200 asks for UTF-16, so the length is counted in wchar_t units.
  GETTEXTLENGTHEX length_query = {GTL_DEFAULT, 1200};
  LRESULT length = 0;
  TxSendMessage(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length_query), 0, &length);
  if (length <= 0) return std::wstring();
  // One extra slot for the terminator: a length of 5 gives a 6-element buffer, and cb is 12 bytes.
  std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
  GETTEXTEX query = {};
  query.cb = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
  query.flags = GT_DEFAULT;
  query.codepage = 1200;
  LRESULT copied = 0;
  TxSendMessage(EM_GETTEXTEX, reinterpret_cast<WPARAM>(&query),
                reinterpret_cast<LPARAM>(buffer.data()), &copied);
  // The reported count is clamped to 0..length, so a bad count can never read past the buffer.
  const size_t n = std::min<size_t>(static_cast<size_t>(std::max<LRESULT>(copied, 0)),
                                    buffer.size() - 1);
  return std::wstring(buffer.data(), n);
}

void RichEdit::SetTextUtf8(const std::string& text) { SetText(base::Utf8ToWide(text)); }

std::string RichEdit::GetTextUtf8() const { return base::WideToUtf8(GetText()); }

std::wstring RichEdit::GetSelText() const {
  if (!host_) return std::wstring();
  const CHARRANGE range = GetSel();
  if (range.cpMax <= range.cpMin) return std::wstring();
  // Room for the selected characters plus a terminator; the string is then read up to the first
  // null.
  std::vector<wchar_t> buffer(static_cast<size_t>(range.cpMax - range.cpMin) + 1, L'\0');
  LRESULT copied = 0;
  TxSendMessage(EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(buffer.data()), &copied);
  return std::wstring(buffer.data());
}

void RichEdit::SetSel(LONG start, LONG end) {
  CHARRANGE range = {start, end};
  TxSendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range), nullptr);
}

CHARRANGE RichEdit::GetSel() const {
  CHARRANGE range = {0, 0};
  TxSendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range), nullptr);
  return range;
}

void RichEdit::SetTextColor(const std::wstring& color) {
  if (color == text_color_) return;
  text_color_ = color;
  if (!host_) return;
  const uint32_t argb = ColorOf(resources_, color);
  // The skin colour is ARGB and CHARFORMAT wants COLORREF, so alpha is dropped: 0xFF336699 becomes
  // RGB(0x33, 0x66, 0x99).
  host_->CharFormat().crTextColor = RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
  // Only the character-format bit is announced, so the text services re-read just the default
  // character format.
  host_->PropertyBitsChanged(TXTBIT_CHARFORMATCHANGE, TXTBIT_CHARFORMATCHANGE);
}

void RichEdit::SetPromptText(const std::wstring& text) {
  if (text == prompt_text_) return;
  prompt_text_ = text;
  Invalidate();
}

void RichEdit::SetPromptTextId(const std::wstring& id) {
  if (id == prompt_text_id_) return;
  prompt_text_id_ = id;
  Invalidate();
}

std::wstring RichEdit::GetPromptText() const {
  // A literal prompt wins over an id. The id is looked up on every call, so a change in the
  // resources shows on the next paint.
  if (prompt_text_.empty() && !prompt_text_id_.empty())
    return TextOf(resources_, prompt_text_id_);
  return prompt_text_;
}

void RichEdit::SetLimitText(int length) {
  // Negative limits become 0, which is what the host and the paste room check see.
  max_length_ = std::max(length, 0);
  if (!host_) return;
  host_->SetMaxLength(max_length_);
  host_->PropertyBitsChanged(TXTBIT_MAXLENGTHCHANGE, TXTBIT_MAXLENGTHCHANGE);
  // Wine's text services read the limit only when they are made.
  TxSendMessage(EM_EXLIMITTEXT, 0, max_length_, nullptr);
}

bool RichEdit::OnTextChange() {
  // A listener that sets the text comes back here from inside its own call:
  // that change is taken as part of this one.
  if (in_text_change_ || !host_) return true;
  // Reading the whole text on every EN_CHANGE is what lets identical replacements be filtered out.
  const std::wstring now = GetText();
  // The text services also report a text replaced by itself.
  if (now == reported_text_) return true;
  reported_text_ = now;
  in_text_change_ = true;
  // The listener may destroy this control; the weak flag tells afterwards whether members may
  // still be touched.
  std::weak_ptr<base::WeakFlag> alive = GetWeakFlag();
  RaiseEvent(kEventTextChange);
  if (alive.expired()) return true;
  in_text_change_ = false;
  // Re-read after the listener returns, because it may have changed the text, and that change must
  // not be reported again.
  reported_text_ = GetText();
  return true;
}

void RichEdit::RaiseEvent(int type) {
  // Without a window there is no mouse position to send, so the event is dropped.
  if (!window_) return;
  SendEventArgs(type, 0, 0, 0, window_->GetLastMousePos());
}

void RichEdit::OnTxNotify(DWORD code, void* data) {
  switch (code) {
    // The return value of OnTextChange is not used here.
    case EN_CHANGE:
      OnTextChange();
      return;
    case EN_MSGFILTER:
    case EN_SELCHANGE:
    case EN_DROPFILES:
    case EN_PROTECTED:
    case EN_STOPNOUNDO:
    case EN_SAVECLIPBOARD:
    case EN_OLEOPFAILED:
    case EN_OBJECTPOSITIONS:
    case EN_DRAGDROPDONE: {
      HWND hwnd = window_ ? window_->GetHWND() : nullptr;
      // Notifications arrive with a bare header; without data or a window handle there is nothing
      // to forward.
      if (!data || !hwnd) return;
      NMHDR* header = static_cast<NMHDR*>(data);
      header->hwndFrom = hwnd;
      // The header is filled as if the control were a child window with the hosting window's id,
      // then sent to that window as WM_NOTIFY.
      header->idFrom = static_cast<UINT_PTR>(::GetWindowLongW(hwnd, GWL_ID));
      header->code = code;
      ::SendMessageW(hwnd, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(data));
      return;
    }
    default:
      return;
  }
}

// ---- Caret and timers ------------------------------------------------------------------

bool RichEdit::CaretMayBlink() const {
  // Blinking needs a host, control focus, visibility, enablement and a focused top-level window;
  // losing any one stops the caret.
  return host_ && IsFocused() && IsVisible() && IsEnabled() && window_focused_;
}

void RichEdit::ShowCaret(bool show) {
  // Any running blink timer is cancelled first, so repeated calls never stack timers.
  caret_flag_.Cancel();
  caret_visible_ = show && CaretMayBlink();
  if (caret_visible_) {
    GetTimers()->AddTimer(caret_flag_.GetWeakFlag(), ToWeakCallback([this] {
                            // Each tick flips visibility and repaints only a strip one pixel wider
                            // than the caret on each side. A caret at (100, 20) sized 1x16 gives
                            // the strip 99..102 by 20..36, shifted by the scroll offset.
                            caret_visible_ = !caret_visible_;
                            // Only the caret's own strip is repainted.
                            const UiPoint offset = GetScrollOffset();
                            UiRect strip{caret_pos_.x - 1, caret_pos_.y,
                                         caret_pos_.x + std::max(caret_size_.cx, 1) + 1,
                                         caret_pos_.y + caret_size_.cy};
                            strip.Offset(-offset.x, -offset.y);
                            if (window_ && IsVisible()) window_->InvalidateArea(strip);
                          }),
                          kCaretBlinkMillis, -1);
  }
  Invalidate();
}

void RichEdit::SetTimer(UINT id, UINT elapse) {
  // One weak flag per timer id: re-arming an id cancels its earlier timer before adding the new
  // one.
  base::WeakCallbackFlag& flag = tx_timers_[id];
  flag.Cancel();
  GetTimers()->AddTimer(flag.GetWeakFlag(), ToWeakCallback([this, id] {
                          // Each tick reaches the text services as WM_TIMER carrying the id they
                          // asked for.
                          TxSendMessage(WM_TIMER, id, 0, nullptr);
                        }),
                        elapse, -1);
}

void RichEdit::KillTimer(UINT id) {
  auto it = tx_timers_.find(id);
  // An id that was never set, or was already killed, is ignored.
  if (it == tx_timers_.end()) return;
  it->second.Cancel();
  tx_timers_.erase(it);
}

LRESULT RichEdit::FilterMessage(UINT message, WPARAM, LPARAM, bool&) {
  if (message == WM_SETFOCUS || message == WM_KILLFOCUS) {
    const bool focused = message == WM_SETFOCUS;
    // Only real changes in window focus count; the caret is shown or hidden only when this control
    // also holds the focus.
    if (focused != window_focused_) {
      window_focused_ = focused;
      if (IsFocused()) ShowCaret(focused);
    }
  }
  // Always answers 0 and never marks the message handled, so the window still processes it.
  return 0;
}

// ---- Geometry --------------------------------------------------------------------------

UiSize RichEdit::EstimateSize(UiSize available) {
  UiSize fixed{fixed_width_, fixed_height_};
  // Both dimensions fixed, or no host to measure with, answers the fixed size unchanged, kSizeAuto
  // included.
  if ((fixed.cx != kSizeAuto && fixed.cy != kSizeAuto) || !host_) return fixed;
  const UiRect padding = layout_->GetPadding();
  SIZE natural = {0, 0};
  // An auto width measures without a width limit (0); a fixed width wraps the text at that width.
  const LONG width = fixed.cx > 0 ? fixed.cx : 0;
  if (!host_->GetNaturalSize(width, 0, &natural)) return fixed;
  // Only one auto dimension is filled. With width 200 and padding 4 top and 4 bottom, a natural
  // height of 30 gives 38, and when both are auto only the width is filled.
  if (fixed.cx == kSizeAuto) {
    fixed.cx = natural.cx + padding.left + padding.right;
  } else if (fixed.cy == kSizeAuto) {
    fixed.cy = natural.cy + padding.top + padding.bottom;
  }
  return fixed;
}

void RichEdit::SetPos(UiRect rect) {
  Control::SetPos(rect);
  // Works from rect_ as Control::SetPos left it, which may differ from the rect that was asked
  // for.
  rect = rect_;
  const UiRect padding = layout_->GetPadding();
  UiRect inner{rect.left + padding.left, rect.top + padding.top, rect.right - padding.right,
               rect.bottom - padding.bottom};
  ScrollBar* vbar = GetVerticalScrollBar();
  ScrollBar* hbar = GetHorizontalScrollBar();
  const bool vactive = vbar && vbar->GetRange() != 0;
  const bool hactive = hbar && hbar->GetRange() != 0;
  // Room for a bar is taken only while it has a range, so a hidden bar costs no space.
  if (vactive) inner.right -= vbar->GetFixedWidth();
  if (hactive) inner.bottom -= hbar->GetFixedHeight();

  if (host_) {
    // The text area is the inner rect inset again by text_padding_; the host lays its text out in
    // that area.
    const UiRect text{inner.left + text_padding_.left, inner.top + text_padding_.top,
                      inner.right - text_padding_.right, inner.bottom - text_padding_.bottom};
    host_->SetClientRect(text);
    if (vactive) {
      vbar = GetVerticalScrollBar();
      if (vbar->GetRange() == 0 || overflow_) {
        SIZE natural = {0, 0};
        // Measures as if the bar's width belonged to the text. If the text is still taller than
        // the area, it keeps overflowing and the scroll position goes back to 0.
        if (host_->GetNaturalSize(text.Width() + vbar->GetFixedWidth(), text.Height(),
                                  &natural) &&
            natural.cy > text.Height()) {
          overflow_ = true;
          if (vbar->GetScrollPos() != 0) {
            vbar->SetScrollPos(0);
            vbar->SetPos(vbar->GetPos());
          }
        } else if (overflow_) {
          // Text that now fits without the bar hides it, and the space returns to the text at the
          // next layout.
          vbar->SetRange(0);
          vbar->SetScrollPos(0);
          vbar->SetVisible(false);
          overflow_ = false;
        }
      }
    }
  }
  if (vbar && vbar->GetRange() != 0)
    vbar->SetPos(UiRect{inner.right, inner.top, inner.right + vbar->GetFixedWidth(),
                        inner.bottom});
  if (hbar && hbar->GetRange() != 0)
    hbar->SetPos(UiRect{inner.left, inner.bottom, inner.right,
                        inner.bottom + hbar->GetFixedHeight()});
  // Floating children keep their own position; every other visible child fills the inner rect.
  for (const std::unique_ptr<Control>& owned : items_) {
    Control* item = owned.get();
    if (!item->IsVisible()) continue;
    if (item->IsFloat()) {
      item->SetPos(item->GetPos());
    } else {
      item->SetPos(inner);
    }
  }
}

void RichEdit::SetScrollPos(UiSize pos) {
  ScrollBar* vbar = GetVerticalScrollBar();
  ScrollBar* hbar = GetHorizontalScrollBar();
  // The old positions are kept so the text services are told only about axes that actually moved.
  const int64_t old_y = vbar ? vbar->GetScrollPos() : 0;
  const int64_t old_x = hbar ? hbar->GetScrollPos() : 0;
  ScrollableBox::SetScrollPos(pos);
  if (vbar && vbar->GetScrollPos() != old_y) {
    const int64_t wanted = vbar->GetScrollPos();
    // The position goes in the high word as a WORD, so only its low 16 bits reach the text
    // services.
    TxSendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(wanted)), 0,
                  nullptr);
    // If a plain-text edit's bar reads less than asked after the message, the asked position is
    // put back and the bar is laid out again.
    if (!rich_ && host_ && vbar->GetScrollPos() < wanted) {
      vbar->SetScrollPos(wanted);
      vbar->SetPos(vbar->GetPos());
    }
  }
  if (hbar && hbar->GetScrollPos() != old_x) {
    TxSendMessage(WM_HSCROLL,
                  MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(hbar->GetScrollPos())), 0,
                  nullptr);
  }
}

void RichEdit::PageUp() { TxSendMessage(WM_VSCROLL, SB_PAGEUP, 0, nullptr); }
void RichEdit::PageDown() { TxSendMessage(WM_VSCROLL, SB_PAGEDOWN, 0, nullptr); }
void RichEdit::ScrollToTop() { TxSendMessage(WM_VSCROLL, SB_TOP, 0, nullptr); }
void RichEdit::PageLeft() { TxSendMessage(WM_HSCROLL, SB_PAGELEFT, 0, nullptr); }
void RichEdit::PageRight() { TxSendMessage(WM_HSCROLL, SB_PAGERIGHT, 0, nullptr); }
void RichEdit::ScrollToLeft() { TxSendMessage(WM_HSCROLL, SB_LEFT, 0, nullptr); }
void RichEdit::ScrollToRight() { TxSendMessage(WM_HSCROLL, SB_RIGHT, 0, nullptr); }

// ---- State -------------------------------------------------------------------------------

void RichEdit::SetEnabled(bool enabled) {
  // Unchanged calls return at once, so state, colour and caret are switched only on a real change.
  if (enabled == IsEnabled()) return;
  ScrollableBox::SetEnabled(enabled);
  SetState(enabled ? kControlStateNormal : kControlStateDisabled);
  // Switches between the two skin colours, and SetTextColor pushes the choice to the host.
  SetTextColor(enabled ? normal_text_color_ : disabled_text_color_);
  if (!enabled) ShowCaret(false);
}

void RichEdit::SetVisible(bool visible) {
  ScrollableBox::SetVisible(visible);
  // The caret restarts or stops to match the new visibility.
  ShowCaret(IsFocused() && IsVisible());
}

void RichEdit::SetInnerVisible(bool visible) {
  ScrollableBox::SetInnerVisible(visible);
  ShowCaret(IsFocused() && IsVisible());
}

// Changes only the stored style; ApplyStyleToHost must follow for a live host to see it.
void RichEdit::SetStyleBit(DWORD bit, bool on) { style_ = on ? (style_ | bit) : (style_ & ~bit); }

void RichEdit::ApplyStyleToHost(DWORD txtbit, bool on) {
  if (!host_) return;
  // The whole style is pushed, then only the given property bit is announced as on or off.
  host_->SetStyle(style_);
  host_->PropertyBitsChanged(txtbit, on ? txtbit : 0);
}

// The rows in the order the skins' attributes have always been matched in.
const AttributeHandler<RichEdit> RichEdit::kAttributeHandlers[] = {
    {L"vscrollbar", [](RichEdit& e, const std::wstring& v) { e.SetScrollBarAttribute(true, v); }},
    {L"hscrollbar", [](RichEdit& e, const std::wstring& v) { e.SetScrollBarAttribute(false, v); }},
    {L"autovscroll",
     [](RichEdit& e, const std::wstring& v) {
       bool on = false;
       // Only stored here: nothing pushes these bits to an existing host, so they reach it through
       // DoInit's create record.
       if (ReadSwitch(v, &on)) e.SetStyleBit(ES_AUTOVSCROLL, on);
     }},
    {L"autohscroll",
     [](RichEdit& e, const std::wstring& v) {
       bool on = false;
       if (ReadSwitch(v, &on)) e.SetStyleBit(ES_AUTOHSCROLL, on);
     }},
    {L"multiline",
     [](RichEdit& e, const std::wstring& v) {
       bool on = false;
       if (!ReadSwitch(v, &on)) return;
       e.SetStyleBit(ES_MULTILINE, on);
       e.ApplyStyleToHost(TXTBIT_MULTILINE, on);
     }},
    {L"linespace", [](RichEdit& e, const std::wstring& v) { e.line_spacing_ = _wtoi(v.c_str()); }},
    {L"textpadding",
     [](RichEdit& e, const std::wstring& v) {
       int32_t n[4];
       // Four numbers for left, top, right and bottom, DPI-scaled before being stored.
       ReadNumberList(v, n, 4);
       e.text_padding_ = DpiScale::Instance()->ScaleRect(UiRect{n[0], n[1], n[2], n[3]});
       // An auto-sized edit asks its parents to lay out again, since its estimated size changes; a
       // fixed one only repaints.
       if (e.fixed_width_ == kSizeAuto || e.fixed_height_ == kSizeAuto)
         e.ArrangeUpward();
       else
         e.Invalidate();
     }},
    {L"readonly",
     [](RichEdit& e, const std::wstring& v) {
       // A misspelt value leaves read_only_ and the style untouched.
       if (!ReadSwitch(v, &e.read_only_)) return;
       e.SetStyleBit(ES_READONLY, e.read_only_);
       e.ApplyStyleToHost(TXTBIT_READONLY, e.read_only_);
     }},
    {L"password",
     [](RichEdit& e, const std::wstring& v) {
       if (!ReadSwitch(v, &e.password_)) return;
       e.SetStyleBit(ES_PASSWORD, e.password_);
       // The password character has to change on the host before the property bit is announced.
       if (e.host_) e.host_->SetPasswordChar(e.password_ ? L'*' : 0);
       e.ApplyStyleToHost(TXTBIT_USEPASSWORD, e.password_);
     }},
    {L"number",
     [](RichEdit& e, const std::wstring& v) {
       if (!ReadSwitch(v, &e.digits_only_)) return;
       // The style bit is stored; OnChar and PastePlainText do the digit filtering through
       // digits_only_.
       e.SetStyleBit(ES_NUMBER, e.digits_only_);
     }},
    {L"align",
     [](RichEdit& e, const std::wstring& v) {
       // Each keyword is found by substring and later checks win: "left right" ends right-aligned,
       // and "right vcenter" sets ES_RIGHT with valign_text_ 1.
       if (v.find(L"left") != std::wstring::npos) e.style_ &= ~(ES_CENTER | ES_RIGHT);
       if (v.find(L"hcenter") != std::wstring::npos) {
         e.style_ |= ES_CENTER;
         e.style_ &= ~ES_RIGHT;
       }
       if (v.find(L"right") != std::wstring::npos) {
         e.style_ |= ES_RIGHT;
         e.style_ &= ~ES_CENTER;
       }
       if (v.find(L"top") != std::wstring::npos) e.valign_text_ = 0;
       if (v.find(L"vcenter") != std::wstring::npos) e.valign_text_ = 1;
       if (v.find(L"bottom") != std::wstring::npos) e.valign_text_ = 2;
     }},
    {L"normaltextcolor",
     [](RichEdit& e, const std::wstring& v) {
       e.normal_text_color_ = ColorName(v);
       // The new colour applies now only if it matches the current state; otherwise it waits for
       // SetEnabled.
       if (e.IsEnabled()) e.SetTextColor(e.normal_text_color_);
     }},
    {L"disabledtextcolor",
     [](RichEdit& e, const std::wstring& v) {
       e.disabled_text_color_ = ColorName(v);
       if (!e.IsEnabled()) e.SetTextColor(e.disabled_text_color_);
     }},
    {L"caretcolor", [](RichEdit& e, const std::wstring& v) { e.caret_color_ = ColorName(v); }},
    // Stored by the skin; the prompt shows whenever the text is empty.
    {L"promptmode", [](RichEdit&, const std::wstring&) {}},
    {L"promptcolor", [](RichEdit& e, const std::wstring& v) { e.prompt_color_ = ColorName(v); }},
    {L"prompttext", [](RichEdit& e, const std::wstring& v) { e.SetPromptText(v); }},
    {L"prompttextid", [](RichEdit& e, const std::wstring& v) { e.SetPromptTextId(v); }},
    {L"focusedimage",
     [](RichEdit& e, const std::wstring& v) {
       e.focused_image_.Unload();
       e.focused_image_.SetImageString(v);
       e.Invalidate();
     }},
    {L"font",
     [](RichEdit& e, const std::wstring& v) {
       e.font_id_ = v;
       if (e.host_) {
         // An unknown font id keeps the host's current font, while font_id_ still records the new
         // id.
         if (const FontRecord* font = FontOf(e.resources_, v))
           e.host_->SetFont(font->hfont);
       }
     }},
    {L"text", [](RichEdit& e, const std::wstring& v) { e.SetText(v); }},
    {L"textid", [](RichEdit& e, const std::wstring& v) { e.SetText(TextOf(e.resources_, v)); }},
    {L"wanttab", [](RichEdit& e, const std::wstring& v) { e.want_tab_ = IsTrue(v); }},
    {L"wantreturnmsg", [](RichEdit& e, const std::wstring& v) { e.want_return_msg_ = IsTrue(v); }},
    {L"returnmsgwantctrl",
     [](RichEdit& e, const std::wstring& v) { e.return_msg_want_ctrl_ = IsTrue(v); }},
    {L"rich",
     [](RichEdit& e, const std::wstring& v) {
       e.rich_ = IsTrue(v);
       if (e.host_) {
         // The host flag is changed before the property change is announced, so the text services
         // read the new mode.
         e.host_->SetFlag(CTxtWinHost::kRichText, e.rich_);
         e.host_->PropertyBitsChanged(TXTBIT_RICHTEXT, e.rich_ ? TXTBIT_RICHTEXT : 0);
       }
     }},
};

void RichEdit::SetAttribute(const std::wstring& name, const std::wstring& value) {
  // Names that are not in the table fall through to the scrollable box's own attributes.
  if (!ApplyAttributeHandler(kAttributeHandlers, *this, name, value))
    ScrollableBox::SetAttribute(name, value);
}

// Either bar shown keeps ES_DISABLENOSCROLL; it goes with the last one.
void RichEdit::SetScrollBarAttribute(bool vertical, const std::wstring& value) {
  const DWORD bit = vertical ? WS_VSCROLL : WS_HSCROLL;
  const DWORD other = vertical ? WS_HSCROLL : WS_VSCROLL;
  if (IsTrue(value)) {
    // Example: with both bars on, turning the vertical one off keeps ES_DISABLENOSCROLL because
    // WS_HSCROLL is still set.
    style_ |= bit | ES_DISABLENOSCROLL;
  } else {
    style_ &= ~bit;
    if (!(style_ & other)) style_ &= ~ES_DISABLENOSCROLL;
  }
  // The box's bars are enabled from the combined style bits, not only the one just changed.
  EnableScrollBar((style_ & WS_VSCROLL) != 0, (style_ & WS_HSCROLL) != 0);
}

// ---- Input -------------------------------------------------------------------------------

void RichEdit::HandleEvent(EventArgs& args) {
  // A disabled edit, or a mouse event while mouse input is off, goes to the parent, or to Control
  // when there is none.
  if ((!IsMouseEnabled() && IsMouseEventType(args.type)) || !IsEnabled()) {
    if (parent_)
      parent_->SendEvent(args);
    else
      Control::HandleEvent(args);
    return;
  }
  switch (args.type) {
    case kEventInternalDoubleClick:
      // A read-only double-click selects everything instead of letting the text services select a
      // word.
      if (read_only_) {
        SetSel(0, -1);
      } else {
        SendMouse(WM_LBUTTONDBLCLK, args);
      }
      return;
    case kEventInternalSetFocus:
      OnFocusChange(true);
      return;
    case kEventInternalKillFocus:
      OnFocusChange(false);
      return;
    case kEventKeyDown:
      OnKeyDown(args);
      return;
    case kEventChar:
      OnChar(args);
      return;
    case kEventMouseMove:
      SendMouse(WM_MOUSEMOVE, args);
      return;
    case kEventPointerDown:
      // Touch or pen input brings up the on-screen keyboard before the press is forwarded.
      OnScreenKeyboardManager::Instance()->ShowKeyboard(true);
      SendMouse(WM_LBUTTONDOWN, args);
      return;
    case kEventButtonDown:
      SendMouse(WM_LBUTTONDOWN, args);
      return;
    case kEventButtonUp:
    case kEventPointerUp:
      SendMouse(WM_LBUTTONUP, args);
      return;
    case kEventRButtonDown:
      SendMouse(WM_RBUTTONDOWN, args);
      return;
    case kEventRButtonUp:
      SendMouse(WM_RBUTTONUP, args);
      return;
    case kEventScrollWheel:
      // Ctrl plus the wheel is swallowed, so it neither scrolls nor reaches the parent.
      if (IsDown(VK_CONTROL)) return;
      ScrollableBox::HandleEvent(args);
      return;
    case kEventSetCursor:
      OnSetCursor(args);
      return;
    case kEventImeStartComposition:
      OnImeStartComposition();
      return;
    case kEventImeEndComposition:
      // The caret paints again now that the input method has finished composing.
      composing_ = false;
      return;
    default:
      ScrollableBox::HandleEvent(args);
      return;
  }
}

// The text services follow the focus: in-place active, caret shown; a
// read-only edit drops its selection when the focus leaves.
void RichEdit::OnFocusChange(bool focused) {
  if (host_) {
    // In-place activation is attempted on every focus change, and its result becomes the host's
    // active flag.
    const HRESULT active = host_->GetTextServices()->OnTxInPlaceActivate(nullptr);
    host_->SetFlag(CTxtWinHost::kInPlaceActive, SUCCEEDED(active));
    TxSendMessage(focused ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0, nullptr);
  }
  focused_ = focused;
  ShowCaret(focused);
  if (focused) {
    Invalidate();
    return;
  }
  // A cpMin of -1 removes the selection, so a read-only edit shows none after losing focus.
  if (read_only_ && IsEnabled()) SetSel(-1, 0);
  Invalidate();
  // The on-screen keyboard is hidden only on blur; a focus gain alone does not show it.
  OnScreenKeyboardManager::Instance()->ShowKeyboard(false);
}

void RichEdit::OnSetCursor(const EventArgs& args) {
  const UiPoint offset = GetScrollOffset();
  // Converts the view point into content coordinates by adding the scroll offset, as the host's
  // client rect is laid out.
  const UiPoint pt{args.mouse_point.x + offset.x, args.mouse_point.y + offset.y};
  if (host_ && host_->GetClientRect().Contains(pt) && window_) {
    const UiRect client = host_->GetClientRect();
    RECT r{client.left, client.top, client.right, client.bottom};
    // The client rect is passed only when the host is not in-place active, so the text services
    // can place the point themselves.
    const bool active = host_->HasFlag(CTxtWinHost::kInPlaceActive);
    host_->GetTextServices()->OnTxSetCursor(DVASPECT_CONTENT, -1, nullptr, nullptr,
                                            host_->TxGetDC(), nullptr, active ? nullptr : &r,
                                            pt.x, pt.y);
  } else {
    ::SetCursor(::LoadCursorW(nullptr, IDC_IBEAM));
  }
}

// The input method's window follows the caret.
void RichEdit::OnImeStartComposition() {
  HWND hwnd = window_ ? window_->GetHWND() : nullptr;
  if (HIMC context = hwnd ? ::ImmGetContext(hwnd) : nullptr) {
    const UiSize scroll = GetScrollPos();
    COMPOSITIONFORM form = {};
    form.dwStyle = CFS_POINT;
    // Placed at the caret in view coordinates and clamped to at least (1, 1).
    form.ptCurrentPos.x = std::max(1, caret_pos_.x - scroll.cx);
    form.ptCurrentPos.y = std::max(1, caret_pos_.y - scroll.cy);
    ::ImmSetCompositionWindow(context, &form);
    ::ImmReleaseContext(hwnd, context);
  }
  // Set even without an input context; PaintCaret hides the caret while this is true.
  composing_ = true;
}

void RichEdit::SendMouse(UINT message, EventArgs& args) {
  const UiPoint offset = GetScrollOffset();
  // MAKELPARAM keeps 16 bits per coordinate, so each content coordinate is packed into a WORD.
  const LPARAM lparam =
      MAKELPARAM(args.mouse_point.x + offset.x, args.mouse_point.y + offset.y);
  TxSendMessage(message, args.wparam, lparam, nullptr);
}

void RichEdit::OnKeyDown(EventArgs& args) {
  const WPARAM key = args.wparam;
  // Example: with return_msg_want_ctrl_ true only Ctrl+Enter raises kEventReturn; Shift+Enter
  // never does, and a raised Enter never reaches the text services.
  if (key == VK_RETURN && !IsDown(VK_SHIFT) && want_return_msg_ &&
      IsDown(VK_CONTROL) == return_msg_want_ctrl_) {
    RaiseEvent(kEventReturn);
    return;
  }
  // A rich field pastes through the text services, formats and all; a
  // digits-only one never does, whatever else it takes.
  if ((!rich_ || digits_only_) && PastePlainText(key)) return;
  TxSendMessage(WM_KEYDOWN, args.wparam, args.lparam, nullptr);
}

bool RichEdit::PastePlainText(WPARAM key) {
  // The text services paste on Ctrl+V with or without Alt (AltGr).
  const bool paste = (key == 'V' && IsDown(VK_CONTROL)) ||
                     (key == VK_INSERT && IsDown(VK_SHIFT) && !IsDown(VK_CONTROL));
  if (!paste) return false;
  // A read-only edit swallows the paste key so the text services never act on it.
  if (read_only_) return true;
  // The text replaces the selection within the length limit (Wine's own
  // paste replaces everything and ignores the limit). A digits-only field
  // takes the digits; the clipboard is left as the player had it.
  std::wstring text = ReadClipboardText(window_ ? window_->GetHWND() : nullptr);
  if (digits_only_) text = DigitsOf(text);
  const CHARRANGE sel = GetSel();
  // kept counts the characters that survive the replacement. For example, 8 characters with 3
  // selected gives 5, and a limit of 10 leaves room for 5.
  const size_t kept = GetText().size() - static_cast<size_t>(std::max<LONG>(sel.cpMax - sel.cpMin, 0));
  size_t room = static_cast<size_t>(max_length_) > kept ? max_length_ - kept : 0;
  if (text.size() > room) {
    // A surrogate pair is never cut in two.
    if (room > 0 && IS_HIGH_SURROGATE(text[room - 1])) --room;
    text.resize(room);
  }
  if (!text.empty())
    TxSendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()), nullptr);
  // A handled paste key is never passed on, even when nothing was inserted.
  return true;
}

void RichEdit::OnChar(EventArgs& args) {
  const wchar_t ch = static_cast<wchar_t>(args.wparam);
  // An unwanted tab is raised as kEventTab and never typed.
  if (ch == L'\t' && !want_tab_) {
    RaiseEvent(kEventTab);
    return;
  }
  // Enter was reported as a message on its key press: its character too.
  if ((ch == L'\r' || ch == L'\n') && want_return_msg_ && !IsDown(VK_SHIFT) &&
      IsDown(VK_CONTROL) == return_msg_want_ctrl_) {
    return;
  }
  // Any other character, control characters included, is dropped from a digits-only edit.
  if (digits_only_ && (ch < L'0' || ch > L'9')) return;
  TxSendMessage(WM_CHAR, args.wparam, args.lparam, nullptr);
}

// ---- Painting ----------------------------------------------------------------------------

void RichEdit::Paint(IRenderContext* render, const UiRect& paint_rect) {
  // A paint that misses the control entirely does nothing.
  if (UiRect::Intersect(paint_rect, rect_).IsEmpty()) return;
  Control::Paint(render, paint_rect);
  if (!host_) return;
  DrawText(render, paint_rect);
  // If overflowing text now fits its area, Arrange lets SetPos hide the bar again.
  if (overflow_) {
    const UiRect client = host_->GetClientRect();
    SIZE natural = {0, 0};
    if (host_->GetNaturalSize(client.Width(), client.Height(), &natural) &&
        natural.cy <= client.Height()) {
      Arrange();
    }
  }
}

void RichEdit::DrawText(IRenderContext* render, const UiRect& paint_rect) {
  const UiRect bounds = host_->GetControlRect();
  // Only the part of the paint rect inside the control is drawn and repaired.
  const UiRect area = UiRect::Intersect(paint_rect, rect_);
  // GDI ink gets alpha 0 on the window's surface: what the text services
  // change is made opaque afterwards.
  const UiPoint origin = render->GetWindowOrg();
  // Converts window coordinates to surface pixels and clips to the surface, so the saved copy
  // never reads outside the bitmap.
  UiRect device = area;
  device.Offset(-origin.x, -origin.y);
  device = UiRect::Intersect(device, UiRect{0, 0, render->GetWidth(), render->GetHeight()});
  uint32_t* bits = render->GetBits();
  std::vector<uint32_t> before;
  if (bits && !device.IsEmpty()) {
    before.reserve(static_cast<size_t>(device.Width()) * device.Height());
    for (int y = device.top; y < device.bottom; ++y) {
      const uint32_t* row = bits + static_cast<size_t>(y) * render->GetWidth();
      before.insert(before.end(), row + device.left, row + device.right);
    }
  }
  RECTL draw_bounds{bounds.left, bounds.top, bounds.right, bounds.bottom};
  RECT update{area.left, area.top, area.right, area.bottom};
  ::GdiFlush();
  host_->GetTextServices()->TxDraw(DVASPECT_CONTENT, 0, nullptr, nullptr, render->GetDC(),
                                   nullptr, &draw_bounds, nullptr, &update, nullptr, 0,
                                   TXTVIEW_ACTIVE);
  ::GdiFlush();
  if (before.empty()) return;
  size_t i = 0;
  for (int y = device.top; y < device.bottom; ++y) {
    uint32_t* row = bits + static_cast<size_t>(y) * render->GetWidth();
    for (int x = device.left; x < device.right; ++x, ++i) {
      // A pixel is made opaque only if TxDraw changed it and left alpha 0. For example, 0xFF202020
      // drawn over to 0x00000000 becomes 0xFF000000.
      if (row[x] != before[i] && (row[x] >> 24) == 0) row[x] |= 0xFF000000u;
    }
  }
}

void RichEdit::PaintStateImage(IRenderContext* render) {
  // A read-only edit paints neither a state image nor the prompt.
  if (read_only_) return;
  if (focused_ && focused_image_.HasFile()) {
    DrawImage(render, &focused_image_);
  } else {
    Control::PaintStateImage(render);
  }
  PaintPromptText(render);
}

void RichEdit::PaintPromptText(IRenderContext* render) {
  if (!host_) return;
  const std::wstring prompt = GetPromptText();
  // A prompt needs both text and a colour; an empty colour name turns it off.
  if (prompt.empty() || prompt_color_.empty()) return;
  if (!GetText().empty()) return;
  // Drawn in the host's control rect without clipping, at full alpha.
  render->DrawText(host_->GetControlRect(), prompt,
                   ColorOf(resources_, prompt_color_), font_id_, DT_NOCLIP,
                   255, false);
}

void RichEdit::PaintCaret(IRenderContext* render) {
  if (!caret_visible_ || composing_ || caret_size_.cy <= 0) return;
  // With no caret colour an opaque black line is drawn.
  const uint32_t color = caret_color_.empty() ? kDefaultCaretColor
                                              : ColorOf(resources_, caret_color_);
  render->DrawLine(UiRect{caret_pos_.x, caret_pos_.y, caret_pos_.x, caret_pos_.y + caret_size_.cy},
                   std::max(caret_size_.cx, 1), color);
}

void RichEdit::PaintChildren(IRenderContext* render, const UiRect& paint_rect) {
  // Painting the caret first lets child controls cover it.
  PaintCaret(render);
  ScrollableBox::PaintChildren(render, paint_rect);
}

void RichEdit::ClearImages() {
  ScrollableBox::ClearImages();
  // The focused image is unloaded too, since the base classes do not hold it.
  focused_image_.Unload();
}

}  // namespace ui
