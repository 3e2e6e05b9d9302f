#include "viewer/browser/CFolderTreeBar.h"

#include "TempFolder.h"
#include "platform/QvSettingsStore.h"
#include "viewer/browser/CFileBrowserList.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

class CFolderTreeBarTest : public ::testing::Test
{
protected:
  CFolderTreeBarTest() { setSettingsFolders(m_user.path(), m_machine.path()); }
  ~CFolderTreeBarTest() override { setSettingsFolders({}, {}); }

  QString folder(const char* relative) const { return QDir(QString::fromStdString(m_tree.path())).filePath(relative); }

  TempFolder m_user;
  TempFolder m_machine;
  TempFolder m_tree;
};

TEST_F(CFolderTreeBarTest, SelectPathWalksTheComponentsToTheDeepestFolderThere)
{
  for (const char* path : {"Alpha/Beta", "Mixed/case", "Mixed/Case"})
    QDir().mkpath(folder(path));
  m_tree.write("Alpha/Beta/plan.dwg", "x");
  CFolderTreeBar bar;
  CFileBrowserList list;
  list.setMode(CFileBrowserList::kList);
  bar.setBrowserList(&list);
  const struct
  {
    const char* asked;
    const char* selected;
  } cases[] = {
      {"Alpha/Beta", "Alpha/Beta"},
      // Without regard to case where no name matches exactly, and the tail that is gone
      // left out.
      {"alpha/BETA/gone/deeper", "Alpha/Beta"},
      {"Mixed/case", "Mixed/case"},
      {"Mixed/Case/", "Mixed/Case"},
      {"gone", ""},
  };
  for (const auto& entry : cases) {
    const QString expected = *entry.selected ? folder(entry.selected) : QString::fromStdString(m_tree.path());
    EXPECT_EQ(bar.selectPath(folder(entry.asked)), expected) << entry.asked;
    EXPECT_EQ(bar.currentFolder(), expected) << entry.asked;
    EXPECT_EQ(QDir(list.folder()), QDir(expected)) << entry.asked;
  }
  bar.selectPath(folder("alpha/beta"));
  EXPECT_EQ(list.names(), QStringList{"plan.dwg"});
}

TEST_F(CFolderTreeBarTest, TheSelectedFolderIsRememberedForTheNextStart)
{
  EXPECT_EQ(CFolderTreeBar::loadRememberedFolder(), QDir::homePath());
  {
    CFolderTreeBar bar;
    EXPECT_EQ(bar.rememberedFolder(), QDir::homePath());
    bar.selectPath(QString::fromStdString(m_tree.path()));
  }
  EXPECT_EQ(CFolderTreeBar::loadRememberedFolder(), QString::fromStdString(m_tree.path()));
}

} // namespace
