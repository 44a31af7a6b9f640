// Reading the balloon record of a WM_COPYDATA message, hostile ones included.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "windows/main/tray_icon_helper.h"

namespace {

// Lays out a zeroed kBalloonRequestBytes buffer: the title at 0 (64 wide characters), the text at
// 128 (256), the sound at 640 (1024), and an 8-byte window value at 2688. Strings are copied
// without a terminator, so shorter ones rely on the zero fill to end them.
std::vector<unsigned char> Record(const std::wstring& title, const std::wstring& text,
                                  const std::wstring& sound, uint64_t flash) {
  std::vector<unsigned char> bytes(kBalloonRequestBytes, 0);
  std::memcpy(bytes.data(), title.data(), title.size() * sizeof(wchar_t));
  std::memcpy(bytes.data() + 128, text.data(), text.size() * sizeof(wchar_t));
  std::memcpy(bytes.data() + 640, sound.data(), sound.size() * sizeof(wchar_t));
  std::memcpy(bytes.data() + 2688, &flash, sizeof(flash));
  return bytes;
}

TEST(BalloonRequestTest, AWholeRecordIsRead) {
  std::vector<unsigned char> bytes = Record(L"Title", L"Text", L"C:\\a.wav", 0x1234);
  COPYDATASTRUCT data = {0, static_cast<DWORD>(bytes.size()), bytes.data()};
  BalloonRequest request;
  ASSERT_TRUE(ReadBalloonRequest(&data, &request));
  EXPECT_EQ(L"Title", request.title);
  EXPECT_EQ(L"Text", request.text);
  EXPECT_EQ(L"C:\\a.wav", request.sound);
  // The 64-bit value at 2688 is taken as the window handle itself.
  EXPECT_EQ(reinterpret_cast<HWND>(0x1234), request.flash);
  EXPECT_EQ(2696u, kBalloonRequestBytes);
}

// Each field is filled to its full width with no terminating zero, so the reader must stop at the
// field's width.
TEST(BalloonRequestTest, FieldsWithoutTheirEndAreCutAtTheirWidth) {
  std::vector<unsigned char> bytes =
      Record(std::wstring(64, L't'), std::wstring(256, L'x'), std::wstring(1024, L's'), 0);
  COPYDATASTRUCT data = {0, static_cast<DWORD>(bytes.size()), bytes.data()};
  BalloonRequest request;
  ASSERT_TRUE(ReadBalloonRequest(&data, &request));
  EXPECT_EQ(std::wstring(64, L't'), request.title);
  EXPECT_EQ(std::wstring(256, L'x'), request.text);
  EXPECT_EQ(std::wstring(1024, L's'), request.sound);
}

// A record is accepted only with kind 0, non-null data and a size of exactly kBalloonRequestBytes.
TEST(BalloonRequestTest, HostileRecordsAreRefused) {
  std::vector<unsigned char> bytes = Record(L"T", L"X", L"", 0);
  // The extra byte lets the "one byte more" case point at memory the vector really owns.
  bytes.push_back(0);
  struct Case {
    const char* what;
    ULONG_PTR kind;
    DWORD size;
    void* data;
  } cases[] = {
      {"another kind", 1, kBalloonRequestBytes, bytes.data()},
      {"no data", 0, kBalloonRequestBytes, nullptr},
      {"empty", 0, 0, bytes.data()},
      {"one byte short", 0, kBalloonRequestBytes - 1, bytes.data()},
      {"one byte more", 0, kBalloonRequestBytes + 1, bytes.data()},
      {"only the title", 0, 128, bytes.data()},
  };
  for (const Case& c : cases) {
    COPYDATASTRUCT data = {c.kind, c.size, c.data};
    BalloonRequest request;
    EXPECT_FALSE(ReadBalloonRequest(&data, &request)) << c.what;
  }
  BalloonRequest request;
  EXPECT_FALSE(ReadBalloonRequest(nullptr, &request));
}

}  // namespace
