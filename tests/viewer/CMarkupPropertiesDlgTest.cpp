#include "viewer/CMarkupPropertiesDlg.h"

#include "WidgetTestSupport.h"
#include "viewer/CColourPicker.h"
#include "viewer/CQuovelApp.h"
#include "viewer/SettingsFile.h"
#include "viewer/markups/CPQMarkerRect.h"
#include "viewer/markups/CPQMarkerText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

class MarkupPropertiesDlgTest : public ::testing::Test
{
protected:
  MarkupPropertiesDlgTest()
  {
    setMessageBoxHook([this](const QString& text) { messages.push_back(text); });
  }
  ~MarkupPropertiesDlgTest() override { setMessageBoxHook({}); }

  // Runs the dialog for the note, doing `act` on it while it is shown.
  bool runFor(CPQMarker& note, const std::function<void(CMarkupPropertiesDlg&)>& act)
  {
    QTimer::singleShot(0, [&] {
      auto* dialog = dynamic_cast<CMarkupPropertiesDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      act(*dialog);
      if (dialog->isVisible())
        dialog->reject();
    });
    return editMarkupProperties(note, settings, nullptr);
  }

  template <class Control> static Control* control(QWidget& dialog, int id)
  {
    return dialog.findChild<Control*>(QString::number(id));
  }

  ViewerSettings settings{0x123456};
  QStringList messages;
};

TEST_F(MarkupPropertiesDlgTest, MarkerTypeSelectsItsEntryAndComesBack)
{
  const struct
  {
    unsigned type;
    int entry;
  } cases[] = {{179, 0}, {174, 1}, {175, 2}, {173, 3}, {999, -1}};
  for (const auto& c : cases) {
    CPQMarkerRect note;
    note.bitmapId = c.type;
    int shown = -2;
    EXPECT_TRUE(runFor(note, [&](CMarkupPropertiesDlg& dialog) {
      shown = dialog.markerCombo()->currentIndex();
      dialog.accept();
    }));
    EXPECT_EQ(shown, c.entry) << c.type;
    EXPECT_EQ(note.bitmapId, c.type);
  }
}

TEST_F(MarkupPropertiesDlgTest, OkTakesTheEditsAndCancelDiscardsThem)
{
  for (const bool ok : {false, true}) {
    CPQMarkerRect note;
    note.title = "old";
    note.content = "one\r\ntwo";
    note.textHeightPixels = 15;
    note.lineColor = RGB(1, 2, 3);
    std::string shownContent;
    const bool accepted = runFor(note, [&](CMarkupPropertiesDlg& dialog) {
      shownContent = control<QPlainTextEdit>(dialog, 1012)->toPlainText().toStdString();
      control<QLineEdit>(dialog, 1013)->setText(QStringLiteral("新标题"));
      control<QPlainTextEdit>(dialog, 1012)->setPlainText(QStringLiteral("a\nb"));
      control<QLineEdit>(dialog, 1017)->setText(QStringLiteral("40"));
      control<QComboBox>(dialog, 1018)->setCurrentIndex(3);
      control<CColourPicker>(dialog, 1021)->SetColour(RGB(255, 0, 0));
      ok ? dialog.accept() : dialog.reject();
    });
    EXPECT_EQ(accepted, ok);
    EXPECT_EQ(shownContent, "one\ntwo");
    EXPECT_EQ(note.title, ok ? "新标题" : "old");
    EXPECT_EQ(note.content, ok ? "a\r\nb" : "one\r\ntwo");
    EXPECT_EQ(note.textHeightPixels, ok ? 40 : 15);
    EXPECT_EQ(note.bitmapId, ok ? 173u : 179u);
    EXPECT_EQ(note.lineColor, ok ? RGB(255, 0, 0) : RGB(1, 2, 3));
  }
}

// The box shows the note's own face, installed or not; OK keeps it until the user picks
// another in the box.
TEST_F(MarkupPropertiesDlgTest, OkKeepsTheFaceUnlessAnotherIsPicked)
{
  for (const bool pick : {false, true}) {
    SCOPED_TRACE(pick);
    CPQMarkerRect note;
    note.fontName = "No Such Face Installed";
    QString picked;
    EXPECT_TRUE(runFor(note, [&](CMarkupPropertiesDlg& dialog) {
      auto* box = control<QComboBox>(dialog, 1016);
      ASSERT_GT(box->count(), 1);
      EXPECT_EQ(box->currentText().toStdString(), "No Such Face Installed");
      if (pick) {
        box->setCurrentIndex(box->currentIndex() == 1 ? 0 : 1);
        picked = box->currentText();
      }
      dialog.accept();
    }));
    EXPECT_EQ(note.fontName, pick ? picked.toStdString() : "No Such Face Installed");
  }
}

TEST_F(MarkupPropertiesDlgTest, TextHeightMustBeAWholeNumberTheSettingsFileKeeps)
{
  const struct
  {
    const char* text;
    bool taken;
  } cases[] = {{"1", true},   {"1000", true},  {"0", false},  {"1001", false},
               {"-5", false}, {"12.5", false}, {"abc", false}};
  for (const auto& c : cases) {
    messages.clear();
    CPQMarkerRect note;
    note.textHeightPixels = 15;
    bool stayedOpen = false;
    runFor(note, [&](CMarkupPropertiesDlg& dialog) {
      control<QLineEdit>(dialog, 1017)->setText(QString::fromLatin1(c.text));
      dialog.accept();
      stayedOpen = dialog.isVisible();
      if (stayedOpen)
        EXPECT_EQ(dialog.tabs()->currentIndex(), 1);
    });
    EXPECT_EQ(stayedOpen, !c.taken) << c.text;
    EXPECT_EQ(messages.size(), c.taken ? 0 : 1) << c.text;
    EXPECT_EQ(note.textHeightPixels, c.taken ? QString::fromLatin1(c.text).toInt() : 15) << c.text;
  }
}

TEST_F(MarkupPropertiesDlgTest, EscapeInAPageDoesNotClose)
{
  CPQMarkerRect note;
  std::vector<bool> visible;
  runFor(note, [&](CMarkupPropertiesDlg& dialog) {
    sendKey(control<QLineEdit>(dialog, 1013), Qt::Key_Escape);
    visible.push_back(dialog.isVisible());
    dialog.tabs()->setCurrentIndex(1);
    sendKey(control<QLineEdit>(dialog, 1017), Qt::Key_Escape);
    visible.push_back(dialog.isVisible());
  });
  EXPECT_EQ(visible, (std::vector<bool>{true, true}));
}

TEST_F(MarkupPropertiesDlgTest, SaveAsGlobalSetsTheDefaultsOfTheNotesKind)
{
  const MarkupStyleSettings shapes = settings.markup;
  CPQMarkerText textBox;
  textBox.isTextMark = 1;
  EXPECT_TRUE(runFor(textBox, [&](CMarkupPropertiesDlg& dialog) {
    control<QLineEdit>(dialog, 1017)->setText(QStringLiteral("33"));
    control<CColourPicker>(dialog, 1020)->SetColour(RGB(0, 128, 0));
    control<QCheckBox>(dialog, 1045)->setChecked(true);
    dialog.accept();
  }));
  EXPECT_EQ(settings.textMarkup.textHeight, 33);
  EXPECT_EQ(settings.textMarkup.textColor, RGB(0, 128, 0));
  EXPECT_EQ(settings.markup.textHeight, shapes.textHeight);
  EXPECT_EQ(settings.markup.textColor, shapes.textColor);

  // Without the check box nothing becomes a default.
  CPQMarkerRect rectangle;
  EXPECT_TRUE(runFor(rectangle, [&](CMarkupPropertiesDlg& dialog) {
    control<QLineEdit>(dialog, 1017)->setText(QStringLiteral("44"));
    dialog.accept();
  }));
  EXPECT_EQ(settings.markup.textHeight, shapes.textHeight);
  EXPECT_EQ(settings.textMarkup.textHeight, 33);
}

} // namespace
