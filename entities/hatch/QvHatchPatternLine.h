#pragma once
#include "geometry/QvGeArrays.h"
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGeVector2d.h"
#include "runtime/QvArray.h"

// One definition line of a hatch pattern: a family of parallel lines through the base
// point at the angle (radians), each the offset away from the previous one, dashed by
// the dash and gap lengths (none for a continuous line). A pattern read from a file
// gives the offset in the line's own frame (along the line, then across it); a hatch
// keeps its lines placed in its plane, with the offset a vector of the plane.
struct QvHatchPatternLine
{
  double angle = 0.0;
  QvGePoint2d basePoint;
  QvGeVector2d offset;
  QvGeDoubleArray dashes;
};

using QvHatchPattern = QvArray<QvHatchPatternLine>;

// How a hatch names its pattern (DXF group 76).
enum QvHatchPatternType : std::int32_t
{
  kHatchUserDefined = 0,
  kHatchPredefined = 1,
  kHatchCustomDefined = 2,
};
