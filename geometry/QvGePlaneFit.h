#pragma once
#include "geometry/QvGeArrays.h"
#include "geometry/QvGeTolerance.h"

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
