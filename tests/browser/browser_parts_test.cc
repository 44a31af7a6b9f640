// The browser controls' small parts, without a runtime: the after-create
// list's order, address fragments, the modifier flags of mouse and key
// messages, the frame hand-over buffer, the memory bitmaps, and the threads
// the bridge and the list may be used on.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "base/thread/thread_registry.h"
#include "browser/cef_control_base.h"
#include "browser/cef_js_bridge.h"
#include "browser/cef_input.h"
#include "browser/memory_bitmap_dc.h"
#include "browser/paint_buffer.h"
#include "browser/unregisted_callback_list.h"
#include "test_support/enrolled_thread.h"
#include "test_support/thread_violations.h"

namespace {

// Each AddCallback returns a closure that removes its entry. Sixteen callbacks go in, 'b' is
// removed, and the expected "acdefghijklmnop" can only come out if TakeAll hands back the
// remaining entries in adding order and leaves the removed one out.
TEST(UnregistedCallbackListTest, RunsInAddingOrderAndForgetsRemovedOnes) {
  std::string ran;
  std::function<void()> remove_b;
  {
    comp::UnregistedCallbackList<std::function<void()>> list;
    // Enough entries that an address-keyed hash map would mix them up.
    for (char c = 'a'; c <= 'p'; ++c) {
      auto remove = list.AddCallback([&ran, c] { ran += c; });
      if (c == 'b') remove_b = remove;
    }
    remove_b();
    // TakeAll hands out pointer-like entries, which are dereferenced to call them, and it leaves
    // the list empty, as the next line checks.
    for (const auto& callback : list.TakeAll()) (*callback)();
    EXPECT_TRUE(list.empty());
  }
  EXPECT_EQ("acdefghijklmnop", ran);
  remove_b();  // the list is gone: nothing happens
}

TEST(BrowserThreadChecks, TheBridgeAndTheListReportTheWrongThread) {
  if (!THREAD_CHECKS_ON) GTEST_SKIP() << "built without thread checks";
  testing_support::ThreadViolationRecorder recorder;
  // The bridge's browser half belongs to thread 0.
  comp::CefJSBridge bridge;
  // Both calls use the bridge's browser half. CallBesideAndOn gets them together with thread 0's
  // id, and its result must equal the number of calls.
  const std::vector<std::function<void()>> calls = {
      [&bridge] {
        bridge.RegisterCppFunction(L"f", [](const std::string&, comp::ReportResultFunction) {});
      },
      [&bridge] { bridge.UnRegisterCppFunction(L"f"); },
  };
  EXPECT_EQ(calls.size(), testing_support::CallBesideAndOn(base::kUiThreadId, calls));
  // Reported once each: from the other thread only.
  EXPECT_EQ((std::vector<std::string>{"RegisterCppFunction", "UnRegisterCppFunction"}),
            recorder.operations());

  // The list belongs to the first thread that uses it.
  comp::UnregistedCallbackList<std::function<void()>> list;
  // AddCallback on the test's own thread is the list's first use, so that thread owns it.
  std::function<void()> remove = list.AddCallback([] {});
  // The remover and TakeAll run on a new thread. That adds "operator()" and "TakeAll" to the
  // recorder after the bridge's two names, which are still there because the recorder's list only
  // grows.
  std::thread([&] {
    remove();
    list.TakeAll();
  }).join();
  EXPECT_EQ((std::vector<std::string>{"RegisterCppFunction", "UnRegisterCppFunction",
                                      "operator()", "TakeAll"}),
            recorder.operations());
}

// A URL with two hashes keeps only the part before the first. A URL that begins with '#' becomes
// empty. Accented characters come through the CefString conversion unchanged.
TEST(CefControlBaseTest, StripUrlFragmentCutsAtTheFirstHash) {
  struct Case {
    const wchar_t* url;
    const wchar_t* page;
  } cases[] = {
      {L"http://a.test/p#one#two", L"http://a.test/p"},
      {L"http://a.test/p", L"http://a.test/p"},
      {L"#only", L""},
      {L"", L""},
      {L"http://a.test/\u00e9t\u00e9#x", L"http://a.test/\u00e9t\u00e9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::wstring(c.page), comp::CefControlBase::StripUrlFragment(c.url).ToWString())
        << CefString(c.url).ToString();
  }
}

// The key states a test sets: down keys and toggled keys.
std::vector<int> g_down;
std::vector<int> g_toggled;

// Stands in for the system's key-state call so that the results never depend on the real keyboard.
// A down key gets the high bit 0x8000, a toggled key gets bit 1, and a key in both lists gets both
// bits.
SHORT WINAPI FakeKeyState(int key) {
  SHORT state = 0;
  for (int k : g_down) {
    if (k == key) state |= static_cast<SHORT>(0x8000);
  }
  for (int k : g_toggled) {
    if (k == key) state |= 1;
  }
  return state;
}

// Mouse buttons, Shift and Control come from wParam. For example, MK_RBUTTON | MK_SHIFT gives the
// right-button flag plus the Shift flag. Alt and the two locks come from the key-state function.
TEST(CefInputTest, MouseModifiers) {
  struct Case {
    WPARAM wparam;
    std::vector<int> down, toggled;
    uint32_t expected;
  } cases[] = {
      {0, {}, {}, 0},
      {MK_LBUTTON, {}, {}, EVENTFLAG_LEFT_MOUSE_BUTTON},
      {MK_RBUTTON | MK_SHIFT, {}, {}, EVENTFLAG_RIGHT_MOUSE_BUTTON | EVENTFLAG_SHIFT_DOWN},
      {MK_MBUTTON | MK_CONTROL, {}, {}, EVENTFLAG_MIDDLE_MOUSE_BUTTON | EVENTFLAG_CONTROL_DOWN},
      {0, {VK_MENU}, {}, EVENTFLAG_ALT_DOWN},
      // Shift and Control come from wParam alone, not the key states.
      {0, {VK_SHIFT, VK_CONTROL}, {}, 0},
      {0, {}, {VK_CAPITAL, VK_NUMLOCK}, EVENTFLAG_CAPS_LOCK_ON | EVENTFLAG_NUM_LOCK_ON},
  };
  for (const Case& c : cases) {
    // Both globals are reset for every case, so one case's keys cannot carry over into the next.
    g_down = c.down;
    g_toggled = c.toggled;
    EXPECT_EQ(c.expected, comp::GetCefMouseModifiers(c.wparam, &FakeKeyState)) << c.wparam;
  }
}

TEST(CefInputTest, KeyboardModifiers) {
  // Bit 24 of a key message's lParam is the extended-key flag.
  constexpr LPARAM kExtended = 1 << 24;
  struct Case {
    WPARAM key;
    LPARAM lparam;
    std::vector<int> down, toggled;
    uint32_t expected;
  } cases[] = {
      {'A', 0, {}, {}, 0},
      {'A', 0, {VK_SHIFT, VK_CONTROL, VK_MENU}, {},
       EVENTFLAG_SHIFT_DOWN | EVENTFLAG_CONTROL_DOWN | EVENTFLAG_ALT_DOWN},
      {'A', 0, {}, {VK_CAPITAL, VK_NUMLOCK}, EVENTFLAG_CAPS_LOCK_ON | EVENTFLAG_NUM_LOCK_ON},
      {VK_NUMPAD7, 0, {}, {}, EVENTFLAG_IS_KEY_PAD},
      {VK_DIVIDE, kExtended, {}, {}, EVENTFLAG_IS_KEY_PAD},
      {VK_CLEAR, 0, {}, {}, EVENTFLAG_IS_KEY_PAD},
      {VK_SEPARATOR, 0, {}, {}, 0},
      {VK_RETURN, 0, {}, {}, 0},
      {VK_RETURN, kExtended, {}, {}, EVENTFLAG_IS_KEY_PAD},
      // The cursor block: on the key pad when not extended.
      {VK_HOME, 0, {}, {}, EVENTFLAG_IS_KEY_PAD},
      {VK_HOME, kExtended, {}, {}, 0},
      {VK_DELETE, 0, {}, {}, EVENTFLAG_IS_KEY_PAD},
      {VK_SHIFT, 0, {VK_SHIFT, VK_LSHIFT}, {}, EVENTFLAG_SHIFT_DOWN | EVENTFLAG_IS_LEFT},
      {VK_SHIFT, 0, {VK_SHIFT, VK_RSHIFT}, {}, EVENTFLAG_SHIFT_DOWN | EVENTFLAG_IS_RIGHT},
      {VK_CONTROL, 0, {VK_RCONTROL}, {}, EVENTFLAG_IS_RIGHT},
      {VK_MENU, 0, {VK_LMENU}, {}, EVENTFLAG_IS_LEFT},
      {VK_LWIN, 0, {}, {}, EVENTFLAG_IS_LEFT},
      {VK_RWIN, 0, {}, {}, EVENTFLAG_IS_RIGHT},
  };
  for (const Case& c : cases) {
    g_down = c.down;
    g_toggled = c.toggled;
    EXPECT_EQ(c.expected, comp::GetCefKeyboardModifiers(c.key, c.lparam, &FakeKeyState))
        << "key " << c.key << " lparam " << c.lparam;
  }
}

TEST(PaintBufferTest, GrowsToTheLargestFrameAndRefusesBadOnes) {
  comp::PaintBuffer buffer;
  // Read fails before any frame has been stored.
  EXPECT_FALSE(buffer.Read([](const uint8_t*, int, int) {}));
  std::vector<uint32_t> large(800 * 600, 0xff112233u), small(400 * 300, 0xff445566u);
  ASSERT_TRUE(buffer.Store(large.data(), 800, 600));
  // 1920001 is one more than the 1,920,000 bytes of an 800 x 600 frame at four bytes per pixel.
  EXPECT_EQ(1920001u, buffer.capacity());
  ASSERT_TRUE(buffer.Store(small.data(), 400, 300));
  // Storing a smaller frame keeps the larger capacity.
  EXPECT_EQ(1920001u, buffer.capacity());
  // The reader sees the last frame at its own size.
  int width = 0, height = 0;
  uint32_t first = 0;
  // The reader gets the last frame's own width and height, not the capacity. Its first pixel is
  // read as one 32-bit value.
  EXPECT_TRUE(buffer.Read([&](const uint8_t* pixels, int w, int h) {
    width = w;
    height = h;
    first = *reinterpret_cast<const uint32_t*>(pixels);
  }));
  EXPECT_EQ(400, width);
  EXPECT_EQ(300, height);
  EXPECT_EQ(0xff445566u, first);

  struct Bad {
    const void* pixels;
    int width, height;
  } bad[] = {{nullptr, 10, 10}, {small.data(), 0, 10}, {small.data(), 10, -1},
             {small.data(), 1 << 20, 1 << 20}, {small.data(), 1, 70000}};
  for (const Bad& b : bad) EXPECT_FALSE(buffer.Store(b.pixels, b.width, b.height));
  // Only the two accepted Stores count, so a refused frame leaves the serial unchanged.
  EXPECT_EQ(2u, buffer.serial());
}

TEST(MemoryBitmapDCTest, MadeZeroedAndReleasedOnFailure) {
  HDC screen = GetDC(nullptr);
  comp::MemoryBitmapDC record;
  ASSERT_TRUE(comp::CreateMemoryBitmapDC(&record, screen, 16, 8));
  EXPECT_TRUE(record.usable());
  EXPECT_EQ(16, record.description.bmWidth);
  EXPECT_EQ(8, record.description.bmHeight);
  // Index 127 is the last of the 16 x 8 = 128 four-byte pixels.
  EXPECT_EQ(0u, reinterpret_cast<uint32_t*>(record.pixels())[16 * 8 - 1]);

  struct Case {
    HDC reference;
    int width, height;
  } failures[] = {{nullptr, 16, 8}, {screen, 0, 8}, {screen, 16, 0}, {screen, -3, 8}};
  for (const Case& c : failures) {
    // Every failure case starts from a freshly made record. That shows a failing call releases
    // what the record held and sets valid, dc and bitmap to empty.
    ASSERT_TRUE(comp::CreateMemoryBitmapDC(&record, screen, 16, 8));
    EXPECT_FALSE(comp::CreateMemoryBitmapDC(&record, c.reference, c.width, c.height));
    EXPECT_FALSE(record.valid);
    EXPECT_EQ(nullptr, record.dc);
    EXPECT_EQ(nullptr, record.bitmap);
  }
  comp::ReleaseMemoryBitmapDC(&record);
  comp::ReleaseMemoryBitmapDC(&record);  // twice is harmless
  // The screen DC taken from GetDC(nullptr) is given back.
  ReleaseDC(nullptr, screen);
}

}  // namespace
