#pragma once
#include "platform/win32/WinGdiTypes.h"

#include <memory>
#include <vector>

class CPQRedLine;

// Red lines drawn by dragging: armed by the red-line command until it is ended, each
// drag collects window points, drawing every new segment at once, and becomes one line.
class RedLineTool
{
public:
  bool armed() const { return m_armed; }
  void setArmed(bool armed);
  bool dragging() const { return m_dragging; }

  void begin(POINT at);
  // Appends the point and draws the segment from the last one, solid red, two pixels wide.
  void extend(HDC dc, POINT at);
  // Ends the drag: the line of the collected points; null when no drag was begun or it
  // collected fewer than two points.
  std::unique_ptr<CPQRedLine> finish();

private:
  bool m_armed = false;
  bool m_dragging = false;
  std::vector<POINT> m_points;
};
