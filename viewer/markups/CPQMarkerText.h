#pragma once
#include "viewer/markups/CPQMarker.h"

// The text box: a plain frame, filled unless transparent, holding the text typed in
// place; its mark point stays at the frame's centre and it has no pointer.
class CPQMarkerText : public CPQMarker
{
public:
  static constexpr const char* kElementName = "CPQMarkerText";
  // The box a click makes, in pixels from the click down and to the right.
  static constexpr int kNewWidth = 220;
  static constexpr int kNewHeight = 60;

  CPQMarkerText();

  void drawOutline(HDC dc) override;
  // The plain rectangle through the four window corners (top-left, top-right,
  // bottom-right, bottom-left) in the line colour; the grip tool's rubber band.
  void drawTextBoxFrame(HDC dc, const POINT (&corners)[4]) const;

protected:
  const char* elementName() const override { return kElementName; }
  bool markFollowsCentre() const override { return true; }
  void fillShape(HDC dc, HBRUSH brush) override;
};
