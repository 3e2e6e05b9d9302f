#pragma once
#include "viewer/markups/CPQMeasureMark.h"

#include <string>

// The angle between two lines of the drawing shown as an angular dimension: an arc about
// the lines' intersection with an arrowhead at each end, extension lines from the picked
// segments past the arc's ends, and the angle in degrees on the bisector. Its grips are
// the two arc ends (1, 2) and the label (3). Positions are drawing points; lengths are
// drawing units turned into pixels at each draw.
class CPQMDAngler : public CPQMeasureMark
{
public:
  static constexpr const char* kElementName = "PQMDAnguar";

  // The picked lines; in each the end nearer the pick comes second.
  CPQGePoint firEdgeStart;
  CPQGePoint firEdgeEnd;
  CPQGePoint secEdgeStart;
  CPQGePoint secEdgeEnd;
  CPQGePoint interPt;
  // The arc's ends and the centre of the label's baseline.
  CPQGePoint firstPos;
  CPQGePoint sectPos;
  CPQGePoint textPos;
  // Degrees, counter-clockwise on the screen.
  double textAngle = 0.0;

  // After both lines are set: snaps them to the view's pixels, finds the vertex, orients
  // the arms and composes the label; false for parallel or skew lines, a second line of
  // one point or an angle of 0.001 radians or less.
  bool computeAngle();
  // The arc through the window point, in the measured angle or its vertical opposite.
  void placeArc(int x, int y);

  bool hitTest(const CPQGePoint& point, double tolerance) override;
  void updateBox() override;

  std::string writeElement() const override;
  // Sizes that are no numbers, negative or absurd keep their values.
  void readElement(const XmlNode& element) override;

  // Whether p lies on the segment from a to b, clear of its ends (3D, drawing units).
  static bool liesInsideSegment(const CPQGePoint& a, const CPQGePoint& b, const CPQGePoint& p);

protected:
  std::vector<const CPQGePoint*> gripPoints() const override { return {&firstPos, &sectPos, &textPos}; }
  void moveGrip(const CPQGePoint& point, int grip) override;
  void drawFigure(HDC dc, COLORREF colour) override;
  void drawLabel(HDC dc, COLORREF colour) const override;
  void drawLabelFrame(HDC dc) const override;

private:
  void placeText();
  CPQGePoint extensionLineEnd(const CPQGePoint& point) const;

  // Derived by each draw for the hit test.
  double m_arcRadius = 0.0;
  CPQGePoint m_firstExtBase;
  CPQGePoint m_secondExtBase;
};
