#include "viewer/CThemeHelper.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <array>

namespace {

// This system has no visual-styles library: everything answers "not available" and
// nothing fails, so the controls draw their classic look.
TEST(CThemeHelper, WithoutTheLibraryEveryOperationIsUnavailable)
{
  CThemeHelper theme;
  EXPECT_FALSE(theme.libraryLoaded());
  QWidget window;
  EXPECT_EQ(theme.open(&window, u"SPIN"), 0);
  EXPECT_EQ(theme.open(nullptr, u"SPIN"), 0);
  COLORREF colour = 0x123456;
  int value = 7;
  ThemeMargins margins;
  std::array<char16_t, 260> text{};
  EXPECT_EQ(theme.getColor(4, 0, 3820, colour), 0);
  EXPECT_EQ(theme.getEnumValue(4, 0, 4001, value), 0);
  EXPECT_EQ(theme.getInt(4, 0, 2401, value), 0);
  EXPECT_EQ(theme.getMargins(4, 0, 3601, margins), 0);
  EXPECT_EQ(theme.getFilename(4, 0, 3001, text.data(), int(text.size())), 0);
  EXPECT_EQ(theme.currentThemeName(text.data(), 260, text.data(), 260, text.data(), 260), 0);
  EXPECT_TRUE(theme.loadStyleBitmap(QStringLiteral("Blue\\TabItem.bmp")).isNull());
  EXPECT_EQ(colour, 0x123456u);
  EXPECT_EQ(value, 7);
  theme.close();
}

TEST(CThemeHelper, StyleBitmapNamesReplaceBackslashesAndDots)
{
  EXPECT_EQ(CThemeHelper::styleBitmapName(QStringLiteral("Blue\\TabItem.bmp")), "Blue_TabItem_bmp");
  EXPECT_EQ(CThemeHelper::styleBitmapName(QStringLiteral("..\\a.b.c")), "___a_b_c");
  EXPECT_EQ(CThemeHelper::styleBitmapName(QString::fromUtf8("M\u00e9tal\\Spin.bmp")), "M\xe9tal_Spin_bmp");
}

}
