#pragma once
#include "viewer/markups/CPQEntity.h"

#include <vector>

// The freehand red line: the points the user gave, in order, drawn as straight segments
// two pixels wide; dotted magenta while the cursor is near a vertex, black in print mode.
class CPQRedLine : public CPQEntity
{
public:
  static constexpr const char* kElementName = "PQRedLine";

  const std::vector<CPQGePoint>& points() const { return m_points; }
  // Appends the drawing point of the window pixel.
  void addPoint(int x, int y);
  void addDrawingPoint(const CPQGePoint& point) { m_points.push_back(point); }

  bool isHot() const { return m_hot; }
  // 1 when a vertex lies within 10 pixels (in drawing units) of the window point; the
  // line then shows highlighted. Only the vertices count.
  int hitTest(int x, int y);
  // Sets the highlight and the selection; a change is drawn at once on the active
  // control's window.
  void setHot(bool hot);
  // A selected line is drawn highlighted, so the selection shows.
  void setSelected(bool selected) override;

  int draw(HDC dc) override;
  // The box of the vertices; the window point of the origin without any.
  void getScreenBox(POINT& first, POINT& second) const override;
  std::string writeElement() const override;
  // "RLPoint" children give the vertices (a malformed one repeats the previous vertex,
  // or the origin), "MarkLayoutName" the layout.
  void readElement(const XmlNode& element) override;

private:
  std::vector<CPQGePoint> m_points;
  bool m_hot = false;
};
