#include "viewer/browser/CFileBrowserList.h"

#include "TempFolder.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class CFileBrowserListTest : public ::testing::Test
{
protected:
  CFileBrowserListTest()
  {
    for (const char* name : {"b.DWG", "A.dxf", "c.Dwf", "notes.txt", "d.dwg.bak", "Plan.DXF"})
      m_folder.write(name, "x");
    std::filesystem::create_directories(m_folder.file("folder.dwg"));
    m_list.setOpenHandler([this](const QString& path) { m_opened.push_back(path); });
    m_list.resize(300, 200);
    m_list.showFolder(folder());
  }

  QString folder() const { return QString::fromStdString(m_folder.path()); }
  QString pathOf(const char* name) const { return QDir(folder()).filePath(QString::fromLatin1(name)); }
  std::vector<QString> rows() const
  {
    std::vector<QString> texts;
    for (int row = 0; row < m_list.count(); ++row)
      texts.push_back(m_list.item(row)->text());
    return texts;
  }

  TempFolder m_folder;
  CFileBrowserList m_list;
  std::vector<QString> m_opened;
};

TEST_F(CFileBrowserListTest, ListsTheDrawingsOfTheFolderByExtensionInAnyCase)
{
  const std::vector<QString> expected = {"A.dxf", "b.DWG", "c.Dwf", "Plan.DXF"};
  EXPECT_EQ(rows(), expected);
  EXPECT_EQ(m_list.currentPosition(), -1);
  const struct
  {
    const char* name;
    bool drawing;
  } cases[] = {{"x.dwg", true}, {"X.DXF", true}, {"x.DwF", true}, {"site.dwf.dwg", true},
               {"site.dwf.txt", false}, {"x.dwgx", false}, {"dwg", false}};
  for (const auto& entry : cases)
    EXPECT_EQ(CFileBrowserList::isDrawingName(QString::fromLatin1(entry.name)), entry.drawing) << entry.name;
}

TEST_F(CFileBrowserListTest, StepsThroughTheRowsAndStopsAtBothEnds)
{
  QString path;
  EXPECT_FALSE(m_list.previousDrawingPath(path));
  ASSERT_TRUE(m_list.nextDrawingPath(path));
  EXPECT_EQ(path, pathOf("A.dxf"));
  for (const char* name : {"b.DWG", "c.Dwf", "Plan.DXF"}) {
    ASSERT_TRUE(m_list.nextDrawingPath(path));
    EXPECT_EQ(path, pathOf(name));
  }
  path.clear();
  EXPECT_FALSE(m_list.nextDrawingPath(path));
  EXPECT_TRUE(path.isEmpty());
  EXPECT_EQ(m_list.currentPosition(), 3);
  ASSERT_TRUE(m_list.previousDrawingPath(path));
  EXPECT_EQ(path, pathOf("c.Dwf"));
  EXPECT_EQ(m_list.currentPosition(), 2);

  // The same folder again keeps the position; another one starts afresh.
  m_list.showFolder(QString());
  EXPECT_EQ(m_list.currentPosition(), 2);
  TempFolder other;
  m_list.showFolder(QString::fromStdString(other.path()));
  EXPECT_EQ(m_list.currentPosition(), -1);
  EXPECT_EQ(m_list.rowCount(), 0);
  EXPECT_FALSE(m_list.nextDrawingPath(path));
}

TEST_F(CFileBrowserListTest, DoubleClickOpensTheRowUnderTheMouseOnly)
{
  m_list.show();
  const QRect second = m_list.visualItemRect(m_list.item(1));
  sendMouse(m_list.viewport(), QEvent::MouseButtonDblClick, second.center());
  ASSERT_EQ(m_opened.size(), 1u);
  EXPECT_EQ(m_opened[0], pathOf("b.DWG"));
  EXPECT_EQ(m_list.currentPosition(), 1);

  sendMouse(m_list.viewport(), QEvent::MouseButtonDblClick, QPoint(5, m_list.viewport()->height() - 5));
  EXPECT_EQ(m_opened.size(), 1u);
  EXPECT_EQ(m_list.currentPosition(), 1);
}

}
