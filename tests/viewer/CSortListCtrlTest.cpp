#include "viewer/CSortListCtrl.h"

#include "TempFolder.h"
#include "platform/QvSettingsStore.h"
#include "viewer/RegistrySettings.h"

#include <gtest/gtest.h>

#include <QtEndian>

namespace {

class CSortListCtrlTest : public ::testing::Test
{
protected:
  CSortListCtrlTest() { setSettingsFolders(m_user.path(), m_machine.path()); }
  ~CSortListCtrlTest() override { setSettingsFolders({}, {}); }

  QStringList column(const CSortListCtrl& list, int column) const
  {
    QStringList texts;
    for (int row = 0; row < list.rowCount(); ++row)
      texts.append(list.itemText(row, column));
    return texts;
  }

  TempFolder m_user;
  TempFolder m_machine;
};

QByteArray stateOf(std::initializer_list<qint32> values)
{
  QByteArray bytes;
  for (const qint32 value : values) {
    const qint32 little = qToLittleEndian(value);
    bytes.append(reinterpret_cast<const char*>(&little), sizeof little);
  }
  return bytes;
}

TEST(CSortListCtrlCompare, ChoosesTheComparisonByTheFirstText)
{
  const struct
  {
    const char* first;
    const char* second;
    int order;
  } cases[] = {
      {"9", "10", -1}, // numbers, not strings
      {"10", "9", 1},
      {"007", "7", 0},
      {"", "3", -1}, // empty counts as digits, reading 0
      {"99999999999999999999", "1", 1}, // longer than any integer type
      {"9a", "10", 1}, // 9a is no number: strings
      {"10", "9a", 1}, // 10 is: 10 against the 9 that 9a starts with
      {"31/12/2005", "01/01/2006", -1}, // dates by year, month, day
      {"01/02/2006", "31/01/2006", 1},
      {"15/06/2006", "15/06/2006", 0},
      {"01/01/06", "02/01/05", -1}, // a two-digit year is a string
      {"31/12/2005", "01", 1}, // a short second text reads as a date of zeros
  };
  for (const auto& c : cases)
    EXPECT_EQ(CSortListCtrl::compareTexts(QString::fromLatin1(c.first), QString::fromLatin1(c.second)), c.order)
        << c.first << " against " << c.second;
}

TEST_F(CSortListCtrlTest, HeadingsMakeOneColumnPerPairWithAComma)
{
  const struct
  {
    const char* headings;
    int columns;
    bool result;
  } cases[] = {
      {"Name,200;Size(KB),150;Modified,150", 3, true},
      {"Name,200", 1, true},
      {"Name", 0, true},
      {"Name,200;Size", 1, true},
  };
  for (const auto& c : cases) {
    CSortListCtrl list(1);
    EXPECT_EQ(list.setHeadings(QString::fromLatin1(c.headings)), c.result) << c.headings;
    EXPECT_EQ(list.columnCount(), c.columns) << c.headings;
  }
  CSortListCtrl list(1);
  list.setHeadings(QStringLiteral("Name,200;Size(KB),150"));
  EXPECT_EQ(list.header()->sectionSize(1), 150);
  EXPECT_EQ(list.headerItem()->text(1), QStringLiteral("Size(KB)"));
}

TEST_F(CSortListCtrlTest, HeadingClicksSortAscendingThenDescendingThenAscending)
{
  CSortListCtrl list(1);
  list.setHeadings(QStringLiteral("Name,100;Size,100"));
  list.addItem(-1, {QStringLiteral("b"), QStringLiteral("10")});
  list.addItem(-1, {QStringLiteral("c"), QStringLiteral("9")});
  list.addItem(-1, {QStringLiteral("a"), QStringLiteral("100")});
  // What a cell shows does not count: the row's copy does.
  list.topLevelItem(0)->setText(1, QStringLiteral("0"));

  list.sortByHeading(0);
  EXPECT_EQ(column(list, 0), QStringList({"a", "b", "c"}));
  list.sortByHeading(1);
  EXPECT_EQ(column(list, 1), QStringList({"9", "10", "100"}));
  EXPECT_TRUE(list.sortHeader().sortAscending());
  list.sortByHeading(1);
  EXPECT_EQ(column(list, 1), QStringList({"100", "10", "9"}));
  EXPECT_FALSE(list.sortHeader().sortAscending());
  EXPECT_EQ(list.sortHeader().sortColumn(), 1);
  list.sortByHeading(1);
  EXPECT_EQ(column(list, 1), QStringList({"9", "10", "100"}));
  EXPECT_TRUE(list.sortAscending());

  // A heading click does the same.
  emit list.header()->sectionClicked(0);
  EXPECT_EQ(column(list, 0), QStringList({"a", "b", "c"}));
  EXPECT_EQ(list.sortColumn(), 0);
  list.deleteAllItems();
  EXPECT_EQ(list.sortColumn(), 0);
}

TEST_F(CSortListCtrlTest, StoredWidthsApplyOnlyForTheSameColumnCount)
{
  {
    CSortListCtrl list(14042);
    list.setHeadings(QStringLiteral("A,240;B,100;C,100"));
    list.header()->resizeSection(0, 77);
    list.saveState();
  }
  EXPECT_EQ(loadListColumnState(14042), stateOf({3, 77, 100, 100}));

  CSortListCtrl same(14042);
  same.setHeadings(QStringLiteral("A,240;B,100;C,100"));
  same.loadState();
  EXPECT_EQ(same.header()->sectionSize(0), 77);

  CSortListCtrl other(14042);
  other.setHeadings(QStringLiteral("A,240;B,100"));
  other.loadState();
  EXPECT_EQ(other.header()->sectionSize(0), 240);

  // Bytes that do not hold the count they claim are ignored as well.
  saveListColumnState(14042, stateOf({3, 50, 60}));
  same.loadState();
  EXPECT_EQ(same.header()->sectionSize(0), 77);
}

} // namespace
