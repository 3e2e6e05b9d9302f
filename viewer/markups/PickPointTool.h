#pragma once
#include "platform/win32/WinGdiTypes.h"

#include <vector>

class CPQMarker;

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
  // The button went up at the point, the drag's last.
  void buttonUp(POINT at)
  {
    m_buttonHeld = false;
    m_current = at;
  }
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

  // A grip of a note held for dragging, by its index in the note's grips; the mode
  // becomes kGripDrag.
  void grabGrip(CPQMarker& owner, int index);
  bool gripGrabbed() const { return m_gripOwner != nullptr; }
  CPQMarker* gripOwner() const { return m_gripOwner; }
  int gripIndex() const { return m_gripIndex; }
  // The drag from the down point to the current point given to the note's grip; the
  // note is deselected. The note's window box before the move, grown by 3 pixels, for
  // repainting; false when no grip is held. The grip is let go either way.
  bool applyGripDrag(RECT& oldBox);
  // Lets the grip go without moving it (its note is going away).
  void releaseGrip();

private:
  void drawOutline(HDC dc, POINT to) const;
  // The held note's outline as the grip dragged to the pointer would make it.
  void previewGripDrag(HDC dc, POINT to) const;
  // The window position of the note's grip moved by the drag to the point.
  POINT draggedGrip(const CPQMarker& note, int index, POINT to) const;

  bool m_shapeArmed = false;
  POINT m_down = {};
  POINT m_current = {};
  POINT m_previous = {};
  bool m_nothingDrawn = true;
  bool m_buttonHeld = false;
  int m_mode = kNone;
  CPQMarker* m_gripOwner = nullptr;
  int m_gripIndex = -1;
};
