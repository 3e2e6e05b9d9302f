#include "viewer/CEntityColourDlg.h"
#include "viewer/ColorIndexValues.h"
#include "viewer/CPrintSettingsDlg.h"
#include "viewer/CQuovelApp.h"
#include "viewer/SettingsFile.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <clocale>
#include <vector>

// The print settings dialog and its pen width page driven through their widgets.

namespace {

class PrintSettingsDlgTest : public ::testing::Test
{
protected:
  PrintSettingsDlgTest()
  {
    setMessageBoxHook([this](const QString& text) { m_messages.push_back(text); });
  }
  ~PrintSettingsDlgTest() override { setMessageBoxHook({}); }

  template <class Widget> static Widget* child(QWidget& dialog, int id)
  {
    return dialog.findChild<Widget*>(QString::number(id));
  }

  ViewerSettings m_settings;
  ColorIndexValues m_widths;
  std::vector<QString> m_messages;
};

TEST_F(PrintSettingsDlgTest, TheScaleEquationGivesDrawingUnitsPerMillimetre)
{
  const struct
  {
    int units;
    const char* plotted;
    const char* drawingUnits;
    double scale;
  } cases[] = {{1, "1", "100", 100.0}, {0, "1", "2540", 100.0}, {1, "2", "1", 0.5}, {0, "0.5", "25.4", 2.0}};
  for (const auto& c : cases) {
    m_settings.printMillimetres = c.units;
    m_settings.printFitToPaper = 0;
    CPrintSettingsDlg dialog(m_settings, &m_widths);
    dialog.show();
    child<QLineEdit>(dialog, 1006)->setText(QString::fromLatin1(c.plotted));
    child<QLineEdit>(dialog, 1007)->setText(QString::fromLatin1(c.drawingUnits));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(dialog.printScale, c.scale) << c.plotted << " = " << c.drawingUnits;
    dialog.applyTo(m_settings);
    EXPECT_DOUBLE_EQ(m_settings.printScale, c.scale);
  }
  // A scale of 100 in inches seeds 2540 drawing units for one inch.
  m_settings.printScale = 100;
  m_settings.printMillimetres = 0;
  CPrintSettingsDlg seeded(m_settings, &m_widths);
  seeded.show();
  EXPECT_EQ(child<QLineEdit>(seeded, 1007)->text(), QStringLiteral("2540"));
  EXPECT_EQ(child<QLineEdit>(seeded, 1006)->text(), QStringLiteral("1"));
  EXPECT_EQ(child<QLabel>(seeded, 1082)->text(), QStringLiteral("Plotted Inches"));
}

TEST_F(PrintSettingsDlgTest, FitDisablesTheScaleAndOnlyAWindowAreaOffersItsPick)
{
  m_settings.printFitToPaper = 1;
  m_settings.printArea = 1;
  CPrintSettingsDlg dialog(m_settings, &m_widths);
  dialog.show();
  ASSERT_EQ(child<QTabWidget>(dialog, 1000)->count(), 2);
  const int scaleControls[] = {1006, 1007, 1080, 1081};
  for (const int id : scaleControls)
    EXPECT_FALSE(child<QWidget>(dialog, id)->isEnabled()) << id;
  EXPECT_FALSE(child<QPushButton>(dialog, 1060)->isEnabled());
  child<QCheckBox>(dialog, 1008)->click();
  child<QRadioButton>(dialog, 1055)->click();
  for (const int id : scaleControls)
    EXPECT_TRUE(child<QWidget>(dialog, id)->isEnabled()) << id;
  EXPECT_TRUE(child<QPushButton>(dialog, 1060)->isEnabled());
  // Select print area closes the dialog as OK does.
  child<QPushButton>(dialog, 1060)->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.pickAreaRequested, 1);
  EXPECT_EQ(dialog.printArea, 2);
  EXPECT_EQ(dialog.fitToPaper, 0);
}

TEST_F(PrintSettingsDlgTest, PlottedLengthsAndDrawingUnitsNotAboveZeroAreRefused)
{
  const char* const refused[][2] = {{"0", "1"}, {"-1", "1"}, {"1", "0"}, {"x", "1"}, {"1e-300", "1e300"}};
  for (const auto& values : refused) {
    CPrintSettingsDlg dialog(m_settings, &m_widths);
    dialog.show();
    child<QLineEdit>(dialog, 1006)->setText(QString::fromLatin1(values[0]));
    child<QLineEdit>(dialog, 1007)->setText(QString::fromLatin1(values[1]));
    m_messages.clear();
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted) << values[0] << " " << values[1];
    EXPECT_EQ(m_messages.size(), 1u);
  }
}

TEST_F(PrintSettingsDlgTest, ThePenPageStoresTheWidthsChosenInTheCLocale)
{
  // The process locale writes decimal commas; the widths are read with points all the same.
  const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  ASSERT_TRUE(previous);
  m_widths.setUseDefault(true);
  CEntityColourDlg page;
  page.setPenWidths(&m_widths);
  page.show();
  QTreeWidget* list = child<QTreeWidget>(page, 201);
  EXPECT_TRUE(child<QCheckBox>(page, 205)->isChecked());
  EXPECT_FALSE(list->isEnabled());
  child<QCheckBox>(page, 205)->click();
  EXPECT_TRUE(list->isEnabled());
  ASSERT_EQ(list->topLevelItemCount(), 256);
  EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("0.40"));
  EXPECT_EQ(list->topLevelItem(8)->text(0), QStringLiteral("8"));

  list->setCurrentItem(list->topLevelItem(1));
  QComboBox* box = child<QComboBox>(page, 202);
  EXPECT_EQ(box->currentText(), QStringLiteral("0.40"));
  box->setCurrentIndex(box->findText(QStringLiteral("0.50")));
  child<QPushButton>(page, 204)->click();
  EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("0.50"));
  // A width not among the box's leaves the box without a selection.
  list->topLevelItem(2)->setText(1, QStringLiteral("0.41"));
  list->setCurrentItem(list->topLevelItem(2));
  EXPECT_EQ(box->currentIndex(), -1);
  page.accept();
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(m_widths.value(1), 0.5);
  EXPECT_EQ(m_widths.value(2), 0.41);
  EXPECT_EQ(m_widths.value(3), 0.4);
  EXPECT_FALSE(m_widths.useDefault());
}

} // namespace
