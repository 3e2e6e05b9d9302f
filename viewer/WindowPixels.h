#pragma once
#include <climits>

// A window coordinate of a computed value: truncated toward zero and held within the
// signed 32-bit range, so that no far-off point or huge length overflows a pixel.
inline int clampedPixel(double value)
{
  if (!(value > double(INT_MIN)))
    return INT_MIN;
  if (!(value < double(INT_MAX)))
    return INT_MAX;
  return int(value);
}
