#include "viewer/CDimSettingsDlg.h"
#include "viewer/CPQDwgCtrl.h"
#include "viewer/CFontNameCombo.h"
#include "viewer/CQuovelApp.h"
#include "viewer/MeasureState.h"
#include "viewer/SettingsFile.h"
#include "viewer/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

#include <vector>

// The dimension settings dialog driven through its widgets.

namespace {

class DimSettingsDlgTest : public ::testing::Test
{
protected:
  DimSettingsDlgTest()
  {
    setMessageBoxHook([this](const QString& text) { m_messages.push_back(text); });
  }
  ~DimSettingsDlgTest() override { setMessageBoxHook({}); }

  template <class Widget> static Widget* child(QWidget& dialog, int id)
  {
    return dialog.findChild<Widget*>(QString::number(id));
  }
  // Replaces the edit's text by key presses.
  static void typeInto(QLineEdit* edit, const QString& text)
  {
    edit->selectAll();
    for (const QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(edit, &press);
    }
  }
  static void type(QWidget& dialog, int id, const QString& text) { typeInto(child<QLineEdit>(dialog, id), text); }

  DimensionInputSettings m_defaults;
  MeasureState m_measure;
  std::vector<QString> m_messages;
};

TEST_F(DimSettingsDlgTest, TheSettingsFormHasTwoTabsAndSetsTheScale)
{
  CDimSettingsDlg dialog(false, m_defaults, m_measure);
  dialog.show();
  QTabWidget* tabs = child<QTabWidget>(dialog, 1000);
  ASSERT_EQ(tabs->count(), 2);
  QCheckBox* save = child<QCheckBox>(dialog, 1118);
  EXPECT_TRUE(save->isChecked());
  EXPECT_FALSE(save->isEnabled());
  EXPECT_FALSE(child<QLineEdit>(dialog, 1113)->isEnabled());
  EXPECT_EQ(child<QLineEdit>(dialog, 1116)->text(), QStringLiteral("0.5"));
  EXPECT_EQ(child<QComboBox>(dialog, 1123)->currentIndex(), 3);

  tabs->tabBar()->setCurrentIndex(1);
  type(dialog, 1119, QStringLiteral("2"));
  type(dialog, 1120, QStringLiteral("1"));
  QComboBox* unit = child<QComboBox>(dialog, 1122);
  typeInto(unit->lineEdit(), QStringLiteral("furlong"));
  child<QComboBox>(dialog, 1123)->setCurrentIndex(1);
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(m_messages.empty());
  EXPECT_EQ(dialog.scale(), 0.5);
  dialog.applyTo(m_measure);
  EXPECT_EQ(m_measure.scale, 0.5);
  EXPECT_EQ(m_measure.unitText, QStringLiteral("furlong"));
  EXPECT_EQ(m_measure.decimals, 1);
  EXPECT_TRUE(dialog.saveToGlobal);
}

TEST_F(DimSettingsDlgTest, ZeroDrawingUnitsAndTextsThatAreNoNumbersAreRefused)
{
  CDimSettingsDlg dialog(false, m_defaults, m_measure);
  dialog.show();
  type(dialog, 1119, QStringLiteral("0"));
  dialog.accept();
  EXPECT_TRUE(dialog.isVisible());
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_EQ(dialog.scale(), 1.0);

  type(dialog, 1119, QStringLiteral("1"));
  type(dialog, 1116, QStringLiteral("big"));
  dialog.accept();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(m_messages.size(), 2u);
  EXPECT_EQ(dialog.arrowSize, 0.5);
}

// Sizes outside the ranges the settings and markup files keep are refused with a message.
TEST_F(DimSettingsDlgTest, SizesOutsideTheirRangesAreRefused)
{
  const struct
  {
    int edit;
    const char* text;
    bool taken;
  } cases[] = {
      {1116, "-1", false}, {1116, "0", false},    {1116, "2e6", false},   {1116, "0.000001", true},
      {1117, "0", true},   {1117, "-0.5", false}, {1114, "1e300", false}, {1114, "1000000", true},
  };
  for (const auto& c : cases) {
    CDimSettingsDlg dialog(true, m_defaults, m_measure);
    dialog.show();
    type(dialog, c.edit, QString::fromLatin1(c.text));
    m_messages.clear();
    dialog.accept();
    EXPECT_EQ(dialog.result() == QDialog::Accepted, c.taken) << c.edit << " " << c.text;
    EXPECT_EQ(m_messages.size(), c.taken ? 0u : 1u) << c.edit << " " << c.text;
  }
}

TEST_F(DimSettingsDlgTest, TheSingleFormNeverShowsTheScalePage)
{
  CDimSettingsDlg dialog(true, m_defaults, m_measure);
  dialog.textContent = QStringLiteral("12.000");
  dialog.fontName = QStringLiteral("No Such Face 12");
  dialog.show();
  QTabWidget* tabs = child<QTabWidget>(dialog, 1000);
  EXPECT_EQ(tabs->count(), 1);
  clickAt(tabs->tabBar(), tabs->tabBar()->tabRect(0).center() + QPoint(200, 0));
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(dialog.findChild<QWidget*>(QStringLiteral("237")), nullptr);
  EXPECT_TRUE(child<QLineEdit>(dialog, 1113)->isEnabled());
  EXPECT_TRUE(child<QCheckBox>(dialog, 1118)->isEnabled());
  // A face that is not installed shows as itself.
  CFontNameCombo* font = child<CFontNameCombo>(dialog, 1016);
  ASSERT_GT(font->count(), 0);
  EXPECT_EQ(font->currentText(), QStringLiteral("No Such Face 12"));
  type(dialog, 1114, QStringLiteral("2.5"));
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.textHeight, 2.5);
  EXPECT_EQ(dialog.textContent, QStringLiteral("12.000"));
  EXPECT_FALSE(dialog.saveToGlobal);
}

// A face that is not installed shows as itself; OK keeps the face unless the user picked
// another, in both forms.
TEST_F(DimSettingsDlgTest, OkKeepsAFaceThatIsNotInstalledUnlessAnotherIsPicked)
{
  for (const bool single : {false, true})
    for (const bool pick : {false, true}) {
      SCOPED_TRACE(testing::Message() << "single " << single << ", pick " << pick);
      CDimSettingsDlg dialog(single, m_defaults, m_measure);
      dialog.fontName = QStringLiteral("No Such Face 12");
      dialog.show();
      CFontNameCombo* font = child<CFontNameCombo>(dialog, 1016);
      ASSERT_GT(font->count(), 1);
      if (pick)
        font->setCurrentIndex(1);
      const QString picked = font->itemText(1);
      dialog.accept();
      ASSERT_EQ(dialog.result(), QDialog::Accepted);
      EXPECT_EQ(dialog.fontName, pick ? picked : QStringLiteral("No Such Face 12"));
    }
}

TEST_F(DimSettingsDlgTest, TheControlsCommandTakesTheDefaultsAndTheScale)
{
  CPQDwgCtrl control;
  QTimer::singleShot(0, [] {
    auto* dialog = dynamic_cast<CDimSettingsDlg*>(QApplication::activeModalWidget());
    if (!dialog)
      return;
    type(*dialog, 1119, QStringLiteral("4"));
    type(*dialog, 1117, QStringLiteral("0.75"));
    dialog->accept();
  });
  control.editDimensionSettings();
  EXPECT_EQ(control.measureState().scale, 0.25);
  EXPECT_EQ(control.settings().dimension.extend, 0.75);
  EXPECT_EQ(control.settings().dimension.arrowSize, 0.5);
}

// A click given to the dialog's window, which finds the widget under it as the window
// system's clicks are found; each field takes the focus from it and then the keys typed.
TEST_F(DimSettingsDlgTest, EveryFieldTakesAClick)
{
  const auto clickWindow = [](QWidget& window, QPoint at) {
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, QPointF(at), QPointF(window.mapToGlobal(at)), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QCoreApplication::sendEvent(window.windowHandle(), &event);
    }
  };
  for (const bool single : {true, false}) {
    SCOPED_TRACE(single);
    CDimSettingsDlg dialog(single, m_defaults, m_measure);
    dialog.show();
    dialog.activateWindow();
    runPostedEvents();
    for (const int id : {1113, 1116, 1117, 1114}) {
      SCOPED_TRACE(id);
      QLineEdit* edit = child<QLineEdit>(dialog, id);
      if (!edit->isEnabled())
        continue;
      clickWindow(dialog, edit->mapTo(&dialog, edit->rect().center()));
      ASSERT_EQ(dialog.focusWidget(), edit)
          << (dialog.focusWidget() ? dialog.focusWidget()->objectName().toStdString() : "none");
      edit->selectAll();
      typeText(dialog.focusWidget(), QStringLiteral("7"));
      EXPECT_EQ(edit->text(), QStringLiteral("7"));
    }
  }
}

// Escape in a field of a page is swallowed: the dialog stays open with its edits, which
// Cancel alone discards.
TEST_F(DimSettingsDlgTest, EscapeInAPageKeepsTheDialogOpen)
{
  for (const bool single : {true, false}) {
    SCOPED_TRACE(single);
    CDimSettingsDlg dialog(single, m_defaults, m_measure);
    dialog.show();
    dialog.activateWindow();
    runPostedEvents();
    QLineEdit* height = child<QLineEdit>(dialog, 1114);
    height->setFocus();
    type(dialog, 1114, QStringLiteral("9"));
    sendKey(height, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(height->text(), QStringLiteral("9"));
    if (!single) {
      QLineEdit* units = child<QLineEdit>(dialog, 1119);
      units->setFocus();
      sendKey(units, Qt::Key_Escape);
      EXPECT_TRUE(dialog.isVisible());
    }
    dialog.reject();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.textHeight, m_defaults.textHeight);
  }
}

} // namespace
