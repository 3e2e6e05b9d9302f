#pragma once
#include "platform/win32/WinGdiTypes.h"
#include "viewer/markups/CPQEntity.h"
#include "viewer/markups/CPQGePoint.h"

#include <QString>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class XmlNode;

// What the measure marks (angular, linear and radius) share: their pixel sizes, window
// vectors, arrowheads, label fonts, label texts and the sizes of their file elements.

// The pixels of a drawing length, held within [0, 4096] whatever the length or the zoom.
int markPixels(double length);
// The window vector from one pixel to another.
CPQVector windowVector(const POINT& from, const POINT& to);
// The unit vector of the same angle; a zero vector gives (1, 0).
CPQVector unitVector(CPQVector vector);
// (x, y) to (-y, x): a quarter turn clockwise on the screen.
CPQVector quarterTurn(const CPQVector& vector);
// Each coordinate cut toward zero.
POINT truncatedPoint(double x, double y);
// The window point of a drawing point, held within 2^28 pixels of the window's origin:
// far off any window, yet a mark's sizes and label extents added to it stay in range.
POINT markWindowPoint(const CPQGePoint& point);
// The distance of p to the unbounded line through a and b, x and y only; 0 for a line of
// one point, which then counts as touched.
double distanceToLine(const CPQGePoint& p, const CPQGePoint& a, const CPQGePoint& b);
// Fills the triangle as a polygon region with a solid brush of the colour, no outline.
void fillArrowhead(HDC dc, const POINT (&corners)[3], COLORREF colour);
// The label font: the text height in pixels as the cell height, the face, and the
// escapement of the angle in degrees (tenths, cut toward zero).
HFONT makeLabelFont(double textHeight, const std::string& face, double angle);
// The value with 0 to 3 decimals, 4 for any other count, in the C locale; a blank and
// the unit text trimmed of white space follow when that is not empty.
std::string measureText(double value, int decimals, const QString& unitText);

// A label's widths, kept until its text or its font changes: the width through each of
// its bytes (a character's bytes share the width through it, as GetTextExtentExPoint
// gives them) and its size. The label's turn does not change them.
class LabelWidths
{
public:
  // Measures the text with the DC's selected font unless the last measure was of the same
  // text in the same font, however turned.
  void measure(HDC dc, const std::string& text);
  const std::string& text() const { return m_text; }
  // Empty when the text could not be measured.
  const std::vector<int>& extents() const { return m_extents; }
  SIZE size() const { return m_size; }

private:
  std::string m_text;
  LOGFONT m_font{};
  bool m_measured = false;
  std::vector<int> m_extents;
  SIZE m_size{};
};

// The bytes [first, end) of a label to draw, with their reference point and alignment.
struct LabelPart
{
  std::size_t first = 0;
  std::size_t end = 0;
  POINT at{};
  UINT align = 0;
};
// What of a measured label can show in the area when the label, turned by the angle
// (degrees, counter-clockwise on the screen), has the reference point of the alignment
// (TA_LEFT, TA_CENTER or TA_RIGHT on its baseline) at `at`: the whole label when it lies
// within, else its characters within a cell's height of the area, from the left end of
// the first where the whole label puts it; nothing when no character can show.
LabelPart shownLabelPart(const LabelWidths& widths, POINT at, UINT align, double angle, const RECT& area);
// Draws what shows on the DC of the measured label in the DC's font, turned by its
// escapement, setting the text alignment: a label of any length costs what its shown
// part costs.
void drawLabelText(HDC dc, POINT at, UINT align, const LabelWidths& widths);

// The sizes of a measure mark's element.
struct MeasureSizes
{
  double arrowLen = 0.5;
  double extendLen = 0.25;
  double textHeight = 1.5;
};
// Takes the child when it names one of the sizes and holds a number within the sizes'
// range (the settings file's); true when the child names a size, taken or not.
bool readMeasureSize(const XmlNode& child, MeasureSizes& sizes);

// The base of the measure marks: their sizes, label font and text, and grips numbered
// from 1, one of which is hot while it is dragged.
class CPQMeasureMark : public CPQEntity
{
public:
  int hotGrip = -1;
  MeasureSizes sizes;
  std::string fontName = "Arial";
  std::string textContent;

  // Makes the first grip within 3 pixels of the window point hot; whether there is one.
  bool hitGrip(int x, int y);
  void dragGrip(const CPQGePoint& point) { moveGrip(point, hotGrip); }
  void endGripDrag(const CPQGePoint& point);

  // The figure, the label and the grips in red (black for a monochrome print); 0 without
  // drawing when hidden or deleted.
  int draw(HDC dc) override;
  // Inverting feedback while placing or dragging, the label as its frame: drawn twice it
  // leaves the pixels.
  void drawInteractive(HDC dc);
  // The drawing point touches the markup within the tolerance (drawing units).
  virtual bool hitTest(const CPQGePoint& point, double tolerance) = 0;
  virtual void updateBox() = 0;

protected:
  struct NamedPoint
  {
    const char* name;
    CPQGePoint* point;
  };
  // Takes the child into the point it names; whether it names one.
  static bool readPointChild(const XmlNode& child, std::initializer_list<NamedPoint> points);
  // Takes a child the marks share: the sizes (refusing numbers that are not sizes), the
  // label, the font and the layout; false for any other child.
  bool readSharedChild(const XmlNode& child);
  using Children = std::initializer_list<std::pair<const char*, std::string>>;
  // The mark's element: the leading children, the label, the sizes (the label's angle
  // after the extension when given), the font, the trailing children and the layout.
  std::string markElement(const char* name, Children leading, std::optional<double> textAngle,
                          Children trailing = {}) const;
  // The grips' points in their numbering.
  virtual std::vector<const CPQGePoint*> gripPoints() const = 0;
  virtual void moveGrip(const CPQGePoint& point, int grip) = 0;
  // The lines and arrowheads, with the pen selected; arrowheads filled in the colour.
  virtual void drawFigure(HDC dc, COLORREF colour) = 0;
  virtual void drawLabel(HDC dc, COLORREF colour) const = 0;
  // Outlines the frame of the label (inverting feedback).
  virtual void drawLabelFrame(HDC dc) const = 0;
  // The grips, while the markup is selected, the hot one marked.
  void drawGrips(HDC dc) const;
  // The frame of the label turned by the angle (degrees) about the centre of its
  // baseline at the anchor: P0 to P1 along the baseline, P3 and P2 above them.
  void angledLabelFrame(HDC dc, const CPQGePoint& anchor, double angle, POINT (&corners)[4]) const;
  // Whether the drawing point lies within 3 pixels of inside that frame.
  bool hitsAngledLabel(const CPQGePoint& point, const CPQGePoint& anchor, double angle) const;
  // The label turned by the angle, its baseline centred on the anchor.
  void drawAngledLabel(HDC dc, const CPQGePoint& anchor, double angle, COLORREF colour) const;
  // Outlines the frame of the label (inverting feedback).
  void drawAngledLabelFrame(HDC dc, const CPQGePoint& anchor, double angle) const;
  // The label's widths in its font of the mark's text height and face, with that font
  // selected into the DC while the function runs.
  const LabelWidths& labelWidths(HDC dc) const;

private:
  mutable LabelWidths m_labelWidths;
};
