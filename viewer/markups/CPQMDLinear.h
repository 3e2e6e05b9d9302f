#pragma once
#include "viewer/markups/CPQMeasureMark.h"

#include <string>

// The distance between two points of the drawing shown as a dimension: extension lines
// from the measured points, a dimension line with an arrowhead at each end and the label
// over it. Aligned (the dimension line parallel to the measured points) or horizontal or
// vertical on the screen. Its grips are the measured points (1, 2), the dimension line's
// ends (3, 4) and the label (5).
class CPQMDLinear : public CPQMeasureMark
{
public:
  static constexpr const char* kElementName = "PQMDLinear";

  CPQGePoint leadFirPoint;
  CPQGePoint leadSecPoint;
  CPQGePoint posFirPoint;
  CPQGePoint posSecPoint;
  // The centre of the label's baseline.
  CPQGePoint textPoint;
  // Degrees, counter-clockwise on the screen.
  double textAngle = 0.0;
  // 0 aligned, 1 horizontal or vertical.
  int linerType = 0;

  // The pixel offset from the line through the measured points to the window point;
  // (0, 0) when the measured points share a pixel.
  CPQVector dimensionLineOffset(int x, int y) const;
  // Puts the dimension line the pixel offset away from the measured points; places the
  // label.
  void placeByOffset(const CPQVector& offset);
  // Puts the dimension line's ends on the points; places the label.
  void placeDimensionLine(const CPQGePoint& first, const CPQGePoint& second);

  bool hitTest(const CPQGePoint& point, double tolerance) override;
  void updateBox() override;

  std::string writeElement() const override;
  // Sizes that are no numbers, negative or absurd keep their values.
  void readElement(const XmlNode& element) override;

protected:
  std::vector<const CPQGePoint*> gripPoints() const override
  {
    return {&leadFirPoint, &leadSecPoint, &posFirPoint, &posSecPoint, &textPoint};
  }
  void moveGrip(const CPQGePoint& point, int grip) override;
  void drawFigure(HDC dc, COLORREF colour) override;
  void drawLabel(HDC dc, COLORREF colour) const override;
  void drawLabelFrame(HDC dc) const override;

private:
  void placeText();
  // Where the extension line from the measured point through the dimension line's end
  // stops, the extension length beyond that end.
  CPQGePoint extensionLineEnd(const CPQGePoint& position, const CPQGePoint& lead) const;
  // The box of the five points, z of the first measured point.
  void pointsBox(CPQGePoint& low, CPQGePoint& high) const;
};
