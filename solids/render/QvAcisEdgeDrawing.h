#pragma once
#include "geometry/QvGePoint3d.h"

class QvBrBrep;
class QvBrEdge;
class QvGiWorldDraw;

// The wire modes of the renderer, each edge in its own colour where the model gives one.

// Every edge of the body once: elliptical arcs and NURBS curves as such, anything else
// as the line between its vertices.
void drawAllEdges(const QvBrBrep& brep, QvGiWorldDraw* worldDraw);
// Every face's loops edge by edge in loop direction with exact curves, the edges of a
// face numbered from 0 as sub-entity markers.
void drawFaceLoopEdges(const QvBrBrep& brep, QvGiWorldDraw* worldDraw);
// The points of the edge's vertices (either output may be null); false when a vertex
// is missing.
bool edgeEndPoints(const QvBrEdge& edge, QvGePoint3d* first, QvGePoint3d* second);
