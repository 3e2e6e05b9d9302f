#include "viewer/CMainFrame.h"

#include "viewer/browser/CFileBrowserList.h"
#include "viewer/markups/CPQMarker.h"
#include "viewer/markups/CPQRedLine.h"
#include "DragSupport.h"
#include "ViewerAppTestSupport.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMenu>

#include <utility>
#include <vector>

// The drawing control's right-button menus on example_2000: which menu shows where, and
// what its items do.

namespace {

using Items = std::vector<std::pair<QString, int>>;

// Text and command of every item, separators left out.
Items itemsOf(const QMenu& menu)
{
  Items items;
  for (const QAction* action : menu.actions())
    if (!action->isSeparator())
      items.emplace_back(action->text(), action->data().toInt());
  return items;
}

QAction* actionOf(const QMenu& menu, int command)
{
  for (QAction* action : menu.actions())
    if (!action->isSeparator() && action->data().toInt() == command)
      return action;
  return nullptr;
}

class ContextMenuTest : public ViewerAppTest
{
protected:
  void drag(QPoint from, QPoint to) { dragAcross(control(), from, to); }

  // Where no markup lies.
  static constexpr POINT kEmpty{400, 300};
};

TEST_F(ContextMenuTest, RedLineBeingDrawnOffersOnlyItsEnd)
{
  start(samplePath("example_2000.dwg"));
  ASSERT_NE(control().database(), nullptr);
  ASSERT_TRUE(frame().runCommand(CMainFrame::kRedLine));
  drag(QPoint(60, 50), QPoint(200, 120));
  ASSERT_TRUE(control().drawingRedLine());

  const std::unique_ptr<QMenu> menu = control().contextMenuAt(kEmpty);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->objectName(), "180");
  EXPECT_EQ(itemsOf(*menu), (Items{{QStringLiteral("红线终点"), 32808}}));
  menu->actions().front()->trigger();
  EXPECT_FALSE(control().drawingRedLine());
  EXPECT_EQ(control().contextMenuAt(kEmpty)->objectName(), "211");
}

TEST_F(ContextMenuTest, MarkupMenuLeavesOutPropertiesWhileARedLineIsSelected)
{
  start(samplePath("example_2000.dwg"));
  ASSERT_TRUE(frame().runCommand(CMainFrame::kRectangleMarkup));
  drag(QPoint(60, 50), QPoint(230, 140));
  const auto* note = dynamic_cast<const CPQMarker*>(control().markups().items().back().get());
  ASSERT_NE(note, nullptr);

  // Over the note: delete and properties, and the note is the menu's.
  std::unique_ptr<QMenu> menu = control().contextMenuAt(POINT{140, 95});
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->objectName(), "171");
  EXPECT_EQ(itemsOf(*menu), (Items{{QStringLiteral("删除"), 32805}, {QStringLiteral("特性"), 32802}}));
  EXPECT_EQ(control().contextMarkerId(), note->getEntityId());

  // Anywhere while a red line is selected: delete only, and it deletes the selection.
  ASSERT_TRUE(frame().runCommand(CMainFrame::kRedLine));
  drag(QPoint(300, 200), QPoint(350, 260));
  ASSERT_TRUE(frame().runCommand(CMainFrame::kRedLineEnd));
  CPQEntity& line = *control().markups().items().back();
  ASSERT_NE(dynamic_cast<CPQRedLine*>(&line), nullptr);
  line.setSelected(true);
  menu = control().contextMenuAt(kEmpty);
  EXPECT_EQ(menu->objectName(), "171");
  EXPECT_EQ(control().contextMarkerId(), -1);
  EXPECT_EQ(itemsOf(*menu), (Items{{QStringLiteral("删除"), 32805}}));
  menu->actions().front()->trigger();
  EXPECT_TRUE(line.isDeleted());
  EXPECT_FALSE(note->isDeleted());
}

TEST_F(ContextMenuTest, ViewMenuEnablesAndChecksAsTheFrameDoes)
{
  TempFolder folder;
  const QString first = QString::fromStdString(folder.file("a.dwg"));
  const QString second = QString::fromStdString(folder.file("b.dwg"));
  ASSERT_TRUE(QFile::copy(samplePath("example_2000.dwg"), first));
  ASSERT_TRUE(QFile::copy(samplePath("example_2000.dwg"), second));
  start(first);
  ASSERT_TRUE(frame().runCommand(CMainFrame::kBackToBrowser));
  settle();
  CFileBrowserList& list = view().browserList();
  ASSERT_EQ(list.rowCount(), 2);
  sendMouse(list.viewport(), QEvent::MouseButtonDblClick, list.visualItemRect(list.item(0)).center());
  settle();
  ASSERT_EQ(control().drawingPath(), first);

  std::unique_ptr<QMenu> menu = control().contextMenuAt(kEmpty);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->objectName(), "211");
  const Items expected{{QStringLiteral("移动\tP or R"), 32768},
                       {QStringLiteral("窗口缩放\tW"), 32769},
                       {QStringLiteral("放大\t+"), 32770},
                       {QStringLiteral("缩小\t-"), 32771},
                       {QStringLiteral("全部显示\tA"), 32772},
                       {QStringLiteral("前一个DWG\tPage Up"), 32795},
                       {QStringLiteral("下一个DWG\tPage Down"), 32796},
                       {QStringLiteral("全屏\tF"), 32773}};
  EXPECT_EQ(itemsOf(*menu), expected);
  EXPECT_EQ(menu->actions().size(), expected.size() + 2);
  EXPECT_FALSE(actionOf(*menu, 32795)->isEnabled());
  EXPECT_TRUE(actionOf(*menu, 32796)->isEnabled());
  EXPECT_FALSE(actionOf(*menu, 32773)->isChecked());

  // Its items run the frame's commands.
  const double width = viewWidth();
  actionOf(*menu, 32770)->trigger();
  EXPECT_LT(viewWidth(), width);
  actionOf(*menu, 32796)->trigger();
  settle();
  EXPECT_EQ(control().drawingPath(), second);

  menu = control().contextMenuAt(kEmpty);
  EXPECT_TRUE(actionOf(*menu, 32795)->isEnabled());
  EXPECT_FALSE(actionOf(*menu, 32796)->isEnabled());
  ASSERT_TRUE(frame().runCommand(CMainFrame::kFullScreen));
  settle();
  EXPECT_TRUE(control().contextMenuAt(kEmpty)->actions().back()->isChecked());
}

} // namespace
