#include "viewer/CFontNameCombo.h"

#include <gtest/gtest.h>

#include <QFontDatabase>

// The font face list of the markup dialogs.

namespace {

TEST(CFontNameComboTest, ListsScalableChineseFacesAndShowsTheGivenOneListedOrNot)
{
  CFontNameCombo combo;
  QString face = QStringLiteral("untouched");
  EXPECT_FALSE(combo.getSelectedFont(face));
  EXPECT_EQ(face, QStringLiteral("untouched"));

  // No name selects the first face.
  combo.fillFonts(QString());
  const int listed = combo.count();
  ASSERT_GT(listed, 1) << "no face of the Simplified Chinese writing system is installed";
  EXPECT_EQ(combo.currentIndex(), 0);
  for (int i = 0; i < combo.count(); ++i) {
    const QString family = combo.itemText(i);
    EXPECT_FALSE(family.startsWith(QLatin1Char('@'))) << family.toStdString();
    EXPECT_TRUE(QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese));
    EXPECT_TRUE(QFontDatabase::isScalable(family));
  }
  // A face that is not listed shows as itself, first, and counts as unchanged.
  const QString name = QStringLiteral("No Such Face 12");
  combo.fillFonts(name);
  EXPECT_EQ(combo.count(), listed + 1);
  EXPECT_EQ(combo.currentIndex(), 0);
  ASSERT_TRUE(combo.getSelectedFont(face));
  EXPECT_EQ(face, name);
  EXPECT_FALSE(combo.getChangedFont(face));
  combo.setCurrentIndex(1);
  ASSERT_TRUE(combo.getChangedFont(face));
  EXPECT_EQ(face, combo.itemText(1));

  combo.fillFonts(QString());
  const QString last = combo.itemText(combo.count() - 1);
  combo.fillFonts(last);
  EXPECT_EQ(combo.count(), listed);
  EXPECT_EQ(combo.currentIndex(), combo.count() - 1);
  // Letter case counts: another case is another name.
  const QString otherCase = last.toUpper() == last ? last.toLower() : last.toUpper();
  combo.fillFonts(otherCase);
  EXPECT_EQ(combo.currentIndex(), 0);
  EXPECT_EQ(combo.currentText(), otherCase);
}

} // namespace
