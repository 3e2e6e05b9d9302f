#pragma once
#include "viewer/markups/CPQMarker.h"

// The rounded-rectangle note: the rectangle note's frame with corners rounded by a sixth
// of the frame's width and height.
class CPQMarkerCirRect : public CPQMarker
{
public:
  static constexpr const char* kElementName = "PQMarkerCirRect";

  CPQMarkerCirRect();

  void drawOutline(HDC dc) override;
  // The rounded frame through the corners with the wedge on the side (kNoSide: none),
  // corner ellipses cw by ch; the grip tool draws its rubber band with it.
  void drawRoundedFrame(HDC dc, int side, const POINT (&corners)[4], POINT mark, int cw, int ch,
                        const POINT (&base)[2]) const;

protected:
  const char* elementName() const override { return kElementName; }
  bool outsideDeselects() const override { return false; }
  void fillShape(HDC dc, HBRUSH brush) override;
};
