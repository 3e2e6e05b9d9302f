#pragma once
#include "platform/win32/WinGdiTypes.h"
#include "viewer/markups/CPQGePoint.h"

// A grip: the small square handle a selected markup shows at one of its points, centred
// on a drawing point and sized in window pixels. Grips are never written to a file.
class CPQGridPoint
{
public:
  CPQGridPoint() = default;
  CPQGridPoint(const CPQGePoint& position, int gripIndex)
      : m_halfSize(5)
      , m_position(position)
      , m_gripIndex(gripIndex)
  {
  }

  int halfSize() const { return m_halfSize; }
  const CPQGePoint& position() const { return m_position; }
  void setPosition(const CPQGePoint& position) { m_position = position; }
  // Which handle of its markup the grip moves; each kind numbers its own.
  int gripIndex() const { return m_gripIndex; }
  void setGripIndex(int index) { m_gripIndex = index; }
  bool isHot() const { return m_hot; }

  // The square's outline: red while hot, else in the grip's colour while active, else
  // dotted black.
  void draw(HDC dc, bool active) const;
  // Hot while the window point lies strictly within half the size on both axes; returns
  // the new state.
  bool hitTest(int x, int y);

private:
  int m_halfSize = 3;
  CPQGePoint m_position;
  COLORREF m_color = 0xFF0000;
  int m_gripIndex = 0;
  bool m_hot = false;
};
