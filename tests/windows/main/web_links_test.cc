// The rules behind the web view and the jump links, as plain functions.

#include <gtest/gtest.h>

#include <string>

#include "windows/main/web_links.h"

namespace {

TEST(WebLinksTest, ActivityUrl) {
  struct Case {
    const char* override_url;
    const char* address;
    const char* language;
    const char* url;
  } cases[] = {
      {"", "http://a.test/act?x=1", "de", "http://a.test/act?x=1&lang=de"},
      {"", "http://a.test/act?x=1", "", "http://a.test/act?x=1&lang=en"},
      {"", "", "zh_CN", "&lang=zh_CN"},  // no address yet: the language alone
      {"http://dev.test/page", "http://a.test/act?x=1", "ko", "http://dev.test/page"},
      {"http://dev.test/page?lang=fr", "", "", "http://dev.test/page?lang=fr"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.url, ActivityUrl(c.override_url, c.address, c.language)) << c.url;
}

TEST(WebLinksTest, OnlyWebAddressesGoToTheShell) {
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"http://example.test/", true},
      {"https://example.test/a?b=c", true},
      {"HtTpS://example.test/", true},
      {"file:///C:/Windows/notepad.exe", false},
      {"\\\\host\\share\\x.exe", false},
      {"http:\\\\host\\share", false},
      {"http:///path", false},
      {"ms-settings:", false},
      {"mailto:a@b.test", false},
      {"javascript:alert(1)", false},
      {"C:\\Windows\\System32\\cmd.exe", false},
      {"https://a.test/ cmd", false},  // a blank could end the address early
      {"https://a.test/\n", false},
      {"", false},
  };
  // Only http and https in any case pass, with "//" and a host, and with no blank or line break.
  for (const Case& c : cases) EXPECT_EQ(c.allowed, IsShellPopupAllowed(c.url)) << c.url;
  const std::string longest = "http://a.test/" + std::string(2048 - 14, 'x');
  EXPECT_TRUE(IsShellPopupAllowed(longest));
  EXPECT_FALSE(IsShellPopupAllowed(longest + "x"));
}

TEST(WebLinksTest, DroppedPopupTraceLineIsOneHarmlessLine) {
  EXPECT_EQ("web view: pop-up not handed to the shell: \"file:///x\"\n",
            DroppedPopupTraceLine("file:///x"));
  // The line feed, carriage return and DEL each become "?", so the traced text cannot begin a
  // second line.
  const std::string forged = DroppedPopupTraceLine("x:\nskin: forged\r\x7f");
  EXPECT_EQ("web view: pop-up not handed to the shell: \"x:?skin: forged??\"\n", forged);
  // An address of 100002 bytes is cut and ends in "...", keeping the line under 700 bytes.
  const std::string flood = DroppedPopupTraceLine("x:" + std::string(100000, 'a'));
  EXPECT_LT(flood.size(), 700u);
  EXPECT_NE(std::string::npos, flood.find("...\"\n"));
}

TEST(WebLinksTest, JumpLinkAction) {
  struct Case {
    const char* key;
    const char* action;
  } cases[] = {
      {"Forum_facebook", "facebook"}, {"FAQ", "FAQ"},       {"Forum_", ""},
      {"Forum", "Forum"},             {"forum_x", "forum_x"}, {"", ""},
  };
  // Only a case-sensitive "Forum_" prefix is stripped, so "Forum_" alone gives "" and other keys
  // stay unchanged.
  for (const Case& c : cases) EXPECT_EQ(c.action, JumpLinkAction(c.key)) << c.key;
}

}  // namespace
