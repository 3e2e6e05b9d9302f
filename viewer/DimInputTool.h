#pragma once
#include "platform/win32/WinGdiTypes.h"
#include "viewer/markups/CPQMeasureMark.h"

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

// Puts the three sizes back to their start values (the font stays), so that each drawing
// derives its own from its zoom. Called at each open.
void resetDefaults(DimensionInputSettings& dimension);

// The axis of a horizontal or vertical dimension line for the cursor: horizontal when the
// cursor lies between the measured points across and off both their rows, vertical when
// it lies between them down and off both their columns (winning when both hold); else the
// axis stays. Both points then move onto the cursor's row (horizontal) or column.
void chooseOrientation(bool& horizontal, POINT cursor, POINT& first, POINT& second);

// The line's ends with the one nearer the pick second.
void orderLineEnds(CPQGePoint& start, CPQGePoint& end, const CPQGePoint& pick);

// A dimension being placed by clicks, or a placed one whose grips are dragged. An aligned
// or straight one takes its measured points with two clicks and its dimension line with a
// third; an angular one picks two lines and then places its arc; a radius picks a circle
// or arc and then places its label.
struct DimensionInput
{
  static constexpr int kIdle = 0;
  static constexpr int kAligned = 1;
  static constexpr int kAngular = 2;
  static constexpr int kRadius = 3;
  // Grip edits of a placed linear, angular or radius dimension.
  static constexpr int kGripLinear = 4;
  static constexpr int kGripAngular = 5;
  static constexpr int kGripRadius = 6;
  static constexpr int kStraight = 7;

  int mode = kIdle;
  int clickCount = 0;
  // The dimension being placed; the control's list owns one under grip edit.
  std::unique_ptr<CPQMeasureMark> markup;
  CPQMeasureMark* edited = nullptr;
  // The rubber band from the first measured point, while one is on screen.
  POINT firstWindow = {};
  POINT bandEnd = {};
  bool bandShown = false;
  bool previewShown = false;
  // The axis of a horizontal or vertical dimension line.
  bool horizontal = true;
  // The object-pick cursor while a line or a circle is to be picked.
  bool pickCursor = false;
  // A grip of the edited markup is held.
  bool gripGrabbed = false;

  bool placing() const { return (mode >= kAligned && mode <= kRadius) || mode == kStraight; }
  bool editing() const { return mode >= kGripLinear && mode <= kGripRadius; }
  // The dimension placed or edited; null when idle.
  CPQMeasureMark* target() const { return markup ? markup.get() : edited; }
};
