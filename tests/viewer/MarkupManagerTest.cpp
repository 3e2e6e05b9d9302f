#include "viewer/CMainFrame.h"

#include "viewer/CColourPicker.h"
#include "viewer/CMarkupPropertiesDlg.h"
#include "viewer/CToolBarListCtrl.h"
#include "viewer/markups/CPQMarker.h"
#include "viewer/markups/CPQRedLine.h"
#include "DragSupport.h"
#include "ViewerAppTestSupport.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

// The markup manager bar on example_2000: its rows, its buttons and what its commands do
// to the drawing control's markups.

namespace {

class MarkupManagerTest : public ViewerAppTest
{
protected:
  MarkupManagerTest()
  {
    setQuestionHook([this](const QString& text) {
      m_questions.push_back(text);
      return m_answer;
    });
    start(samplePath("example_2000.dwg"));
  }
  ~MarkupManagerTest() override { setQuestionHook({}); }

  void drag(QPoint from, QPoint to) { dragAcross(control(), from, to); }

  CPQMarker* makeRectangle(QPoint from, QPoint to)
  {
    EXPECT_TRUE(frame().runCommand(CMainFrame::kRectangleMarkup));
    drag(from, to);
    control().finishInplaceEdit();
    return dynamic_cast<CPQMarker*>(control().markups().items().back().get());
  }

  CMarkupListCtrl& list() const { return frame().markupManager()->list(); }
  bool buttonsEnabled() const
  {
    const QList<QAction*> actions = frame().markupManager()->toolBar()->actions();
    return std::any_of(actions.begin(), actions.end(),
                       [](const QAction* action) { return !action->isSeparator() && action->isEnabled(); });
  }
  void clickRow(int row)
  {
    clickAt(list().viewport(), list().visualItemRect(list().topLevelItem(row)).center());
    settle();
  }

  std::vector<QString> m_questions;
  bool m_answer = false;
};

TEST_F(MarkupManagerTest, ListsNotesButNotRedLinesAndWaitsForARowClick)
{
  CPQMarker* note = makeRectangle(QPoint(60, 50), QPoint(230, 140));
  ASSERT_NE(note, nullptr);
  note->title = "Door";
  note->author = "Ann";
  ASSERT_TRUE(frame().runCommand(CMainFrame::kRedLine));
  drag(QPoint(300, 200), QPoint(350, 260));
  ASSERT_TRUE(frame().runCommand(CMainFrame::kRedLineEnd));

  EXPECT_TRUE(frame().markupManagerBar()->isHidden());
  ASSERT_TRUE(frame().runCommand(CMainFrame::kMarkupManager));
  EXPECT_FALSE(frame().markupManagerBar()->isHidden());
  EXPECT_TRUE(frame().commandAction(CMainFrame::kMarkupManager)->isChecked());
  ASSERT_EQ(list().topLevelItemCount(), 1);
  const QTreeWidgetItem* row = list().topLevelItem(0);
  EXPECT_EQ(row->text(0), "Door");
  EXPECT_EQ(row->text(1), control().layoutName());
  EXPECT_EQ(row->text(2), "Ann");
  EXPECT_FALSE(buttonsEnabled());

  clickRow(0);
  EXPECT_TRUE(buttonsEnabled());
  EXPECT_EQ(list().currentMarkupId(), note->getEntityId());
  EXPECT_EQ(frame().refreshMarkupList(), 1);
  EXPECT_FALSE(buttonsEnabled());

  // Another drawing refills it; its markups were dropped unsaved.
  ASSERT_EQ(control().OpenDwg(samplePath("example_2000.dwg")), 1);
  EXPECT_EQ(list().topLevelItemCount(), 0);
  EXPECT_FALSE(buttonsEnabled());

  ASSERT_TRUE(frame().runCommand(CMainFrame::kMarkupManager));
  EXPECT_TRUE(frame().markupManagerBar()->isHidden());
  EXPECT_FALSE(frame().commandAction(CMainFrame::kMarkupManager)->isChecked());
}

TEST_F(MarkupManagerTest, DeleteAsksFirstAndNoKeepsRowAndMarkup)
{
  CPQMarker* note = makeRectangle(QPoint(60, 50), QPoint(230, 140));
  ASSERT_NE(note, nullptr);
  ASSERT_TRUE(frame().runCommand(CMainFrame::kMarkupManager));
  clickRow(0);
  QAction* remove = frame().markupManager()->buttonAction(CToolBarListCtrl::kDelete);
  ASSERT_NE(remove, nullptr);

  remove->trigger();
  EXPECT_EQ(m_questions, std::vector<QString>{QStringLiteral("删除标记？")});
  EXPECT_EQ(list().topLevelItemCount(), 1);
  EXPECT_FALSE(note->isDeleted());

  m_answer = true;
  remove->trigger();
  EXPECT_EQ(list().topLevelItemCount(), 0);
  EXPECT_TRUE(note->isDeleted());
  EXPECT_EQ(list().currentRow(), -1);
}

TEST_F(MarkupManagerTest, RowMenuOnlyOverARow)
{
  ASSERT_NE(makeRectangle(QPoint(60, 50), QPoint(230, 140)), nullptr);
  ASSERT_TRUE(frame().runCommand(CMainFrame::kMarkupManager));
  const QRect first = list().visualItemRect(list().topLevelItem(0));
  const std::unique_ptr<QMenu> menu = list().rowMenuAt(first.center());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->objectName(), "206");
  EXPECT_EQ(menu->actions().size(), 3);
  const int id = list().currentMarkupId();
  EXPECT_GE(id, 0);
  EXPECT_EQ(list().rowMenuAt(first.center() + QPoint(0, 5 * first.height())), nullptr);
  EXPECT_EQ(list().currentMarkupId(), id);
}

TEST_F(MarkupManagerTest, GoToZoomsTheBoxGrownByItsSizeOnEachSide)
{
  CPQMarker* note = makeRectangle(QPoint(60, 50), QPoint(230, 140));
  ASSERT_NE(note, nullptr);
  const struct
  {
    int width;
    int height;
    bool zooms;
  } cases[] = {{10, 6, true}, {1, 1, false}};
  for (const auto& c : cases) {
    note->initFromWindowRect(100, 100, 100 + c.width, 100 + c.height);
    POINT low{};
    POINT high{};
    note->getScreenBox(low, high);
    // The box goes through drawing units and back: a pixel may be lost or gained.
    const int width = high.x - low.x;
    const int height = low.y - high.y;
    ASSERT_NEAR(width, c.width, 1);
    ASSERT_NEAR(height, c.height, 1);
    const POINT before = low;
    control().goToMarkup(note->getEntityId(), QString());
    note->getScreenBox(low, high);
    // The window three times the box (30 by 18 for 10 by 6) fills the control.
    const double scale =
        c.zooms ? std::min(control().width() / (3.0 * width), control().height() / (3.0 * height)) : 1.0;
    EXPECT_NEAR(high.x - low.x, width * scale, 2) << c.width;
    EXPECT_NEAR(low.y - high.y, height * scale, 2) << c.width;
    if (c.zooms) {
      EXPECT_NEAR((low.x + high.x) / 2.0, control().width() / 2.0, 2);
    } else {
      EXPECT_EQ(low.x, before.x);
      EXPECT_EQ(low.y, before.y);
    }
  }
}

TEST_F(MarkupManagerTest, PropertiesChangeTheNotesPixelsItsFileAndTheSettingsKeptAtClose)
{
  CPQMarker* note = makeRectangle(QPoint(60, 50), QPoint(230, 140));
  ASSERT_NE(note, nullptr);
  const COLORREF green = RGB(0, 201, 0);
  const auto greenPixels = [this] {
    settle();
    const QImage image = control().grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        count += (image.pixel(x, y) & 0xFFFFFF) == 0x00C900;
    return count;
  };
  ASSERT_EQ(greenPixels(), 0);

  QTimer::singleShot(0, [green] {
    auto* dialog = dynamic_cast<CMarkupPropertiesDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<CColourPicker*>(QStringLiteral("1021"))->SetColour(green);
    dialog->findChild<QCheckBox*>(QStringLiteral("1045"))->setChecked(true);
    dialog->accept();
  });
  control().editMarkupProperties(note->getEntityId());
  EXPECT_EQ(note->lineColor, green);
  EXPECT_GT(greenPixels(), 0);

  const std::string markupFile = m_user.file("plan.mrk");
  ASSERT_TRUE(control().saveMarkupsTo(QString::fromStdString(markupFile)));
  ASSERT_TRUE(control().openMarkupsFrom(QString::fromStdString(markupFile)));
  // The file's markups join the list.
  ASSERT_EQ(control().markups().items().size(), 2u);
  const auto* reloaded = dynamic_cast<const CPQMarker*>(control().markups().items().back().get());
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(reloaded->lineColor, green);

  // Closing the program writes the new default for boxes into the settings file.
  m_app.reset();
  ViewerSettings read{0};
  ColorIndexValues penWidths;
  readSettingsFile(settingsFilePath(), read, penWidths);
  EXPECT_EQ(read.markup.outlineColor, green);
  EXPECT_NE(read.textMarkup.outlineColor, green);
}

TEST_F(MarkupManagerTest, OkInANotesPropertiesLeavesTheMarkupsToSaveCancelDoesNot)
{
  CPQMarker* box = makeRectangle(QPoint(60, 50), QPoint(230, 140));
  ASSERT_TRUE(frame().runCommand(CMainFrame::kTextBoxMarkup));
  clickAt(&control(), QPoint(60, 200));
  control().finishInplaceEdit();
  auto* text = dynamic_cast<CPQMarker*>(control().markups().items().back().get());
  ASSERT_NE(box, nullptr);
  ASSERT_NE(text, box);
  for (CPQMarker* note : {box, text}) {
    for (const bool ok : {false, true}) {
      SCOPED_TRACE(testing::Message() << note->isTextMark << (ok ? " OK" : " Cancel"));
      control().markups().setChanged(false);
      ModalAnswers answers([ok](QDialog& dialog) {
        ASSERT_NE(dynamic_cast<CMarkupPropertiesDlg*>(&dialog), nullptr);
        if (ok)
          dialog.accept();
        else
          dialog.reject();
      });
      control().editMarkupProperties(note->getEntityId());
      EXPECT_EQ(answers.seen.size(), 1u);
      EXPECT_EQ(control().markups().changed(), ok);
    }
  }
}

// OK in the properties asked for from the manager gives the current row its title and
// author anew: the row stays selected and the buttons stay on.
TEST_F(MarkupManagerTest, PropertiesFromTheListUpdateTheCurrentRowInPlace)
{
  makeRectangle(QPoint(60, 50), QPoint(230, 140));
  CPQMarker* second = makeRectangle(QPoint(260, 50), QPoint(400, 140));
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(frame().runCommand(CMainFrame::kMarkupManager));
  ASSERT_EQ(list().topLevelItemCount(), 2);
  clickRow(1);
  ASSERT_EQ(list().currentMarkupId(), second->getEntityId());
  ASSERT_TRUE(buttonsEnabled());
  {
    ModalAnswers answers([](QDialog& dialog) {
      auto* properties = dynamic_cast<CMarkupPropertiesDlg*>(&dialog);
      ASSERT_NE(properties, nullptr);
      properties->findChild<QLineEdit*>(QStringLiteral("1013"))->setText(QStringLiteral("Door"));
      properties->findChild<QLineEdit*>(QStringLiteral("1014"))->setText(QStringLiteral("Ann"));
      dialog.accept();
    });
    list().editProperties();
    EXPECT_EQ(answers.seen.size(), 1u);
  }
  EXPECT_EQ(second->title, "Door");
  EXPECT_EQ(second->author, "Ann");
  const QTreeWidgetItem* row = list().topLevelItem(1);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->text(0), "Door");
  EXPECT_EQ(row->text(2), "Ann");
  EXPECT_TRUE(row->isSelected());
  EXPECT_TRUE(buttonsEnabled());
}

TEST_F(MarkupManagerTest, GoToSwitchesLayoutByNameAndZoomsToThreeTimesTheBox)
{
  CPQMarker* note = makeRectangle(QPoint(60, 50), QPoint(230, 140));
  ASSERT_NE(note, nullptr);
  const QString model = control().layoutName();

  POINT low{};
  POINT high{};
  note->getScreenBox(low, high);
  const double width = high.x - low.x;
  const double height = low.y - high.y;
  ASSERT_GT(width, 10);
  ASSERT_GT(height, 10);

  // A name differing only in case is the current layout: no switch. The box is zoomed
  // as a window three times its size, centred.
  control().goToMarkup(note->getEntityId(), model.toUpper());
  EXPECT_EQ(control().layoutName(), model);
  note->getScreenBox(low, high);
  const double scale = std::min(control().width() / (3 * width), control().height() / (3 * height));
  EXPECT_NEAR(high.x - low.x, width * scale, 3);
  EXPECT_NEAR(low.y - high.y, height * scale, 3);
  EXPECT_NEAR((low.x + high.x) / 2.0, control().width() / 2.0, 3);
  EXPECT_NEAR((low.y + high.y) / 2.0, control().height() / 2.0, 3);

  note->setLayoutName(QStringLiteral("Layout1"));
  control().goToMarkup(note->getEntityId(), QStringLiteral("Layout1"));
  EXPECT_EQ(control().layoutName(), "Layout1");
}

} // namespace
