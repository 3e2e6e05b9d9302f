#pragma once
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGePoint3d.h"
#include "geometry/sweep/QvGeHatchSweep.h"

#include <cstdint>
#include <memory>
#include <vector>

class QvBrEdge;
class QvBrFace;
class QvBrLoopEdgeTraverser;
class QvGeCurve2d;
class QvGeCurve3d;
class QvGeNurbCurve2d;
class QvGeSurface;
class wrSurface;
struct wrParamLoop;
struct wrParamVertex;

// What the iso-lines and the mesher ask of a face, its edges and their curves before
// they work in the face's parameter plane.

// The adaptor of the face's surface; null for a face without a surface or of a kind no
// adaptor serves.
std::unique_ptr<wrSurface> makeSurfaceAdaptor(const QvBrFace& face);

// The interval of the edge on its curve, from the vertex the edge starts at to the one
// it ends at. Closed curves keep the interval within their period from 0: arcs within
// [0, 2 pi], NURBS curves within their knot range. False when a vertex is missing or a
// parameter is not finite.
bool edgeParamRange(const QvBrEdge& edge, const QvGeCurve3d& curve, double& start, double& end);

// The parameters of a point on the surface, found to 1e-4.
QvGePoint2d surfaceParamOf(const QvGeSurface& surface, const QvGePoint3d& point);
// The parameter curve's point at the parameter, or without one the point's parameters.
QvGePoint2d adaptorParamOf(const QvGeCurve2d* pcurve, double param, const QvGeSurface& surface,
                           const QvGePoint3d& point);
QvGePoint3d surfacePointAt(const QvGeSurface& surface, const QvGePoint2d& uv);

// The point lies within the surface's intervals (to 1e-8) in each direction that does
// not close.
bool paramInEnvelope(const QvGeSurface& surface, const QvGePoint2d& uv);

// Whether the curve closes, with its period: 2 pi for arcs, the knot range for NURBS
// curves, the interval's length (-1 when unbounded) for other closed curves.
bool curvePeriod(const QvGeCurve3d& curve, double* period);

// The parameter curve runs on the surface from the edge's start to its end, each end
// within 0.5; a curve that runs the other way is reversed and accepted.
bool pcurveMatchesEdge(const QvBrEdge& edge, const QvGeCurve3d* curve, QvGeNurbCurve2d& pcurve,
                       const QvGeSurface& surface);
// The parameter curve of the traverser's edge on its face, along the edge. False when
// the model has none (status untouched) or it does not follow the edge (status 5). The
// edge's own curve is taken when none is given.
bool edgePcurve(const QvBrLoopEdgeTraverser& edges, const QvBrEdge& edge, const QvGeCurve3d* curve,
                const QvGeSurface& surface, QvGeNurbCurve2d& pcurve, std::int32_t* status);
std::unique_ptr<QvGeNurbCurve2d> edgePcurveCopy(const QvBrLoopEdgeTraverser& edges, const QvBrEdge& edge,
                                                const QvGeCurve3d* curve, const QvGeSurface& surface,
                                                std::int32_t* status);
// Every edge of the face has a parameter curve that follows it.
bool facePcurvesUsable(const QvBrFace& face, const QvGeSurface& surface);

// Moves from and to together by whole periods until both lie within the parameter
// curve's interval (to 1e-8). Nothing for a period of 0 or one that is not finite.
void shiftIntoCurveRange(const QvGeCurve2d& pcurve, double period, double& from, double& to);
// How far shiftIntoCurveRange moves from.
double periodShiftOf(const QvGeCurve2d& pcurve, double period, double from, double to);

// The point is a corner of a surface that closes in both directions.
bool atDomainCorner(const QvGeSurface& surface, const QvGePoint2d& uv, double tolerance);

// Exchanges u and v of every segment.
void swapUV(HatchSegments& segments);

// The segment p-q crosses a step of one of the loops (of three or more vertices) away
// from p and q; the step from a loop's last vertex back to its first is not tested.
bool loopsCrossSegment(const std::vector<wrParamLoop>& loops, const wrParamVertex& p, const wrParamVertex& q,
                       double tolerance);
