#pragma once
#include "platform/win32/WinGdiTypes.h"
#include "viewer/ColorIndexValues.h"

class ViewerHostAppServices;

// The drawing control's services holder: the first one made starts the toolkit on the
// program's host services and the last one gone stops it. It also keeps the control's
// view-command state and the pen widths.
class ViewerServices
{
public:
  // View modes.
  static constexpr int kModeNone = -1;
  static constexpr int kModePan = 0;
  static constexpr int kModeZoomIn = 1;
  static constexpr int kModeZoomOut = 2;
  static constexpr int kModeZoomWindow = 3;
  static constexpr int kModeExtents = 4;
  // Measuring commands, numbered apart from the view modes.
  static constexpr int kModeMeasureDistance = 5;
  static constexpr int kModeMeasureArea = 6;

  ViewerServices();
  ~ViewerServices();
  ViewerServices(const ViewerServices&) = delete;
  ViewerServices& operator=(const ViewerServices&) = delete;

  ViewerHostAppServices& hostServices() const;
  ColorIndexValues& penWidths() { return m_penWidths; }
  const ColorIndexValues& penWidths() const { return m_penWidths; }

  // Saves the current mode and sets the new one; popDrawMode restores the saved one.
  void pushDrawMode(int mode);
  void popDrawMode();
  // While tracking: a line (pan) or a rectangle (zoom window) from the start to (x, y),
  // dotted, exclusive-or; the previous figure is drawn again first unless this is the
  // first move, which erases it.
  void drawRubberBand(HDC dc, int startX, int startY, int x, int y);
  // Draws the last figure once more, which takes it off the pixels; nothing before the
  // first move. The next rubber band starts afresh.
  void eraseRubberBand(HDC dc, int startX, int startY);
  // The mode's figure from the start to the point as the rubber bands draw it, without
  // their state: drawn again, it is gone.
  static void drawBandFigure(HDC dc, int mode, POINT start, POINT to);

  int commandActive = 0;
  int mode = kModeNone;
  int savedMode = kModeNone;
  // The measuring command that runs, or kModeNone.
  int measureMode = kModeNone;
  int tracking = 0;
  int firstMove = 1;
  POINT lastPoint = {};

private:
  ColorIndexValues m_penWidths;
};
