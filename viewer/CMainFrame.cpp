#include "viewer/CMainFrame.h"

#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "viewer/CDropDownToolBar.h"
#include "viewer/CProgStatusBar.h"

#include <QAction>

namespace {

CMainFrame* theMainFrame = nullptr;

QString toQString(const QvString& text) { return QString::fromUtf16(text.text(), text.length()); }

}

CMainFrame* getMainWindow() { return theMainFrame; }

CMainFrame::CMainFrame()
    : m_statusBar(new CProgStatusBar(this))
    , m_viewerToolBar(new CDropDownToolBar(this))
{
  setStatusBar(m_statusBar);
  addToolBar(m_viewerToolBar);
  theMainFrame = this;
}

CMainFrame::~CMainFrame()
{
  if (theMainFrame == this)
    theMainFrame = nullptr;
}

void CMainFrame::fillLayerCombo(QvDbDatabase* database)
{
  CLayerComboBox& combo = m_viewerToolBar->layerCombo();
  combo.clear();
  if (!database)
    return;
  const QvSmartPtr<QvDbSymbolTable> layers(database->layerTableId().openObjectOrThrow(kForRead));
  for (const QvDbObjectId& id : layers->recordIds()) {
    if (id.wasErased())
      continue;
    const QvSmartPtr<QvDbLayerTableRecord> layer(id.openObjectOrThrow(kForRead));
    combo.addLayer(toQString(layer->getName()), !layer->isOff(), layer->colorIndex());
  }
}

int CMainFrame::refreshMarkupList() { return 0; }

QAction* CMainFrame::commandAction(int command) const
{
  for (QAction* action : findChildren<QAction*>()) {
    if (action->data().isValid() && action->data().toInt() == command)
      return action;
  }
  return nullptr;
}

void CMainFrame::checkCommand(int command, bool checked)
{
  if (QAction* action = commandAction(command)) {
    action->setCheckable(true);
    action->setChecked(checked);
  }
}

void CMainFrame::setStatusText(const QString& text) { m_statusBar->showMessage(text); }

bool CMainFrame::isFullScreen() const { return m_fullScreen != 0; }

void CMainFrame::setViewerLayout(bool fullScreen)
{
  m_savedWindowRect = geometry();
  if (fullScreen) {
    m_viewerToolBar->hide();
    m_statusBar->hide();
    showFullScreen();
  }
  m_fullScreen = fullScreen ? 1 : 0;
}

void CMainFrame::leaveFullScreen()
{
  showNormal();
  setGeometry(m_savedWindowRect);
  m_viewerToolBar->show();
  m_statusBar->show();
  m_fullScreen = 0;
}
