// Every skin file of the launcher's archive builds with the framework's skin
// builder, from the archive the build embeds in launcher.exe.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "ui/controls/combo.h"
#include "ui/controls/rich_edit.h"
#include "ui/core/box.h"
#include "ui/core/control.h"
#include "ui/skin/global_resources.h"
#include "ui/core/window.h"
#include "ui/render/dpi_scale.h"
#include "ui/skin/skin_archive.h"
#include "ui/skin/skin_builder.h"

namespace {

using ui::Control;
using ui::SkinBuilder;
using ui::GlobalResources;

const wchar_t* const kWindowFiles[] = {
    L"main/skin.xml",
    L"main/tab_asset_none.xml",
    L"main/tab_asset_setup.xml",
    L"main/tab_asset_download.xml",
    L"main/tab_asset_check.xml",
    L"main/tab_predlc_none.xml",
    L"main/tab_predlc_before.xml",
    L"main/tab_predlc_download.xml",
    L"main/tab_predlc_finish.xml",
    L"setting/skin.xml",
    L"setting/tab_label.xml",
    L"setting/tab_page0.xml",
    L"setting/tab_page1.xml",
    L"setting/tab_page2.xml",
    L"msgbox/skin.xml",
    L"optionsbox/skin.xml",
    L"predlc/skin.xml",
    L"predlc/popup_skin.xml",
    L"setup/skin.xml",
};

// Elements of the skins that nobody makes a control for. "CefControl" is
// answered by the main window's callback, as the windows build it.
const std::set<std::wstring> kExpectedUnknown = {};

const std::wstring kUnknownPrefix = L"Unknown element: ";

// Names and problems are ASCII: narrowed for the failure messages.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

class LauncherSkinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resources_.SetResourceRoot(L"resources\\themes\\default\\");
    auto opened = ui::SkinArchive::Open(L"resources.zip", 0, ui::kArchiveSourceName, "");
    ASSERT_TRUE(opened.ok()) << opened.status().ToString();
    resources_.SetArchive(std::move(opened).value());
    ASSERT_TRUE(resources_.archive());
  }
  // The test's own resources go with it; only their fonts (GDI objects,
  // which Shutdown frees in the product) are freed by hand.
  void TearDown() override { resources_.RemoveAllFonts(); }
  GlobalResources resources_;
};

TEST_F(LauncherSkinTest, GlobalMarkupFillsFontsColoursAndClasses) {
  ui::Window window;
  SkinBuilder builder(resources_);
  std::unique_ptr<Control> none(builder.BuildFromMarkup(L"global.xml", nullptr, &window));
  EXPECT_FALSE(none);
  EXPECT_TRUE(builder.GetProblems().empty());
  const GlobalResources& r = resources_;
  EXPECT_EQ(8u, r.GetFontCount());
  EXPECT_EQ(29u, r.colors.size());
  EXPECT_EQ(0xFFF0B43Cu, r.colors.at(L"accent"));
  EXPECT_EQ(0x1A000000u, r.colors.at(L"transbkblack_p10"));
  EXPECT_EQ(L"textdefaultcolor", r.default_text_color);
}

TEST_F(LauncherSkinTest, EveryWindowFileBuildsWithOnlyTheExpectedUnknownElements) {
  std::set<std::wstring> seen;
  for (const wchar_t* file : kWindowFiles) {
    SkinBuilder builder(resources_);
    auto cef = [](const std::wstring& name) -> std::unique_ptr<Control> {
      return name == L"CefControl" ? std::make_unique<Control>() : nullptr;
    };
    std::unique_ptr<Control> root(builder.BuildFromMarkup(file, cef, nullptr));
    EXPECT_TRUE(root) << Narrow(file);
    for (const std::wstring& problem : builder.GetProblems()) {
      ASSERT_EQ(0u, problem.find(kUnknownPrefix))
          << Narrow(problem);
      const std::wstring element = problem.substr(kUnknownPrefix.size());
      EXPECT_TRUE(kExpectedUnknown.count(element))
          << Narrow(file) << " holds an element nobody builds: " << Narrow(element);
      seen.insert(element);
    }
  }
  // Names that build now are left for the list's owner to drop; say which.
  std::string landed;
  for (const std::wstring& name : kExpectedUnknown) {
    if (!seen.count(name)) landed += Narrow(name) + " ";
  }
  RecordProperty("expected_unknown_now_built", landed);
}

TEST_F(LauncherSkinTest, TheSettingsPageKeepsItsLanguageChoiceAndSpeedFields) {
  // The classes the page names come from the global markup.
  ui::Window window;
  SkinBuilder global(resources_);
  std::unique_ptr<Control> none(global.BuildFromMarkup(L"global.xml", nullptr, &window));
  SkinBuilder builder(resources_);
  std::unique_ptr<Control> root(builder.BuildFromMarkup(L"setting/tab_page0.xml", nullptr, nullptr));
  ASSERT_TRUE(root);
  auto find = [&root](const wchar_t* name) {
    return root->FindControl(ui::FindControlByNameProc, const_cast<wchar_t*>(name), 0);
  };
  auto* combo = dynamic_cast<ui::Combo*>(find(L"combo_set_language"));
  ASSERT_TRUE(combo);
  EXPECT_EQ(320, combo->GetDropBoxSize().cy);
  for (const wchar_t* name : {L"text_speed", L"predlc_text_speed"}) {
    auto* edit = dynamic_cast<ui::RichEdit*>(find(name));
    ASSERT_TRUE(edit) << Narrow(name);
    EXPECT_TRUE(edit->IsNumberOnly());
    EXPECT_TRUE(edit->IsWantReturnMsg());
    EXPECT_FALSE(edit->GetEditStyle() & ES_MULTILINE);
  }
}

// The pre-download panel's round buttons are sized by their image alone
// (auto width and height, no "dest"): they must take the image's size, not
// shrink to nothing.
TEST_F(LauncherSkinTest, ImageOnlyAutoSizedButtonsTakeTheirImageSize) {
  ui::Window window;
  SkinBuilder global(resources_);
  std::unique_ptr<Control> none(global.BuildFromMarkup(L"global.xml", nullptr, &window));
  ASSERT_TRUE(global.GetProblems().empty());
  window.SetResourcePath(L"main\\");
  SkinBuilder builder(resources_);
  ASSERT_TRUE(window.SetRoot(builder.BuildFromMarkup(L"main/tab_predlc_before.xml", nullptr,
                                                     &window)));
  Control* button = window.FindControlByName(L"btn_download_ctrl");
  ASSERT_TRUE(button);
  EXPECT_EQ(ui::kSizeAuto, button->GetFixedWidth());
  const ui::UiSize size = button->EstimateSize(ui::UiSize{500, 500});
  EXPECT_EQ(36, size.cx);
  EXPECT_EQ(36, size.cy);

  // At 150 % the picture's size is scaled like any skin length.
  ui::DpiScale* dpi = ui::DpiScale::Instance();
  const int percent = dpi->GetScale();
  const bool adapt = dpi->IsAdaptDpi();
  dpi->SetScale(150);
  dpi->SetAdaptDpi(true);
  button->ArrangeUpward();
  const ui::UiSize scaled = button->EstimateSize(ui::UiSize{500, 500});
  dpi->SetScale(percent);
  dpi->SetAdaptDpi(adapt);
  EXPECT_EQ(54, scaled.cx);
  EXPECT_EQ(54, scaled.cy);
}

}  // namespace
