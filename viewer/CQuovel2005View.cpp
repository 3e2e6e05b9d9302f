#include "viewer/CQuovel2005View.h"

#include "database/drawing/QvDbDatabase.h"
#include "viewer/browser/CFileBrowserList.h"
#include "viewer/CMainFrame.h"
#include "viewer/CPQDwgCtrl.h"
#include "viewer/CPQDwgViewCtrl.h"
#include "viewer/CQuovelApp.h"
#include "viewer/OpenTiming.h"
#include "viewer/RegistrySettings.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Why the drawing at the path did not open, in words for a message box.
QString openFailureReason(const QString& path, const CPQDwgCtrl& control)
{
  const QFileInfo file(path);
  if (!file.exists())
    return QStringLiteral("The file does not exist.");
  if (!file.isFile() || !file.isReadable())
    return QStringLiteral("The file cannot be read.");
  if (!control.lastOpenError().isEmpty())
    return control.lastOpenError();
  return QStringLiteral("The drawing could not be read.");
}

}

CQuovel2005View::CQuovel2005View(CMainFrame* frame)
    : QWidget(frame)
    , m_frame(frame)
    , m_browserList(new CFileBrowserList(this))
    , m_viewCtrl(new CPQDwgViewCtrl(this))
{
  m_viewCtrl->setObjectName(QString::number(CPQDwgViewCtrl::kControlId));
  m_viewCtrl->hide();
  m_browserList->setOpenHandler([this](const QString& path) { OpenDrawing(path); });
}

CQuovel2005View::~CQuovel2005View() { saveRunMode(startWithBrowser() ? 1 : 0); }

CPQDwgCtrl& CQuovel2005View::drawingControl() const { return m_viewCtrl->drawingControl(); }

bool CQuovel2005View::loaded() const { return drawingControl().database() != nullptr; }

bool CQuovel2005View::startWithBrowser() const { return drawingControl().settings().startWithBrowser != 0; }

void CQuovel2005View::setStartWithBrowser(bool startWithBrowser)
{
  drawingControl().settings().startWithBrowser = startWithBrowser ? 1 : 0;
}

bool CQuovel2005View::startNoBrowser() const { return drawingControl().settings().startNoBrowser != 0; }

void CQuovel2005View::initialUpdate()
{
  m_frame->registerView(this);
  drawingControl().readSettingsFile();
  m_initialised = true;
  const bool browser = startWithBrowser();
  if (browser)
    m_browserList->showFolder(QDir::currentPath());
  if (browser)
    showBrowserList();
  else
    showViewCtrl();
  m_viewerMode = !browser;
  fitChildren();
  m_frame->applyStartMode(browser);
}

void CQuovel2005View::showViewCtrl()
{
  m_browserList->hide();
  m_viewCtrl->show();
  fitChildren();
}

void CQuovel2005View::showBrowserList()
{
  m_viewCtrl->hide();
  m_browserList->show();
  fitChildren();
}

void CQuovel2005View::fitChildren()
{
  if (!m_initialised)
    return;
  m_browserList->setGeometry(rect());
  m_viewCtrl->setGeometry(rect());
}

void CQuovel2005View::resizeEvent(QResizeEvent* event)
{
  QWidget::resizeEvent(event);
  fitChildren();
}

bool CQuovel2005View::openDrawingFile(const QString& path)
{
  // Asked for while a drawing reads: refused without a word, the read goes on.
  if (drawingControl().isOpening())
    return false;
  if (m_viewCtrl->openDrawing(path)) {
    m_frame->addRecentFile(path);
    const QStringList& report = drawingControl().recoveryReport();
    if (!report.isEmpty())
      showReportBox(QStringLiteral("%1 was damaged and has been recovered:").arg(QDir::toNativeSeparators(path)),
                    report);
    return true;
  }
  if (!drawingControl().openDeclined())
    showMessageBox(
        QStringLiteral("Cannot open %1:\n%2").arg(QDir::toNativeSeparators(path), openFailureReason(path, drawingControl())));
  return false;
}

bool CQuovel2005View::openInPlace(const QString& path)
{
  const bool opened = openDrawingFile(path);
  m_frame->updateCommands();
  return opened;
}

bool CQuovel2005View::OpenDrawing(const QString& path)
{
  if (!openDrawingFile(path)) {
    m_frame->updateCommands();
    return false;
  }
  m_viewerMode = true;
  CPQDwgCtrl& control = drawingControl();
  control.setDeviceRebuildSuppressed(true);
  m_frame->enterViewerMode(true);
  control.setDeviceRebuildSuppressed(false);
  noteOpenMoment(OpenMoment::CommandsEnabled);
  return true;
}
