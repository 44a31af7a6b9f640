// The pre-download confirm dialog in the test launcher: each way out answers
// once and gives the main window back, and the sizes it shows.

#include <cstdint>
#include <string>
#include <vector>

#include "dialog_test.h"

namespace windows_testing {
namespace {

using PreDlcFormTest = DialogTest;

// A fresh dialog is opened for each way, so each way's answer is checked on its own. Enter and
// confirm answer 1; Escape, cancel, the close button and a system close answer 0.
TEST_F(PreDlcFormTest, EachWayOutAnswersOnce) {
  struct Way {
    const char* what;
    int vk;              // a key, or 0
    const char* button;  // a click, or null
    bool system_close;
    int answer;
  } ways[] = {
      {"Enter", VK_RETURN, nullptr, false, 1},  {"Escape", VK_ESCAPE, nullptr, false, 0},
      {"confirm", 0, "btn_confirm", false, 1},  {"cancel", 0, "btn_cancel", false, 0},
      {"close button", 0, "btn_close", false, 0}, {"system close", 0, nullptr, true, 0},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    Opened form = Open("predlc");
    ASSERT_NE(nullptr, form.window);
    EXPECT_FALSE(Enabled(main_));
    // A key is sent when `vk` is non-zero and a named button is clicked when `button` is set. Only
    // the system-close entry has neither, so it falls to the last branch.
    if (way.vk) {
      ASSERT_TRUE(channel().Key(form.window, way.vk));
      // The second press reaches a dialog that is already closing and may find the window gone, so
      // only the first send is asserted. The exact one-element vector in WaitForAnswer shows that
      // it added no second answer.
      channel().Key(form.window, way.vk);
    } else if (way.button) {
      ASSERT_TRUE(channel().Click(form.window, way.button));
      channel().Click(form.window, way.button);
    } else {
      Json::Value request(Json::objectValue);
      request["hwnd"] = HwndJson(form.window);
      request["command"] = SC_CLOSE;
      ASSERT_TRUE(channel().Call("syscommand", request)["ok"].asBool());
    }
    EXPECT_EQ(std::vector<int>{way.answer}, WaitForAnswer(form));
    // The main window is pumped for until it is enabled again, because that can happen after the
    // answer arrives.
    EXPECT_TRUE(PumpUntil([&] { return Enabled(main_); }));
  }
}

// 1073741824 bytes is 2^30 and shows "1.00G". 1048575 free bytes is one below a MiB, so it stays
// in KB as "1024.00KB". A failed drive read leaves the space text empty, and a size of 0 shows
// "0.00KB".
TEST_F(PreDlcFormTest, ShowsTheSizeAndTheFreeSpace) {
  struct Case {
    int64_t size;
    const char* drive;  // "fail", or the bytes available
    const char* size_text;
    const char* space_text;
  } cases[] = {
      {1073741824, "1048575", "1.00G", "1024.00KB"},
      {5242880, "fail", "5.00M", ""},
      {0, "5242880", "0.00KB", "5.00M"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size_text);
    Json::Value engine(Json::objectValue);
    engine["preDownloadBytes"] = static_cast<Json::Int64>(c.size);
    // The engine's size and the scripted drive are both set before Open, so the new dialog is
    // built with this case's figures.
    ASSERT_TRUE(channel().Engine(engine));
    Json::Value drive(Json::objectValue);
    if (std::string(c.drive) == "fail")
      drive["fail"] = true;
    else
      drive["available"] = static_cast<Json::UInt64>(std::stoull(c.drive));
    ASSERT_TRUE(channel().Call("drive", drive)["ok"].asBool());
    Opened form = Open("predlc");
    ASSERT_NE(nullptr, form.window);
    EXPECT_EQ(c.size_text, TextOf(form.window, "text_size_value"));
    EXPECT_EQ(c.space_text, TextOf(form.window, "text_space_value"));
    // Escape answers 0 and closes the dialog, so the next case starts with no dialog open.
    ASSERT_TRUE(channel().Key(form.window, VK_ESCAPE));
    EXPECT_EQ(std::vector<int>{0}, WaitForAnswer(form));
  }
}

}  // namespace
}  // namespace windows_testing
