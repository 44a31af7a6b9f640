// The rich edit in a real window over the system's text services, driven by
// injected key and mouse messages (the keyboard state for Ctrl and Shift is
// set on the thread, as a key press would leave it) and the real clipboard:
// typing, selection, copy and paste, digits-only fields, the length limit,
// the prompt, Enter and Tab as messages, the caret's blink timer, change
// events that set the text, the alpha of the drawn ink, and hostile input.
#include <gtest/gtest.h>

#include <ole2.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/controls/rich_edit.h"
#include "ui/skin/global_resources.h"
#include "ui/render/render_factory_gdiplus.h"
#include "ui/render/render_test_support.h"
#include "ui/window/window_test_support.h"

namespace ui {
namespace {

using ui_test::CountPixels;
using ui_test::Pump;
using ui_test::TestWindow;

constexpr uint32_t kPage = 0xFFFFFFFF;
constexpr uint32_t kPrompt = 0xFFFF0000;
constexpr int kWidth = 300;
constexpr int kHeight = 330;

const wchar_t kSkin[] =
    L"<Window shadowattached=\"false\" size=\"300,330\">"
    L"<VBox bkcolor=\"page\" padding=\"10,10,10,10\">"
    L"<RichEdit name=\"plain\" width=\"200\" height=\"32\" multiline=\"false\" "
    L"prompttext=\"Search\" promptcolor=\"prompt\" textpadding=\"4,4,4,4\"/>"
    L"<RichEdit name=\"digits\" width=\"200\" height=\"32\" number=\"true\" multiline=\"false\"/>"
    L"<RichEdit name=\"multi\" width=\"200\" height=\"60\" wantreturnmsg=\"true\"/>"
    L"<RichEdit name=\"notab\" width=\"200\" height=\"32\" wanttab=\"false\"/>"
    L"<RichEdit name=\"ro\" width=\"200\" height=\"32\" readonly=\"true\" text=\"fixed\" "
    L"prompttext=\"never\" promptcolor=\"prompt\"/>"
    L"<RichEdit name=\"pw\" width=\"200\" height=\"32\" password=\"true\" multiline=\"false\"/>"
    L"<RichEdit name=\"last\" width=\"200\" height=\"32\"/>"
    L"</VBox></Window>";

void SetKey(int key, bool down) {
  BYTE state[256];
  ::GetKeyboardState(state);
  state[key] = down ? 0x80 : 0;
  ::SetKeyboardState(state);
}

// Holds modifier keys down for a scope.
class HeldKeys {
 public:
  explicit HeldKeys(std::vector<int> keys) : keys_(std::move(keys)) {
    for (int key : keys_) SetKey(key, true);
  }
  ~HeldKeys() {
    for (int key : keys_) SetKey(key, false);
  }

 private:
  std::vector<int> keys_;
};

// Puts `bytes` of `data` on the clipboard in the format given.
bool PutClipboard(UINT format, const void* data, size_t bytes) {
  if (!::OpenClipboard(nullptr)) return false;
  ::EmptyClipboard();
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (block) {
    memcpy(::GlobalLock(block), data, bytes);
    ::GlobalUnlock(block);
    if (!::SetClipboardData(format, block)) ::GlobalFree(block);
  }
  ::CloseClipboard();
  return block != nullptr;
}

bool PutClipboardText(const std::wstring& text) {
  return PutClipboard(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

// Text in the code page's bytes, as an older program puts it.
bool PutClipboardAnsi(const std::string& text) {
  return PutClipboard(CF_TEXT, text.c_str(), text.size() + 1);
}

std::wstring ClipboardText() {
  std::wstring text;
  if (!::OpenClipboard(nullptr)) return text;
  if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
    if (const wchar_t* p = static_cast<const wchar_t*>(::GlobalLock(data))) text = p;
    ::GlobalUnlock(data);
  }
  ::CloseClipboard();
  return text;
}

class RichEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    ui_test::SkinResources().colors[L"page"] = kPage;
    ui_test::SkinResources().colors[L"prompt"] = kPrompt;
    resources_.resources.colors = {{L"page", kPage}, {L"prompt", kPrompt}};
    window_ = new TestWindow(kSkin);
    window_->gone = &gone_;
    window_->SetTimerManager(&timers_.manager);
    hwnd_ = window_->Open();
    ASSERT_TRUE(hwnd_);
    ui_test::PaintNow(hwnd_);
    for (const wchar_t* name :
         {L"plain", L"digits", L"multi", L"notab", L"ro", L"pw", L"last"}) {
      RichEdit* edit = Edit(name);
      ASSERT_TRUE(edit) << "missing edit";
      ASSERT_TRUE(edit->HasTextServices()) << "no text services";
      edit->SetTimerManager(&timers_.manager);
    }
  }
  void TearDown() override {
    if (!gone_ && ::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    Pump();
    ::OleUninitialize();
  }
  RichEdit* Edit(const wchar_t* name) {
    return dynamic_cast<RichEdit*>(window_->FindControlByName(name));
  }
  LRESULT Send(UINT message, WPARAM wparam, LPARAM lparam) {
    return ::SendMessageW(hwnd_, message, wparam, lparam);
  }
  RichEdit* Focus(const wchar_t* name) {
    RichEdit* edit = Edit(name);
    edit->SetFocus();
    return edit;
  }
  void Type(const std::wstring& text) {
    for (wchar_t c : text) Send(WM_CHAR, c, 1);
  }
  void Key(WPARAM key) {
    Send(WM_KEYDOWN, key, 1);
    Send(WM_KEYUP, key, 0xC0000001);
  }
  // Key with Ctrl held, as the player presses it.
  void CtrlKey(WPARAM key) {
    HeldKeys ctrl({VK_CONTROL});
    Key(key);
  }
  // The window's tree rendered off-screen.
  std::unique_ptr<IRenderContext> Render() {
    auto render = RenderFactory_GdiPlus().CreateRenderContext();
    render->Resize(kWidth, kHeight);
    const UiRect all{0, 0, kWidth, kHeight};
    window_->GetRoot()->Paint(render.get(), all);
    window_->GetRoot()->PaintChildren(render.get(), all);
    return render;
  }
  // Pixels of the prompt's red (text is drawn slightly translucent).
  int PromptPixels(IRenderContext* render, const wchar_t* name) {
    return CountPixels(render, Edit(name)->GetPos(), [](uint32_t p) {
      return ((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) < 0x40 && (p & 0xFF) < 0x40;
    });
  }

  ui_test::ScopedTestResources resources_;
  ui_test::ManualTimers timers_;
  TestWindow* window_ = nullptr;
  HWND hwnd_ = nullptr;
  bool gone_ = false;
};

TEST_F(RichEditTest, TypingEditsTheTextAndEachChangeIsReportedOnce) {
  RichEdit* edit = Focus(L"last");
  std::vector<std::wstring> changes;
  edit->AttachEvent(kEventTextChange, [&](EventArgs*) {
    changes.push_back(edit->GetText());
    return true;
  });
  Type(L"abc");
  EXPECT_EQ(L"abc", edit->GetText());
  Key(VK_BACK);
  EXPECT_EQ(L"ab", edit->GetText());
  Key(VK_HOME);
  Type(L"x");
  EXPECT_EQ(L"xab", edit->GetText());
  EXPECT_EQ((std::vector<std::wstring>{L"a", L"ab", L"abc", L"ab", L"xab"}), changes);
  EXPECT_EQ("xab", edit->GetTextUtf8());
}

TEST_F(RichEditTest, ShiftArrowsSelectAndTheCaretStopsWhileASelectionShows) {
  RichEdit* edit = Focus(L"last");
  Type(L"hello");
  EXPECT_TRUE(edit->IsCaretBlinking());
  {
    HeldKeys shift({VK_SHIFT});
    Key(VK_LEFT);
    Key(VK_LEFT);
  }
  EXPECT_EQ(L"lo", edit->GetSelText());
  EXPECT_FALSE(edit->IsCaretVisible());
  Key(VK_RIGHT);  // collapses the selection
  EXPECT_EQ(L"", edit->GetSelText());
  EXPECT_TRUE(edit->IsCaretBlinking());
}

TEST_F(RichEditTest, CopyAndPasteGoThroughTheClipboard) {
  RichEdit* source = Focus(L"plain");
  Type(L"quorvel");
  {
    HeldKeys shift({VK_SHIFT});
    Key(VK_HOME);
  }
  CtrlKey('C');
  EXPECT_EQ(L"quorvel", ClipboardText());
  RichEdit* target = Focus(L"last");
  Type(L"<");
  CtrlKey('V');
  Type(L">");
  EXPECT_EQ(L"<quorvel>", target->GetText());
  EXPECT_EQ(L"quorvel", source->GetText());
}

TEST_F(RichEditTest, DigitsOnlyFieldsTakeDigitsFromTypingAndFromThePastedText) {
  RichEdit* edit = Focus(L"digits");
  Type(L"1a2 -3");
  EXPECT_EQ(L"123", edit->GetText());

  // The paste takes the digits; the clipboard keeps what the player copied.
  ASSERT_TRUE(PutClipboardText(L"4 5x6"));
  CtrlKey('V');
  EXPECT_EQ(L"123456", edit->GetText());
  EXPECT_EQ(L"4 5x6", ClipboardText());
  Pump();
  EXPECT_EQ(L"4 5x6", ClipboardText());

  // Nothing to take: nothing pasted.
  ASSERT_TRUE(PutClipboardText(L"none"));
  CtrlKey('V');
  EXPECT_EQ(L"123456", edit->GetText());
  {
    HeldKeys shift({VK_SHIFT});
    ASSERT_TRUE(PutClipboardText(L"7.8"));
    Key(VK_INSERT);
  }
  EXPECT_EQ(L"12345678", edit->GetText());
  // Text an older program put as CF_TEXT is pasted as well.
  ASSERT_TRUE(PutClipboardAnsi("9 x0"));
  CtrlKey('V');
  EXPECT_EQ(L"1234567890", edit->GetText());

  // Ctrl+Alt+V (AltGr+V on many layouts) pastes too, and so does a field
  // that takes rich text: both keep the digits alone.
  edit->SetText(L"");
  ASSERT_TRUE(PutClipboardText(L"a1b"));
  {
    HeldKeys ctrl_alt({VK_CONTROL, VK_MENU});
    Key('V');
  }
  EXPECT_EQ(L"1", edit->GetText());
  edit->SetAttribute(L"rich", L"true");
  CtrlKey('V');
  EXPECT_EQ(L"11", edit->GetText());
  EXPECT_EQ(L"a1b", ClipboardText());
}

TEST_F(RichEditTest, TheLengthLimitHoldsForTypingAndPasting) {
  RichEdit* edit = Focus(L"last");
  edit->SetLimitText(5);
  Type(L"1234567");
  EXPECT_EQ(L"12345", edit->GetText());
  Key(VK_BACK);
  Key(VK_BACK);
  ASSERT_TRUE(PutClipboardText(L"abcdef"));
  CtrlKey('V');
  EXPECT_EQ(L"123ab", edit->GetText());
}

TEST_F(RichEditTest, ThePromptShowsOnAnEmptyEditableFieldOnly) {
  auto render = Render();
  EXPECT_GT(PromptPixels(render.get(), L"plain"), 10);
  EXPECT_EQ(0, PromptPixels(render.get(), L"ro"));  // read-only: no prompt

  Focus(L"plain");  // focused and still empty: the prompt stays
  render = Render();
  EXPECT_GT(PromptPixels(render.get(), L"plain"), 10);

  Type(L"x");
  render = Render();
  EXPECT_EQ(0, PromptPixels(render.get(), L"plain"));
}

TEST_F(RichEditTest, TheInkOfTheTextIsOpaqueOnTheWindowSurface) {
  RichEdit* edit = Focus(L"plain");
  Type(L"WWWW MMMM");
  auto render = Render();
  const UiRect r = edit->GetPos();
  const int ink = CountPixels(render.get(), r, [](uint32_t p) { return (p & 0xFFFFFF) != 0xFFFFFF; });
  EXPECT_GT(ink, 20);
  EXPECT_EQ(0, CountPixels(render.get(), r, [](uint32_t p) { return (p >> 24) != 0xFF; }));

  // The selection's highlight is drawn by the text services too.
  {
    HeldKeys shift({VK_SHIFT});
    Key(VK_HOME);
  }
  render = Render();
  EXPECT_EQ(0, CountPixels(render.get(), r, [](uint32_t p) { return (p >> 24) != 0xFF; }));
}

TEST_F(RichEditTest, EnterIsAMessageUnlessCtrlDecidesOtherwise) {
  RichEdit* edit = Focus(L"multi");
  int returns = 0;
  edit->AttachEvent(kEventReturn, [&](EventArgs*) {
    ++returns;
    return true;
  });
  Type(L"a");
  Key(VK_RETURN);
  Type(L"\r");
  EXPECT_EQ(1, returns);
  EXPECT_EQ(L"a", edit->GetText());

  // Ctrl+Enter, with the message wanting Ctrl up, goes to the text.
  {
    HeldKeys ctrl({VK_CONTROL});
    Key(VK_RETURN);
    Type(L"\r");
  }
  EXPECT_EQ(1, returns);
  EXPECT_NE(L"a", edit->GetText());
}

TEST_F(RichEditTest, AnEditThatWantsTabKeepsItAndOneThatDoesNotRaisesTheEvent) {
  RichEdit* keeps = Focus(L"last");
  Key(VK_TAB);
  Type(L"\t");
  EXPECT_EQ(keeps, window_->GetFocusControl());
  EXPECT_EQ(L"\t", keeps->GetText());

  RichEdit* refuses = Focus(L"notab");
  int tabs = 0;
  refuses->AttachEvent(kEventTab, [&](EventArgs*) {
    ++tabs;
    return true;
  });
  // A tab character reaching it (Ctrl+I) types nothing and is reported.
  Type(L"\t");
  EXPECT_EQ(1, tabs);
  EXPECT_EQ(L"", refuses->GetText());
  // The key moves the focus on.
  Key(VK_TAB);
  EXPECT_NE(refuses, window_->GetFocusControl());
}

TEST_F(RichEditTest, TheCaretBlinksTwiceASecondOnlyWhileFocusedAndShown) {
  RichEdit* edit = Edit(L"last");
  EXPECT_FALSE(edit->IsCaretBlinking());
  Focus(L"last");
  ASSERT_TRUE(edit->IsCaretBlinking());
  const bool first = edit->IsCaretVisible();
  timers_.Pass(RichEdit::kCaretBlinkMillis);
  EXPECT_NE(first, edit->IsCaretVisible());
  timers_.Pass(RichEdit::kCaretBlinkMillis);
  EXPECT_EQ(first, edit->IsCaretVisible());

  // The window loses the keyboard focus: no timer until it comes back.
  Send(WM_KILLFOCUS, 0, 0);
  EXPECT_FALSE(edit->IsCaretBlinking());
  Send(WM_SETFOCUS, 0, 0);
  EXPECT_TRUE(edit->IsCaretBlinking());

  edit->SetVisible(false);
  EXPECT_FALSE(edit->IsCaretBlinking());
  edit->SetVisible(true);
  Focus(L"plain");
  EXPECT_FALSE(edit->IsCaretBlinking());
  EXPECT_FALSE(edit->IsCaretVisible());
}

TEST_F(RichEditTest, AChangeListenerThatSetsTheTextEndsAndSeesEachChangeOnce) {
  RichEdit* edit = Focus(L"last");
  int calls = 0;
  edit->AttachEvent(kEventTextChange, [&](EventArgs*) {
    ++calls;
    std::wstring text = edit->GetText();
    // Upper-cases what was typed and sets it again, unchanged or not.
    for (wchar_t& c : text) c = static_cast<wchar_t>(towupper(c));
    edit->SetText(text);
    edit->SetText(text);
    return true;
  });
  Type(L"ab");
  EXPECT_EQ(L"AB", edit->GetText());
  EXPECT_EQ(2, calls);
  edit->SetText(L"AB");  // unchanged: nothing happens
  EXPECT_EQ(2, calls);
  edit->SetText(L"cd");
  EXPECT_EQ(L"CD", edit->GetText());
  EXPECT_EQ(3, calls);
}

TEST_F(RichEditTest, ReadOnlyAndPasswordFields) {
  RichEdit* ro = Focus(L"ro");
  Type(L"x");
  Key(VK_BACK);
  EXPECT_EQ(L"fixed", ro->GetText());
  ro->SetSel(0, -1);
  Focus(L"last");
  EXPECT_EQ(L"", ro->GetSelText());  // the selection goes with the focus

  RichEdit* pw = Focus(L"pw");
  Type(L"secret");
  EXPECT_EQ(L"secret", pw->GetText());
  // What shows is not the text: the same letters typed in the plain field
  // draw differently.
  Focus(L"plain");
  Type(L"secret");
  auto render = Render();
  const UiRect a = Edit(L"plain")->GetPos();
  const UiRect b = pw->GetPos();
  int differ = 0;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      if (ui_test::PixelAt(render.get(), a.left + x, a.top + y) !=
          ui_test::PixelAt(render.get(), b.left + x, b.top + y))
        ++differ;
    }
  }
  EXPECT_GT(differ, 20);
}

// Hostile and unusual input: the field keeps what its limits allow.
TEST_F(RichEditTest, HostileInputIsHeldWithinTheLimits) {
  // A mebibyte of text pasted: the default limit holds. Into the single-line
  // field: wrapping one word that long takes a multi-line field's text
  // services seconds (minutes on a busy machine) and shows nothing more.
  RichEdit* line = Focus(L"plain");
  ASSERT_TRUE(PutClipboardText(std::wstring(1 << 19, L'x')));
  CtrlKey('V');
  EXPECT_EQ(static_cast<size_t>(RichEdit::kDefaultMaxLength), line->GetText().size());
  line->SetText(L"");

  struct Case {
    const wchar_t* field;
    std::wstring typed;
    std::wstring held;
    // What a paste of the same text leaves; the clipboard's text ends at a NUL.
    std::wstring pasted;
  } cases[] = {
      {L"last", std::wstring(L"a\0b", 3), L"ab", L"a"},          // NUL typed
      {L"last", L"\xD83D\xDE00 e\x0301", L"\xD83D\xDE00 e\x0301"},  // surrogates, mark
      {L"last", L"\x0E2A\x0E27\x0E31\x0E2A\x0E14\x0E35 \xC548\xB155",
       L"\x0E2A\x0E27\x0E31\x0E2A\x0E14\x0E35 \xC548\xB155"},     // Thai, Korean
      {L"digits", L"-", L""},
      {L"digits", L"1e9", L"19"},
      {L"digits", L" 12 ", L"12"},
      {L"digits", L"12345678901234567890", L"12345678901234567890"},
  };
  for (const Case& c : cases) {
    RichEdit* field = Focus(c.field);
    field->SetText(L"");
    Type(c.typed);
    EXPECT_EQ(c.held, field->GetText());
    // The same text pasted.
    field->SetText(L"");
    ASSERT_TRUE(PutClipboardText(c.typed));
    CtrlKey('V');
    EXPECT_EQ(c.pasted.empty() ? c.held : c.pasted, field->GetText());
  }
  // A text set with a NUL inside keeps what comes before it.
  RichEdit* edit = Edit(L"last");
  edit->SetText(std::wstring(L"ab\0cd", 5));
  EXPECT_EQ(L"ab", edit->GetText());
}

}  // namespace
}  // namespace ui
