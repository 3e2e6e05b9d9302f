#include "viewer/CFontNameCombo.h"

#include <gtest/gtest.h>

#include <QFontDatabase>

// The font face list of the markup dialogs.

namespace {

TEST(CFontNameComboTest, ListsScalableChineseFacesAndSelectsTheGivenOne)
{
  CFontNameCombo combo;
  QString face = QStringLiteral("untouched");
  EXPECT_FALSE(combo.getSelectedFont(face));
  EXPECT_EQ(face, QStringLiteral("untouched"));

  combo.fillFonts(QStringLiteral("Arial"));
  ASSERT_GT(combo.count(), 0) << "no face of the Simplified Chinese writing system is installed";
  for (int i = 0; i < combo.count(); ++i) {
    const QString family = combo.itemText(i);
    EXPECT_FALSE(family.startsWith(QLatin1Char('@'))) << family.toStdString();
    EXPECT_TRUE(QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese));
    EXPECT_TRUE(QFontDatabase::isScalable(family));
  }
  // A face that is not installed selects the first entry; the caller's name stays.
  QString name = QStringLiteral("No Such Face 12");
  combo.fillFonts(name);
  EXPECT_EQ(combo.currentIndex(), 0);
  ASSERT_TRUE(combo.getSelectedFont(face));
  EXPECT_EQ(face, combo.itemText(0));
  EXPECT_EQ(name, QStringLiteral("No Such Face 12"));

  const QString last = combo.itemText(combo.count() - 1);
  combo.fillFonts(last);
  EXPECT_EQ(combo.currentIndex(), combo.count() - 1);
  // Letter case counts.
  combo.fillFonts(last.toUpper() == last ? last.toLower() : last.toUpper());
  EXPECT_EQ(combo.currentIndex(), 0);
}

} // namespace
