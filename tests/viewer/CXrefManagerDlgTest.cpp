#include "viewer/CXrefManagerDlg.h"

#include "ViewerAppTestSupport.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbXrefLoading.h"
#include "viewer/QtStrings.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

// The manager on an R12 DXF with two inserted references: LINEREF to a sample drawing
// and MISSING to a file that is not there.
class CXrefManagerDlgTest : public ViewerAppTest
{
protected:
  CXrefManagerDlgTest()
  {
    start(writeHost("host.dxf", {{"LINEREF", m_linePath}, {"MISSING", m_missingPath}}));
  }

  // A drawing that inserts an external reference of each name and path.
  QString writeHost(const char* file, std::initializer_list<std::pair<const char*, QString>> references) const
  {
    std::string text = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n";
    for (const auto& [name, path] : references)
      text += std::string("0\nBLOCK\n8\n0\n2\n") + name + "\n70\n4\n10\n0\n20\n0\n30\n0\n3\n" + name + "\n1\n" +
              path.toStdString() + "\n0\nENDBLK\n8\n0\n";
    text += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (const auto& reference : references)
      text += std::string("0\nINSERT\n8\n0\n2\n") + reference.first + "\n10\n0\n20\n0\n30\n0\n";
    text += "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n5\n21\n5\n31\n0\n0\nENDSEC\n0\nEOF\n";
    return QString::fromStdString(m_files.write(file, text));
  }

  int rowOf(const CXrefManagerDlg& dialog, const char* name) const
  {
    for (int row = 0; row < dialog.list()->topLevelItemCount(); ++row)
      if (dialog.list()->topLevelItem(row)->text(0) == QLatin1String(name))
        return row;
    return -1;
  }
  static QString cell(const CXrefManagerDlg& dialog, int row, int column)
  {
    return dialog.list()->topLevelItem(row)->text(column);
  }
  static void click(CXrefManagerDlg& dialog, int row)
  {
    dialog.list()->clearSelection();
    dialog.list()->topLevelItem(row)->setSelected(true);
  }
  static bool enabled(const CXrefManagerDlg& dialog, int id) { return dialog.button(id)->isEnabled(); }
  QvDbObjectId blockId(const char* name) const
  {
    const QvSmartPtr<QvDbSymbolTable> blocks(control().database()->blockTableId().openObjectOrThrow(kForRead));
    return blocks->getAt(QvString::fromUtf8(name));
  }

  TempFolder m_files;
  const QString m_linePath = samplePath("2000/Line.dwg");
  const QString m_missingPath = QString::fromStdString(m_files.file("gone/missing.dwg"));
};

TEST_F(CXrefManagerDlgTest, RowsShowStatesAndTheControlsFollowTheClickedRow)
{
  CXrefManagerDlg dialog(&control());
  ASSERT_EQ(dialog.list()->topLevelItemCount(), 2);
  const int loaded = rowOf(dialog, "LINEREF");
  const int missing = rowOf(dialog, "MISSING");
  ASSERT_GE(loaded, 0);
  ASSERT_GE(missing, 0);
  EXPECT_EQ(cell(dialog, loaded, 1), QStringLiteral("Loaded"));
  EXPECT_EQ(cell(dialog, missing, 1), QStringLiteral("Not Found"));
  EXPECT_EQ(cell(dialog, loaded, 3), QStringLiteral("Attach"));
  EXPECT_EQ(cell(dialog, loaded, 5), m_linePath);
  EXPECT_EQ(cell(dialog, missing, 5), m_missingPath);
  // The state and type columns hold their longest texts whole.
  for (const auto& [column, text] : {std::pair{1, "Unreferenced"}, std::pair{1, "Not Found"}, std::pair{3, "Overlay"}})
    EXPECT_GT(dialog.list()->header()->sectionSize(column), dialog.list()->fontMetrics().horizontalAdvance(text))
        << text;
  for (const int id : {CXrefManagerDlg::kUnloadId, CXrefManagerDlg::kReloadId, CXrefManagerDlg::kBrowseId,
                       CXrefManagerDlg::kSavePathId})
    EXPECT_FALSE(enabled(dialog, id)) << id;

  click(dialog, loaded);
  EXPECT_TRUE(enabled(dialog, CXrefManagerDlg::kUnloadId));
  EXPECT_TRUE(enabled(dialog, CXrefManagerDlg::kReloadId));
  EXPECT_FALSE(enabled(dialog, CXrefManagerDlg::kBrowseId));
  EXPECT_FALSE(enabled(dialog, CXrefManagerDlg::kSavePathId));
  EXPECT_EQ(QFileInfo(dialog.pathEdit()->text()).canonicalFilePath(), QFileInfo(m_linePath).canonicalFilePath());

  click(dialog, missing);
  EXPECT_TRUE(enabled(dialog, CXrefManagerDlg::kBrowseId));
  EXPECT_TRUE(enabled(dialog, CXrefManagerDlg::kSavePathId));

  // Unload, then Reload: only the reload list.
  click(dialog, loaded);
  dialog.button(CXrefManagerDlg::kUnloadId)->click();
  EXPECT_EQ(cell(dialog, loaded, 1), QStringLiteral("Unload"));
  dialog.button(CXrefManagerDlg::kReloadId)->click();
  dialog.accept();
  EXPECT_TRUE(dialog.unloadIds().isEmpty());
  ASSERT_EQ(dialog.reloadIds().length(), 1u);
  EXPECT_EQ(dialog.reloadIds()[0], blockId("LINEREF"));
}

TEST_F(CXrefManagerDlgTest, UnloadedReferencesCannotBeUnloadedAgain)
{
  QvArray<QvDbObjectId> ids;
  ids.append(blockId("LINEREF"));
  unloadXrefBlocks(ids);
  CXrefManagerDlg dialog(&control());
  const int row = rowOf(dialog, "LINEREF");
  ASSERT_GE(row, 0);
  EXPECT_EQ(cell(dialog, row, 1), QStringLiteral("Unloaded"));
  click(dialog, row);
  EXPECT_FALSE(enabled(dialog, CXrefManagerDlg::kUnloadId));
  EXPECT_TRUE(enabled(dialog, CXrefManagerDlg::kReloadId));
}

TEST_F(CXrefManagerDlgTest, SavingAPathStoresItAtOnceAndMarksTheRowLoaded)
{
  CXrefManagerDlg dialog(&control());
  dialog.setFileChooser([this] { return m_linePath; });
  const int row = rowOf(dialog, "MISSING");
  click(dialog, row);
  EXPECT_TRUE(dialog.pathEdit()->text().isEmpty());
  dialog.button(CXrefManagerDlg::kBrowseId)->click();
  EXPECT_EQ(dialog.pathEdit()->text(), m_linePath);
  dialog.button(CXrefManagerDlg::kSavePathId)->click();
  EXPECT_EQ(cell(dialog, row, 1), QStringLiteral("Loaded"));
  EXPECT_EQ(cell(dialog, row, 5), m_linePath);
  const QvSmartPtr<QvDbBlockTableRecord> block(blockId("MISSING").openObjectOrThrow(kForRead));
  EXPECT_EQ(toQString(block->xrefPathName()), m_linePath);
  dialog.reject();
}

TEST_F(CXrefManagerDlgTest, AnOpenNamesEveryReferenceWhoseFileIsNotFoundInOneMessage)
{
  const auto line = [](const QString& path) { return QStringLiteral("外部引用图 %1 没找到").arg(path); };
  // The fixture's drawing: its one missing reference; the one found is not named.
  EXPECT_EQ(m_messages, std::vector<QString>{line(m_missingPath)});
  m_messages.clear();
  const QString second = QString::fromStdString(m_files.file("gone/second.dwg"));
  ASSERT_TRUE(frame().openFromCommandLine(
      writeHost("two.dxf", {{"MISSING", m_missingPath}, {"LINEREF", m_linePath}, {"SECOND", second}})));
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_EQ(m_messages[0].split(QLatin1Char('\n')), (QStringList{line(m_missingPath), line(second)}));
  EXPECT_NE(control().database(), nullptr);

  // A drawing whose references are all found opens without a word.
  m_messages.clear();
  ASSERT_TRUE(frame().openFromCommandLine(writeHost("found.dxf", {{"LINEREF", m_linePath}})));
  EXPECT_TRUE(m_messages.empty());
}

} // namespace
