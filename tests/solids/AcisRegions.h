#pragma once
#include "geometry/QvGeCurve3d.h"
#include "geometry/QvGePoint3d.h"
#include "geometry/QvGeVector3d.h"
#include "solids/acis/AcisFile.h"

#include <initializer_list>
#include <memory>
#include <vector>

// Planar regions built edge by edge, and the solid one of them sweeps into.

using RegionCurves = std::vector<std::shared_ptr<QvGeCurve3d>>;

// The closed polygon through the corners.
RegionCurves polygon(std::initializer_list<QvGePoint3d> corners);
// The full circle, counter-clockwise about the normal.
RegionCurves circle(const QvGePoint3d& centre, const QvGeVector3d& normal, double radius);

// A region of one planar face: the loops run counter-clockwise about the normal for
// the outer boundary, clockwise for holes; each edge from its curve's start to the next.
std::shared_ptr<ACIS::File> regionOf(const QvGePoint3d& root, const QvGeVector3d& normal,
                                     const std::vector<RegionCurves>& loops);

// The square of side 4 with a hole of radius 1 in its middle, in the XY plane.
std::shared_ptr<ACIS::File> squareWithHole();
// That square extruded along z by the height: a box of volume 4 * 4 * |height| with a
// cylindrical hole of volume pi * |height| through it.
std::shared_ptr<ACIS::File> boxWithHole(double height);
