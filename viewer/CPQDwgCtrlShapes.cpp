#include "viewer/CPQDwgCtrl.h"

#include "platform/win32/WinGdi.h"
#include "viewer/CMainFrame.h"

void CPQDwgCtrl::startShapeMarkup(int mode)
{
  if (!m_database)
    return;
  cancelDimension();
  endMeasuring();
  m_redLineTool.setArmed(false);
  m_services.commandActive = 0;
  m_shapeTool.setMode(mode);
  m_shapeTool.setShapeArmed(true);
  updateCursor();
}

void CPQDwgCtrl::startRectangleMarkup()
{
  startShapeMarkup(PickPointTool::kRectangle);
}

void CPQDwgCtrl::startRoundRectMarkup()
{
  startShapeMarkup(PickPointTool::kRoundRectangle);
}

void CPQDwgCtrl::startEllipseMarkup()
{
  startShapeMarkup(PickPointTool::kEllipse);
}

void CPQDwgCtrl::startCloudMarkup()
{
  startShapeMarkup(PickPointTool::kCloud);
}

void CPQDwgCtrl::startTextBoxMarkup()
{
  startShapeMarkup(PickPointTool::kTextBox);
}

int CPQDwgCtrl::markupMode() const
{
  return m_services.commandActive ? int(PickPointTool::kNone) : m_shapeTool.mode();
}

bool CPQDwgCtrl::markupToolArmed() const
{
  return m_redLineTool.armed() || m_shapeTool.mode() != PickPointTool::kNone;
}

bool CPQDwgCtrl::shapePress(POINT at)
{
  const int mode = markupMode();
  if (!m_database || !m_shapeTool.shapeArmed() || mode < PickPointTool::kRectangle || mode > PickPointTool::kTextBox)
    return false;
  m_shapeTool.buttonDown(at);
  return true;
}

bool CPQDwgCtrl::shapeMove(POINT at)
{
  if (!m_shapeTool.buttonHeld())
    return false;
  const HDC dc = GetDC(m_window);
  m_shapeTool.drawShapeOutline(dc, at);
  ReleaseDC(m_window, dc);
  showSurface();
  return true;
}

bool CPQDwgCtrl::shapeRelease(POINT at)
{
  if (!m_shapeTool.buttonHeld())
    return false;
  m_shapeTool.buttonUp();
  const HDC dc = GetDC(m_window);
  m_shapeTool.eraseShapeOutline(dc);
  ReleaseDC(m_window, dc);
  showSurface();
  (void)at;
  return true;
}

void CPQDwgCtrl::toggleMarkupDisplay()
{
  m_markersCollapsed = !m_markersCollapsed;
  redrawNow();
}

void CPQDwgCtrl::deleteSelectedMarkups()
{
  bool deleted = false;
  for (const std::unique_ptr<CPQEntity>& markup : m_markups.items())
    if (!markup->isDeleted() && markup->isSelected()) {
      markup->setDeleted(true);
      deleted = true;
    }
  if (!deleted)
    return;
  m_markups.setChanged(true);
  redrawNow();
  if (CMainFrame* frame = getMainWindow())
    frame->refreshMarkupList();
}
