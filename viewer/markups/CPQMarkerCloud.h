#pragma once
#include "viewer/markups/CPQMarker.h"

// The cloud note: eleven bumps stretched over the frame and three shrinking bubbles
// leading to the mark point; its text sits in the inner rectangle of the cloud.
class CPQMarkerCloud : public CPQMarker
{
public:
  static constexpr const char* kElementName = "PQMarkerCloud";

  CPQMarkerCloud();

  void drawOutline(HDC dc) override;
  // The outline and bubbles for a frame given by its window corners (top-left, top-right,
  // bottom-right, bottom-left) and mark point, with the DC's raster operation.
  void drawCloudAt(HDC dc, const POINT (&corners)[4], POINT mark) const;
  // The rubber band of a drag from one window point to the other: the cloud with the mark
  // point a new one gets, inverting the pixels, so that drawing it twice erases it.
  void drawRubberBand(HDC dc, int x1, int y1, int x2, int y2) const;

protected:
  const char* elementName() const override { return kElementName; }
  bool filesBordSpace() const override { return false; }
  bool outsideDeselects() const override { return false; }
  void fitTextBox(POINT a, POINT c) override;
  void fillShape(HDC dc, HBRUSH brush) override;
};
