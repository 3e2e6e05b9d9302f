#pragma once
#include "geometry/QvGeCurve2d.h"
#include "geometry/QvGeCurve3d.h"

#include <memory>
#include <vector>

class QvDbEntity;

// Appends the entity's outline in world coordinates as new curves: the curve of a line,
// arc, circle, ellipse or spline; the segments of a lightweight or 2D polyline; the box
// around a text or multiline text; the rectangle of a viewport, image or OLE frame; the
// frame of a tolerance; the edges of a face; the outlines of what anything else explodes
// into. False when the entity gives none; a polyline without vertices throws
// eDegenerateGeometry.
bool collectBoundaryCurves(std::vector<std::unique_ptr<QvGeCurve3d>>& curves, const QvDbEntity* entity);

// The edge of a flattened curve (its z left out): line segments, circular and elliptical
// arcs and NURBS curves; null for another kind. A circular arc turning about -Z becomes a
// clockwise arc.
std::unique_ptr<QvGeCurve2d> curve3dToHatchEdge(const QvGeCurve3d& curve);
