#pragma once
#include "viewer/markups/CPQMarker.h"

// The ellipse note: the ellipse inscribed in the frame, opened into a tail toward a mark
// point outside it; the text box is inscribed in the ellipse.
class CPQMarkerEllipse : public CPQMarker
{
public:
  static constexpr const char* kElementName = "PQMarkerEllipse";

  // Red, with a filed border space of 2 drawing units that the text box does not use.
  CPQMarkerEllipse();

  void drawOutline(HDC dc) override;
  // The ellipse of the corners (top-left, top-right, bottom-right, bottom-left) with its
  // tail to the mark point, always; the grip tool draws its rubber band with it.
  void drawCalloutEllipse(HDC dc, const POINT (&corners)[4], POINT mark) const;

  // The text box inscribed in the ellipse of the window box, as window corners
  // lower-left and upper-right; a box under 2 by 2 pixels gets an empty text box at its
  // centre.
  static void inscribedTextBox(POINT a, POINT c, POINT& lowerLeft, POINT& upperRight);

protected:
  const char* elementName() const override { return kElementName; }
  bool outsideDeselects() const override { return false; }
  void fitTextBox(POINT a, POINT c) override;
  void fillShape(HDC dc, HBRUSH brush) override;
};
