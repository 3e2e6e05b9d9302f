#pragma once
#include "geometry/QvGeArrays.h"
#include "geometry/QvGeTolerance.h"

class QvGeCurve3d;
class QvGeNurbCurve2d;
class QvGeNurbCurve3d;
class QvGePlane;

// Finds the plane through a set of points: kGeStatusOk, kGeStatusDegenerateAxes when
// there are no points or they lie within equalPoint of one line,
// kGeStatusCoincidentPoints when they all coincide, kGeStatusNonCoplanar when one
// lies off the plane. After a failure the plane may hold partial values.
QvGeStatus fitPlaneToPoints(const QvGePoint3d* points, int count, QvGePlane& plane,
                            const QvGeTolerance& tol = geGlobalTolerance);

// The normal of the plane through the points, exactly (0, 0, 1) when it is the Z
// axis within the tolerance. normal is written only on success.
QvGeStatus normalOfPoints(const QvGePoint3d* points, int count, QvGeVector3d* normal,
                          const QvGeTolerance& tol = geGlobalTolerance);
QvGeStatus normalOfPointArray(const QvGePoint3dArray& points, QvGeVector3d& normal,
                              const QvGeTolerance& tol = geGlobalTolerance);

// Twice the signed area of the x, y polygon, positive counter-clockwise; closed
// from the last point to the first unless those coincide. An empty array throws
// QvError_InvalidIndex.
double doubledSignedArea(const QvGePoint3dArray& points);

// The plane of a list of curves: kGeStatusDegenerateAxes for a null list, else the
// status of fitPlaneToCurves when it fails, else that of verifyCurvesInPlane.
QvGeStatus planeOfCurves(const QvGeCurve3d* const* curves, int count, QvGePlane& plane,
                         const QvGeTolerance& tol = geGlobalTolerance);
// First pass: the plane of the first circular or elliptical arc, else the plane
// through the curves' start points (a NURBS curve replaces what was collected before
// it by ten of its samples), turned so that the points run counter-clockwise about
// its normal.
QvGeStatus fitPlaneToCurves(const QvGeCurve3d* const* curves, int count, QvGePlane& plane,
                            const QvGeTolerance& tol = geGlobalTolerance);
// Second pass: kGeStatusNonCoplanar when an arc's centre and normal, a segment's
// ends or a NURBS curve's control points leave the plane.
QvGeStatus verifyCurvesInPlane(const QvGeCurve3d* const* curves, int count, const QvGePlane& plane,
                               const QvGeTolerance& tol = geGlobalTolerance);
// The curve's x and y: degree, knots (at the knot tolerance 1e-9), weights and periodic
// flag kept, the control points without their z.
QvGeNurbCurve2d nurbCurveWithoutZ(const QvGeNurbCurve3d& curve);
// A planar NURBS curve as a 2D curve in the coordinates (U, V) of its plane: the
// curve is mapped by the inverse of the plane's frame, so that frameOfPlanarEnt(plane)
// maps the 2D result back. False when the control points are not planar.
bool nurbCurveToPlane2d(const QvGeNurbCurve3d& curve, QvGePlane& plane, QvGeNurbCurve2d& result,
                        const QvGeTolerance& tol = geGlobalTolerance);
