#pragma once
#include "geometry/QvGePoint3d.h"
#include "geometry/QvGeVector3d.h"

// What the sweeps of planar regions share with their callers beyond the model's own
// operations (AcisFile.h).
namespace ACIS {

class Body;

// Splits every circular-arc edge of a loop of several coedges where it meets the axis
// once inside its span (within 1e-6), found in the plane of the arc; the axis lies in
// the regions' plane.
void splitEdgesAtAxis(Body& body, const QvGePoint3d& axisPoint, const QvGeVector3d& axisDirection);

} // namespace ACIS
