#pragma once
#include "platform/win32/WinGdiTypes.h"
#include "viewer/markups/CPQMDLinear.h"

#include <functional>
#include <memory>

struct DimensionInputSettings;

// The arithmetic of the dimension input tool: its rounding, its sizes at the current
// zoom and the axis of a horizontal or vertical dimension.

// The value to four decimals (half away from zero for positive values); a value whose
// ten-thousandths leave the 64-bit integers has no decimals left and stays as it is.
double roundTo4Decimals(double value);

// While the extension holds the start value 0.2501 exactly, the three sizes become the
// drawing lengths of 5 (extension) and 12 pixels (arrow and text), to four decimals.
void deriveDefaultSizes(DimensionInputSettings& dimension, const std::function<double(int)>& pixelsToLength);

// The axis of a horizontal or vertical dimension line for the cursor: horizontal when the
// cursor lies between the measured points across and off both their rows, vertical when
// it lies between them down and off both their columns (winning when both hold); else the
// axis stays. Both points then move onto the cursor's row (horizontal) or column.
void chooseOrientation(bool& horizontal, POINT cursor, POINT& first, POINT& second);

// A linear dimension being placed by clicks: the first two take the measured points, the
// third the dimension line's place.
struct DimensionInput
{
  static constexpr int kIdle = 0;
  static constexpr int kAligned = 1;
  static constexpr int kStraight = 7;

  int mode = kIdle;
  int clickCount = 0;
  std::unique_ptr<CPQMDLinear> markup;
  // The rubber band from the first measured point, while one is on screen.
  POINT firstWindow = {};
  POINT bandEnd = {};
  bool bandShown = false;
  bool previewShown = false;
  // The axis of a horizontal or vertical dimension line.
  bool horizontal = true;
};
