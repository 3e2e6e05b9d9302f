#include "viewer/CRenameDlg.h"

#include "viewer/CQuovelApp.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>

#include <vector>

namespace {

TEST(CRenameDlg, NewNameKeepsTheExtensionAndRefusesNamesThatLeaveTheFolder)
{
  const struct
  {
    const char* current;
    const char* typed;
    const char* expected; // empty: refused
  } cases[] = {
      {"plan.dwg", "site", "site.dwg"},
      {"plan.dwg", "  site ", "site .dwg"}, // leading blanks go, trailing ones stay
      {"plan.v2.dwg", "site", "site.dwg"},
      {"plan", "site", "site"},
      {"plan.dwg", "a.b", "a.b.dwg"},
      {"plan.dwg", "site.dwg", "site.dwg"}, // the extension typed is not added twice
      {"plan.dwg", "Site.DWG", "Site.DWG"},
      {"plan.dwg", ".dwg", ".dwg.dwg"},
      {"plan.dxf", "site.dwg", "site.dwg.dxf"},
      {"plan.dwg", "", ""},
      {"plan.dwg", "   ", ""},
      {"plan.dwg", "..", ""},
      {"plan", ".", ""},
      {"plan.dwg", "../site", ""},
      {"plan.dwg", "sub/site", ""},
      {"plan.dwg", "sub\\site", ""},
      {"plan.dwg", "/tmp/site", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CRenameDlg::composeNewName(QString::fromUtf8(c.current), QString::fromUtf8(c.typed)),
              QString::fromUtf8(c.expected))
        << c.current << " <- '" << c.typed << "'";
}

class CRenameDlgTest : public ::testing::Test
{
protected:
  CRenameDlgTest()
  {
    setMessageBoxHook([this](const QString& text) { m_messages.push_back(text); });
    m_dialog.currentNames = {QStringLiteral("/drawings/plan.dwg"), QStringLiteral("/drawings/ roof \\old/note")};
    m_dialog.show();
  }
  ~CRenameDlgTest() override { setMessageBoxHook({}); }

  void select(int row) { m_dialog.list()->topLevelItem(row)->setSelected(true); }
  QString newNameOf(int row) const { return m_dialog.list()->topLevelItem(row)->text(1); }

  CRenameDlg m_dialog;
  std::vector<QString> m_messages;
};

TEST_F(CRenameDlgTest, RowsRenameAndOkHandsBackNamesOnly)
{
  ASSERT_EQ(m_dialog.list()->topLevelItemCount(), 2);
  EXPECT_EQ(newNameOf(0), QStringLiteral("plan.dwg"));
  EXPECT_EQ(newNameOf(1), QStringLiteral("note"));
  EXPECT_EQ(m_dialog.selectedRow(), -1);

  // Nothing selected: the button does nothing.
  m_dialog.newNameEdit()->setText(QStringLiteral("site"));
  m_dialog.renameSelected();
  EXPECT_EQ(newNameOf(0), QStringLiteral("plan.dwg"));

  select(0);
  EXPECT_EQ(m_dialog.newNameEdit()->text(), QStringLiteral("plan"));
  m_dialog.newNameEdit()->setText(QStringLiteral("site"));
  m_dialog.renameSelected();
  EXPECT_EQ(newNameOf(0), QStringLiteral("site.dwg"));

  // A refused name leaves the row and says why.
  m_dialog.newNameEdit()->setText(QStringLiteral("../site"));
  m_dialog.renameSelected();
  EXPECT_EQ(newNameOf(0), QStringLiteral("site.dwg"));
  EXPECT_EQ(m_messages.size(), 1u);

  // A new name without a dot leaves the edit's text.
  m_dialog.list()->clearSelection();
  select(1);
  EXPECT_EQ(m_dialog.selectedRow(), 1);
  EXPECT_EQ(m_dialog.newNameEdit()->text(), QStringLiteral("../site"));

  m_dialog.accept();
  EXPECT_EQ(m_dialog.currentNames, QStringList({"plan.dwg", "note"}));
  EXPECT_EQ(m_dialog.newNames, QStringList({"site.dwg", "note"}));
}

// A single file's row starts selected, so that typing a name and Rename act on it; both
// columns show whole.
TEST(CRenameDlgSingle, TheOnlyRowStartsSelectedAndBothColumnsShow)
{
  CRenameDlg dialog;
  dialog.currentNames = {QStringLiteral("/drawings/Arc.dwg")};
  dialog.show();
  EXPECT_EQ(dialog.selectedRow(), 0);
  EXPECT_EQ(dialog.newNameEdit()->text(), QStringLiteral("Arc"));
  dialog.newNameEdit()->setText(QStringLiteral("Arc renamed.dwg"));
  dialog.renameSelected();
  EXPECT_EQ(dialog.list()->topLevelItem(0)->text(1), QStringLiteral("Arc renamed.dwg"));
  const QHeaderView* header = dialog.list()->header();
  EXPECT_LE(header->sectionViewportPosition(1) + header->fontMetrics().horizontalAdvance(QStringLiteral("New Name")),
            dialog.list()->viewport()->width());
  EXPECT_GE(dialog.list()->viewport()->width(), header->sectionPosition(1) + 300);
}

TEST_F(CRenameDlgTest, CancelLeavesTheCallersNames)
{
  select(0);
  m_dialog.newNameEdit()->setText(QStringLiteral("site"));
  m_dialog.renameSelected();
  m_dialog.reject();
  EXPECT_EQ(m_dialog.currentNames.size(), 2);
  EXPECT_EQ(m_dialog.currentNames[0], QStringLiteral("/drawings/plan.dwg"));
  EXPECT_TRUE(m_dialog.newNames.isEmpty());
}

} // namespace
