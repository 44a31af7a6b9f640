// The settings of a skin's "Window" root, applied one at a time without a
// window: the shadow's thickness in the sizes, the content size the
// previous initial size becomes, DPI scaling, and names that change nothing.
#include <gtest/gtest.h>

#include "ui/core/dpi_guard.h"
#include "ui/core/window_skin_attributes.h"

namespace ui {
namespace {

TEST(WindowSkinAttributes, SizesCarryTheShadowAttachedWhenTheyAreRead) {
  DpiGuard dpi(100);
  WindowShadow shadow;  // attached, 14 pixels each side
  WindowSkinAttributes skin;
  EXPECT_TRUE(skin.Apply(L"size", L"200,100", &shadow, nullptr));
  EXPECT_EQ((UiSize{228, 128}), skin.GetInitialSize());
  EXPECT_EQ((UiSize{0, 0}), skin.GetContentSize());
  EXPECT_TRUE(skin.Apply(L"size", L"300,200", &shadow, nullptr));
  EXPECT_EQ((UiSize{328, 228}), skin.GetInitialSize());
  EXPECT_EQ((UiSize{228, 128}), skin.GetContentSize());

  // Only a limit that is set gets the shadow.
  EXPECT_FALSE(skin.Apply(L"mininfo", L"50,0", &shadow, nullptr));
  EXPECT_EQ((UiSize{78, 0}), skin.GetMinInfo());

  // A shadow detached later leaves what was read before it alone.
  EXPECT_FALSE(skin.Apply(L"shadowattached", L"false", &shadow, nullptr));
  EXPECT_FALSE(shadow.attached);
  EXPECT_EQ((UiSize{78, 0}), skin.GetMinInfo());
  skin.Apply(L"maxinfo", L"400,300", &shadow, nullptr);
  EXPECT_EQ((UiSize{400, 300}), skin.GetMaxInfo());
  skin.Apply(L"size", L"10,10", &shadow, nullptr);
  EXPECT_EQ((UiSize{10, 10}), skin.GetInitialSize());
}

TEST(WindowSkinAttributes, ScaledSettingsAndTheShadowCorner) {
  DpiGuard dpi(150);
  WindowShadow shadow;
  WindowSkinAttributes skin;
  skin.Apply(L"shadowcorner", L"4,4,4,4", &shadow, nullptr);
  EXPECT_EQ((UiRect{6, 6, 6, 6}), shadow.padding);
  EXPECT_EQ(shadow.padding, shadow.saved_padding);
  skin.Apply(L"shadowimage", L"shadow.png", &shadow, nullptr);
  EXPECT_EQ(L"shadow.png", shadow.image);
  EXPECT_FALSE(shadow.default_image);

  skin.Apply(L"edging", L"2,2,2,2", &shadow, nullptr);
  skin.Apply(L"caption", L"0,0,0,20", &shadow, nullptr);
  skin.Apply(L"sizebox", L"4,4,4,4", &shadow, nullptr);
  skin.Apply(L"roundcorner", L"4,4", &shadow, nullptr);
  EXPECT_EQ((UiRect{3, 3, 3, 3}), skin.GetEdging());
  EXPECT_EQ((UiRect{0, 0, 0, 30}), skin.GetCaptionRect());
  EXPECT_EQ((UiRect{4, 4, 4, 4}), skin.GetSizeBox());  // not scaled
  EXPECT_EQ((UiSize{6, 6}), skin.GetRoundCorner());

  // Two names for the alpha-fix corner.
  skin.Apply(L"alphafixcorner", L"2,2,2,2", &shadow, nullptr);
  EXPECT_EQ((UiRect{3, 3, 3, 3}), skin.GetAlphaFixCorner());
  skin.Apply(L"custom_shadow", L"4,4,4,4", &shadow, nullptr);
  EXPECT_EQ((UiRect{6, 6, 6, 6}), skin.GetAlphaFixCorner());
}

TEST(WindowSkinAttributes, UnknownNamesAndExpandWithoutOwnerChangeNothing) {
  DpiGuard dpi(100);
  WindowShadow shadow;
  WindowSkinAttributes skin;
  skin.Apply(L"size", L"200,100", &shadow, nullptr);
  for (const wchar_t* name : {L"expand", L"textid", L"Size", L"nonsense", L""}) {
    EXPECT_FALSE(skin.Apply(name, L"10,10", &shadow, nullptr)) << name;
    EXPECT_EQ((UiSize{228, 128}), skin.GetInitialSize()) << name;
    EXPECT_EQ((UiSize{0, 0}), skin.GetContentSize()) << name;
    EXPECT_TRUE(shadow.attached) << name;
  }
}

}  // namespace
}  // namespace ui
