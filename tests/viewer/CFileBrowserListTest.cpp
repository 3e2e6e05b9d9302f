#include "viewer/browser/CFileBrowserList.h"

#include "DrawingFolderFixture.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"
#include "WidgetTestSupport.h"
#include "platform/QvSettingsStore.h"
#include "viewer/CDib.h"
#include "viewer/CQuovelApp.h"
#include "viewer/CRenameDlg.h"
#include "viewer/CSortListCtrl.h"
#include "viewer/RegistrySettings.h"
#include "viewer/ViewerServices.h"
#include "viewer/browser/DrawingThumbnail.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QTest>
#include <QTreeWidget>
#include <QtEndian>

#include <cstdlib>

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
    m_list.setMode(CFileBrowserList::kList);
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
  // Every DWG drawing before the DXF ones, each kind by name.
  const std::vector<QString> expected = {"b.DWG", "A.dxf", "Plan.DXF", "c.Dwf"};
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
  EXPECT_EQ(path, pathOf("b.DWG"));
  for (const char* name : {"A.dxf", "Plan.DXF", "c.Dwf"}) {
    ASSERT_TRUE(m_list.nextDrawingPath(path));
    EXPECT_EQ(path, pathOf(name));
  }
  path.clear();
  EXPECT_FALSE(m_list.nextDrawingPath(path));
  EXPECT_TRUE(path.isEmpty());
  EXPECT_EQ(m_list.currentPosition(), 3);
  ASSERT_TRUE(m_list.previousDrawingPath(path));
  EXPECT_EQ(path, pathOf("Plan.DXF"));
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
  EXPECT_EQ(m_opened[0], pathOf("A.dxf"));
  EXPECT_EQ(m_list.currentPosition(), 1);

  sendMouse(m_list.viewport(), QEvent::MouseButtonDblClick, QPoint(5, m_list.viewport()->height() - 5));
  EXPECT_EQ(m_opened.size(), 1u);
  EXPECT_EQ(m_list.currentPosition(), 1);
}

// The browser over the folder of samples, its message boxes and questions collected.
class BrowserFolderTest : public ::testing::Test
{
protected:
  BrowserFolderTest()
  {
    setMessageBoxHook([this](const QString& text) { m_messages.push_back(text); });
    setQuestionHook([this](const QString& text) {
      m_questions.push_back(text);
      return m_answer;
    });
    m_list.resize(600, 400);
    m_list.showFolder(m_folder.path());
  }
  ~BrowserFolderTest() override
  {
    setQuestionHook({});
    setMessageBoxHook({});
  }

  int rowOf(const QString& text) const
  {
    for (int row = 0; row < m_list.count(); ++row)
      if (m_list.item(row)->text() == text)
        return row;
    return -1;
  }
  void select(std::initializer_list<const char*> names)
  {
    m_list.clearSelection();
    for (const char* name : names) {
      QListWidgetItem* row = m_list.item(rowOf(QString::fromUtf8(name)));
      ASSERT_TRUE(row) << name;
      row->setSelected(true);
    }
  }
  QStringList rowTexts() const
  {
    QStringList texts;
    for (int row = 0; row < m_list.count(); ++row)
      texts.push_back(m_list.item(row)->text());
    return texts;
  }
  // The texts of a column of the details mode, row by row.
  QStringList column(int index) const
  {
    QStringList texts;
    for (int row = 0; row < m_list.details().rowCount(); ++row)
      texts.push_back(m_list.details().itemText(row, index));
    return texts;
  }

  DrawingFolder m_folder;
  CFileBrowserList m_list;
  QStringList m_messages;
  QStringList m_questions;
  bool m_answer = false;
};

TEST_F(BrowserFolderTest, EveryModeListsTheDrawingsWithTheirSizesAndIcons)
{
  const QStringList expected = {"e.DWG", "example_2000.dwg", "Line.dwg", "sample_2000.dwg", "example_r12.dxf", "k.dxf"};
  EXPECT_EQ(m_list.names(), expected);
  EXPECT_EQ(m_list.sizes().value(0), QStringLiteral("1"));
  EXPECT_EQ(m_list.sizes().value(5), QStringLiteral("2"));
  const struct
  {
    qint64 bytes;
    const char* text;
  } sizes[] = {{0, "1"}, {1023, "1"}, {1024, "2"}, {2047, "2"}, {qint64(5) << 30, "5242881"}};
  for (const auto& size : sizes)
    EXPECT_EQ(CFileBrowserList::sizeText(size.bytes), QString::fromLatin1(size.text)) << size.bytes;
  EXPECT_EQ(m_list.modified().size(), expected.size());
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d [AP]M$"))
                  .match(m_list.modified().value(0))
                  .hasMatch())
      << m_list.modified().value(0).toStdString();
  const struct
  {
    int mode;
    QListView::ViewMode view;
  } modes[] = {{CFileBrowserList::kSmallIcons, QListView::IconMode},
               {CFileBrowserList::kList, QListView::ListMode},
               {CFileBrowserList::kThumbnails, QListView::IconMode}};
  for (const auto& entry : modes) {
    m_list.setMode(entry.mode);
    EXPECT_EQ(rowTexts(), expected) << entry.mode;
    EXPECT_EQ(m_list.viewMode(), entry.view) << entry.mode;
    if (entry.mode == CFileBrowserList::kThumbnails)
      continue;
    // The DWG icon by the extension in any letter case.
    const int kinds[] = {0, 0, 0, 0, 1, 1};
    for (int row = 0; row < m_list.count(); ++row)
      EXPECT_EQ(m_list.iconKind(row), kinds[row]) << entry.mode << " " << row;
  }
}

// The item chosen in the right-click menu runs its command, the menu and the item still
// there while it runs.
TEST_F(BrowserFolderTest, TheRightClickMenusChosenItemRunsWhileItLives)
{
  QPointer<QAction> chosen;
  QList<int> commands;
  bool chosenAlive = false;
  m_list.setFrameCommandHandler([&](int command) {
    commands.push_back(command);
    chosenAlive = !chosen.isNull();
  });
  QTimer::singleShot(0, [&chosen] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    for (QAction* action : menu->actions())
      if (action->data().toInt() == CFileBrowserList::kFindText)
        chosen = action;
    ASSERT_FALSE(chosen.isNull());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
  });
  QContextMenuEvent click(QContextMenuEvent::Keyboard, QPoint(10, 10), m_list.mapToGlobal(QPoint(10, 10)));
  QCoreApplication::sendEvent(&m_list, &click);
  EXPECT_EQ(commands, QList<int>{CFileBrowserList::kFindText});
  EXPECT_TRUE(chosenAlive);
  m_list.setFrameCommandHandler({});
}

TEST_F(BrowserFolderTest, ThumbnailsStretchThePreviewOrShowThePlaceholders)
{
  ASSERT_EQ(m_list.mode(), CFileBrowserList::kThumbnails);
  CDib preview;
  ASSERT_TRUE(preview.loadDwgPreview(m_folder.file("example_2000.dwg")));
  ASSERT_EQ(preview.header()->biWidth, 184);
  ASSERT_EQ(std::abs(preview.header()->biHeight), 126);
  // The preview read by Qt's own bitmap reader, as a reference apart from the code.
  const auto* header = preview.header();
  QByteArray bmp("BM", 2);
  const std::uint32_t fileHeaderSize = 14;
  const std::uint32_t bitsAt =
      fileHeaderSize + std::uint32_t(preview.bits() - reinterpret_cast<const std::uint8_t*>(header));
  const std::uint32_t rowBytes = ((std::uint32_t(header->biWidth) * header->biBitCount + 31) / 32) * 4;
  const std::uint32_t total = bitsAt + rowBytes * 126;
  for (std::uint32_t value : {total, 0u, bitsAt})
    bmp.append(reinterpret_cast<const char*>(&value), 4);
  bmp.append(reinterpret_cast<const char*>(header), qsizetype(total - fileHeaderSize));
  const QImage reference = QImage::fromData(bmp, "BMP").convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(reference.size(), QSize(184, 126));

  const QImage thumbnail = m_list.thumbnail(rowOf("example_2000.dwg"));
  ASSERT_EQ(thumbnail.size(), QSize(185, 114));
  const QRgb frame = qRgb(0x50, 0x50, 0x50);
  const QRgb grey = qRgb(0xC0, 0xC0, 0xC0);
  for (const QPoint corner : {QPoint(0, 0), QPoint(184, 0), QPoint(0, 113), QPoint(184, 113), QPoint(92, 0)})
    EXPECT_EQ(thumbnail.pixel(corner), frame) << corner.x() << "," << corner.y();
  for (const QPoint inset : {QPoint(5, 50), QPoint(179, 50), QPoint(90, 3), QPoint(90, 110)})
    EXPECT_EQ(thumbnail.pixel(inset), grey) << inset.x() << "," << inset.y();
  // The preview fills 173 by 106 pixels at (6, 4): each corner shows the preview's corner.
  const struct
  {
    QPoint cell;
    QPoint source;
  } corners[] = {{{6, 4}, {0, 0}}, {{178, 4}, {183, 0}}, {{6, 109}, {0, 125}}, {{178, 109}, {183, 125}}};
  for (const auto& corner : corners)
    EXPECT_EQ(thumbnail.pixel(corner.cell), reference.pixel(corner.source))
        << corner.cell.x() << "," << corner.cell.y();

  EXPECT_EQ(m_list.thumbnail(rowOf("e.DWG")), placeholderThumbnail(false, 185, 114));
  EXPECT_EQ(m_list.thumbnail(rowOf("k.dxf")), placeholderThumbnail(true, 185, 114));
  EXPECT_NE(placeholderThumbnail(false, 185, 114), placeholderThumbnail(true, 185, 114));

  m_list.setThumbnailSize(200, 120);
  for (int row = 0; row < m_list.count(); ++row)
    EXPECT_EQ(m_list.thumbnail(row).size(), QSize(200, 120)) << row;

  // A DXF file of 2000 shows the thumbnail its THUMBNAILIMAGE section stores (read by the
  // toolkit's DXF loader, which the window's services start).
  const ViewerServices toolkit;
  const QString dxf = m_folder.addSample("2000/PolyLine3D.dxf", "PolyLine3D.dxf");
  m_list.refresh();
  CDib stored;
  ASSERT_TRUE(stored.loadDwgPreview(dxf));
  const QImage shown = m_list.thumbnail(rowOf("PolyLine3D.dxf"));
  EXPECT_EQ(shown, makeThumbnail(stored, 200, 120));
  EXPECT_NE(shown, placeholderThumbnail(true, 200, 120));
}

TEST_F(BrowserFolderTest, SearchResultsShowTheirFullPathsInEveryMode)
{
  const QStringList paths = {m_folder.file("sub/sample_2000.dwg"), m_folder.file("example_r12.dxf")};
  ASSERT_TRUE(m_list.showSearchResults(paths, {"sample_2000.dwg", "example_r12.dxf"}));
  EXPECT_EQ(rowTexts(), (QStringList{"sample_2000.dwg", "example_r12.dxf"}));
  EXPECT_EQ(m_list.pathOf(0), paths[0]);
  m_list.setMode(CFileBrowserList::kList);
  EXPECT_TRUE(m_list.searchResults());
  EXPECT_EQ(rowTexts(), paths);
  QString path;
  ASSERT_TRUE(m_list.nextDrawingPath(path));
  EXPECT_EQ(path, paths[0]);
  ASSERT_TRUE(m_list.nextDrawingPath(path));
  EXPECT_EQ(path, paths[1]);
  EXPECT_FALSE(m_list.nextDrawingPath(path));
  // In details the path is cut at its start in a narrow column, so that the name shows whole.
  m_list.setMode(CFileBrowserList::kDetails);
  EXPECT_EQ(column(0), paths);
  const QFontMetrics metrics = m_list.details().fontMetrics();
  EXPECT_TRUE(metrics.elidedText(paths[0], m_list.details().textElideMode(), 150).endsWith(u"/sample_2000.dwg"));
  m_list.refresh();
  EXPECT_EQ(m_list.details().textElideMode(), Qt::ElideRight);
  m_list.setMode(CFileBrowserList::kList);
  ASSERT_TRUE(m_list.showSearchResults(paths, {"sample_2000.dwg", "example_r12.dxf"}));
  // Nothing can be pasted among results.
  m_list.item(1)->setSelected(true);
  EXPECT_TRUE(m_list.runCommand(CFileBrowserList::kCopy));
  EXPECT_FALSE(m_list.commandEnabled(CFileBrowserList::kPaste));
  m_list.refresh();
  EXPECT_FALSE(m_list.searchResults());
  EXPECT_EQ(m_list.count(), 6);
}

TEST_F(BrowserFolderTest, PasteCopiesTheFilesAndAsksBeforeReplacingOne)
{
  select({"k.dxf", "Line.dwg"});
  EXPECT_FALSE(m_list.commandEnabled(CFileBrowserList::kPaste));
  ASSERT_TRUE(m_list.runCommand(CFileBrowserList::kCopy));
  TempFolder target;
  target.write("Line.dwg", "kept");
  m_list.showFolder(QString::fromStdString(target.path()));
  ASSERT_TRUE(m_list.runCommand(CFileBrowserList::kPaste));
  EXPECT_EQ(rowTexts(), (QStringList{"Line.dwg", "k.dxf"}));
  ASSERT_EQ(m_questions.size(), 1);
  EXPECT_TRUE(m_questions[0].contains(u"Line.dwg"));
  EXPECT_EQ(QFileInfo(QString::fromStdString(target.file("Line.dwg"))).size(), 4);
  EXPECT_EQ(QFileInfo(QString::fromStdString(target.file("k.dxf"))).size(), 1024);
  EXPECT_TRUE(m_list.clipboard().isEmpty());
  EXPECT_FALSE(m_list.commandEnabled(CFileBrowserList::kPaste));

  // Agreed: replaced.
  m_answer = true;
  m_list.copyFiles({m_folder.file("Line.dwg")}, QString::fromStdString(target.path()));
  EXPECT_EQ(QFileInfo(QString::fromStdString(target.file("Line.dwg"))).size(),
            QFileInfo(m_folder.file("Line.dwg")).size());
  EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(BrowserFolderTest, DeleteMovesTheFilesToTheTrash)
{
  TempFolder home;
  const ScopedEnvironment homeVariable("HOME", home.path());
  const ScopedEnvironment dataVariable("XDG_DATA_HOME", home.file(".local/share"));
  QDir().mkpath(QString::fromStdString(home.file(".local/share")));
  select({"e.DWG", "k.dxf"});
  m_answer = true;
  ASSERT_TRUE(m_list.runCommand(CFileBrowserList::kDelete));
  EXPECT_EQ(m_questions, QStringList{"Move these 2 files to the trash?"});
  EXPECT_EQ(m_list.names(), (QStringList{"example_2000.dwg", "Line.dwg", "sample_2000.dwg", "example_r12.dxf"}));
  EXPECT_FALSE(QFileInfo::exists(m_folder.file("k.dxf")));
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(home.file(".local/share/Trash/files/k.dxf"))));
  EXPECT_TRUE(m_messages.isEmpty());

  // A file gone meanwhile is reported.
  m_list.deleteFiles({m_folder.file("gone.dwg")});
  ASSERT_EQ(m_messages.size(), 1);
  EXPECT_TRUE(m_messages[0].contains(u"gone.dwg")) << m_messages[0].toStdString();
}

// Pasted into its own folder a file is copied under a free name, as desktop file managers
// do.
TEST_F(BrowserFolderTest, PasteIntoTheSameFolderTakesAFreeName)
{
  const qint64 size = QFileInfo(m_folder.file("Line.dwg")).size();
  for (const char* copy : {"Line (copy).dwg", "Line (copy 2).dwg"}) {
    select({"Line.dwg"});
    ASSERT_TRUE(m_list.runCommand(CFileBrowserList::kCopy));
    ASSERT_TRUE(m_list.runCommand(CFileBrowserList::kPaste));
    EXPECT_EQ(QFileInfo(m_folder.file(copy)).size(), size) << copy;
    EXPECT_NE(rowOf(copy), -1) << copy;
    EXPECT_TRUE(m_list.clipboard().isEmpty());
  }
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
  EXPECT_TRUE(m_questions.isEmpty());
}

// Delete asks first; on a desktop whose data folder does not exist yet, the trash is made
// where the desktop's rules put it, and nothing is written into the working folder.
TEST_F(BrowserFolderTest, DeleteAsksAndMakesTheTrashNeverWritingIntoTheWorkingFolder)
{
  TempFolder home;
  TempFolder working;
  const ScopedEnvironment homeVariable("HOME", home.path());
  const ScopedEnvironment dataVariable("XDG_DATA_HOME", home.file("data/share"));
  const QString startedIn = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(working.path())));
  m_list.setMode(CFileBrowserList::kDetails);
  m_list.selectPaths({m_folder.file("k.dxf")});
  ASSERT_TRUE(m_list.runCommand(CFileBrowserList::kDelete));
  ASSERT_EQ(m_questions.size(), 1);
  EXPECT_TRUE(m_questions[0].contains(u"k.dxf")) << m_questions[0].toStdString();
  EXPECT_TRUE(QFileInfo::exists(m_folder.file("k.dxf")));

  m_answer = true;
  m_list.selectPaths({m_folder.file("k.dxf")});
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(&m_list.details(), &press);
  EXPECT_EQ(m_questions.size(), 2);
  QDir::setCurrent(startedIn);
  EXPECT_FALSE(QFileInfo::exists(m_folder.file("k.dxf")));
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(home.file("data/share/Trash/files/k.dxf"))));
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(home.file("data/share/Trash/info/k.dxf.trashinfo"))));
  EXPECT_TRUE(QDir(QString::fromStdString(working.path())).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
  EXPECT_EQ(m_list.details().rowCount(), 5);
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
}

TEST_F(BrowserFolderTest, MoveDropsOnlyTheRowsOfTheFilesThatMoved)
{
  TempFolder target;
  const QString vanished = QString::fromStdString(target.file("vanished"));
  m_list.setFolderChooser([&](const QString& title, const QString&) {
    EXPECT_EQ(title, QStringLiteral("Copy Files"));
    return vanished;
  });
  select({"k.dxf"});
  ASSERT_TRUE(m_list.runCommand(CFileBrowserList::kMoveTo));
  EXPECT_NE(rowOf("k.dxf"), -1);
  ASSERT_EQ(m_messages.size(), 1);
  EXPECT_TRUE(m_messages[0].contains(u"k.dxf") && m_messages[0].contains(u"vanished")) << m_messages[0].toStdString();

  QDir().mkpath(vanished);
  select({"k.dxf"});
  ASSERT_TRUE(m_list.runCommand(CFileBrowserList::kMoveTo));
  EXPECT_EQ(rowOf("k.dxf"), -1);
  EXPECT_EQ(m_list.count(), 5);
  EXPECT_TRUE(QFileInfo::exists(QDir(vanished).filePath("k.dxf")));

  // A move into the file's own folder keeps the file.
  m_list.moveFiles({m_folder.file("Line.dwg")}, m_folder.path());
  EXPECT_TRUE(QFileInfo::exists(m_folder.file("Line.dwg")));
  EXPECT_NE(rowOf("Line.dwg"), -1);
  EXPECT_EQ(m_messages.size(), 2);
  EXPECT_TRUE(m_questions.isEmpty());
}

TEST_F(BrowserFolderTest, DetailsSortBySizeAndKeepEveryRowWithItsFile)
{
  m_list.setMode(CFileBrowserList::kDetails);
  const CSortListCtrl& details = m_list.details();
  EXPECT_FALSE(details.isHidden());
  EXPECT_EQ(m_list.count(), 0);
  ASSERT_EQ(details.columnCount(), 3);
  const char* headings[] = {"Name", "Size(KB)", "Modified"};
  const int widths[] = {200, 150, 150};
  for (int index = 0; index < 3; ++index) {
    EXPECT_EQ(details.headerItem()->text(index), QString::fromLatin1(headings[index]));
    EXPECT_EQ(details.header()->sectionSize(index), widths[index]);
  }
  EXPECT_EQ(column(0), m_list.names());
  EXPECT_EQ(column(1), m_list.sizes());
  EXPECT_EQ(column(2), m_list.modified());
  // The DWG icon by the extension in any letter case.
  const int kinds[] = {0, 0, 0, 0, 1, 1};
  for (int row = 0; row < m_list.rowCount(); ++row)
    EXPECT_EQ(m_list.iconKind(row), kinds[row]) << row;

  // A click on the size heading sorts the sizes in KB as numbers: 22 before 170 before 569.
  m_list.show();
  QHeaderView* heading = m_list.details().header();
  clickAt(heading->viewport(), QPoint(heading->sectionViewportPosition(1) + 20, heading->height() / 2));
  EXPECT_EQ(m_list.details().sortColumn(), 1);
  EXPECT_EQ(column(0),
            (QStringList{"e.DWG", "k.dxf", "sample_2000.dwg", "Line.dwg", "example_2000.dwg", "example_r12.dxf"}));
  EXPECT_EQ(column(1), (QStringList{"1", "2", "22", "170", "569", "695"}));
  for (int row = 0; row < m_list.rowCount(); ++row)
    EXPECT_EQ(m_list.pathOf(row), m_folder.file(column(0)[row].toUtf8().constData())) << row;

  // A double click opens the sorted row's own file; next and previous follow the rows.
  QStringList opened;
  m_list.setOpenHandler([&opened](const QString& path) { opened.push_back(path); });
  m_list.show();
  QTreeWidget& tree = m_list.details();
  const QRect third = tree.visualItemRect(tree.topLevelItem(2));
  clickAt(tree.viewport(), third.center());
  sendMouse(tree.viewport(), QEvent::MouseButtonDblClick, third.center());
  EXPECT_EQ(opened, QStringList{m_folder.file("sample_2000.dwg")});
  QString path;
  ASSERT_TRUE(m_list.nextDrawingPath(path));
  EXPECT_EQ(path, m_folder.file("Line.dwg"));
  ASSERT_TRUE(m_list.previousDrawingPath(path));
  ASSERT_TRUE(m_list.previousDrawingPath(path));
  EXPECT_EQ(path, m_folder.file("k.dxf"));

  // The menu's commands take the selected rows of the report.
  m_list.selectPaths({m_folder.file("example_r12.dxf"), m_folder.file("e.DWG")});
  EXPECT_TRUE(tree.topLevelItem(0)->isSelected() && tree.topLevelItem(5)->isSelected());
  EXPECT_EQ(m_list.selectedPaths(), (QStringList{m_folder.file("e.DWG"), m_folder.file("example_r12.dxf")}));
  ASSERT_TRUE(m_list.runCommand(CFileBrowserList::kCopy));
  EXPECT_EQ(m_list.clipboard(), m_list.selectedPaths());

  // Results show their full paths with empty size and time cells, so that hits of one
  // name in two folders can be told apart, and sorting keeps them with their files.
  const QStringList paths = {m_folder.file("sub/sample_2000.dwg"), m_folder.file("example_r12.dxf")};
  ASSERT_TRUE(m_list.showSearchResults(paths, {"sample_2000.dwg", "example_r12.dxf"}));
  EXPECT_EQ(column(0), paths);
  EXPECT_EQ(column(1), (QStringList{"", ""}));
  EXPECT_EQ(column(2), (QStringList{"", ""}));
  m_list.details().sortByHeading(0);
  EXPECT_EQ(column(0), (QStringList{paths[1], paths[0]}));
  EXPECT_EQ(m_list.pathOf(0), paths[1]);
  EXPECT_EQ(m_list.pathOf(1), paths[0]);

  // Another mode hides the report.
  m_list.setMode(CFileBrowserList::kList);
  EXPECT_TRUE(details.isHidden());
  EXPECT_EQ(rowTexts(), paths);
}

TEST(BrowserDetailsWidths, TheStoredColumnWidthsOfTheListApply)
{
  TempFolder user;
  TempFolder machine;
  setSettingsFolders(user.path(), machine.path());
  QByteArray state;
  for (const qint32 value : {3, 240, 90, 170}) {
    const qint32 little = qToLittleEndian(value);
    state.append(reinterpret_cast<const char*>(&little), sizeof little);
  }
  saveListColumnState(CFileBrowserList::kControlId, state);
  {
    CFileBrowserList list;
    EXPECT_EQ(list.details().header()->sectionSize(0), 240);
    EXPECT_EQ(list.details().header()->sectionSize(2), 170);
  }
  setSettingsFolders({}, {});
}

TEST_F(BrowserFolderTest, RenameChangesTheFileNameOnlyAndAsksBeforeReplacing)
{
  // The folder's name holds the file's name: only the file is renamed.
  const QString inner = m_folder.addSample("2000/Line.dwg", "a.dwg.d/a.dwg");
  m_folder.addSample("2000/Line.dwg", "a.dwg.d/c.dwg");
  const QString innerFolder = m_folder.file("a.dwg.d");
  m_list.setMode(CFileBrowserList::kDetails);
  m_list.showFolder(innerFolder);
  m_list.details().sortByHeading(0);
  m_list.details().sortByHeading(0);
  ASSERT_EQ(column(0), (QStringList{"c.dwg", "a.dwg"}));
  EXPECT_TRUE(m_list.renameFiles({inner}, {"b.dwg"}));
  EXPECT_TRUE(QFileInfo::exists(m_folder.file("a.dwg.d/b.dwg")));
  EXPECT_FALSE(QFileInfo::exists(inner));
  // The row changes in place; the sorted order stays.
  EXPECT_EQ(column(0), (QStringList{"c.dwg", "b.dwg"}));
  EXPECT_EQ(m_list.pathOf(1), m_folder.file("a.dwg.d/b.dwg"));
  EXPECT_TRUE(m_messages.isEmpty());

  // Onto an existing file: asked, and kept when the user says no.
  const QString renamed = m_folder.file("a.dwg.d/b.dwg");
  EXPECT_FALSE(m_list.renameFiles({renamed}, {"c.dwg"}));
  ASSERT_EQ(m_questions.size(), 1);
  EXPECT_TRUE(m_questions[0].contains(u"c.dwg"));
  EXPECT_TRUE(QFileInfo::exists(renamed));
  EXPECT_EQ(m_list.rowCount(), 2);
  m_answer = true;
  EXPECT_TRUE(m_list.renameFiles({renamed}, {"c.dwg"}));
  EXPECT_FALSE(QFileInfo::exists(renamed));
  EXPECT_EQ(column(0), QStringList{"c.dwg"});
  EXPECT_EQ(m_list.names(), QStringList{"c.dwg"});

  // Names that would leave the folder, and a failure, are told with the file and why.
  const struct
  {
    const char* name;
    const char* reason;
  } refused[] = {{"../x.dwg", "no file name"}, {"..", "no file name"}, {"sub\\x.dwg", "no file name"}};
  const QString last = m_folder.file("a.dwg.d/c.dwg");
  for (const auto& entry : refused) {
    m_messages.clear();
    EXPECT_FALSE(m_list.renameFiles({last}, {QString::fromUtf8(entry.name)})) << entry.name;
    ASSERT_EQ(m_messages.size(), 1) << entry.name;
    EXPECT_TRUE(m_messages[0].contains(u"c.dwg") && m_messages[0].contains(QString::fromUtf8(entry.reason)))
        << m_messages[0].toStdString();
    EXPECT_TRUE(QFileInfo::exists(last)) << entry.name;
  }
  EXPECT_FALSE(QFileInfo::exists(m_folder.file("x.dwg")));
  m_messages.clear();
  EXPECT_FALSE(m_list.renameFiles({m_folder.file("a.dwg.d/gone.dwg")}, {"here.dwg"}));
  ASSERT_EQ(m_messages.size(), 1);
  EXPECT_TRUE(m_messages[0].contains(u"gone.dwg")) << m_messages[0].toStdString();
}

TEST_F(BrowserFolderTest, RenameCommandRunsTheDialogAndKeepsTheExtension)
{
  m_list.setMode(CFileBrowserList::kList);
  select({"k.dxf", "Line.dwg"});
  bool shown = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = dynamic_cast<CRenameDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    shown = true;
    EXPECT_EQ(dialog->currentNames, (QStringList{m_folder.file("Line.dwg"), m_folder.file("k.dxf")}));
    dialog->list()->topLevelItem(0)->setSelected(true);
    dialog->newNameEdit()->setText(QStringLiteral("Plan"));
    dialog->renameSelected();
    dialog->accept();
  });
  ASSERT_TRUE(m_list.runCommand(CFileBrowserList::kRename));
  EXPECT_TRUE(shown);
  EXPECT_TRUE(QFileInfo::exists(m_folder.file("Plan.dwg")));
  EXPECT_TRUE(QFileInfo::exists(m_folder.file("k.dxf")));
  EXPECT_NE(rowOf("Plan.dwg"), -1);
  EXPECT_EQ(rowOf("Line.dwg"), -1);
  EXPECT_TRUE(m_messages.isEmpty());

  // Results keep their full paths under the new name.
  const QStringList paths = {m_folder.file("sub/sample_2000.dwg")};
  ASSERT_TRUE(m_list.showSearchResults(paths, {"sample_2000.dwg"}));
  EXPECT_TRUE(m_list.renameFiles(paths, {"s.dwg"}));
  EXPECT_EQ(m_list.pathOf(0), m_folder.file("sub/s.dwg"));
  EXPECT_EQ(rowTexts(), QStringList{m_folder.file("sub/s.dwg")});
  EXPECT_EQ(m_list.names(), QStringList{"s.dwg"});
}

// xdg-email refuses an empty subject: none is passed.
TEST_F(BrowserFolderTest, MailToAttachesEverySelectedFileWithoutSubject)
{
  TempFolder tools;
  // The arguments appear at once when the stand-in has written them all.
  tools.write("xdg-email", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"" + tools.file("written") +
                               "\"\nmv \"" + tools.file("written") + "\" \"" + tools.file("arguments") + "\"\n");
  std::filesystem::permissions(tools.file("xdg-email"), std::filesystem::perms::owner_all);
  const ScopedEnvironment path("PATH", tools.path() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : ""));
  m_list.setMode(CFileBrowserList::kDetails);
  EXPECT_FALSE(m_list.commandEnabled(CFileBrowserList::kMailTo));
  m_list.selectPaths({m_folder.file("e.DWG"), m_folder.file("k.dxf"), m_folder.file("Line.dwg")});
  ASSERT_TRUE(m_list.runCommand(CFileBrowserList::kMailTo));
  ASSERT_TRUE(eventually([&tools] { return std::filesystem::exists(tools.file("arguments")); }));
  QFile file(QString::fromStdString(tools.file("arguments")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts),
            (QStringList{"[--attach]", "[" + m_folder.file("e.DWG") + "]",
                         "[--attach]", "[" + m_folder.file("Line.dwg") + "]", "[--attach]",
                         "[" + m_folder.file("k.dxf") + "]"}));
  EXPECT_TRUE(m_messages.isEmpty());
}

}
