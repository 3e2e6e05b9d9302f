#pragma once
#include "platform/win32/WinGdiTypes.h"
#include "viewer/markups/CPQEntity.h"
#include "viewer/markups/CPQGePoint.h"
#include "viewer/markups/CPQGridPoint.h"
#include "viewer/markups/NoteRows.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class XmlNode;

// The window frame of a boxed markup: its corners ordered (top < bottom), its mark point.
struct MarkerFrame
{
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  POINT mark{};
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  // Corners in the order top-left, top-right, bottom-right, bottom-left.
  void corners(POINT (&out)[4]) const;
};

// Sides of a callout pointer; kNoSide when the mark point lies strictly inside the frame.
enum CalloutSide
{
  kTopSide = 0,
  kBottomSide = 1,
  kLeftSide = 2,
  kRightSide = 3,
  kNoSide = 4,
};

// The base of the boxed markups (rectangle, rounded rectangle, cloud, ellipse, text box):
// a note with a shape around a box of the drawing, wrapped text in a text box inside it, a
// callout pointer toward the mark point and its descriptive fields. The kinds add the
// shape; drawing, grips, picking and the file element follow one pattern here.
class CPQMarker : public CPQEntity
{
public:
  // The shared element inside each kind's own.
  static constexpr const char* kInnerElementName = "PQMarkerIN";
  // The icons of collapsed markups.
  static constexpr unsigned kDefaultIcon = 179;

  // The text height is 15 pixels at the active control's zoom, the row gap a tenth of it.
  CPQMarker();

  CPQGePoint boxMin; // lower-left corner of the frame in the drawing
  CPQGePoint boxMax; // upper-right corner; the window shows them as the view's roll turns them
  CPQGePoint markPoint; // tip of the callout pointer, centre of the collapsed icon
  int enabled = 1; // 0: read-only, never selected, filled grey
  int hideType = 0; // non-zero: draw draws nothing
  std::string title;
  std::string content; // may hold "\r\n" and "\n" breaks
  std::string author;
  std::string fontName = "Arial";
  std::string timeText;
  double textHeight = 0.0; // drawing units
  int textHeightPixels = 15;
  double lastPixelHeight = 0.8;
  double lineGap = 0.0; // drawing units between rows
  CPQGePoint textMaxPoint;
  CPQGePoint textMinPoint;
  COLORREF textColor = 0x000000;
  std::int64_t created = 0; // seconds since 1970
  std::vector<CPQGePoint> linePositions; // baseline starts of the rows that show
  LOGFONT logFont{};
  unsigned bitmapId = kDefaultIcon;
  int collapsed = 0; // non-zero: only the icon at the mark point
  double markDia = 18.0;
  double markLen = 24.0;
  COLORREF fillColor = 0xFFFFFF;
  COLORREF lineColor = 0x666666;
  int transparent = 0;
  int isTextMark = 0;
  double lineWidth = 0.0; // filed, never changes the one-pixel pen
  double bordSpace = 0.0; // drawing units between frame and text box (kinds that file it)
  std::vector<CPQGridPoint> grips;

  // A disabled markup never becomes selected.
  void setSelected(bool selected) override;

  // The frame from two window points in any order; the mark point and text box follow.
  void initFromWindowRect(int x1, int y1, int x2, int y2);
  // Drags a grip (0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right corner, 4 the
  // centre, 5 the mark point where the kind has one) to the drawing point; the corners
  // are ordered again when the drag crossed the opposite side. An index outside the grips
  // does nothing.
  virtual void moveGrip(const CPQGePoint& newPosition, int gripIndex);
  // The window corners (in drag order, not yet ordered) and mark point the note takes
  // with a grip at the window point; false where a point lies beyond the pixel range.
  bool windowShapeWithGripAt(int gripIndex, POINT p, POINT& first, POINT& second, POINT& mark) const;
  // The grip positions in the numbering above, kept when their count is right.
  virtual void computeGrips();
  void getTextBox(CPQGePoint& minPoint, CPQGePoint& maxPoint) const;
  void setTextBox(const CPQGePoint& minPoint, const CPQGePoint& maxPoint);

  // 0 without drawing while hidden; else the icon when collapsed, or the fill, the
  // outline, the text and the grips; 1.
  int draw(HDC dc) override;
  // Draws whatever hideType says, the text height taken from its pixels (after the
  // properties were edited).
  void redraw(HDC dc);
  // The shape's outline in the line colour, one pixel wide.
  virtual void drawOutline(HDC dc) = 0;
  // The text wrapped in the text box; 1.
  int drawBase(HDC dc);
  // The grips while selected; unselected, the grips are dropped.
  void drawGrips(HDC dc);
  // The icon centred on the mark point, its white pixels transparent; nothing for an
  // unknown icon.
  void drawCollapsed(HDC dc) const;

  // The box of the window frame and the mark point.
  void getScreenBox(POINT& first, POINT& second) const override;
  // The window frame; false when a corner or the mark point lies too far off for pixel
  // arithmetic (the markup then draws nothing).
  bool windowFrame(MarkerFrame& frame) const;
  // The frame's corners, the mark point, a sixth of its width and height and the side
  // the pointer leaves from with its two base points; kNoSide for an undrawable frame.
  int calloutGeometry(POINT (&corners)[4], POINT& mark, int& dx, int& dy, POINT (&base)[2]) const;
  // The side facing the mark point and the pointer's base points on it, for window
  // corners (top-left, top-right, bottom-right, bottom-left); base points are not set on
  // kNoSide.
  static int calloutSide(const POINT (&corners)[4], POINT mark, POINT (&base)[2]);

  // The point lies strictly inside the frame.
  bool containsPoint(const CPQGePoint& point) const;
  bool containsWindowPoint(int x, int y) const;
  // Collapsed, and the cursor within 16 pixels of the mark point.
  bool hitsMarkPoint(int x, int y) const;
  // The window point lies strictly inside the frame shrunk by 2 pixels on every side.
  bool isInsideMarkupBox(int x, int y) const;
  // The tool tip's title: " Title :  <title> " or, with an author,
  // " Title :  <title> (<author>)"; its body is the content.
  QString tipTitle() const;
  // The rectangle of the in-place text edit: the text box moved down by 2 pixels.
  RECT inplaceEditRect() const;

  // timeText = today's UTC date as "year/month/day/" without leading zeros.
  void stampDate();
  // The font description: the text height in pixels, the default character set.
  void resetFont();
  // After the view rolled by the angle (a quarter turn or several): turns the frame, the
  // text box and the rows about the frame's centre by it, so the note stays on the drawing
  // where it was and shows at its size with its text upright and wrapped as before; the
  // boxes stay ordered lower-left to upper-right in the drawing.
  void followRoll(double radians);

  // Selection by a span enclosing the frame or a point near a side (drawing units);
  // disabled markups are never hit.
  int hitTestSpan(const CPQGePoint& from, const CPQGePoint& to, double tolerance);
  int hitTest(const CPQGePoint& point, double tolerance);

  std::string writeElement() const override;
  void readElement(const XmlNode& element) override;
  // Appends the shared element.
  void writeMarkerElement(std::string& out) const;
  // Reads the shared element; boxes, mark point and text height that lie beyond any
  // drawing keep their values. The collapsed flag read is the list's to replace.
  void readMarkerElement(const XmlNode& element);

  // Splits the content at its breaks and wraps each paragraph to the text box's width
  // with the DC's selected font, down to the last row that shows in the text box and on
  // the DC, in time linear in those rows; the rows are kept while the content, the width,
  // the font and the room for rows stay.
  void splitLines(HDC dc);
  // The rows of the last wrap.
  const std::vector<std::string>& lines() const { return m_rows.rows(); }

protected:
  // The element's name of the kind.
  virtual const char* elementName() const = 0;
  // Whether the kind files a border space after its line width.
  virtual bool filesBordSpace() const { return true; }
  // Whether the mark point stays the frame's centre (no pointer, no mark grip).
  virtual bool markFollowsCentre() const { return false; }
  // Whether a point outside the frame deselects the markup in hitTest.
  virtual bool outsideDeselects() const { return true; }
  // Sets the text box for the window frame, corners A bottom-left and C top-right.
  virtual void fitTextBox(POINT a, POINT c);
  // Fills the shape with the brush (the pen is the line colour's).
  virtual void fillShape(HDC dc, HBRUSH brush) = 0;
  // The frame inset by the border space.
  void insetTextBox(POINT a, POINT c);
  // The frame from two opposite window corners, ordered in the drawing.
  void setFrame(POINT a, POINT c);

private:
  void drawShown(HDC dc);
  // How low a row's baseline may stand and still show: above the text box's bottom and
  // within a row's height of the DC's area.
  std::int64_t shownRowsBottom(HDC dc) const;
  // The count of rows whose baselines stand above the bottom.
  std::size_t shownRowCount(std::int64_t bottom) const;
  // The baseline starts of the rows from the first down to the last above the bottom.
  void layoutRows(std::int64_t bottom);

  NoteRows m_rows;
};

// Pixel coordinates of markup frames are held within this distance of the window's
// origin; a markup reaching further draws nothing.
inline constexpr int kMarkerPixelLimit = 1 << 24;
