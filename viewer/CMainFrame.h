#pragma once
#include "viewer/RegistrySettings.h"

#include <QList>
#include <QMainWindow>
#include <QRect>
#include <QStringList>

class CDropDownToolBar;
class CFolderTreeBar;
class CProgStatusBar;
class CQuovel2005View;
class CToolBarListCtrl;
class QDockWidget;
class QMenu;
class QMimeData;
class QvDbDatabase;
class TextFinder;

// The program's one top-level window: browser mode shows a folder's drawings, viewer
// mode one drawing in the drawing control; viewer mode has a full-screen variant. Menu
// and tool-bar commands carry their command ids in their actions' data; one update pass
// enables and checks them by the state of the view and the drawing.
class CMainFrame : public QMainWindow
{
public:
  // The command ids of the frame's menus, tool bars and accelerators.
  enum Command
  {
    kOpen = 32778,
    kViewerMode = 32846,
    kBackToBrowser = 32790,
    kExit = 57665,
    kPan = 33772,
    kZoomWindow = 33773,
    kZoomIn = 33774,
    kZoomOut = 33775,
    kZoomExtents = 32777,
    kPreviousDrawing = 32779,
    kNextDrawing = 32780,
    kFullScreen = 32793,
    kViewerToolBar = 59392,
    kStatusBar = 59393,
    kBrowserToolBar = 32791,
    kMonochrome = 32825,
    kWhiteBackground = 32811,
    kStartWithBrowser = 32823,
    kAbout = 57664,
    kEnglish = 32851,
    kGerman = 32852,
    kLayerCombo = 879,
    kMeasureDistance = 32838,
    kMeasureArea = 32844,
    kOpenMarkups = 32807,
    kSaveMarkups = 32806,
    kRedLine = 32804,
    kRedLineEnd = 32808,
    kDimensionSettings = 32863,
    kAlignedDimension = 32854,
    kLinearDimension = 32865,
    kAngularDimension = 32856,
    kRadiusDimension = 32857,
    kRectangleMarkup = 32798,
    kRoundRectMarkup = 32799,
    kEllipseMarkup = 32800,
    kCloudMarkup = 32801,
    kTextBoxMarkup = 32834,
    kShowMarkups = 32803,
    kDeleteMarkups = 32805,
    kMarkupManager = 32840,
    kMail = 32836,
    kLayers = 32789,
    kFontFolders = 32786,
    kXrefManager = 32839,
    kRotate = 32820,
    kFindText = 32822,
    kThumbnailSize = 32847,
    kPrint = 57607,
    kPrintPreview = 57609,
    kPublishImage = 32815,
    kPublishPdf = 32813,
    kBrowserThumbnails = 32783,
    kBrowserDetails = 32784,
    kBrowserIcons = 32785,
    kBrowserList = 32787,
    kBrowserViewDrop = 32781,
    kFolderBar = 33771,
    kPrintSetup = 57606,
    kHelp = 32818,
    // The markup tool bar's drop-down button: repeats the dimension command last chosen.
    kDimensionDrop = 32860,
    // The first of the four entries of the recent-file list.
    kRecentFile1 = 57616,
  };

  // Makes the menus, the tool bars, the status bar and the view with its drawing control.
  CMainFrame();
  // Writes the language mode unless it was never chosen.
  ~CMainFrame() override;

  CQuovel2005View* view() const { return m_view; }
  void registerView(CQuovel2005View* view);

  // Refills the tool bar's layer box from the drawing's layer table; empties it for none.
  void fillLayerCombo(QvDbDatabase* database);
  // Switches the named layer of the drawing on or off and redraws it.
  void setLayerOn(const QString& name, bool on);
  // Refills the markup manager's list when that bar is shown; what the drawing control
  // put into it, else 0.
  int refreshMarkupList();
  // Checks or unchecks the menu items and buttons of the command.
  void checkCommand(int command, bool checked);
  void setStatusText(const QString& text);
  // The window title of the drawing shown.
  void showDrawingTitle(const QString& path);

  // The layouts: viewer (optionally full screen), browser, and back from full screen.
  bool isFullScreen() const;
  void setViewerLayout(bool fullScreen);
  void setBrowserLayout();
  void leaveFullScreen();
  // After a drawing opened: the viewer layout.
  void enterViewerMode(bool enter);
  // The layout chosen at start-up by the start-with-browser setting.
  void applyStartMode(bool startWithBrowser);
  void hideBrowserToolbar();

  // Opens a new mail message with the file attached (none for an empty path), subject
  // "Parlinq"; the files list, when given, replaces the single file.
  void mailFile(const QString& path);
  void mailFiles(const QStringList& paths);
  // Searches the folder with the finder, as find text does after its dialog: a progress
  // dialog shows each drawing and takes Cancel, and the browser shows the matches. False
  // when the search was cancelled.
  bool searchText(TextFinder& finder, const QString& folder);
  // The bar of the folder tree, shown in browser mode.
  CFolderTreeBar* folderTreeBar() const { return m_folderBar; }

  // Opens the drawing in the view (start-up with a drawing on the command line).
  bool openFromCommandLine(const QString& path);
  // The File menus' recent-file list: the last four drawings opened, the newest first,
  // kept in the framework's profile. Its entries open their drawing; one that cannot be
  // opened leaves the list.
  QStringList recentFiles() const;
  void addRecentFile(const QString& path);
  // The entry's menu item ("&1" and the path for the first); hidden while it is empty.
  QAction* recentFileAction(int index) const { return m_recentFileActions.value(index); }

  // Runs a command as its menu item or button does; false for a command that is not
  // enabled or not known.
  bool runCommand(int command);
  // Whether the command may run now, as its menu item shows it.
  bool commandEnabled(int command) const;
  // Enables and checks every command by the current state.
  void updateCommands();

  CProgStatusBar* progressStatusBar() const { return m_statusBar; }
  CDropDownToolBar* viewerToolBar() const { return m_viewerToolBar; }
  CDropDownToolBar* browserToolBar() const { return m_browserToolBar; }
  // Measuring, red lines and notes; shown beside the viewer tool bar in viewer mode.
  CDropDownToolBar* markupToolBar() const { return m_markupToolBar; }
  // The "Markup manager" bar and the tool bar and list it holds; hidden until command 32840.
  QDockWidget* markupManagerBar() const { return m_markupBar; }
  CToolBarListCtrl* markupManager() const { return m_markupList; }
  // The action of a menu or tool-bar command, or null.
  QAction* commandAction(int command) const;
  // Whether the viewer's menus are the ones on the menu bar.
  bool viewerMenusActive() const { return m_viewerMenusActive; }

protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  struct CommandInfo;
  static const CommandInfo* commandInfo(int command);
  static QRect defaultNormalGeometry();
  void createActions();
  void createMenus();
  void createToolBars();
  void retranslate();
  void attachMenus(const QList<QMenu*>& menus);
  void restoreWindowRect();
  void showViewerToolBar(bool show);
  void showBrowserToolBar(bool show);
  // The browser list at the thumbnail size of the settings, its folder selected in the
  // folder tree.
  void showBrowserFolder();
  void showRecentFiles();
  void openRecentFile(int index);

  // The command handlers.
  void openDrawingDialog();
  // The folder the open dialog starts in: the open drawing's in viewer mode, else the
  // folder the browser shows.
  QString openDialogFolder() const;
  // Whether a drop of the data is taken: a drawing first, and no drawing reading.
  bool takesDrop(const QMimeData* mime) const;
  // A file the browser renamed: the recent files and the open drawing follow it.
  void fileRenamed(const QString& path, const QString& newPath);
  void viewerMode();
  void backToBrowser();
  void exitProgram();
  void previousDrawing();
  void nextDrawing();
  void toggleViewerToolBar();
  void toggleStatusBar();
  void toggleFolderBar();
  void toggleBrowserToolBar();
  void toggleWhiteBackground();
  void toggleStartWithBrowser();
  void about();
  void switchToEnglish();
  void switchToGerman();
  void toggleMarkupManager();
  // The drop-down repeats the type: 0 linear, 1 aligned, 2 angular, 3 radius.
  void setDimensionType(int type);
  // The browser tool bar's view drop-down shows the list's mode.
  void showBrowserViewDrop();
  // Opens the help file beside the program; a message when it cannot.
  void openHelp();
  void mailDrawing();
  void editLayerStates();
  void editFontFolders();
  void manageXrefs();
  void findText();
  void thumbnailSize();
  // The browser list's view modes by the command; the current one is checked.
  void browserThumbnails();
  void browserDetails();
  void browserIcons();
  void browserListMode();
  void setBrowserViewMode(int command);
  void switchLanguage(int mode);

  CProgStatusBar* m_statusBar;
  CDropDownToolBar* m_viewerToolBar;
  CDropDownToolBar* m_browserToolBar;
  CDropDownToolBar* m_markupToolBar;
  QDockWidget* m_markupBar;
  CToolBarListCtrl* m_markupList;
  CFolderTreeBar* m_folderBar;
  CQuovel2005View* m_view = nullptr;
  QList<QMenu*> m_browserMenus;
  QList<QMenu*> m_viewerMenus;
  QList<QAction*> m_recentFileActions;
  RecentFileList m_recentFiles;
  QRect m_savedWindowRect;
  bool m_savedMaximized = false;
  bool m_viewerToolBarShown = false;
  bool m_statusBarShown = true;
  bool m_toolBarShown = true;
  // The dimension command the markup tool bar's drop-down repeats; the aligned one, which
  // its menu shows checked, until one is chosen.
  int m_dimensionType = 1;
  bool m_viewerMenusActive = false;
  int m_fullScreen = 0;
  // The folder the browser last showed with drawings in it; find text starts there.
  QString m_browserFolder;
};

// The main frame of the program, or null before it is made or after it is gone.
CMainFrame* getMainWindow();
