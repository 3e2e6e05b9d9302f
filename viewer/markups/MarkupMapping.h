#pragma once
#include "platform/win32/WinGdiTypes.h"
#include "geometry/QvGeVector3d.h"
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
// The window corners of the box between two opposite drawing corners, normalised as
// above: which drawing corner lies lower-left on the screen depends on the view's roll.
void windowCorners(const CPQGePoint& a, const CPQGePoint& b, POINT& first, POINT& second);

// The direction the active view looks from, toward the camera (the view's line of sight
// reversed); +z without a control or a view. Angles of markups run counter-clockwise
// about it, as the screen shows them.
QvGeVector3d viewDirection();
// The angle between a and b, 0 to π; 0 when either is zero.
double unsignedAngle(const QvGeVector3d& a, const QvGeVector3d& b);
// a projected on the direction of b: unit(b) times |a| cos of their angle; zero when
// either is zero.
QvGeVector3d projectOnto(const QvGeVector3d& a, const QvGeVector3d& b);
// The counter-clockwise angle from a to b about the view direction, in [0, 2π).
double angleAboutView(const QvGeVector3d& a, const QvGeVector3d& b);
// The unit vector halfway from a to b, counter-clockwise about the view direction.
QvGeVector3d bisectorDirection(const QvGeVector3d& a, const QvGeVector3d& b);
