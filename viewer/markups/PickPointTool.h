#pragma once
#include "platform/win32/WinGdiTypes.h"

#include <vector>

// A window box with corner 1 at (left, bottom) and corner 2 at (right, top), bottom
// being the larger y: the same box whichever way it was dragged.
struct ShapeBox
{
  int left;
  int bottom;
  int right;
  int top;

  int width() const { return right - left; }
  int height() const { return bottom - top; }
};
ShapeBox normalizeBox(POINT a, POINT b);

// The tip of a shape's callout pointer: a tenth of the width right of the box's left
// edge and a quarter of its height below its bottom.
POINT calloutTip(const ShapeBox& box);

// The outline of a shape dragged from one window point to another, as polylines: the
// rectangle, rounded rectangle and ellipse with their callout pointer, the plain
// rectangle of a text box. Nothing for other modes.
std::vector<std::vector<POINT>> shapeOutline(int mode, POINT down, POINT current);

// The geometry of the markup tools of the drawing control: the live outline that
// follows the pointer while a shape is dragged open, inverted on the window so that
// drawing it again takes it off.
class PickPointTool
{
public:
  enum Mode
  {
    kRedLine = 0,
    kRectangle = 1,
    kRoundRectangle = 2,
    kEllipse = 3,
    kCloud = 4,
    kTextBox = 5,
    kGripDrag = 7,
    kNone = 8,
  };

  int mode() const { return m_mode; }
  void setMode(int mode) { m_mode = mode; }
  // From the choice of a shape command until its markup is made.
  bool shapeArmed() const { return m_shapeArmed; }
  void setShapeArmed(bool armed) { m_shapeArmed = armed; }
  bool buttonHeld() const { return m_buttonHeld; }

  // The button went down: the next outline erases nothing.
  void buttonDown(POINT at);
  void buttonUp() { m_buttonHeld = false; }
  POINT downPoint() const { return m_down; }
  POINT currentPoint() const { return m_current; }
  // Whether an outline is on the window now.
  bool outlineShown() const { return !m_nothingDrawn; }

  // Takes the outline of the previous point off (unless none is drawn) and draws the one
  // to the pointer, inverting, with a dotted pen (solid for the rounded shapes).
  void drawShapeOutline(HDC dc, POINT current);
  // Takes the outline now shown off the window.
  void eraseShapeOutline(HDC dc);
  // A repaint drew over the outline: none is shown any more.
  void forgetOutline() { m_nothingDrawn = true; }

private:
  void drawOutline(HDC dc, POINT to) const;

  bool m_shapeArmed = false;
  POINT m_down = {};
  POINT m_current = {};
  POINT m_previous = {};
  bool m_nothingDrawn = true;
  bool m_buttonHeld = false;
  int m_mode = kNone;
};
