#include "viewer/ViewerServices.h"

#include "database/classes/QvAcadModule.h"
#include "platform/win32/WinGdi.h"
#include "services/QvDatabaseToolkit.h"
#include "viewer/ScopedPen.h"
#include "viewer/ViewerHostAppServices.h"

namespace {

// One host for every holder: the toolkit runs on its system services from the first
// holder's start to the last holder's stop.
int g_holderCount = 0;
QvStaticRxObject<ViewerHostAppServices>* g_host = nullptr;

// The figure of a view mode from the start to the point: a line while panning, a
// rectangle for a zoom window; nothing for other modes.
void drawFigure(HDC dc, int mode, int startX, int startY, int x, int y)
{
  if (mode == ViewerServices::kModePan) {
    const POINT line[] = {{startX, startY}, {x, y}};
    Polyline(dc, line, 2);
  } else if (mode == ViewerServices::kModeZoomWindow) {
    const POINT outline[] = {{startX, startY}, {x, startY}, {x, y}, {startX, y}, {startX, startY}};
    Polyline(dc, outline, 5);
  }
}

// Runs the drawing with a dotted one-pixel black pen in exclusive-or mode on a white
// opaque background, so the gaps invert what lies beneath and a second drawing erases.
template <class Draw>
void drawExclusiveOr(HDC dc, Draw&& draw)
{
  const ScopedPen pen(dc, int(PS_DOT), 1, RGB(0, 0, 0), R2_XORPEN);
  const int previousBackgroundMode = SetBkMode(dc, OPAQUE);
  const COLORREF previousBackground = SetBkColor(dc, RGB(255, 255, 255));
  draw();
  SetBkColor(dc, previousBackground);
  SetBkMode(dc, previousBackgroundMode);
}

}

ViewerServices::ViewerServices()
{
  if (g_holderCount == 0) {
    g_host = new QvStaticRxObject<ViewerHostAppServices>();
    try {
      startDatabaseToolkit(g_host->systemServices(), &createDatabaseModule);
    }
    catch (...) {
      delete g_host;
      g_host = nullptr;
      throw;
    }
  }
  ++g_holderCount;
}

ViewerServices::~ViewerServices()
{
  if (--g_holderCount > 0)
    return;
  try {
    stopDatabaseToolkit();
  }
  catch (const QvError&) {
    // Modules still held by someone else: the next start obtains them anew.
  }
  delete g_host;
  g_host = nullptr;
}

ViewerHostAppServices& ViewerServices::hostServices() const
{
  return *g_host;
}

void ViewerServices::pushDrawMode(int newMode)
{
  savedMode = mode;
  mode = newMode;
}

void ViewerServices::popDrawMode()
{
  mode = savedMode;
}

void ViewerServices::drawRubberBand(HDC dc, int startX, int startY, int x, int y)
{
  if (!tracking)
    return;
  drawExclusiveOr(dc, [&] {
    if (!firstMove)
      drawFigure(dc, mode, startX, startY, lastPoint.x, lastPoint.y);
    drawFigure(dc, mode, startX, startY, x, y);
  });
  lastPoint = POINT{x, y};
  firstMove = 0;
}

void ViewerServices::drawBandFigure(HDC dc, int mode, POINT start, POINT to)
{
  drawExclusiveOr(dc, [&] { drawFigure(dc, mode, start.x, start.y, to.x, to.y); });
}

void ViewerServices::eraseRubberBand(HDC dc, int startX, int startY)
{
  if (!tracking || firstMove)
    return;
  drawExclusiveOr(dc, [&] { drawFigure(dc, mode, startX, startY, lastPoint.x, lastPoint.y); });
  firstMove = 1;
}
