/*
 * Tests of the shared skin resource store and the helpers around it. They cover resource roots and
 * archive entry names, where text files are read from, and what Startup and a language switch
 * load. They also cover the font table and default faces, the limits a skin may not pass and the
 * problems those limits record, image headers and attribute strings, the shared image cache, GIF
 * frame stepping, and state image and state colour fallbacks. The fixture resets the store and the
 * LanguageTable singleton before and after each test. Tests that need archive content open the
 * test skin archive with skin_test::UseSkinZip and point the root at the themed folder inside it.
 */
#include "ui/skin/global_resources.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "skin_test_archives.h"
#include "test_support/file_bytes.h"
#include "test_support/temp_folder.h"
#include "ui/core/control.h"
#include "ui/core/image.h"
#include "ui/core/image_header.h"
#include "ui/render/dpi_scale.h"
#include "ui/render/render_context.h"
#include "ui/render/render_factory_gdiplus.h"
#include "ui/render/render_test_support.h"
#include "ui/skin/language_table.h"

namespace {

using ui::GlobalResources;
using ui::ImageAttribute;
using ui::UiRect;

// Disk-style path of the archive's public folder; tests append file names to it, and GetImage
// turns the backslashes into an archive entry name.
constexpr wchar_t kPublic[] = L"resources\\themes\\default\\public\\";

// Every test starts with empty tables, no archive and a root of its own.
class GlobalResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  // Resetting on teardown as well leaves the LanguageTable singleton, which outlives this fixture,
  // empty for whichever test runs next.
  void TearDown() override { Reset(); }
  void Reset() {
    GlobalResources& r = resources_;
    // With no archive open, ReadTextFile reads relative to the root on disk, which the first half
    // of TextFilesComeFromTheArchiveElseFromDisk relies on.
    r.CloseSkinArchive();
    r.RemoveAllFonts();
    r.colors.clear();
    r.ClearClasses();
    r.SetLanguage(L"zh_CN");
    r.SetResourceRoot(folder_.path());
    ui::LanguageTable::Instance().Clear();
  }
  testing_support::TempFolder folder_;
  GlobalResources resources_;
};

TEST_F(GlobalResourcesTest, RootsAndArchivePaths) {
  GlobalResources& r = resources_;
  struct {
    const wchar_t* root;
    const wchar_t* expected;
  } roots[] = {{L"resources\\themes\\default", L"resources\\themes\\default\\"},
               {L"a/", L"a/"},
               {L"b\\", L"b\\"},
               {L"", L""}};
  for (const auto& c : roots) {
    // A root without a trailing separator gets a backslash appended, either slash counts as a
    // separator already present, and an empty root stays empty.
    r.SetResourceRoot(c.root);
    EXPECT_EQ(c.expected, r.GetResourceRoot()) << c.root;
  }
  struct {
    const wchar_t* path;
    const wchar_t* entry;
  } paths[] = {
      {L"\\a//b\\.\\c", L"a/b/c"},
      {L"resources\\themes\\default\\main\\..\\public\\bk_shadow.png",
       L"resources/themes/default/public/bk_shadow.png"},
      {L"x/../y", L"y"},
      {L"./a/./b", L"a/b"},
      {L"../../a", L"a"},  // never above the start
  };
  // ArchivePath turns backslashes into forward slashes and drops leading and repeated separators
  // and "." segments, and ".." removes the segment before it: "x/../y" gives "y", and a ".." with
  // nothing before it is dropped, so "../../a" gives "a".
  for (const auto& c : paths) EXPECT_EQ(c.entry, GlobalResources::ArchivePath(c.path)) << c.path;
}

TEST_F(GlobalResourcesTest, TextFilesComeFromTheArchiveElseFromDisk) {
  GlobalResources& r = resources_;
  ASSERT_TRUE(testing_support::WriteFileBytes(folder_.Join(L"common_config.json"), "disk"));
  ASSERT_TRUE(testing_support::WriteFileBytes(folder_.Join(L"global.xml"), "disk global"));
  std::string text = "untouched";
  // A failed read leaves the output string as it was.
  EXPECT_FALSE(r.ReadTextFile(L"missing.json", &text));
  EXPECT_EQ("untouched", text);
  EXPECT_TRUE(r.ReadTextFile(L"common_config.json", &text));
  EXPECT_EQ("disk", text);

  // With the archive open its entry wins; a name it lacks is read from disk.
  skin_test::UseSkinZip(resources_);
  // With the root inside the archive, the bare name global.xml resolves to the entry under
  // resources/themes/default.
  r.SetResourceRoot(L"resources\\themes\\default");
  ASSERT_TRUE(r.ReadTextFile(L"global.xml", &text));
  EXPECT_NE(std::string::npos, text.find("<Global"));
  // A full path into the temp folder names no archive entry, so this read goes to the file on
  // disk.
  EXPECT_TRUE(r.ReadTextFile(folder_.Join(L"common_config.json"), &text));
  EXPECT_EQ("disk", text);

  // The ".." is resolved as in ArchivePath, so this names the same global.xml entry; the returned
  // block belongs to the caller, which frees it with GlobalFree.
  HGLOBAL block = r.ReadResourceFile(L"resources\\themes\\default\\main\\..\\global.xml");
  ASSERT_TRUE(block);
  EXPECT_EQ(text.size() > 0, GlobalSize(block) > 0);
  GlobalFree(block);
  // A missing entry gives a null block and leaves kArchiveNotFound as the last archive error.
  EXPECT_FALSE(r.ReadResourceFile(L"resources\\nothing.xml"));
  EXPECT_EQ(ui::kArchiveNotFound, r.GetArchiveError());
}

TEST_F(GlobalResourcesTest, StartupLoadsGlobalMarkupAndLanguageAndSwitchesLanguage) {
  GlobalResources& r = resources_;
  skin_test::UseSkinZip(resources_);
  // The disk holds a Korean file too: with an archive the disk is not read.
  CreateDirectoryW(folder_.Join(L"lang").c_str(), nullptr);
  ASSERT_TRUE(testing_support::WriteFileBytes(folder_.Join(L"lang\\xx.ini"), "STRING_TITLE=disk\n"));
  // Startup joins the base folder and the theme folder into the root; language "xx" exists only on
  // disk, so the title comes back empty.
  r.Startup(folder_.path() + L"\\", nullptr, L"themes\\default", L"xx");
  EXPECT_EQ(L"", r.GetText(L"STRING_TITLE"));
  r.Shutdown();
  // The archive is opened again for the second Startup, which reads from it.
  skin_test::UseSkinZip(resources_);

  r.Startup(L"resources\\", nullptr, L"themes\\default", L"en");
  // "resources\\" plus "themes\\default" gives a root ending in a backslash.
  EXPECT_EQ(L"resources\\themes\\default\\", r.GetResourceRoot());
  EXPECT_EQ(L"Quorvel Launcher", r.GetText(L"STRING_TITLE"));
  // Font count, default font id and the link colour all come from the archive's global markup.
  EXPECT_EQ(3u, r.GetFontCount());
  EXPECT_EQ(L"system_12", r.GetDefaultFontId());
  EXPECT_EQ(0xFF1E90FFu, r.GetColor(L"link"));
  // A misspelt font id draws with the default font, not with nothing.
  ASSERT_TRUE(r.GetGdiplusFont(L""));
  EXPECT_EQ(r.GetGdiplusFont(L""), r.GetGdiplusFont(L"system_12 "));
  EXPECT_NE(r.GetGdiplusFont(L""), r.GetGdiplusFont(L"caption_16"));

  // A class and a colour added after startup must be gone after the switch, which shows the switch
  // empties both tables before loading the global markup again.
  r.AddClass(L"stale", L"width=\"1\"");
  r.colors[L"stale"] = 1;
  bool done = false;
  // The language is set first, and SwitchLanguage with an empty first argument then reloads for
  // "ko"; the callback has run by the time SwitchLanguage returns.
  r.SetLanguage(L"ko");
  r.SwitchLanguage(L"", [&done] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_EQ(L"\ucffc\ubca8 \ub7f0\ucc98", r.GetText(L"STRING_TITLE"));
  EXPECT_EQ(L"", r.GetClassAttributes(L"stale"));
  EXPECT_EQ(0u, r.colors.count(L"stale"));
  // Still three fonts: the switch reloads the font table rather than adding to it.
  EXPECT_EQ(3u, r.GetFontCount());
  r.Shutdown();
}

TEST_F(GlobalResourcesTest, FontTable) {
  GlobalResources& r = resources_;
  // An empty id stores the font under "0", and GetFont with an empty id returns that same default
  // entry.
  HFONT first = r.AddFont(L"", ui_test::kFace, 12, false, false, false, false);
  ASSERT_TRUE(first);
  ASSERT_TRUE(r.GetFont(L"0"));
  // An id already present keeps its first font.
  EXPECT_EQ(first, r.AddFont(L"0", ui_test::kFace, 30, true, false, false, true));
  EXPECT_EQ(12, r.GetFont(L"0")->size);
  EXPECT_EQ(r.GetFont(L"0"), r.GetFont(L""));
  // Unlike GetGdiplusFont, GetFont has no fallback: an unknown id gives null.
  EXPECT_EQ(nullptr, r.GetFont(L"nope"));
  // "system" without an available bold face uses the fallback face.
  r.SetDefaultFace(ui::kSystemBoldFace, L"No Such Face Anywhere");
  r.CheckDefaultFaces();
  r.SetDefaultFace(ui::kSystemRegularFace, ui_test::kFace);
  r.CheckDefaultFaces();
  EXPECT_TRUE(r.IsDefaultFaceAvailable(ui::kSystemRegularFace));
  r.AddFont(L"sys", L"system", 12, false, false, false, false);
  r.AddFont(L"sysb", L"system", 12, true, false, false, false);
  EXPECT_EQ(ui_test::kFace, r.GetFont(L"sys")->face);
  EXPECT_EQ(L"\u5fae\u8f6f\u96c5\u9ed1", r.GetFont(L"sysb")->face);
  // Both default faces are set back to empty at the end so no face choice is left behind.
  r.SetDefaultFace(ui::kSystemRegularFace, L"");
  r.SetDefaultFace(ui::kSystemBoldFace, L"");
}

// A substring match, so tests check key parts of a problem message rather than its whole wording.
bool HasProblem(const std::vector<std::wstring>& problems, const std::wstring& text) {
  for (const std::wstring& problem : problems) {
    if (problem.find(text) != std::wstring::npos) return true;
  }
  return false;
}

// What a hostile skin asks for beyond the limits is refused, and said once.
TEST_F(GlobalResourcesTest, SkinLimitsAreKeptAndSaid) {
  GlobalResources& r = resources_;
  // Problems recorded earlier are taken and dropped, so the count at the end covers only this
  // test.
  r.TakeSkinProblems();
  // Twenty fonts past kMaxFonts are asked for; all of them are refused, yet they add a single
  // problem message, as the final count of three shows.
  for (size_t i = 0; i < GlobalResources::kMaxFonts + 20; ++i) {
    r.AddFont(L"f" + std::to_wstring(i), ui_test::kFace, 12, false, false, false, false);
  }
  EXPECT_EQ(GlobalResources::kMaxFonts, r.GetFontCount());
  // Text files beyond the size asked for are neither read nor taken.
  ASSERT_TRUE(testing_support::WriteFileBytes(folder_.Join(L"big.json"), std::string(2000, ' ')));
  std::string text = "kept";
  // The third argument is a byte limit: a 2000-byte file is refused at 1000 with the output
  // untouched, and accepted at exactly 2000, so the limit is inclusive.
  EXPECT_FALSE(r.ReadTextFile(L"big.json", &text, 1000));
  EXPECT_EQ("kept", text);
  EXPECT_TRUE(r.ReadTextFile(L"big.json", &text, 2000));
  // A picture whose header declares too many pixels is not decoded: a
  // 20000 x 20000 PNG header with nothing behind it.
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x4e\x20\0\0\x4e\x20\x08\x06\0\0\0", 29);
  ASSERT_TRUE(testing_support::WriteFileBytes(folder_.Join(L"huge.png"), png + std::string(64, '\0')));
  EXPECT_FALSE(r.GetImage(folder_.Join(L"huge.png")));
  // The second request for the same picture also fails but records no second problem.
  EXPECT_FALSE(r.GetImage(folder_.Join(L"huge.png")));

  const std::vector<std::wstring> problems = r.TakeSkinProblems();
  EXPECT_TRUE(HasProblem(problems, L"Fonts stopped after 256"));
  EXPECT_TRUE(HasProblem(problems, L"big.json: larger than the 1000 bytes allowed"));
  EXPECT_TRUE(HasProblem(problems, L"20000x20000 pixels, larger than allowed"));
  // Exactly one problem per kind, and taking them empties the list.
  EXPECT_EQ(3u, problems.size());
  EXPECT_TRUE(r.TakeSkinProblems().empty());
}

// ReadImageSize reads only width and height from a header; a top-down bitmap still reports a
// positive height, and truncated or unknown input returns false.
TEST(ImageHeaderTest, SizesOfTheFourKinds) {
  struct {
    const char* what;
    std::string bytes;
    bool known;
    uint32_t width, height;
  } cases[] = {
      {"png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x01\x02\0\0\0\x03", 24), true, 258, 3},
      {"gif", std::string("GIF89a\x05\x01\x07\x00", 10), true, 261, 7},
      {"bmp top-down", "BM" + std::string(12, '\0') + std::string("\x28\0\0\0\x10\0\0\0\xf0\xff\xff\xff", 12),
       true, 16, 16},
      {"jpeg after an app segment",
       std::string("\xff\xd8\xff\xe0\x00\x04\x00\x00\xff\xc0\x00\x11\x08\x00\x20\x00\x40", 17), true, 64, 32},
      {"png cut short", std::string("\x89PNG\r\n\x1a\n", 8), false, 0, 0},
      {"jpeg without a frame", std::string("\xff\xd8\xff\xe0\x00\x04\x00\x00", 8), false, 0, 0},
      {"text", "<Window/>", false, 0, 0},
  };
  for (const auto& c : cases) {
    // Both sizes start at zero, so the failing cases expect zero whether or not the reader writes
    // to them.
    uint32_t width = 0, height = 0;
    EXPECT_EQ(c.known, ui::ReadImageSize(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                         c.bytes.size(), &width, &height))
        << c.what;
    EXPECT_EQ(c.width, width) << c.what;
    EXPECT_EQ(c.height, height) << c.what;
  }
}

TEST(ImageAttributeTest, ParseTable) {
  struct {
    const wchar_t* text;
    const wchar_t* file;
    UiRect dest, source, corner;
    int fade;
    bool x_tiled;
    int play_count;
  } cases[] = {
      {L"bare.png", L"bare.png", {-1, -1, -1, -1}, {-1, -1, -1, -1}, {0, 0, 0, 0}, 255, false, -1},
      {L"file='a.png' source='1,2,3,4' corner='5 6 7 8'", L"a.png", {-1, -1, -1, -1},
       {1, 2, 3, 4}, {5, 6, 7, 8}, 255, false, -1},
      {L"file='a.png'  fade='300'", L"a.png", {-1, -1, -1, -1}, {-1, -1, -1, -1}, {0, 0, 0, 0},
       44, false, -1},
      // A comma right after a quote ends the parse.
      {L"file='a.png',fade='10'", L"a.png", {-1, -1, -1, -1}, {-1, -1, -1, -1}, {0, 0, 0, 0}, 255,
       false, -1},
      {L"res='r.png' xtiled='true' playcount='3' dest='1,2'", L"r.png", {1, 2, 0, 0},
       {-1, -1, -1, -1}, {0, 0, 0, 0}, 255, true, 3},
      {L"file = 'b.png' xtiled='TRUE' fade=''", L"b.png", {-1, -1, -1, -1}, {-1, -1, -1, -1},
       {0, 0, 0, 0}, 255, false, -1},
      {L"file='c.png' fade='7", L"c.png", {-1, -1, -1, -1}, {-1, -1, -1, -1}, {0, 0, 0, 0}, 255,
       false, -1},
      {L"File='x.png'", L"File='x.png'", {-1, -1, -1, -1}, {-1, -1, -1, -1}, {0, 0, 0, 0}, 255,
       false, -1},
  };
  // Defaults when an attribute is absent: dest and source -1 on every side, corner zero, fade 255,
  // no tiling and play count -1. A bare text and a text whose key is spelt "File" are both taken
  // whole as the file name; "res" works like "file". A dest with two numbers sets only left and
  // top. Corner numbers may be separated by blanks. Fade is kept in a byte, so 300 becomes 300 -
  // 256 = 44. "TRUE", an empty fade and an unclosed quote each leave the default.
  for (const auto& c : cases) {
    ui::Image image;
    image.SetImageString(c.text);
    const ImageAttribute& a = image.GetAttribute();
    EXPECT_EQ(c.file, a.file) << c.text;
    EXPECT_EQ(c.dest, a.dest) << c.text;
    EXPECT_EQ(c.source, a.source) << c.text;
    EXPECT_EQ(c.corner, a.corner) << c.text;
    EXPECT_EQ(c.fade, a.fade) << c.text;
    EXPECT_EQ(c.x_tiled, a.x_tiled) << c.text;
    EXPECT_EQ(c.play_count, a.play_count) << c.text;
  }
}

TEST(ImageAttributeTest, DestScaleAppliesToALaterDest) {
  // DpiScale is a process-wide singleton, so its mode and scale are saved here and restored at the
  // end.
  ui::DpiScale* dpi = ui::DpiScale::Instance();
  const bool adapt = dpi->IsAdaptDpi();
  const int percent = dpi->GetScale();
  dpi->SetAdaptDpi(true);
  dpi->SetScale(125);
  ImageAttribute before, after;
  // destscale='no' affects only a dest parsed after it; at 125% the earlier dest is scaled, 40 *
  // 1.25 = 50.
  before.Parse(L"destscale='no' dest='0,0,40,40'");
  after.Parse(L"dest='0,0,40,40' destscale='no'");
  EXPECT_EQ((UiRect{0, 0, 40, 40}), before.dest);
  EXPECT_EQ((UiRect{0, 0, 50, 50}), after.dest);
  dpi->SetScale(percent);
  dpi->SetAdaptDpi(adapt);
}

TEST_F(GlobalResourcesTest, ImagesAreSharedWhileHeldAndDecodedAgainAfter) {
  GlobalResources& r = resources_;
  skin_test::UseSkinZip(resources_);
  const std::wstring opaque = std::wstring(kPublic) + L"opaque.png";
  std::shared_ptr<ui::ImageInfo> one = r.GetImage(opaque);
  ASSERT_TRUE(one);
  // Both spellings normalise to the same key, so the cache hands back the same shared object.
  std::shared_ptr<ui::ImageInfo> two = r.GetImage(L"resources/themes/default/main/../public/opaque.png");
  EXPECT_EQ(one, two);
  EXPECT_EQ(L"resources/themes/default/public/opaque.png", one->key);
  EXPECT_EQ(4, one->width);
  EXPECT_FALSE(one->alpha);  // 32-bit ARGB, every pixel opaque
  // The cache keeps an entry while any shared_ptr holds it and drops it once the last is released,
  // so it never keeps an image alive by itself.
  EXPECT_EQ(1u, r.GetImageCacheSize());
  ui::ImageInfo* first = one.get();
  one.reset();
  EXPECT_EQ(1u, r.GetImageCacheSize());
  two.reset();
  EXPECT_EQ(0u, r.GetImageCacheSize());  // nobody holds it: gone
  // Requesting the image after it was dropped decodes it again.
  std::shared_ptr<ui::ImageInfo> again = r.GetImage(opaque);
  ASSERT_TRUE(again);
  (void)first;

  std::shared_ptr<ui::ImageInfo> translucent = r.GetImage(std::wstring(kPublic) + L"translucent.png");
  ASSERT_TRUE(translucent);
  EXPECT_TRUE(translucent->alpha);
  // A missing file and a file that is not a picture both give null.
  EXPECT_FALSE(r.GetImage(std::wstring(kPublic) + L"missing.png"));
  EXPECT_FALSE(r.GetImage(L"resources\\themes\\default\\global.xml"));  // not a picture
}

TEST_F(GlobalResourcesTest, GifFramesAdvanceAndClampAtTheLast) {
  GlobalResources& r = resources_;
  skin_test::UseSkinZip(resources_);
  ui::Image image;
  image.SetImageString(L"file='spinner.gif' playcount='2'");
  // SetImageString only sets attributes; SetInfo attaches the decoded picture from the cache.
  image.SetInfo(r.GetImage(std::wstring(kPublic) + L"spinner.gif"));
  ASSERT_TRUE(image.IsLoaded());
  const ui::ImageInfo& info = *image.GetInfo();
  ASSERT_EQ(3, info.FrameCount());
  EXPECT_EQ(100, info.GetFrameDelayMs(0));
  EXPECT_NE(info.GetFrameBitmap(0), info.GetFrameBitmap(1));
  EXPECT_NE(info.GetFrameBitmap(1), info.GetFrameBitmap(2));
  // GetFrameBitmap clamps its index: past the end gives the last frame, and a negative index gives
  // the first.
  EXPECT_EQ(info.GetFrameBitmap(2), info.GetFrameBitmap(7));
  EXPECT_EQ(info.GetFrameBitmap(0), info.GetFrameBitmap(-1));
  // AdvanceFrame returns true while it moves on: from frame 0 of 3, two calls reach frame 2, and
  // the third returns false and stays there.
  EXPECT_TRUE(image.AdvanceFrame());
  EXPECT_TRUE(image.AdvanceFrame());
  EXPECT_FALSE(image.AdvanceFrame());
  EXPECT_EQ(2, image.GetCurrentFrame());
  // SetCurrentFrame clamps to the last frame in the same way.
  image.SetCurrentFrame(40);
  EXPECT_EQ(2, image.GetCurrentFrame());
  EXPECT_EQ(info.GetFrameBitmap(2), image.GetCurrentBitmap());
  // Unload resets the frame to 0 and releases the Image's reference; no other holder is left, so
  // the cache empties.
  image.Unload();
  EXPECT_EQ(0, image.GetCurrentFrame());
  EXPECT_EQ(0u, r.GetImageCacheSize());
}

TEST_F(GlobalResourcesTest, PaintedImagesAndStateFallbacks) {
  GlobalResources& r = resources_;
  skin_test::UseSkinZip(resources_);
  r.SetResourceRoot(L"resources\\themes\\default");
  ui::RenderFactory_GdiPlus factory;
  std::unique_ptr<ui::IRenderContext> render = factory.CreateRenderContext();
  render->Resize(8, 8);
  struct {
    const wchar_t* text;
    int x, y;
    uint32_t rgb;  // 0: left blank
  } cases[] = {
      // Source pixel (2, 3) of opaque.png is (200, 80, 120).
      {L"file='public/opaque.png' source='2,3,3,4' dest='1,1,2,2'", 1, 1, 0xC85078},
      {L"file='public/opaque.png' source='2,3,3,4' dest='1,1,2,2'", 0, 0, 0},
      {L"file='public/opaque.png' source='0,0,1,1'", 5, 5, 0xC80000},
      {L"file='public/opaque.png' source='2,3,3,4' dest='1,1,2,2' fade='0'", 1, 1, 0},
      {L"file='public/none.png'", 3, 3, 0},
  };
  for (const auto& c : cases) {
    render->Clear();
    ui::Control control;
    control.SetResources(&r);
    control.SetPos(UiRect{0, 0, 8, 8});
    control.SetBkImage(c.text);
    control.Paint(render.get(), UiRect{0, 0, 8, 8});
    EXPECT_EQ(c.rgb, ui_test::PixelAt(render.get(), c.x, c.y) & 0xFFFFFF) << c.text;
  }

  // Pushed without a pushed image draws the hot one at full fade; a state
  // without images of its own falls back to normal.
  ui::Control owner;
  owner.SetResources(&r);
  owner.SetPos(UiRect{0, 0, 8, 8});
  owner.SetStateImage(ui::kStateImageBk, ui::kControlStateNormal,
                      L"file='public/opaque.png' source='0,0,1,1'");
  owner.SetStateImage(ui::kStateImageBk, ui::kControlStateHot,
                      L"file='public/opaque.png' source='0,3,1,4' fade='10'");
  struct {
    int state;
    uint32_t rgb;
  } picks[] = {{ui::kControlStatePushed, 0xC80078},
               {ui::kControlStateDisabled, 0xC80000},
               {ui::kControlStateNormal, 0xC80000}};
  for (const auto& p : picks) {
    render->Clear();
    owner.SetState(p.state);
    owner.Paint(render.get(), UiRect{0, 0, 8, 8});
    EXPECT_EQ(p.rgb, ui_test::PixelAt(render.get(), 4, 4) & 0xFFFFFF) << p.state;
  }
  // Both state images name the same file, so they share one cache entry; ClearCache releases the
  // held references and the entry goes.
  EXPECT_EQ(1u, r.GetImageCacheSize());
  owner.GetStateImages().ClearCache(ui::kStateImageBk);
  EXPECT_EQ(0u, r.GetImageCacheSize());
}

TEST_F(GlobalResourcesTest, StateColoursFallBackAndCrossFadeTheHotState) {
  GlobalResources& r = resources_;
  // SetRenderResources installs the store process-wide and returns the one before it, which is put
  // back at the end.
  ui::IRenderResources* previous = ui::SetRenderResources(&r);
  r.colors[L"n"] = 0xFFFF0000;
  r.colors[L"h"] = 0xFF00FF00;
  ui::RenderFactory_GdiPlus factory;
  std::unique_ptr<ui::IRenderContext> render = factory.CreateRenderContext();
  render->Resize(4, 4);
  ui::Control owner;
  owner.SetStateColor(ui::kControlStateNormal, L"n");
  owner.SetStateColor(ui::kControlStateHot, L"h");  // turns the hot fade on
  struct {
    int state;
    int hot_alpha;
    uint32_t rgb;
  } cases[] = {
      {ui::kControlStatePushed, 0, 0x00FF00},    // no pushed colour: hot
      {ui::kControlStateDisabled, 0, 0xFF0000},  // no disabled colour: normal
      {ui::kControlStateHot, 0, 0xFF0000},       // fading in: nothing of hot yet
      {ui::kControlStateHot, 255, 0x00FF00},
      {ui::kControlStateNormal, 255, 0x00FF00},  // fading out from full hot
  };
  // A fresh StateColorMap is built for each case, and the owner's hot alpha decides how much hot
  // colour shows in the hot and normal states: 0 leaves pure red, 255 gives pure green.
  for (const auto& c : cases) {
    render->Clear();
    owner.SetHotAlpha(c.hot_alpha);
    ui::StateColorMap colours(&owner);
    colours.SetColor(ui::kControlStateNormal, L"n");
    colours.SetColor(ui::kControlStateHot, L"h");
    colours.Paint(render.get(), UiRect{0, 0, 4, 4}, c.state);
    EXPECT_EQ(c.rgb, ui_test::PixelAt(render.get(), 2, 2) & 0xFFFFFF) << c.state << " " << c.hot_alpha;
  }
  ui::SetRenderResources(previous);
}

}  // namespace
