// The launcher's main window showing the publisher's activity page rendered
// by the real engine (started for this program by with_chromium.sh): the
// page's pixels on the window's surface, and a real click on its link,
// which opens a window the launcher hands to the system's browser. With
// QUORVEL_PNG_DIR set, the renderings are kept there.

#include <gtest/gtest.h>

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <memory>
#include <string>

#include "base/file/path_util.h"
#include "test_support/file_bytes.h"
#include "test_support/launcher_channel.h"
#include "test_support/publisher_client.h"
#include "test_support/pump_until.h"

namespace {

using testing_support::PumpUntil;

std::wstring Built(const wchar_t* relative) { return base::GetModuleDirectory() + relative; }

// A PNG's pixels as 0x00RRGGBB, row by row.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height ? pixels[size_t(y) * width + x] : 0;
  }
};

bool ReadPng(const std::wstring& path, Picture* picture) {
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return false;
  bool read = false;
  {
    Gdiplus::Bitmap bitmap(path.c_str());
    Gdiplus::Rect all(0, 0, bitmap.GetWidth(), bitmap.GetHeight());
    Gdiplus::BitmapData data = {};
    if (bitmap.GetLastStatus() == Gdiplus::Ok &&
        bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) ==
            Gdiplus::Ok) {
      picture->width = all.Width;
      picture->height = all.Height;
      picture->pixels.resize(size_t(all.Width) * all.Height);
      for (int y = 0; y < all.Height; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(static_cast<const char*>(data.Scan0) +
                                                      ptrdiff_t(y) * data.Stride);
        for (int x = 0; x < all.Width; ++x) picture->pixels[size_t(y) * all.Width + x] = row[x] & 0xFFFFFFu;
      }
      bitmap.UnlockBits(&data);
      read = true;
    }
  }
  Gdiplus::GdiplusShutdown(token);
  return read;
}

// The colour of the page's NEWS/EVENT/NOTICE labels (#5fc2b8) where the
// letters are solid; the banner's sky never comes this close.
bool Teal(uint32_t rgb) {
  int r = rgb >> 16, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
  return r >= 0x40 && r <= 0x78 && g >= 0xa8 && g <= 0xd8 && b >= 0xa0 && b <= 0xd0;
}

// The rows of [top, bottom) with a teal pixel between left and right,
// grouped into bands of neighbouring rows: {first row, first x} each.
std::vector<std::pair<int, int>> TealBands(const Picture& picture, int left, int top, int right,
                                           int bottom) {
  std::vector<std::pair<int, int>> bands;
  int last = -100;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (!Teal(picture.At(x, y))) continue;
      if (y - last > 4) bands.emplace_back(y, x);
      last = y;
      break;
    }
  }
  return bands;
}

std::wstring PngFolder() {
  wchar_t folder[MAX_PATH] = {};
  DWORD length = GetEnvironmentVariableW(L"QUORVEL_PNG_DIR", folder, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

class ActivityPageTest : public testing::Test {
 protected:
  void SetUp() override {
    char folder[MAX_PATH];
    if (!GetEnvironmentVariableA("QUORVEL_STANDIN_ENGINE", folder, sizeof(folder))) {
      GTEST_SKIP() << "no engine: run through with_chromium.sh";
    }
  }

  testing_support::LauncherChannel& channel() { return launcher_.channel(); }
  Json::Value Node(const std::string& name) {
    Json::Value tree = channel().Tree(main_);
    const Json::Value* node = testing_support::FindNode(tree, name);
    return node ? *node : Json::Value();
  }
  // The main window rendered off-screen, read back.
  bool Render(const std::wstring& path, Picture* picture) {
    return channel().SavePng(main_, path) && ReadPng(path, picture);
  }
  void Keep(const wchar_t* name) {
    const std::wstring folder = PngFolder();
    if (!folder.empty()) EXPECT_TRUE(channel().SavePng(main_, folder + L"\\" + name));
  }

  // The end of the stand-in runtime's log, for a failure's message.
  std::string RuntimeLog() {
    std::string log = testing_support::ReadFileBytes(launcher_.Path(L"cef\\standin.log"));
    return log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
  }

  testing_support::ChannelLauncher launcher_{Built(QUORVEL_LAUNCHER_TEST_EXE)};
  HWND main_ = nullptr;
};

TEST_F(ActivityPageTest, TheRealPageShowsInTheMainWindowAndItsLinkOpensOutside) {
  testing_support::PublisherClient publisher;
  std::string error;
  ASSERT_TRUE(publisher.Connect(&error)) << error;
  ASSERT_TRUE(publisher.Reset());
  ASSERT_TRUE(publisher.SetConfig(testing_support::ActivityDirectoryConfig()));

  // The launcher with the stand-in runtime (and so the engine) beside it.
  CreateDirectoryW(launcher_.Path(L"cef").c_str(), nullptr);
  for (const wchar_t* name : {L"libcef.dll", L"cef_helper.exe", L"dummy_cmd.exe"}) {
    const std::wstring from = Built(QUORVEL_CEF_RUNTIME) + L"\\" + name;
    ASSERT_TRUE(CopyFileW(from.c_str(), launcher_.Path(std::wstring(L"cef\\") + name).c_str(), FALSE));
  }
  CreateDirectoryW(launcher_.Path(L"save").c_str(), nullptr);
  testing_support::WriteFileBytes(launcher_.Path(L"save\\EnvConfig.json"),
                                  R"({"closeToHide": false, "autoUpdate": false})");
  testing_support::WriteFileBytes(launcher_.Path(L"save\\setting.json"),
                                  "{\"GateURLs\": [\"" + publisher.Url("gate") + "/\"]}");
  ASSERT_TRUE(launcher_.StartWithChannel());
  ASSERT_TRUE(PumpUntil([&] { return (main_ = launcher_.MainWindow()) != nullptr; }));

  // The web view shows once the page has loaded; the labels of its three
  // rows (news, event, notice) are on the window's surface.
  ASSERT_TRUE(PumpUntil([&] { return Node("webview")["visible"].asBool(); })) << RuntimeLog();
  const Json::Value rect = Node("webview")["rect"];
  ASSERT_TRUE(rect.isArray() && rect.size() == 4u);
  const int left = rect[0].asInt(), top = rect[1].asInt(), right = rect[2].asInt(),
            bottom = rect[3].asInt();
  const std::wstring png = launcher_.Path(L"activity.png");
  Picture picture;
  std::vector<std::pair<int, int>> bands;
  ASSERT_TRUE(PumpUntil([&] {
    if (!Render(png, &picture)) return false;
    bands = TealBands(picture, left, top, right, bottom);
    return bands.size() == 3u;
  })) << bands.size() << " labels in the view's " << right - left << "x" << bottom - top
      << " pixels";
  Keep(L"main_activity_page.png");

  // The first row is a link: a point on its label.
  const int link_x = bands[0].second + 1, link_y = bands[0].first + 3;
  // A real click; the page opens its link in a new window, which the
  // launcher hands to the system's browser.
  const LPARAM at = MAKELPARAM(link_x, link_y);
  PostMessageW(main_, WM_MOUSEMOVE, 0, at);
  PostMessageW(main_, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(main_, WM_LBUTTONUP, 0, at);
  const std::string opened = publisher.Url("gate") + "/activity/index.html?from=page";
  EXPECT_TRUE(PumpUntil([&] {
    const Json::Value shell = channel().Call("shell");
    for (const Json::Value& open : shell["opened"]) {
      if (open["url"].asString() == opened) return true;
    }
    return false;
  })) << channel().Call("shell").toStyledString();
  // The page stays, and still shows; the row under the mouse lights up. The
  // engine may take the hover away while the pop-up comes and goes: the
  // mouse moves on the row again once it has gone.
  EXPECT_TRUE(Node("webview")["visible"].asBool());
  const uint32_t before = picture.At(right - 30, link_y);
  PostMessageW(main_, WM_MOUSEMOVE, 0, MAKELPARAM(link_x + 1, link_y));
  EXPECT_TRUE(PumpUntil([&] {
    return Render(png, &picture) && picture.At(right - 30, link_y) != before;
  })) << std::hex << before << RuntimeLog();
  EXPECT_EQ(3u, TealBands(picture, left, top, right, bottom).size());
  Keep(L"main_activity_page_after_link.png");
}

}  // namespace
