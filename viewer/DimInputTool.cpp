#include "viewer/DimInputTool.h"

#include "viewer/SettingsFile.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace {

// The start value of the extension, which asks for sizes derived from the zoom.
constexpr double kUnsetExtension = 0.2501;
// Below 2^63: the largest scaled value an int64 holds.
constexpr double kInt64Limit = 9.2e18;

} // namespace

double roundTo4Decimals(double value)
{
  const double scaled = value * 10000 + 0.5;
  if (!(std::abs(scaled) < kInt64Limit))
    return value;
  return double(std::int64_t(scaled)) / 10000;
}

void deriveDefaultSizes(DimensionInputSettings& dimension, const std::function<double(int)>& pixelsToLength)
{
  if (dimension.extend != kUnsetExtension)
    return;
  dimension.extend = roundTo4Decimals(pixelsToLength(5));
  dimension.arrowSize = roundTo4Decimals(pixelsToLength(12));
  dimension.textHeight = roundTo4Decimals(pixelsToLength(12));
}

void resetDefaults(DimensionInputSettings& dimension)
{
  const DimensionInputSettings start;
  dimension.arrowSize = start.arrowSize;
  dimension.extend = start.extend;
  dimension.textHeight = start.textHeight;
}

void chooseOrientation(bool& horizontal, POINT cursor, POINT& first, POINT& second)
{
  const double a = cursor.x, b = cursor.y;
  if ((first.x - a) * (a - second.x) > 0 && (b - first.y) * (b - second.y) != 0)
    horizontal = true;
  if ((first.y - b) * (b - second.y) > 0 && (a - first.x) * (a - second.x) != 0)
    horizontal = false;
  if (horizontal)
    first.y = second.y = cursor.y;
  else
    first.x = second.x = cursor.x;
}

void orderLineEnds(CPQGePoint& start, CPQGePoint& end, const CPQGePoint& pick)
{
  if (start.distanceTo(pick) < end.distanceTo(pick))
    std::swap(start, end);
}
