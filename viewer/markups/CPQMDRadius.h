#pragma once
#include "viewer/markups/CPQMeasureMark.h"

#include <string>

// The radius of a circle or arc of the drawing: an arrowhead on the curve, a leader to an
// elbow, a horizontal landing and "R" with the radius beside it. Its grips are the elbow
// (1), the landing's end (2) and the label (3).
class CPQMDRadius : public CPQMeasureMark
{
public:
  static constexpr const char* kElementName = "PQMDRadius";

  CPQGePoint centerPt;
  // The arrow's tip on the curve, the elbow, the landing's end and the label's anchor on
  // its baseline (its start when left-aligned, its end when right-aligned).
  CPQGePoint arrowStart;
  CPQGePoint postionPt;
  CPQGePoint endArrowPt;
  CPQGePoint textPt;
  // Radians, counter-clockwise from the drawing's x axis; a circle runs from 0 to 6.2831852.
  double startAngle = 0.0;
  double endAngle = 0.0;
  double radius = 0.0;

  // Places arrow, elbow, landing and label for the label location; placing (true) also
  // lays the landing and the label out, the elbow grip (false) keeps the landing's end
  // column. The label follows the active control's measure scale, decimals and unit text.
  void placeText(const CPQGePoint& location, bool placing);

  bool hitTest(const CPQGePoint& point, double tolerance) override;
  void updateBox() override;

  std::string writeElement() const override;
  // Sizes that are no numbers, negative or absurd keep their values.
  void readElement(const XmlNode& element) override;

protected:
  std::vector<const CPQGePoint*> gripPoints() const override { return {&postionPt, &endArrowPt, &textPt}; }
  void moveGrip(const CPQGePoint& point, int grip) override;
  void drawFigure(HDC dc, COLORREF colour) override;
  void drawLabel(HDC dc, COLORREF colour) const override;
  void drawLabelFrame(HDC dc) const override;

private:
  // The box of the arrow's tip, the elbow and the landing's end.
  void leaderBox(CPQGePoint& low, CPQGePoint& high) const;
  // The label's frame on the side of the elbow it lies: corners and measured size.
  void textFrame(HDC dc, POINT (&corners)[4]) const;
};
