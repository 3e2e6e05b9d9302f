#pragma once
#include "platform/win32/WinGdiTypes.h"
#include "viewer/markups/CPQGePoint.h"

// Conversions between a markup's drawing coordinates and the window pixels of the active
// drawing control, through its current view; none caches a transform. Without a control
// or a drawing every point maps to the origin and every length to 0.

POINT markupWorldToWindow(const CPQGePoint& point);
CPQGePoint markupWindowToWorld(double x, double y);
// The drawing length of n pixels along the window's x direction (never negative).
double pixelsToDrawingUnits(int pixels);
// The pixel length of a drawing length, truncated toward zero and held within the
// 32-bit range.
int drawingUnitsToPixels(double length);
// first = (smaller x, larger y), second = (larger x, smaller y): the box's lower-left and
// upper-right corners on the screen, whose y grows downward.
void normaliseCorners(POINT a, POINT b, POINT& first, POINT& second);
