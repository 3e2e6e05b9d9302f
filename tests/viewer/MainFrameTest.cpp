#include "viewer/CMainFrame.h"

#include "viewer/browser/CFileBrowserList.h"
#include "viewer/browser/CFindTextDlg.h"
#include "viewer/browser/CFolderTreeBar.h"
#include "viewer/browser/TextFinder.h"
#include "viewer/CDropDownToolBar.h"
#include "viewer/CLayerComboBox.h"
#include "viewer/ColorIndexValues.h"
#include "viewer/CPQDwgViewCtrl.h"
#include "viewer/DimInputTool.h"
#include "viewer/CProgStatusBar.h"
#include "viewer/CSortListCtrl.h"
#include "viewer/SettingsFile.h"
#include "DrawingFolderFixture.h"
#include "ViewerAppTestSupport.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QtTest/qtestkeyboard.h>
#include <QUrl>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

class MainFrameTest : public ViewerAppTest
{
protected:
  // Writes the settings file the program starts with.
  void writeSettings(int startWithBrowser, int startNoBrowser)
  {
    ViewerSettings settings;
    settings.startWithBrowser = startWithBrowser;
    settings.startNoBrowser = startNoBrowser;
    ASSERT_TRUE(writeSettingsFile(settingsFolder(), settings, ColorIndexValues()));
  }

  // Drops the files on the main window.
  void drop(const QStringList& paths)
  {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& path : paths)
      urls.append(QUrl::fromLocalFile(path));
    mime.setUrls(urls);
    const QPoint point = frame().rect().center();
    QDragEnterEvent enter(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame(), &enter);
    QDropEvent dropped(QPointF(point), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame(), &dropped);
    settle();
  }

  // A copy of a sample under another name in the folder.
  static QString copySample(const TempFolder& folder, const char* sample, const char* name)
  {
    const QString target = QString::fromStdString(folder.file(name));
    EXPECT_TRUE(QFile::copy(samplePath(sample), target));
    return target;
  }

  bool enabled(int command) const { return frame().commandAction(command)->isEnabled(); }
};

// Where the window system does not maximise, the frame keeps its normal size: most of
// the screen, never the few pixels its tool bars and menus ask for.
TEST_F(MainFrameTest, NormalSizeCoversMostOfTheScreen)
{
  start();
  frame().showNormal();
  settle();
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect normal = frame().normalGeometry();
  EXPECT_GE(normal.width(), available.width() * 3 / 4);
  EXPECT_GE(normal.height(), available.height() * 3 / 4);
  EXPECT_TRUE(available.contains(normal.center()));
}

// Every sample opened from the command line shows in the window and follows the frame's
// view commands, its layer box and its layout tabs.
TEST_F(MainFrameTest, ShowsEachDrawingAndActsOnItThroughTheFrame)
{
  for (const char* sample : {"example_2000.dwg", "sample_2000.dwg", "example_2007.dwg", "example_2018.dxf"}) {
    SCOPED_TRACE(sample);
    start(samplePath(sample));
    ASSERT_TRUE(m_messages.empty()) << m_messages.front().toStdString();
    EXPECT_TRUE(frame().isVisible());
    EXPECT_TRUE(frame().isMaximized());
    EXPECT_EQ(control().drawingPath(), samplePath(sample));
    EXPECT_TRUE(view().viewerMode());
    EXPECT_TRUE(frame().viewerMenusActive());
    EXPECT_FALSE(frame().viewerToolBar()->isHidden());
    EXPECT_TRUE(frame().browserToolBar()->isHidden());
    EXPECT_TRUE(view().browserList().isHidden());
    EXPECT_GT(drawingPixels(), 200);

    // The drawing was opened at the maximised size: it is fitted already.
    const double opened = viewWidth();
    ASSERT_TRUE(frame().runCommand(CMainFrame::kZoomExtents));
    const int shown = drawingPixels();
    const double fitted = viewWidth();
    ASSERT_GT(fitted, 0);
    EXPECT_NEAR(opened, fitted, fitted * 1e-6);

    // Zoom in and out by 2 about the centre, and back to the extents.
    const QvGePoint3d centre = centrePoint();
    ASSERT_TRUE(frame().runCommand(CMainFrame::kZoomIn));
    EXPECT_NEAR(viewWidth(), fitted / 2, fitted * 1e-6);
    EXPECT_NEAR(centrePoint().distance(centre), 0, fitted * 1e-3);
    ASSERT_TRUE(frame().runCommand(CMainFrame::kZoomOut));
    EXPECT_NEAR(viewWidth(), fitted, fitted * 1e-6);
    frame().runCommand(CMainFrame::kZoomIn);
    frame().runCommand(CMainFrame::kZoomIn);
    ASSERT_TRUE(frame().runCommand(CMainFrame::kZoomExtents));
    EXPECT_NEAR(viewWidth(), fitted, fitted * 1e-6);
    EXPECT_EQ(drawingPixels(), shown);

    // Pan: the drawing follows a drag by the pixels dragged.
    ASSERT_TRUE(frame().runCommand(CMainFrame::kPan));
    const QvGePoint3d before = centrePoint();
    const QPoint from = control().rect().center();
    const QPoint to = from + QPoint(40, 30);
    sendMouse(&control(), QEvent::MouseButtonPress, from);
    sendMouse(&control(), QEvent::MouseMove, to);
    sendMouse(&control(), QEvent::MouseButtonRelease, to);
    settle();
    const POINT moved = control().worldToWindow(before);
    EXPECT_NEAR(moved.x, to.x(), 1);
    EXPECT_NEAR(moved.y, to.y(), 1);
    frame().runCommand(CMainFrame::kZoomExtents);

    // Layers: switching one off in the box takes its pixels away, on brings them back.
    CLayerComboBox& combo = frame().viewerToolBar()->layerCombo();
    ASSERT_GT(combo.count(), 0);
    const int all = drawingPixels();
    int fewest = all;
    for (int index = 0; index < combo.count(); ++index) {
      if (!combo.layerOn(index))
        continue;
      combo.setCurrentIndex(index);
      const QPoint lamp(combo.contentsRect().left() + 5, combo.height() / 2);
      clickAt(&combo, lamp);
      EXPECT_FALSE(combo.layerOn(index));
      const int without = drawingPixels();
      EXPECT_LE(without, all);
      fewest = std::min(fewest, without);
      clickAt(&combo, lamp);
      EXPECT_TRUE(combo.layerOn(index));
      EXPECT_EQ(drawingPixels(), all);
    }
    EXPECT_LT(fewest, all);

    // Each layout tab shows its layout.
    CCustomTabCtrl& tabs = view().viewCtrl().tabStrip();
    ASSERT_GE(tabs.GetItemCount(), 1);
    for (int tab = tabs.GetItemCount() - 1; tab >= 0; --tab) {
      SCOPED_TRACE(tab);
      const RECT text = tabs.item(tab).textRect;
      clickAt(&tabs, QPoint((text.left + text.right) / 2, (text.top + text.bottom) / 2));
      settle();
      EXPECT_EQ(tabs.GetCurSel(), tab);
      // A lone tab is selected from the start: the click changes nothing.
      if (tabs.GetItemCount() > 1) {
        EXPECT_EQ(control().layoutName(), tabs.item(tab).label);
      }
      EXPECT_GT(drawingPixels(), 200);
    }
    m_app.reset();
  }
}

TEST_F(MainFrameTest, DamagedDrawingIsNamedAndTheWindowStaysUsable)
{
  TempFolder folder;
  std::ifstream sample(sampleFile("example_2000.dwg"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(sample)), std::istreambuf_iterator<char>());
  // Too little is left for a recovery to make anything of.
  const QString damaged = QString::fromStdString(folder.write("Damaged Plan.dwg", bytes.substr(0, 20)));
  start();
  EXPECT_FALSE(enabled(CMainFrame::kZoomIn));

  EXPECT_FALSE(frame().openFromCommandLine(damaged));
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_TRUE(m_messages[0].contains(QDir::toNativeSeparators(damaged))) << m_messages[0].toStdString();
  EXPECT_GT(m_messages[0].section(QLatin1Char('\n'), 1).size(), 0);
  EXPECT_EQ(control().database(), nullptr);
  EXPECT_FALSE(enabled(CMainFrame::kZoomIn));

  const QString missing = QString::fromStdString(folder.file("missing.dxf"));
  EXPECT_FALSE(frame().openFromCommandLine(missing));
  ASSERT_EQ(m_messages.size(), 2u);
  EXPECT_TRUE(m_messages[1].contains(QStringLiteral("does not exist")));

  ASSERT_TRUE(frame().openFromCommandLine(samplePath("example_2000.dwg")));
  EXPECT_EQ(m_messages.size(), 2u);
  EXPECT_TRUE(enabled(CMainFrame::kZoomIn));
  EXPECT_GT(drawingPixels(), 200);
}

// The commands of a drawing's markups, layers and mail wait for a drawing: without one
// their menu items and buttons are off and running them does nothing.
TEST_F(MainFrameTest, MarkupFileLayerAndMailCommandsWaitForADrawing)
{
  constexpr int kCommands[] = {CMainFrame::kOpenMarkups, CMainFrame::kSaveMarkups, CMainFrame::kLayers,
                               CMainFrame::kMail};
  start();
  frame().setViewerLayout(false);
  frame().updateCommands();
  for (const int command : kCommands) {
    SCOPED_TRACE(command);
    EXPECT_FALSE(enabled(command));
    EXPECT_FALSE(frame().runCommand(command));
  }
  ASSERT_TRUE(frame().openFromCommandLine(samplePath("example_2000.dwg")));
  for (const int command : kCommands) {
    SCOPED_TRACE(command);
    EXPECT_TRUE(enabled(command));
  }
}

// W2D graphics are imported from names ending in ".dwf" only: under another name the
// refusal says so, while a text under a drawing's name is refused as before.
TEST_F(MainFrameTest, W2dContentUnderAnotherNameSaysWhereItIsImportedFrom)
{
  TempFolder folder;
  const std::string stream = "(W2D V06.00)(Comment something)";
  start();
  for (const char* name : {"plan.w2d", "plan.dwg", "old.w2d"}) {
    SCOPED_TRACE(name);
    const std::string bytes = std::string(name) == "old.w2d" ? "(DWF V00.55)" + stream.substr(12) : stream;
    const QString path = QString::fromStdString(folder.write(name, bytes));
    m_messages.clear();
    EXPECT_FALSE(frame().openFromCommandLine(path));
    EXPECT_EQ(m_messages, std::vector<QString>{QStringLiteral("Cannot open %1:\nThe file is neither a DWG nor a DXF "
                                                              "drawing; W2D streams are imported from names ending "
                                                              "in \".dwf\"")
                                                   .arg(QDir::toNativeSeparators(path))});
  }
  const QString renamed = QString::fromStdString(folder.write("plan.dwf", stream));
  EXPECT_TRUE(frame().openFromCommandLine(renamed));
}

// A file that is no drawing, opened over a drawing with a note: the drawing stays shown
// as it was, with its note and its title, and nobody is asked about the note.
TEST_F(MainFrameTest, AFailedOpenLeavesTheDrawingShownAndTitled)
{
  TempFolder folder;
  const QString text = QString::fromStdString(folder.write("notes.dwg", "Plain words, no drawing.\n"));
  const QString refused = QStringLiteral("Cannot open %1:\nThe file is neither a DWG nor a DXF drawing")
                              .arg(QDir::toNativeSeparators(text));
  std::vector<QString> questions;
  setQuestionHook([&questions](const QString& question) {
    questions.push_back(question);
    return false;
  });
  const struct Unhook
  {
    ~Unhook() { setQuestionHook({}); }
  } unhook;
  start();
  const QString noDrawing = frame().windowTitle();
  EXPECT_FALSE(frame().openFromCommandLine(text));
  EXPECT_EQ(m_messages, std::vector<QString>{refused});
  EXPECT_EQ(frame().windowTitle(), noDrawing);
  EXPECT_FALSE(noDrawing.contains(QStringLiteral(".dwg"))) << noDrawing.toStdString();
  EXPECT_EQ(control().database(), nullptr);

  const QString circle = samplePath("2000/circle.dwg");
  ASSERT_TRUE(frame().openFromCommandLine(circle));
  EXPECT_EQ(frame().windowTitle(), QStringLiteral("Quovel (%1)").arg(circle));
  ASSERT_TRUE(frame().runCommand(CMainFrame::kRectangleMarkup));
  sendMouse(&control(), QEvent::MouseButtonPress, QPoint(80, 60));
  sendMouse(&control(), QEvent::MouseMove, QPoint(200, 120), Qt::LeftButton);
  sendMouse(&control(), QEvent::MouseButtonRelease, QPoint(200, 120));
  control().finishInplaceEdit();
  ASSERT_TRUE(frame().runCommand(CMainFrame::kZoomIn));
  settle();
  ASSERT_EQ(control().markups().items().size(), 1u);
  const CPQEntity* note = control().markups().items().front().get();
  const QvDbDatabase* database = control().database();
  const QString layout = control().layoutName();
  const QvGePoint3d centre = centrePoint();
  const double width = viewWidth();
  const QImage shown = control().grab().toImage();
  CLayerComboBox& layers = frame().viewerToolBar()->layerCombo();
  const int layerCount = layers.count();
  ASSERT_GT(layerCount, 0);
  const QString firstLayer = layers.itemText(0);
  const int tabs = view().viewCtrl().tabStrip().GetItemCount();

  m_messages.clear();
  EXPECT_FALSE(frame().openFromCommandLine(text));
  settle();
  EXPECT_EQ(m_messages, std::vector<QString>{refused});
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(frame().windowTitle(), QStringLiteral("Quovel (%1)").arg(circle));
  EXPECT_EQ(control().database(), database);
  EXPECT_EQ(control().drawingPath(), circle);
  EXPECT_EQ(control().layoutName(), layout);
  EXPECT_NEAR(centrePoint().distance(centre), 0, width * 1e-9);
  EXPECT_NEAR(viewWidth(), width, width * 1e-9);
  EXPECT_EQ(control().grab().toImage(), shown);
  ASSERT_EQ(control().markups().items().size(), 1u);
  EXPECT_EQ(control().markups().items().front().get(), note);
  EXPECT_FALSE(note->isDeleted());
  EXPECT_TRUE(control().markups().changed());
  EXPECT_EQ(layers.count(), layerCount);
  EXPECT_EQ(layers.itemText(0), firstLayer);
  EXPECT_EQ(view().viewCtrl().tabStrip().GetItemCount(), tabs);
  EXPECT_TRUE(enabled(CMainFrame::kZoomIn));
  EXPECT_TRUE(view().viewerMode());
}

TEST_F(MainFrameTest, TheFileMenusListTheLastFourDrawingsOpenedAndOpenThem)
{
  TempFolder folder;
  QStringList drawings;
  for (const char* name : {"a.dwg", "b.dwg", "c.dwg", "d.dwg", "e.dwg"})
    drawings << copySample(folder, "2000/Line.dwg", name);
  start(drawings[0]);
  // The entries shown in a File menu: the items of the list that are visible.
  const auto shown = [this](int menuIndex) {
    QStringList texts;
    QMenu* file = frame().menuBar()->actions().value(menuIndex)->menu();
    for (QAction* action : file->actions())
      if (action->data().toInt() >= CMainFrame::kRecentFile1 &&
          action->data().toInt() < CMainFrame::kRecentFile1 + 4 && action->isVisible())
        texts << action->text();
    return texts;
  };
  EXPECT_EQ(shown(0), QStringList{"&1 " + drawings[0]});
  for (int i = 1; i < 5; ++i)
    ASSERT_TRUE(frame().openFromCommandLine(drawings[i]));
  // Opened again, a drawing moves to the top; the fifth oldest is gone.
  ASSERT_TRUE(frame().openFromCommandLine(drawings[2]));
  const QStringList newestFirst = {drawings[2], drawings[4], drawings[3], drawings[1]};
  EXPECT_EQ(frame().recentFiles(), newestFirst);
  EXPECT_EQ(shown(0), (QStringList{"&1 " + drawings[2], "&2 " + drawings[4], "&3 " + drawings[3],
                                    "&4 " + drawings[1]}));

  // The list outlives the program and its entries open their drawings; one that cannot be
  // opened leaves the list.
  m_app.reset();
  start();
  EXPECT_EQ(frame().recentFiles(), newestFirst);
  EXPECT_EQ(shown(0).size(), 4);
  frame().recentFileAction(2)->trigger();
  EXPECT_EQ(control().drawingPath(), drawings[3]);
  EXPECT_EQ(frame().recentFiles().value(0), drawings[3]);
  ASSERT_TRUE(QFile::remove(drawings[4]));
  frame().recentFileAction(2)->trigger();
  EXPECT_EQ(frame().recentFiles(), (QStringList{drawings[3], drawings[2], drawings[1]}));
  EXPECT_EQ(shown(0).size(), 3);
}

TEST_F(MainFrameTest, DroppedFilesOpenTheFirstDrawingOnlyWithItsCaseKept)
{
  TempFolder folder;
  const QString upper = copySample(folder, "example_2000.dwg", "Site PLAN.DWG");
  const QString second = copySample(folder, "example_2018.dxf", "second.dxf");
  const QString text = QString::fromStdString(folder.write("notes.txt", "text"));
  start();

  drop({text, second});
  EXPECT_EQ(control().database(), nullptr);
  EXPECT_TRUE(m_messages.empty());

  drop({upper, second});
  EXPECT_EQ(control().drawingPath(), upper);
  EXPECT_NE(control().database(), nullptr);
  EXPECT_TRUE(view().viewerMode());
}

// A drop while a drawing reads is refused, so that its source is not told it was copied;
// the drawing being read opens, and a drop afterwards opens its drawing.
TEST_F(MainFrameTest, ADropWhileADrawingReadsIsRefused)
{
  TempFolder folder;
  const QString dropped = copySample(folder, "2000/Line.dwg", "dropped.dwg");
  start();
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(dropped)});
  const QPoint point = frame().rect().center();
  struct Answers
  {
    bool enter = true;
    bool move = true;
    bool drop = true;
  } whileReading;
  QTimer nested;
  nested.setSingleShot(true);
  QObject::connect(&nested, &QTimer::timeout, [&] {
    EXPECT_TRUE(control().isOpening());
    QDragEnterEvent enter(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame(), &enter);
    whileReading.enter = enter.isAccepted();
    QDragMoveEvent move(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame(), &move);
    whileReading.move = move.isAccepted();
    QDropEvent drop(QPointF(point), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame(), &drop);
    whileReading.drop = drop.isAccepted();
  });
  nested.start(0);
  ASSERT_TRUE(frame().openFromCommandLine(samplePath("example_2007.dwg")));
  EXPECT_FALSE(whileReading.enter);
  EXPECT_FALSE(whileReading.move);
  EXPECT_FALSE(whileReading.drop);
  EXPECT_EQ(control().drawingPath(), samplePath("example_2007.dwg"));

  drop({dropped});
  EXPECT_EQ(control().drawingPath(), dropped);
}

// The open dialog starts in the folder the browser shows, or, in viewer mode, in the
// open drawing's; it is gone, its name list included, before the drawing reads.
TEST_F(MainFrameTest, TheOpenDialogStartsInTheBrowsedFolderOrTheDrawingsAndGoesBeforeTheRead)
{
  writeSettings(1, 0);
  TempFolder browsed;
  TempFolder other;
  copySample(browsed, "2000/Line.dwg", "a.dwg");
  const QString drawing = copySample(other, "2000/Line.dwg", "b.dwg");
  start();
  view().browserList().showFolder(QString::fromStdString(browsed.path()));
  QStringList startedIn;
  QString choose;
  const auto openThroughTheDialog = [&] {
    ModalAnswers answers([&](QDialog& dialog) {
      auto* files = qobject_cast<QFileDialog*>(&dialog);
      ASSERT_NE(files, nullptr);
      startedIn << QFileInfo(files->directory().absolutePath()).canonicalFilePath();
      if (choose.isEmpty()) {
        dialog.reject();
        return;
      }
      files->selectFile(choose);
      dialog.accept();
    });
    ASSERT_TRUE(frame().runCommand(CMainFrame::kOpen));
  };
  choose = drawing;
  int dialogsDuringRead = -1;
  QObject::connect(frame().progressStatusBar()->progressBar(), &QProgressBar::valueChanged, [&] {
    if (control().isOpening() && dialogsDuringRead < 0)
      dialogsDuringRead = int(frame().findChildren<QFileDialog*>().size());
  });
  openThroughTheDialog();
  EXPECT_EQ(control().drawingPath(), drawing);
  EXPECT_EQ(dialogsDuringRead, 0);
  choose.clear();
  openThroughTheDialog();
  EXPECT_EQ(startedIn, (QStringList{QFileInfo(QString::fromStdString(browsed.path())).canonicalFilePath(),
                                    QFileInfo(QString::fromStdString(other.path())).canonicalFilePath()}));
}

// The folder tree bar is titled "Dwg File"; the browser's right-click view items prompt in
// the status bar.
TEST_F(MainFrameTest, TheFolderBarTitleAndTheBrowserMenusViewPrompts)
{
  writeSettings(1, 0);
  start();
  EXPECT_EQ(frame().folderTreeBar()->windowTitle(), QStringLiteral("Dwg File"));
  CFileBrowserList& list = view().browserList();
  const std::unique_ptr<QMenu> menu = list.contextMenu();
  const struct
  {
    int command;
    const char* prompt;
  } prompts[] = {{CFileBrowserList::kViewThumbnails, "查看缩略图"},
                 {CFileBrowserList::kViewDetails, "查看详情"},
                 {CFileBrowserList::kViewIcons, "查看图标"},
                 {CFileBrowserList::kViewList, "查看列表"}};
  for (const auto& entry : prompts) {
    QAction* item = nullptr;
    for (QAction* action : menu->actions())
      if (action->data().toInt() == entry.command)
        item = action;
    ASSERT_NE(item, nullptr) << entry.command;
    emit menu->hovered(item);
    EXPECT_EQ(frame().progressStatusBar()->currentMessage().toStdString(), entry.prompt);
  }
}

// The keys the menus show for zooming work: "+", on the keypad too, and "="; "-" on
// either.
TEST_F(MainFrameTest, ThePlusAndMinusKeysTheMenusShowZoom)
{
  start(samplePath("2000/Line.dwg"));
  ASSERT_NE(control().database(), nullptr);
  EXPECT_EQ(frame().commandAction(CMainFrame::kZoomIn)->text().toStdString(), "放大\t+");
  const struct
  {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool in;
  } keys[] = {{Qt::Key_Plus, Qt::NoModifier, true},     {Qt::Key_Plus, Qt::KeypadModifier, true},
              {Qt::Key_Equal, Qt::NoModifier, true},    {Qt::Key_Minus, Qt::NoModifier, false},
              {Qt::Key_Minus, Qt::KeypadModifier, false}};
  frame().activateWindow();
  for (const auto& entry : keys) {
    control().zoomExtents();
    const double fitted = viewWidth();
    QTest::keyClick(&frame(), entry.key, entry.modifiers);
    settle();
    if (entry.in)
      EXPECT_LT(viewWidth(), fitted * 0.99) << entry.key << " " << entry.modifiers;
    else
      EXPECT_GT(viewWidth(), fitted * 1.01) << entry.key << " " << entry.modifiers;
  }
  EXPECT_TRUE(m_messages.empty());
}

// Renaming the open drawing in the browser takes the title and the recent files along;
// find text starts in the folder last shown with drawings, not in one without.
TEST_F(MainFrameTest, RenamingTheOpenDrawingMovesItsTitleAndRecentFile)
{
  TempFolder folder;
  TempFolder empty;
  const QString drawing = copySample(folder, "2000/Line.dwg", "Arc.dwg");
  start(drawing);
  CFileBrowserList& list = view().browserList();
  list.showFolder(QString::fromStdString(folder.path()));
  const QString renamed = QString::fromStdString(folder.file("Arc renamed.dwg"));
  ASSERT_TRUE(list.renameFiles({drawing}, {"Arc renamed.dwg"}));
  EXPECT_EQ(control().drawingPath(), renamed);
  EXPECT_EQ(frame().windowTitle(), QStringLiteral("Quovel (%1)").arg(renamed));
  EXPECT_EQ(frame().recentFiles().value(0), renamed);
  EXPECT_EQ(frame().recentFiles().count(drawing), 0);

  list.showFolder(QString::fromStdString(empty.path()));
  QString findFolder;
  {
    ModalAnswers answers([&](QDialog& dialog) {
      if (auto* find = dialog.findChild<QLineEdit*>(QString::number(CFindTextDlg::kFolderId)))
        findFolder = find->text();
      dialog.reject();
    });
    ASSERT_TRUE(frame().runCommand(CMainFrame::kFindText));
  }
  EXPECT_EQ(QDir::cleanPath(findFolder), QDir::cleanPath(QString::fromStdString(folder.path())));
}

TEST_F(MainFrameTest, SwitchesBetweenBrowserViewerAndFullScreen)
{
  TempFolder folder;
  const QString first = copySample(folder, "example_2000.dwg", "a.dwg");
  const QString second = copySample(folder, "example_2018.dxf", "B.DXF");
  start(first);
  ASSERT_NE(control().database(), nullptr);

  // Back to browser shows the drawing's folder.
  ASSERT_TRUE(frame().runCommand(CMainFrame::kBackToBrowser));
  settle();
  EXPECT_FALSE(view().viewerMode());
  EXPECT_FALSE(frame().viewerMenusActive());
  EXPECT_FALSE(view().browserList().isHidden());
  EXPECT_TRUE(view().viewCtrl().isHidden());
  EXPECT_TRUE(frame().viewerToolBar()->isHidden());
  EXPECT_FALSE(frame().browserToolBar()->isHidden());
  EXPECT_EQ(QDir(view().browserList().folder()), QDir(QString::fromStdString(folder.path())));
  ASSERT_EQ(view().browserList().rowCount(), 2);

  // A double click opens a row; next and previous walk the list.
  CFileBrowserList& list = view().browserList();
  sendMouse(list.viewport(), QEvent::MouseButtonDblClick, list.visualItemRect(list.item(0)).center());
  settle();
  EXPECT_TRUE(view().viewerMode());
  EXPECT_EQ(control().drawingPath(), first);
  EXPECT_FALSE(enabled(CMainFrame::kPreviousDrawing));
  ASSERT_TRUE(frame().runCommand(CMainFrame::kNextDrawing));
  EXPECT_EQ(control().drawingPath(), second);
  EXPECT_FALSE(enabled(CMainFrame::kNextDrawing));
  EXPECT_FALSE(frame().runCommand(CMainFrame::kNextDrawing));
  ASSERT_TRUE(frame().runCommand(CMainFrame::kPreviousDrawing));
  EXPECT_EQ(control().drawingPath(), first);

  // Full screen hides the bars, the menus and the tabs; leaving it brings them back.
  for (bool fullScreen : {true, false}) {
    ASSERT_TRUE(frame().runCommand(CMainFrame::kFullScreen));
    settle();
    EXPECT_EQ(frame().isFullScreen(), fullScreen);
    for (const QWidget* hidden : {static_cast<const QWidget*>(frame().menuBar()),
                                  static_cast<const QWidget*>(frame().viewerToolBar()),
                                  static_cast<const QWidget*>(frame().progressStatusBar()),
                                  static_cast<const QWidget*>(&view().viewCtrl().tabStrip())})
      EXPECT_EQ(hidden->isHidden(), fullScreen);
  }
  EXPECT_TRUE(frame().viewerMenusActive());

  // White background and black and white: the background command waits while the
  // drawing shows black on white.
  ASSERT_EQ(control().getBackgroundColor(), 0u);
  ASSERT_TRUE(frame().runCommand(CMainFrame::kWhiteBackground));
  EXPECT_EQ(control().getBackgroundColor(), 0xFFFFFFu);
  EXPECT_TRUE(frame().commandAction(CMainFrame::kWhiteBackground)->isChecked());
  ASSERT_TRUE(frame().runCommand(CMainFrame::kMonochrome));
  EXPECT_TRUE(frame().commandAction(CMainFrame::kMonochrome)->isChecked());
  EXPECT_FALSE(frame().runCommand(CMainFrame::kWhiteBackground));
  EXPECT_EQ(control().getBackgroundColor(), 0xFFFFFFu);

  // The bar toggles check their items by the bars' visibility.
  ASSERT_TRUE(frame().runCommand(CMainFrame::kStatusBar));
  EXPECT_TRUE(frame().progressStatusBar()->isHidden());
  EXPECT_FALSE(frame().commandAction(CMainFrame::kStatusBar)->isChecked());
  ASSERT_TRUE(frame().runCommand(CMainFrame::kViewerToolBar));
  EXPECT_TRUE(frame().viewerToolBar()->isHidden());
  EXPECT_FALSE(frame().commandAction(CMainFrame::kViewerToolBar)->isChecked());
}

TEST_F(MainFrameTest, FullScreenFromTheBrowserReturnsToTheBrowser)
{
  writeSettings(1, 0);
  start();
  ASSERT_FALSE(view().viewerMode());
  ASSERT_TRUE(frame().runCommand(CMainFrame::kFullScreen));
  settle();
  EXPECT_TRUE(frame().isFullScreen());
  EXPECT_FALSE(view().viewCtrl().isHidden());
  EXPECT_FALSE(frame().browserToolBar()->isHidden());
  ASSERT_TRUE(frame().runCommand(CMainFrame::kFullScreen));
  settle();
  EXPECT_FALSE(frame().isFullScreen());
  EXPECT_FALSE(view().browserList().isHidden());
  EXPECT_TRUE(view().viewCtrl().isHidden());
  EXPECT_FALSE(frame().viewerMenusActive());
  EXPECT_FALSE(frame().browserToolBar()->isHidden());
}

TEST_F(MainFrameTest, LoadingShowsItsProgressInTheStatusBar)
{
  start();
  CProgStatusBar& bar = *frame().progressStatusBar();
  EventSpy spy(QEvent::Show);
  const_cast<QProgressBar*>(bar.progressBar())->installEventFilter(&spy);
  ASSERT_TRUE(frame().openFromCommandLine(samplePath("example_2007.dwg")));
  EXPECT_GE(spy.count, 1);
  EXPECT_TRUE(bar.progressBar()->isHidden());
  EXPECT_EQ(bar.currentMessage(), CProgStatusBar::idleMessage());
}

// Once the read ends the progress bar moves on through the first frame, which records
// every entity of the drawing, and is hidden when the drawing shows.
TEST_F(MainFrameTest, TheFirstFrameMovesTheProgressBar)
{
  start();
  CPQDwgCtrl& shown = control();
  std::set<int> frameValues;
  QObject::connect(frame().progressStatusBar()->progressBar(), &QProgressBar::valueChanged, [&](int value) {
    if (shown.database() && value > 0)
      frameValues.insert(value);
  });
  ASSERT_TRUE(frame().openFromCommandLine(samplePath("example_2000.dwg")));
  EXPECT_GT(frameValues.size(), 2u);
  EXPECT_EQ(frameValues.count(100), 1u);
  EXPECT_TRUE(frame().progressStatusBar()->progressBar()->isHidden());
  EXPECT_TRUE(m_messages.empty());
}

// A resize that the first frame's progress lets through waits for the frame, and may then
// rebuild the device with its model: the open ends soundly and the drawing shows.
TEST_F(MainFrameTest, AResizeWhileTheFirstFrameRecordsIsTakenAfterIt)
{
  start();
  frame().showNormal();
  frame().resize(500, 400);
  settle();
  int grown = 0;
  QTimer grow;
  QObject::connect(&grow, &QTimer::timeout, [&] {
    if (control().isOpening() && grown < 40) {
      frame().resize(frame().width() + 30, frame().height() + 20);
      ++grown;
    }
  });
  grow.start(0);
  ASSERT_TRUE(frame().openFromCommandLine(samplePath("example_2000.dwg")));
  grow.stop();
  EXPECT_GT(grown, 0);
  EXPECT_GT(drawingPixels(), 200);
}

// While a drawing reads, the window paints what waits to be painted and the progress
// bar moves; an open asked for meanwhile is refused without a word, and the drawing read
// is the one shown.
TEST_F(MainFrameTest, ReadingLetsTheWindowPaintAndRefusesAnotherOpen)
{
  start(samplePath("example_2000.dwg"));
  CPQDwgCtrl& shown = control();
  ASSERT_TRUE(shown.isVisible());
  EventSpy paints(QEvent::Paint);
  shown.installEventFilter(&paints);
  std::set<int> readingValues;
  int readingPaints = 0;
  // The drawing shown is the first one until the second is read.
  QObject::connect(frame().progressStatusBar()->progressBar(), &QProgressBar::valueChanged, [&](int value) {
    if (shown.drawingPath() != samplePath("example_2000.dwg"))
      return;
    readingValues.insert(value);
    readingPaints = paints.count;
  });
  int nestedControlOpen = -1;
  int nestedFrameOpen = -1;
  QTimer nested;
  nested.setSingleShot(true);
  QObject::connect(&nested, &QTimer::timeout, [&] {
    nestedFrameOpen = frame().openFromCommandLine(samplePath("example_2004.dwg"));
    nestedControlOpen = shown.OpenDwg(samplePath("example_2004.dwg"));
  });
  nested.start(0);
  shown.update();
  ASSERT_TRUE(frame().openFromCommandLine(samplePath("example_2007.dwg")));
  EXPECT_GT(readingValues.size(), 2u);
  EXPECT_GE(readingPaints, 1);
  EXPECT_EQ(nestedFrameOpen, 0);
  EXPECT_EQ(nestedControlOpen, 0);
  EXPECT_EQ(shown.drawingPath(), samplePath("example_2007.dwg"));
  EXPECT_NE(shown.database(), nullptr);
  EXPECT_TRUE(m_messages.empty());
}

TEST_F(MainFrameTest, StartsByTheBrowserSettings)
{
  const struct
  {
    int startWithBrowser;
    int startNoBrowser;
    bool browserShown;
    bool backAllowed;
  } cases[] = {{1, 0, true, true}, {0, 0, false, true}, {0, 1, false, false}};
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.startWithBrowser * 10 + entry.startNoBrowser);
    writeSettings(entry.startWithBrowser, entry.startNoBrowser);
    start();
    EXPECT_EQ(view().viewerMode(), !entry.browserShown);
    EXPECT_EQ(view().browserList().isHidden(), !entry.browserShown);
    EXPECT_EQ(view().viewCtrl().isHidden(), entry.browserShown);
    EXPECT_EQ(frame().browserToolBar()->isHidden(), !entry.browserShown);
    EXPECT_EQ(enabled(CMainFrame::kBackToBrowser), entry.backAllowed);
    // Nothing is loaded: the view commands wait for a drawing.
    for (int command : {CMainFrame::kPan, CMainFrame::kZoomWindow, CMainFrame::kZoomIn, CMainFrame::kZoomOut,
                        CMainFrame::kZoomExtents})
      EXPECT_FALSE(enabled(command)) << command;
    EXPECT_FALSE(enabled(CMainFrame::kPreviousDrawing));
    EXPECT_EQ(frame().commandAction(CMainFrame::kStartWithBrowser)->isChecked(), entry.browserShown);
    m_app.reset();
  }
}

TEST_F(MainFrameTest, StartWithBrowserToggleIsKeptInTheSettingsFile)
{
  start();
  ASSERT_FALSE(view().startWithBrowser());
  ASSERT_TRUE(frame().runCommand(CMainFrame::kStartWithBrowser));
  EXPECT_TRUE(frame().commandAction(CMainFrame::kStartWithBrowser)->isChecked());
  m_app.reset();

  ViewerSettings read;
  ColorIndexValues widths;
  readSettingsFile(settingsFilePath(), read, widths);
  EXPECT_EQ(read.startWithBrowser, 1);
}

TEST_F(MainFrameTest, FindTextShowsTheMatchesInTheBrowserAndLeavesTheProgressBarAlone)
{
  ViewerSettings settings;
  settings.startWithBrowser = 1;
  settings.thumbnailWidth = 100;
  settings.thumbnailHeight = 80;
  ASSERT_TRUE(writeSettingsFile(settingsFolder(), settings, ColorIndexValues()));
  start();
  CFileBrowserList& list = view().browserList();
  EXPECT_FALSE(frame().folderTreeBar()->isHidden());
  EXPECT_EQ(list.thumbnailSize(), QSize(100, 80));
  ASSERT_TRUE(frame().commandAction(CMainFrame::kFindText));
  ASSERT_TRUE(frame().commandAction(CMainFrame::kThumbnailSize));

  DrawingFolder drawings;
  int barChanges = 0;
  QObject::connect(frame().progressStatusBar()->progressBar(), &QProgressBar::valueChanged, [&] { ++barChanges; });
  TextFinder finder;
  finder.searchText = QStringLiteral("valoro de la teksto");
  finder.includeSubfolders = true;
  EXPECT_TRUE(frame().searchText(finder, drawings.path()));
  EXPECT_TRUE(list.searchResults());
  EXPECT_EQ(list.names(), (QStringList{"example_2000.dwg", "example_r12.dxf"}));
  EXPECT_EQ(list.pathOf(1), drawings.file("example_r12.dxf"));
  EXPECT_EQ(barChanges, 0);
  EXPECT_TRUE(m_messages.empty());

  ASSERT_TRUE(view().OpenDrawing(drawings.file("example_2000.dwg")));
  EXPECT_TRUE(frame().folderTreeBar()->isHidden());
}

// OK in find text with no text asks for it and keeps the dialog, the search not run;
// with a text typed then, OK searches.
TEST_F(MainFrameTest, FindTextWithNoTextAsksForTheText)
{
  start();
  DrawingFolder drawings;
  CFileBrowserList& list = view().browserList();
  bool keptOpen = false;
  std::vector<QString> asked;
  {
    ModalAnswers answers([&](QDialog& dialog) {
      auto* find = dynamic_cast<CFindTextDlg*>(&dialog);
      if (!find)
        return;
      find->folderEdit()->setText(drawings.path());
      auto* buttons = find->findChild<QDialogButtonBox*>();
      ASSERT_TRUE(buttons);
      buttons->button(QDialogButtonBox::Ok)->click();
      keptOpen = find->isVisible();
      asked = m_messages;
      find->textEdit()->setText(QStringLiteral("valoro de la teksto"));
      buttons->button(QDialogButtonBox::Ok)->click();
    });
    ASSERT_TRUE(frame().runCommand(CMainFrame::kFindText));
  }
  EXPECT_TRUE(keptOpen);
  EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("Please enter the text to find.")});
  EXPECT_TRUE(list.searchResults());
  EXPECT_EQ(list.names(), (QStringList{"example_2000.dwg", "example_r12.dxf"}));
  EXPECT_EQ(m_messages.size(), 1u);
}

// The browser's view commands and the list modes they give, the thumbnails last.
const struct
{
  int command;
  int mode;
} kBrowserModeItems[] = {{CMainFrame::kBrowserDetails, CFileBrowserList::kDetails},
                         {CMainFrame::kBrowserIcons, CFileBrowserList::kSmallIcons},
                         {CMainFrame::kBrowserList, CFileBrowserList::kList},
                         {CMainFrame::kBrowserThumbnails, CFileBrowserList::kThumbnails}};

// The browser menu's view items switch the list's mode and show the current one checked,
// whichever menu changed it; in viewer mode they are off.
TEST_F(MainFrameTest, BrowserViewItemsSwitchTheListModeAndCheckTheCurrentOne)
{
  TempFolder folder;
  const QString drawing = copySample(folder, "example_2000.dwg", "a.dwg");
  start(drawing);
  ASSERT_TRUE(frame().runCommand(CMainFrame::kBackToBrowser));
  settle();
  CFileBrowserList& list = view().browserList();
  const auto& items = kBrowserModeItems;
  QMenu* viewMenu = frame().menuBar()->actions().value(1)->menu();
  ASSERT_NE(viewMenu, nullptr);
  for (const auto& item : items)
    EXPECT_TRUE(viewMenu->actions().contains(frame().commandAction(item.command))) << item.command;
  const auto checkedCommands = [&] {
    std::set<int> commands;
    for (const auto& item : items)
      if (frame().commandAction(item.command)->isChecked())
        commands.insert(item.command);
    return commands;
  };
  EXPECT_EQ(checkedCommands(), std::set<int>{CMainFrame::kBrowserThumbnails});
  for (const auto& item : items) {
    ASSERT_TRUE(frame().runCommand(item.command)) << item.command;
    EXPECT_EQ(list.mode(), item.mode);
    EXPECT_EQ(checkedCommands(), std::set<int>{item.command});
    EXPECT_EQ(list.rowCount(), 1) << item.command;
  }
  // The list's own menu item checks the frame's.
  ASSERT_TRUE(list.runCommand(CFileBrowserList::kViewDetails));
  EXPECT_EQ(checkedCommands(), std::set<int>{CMainFrame::kBrowserDetails});
  EXPECT_EQ(list.pathOf(0), drawing);

  list.details().topLevelItem(0)->setSelected(true);
  sendMouse(list.details().viewport(), QEvent::MouseButtonPress,
            list.details().visualItemRect(list.details().topLevelItem(0)).center());
  sendMouse(list.details().viewport(), QEvent::MouseButtonDblClick,
            list.details().visualItemRect(list.details().topLevelItem(0)).center());
  settle();
  ASSERT_TRUE(view().viewerMode());
  EXPECT_EQ(control().drawingPath(), drawing);
  for (const auto& item : items)
    EXPECT_FALSE(enabled(item.command)) << item.command;
}


TEST_F(MainFrameTest, BrowserToolBarViewButtonsAndTheirDropDownSwitchTheListMode)
{
  TempFolder folder;
  const QString drawing = copySample(folder, "example_2000.dwg", "a.dwg");
  start(drawing);
  ASSERT_TRUE(frame().runCommand(CMainFrame::kBackToBrowser));
  settle();
  CFileBrowserList& list = view().browserList();
  CDropDownToolBar& bar = *frame().browserToolBar();
  const auto& items = kBrowserModeItems;
  QToolButton* drop = bar.button(CMainFrame::kBrowserViewDrop);
  ASSERT_NE(drop, nullptr);
  ASSERT_NE(drop->menu(), nullptr);
  EXPECT_EQ(drop->popupMode(), QToolButton::MenuButtonPopup);
  // The menu's entries are the four modes, the list's mode checked.
  std::set<int> listed, checked;
  for (QAction* entry : drop->menu()->actions()) {
    listed.insert(entry->data().toInt());
    if (entry->isChecked())
      checked.insert(entry->data().toInt());
  }
  EXPECT_EQ(listed, (std::set<int>{CMainFrame::kBrowserThumbnails, CMainFrame::kBrowserDetails,
                                   CMainFrame::kBrowserIcons, CMainFrame::kBrowserList}));
  EXPECT_EQ(checked, std::set<int>{CMainFrame::kBrowserThumbnails});
  for (const auto& item : items) {
    SCOPED_TRACE(item.command);
    // The tool bar's button, then the drop-down's entry back from another mode.
    QToolButton* button = bar.button(item.command);
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(list.mode(), item.mode);
    frame().runCommand(item.command == CMainFrame::kBrowserList ? CMainFrame::kBrowserIcons : CMainFrame::kBrowserList);
    for (QAction* entry : drop->menu()->actions())
      if (entry->data().toInt() == item.command)
        entry->trigger();
    EXPECT_EQ(list.mode(), item.mode);
    EXPECT_TRUE(frame().commandAction(item.command)->isChecked());
    // The drop-down's button names the mode shown, never blank.
    EXPECT_EQ(drop->text(), frame().commandAction(item.command)->iconText());
    EXPECT_FALSE(drop->text().isEmpty());
  }
  // The drop-down's own button changes nothing.
  EXPECT_TRUE(frame().runCommand(CMainFrame::kBrowserViewDrop));
  drop->click();
  EXPECT_EQ(list.mode(), CFileBrowserList::kThumbnails);

  ASSERT_TRUE(frame().runCommand(CMainFrame::kViewerMode));
  settle();
  ASSERT_TRUE(view().viewerMode());
  EXPECT_FALSE(enabled(CMainFrame::kBrowserViewDrop));
}
}

// The menus' items read as the resources hold them; Ctrl+P prints; the browser's View
// menu toggles the folder bar and shows it checked; the status bar has the lock panes.
TEST_F(MainFrameTest, MenuTextsAcceleratorsFolderItemAndLockPanes)
{
  TempFolder folder;
  start(copySample(folder, "2000/Line.dwg", "a.dwg"));
  const struct
  {
    int command;
    const char* text;
  } texts[] = {
      {CMainFrame::kThumbnailSize, "设置缩略图大小"}, {CMainFrame::kPublishPdf, "转换到PDF"},
      {CMainFrame::kPublishImage, "转换到JPG,BMP"},   {CMainFrame::kPrint, "打印\tCtrl+P"},
      {CMainFrame::kPrintSetup, "打印设置"},          {CMainFrame::kFolderBar, "文件夹"},
      {CMainFrame::kFindText, "查找文字"},
  };
  for (const auto& t : texts) {
    ASSERT_NE(frame().commandAction(t.command), nullptr) << t.command;
    EXPECT_EQ(frame().commandAction(t.command)->text().toStdString(), t.text);
  }
  const auto inMenus = [this](int command) {
    for (QAction* menu : frame().menuBar()->actions())
      if (menu->menu() && menu->menu()->actions().contains(frame().commandAction(command)))
        return true;
    return false;
  };
  EXPECT_TRUE(inMenus(CMainFrame::kPrintSetup));

  std::vector<std::string> seen;
  {
    ModalAnswers answers([](QDialog& dialog) { dialog.reject(); });
    frame().activateWindow();
    QTest::keyClick(&frame(), Qt::Key_P, Qt::ControlModifier);
    settle();
    seen = answers.seen;
  }
  EXPECT_EQ(seen, std::vector<std::string>{"QDialog"}) << "the print settings";

  ASSERT_TRUE(frame().runCommand(CMainFrame::kBackToBrowser));
  settle();
  EXPECT_TRUE(inMenus(CMainFrame::kFolderBar));
  QAction* folderItem = frame().commandAction(CMainFrame::kFolderBar);
  for (const bool shown : {false, true}) {
    ASSERT_TRUE(frame().runCommand(CMainFrame::kFolderBar));
    EXPECT_EQ(frame().folderTreeBar()->isVisible(), shown);
    EXPECT_EQ(folderItem->isChecked(), shown);
  }

  const CProgStatusBar* bar = frame().progressStatusBar();
  const char* locks[] = {"CAP", "NUM", "SCRL"};
  const Qt::Key keys[] = {Qt::Key_CapsLock, Qt::Key_NumLock, Qt::Key_ScrollLock};
  for (std::size_t i = 0; i < 3; ++i) {
    const QLabel* pane = bar->lockPanes()[i];
    EXPECT_EQ(pane->objectName(), QString::number(59137 + int(i)));
    EXPECT_TRUE(pane->isVisible());
    EXPECT_GT(pane->x(), bar->paneRect().right());
    for (const char* text : {locks[i], ""}) {
      QKeyEvent press(QEvent::KeyPress, keys[i], Qt::NoModifier);
      QCoreApplication::sendEvent(frame().windowHandle(), &press);
      EXPECT_EQ(pane->text().toStdString(), text);
    }
  }
}

namespace {

// The commands of a tool bar's entries in order: 0 for a separator, a box by its id.
std::vector<int> barCommands(const CDropDownToolBar& bar)
{
  std::vector<int> commands;
  for (QAction* action : bar.actions()) {
    const QWidget* box = bar.widgetForAction(action);
    commands.push_back(action->isSeparator()     ? 0
                       : action->data().isValid() ? action->data().toInt()
                       : box                      ? box->objectName().toInt()
                                                  : -1);
  }
  return commands;
}

// The viewer's and the browser's tool bars hold the buttons of their resources, in order,
// with the layer box in the viewer's.
TEST_F(MainFrameTest, ToolBarsHoldTheirButtonsInOrder)
{
  start();
  EXPECT_EQ(barCommands(*frame().viewerToolBar()),
            (std::vector<int>{32778, 57607, 0, 33772, 33773, 33775, 33774, 32777, 32820, 32779, 32780, 0, 32786, 32789,
                              879, 32790, 0, 32818}));
  EXPECT_EQ(barCommands(*frame().browserToolBar()),
            (std::vector<int>{33771, 32778, 32822, 32783, 32784, 32785, 32787, 32781, 0, 32846, 0, 32847, 0, 32818}));
}

// A command's prompt shows in the status bar and after its line feed as the tool tip.
TEST_F(MainFrameTest, DimensionAndMarkupManagerCommandsPromptInTheStatusBarAndTheirTips)
{
  start();
  for (const int command : {CMainFrame::kAlignedDimension, CMainFrame::kLinearDimension,
                            CMainFrame::kAngularDimension, CMainFrame::kRadiusDimension, CMainFrame::kMarkupManager}) {
    const QAction* action = frame().commandAction(command);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->statusTip(), action->text()) << command;
    EXPECT_EQ(action->toolTip(), action->text()) << command;
  }
  EXPECT_EQ(frame().commandAction(CMainFrame::kMarkupManager)->statusTip().toStdString(), "标记管理");
}

// F1 and the Help menu open the help file beside the program through the desktop; without
// the file the user is told so.
TEST_F(MainFrameTest, HelpOpensTheHelpFileBesideTheProgram)
{
  start();
  std::vector<QUrl> opened;
  setDesktopOpener([&opened](const QUrl& url) { return opened.push_back(url), true; });
  const QString help = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Quovel.chm"));
  ASSERT_FALSE(QFileInfo::exists(help));
  EXPECT_EQ(frame().commandAction(CMainFrame::kHelp)->text().toStdString(), "帮助\tF1");
  ASSERT_TRUE(frame().runCommand(CMainFrame::kHelp));
  EXPECT_TRUE(opened.empty());
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_TRUE(m_messages[0].contains(QDir::toNativeSeparators(help)));
  {
    QFile file(help);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  frame().activateWindow();
  QTest::keyClick(&frame(), Qt::Key_F1);
  settle();
  QFile::remove(help);
  setDesktopOpener({});
  EXPECT_EQ(opened, std::vector<QUrl>{QUrl::fromLocalFile(help)});
  EXPECT_EQ(m_messages.size(), 1u);
}

// The markup tool bar's dimension button repeats the dimension command last chosen, whose
// name it shows and which its drop-down menu shows checked.
TEST_F(MainFrameTest, DimensionButtonRepeatsTheDimensionLastChosen)
{
  TempFolder folder;
  start(copySample(folder, "2000/Line.dwg", "a.dwg"));
  CDropDownToolBar& bar = *frame().markupToolBar();
  QToolButton* drop = bar.button(CMainFrame::kDimensionDrop);
  ASSERT_NE(drop, nullptr);
  ASSERT_NE(drop->menu(), nullptr);
  EXPECT_EQ(drop->popupMode(), QToolButton::MenuButtonPopup);
  const auto checkedEntries = [drop] {
    QMetaObject::invokeMethod(drop->menu(), "aboutToShow");
    std::set<int> checked;
    for (QAction* entry : drop->menu()->actions())
      if (entry->isChecked())
        checked.insert(entry->data().toInt());
    return checked;
  };
  CPQDwgCtrl& control = view().drawingControl();
  const struct
  {
    int command; // 0: the drop-down's button
    int mode;
    int shown;
    const char* text;
  } steps[] = {
      {0, DimensionInput::kAligned, CMainFrame::kAlignedDimension, "排列"},
      {CMainFrame::kRadiusDimension, DimensionInput::kRadius, CMainFrame::kRadiusDimension, "半径"},
      {0, DimensionInput::kRadius, CMainFrame::kRadiusDimension, "半径"},
      {CMainFrame::kLinearDimension, DimensionInput::kStraight, CMainFrame::kLinearDimension, "直线"},
      {0, DimensionInput::kStraight, CMainFrame::kLinearDimension, "直线"},
  };
  EXPECT_EQ(drop->text().toStdString(), "排列");
  EXPECT_EQ(checkedEntries(), std::set<int>{CMainFrame::kAlignedDimension});
  std::vector<std::string> entries;
  for (QAction* entry : drop->menu()->actions())
    entries.push_back(entry->text().toStdString());
  EXPECT_EQ(entries, (std::vector<std::string>{"排列", "直线", "角度", "半径"}));
  for (const auto& step : steps) {
    SCOPED_TRACE(int(&step - steps));
    if (step.command) {
      // Chosen from the drop-down's menu.
      for (QAction* entry : drop->menu()->actions())
        if (entry->data().toInt() == step.command)
          entry->trigger();
    } else {
      drop->click();
    }
    EXPECT_EQ(control.dimensionMode(), step.mode);
    EXPECT_EQ(drop->text().toStdString(), step.text);
    EXPECT_EQ(checkedEntries(), std::set<int>{step.shown});
    control.cancelDimension();
  }
  // The menu's own items choose as well; without a drawing the button is off.
  ASSERT_TRUE(frame().runCommand(CMainFrame::kAngularDimension));
  EXPECT_EQ(drop->text().toStdString(), "角度");
  control.cancelDimension();
}

} // namespace
