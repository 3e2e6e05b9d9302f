#pragma once
#include "geometry/QvGePoint3d.h"
#include "geometry/QvGeVector3d.h"

// What the sweeps of planar regions share with their callers beyond the model's own
// operations (AcisFile.h).
namespace ACIS {

class Body;

// Splits the edges of loops of several coedges where they meet the axis inside their
// span (within 1e-6), found in the regions' plane, in which the axis lies: a circular
// or elliptical arc that meets it once, a spline wherever it meets it.
void splitEdgesAtAxis(Body& body, const QvGePoint3d& axisPoint, const QvGeVector3d& axisDirection);

} // namespace ACIS
