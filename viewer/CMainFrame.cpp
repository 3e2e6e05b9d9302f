#include "viewer/CMainFrame.h"

#include "database/drawing/QvDbDatabase.h"
#include "viewer/browser/CFileBrowserList.h"
#include "viewer/browser/CFindTextDlg.h"
#include "viewer/browser/CFolderTreeBar.h"
#include "viewer/browser/CThumbnailSizeDlg.h"
#include "viewer/browser/TextFinder.h"
#include "viewer/CDropDownToolBar.h"
#include "viewer/CFontFolderDlg.h"
#include "viewer/CLayerPropertiesDlg.h"
#include "viewer/CPQDwgCtrl.h"
#include "viewer/CPQDwgViewCtrl.h"
#include "viewer/CProgStatusBar.h"
#include "viewer/CQuovel2005View.h"
#include "viewer/CQuovelApp.h"
#include "viewer/CSearchProgressDlg.h"
#include "viewer/CToolBarListCtrl.h"
#include "viewer/CXrefManagerDlg.h"
#include "viewer/MailSending.h"
#include "viewer/QtStrings.h"
#include "viewer/RegistrySettings.h"
#include "viewer/SettingsFile.h"
#include "viewer/ViewerHostAppServices.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QUrl>

#include <algorithm>
#include <iterator>

namespace {

CMainFrame* theMainFrame = nullptr;

QString translated(const char* text) { return QCoreApplication::translate("CMainFrame", text); }

constexpr const char* kOpenFilter = "Drawing Files (*.DWG *.DXF *.DWF);;DWG Files (*.DWG);;DXF Files (*.DXF);;"
                                    "DWF Files (*.DWF);;All Files (*)";
constexpr const char* kOpenInitialName = "*.DWG; *.DXF; *.DWF";

// When a command is enabled.
enum class Enable
{
  Always,
  Loaded,
  BrowserAllowed,
  PreviousDrawing,
  NextDrawing,
  NotMonochrome,
  NotEnglish,
  NotGerman,
  DrawingRedLine,
  LoadedMarkupsShown,
  ViewerMode,
  BrowserMode,
};

// What a checked command shows.
enum class Check
{
  None,
  ViewerToolBar,
  StatusBar,
  BrowserToolBar,
  Monochrome,
  WhiteBackground,
  StartWithBrowser,
  FolderBar,
  MarkupsShown,
  MarkupManager,
  BrowserViewMode,
};

// The accelerators of the frame, beside the shortcut texts the menus show: zoom in takes
// "+" (on the keypad too) as its menu shows, and "=".
const struct
{
  QKeyCombination keys;
  int command;
} kAccelerators[] = {
    {Qt::Key_Minus, CMainFrame::kZoomOut},
    {Qt::KeypadModifier | Qt::Key_Minus, CMainFrame::kZoomOut},
    {Qt::Key_Equal, CMainFrame::kZoomIn},
    {Qt::Key_Plus, CMainFrame::kZoomIn},
    {Qt::KeypadModifier | Qt::Key_Plus, CMainFrame::kZoomIn},
    {Qt::ControlModifier | Qt::Key_B, CMainFrame::kBackToBrowser},
    {Qt::ControlModifier | Qt::Key_F, CMainFrame::kFontFolders},
    {Qt::ControlModifier | Qt::Key_L, CMainFrame::kLayers},
    {Qt::ControlModifier | Qt::Key_O, CMainFrame::kOpen},
    {Qt::ControlModifier | Qt::Key_P, CMainFrame::kPrint},
    {Qt::Key_F1, CMainFrame::kHelp},
    {Qt::Key_PageDown, CMainFrame::kNextDrawing},
    {Qt::Key_PageUp, CMainFrame::kPreviousDrawing},
};

// The menus: title and command ids, 0 for a separator.
struct MenuLayout
{
  const char* title;
  std::initializer_list<int> commands;
};

// The recent-file list takes the place of kRecentFile1 in the File menus.
const MenuLayout kBrowserMenus[] = {
    {"文件(&F)", {CMainFrame::kOpen, CMainFrame::kViewerMode, 0, CMainFrame::kRecentFile1, 0, CMainFrame::kExit}},
    {"查看(&V)",
     {CMainFrame::kBrowserToolBar, CMainFrame::kStatusBar, CMainFrame::kFolderBar, CMainFrame::kFullScreen, 0,
      CMainFrame::kBrowserThumbnails,
      CMainFrame::kBrowserDetails, CMainFrame::kBrowserIcons, CMainFrame::kBrowserList, 0, CMainFrame::kFindText,
      CMainFrame::kThumbnailSize, 0, CMainFrame::kEnglish, CMainFrame::kGerman}},
    {"帮助(&H)", {CMainFrame::kHelp, CMainFrame::kAbout}},
};

const MenuLayout kViewerMenus[] = {
    {"文件(&F)",
     {CMainFrame::kOpen, CMainFrame::kOpenMarkups, CMainFrame::kSaveMarkups, CMainFrame::kBackToBrowser,
      CMainFrame::kPreviousDrawing, CMainFrame::kNextDrawing, 0, CMainFrame::kPrint, CMainFrame::kPrintPreview,
      CMainFrame::kPrintSetup, CMainFrame::kPublishPdf, CMainFrame::kPublishImage, 0, CMainFrame::kMail, 0, CMainFrame::kRecentFile1, 0,
      CMainFrame::kExit}},
    {"查看(&V)",
     {CMainFrame::kPan, CMainFrame::kZoomWindow, CMainFrame::kZoomIn, CMainFrame::kZoomOut, CMainFrame::kZoomExtents,
      CMainFrame::kRotate, 0, CMainFrame::kMeasureDistance, CMainFrame::kMeasureArea, 0, CMainFrame::kLayers,
      CMainFrame::kFontFolders, CMainFrame::kXrefManager, 0, CMainFrame::kFullScreen, CMainFrame::kMonochrome,
      CMainFrame::kWhiteBackground, CMainFrame::kStartWithBrowser, 0,
      CMainFrame::kViewerToolBar, CMainFrame::kStatusBar, 0, CMainFrame::kEnglish, CMainFrame::kGerman}},
    {"标记(&M)",
     {CMainFrame::kRedLine, CMainFrame::kRedLineEnd, CMainFrame::kTextBoxMarkup, 0, CMainFrame::kRectangleMarkup,
      CMainFrame::kRoundRectMarkup, CMainFrame::kEllipseMarkup, CMainFrame::kCloudMarkup, CMainFrame::kShowMarkups,
      CMainFrame::kMarkupManager, 0, CMainFrame::kAlignedDimension, CMainFrame::kLinearDimension,
      CMainFrame::kAngularDimension, CMainFrame::kRadiusDimension, 0, CMainFrame::kDimensionSettings}},
    {"帮助(&H)", {CMainFrame::kHelp, CMainFrame::kAbout}},
};

// The tool bars' buttons, 0 for a separator; the viewer's layer box takes the place of
// its button kLayerCombo.
const std::initializer_list<int> kViewerButtons = {
    CMainFrame::kOpen, CMainFrame::kPrint, 0,
    CMainFrame::kPan, CMainFrame::kZoomWindow, CMainFrame::kZoomOut, CMainFrame::kZoomIn, CMainFrame::kZoomExtents,
    CMainFrame::kRotate, CMainFrame::kPreviousDrawing, CMainFrame::kNextDrawing, 0,
    CMainFrame::kFontFolders, CMainFrame::kLayers, CMainFrame::kLayerCombo, CMainFrame::kBackToBrowser, 0,
    CMainFrame::kHelp};
const std::initializer_list<int> kBrowserButtons = {
    CMainFrame::kFolderBar, CMainFrame::kOpen, CMainFrame::kFindText,
    CMainFrame::kBrowserThumbnails, CMainFrame::kBrowserDetails, CMainFrame::kBrowserIcons, CMainFrame::kBrowserList,
    CMainFrame::kBrowserViewDrop, 0,
    CMainFrame::kViewerMode, 0,
    CMainFrame::kThumbnailSize, 0,
    CMainFrame::kHelp};
const std::initializer_list<int> kMarkupButtons = {
    CMainFrame::kMeasureDistance, CMainFrame::kMeasureArea, 0,
    CMainFrame::kDimensionDrop, 0,
    CMainFrame::kRedLine, CMainFrame::kTextBoxMarkup, 0,
    CMainFrame::kRectangleMarkup, CMainFrame::kRoundRectMarkup, CMainFrame::kEllipseMarkup, CMainFrame::kCloudMarkup,
    CMainFrame::kMarkupManager, CMainFrame::kShowMarkups};

// The dimension commands by the dimension type the drop-down repeats.
constexpr int kDimensionCommands[] = {CMainFrame::kLinearDimension, CMainFrame::kAlignedDimension,
                                      CMainFrame::kAngularDimension, CMainFrame::kRadiusDimension};

constexpr int kLayerComboWidth = 120;
constexpr int kLayerComboDropHeight = 150;

int commandOf(const QAction* action) { return action->data().isValid() ? action->data().toInt() : 0; }

CPQDwgCtrl* activeControl() { return CPQDwgCtrl::getActiveDwgCtrl(); }

// The frame's view commands of the browser list and the list's modes.
constexpr struct
{
  int command;
  int mode;
} kBrowserModes[] = {{CMainFrame::kBrowserThumbnails, CFileBrowserList::kThumbnails},
                     {CMainFrame::kBrowserDetails, CFileBrowserList::kDetails},
                     {CMainFrame::kBrowserIcons, CFileBrowserList::kSmallIcons},
                     {CMainFrame::kBrowserList, CFileBrowserList::kList}};

// The path of a drop: its first file, when that names a drawing.
QString droppedDrawing(const QMimeData* mime)
{
  if (!mime || !mime->hasUrls() || mime->urls().isEmpty())
    return QString();
  const QUrl first = mime->urls().first();
  if (!first.isLocalFile())
    return QString();
  const QString path = first.toLocalFile();
  return CFileBrowserList::isDrawingName(path) ? path : QString();
}

}

// One command: its menu text (a tab before the shortcut text), its status-bar prompt and
// tool tip (a line feed between them), when it is enabled and checked, and what it does:
// a frame handler or a command of the active drawing control.
struct CMainFrame::CommandInfo
{
  int id;
  const char* text;
  const char* prompt;
  Enable enable;
  Check check;
  void (CMainFrame::*handler)();
  void (CPQDwgCtrl::*controlCommand)();
};

const CMainFrame::CommandInfo* CMainFrame::commandInfo(int command)
{
  static const CommandInfo commands[] = {
      {kOpen, "打开\tCtrl+O", "打开dwg文件\n打开dwg文件 Ctrl+O", Enable::Always, Check::None,
       &CMainFrame::openDrawingDialog, nullptr},
      {kViewerMode, "查看模式", "查看模式\n查看模式", Enable::Always, Check::None, &CMainFrame::viewerMode, nullptr},
      {kBackToBrowser, "返回浏览\tCtrl+B", "浏览\n浏览 Ctrl+B", Enable::BrowserAllowed, Check::None,
       &CMainFrame::backToBrowser, nullptr},
      {kExit, "退出", "", Enable::Always, Check::None, &CMainFrame::exitProgram, nullptr},
      {kPan, "移动\tP or R", "移动\n移动  P or R", Enable::Loaded, Check::None, nullptr, &CPQDwgCtrl::startPan},
      {kZoomWindow, "窗口缩放\tW", "窗口缩放\n窗口缩放  W", Enable::Loaded, Check::None, nullptr,
       &CPQDwgCtrl::startZoomWindow},
      {kZoomIn, "放大\t+", "放大\n放大  +", Enable::Loaded, Check::None, nullptr, &CPQDwgCtrl::zoomIn},
      {kZoomOut, "缩小\t-", "缩小\n缩小  -", Enable::Loaded, Check::None, nullptr, &CPQDwgCtrl::zoomOut},
      {kZoomExtents, "显示全部\tA", "充满窗口\n充满窗口 A", Enable::Loaded, Check::None, nullptr,
       &CPQDwgCtrl::zoomExtents},
      {kPreviousDrawing, "前一个DWG\tPageUp", "前一个dwg文件\n前一个dwg文件 Page Up", Enable::PreviousDrawing,
       Check::None, &CMainFrame::previousDrawing, nullptr},
      {kNextDrawing, "下一个DWG\tPageDown", "下一个dwg文件\n下一个dwg文件 Page Down", Enable::NextDrawing,
       Check::None, &CMainFrame::nextDrawing, nullptr},
      {kMeasureDistance, "测量", "测量\n测量", Enable::Loaded, Check::None, nullptr, &CPQDwgCtrl::startDistanceMeasure},
      {kMeasureArea, "计算面积", "计算多边形面积\n计算多边形面积", Enable::Loaded, Check::None, nullptr,
       &CPQDwgCtrl::startAreaMeasure},
      {kFullScreen, "全屏\tF", "", Enable::Always, Check::None, nullptr, &CPQDwgCtrl::toggleFullScreen},
      {kViewerToolBar, "工具栏", "", Enable::Always, Check::ViewerToolBar, &CMainFrame::toggleViewerToolBar, nullptr},
      {kStatusBar, "状态栏", "", Enable::Always, Check::StatusBar, &CMainFrame::toggleStatusBar, nullptr},
      {kBrowserToolBar, "工具栏", "", Enable::Always, Check::BrowserToolBar, &CMainFrame::toggleBrowserToolBar,
       nullptr},
      {kMonochrome, "黑白", "", Enable::Always, Check::Monochrome, nullptr, &CPQDwgCtrl::toggleMonochrome},
      {kWhiteBackground, "白色背景", "白色背景", Enable::NotMonochrome, Check::WhiteBackground,
       &CMainFrame::toggleWhiteBackground, nullptr},
      {kStartWithBrowser, "启动浏览", "", Enable::Always, Check::StartWithBrowser, &CMainFrame::toggleStartWithBrowser,
       nullptr},
      {kAbout, "关于 Quovel2005", "", Enable::Always, Check::None, &CMainFrame::about, nullptr},
      {kEnglish, "English", "", Enable::NotEnglish, Check::None, &CMainFrame::switchToEnglish, nullptr},
      {kGerman, "Deutsch", "", Enable::NotGerman, Check::None, &CMainFrame::switchToGerman, nullptr},
      // Markups, mail and layers (below) belong to a drawing: without one, markups read would show
      // nowhere and be dropped at the next open, and there is nothing to save, mail or list.
      {kOpenMarkups, "打开标记", "", Enable::Loaded, Check::None, nullptr, &CPQDwgCtrl::openMarkupFile},
      {kSaveMarkups, "保存标记", "", Enable::Loaded, Check::None, nullptr, &CPQDwgCtrl::saveMarkupsToFile},
      {kRedLine, "红线", "红线\n红线", Enable::Loaded, Check::None, nullptr, &CPQDwgCtrl::startRedLine},
      {kRedLineEnd, "红线终点", "", Enable::DrawingRedLine, Check::None, nullptr, &CPQDwgCtrl::OnRedLineEnd},
      {kDimensionSettings, "标注设置", "", Enable::Always, Check::None, nullptr, &CPQDwgCtrl::editDimensionSettings},
      {kAlignedDimension, "排列", "排列\n排列", Enable::Loaded, Check::None, nullptr, &CPQDwgCtrl::beginAlignedDimension},
      {kLinearDimension, "直线", "直线\n直线", Enable::Loaded, Check::None, nullptr, &CPQDwgCtrl::beginLinearDimension},
      {kAngularDimension, "角度", "角度\n角度", Enable::Loaded, Check::None, nullptr, &CPQDwgCtrl::beginAngularDimension},
      {kRadiusDimension, "半径", "半径\n半径", Enable::Loaded, Check::None, nullptr, &CPQDwgCtrl::beginRadiusDimension},
      {kRectangleMarkup, "矩形标记", "矩形标记\n矩形标记", Enable::LoadedMarkupsShown, Check::None, nullptr,
       &CPQDwgCtrl::startRectangleMarkup},
      {kRoundRectMarkup, "圆角矩形标记", "圆角矩形标记\n圆角矩形标记", Enable::LoadedMarkupsShown, Check::None,
       nullptr, &CPQDwgCtrl::startRoundRectMarkup},
      {kEllipseMarkup, "椭圆标记", "椭圆标记\n椭圆标记", Enable::LoadedMarkupsShown, Check::None, nullptr,
       &CPQDwgCtrl::startEllipseMarkup},
      {kCloudMarkup, "云型标记", "云形标记\n云形标记", Enable::LoadedMarkupsShown, Check::None, nullptr,
       &CPQDwgCtrl::startCloudMarkup},
      {kTextBoxMarkup, "文字框标记", "文字框标记\n文字框标记", Enable::Loaded, Check::None, nullptr,
       &CPQDwgCtrl::startTextBoxMarkup},
      {kShowMarkups, "显示标记", "显示标记\n显示标记", Enable::Always, Check::MarkupsShown, nullptr,
       &CPQDwgCtrl::toggleMarkupDisplay},
      {kDeleteMarkups, "删除", "", Enable::Always, Check::None, nullptr, &CPQDwgCtrl::deleteSelectedMarkups},
      {kMarkupManager, "标记管理", "标记管理\n标记管理", Enable::Always, Check::MarkupManager, &CMainFrame::toggleMarkupManager, nullptr},
      {kMail, "邮寄到", "", Enable::Loaded, Check::None, &CMainFrame::mailDrawing, nullptr},
      {kRotate, "旋转", "旋转\n旋转", Enable::Loaded, Check::None, nullptr, &CPQDwgCtrl::rotateView},
      {kXrefManager, "外部参照管理", "外部引用管理", Enable::Always, Check::None, &CMainFrame::manageXrefs, nullptr},
      {kFontFolders, "字体路径\tCtrl+F", "字体路径\n字体路径 Ctrl+F", Enable::ViewerMode, Check::None,
       &CMainFrame::editFontFolders, nullptr},
      {kLayers, "图层\tCtrl+L", "图层设置\n图层设置 Ctrl+L", Enable::Loaded, Check::None, &CMainFrame::editLayerStates,
       nullptr},
      {kFindText, "查找文字", "图形文件中查找文字\n图形文件中查找文字", Enable::Always, Check::None, &CMainFrame::findText,
       nullptr},
      {kThumbnailSize, "设置缩略图大小", "设置缩略团尺寸\n设置缩略图尺寸", Enable::Always, Check::None,
       &CMainFrame::thumbnailSize, nullptr},
      {kFolderBar, "文件夹", "目录栏\n目录栏", Enable::BrowserMode, Check::FolderBar, &CMainFrame::toggleFolderBar,
       nullptr},
      {kPrint, "打印\tCtrl+P", "打印\n打印", Enable::Loaded, Check::None, nullptr, &CPQDwgCtrl::printDrawing},
      {kPrintPreview, "打印预览", "打印预览\n打印预览", Enable::Loaded, Check::None, nullptr, &CPQDwgCtrl::printPreview},
      {kPrintSetup, "打印设置", "", Enable::Always, Check::None, nullptr, &CPQDwgCtrl::printSetup},
      {kPublishImage, "转换到JPG,BMP", "发布dwg到image\n发布dwg到image", Enable::Loaded, Check::None, nullptr,
       &CPQDwgCtrl::publishImage},
      {kPublishPdf, "转换到PDF", "发布dwg到PDF\n发布dwg到PDF", Enable::Loaded, Check::None, nullptr,
       &CPQDwgCtrl::publishPdf},
      {kBrowserThumbnails, "缩略图", "显示缩略图列表\n显示缩略图列表", Enable::BrowserMode, Check::BrowserViewMode,
       &CMainFrame::browserThumbnails, nullptr},
      {kBrowserDetails, "详细", "显示详情\n显示详情", Enable::BrowserMode, Check::BrowserViewMode,
       &CMainFrame::browserDetails, nullptr},
      {kBrowserIcons, "图标", "显示小图标\n显示小图标", Enable::BrowserMode, Check::BrowserViewMode,
       &CMainFrame::browserIcons, nullptr},
      {kBrowserList, "列表", "显示列表\n显示列表", Enable::BrowserMode, Check::BrowserViewMode,
       &CMainFrame::browserListMode, nullptr},
      {kBrowserViewDrop, "", "", Enable::BrowserMode, Check::None, nullptr, nullptr},
      {kHelp, "帮助\tF1", "帮助", Enable::Always, Check::None, &CMainFrame::openHelp, nullptr},
      // The drop-down takes the text of the dimension command it repeats.
      {kDimensionDrop, "", "", Enable::Loaded, Check::None, nullptr, nullptr},
  };
  for (const CommandInfo& info : commands)
    if (info.id == command)
      return &info;
  return nullptr;
}

CMainFrame* getMainWindow() { return theMainFrame; }

CMainFrame::CMainFrame()
    : m_statusBar(new CProgStatusBar(this))
    , m_viewerToolBar(new CDropDownToolBar(this))
    , m_browserToolBar(new CDropDownToolBar(this))
    , m_markupToolBar(new CDropDownToolBar(this))
    , m_markupBar(new QDockWidget(QStringLiteral("Markup manager"), this))
    , m_markupList(new CToolBarListCtrl(m_markupBar))
    , m_folderBar(new CFolderTreeBar(this))
{
  theMainFrame = this;
  setWindowTitle(QStringLiteral("Quovel 2007"));
  setStatusBar(m_statusBar);
  m_viewerToolBar->setObjectName(QString::number(kViewerToolBar));
  m_viewerToolBar->setWindowTitle(QStringLiteral("Quovel"));
  m_browserToolBar->setWindowTitle(QStringLiteral("Quovel List"));
  m_markupToolBar->setWindowTitle(QStringLiteral("Quovel Markup"));
  addToolBar(m_viewerToolBar);
  addToolBar(m_markupToolBar);
  addToolBar(m_browserToolBar);
  const BarSize barSize = loadFileBarSize();
  m_markupList->resize(barSize.cx, barSize.cy);
  m_markupBar->setWidget(m_markupList);
  addDockWidget(Qt::LeftDockWidgetArea, m_markupBar);
  m_markupBar->hide();
  addDockWidget(Qt::LeftDockWidgetArea, m_folderBar);
  m_folderBar->hide();
  createActions();
  createMenus();
  showRecentFiles();
  createToolBars();
  m_viewerToolBar->hide();
  m_markupToolBar->hide();
  attachMenus(m_browserMenus);
  setAcceptDrops(true);
  m_view = new CQuovel2005View(this);
  setCentralWidget(m_view);
  m_statusBar->showProgress(0);
  updateCommands();
  setGeometry(defaultNormalGeometry());
}

QRect CMainFrame::defaultNormalGeometry()
{
  // Where the window system does not maximise (no window manager, some tiling ones) the
  // window keeps its normal size: most of the screen, centred, rather than its size hint.
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen)
    return QRect(0, 0, 1024, 768);
  const QRect available = screen->availableGeometry();
  QRect rect(QPoint(), available.size() * 0.9);
  rect.moveCenter(available.center());
  return rect;
}

CMainFrame::~CMainFrame()
{
  if (m_view) {
    ViewerProgressMeter& meter = m_view->drawingControl().services().hostServices().progressMeter();
    meter.setDisplay({});
    meter.setPump({});
  }
  const QRect markupBar = m_markupToolBar->frameGeometry();
  saveMarkupBarRect(RECT{markupBar.left(), markupBar.top(), markupBar.right() + 1, markupBar.bottom() + 1});
  // The view and its drawing control go while the frame they report to still stands.
  delete m_view;
  m_view = nullptr;
  if (const CQuovelApp* app = CQuovelApp::instance())
    saveLanguageMode(app->languageMode());
  if (theMainFrame == this)
    theMainFrame = nullptr;
}

void CMainFrame::createActions()
{
  for (int index = 0; index < kRecentFileCount; ++index) {
    auto* action = new QAction(this);
    action->setData(kRecentFile1 + index);
    connect(action, &QAction::triggered, this, [this, index] { openRecentFile(index); });
    m_recentFileActions.append(action);
  }
  const auto addCommand = [this](int command) {
    if (!command || commandAction(command))
      return;
    auto* action = new QAction(this);
    action->setData(command);
    connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
  };
  for (const MenuLayout& menu : kBrowserMenus)
    std::for_each(menu.commands.begin(), menu.commands.end(), addCommand);
  for (const MenuLayout& menu : kViewerMenus)
    std::for_each(menu.commands.begin(), menu.commands.end(), addCommand);
  std::for_each(kViewerButtons.begin(), kViewerButtons.end(), [&](int command) {
    if (command != kLayerCombo)
      addCommand(command);
  });
  std::for_each(kMarkupButtons.begin(), kMarkupButtons.end(), addCommand);
  std::for_each(kBrowserButtons.begin(), kBrowserButtons.end(), addCommand);
  for (const auto& accelerator : kAccelerators) {
    auto* action = new QAction(this);
    action->setData(accelerator.command);
    action->setShortcut(QKeySequence(accelerator.keys));
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    const int command = accelerator.command;
    connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
  }
  retranslate();
}

void CMainFrame::createMenus()
{
  const auto build = [this](const auto& layouts, QList<QMenu*>& menus) {
    for (const MenuLayout& layout : layouts) {
      auto* menu = new QMenu(this);
      // The untranslated title, for retranslate.
      menu->setObjectName(QString::fromUtf8(layout.title));
      for (int command : layout.commands) {
        if (command == kRecentFile1)
          menu->addActions(m_recentFileActions);
        else if (command)
          menu->addAction(commandAction(command));
        else
          menu->addSeparator();
      }
      connect(menu, &QMenu::aboutToShow, this, &CMainFrame::updateCommands);
      menus.append(menu);
    }
  };
  build(kBrowserMenus, m_browserMenus);
  build(kViewerMenus, m_viewerMenus);
  retranslate();
}

void CMainFrame::createToolBars()
{
  const auto build = [this](CDropDownToolBar* bar, std::initializer_list<int> buttons) {
    for (int command : buttons) {
      if (command == kLayerCombo)
        bar->addButton(kLayerCombo, QString());
      else if (command)
        bar->addAction(commandAction(command));
      else
        bar->addSeparator();
    }
  };
  build(m_viewerToolBar, kViewerButtons);
  build(m_browserToolBar, kBrowserButtons);
  build(m_markupToolBar, kMarkupButtons);
  // The view drop-down opens the View menu's mode items, which the list's mode checks.
  auto* viewModes = new QMenu(this);
  for (int command : {kBrowserThumbnails, kBrowserDetails, kBrowserIcons, kBrowserList})
    viewModes->addAction(commandAction(command));
  m_browserToolBar->addDropDownButton(CDropDownToolBar::CommandHandler(), kBrowserViewDrop, viewModes, false,
                                      kBrowserThumbnails);
  // The dimension drop-down opens the dimension commands, the one it repeats checked.
  auto* dimensions = new QMenu(this);
  for (int command : {kAlignedDimension, kLinearDimension, kAngularDimension, kRadiusDimension})
    dimensions->addAction(translated(commandInfo(command)->text))->setData(command);
  m_markupToolBar->addDropDownButton([this](int command) { runCommand(command); }, kDimensionDrop, dimensions, true,
                                     kAlignedDimension);
  setDimensionType(m_dimensionType);
  CLayerComboBox& combo = m_viewerToolBar->layerCombo();
  const int comboIndex = int(m_viewerToolBar->actions().indexOf(m_viewerToolBar->buttonAction(kLayerCombo)));
  m_viewerToolBar->insertComboBox(&combo, comboIndex, kLayerCombo, kLayerComboWidth, kLayerComboDropHeight);
  combo.setLayerSwitchHandler([this](const QString& name, bool on) { setLayerOn(name, on); });
}

void CMainFrame::retranslate()
{
  for (QAction* action : findChildren<QAction*>()) {
    const CommandInfo* info = commandInfo(commandOf(action));
    if (!info)
      continue;
    const QString text = translated(info->text);
    action->setText(text);
    action->setIconText(text.section(QLatin1Char('\t'), 0, 0));
    const QString prompt = translated(info->prompt);
    action->setStatusTip(prompt.section(QLatin1Char('\n'), 0, 0));
    action->setToolTip(prompt.contains(QLatin1Char('\n')) ? prompt.section(QLatin1Char('\n'), 1)
                                                          : action->iconText());
  }
  setDimensionType(m_dimensionType);
  for (QMenu* menu : m_browserMenus + m_viewerMenus)
    menu->setTitle(translated(menu->objectName().toUtf8().constData()));
}

void CMainFrame::attachMenus(const QList<QMenu*>& menus)
{
  menuBar()->clear();
  for (QMenu* menu : menus)
    menuBar()->addMenu(menu);
}

QAction* CMainFrame::commandAction(int command) const
{
  for (QAction* action : findChildren<QAction*>())
    if (commandOf(action) == command)
      return action;
  return nullptr;
}

void CMainFrame::checkCommand(int command, bool checked)
{
  for (QAction* action : findChildren<QAction*>())
    if (commandOf(action) == command) {
      action->setCheckable(true);
      action->setChecked(checked);
    }
}

bool CMainFrame::commandEnabled(int command) const
{
  const CommandInfo* info = commandInfo(command);
  if (!info)
    return false;
  const CPQDwgCtrl* control = activeControl();
  const bool browserAllowed = m_view && !m_view->startNoBrowser();
  const int languageMode = CQuovelApp::instance() ? CQuovelApp::instance()->languageMode() : -1;
  switch (info->enable) {
  case Enable::Always:
    return true;
  case Enable::Loaded:
    return m_view && m_view->loaded();
  case Enable::BrowserAllowed:
    return browserAllowed;
  case Enable::PreviousDrawing:
    return browserAllowed && m_view->browserList().currentPosition() > 0;
  case Enable::NextDrawing:
    return browserAllowed && m_view->browserList().currentPosition() < m_view->browserList().rowCount() - 1;
  case Enable::NotMonochrome:
    return control && !control->monochromeDisplay();
  case Enable::NotEnglish:
    return languageMode != 0;
  case Enable::NotGerman:
    return languageMode != 1;
  case Enable::DrawingRedLine:
    return control && control->drawingRedLine();
  case Enable::LoadedMarkupsShown:
    return m_view && m_view->loaded() && control && !control->markersCollapsed();
  case Enable::ViewerMode:
    return m_view && m_view->viewerMode();
  case Enable::BrowserMode:
    return m_view && !m_view->viewerMode();
  }
  return false;
}

void CMainFrame::updateCommands()
{
  const CPQDwgCtrl* control = activeControl();
  for (QAction* action : findChildren<QAction*>()) {
    const CommandInfo* info = commandInfo(commandOf(action));
    if (!info)
      continue;
    action->setEnabled(commandEnabled(info->id));
    bool checked = false;
    switch (info->check) {
    case Check::None:
      continue;
    case Check::ViewerToolBar:
      checked = !m_viewerToolBar->isHidden();
      break;
    case Check::StatusBar:
      checked = !m_statusBar->isHidden();
      break;
    case Check::BrowserToolBar:
      checked = m_toolBarShown;
      break;
    case Check::Monochrome:
      checked = control && control->monochromeDisplay();
      break;
    case Check::WhiteBackground:
      checked = control && control->getBackgroundColor() != 0;
      break;
    case Check::StartWithBrowser:
      checked = m_view && m_view->startWithBrowser();
      break;
    case Check::FolderBar:
      checked = !m_folderBar->isHidden();
      break;
    case Check::MarkupsShown:
      checked = control && !control->markersCollapsed();
      break;
    case Check::MarkupManager:
      checked = !m_markupBar->isHidden();
      break;
    case Check::BrowserViewMode:
      checked = m_view && std::any_of(std::begin(kBrowserModes), std::end(kBrowserModes), [&](const auto& entry) {
                  return entry.command == info->id && entry.mode == m_view->browserList().mode();
                });
      break;
    }
    action->setCheckable(true);
    action->setChecked(checked);
  }
  showBrowserViewDrop();
}

void CMainFrame::showBrowserViewDrop()
{
  // Text stands for the picture of the mode the list shows.
  QAction* drop = m_browserToolBar->buttonAction(kBrowserViewDrop);
  if (!drop || !m_view)
    return;
  for (const auto& entry : kBrowserModes)
    if (entry.mode == m_view->browserList().mode()) {
      drop->setIconText(commandAction(entry.command)->iconText());
      drop->setToolTip(commandAction(entry.command)->toolTip());
    }
}

bool CMainFrame::runCommand(int command)
{
  const CommandInfo* info = commandInfo(command);
  if (!info || !commandEnabled(command))
    return false;
  if (command == kDimensionDrop)
    return runCommand(kDimensionCommands[m_dimensionType]);
  if (info->handler)
    (this->*info->handler)();
  else if (CPQDwgCtrl* control = activeControl(); control && info->controlCommand)
    (control->*info->controlCommand)();
  if (const int* chosen = std::find(std::begin(kDimensionCommands), std::end(kDimensionCommands), command);
      chosen != std::end(kDimensionCommands))
    setDimensionType(int(chosen - std::begin(kDimensionCommands)));
  updateCommands();
  return true;
}

void CMainFrame::setDimensionType(int type)
{
  m_dimensionType = type;
  const int command = kDimensionCommands[type];
  m_markupToolBar->setDropDownChecked(kDimensionDrop, command);
  // Text stands for the picture of the chosen kind.
  if (QAction* drop = m_markupToolBar->buttonAction(kDimensionDrop)) {
    drop->setIconText(translated(commandInfo(command)->text));
    drop->setToolTip(drop->iconText());
  }
}

void CMainFrame::openHelp()
{
  // The help file lies beside the program.
  const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Quovel.chm"));
  if (!QFileInfo::exists(path) || !openWithDesktop(QUrl::fromLocalFile(path)))
    showMessageBox(translated("The help file %1 cannot be opened.").arg(QDir::toNativeSeparators(path)));
}

void CMainFrame::registerView(CQuovel2005View* view)
{
  if (!view)
    return;
  m_view = view;
  m_folderBar->setBrowserList(&view->browserList());
  view->browserList().setDrawingsFoundHandler([this](const QString& folder) { m_browserFolder = folder; });
  view->browserList().setFileRenamedHandler(
      [this](const QString& path, const QString& newPath) { fileRenamed(path, newPath); });
  view->browserList().setFrameCommandHandler([this](int command) {
    if (command == CFileBrowserList::kFindText)
      findText();
    else
      updateCommands();
  });
  QPointer<CProgStatusBar> bar = m_statusBar;
  ViewerProgressMeter& meter = view->drawingControl().services().hostServices().progressMeter();
  meter.setDisplay([bar](int percent) {
    if (bar)
      bar->showProgress(percent);
  });
  // Loading runs on this thread: while it reads, what waits to be painted (the bar, a
  // window uncovered) is painted, and no input is taken; an open asked for meanwhile is
  // refused by the drawing control.
  meter.setPump([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
}

void CMainFrame::fillLayerCombo(QvDbDatabase* database)
{
  CLayerComboBox& combo = m_viewerToolBar->layerCombo();
  combo.clear();
  if (!database)
    return;
  visitLayers(*database,
              [&combo](const QString& name, bool on, int colorIndex) { combo.addLayer(name, on, colorIndex); });
}

void CMainFrame::setLayerOn(const QString& name, bool on)
{
  CPQDwgCtrl* control = activeControl();
  if (!control || !control->database())
    return;
  try {
    control->setLayerOnByName(name, on);
  }
  catch (const QvError& error) {
    showMessageBox(toQString(error.messageText()));
  }
  control->resizeDevice();
  control->update();
}

int CMainFrame::refreshMarkupList()
{
  if (m_markupBar->isHidden())
    return 0;
  m_markupList->enableButtons(false);
  m_markupList->list().clear();
  const CPQDwgCtrl* control = activeControl();
  return control ? control->fillMarkupList(&m_markupList->list()) : 0;
}

void CMainFrame::toggleMarkupManager()
{
  if (CPQDwgCtrl* control = activeControl())
    control->finishInplaceEdit();
  m_markupBar->setHidden(!m_markupBar->isHidden());
  refreshMarkupList();
}

void CMainFrame::mailDrawing()
{
  CPQDwgCtrl* control = activeControl();
  const QString drawing = control ? control->drawingPath() : QString();
  const QString markups = control && !drawing.isEmpty() ? control->writeMailMarkupFile() : QString();
  if (markups.isEmpty())
    mailFile(drawing);
  else
    mailFiles({drawing, markups});
}

void CMainFrame::editLayerStates()
{
  CPQDwgCtrl* control = activeControl();
  if (!m_view || !m_view->viewerMode() || !control || !control->database())
    return;
  try {
    if (!editLayers(*control, this))
      return;
  }
  catch (const QvError& error) {
    showMessageBox(toQString(error.messageText()));
  }
  control->resizeDevice();
  control->update();
  fillLayerCombo(control->database());
}

void CMainFrame::manageXrefs()
{
  if (CPQDwgCtrl* control = activeControl())
    ::manageXrefs(*control, this);
}

void CMainFrame::editFontFolders()
{
  if (!m_view || !m_view->viewerMode())
    return;
  const DialogOpenScope dialogOpen;
  CFontFolderDlg dialog(this);
  dialog.exec();
}

void CMainFrame::mailFile(const QString& path) { mailFiles(path.isEmpty() ? QStringList() : QStringList{path}); }

void CMainFrame::mailFiles(const QStringList& paths)
{
  const DialogOpenScope dialogOpen;
  sendMailWithMapi(QStringLiteral("Parlinq"), translated("请查看附件中的图纸。"), paths);
}

void CMainFrame::findText()
{
  if (!m_view)
    return;
  CPQDwgCtrl& control = m_view->drawingControl();
  control.setDialogOpen(true);
  CFindTextDlg dialog(m_browserFolder, this);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  control.setDialogOpen(false);
  if (!accepted)
    return;
  TextFinder finder;
  dialog.configure(finder);
  searchText(finder, dialog.findFolder());
}

bool CMainFrame::searchText(TextFinder& finder, const QString& folder)
{
  if (!m_view)
    return false;
  // The dialog outlives the search for a moment and then goes away by itself.
  auto* progress = new CSearchProgressDlg(this);
  connect(progress, &QDialog::finished, progress, &QObject::deleteLater);
  progress->begin();
  finder.progress = [progress](const QString& status) { return progress->step(status); };
  // The drawings searched are not shown: the bar keeps still while the loader's pump
  // goes on painting.
  progressMeterEnabled = false;
  const bool finished = finder.run(folder, m_view->drawingControl().services().hostServices());
  progressMeterEnabled = true;
  finder.progress = {};
  progress->finish();
  m_view->browserList().showSearchResults(finder.foundPaths, finder.foundNames);
  return finished;
}

void CMainFrame::thumbnailSize()
{
  if (!m_view)
    return;
  ViewerSettings& settings = m_view->drawingControl().settings();
  CThumbnailSizeDlg dialog(QSize(settings.thumbnailWidth, settings.thumbnailHeight), this);
  if (dialog.exec() != QDialog::Accepted)
    return;
  settings.thumbnailWidth = dialog.size().width();
  settings.thumbnailHeight = dialog.size().height();
  m_view->browserList().setThumbnailSize(settings.thumbnailWidth, settings.thumbnailHeight);
}

void CMainFrame::browserThumbnails() { setBrowserViewMode(kBrowserThumbnails); }

void CMainFrame::browserDetails() { setBrowserViewMode(kBrowserDetails); }

void CMainFrame::browserIcons() { setBrowserViewMode(kBrowserIcons); }

void CMainFrame::browserListMode() { setBrowserViewMode(kBrowserList); }

void CMainFrame::setBrowserViewMode(int command)
{
  for (const auto& entry : kBrowserModes)
    if (entry.command == command && m_view)
      m_view->browserList().setMode(entry.mode);
}

void CMainFrame::setStatusText(const QString& text) { m_statusBar->showMessage(text); }

bool CMainFrame::isFullScreen() const { return m_fullScreen != 0; }

void CMainFrame::showViewerToolBar(bool show)
{
  m_viewerToolBar->setVisible(show && m_toolBarShown);
  m_markupToolBar->setVisible(show);
}

void CMainFrame::showBrowserToolBar(bool show) { m_browserToolBar->setVisible(show && m_toolBarShown); }

void CMainFrame::restoreWindowRect()
{
  if (m_savedMaximized) {
    showMaximized();
    return;
  }
  showNormal();
  if (m_savedWindowRect.isValid())
    setGeometry(m_savedWindowRect);
}

void CMainFrame::setViewerLayout(bool fullScreen)
{
  if (m_fullScreen && !fullScreen)
    leaveFullScreen();
  if (!m_fullScreen) {
    m_savedWindowRect = normalGeometry();
    m_savedMaximized = isMaximized();
    m_viewerToolBarShown = !m_viewerToolBar->isHidden();
    m_statusBarShown = !m_statusBar->isHidden();
  }
  if (fullScreen) {
    menuBar()->hide();
    m_viewerToolBar->hide();
    m_markupToolBar->hide();
    m_markupBar->hide();
    m_statusBar->hide();
    showFullScreen();
    m_fullScreen = 1;
  }
  else if (!m_viewerMenusActive) {
    m_viewerMenusActive = true;
    attachMenus(m_viewerMenus);
  }
  m_folderBar->hide();
  if (!m_view)
    return;
  m_view->viewCtrl().setTabsHidden(fullScreen);
  m_view->showViewCtrl();
  if (!m_view->viewerMode()) {
    // No drawing shown: full screen keeps the browser's tool bar.
    showViewerToolBar(false);
    showBrowserToolBar(true);
    updateCommands();
    return;
  }
  showViewerToolBar(!fullScreen);
  showBrowserToolBar(false);
  updateCommands();
}

void CMainFrame::leaveFullScreen()
{
  m_fullScreen = 0;
  restoreWindowRect();
  menuBar()->show();
  m_viewerToolBar->setVisible(m_viewerToolBarShown);
  m_statusBar->setVisible(m_statusBarShown);
  m_markupToolBar->setVisible(m_view && m_view->viewerMode());
  // Full screen entered from the browser goes back to the browser, which alone offers
  // the way into viewer mode without a drawing.
  if (m_view && !m_view->viewerMode()) {
    setBrowserLayout();
    return;
  }
  m_viewerMenusActive = true;
  attachMenus(m_viewerMenus);
  if (m_view) {
    m_view->viewCtrl().setTabsHidden(false);
    m_view->showViewCtrl();
  }
  updateCommands();
}

void CMainFrame::setBrowserLayout()
{
  if (m_fullScreen) {
    m_fullScreen = 0;
    restoreWindowRect();
    m_statusBar->setVisible(m_statusBarShown);
  }
  menuBar()->show();
  m_markupBar->hide();
  m_folderBar->show();
  attachMenus(m_browserMenus);
  m_viewerMenusActive = false;
  if (m_view) {
    m_view->setViewerMode(false);
    m_view->viewCtrl().setTabsHidden(false);
    m_view->showBrowserList();
    showBrowserFolder();
  }
  showViewerToolBar(false);
  showBrowserToolBar(true);
  updateCommands();
}

void CMainFrame::enterViewerMode(bool enter)
{
  if (m_view && enter)
    setViewerLayout(false);
}

void CMainFrame::applyStartMode(bool startWithBrowser)
{
  if (!startWithBrowser) {
    enterViewerMode(true);
    return;
  }
  showBrowserToolBar(true);
  showViewerToolBar(false);
  m_folderBar->show();
  showBrowserFolder();
  updateCommands();
}

void CMainFrame::showBrowserFolder()
{
  CFileBrowserList& list = m_view->browserList();
  const ViewerSettings& settings = m_view->drawingControl().settings();
  list.setThumbnailSize(settings.thumbnailWidth, settings.thumbnailHeight);
  if (!list.folder().isEmpty())
    m_folderBar->selectPath(list.folder());
}

void CMainFrame::hideBrowserToolbar() { m_browserToolBar->hide(); }

bool CMainFrame::openFromCommandLine(const QString& path) { return m_view && m_view->OpenDrawing(path); }

QStringList CMainFrame::recentFiles() const { return m_recentFiles.paths(); }

void CMainFrame::addRecentFile(const QString& path)
{
  QStringList paths = m_recentFiles.paths();
  paths.removeAll(path);
  paths.prepend(path);
  m_recentFiles.setPaths(paths.mid(0, kRecentFileCount));
  showRecentFiles();
}

void CMainFrame::showRecentFiles()
{
  const QStringList& paths = m_recentFiles.paths();
  for (int index = 0; index < m_recentFileActions.size(); ++index) {
    QAction* action = m_recentFileActions[index];
    action->setVisible(index < paths.size());
    action->setText(QStringLiteral("&%1 %2").arg(index + 1).arg(QDir::toNativeSeparators(paths.value(index))));
  }
}

void CMainFrame::openRecentFile(int index)
{
  const QString path = m_recentFiles.paths().value(index);
  if (path.isEmpty() || !m_view || m_view->OpenDrawing(path))
    return;
  // Refused to keep unsaved markups: the file was not tried and stays listed.
  if (m_view->drawingControl().markups().changed())
    return;
  QStringList paths = m_recentFiles.paths();
  paths.removeAll(path);
  m_recentFiles.setPaths(paths);
  showRecentFiles();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
  // Cancel at the save question, or markups the user wanted saved and that could not be,
  // keep the window open.
  if (m_view && !m_view->drawingControl().askSaveMarkups()) {
    event->ignore();
    return;
  }
  const QString program = QCoreApplication::applicationFilePath();
  writeFileAssociation(reinterpret_cast<const char16_t*>(program.utf16()));
  QMainWindow::closeEvent(event);
}

bool CMainFrame::takesDrop(const QMimeData* mime) const
{
  // While a drawing reads the drop is refused, so that its source is not told it was copied.
  return m_view && !m_view->drawingControl().isOpening() && !droppedDrawing(mime).isEmpty();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
  if (takesDrop(event->mimeData()))
    event->acceptProposedAction();
}

void CMainFrame::dragMoveEvent(QDragMoveEvent* event)
{
  if (takesDrop(event->mimeData()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
  if (!takesDrop(event->mimeData())) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  m_view->OpenDrawing(droppedDrawing(event->mimeData()));
}

QString CMainFrame::openDialogFolder() const
{
  if (!m_view)
    return QString();
  const QString drawing = m_view->drawingControl().drawingPath();
  if (m_view->viewerMode() && !drawing.isEmpty())
    return QFileInfo(drawing).absolutePath();
  return m_view->browserList().folder();
}

void CMainFrame::openDrawingDialog()
{
  QString path;
  {
    // The dialog, its name completer's list included, is gone before the drawing reads.
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(QString::fromLatin1(kOpenFilter).split(QStringLiteral(";;")));
    dialog.setDefaultSuffix(QStringLiteral("dwg"));
    if (const QString folder = openDialogFolder(); !folder.isEmpty())
      dialog.setDirectory(folder);
    dialog.selectFile(QString::fromLatin1(kOpenInitialName));
    const DialogOpenScope dialogOpen;
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      path = dialog.selectedFiles().first();
  }
  if (!path.isEmpty() && m_view)
    m_view->OpenDrawing(path);
}

void CMainFrame::fileRenamed(const QString& path, const QString& newPath)
{
  const auto samePath = [](const QString& a, const QString& b) {
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
  };
  QStringList paths = m_recentFiles.paths();
  for (QString& entry : paths)
    if (samePath(entry, path))
      entry = newPath;
  m_recentFiles.setPaths(paths);
  showRecentFiles();
  if (!m_view)
    return;
  CPQDwgCtrl& control = m_view->drawingControl();
  if (!control.drawingPath().isEmpty() && samePath(control.drawingPath(), path))
    control.drawingFileRenamed(newPath);
}

void CMainFrame::showDrawingTitle(const QString& path)
{
  setWindowTitle(QStringLiteral("Quovel (%1)").arg(path));
}

void CMainFrame::viewerMode()
{
  if (!m_view)
    return;
  m_view->setViewerMode(true);
  m_viewerMenusActive = false;
  setViewerLayout(false);
}

void CMainFrame::backToBrowser()
{
  if (!m_view || !m_view->viewerMode())
    return;
  // Changed markups are offered for saving before the drawing goes out of sight; Cancel
  // stays with the drawing.
  if (!m_view->drawingControl().askSaveMarkups())
    return;
  const QString path = m_view->drawingControl().drawingPath();
  m_view->browserList().showFolder(path.isEmpty() ? QString() : QFileInfo(path).absolutePath());
  setBrowserLayout();
  showMaximized();
}

void CMainFrame::exitProgram() { close(); }

void CMainFrame::previousDrawing()
{
  QString path;
  if (m_view && m_view->browserList().previousDrawingPath(path))
    m_view->openInPlace(path);
}

void CMainFrame::nextDrawing()
{
  QString path;
  if (m_view && m_view->browserList().nextDrawingPath(path))
    m_view->openInPlace(path);
}

void CMainFrame::toggleViewerToolBar() { m_viewerToolBar->setVisible(m_viewerToolBar->isHidden()); }

void CMainFrame::toggleStatusBar() { m_statusBar->setVisible(m_statusBar->isHidden()); }

void CMainFrame::toggleFolderBar() { m_folderBar->setVisible(m_folderBar->isHidden()); }

void CMainFrame::toggleBrowserToolBar()
{
  m_toolBarShown = !m_toolBarShown;
  const bool viewer = m_view && m_view->viewerMode();
  showViewerToolBar(viewer);
  showBrowserToolBar(!viewer);
}

void CMainFrame::toggleWhiteBackground()
{
  if (CPQDwgCtrl* control = activeControl())
    control->setBackgroundColor(control->getBackgroundColor() == 0 ? 0xFFFFFF : 0);
}

void CMainFrame::toggleStartWithBrowser()
{
  if (m_view)
    m_view->setStartWithBrowser(!m_view->startWithBrowser());
}

void CMainFrame::about()
{
  if (CQuovelApp* app = CQuovelApp::instance())
    app->OnAppAbout();
}

void CMainFrame::switchToEnglish() { switchLanguage(0); }

void CMainFrame::switchToGerman() { switchLanguage(1); }

void CMainFrame::switchLanguage(int mode)
{
  CQuovelApp* app = CQuovelApp::instance();
  if (app && app->switchLanguage(mode))
    retranslate();
}
