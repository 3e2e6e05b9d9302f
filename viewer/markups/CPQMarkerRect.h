#pragma once
#include "viewer/markups/CPQMarker.h"

// The rectangle note: a frame in the line colour whose callout wedge runs from the side
// facing the mark point to the mark point, filled unless transparent.
class CPQMarkerRect : public CPQMarker
{
public:
  static constexpr const char* kElementName = "PQMarkerRect";

  // Red, with a border space of 4 pixels at the active control's zoom.
  CPQMarkerRect();

  void drawOutline(HDC dc) override;
  // The frame through the corners with the wedge on the side (plain for kNoSide), in the
  // line colour; the creation and grip tools draw their rubber bands with it.
  void drawCalloutFrame(HDC dc, int side, const POINT (&corners)[4], POINT mark, const POINT (&base)[2]) const;

protected:
  const char* elementName() const override { return kElementName; }
  void fillShape(HDC dc, HBRUSH brush) override;
};
