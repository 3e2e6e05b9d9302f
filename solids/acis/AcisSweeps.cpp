// Sweeps of planar regions into solids: face copies and reversal, the frame of a
// profile about an axis, extrusion along the normal and revolution about an axis.
#include "solids/acis/AcisSweeps.h"

#include "solids/acis/AcisError.h"
#include "solids/acis/AcisFile.h"
#include "solids/acis/AcisGeometry.h"
#include "solids/acis/AcisIntCurves.h"
#include "solids/acis/AcisSplSurfaces.h"
#include "solids/acis/AcisTopology.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGeSurface.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace ACIS {
namespace {

// A point this close to the axis lies on it.
constexpr double kOnAxis = 1e-6;
// Samples per arc when the profile's distance from the axis is measured.
constexpr int kArcSamples = 64;

QvGeParamRange bounded(double lower, double upper)
{
  QvGeParamRange range = unboundedRange();
  range.setBounded(lower, upper);
  return range;
}

Edge& edgeOf(const Coedge& coedge)
{
  Edge* edge = coedge.edge();
  if (!edge)
    fail(kAcisMalformed);
  return *edge;
}

// The vertices at the coedge's start and end, in its direction.
Vertex& startOf(const Coedge& coedge)
{
  Edge& edge = edgeOf(coedge);
  Vertex* vertex = coedge.isForward() ? edge.start() : edge.end();
  if (!vertex)
    fail(kAcisMalformed);
  return *vertex;
}

Vertex& endOf(const Coedge& coedge)
{
  Edge& edge = edgeOf(coedge);
  Vertex* vertex = coedge.isForward() ? edge.end() : edge.start();
  if (!vertex)
    fail(kAcisMalformed);
  return *vertex;
}

// The coedges of the loop's ring from its first one, along next or previous links.
std::vector<Coedge*> ringOf(const Loop& loop, bool forward = true)
{
  Coedge* first = loop.firstCoedge();
  if (!first)
    fail(kAcisMalformed);
  std::vector<Coedge*> ring;
  int steps = stepCap(loop);
  for (Coedge* coedge = first;;) {
    ring.push_back(coedge);
    coedge = forward ? coedge->next() : coedge->previous();
    if (coedge == first)
      return ring;
    if (!coedge || --steps < 0)
      fail(kAcisMalformed);
  }
}

std::vector<Loop*> loopsOf(const Face& face)
{
  std::vector<Loop*> loops;
  Loop* first = face.firstLoop();
  int steps = stepCap(face);
  for (Loop* loop = first; loop && (loops.empty() || loop != first); loop = loop->next()) {
    if (--steps < 0)
      fail(kAcisMalformed);
    loops.push_back(loop);
  }
  return loops;
}

// The first face of the first shell of every lump of the body.
std::vector<Face*> regionFaces(const Body& body)
{
  std::vector<Face*> faces;
  int steps = stepCap(body);
  for (Lump* lump = body.firstLump(); lump; lump = lump->next()) {
    if (--steps < 0)
      fail(kAcisMalformed);
    const Shell* shell = lump->firstShell();
    Face* face = shell ? shell->firstFace() : nullptr;
    if (!face)
      fail(kAcisMalformed);
    faces.push_back(face);
  }
  return faces;
}

PlaneDef& planeOf(const Face& face)
{
  auto* plane = dynamic_cast<Plane*>(face.surface());
  if (!plane)
    fail(kAcisMalformed);
  return plane->definition();
}

// The unit normal the face shows, its sense applied.
QvGeVector3d faceNormal(const Face& face)
{
  const QvGeVector3d normal = planeOf(face).normal().unitCopy();
  return face.isForward() ? normal : -normal;
}

enum class ProfileKind
{
  kOther,
  kLine,
  kEllipse,
  kCircle,
  kSpline,
};

const EllipseDef* ellipseOf(const Edge& edge)
{
  const auto* ellipse = dynamic_cast<const Ellipse*>(edge.curve());
  return ellipse ? &ellipse->definition() : nullptr;
}

const QvGeNurbCurve3d* splineOf(const Edge& edge)
{
  const auto* intcurve = dynamic_cast<const Intcurve*>(edge.curve());
  return intcurve ? intcurve->definition().nurbsCurve() : nullptr;
}

ProfileKind kindOf(const Edge& edge)
{
  if (dynamic_cast<const Straight*>(edge.curve()))
    return ProfileKind::kLine;
  if (const EllipseDef* ellipse = ellipseOf(edge))
    return ellipse->arc().isCircle(QvGeTolerance(1e-8, 1e-8)) ? ProfileKind::kCircle : ProfileKind::kEllipse;
  if (splineOf(edge))
    return ProfileKind::kSpline;
  return ProfileKind::kOther;
}

bool isArc(ProfileKind kind)
{
  return kind == ProfileKind::kCircle || kind == ProfileKind::kEllipse;
}

// Every boundary curve of the regions is of a kind the sweeps take.
bool profilesOf(const Body& body)
{
  for (const Face* face : regionFaces(body)) {
    if (!face->isPlanar() || !face->firstLoop())
      return false;
    for (const Loop* loop : loopsOf(*face))
      for (const Coedge* coedge : ringOf(*loop)) {
        if (kindOf(edgeOf(*coedge)) == ProfileKind::kOther)
          return false;
      }
  }
  return true;
}

// The ellipse parameters an edge covers, from its start to its end as the ellipse runs.
void arcSpan(const Edge& edge, const EllipseDef& ellipse, double& from, double& to)
{
  const Vertex* start = edge.start();
  const Vertex* end = edge.end();
  if (!start || !end)
    fail(kAcisMalformed);
  const bool along = edge.isForwardSense();
  from = ellipse.paramOf((along ? start : end)->position());
  to = ellipse.paramOf((along ? end : start)->position());
  if (start == end || start->position().coincides(end->position()))
    to = from + kGeTwoPi;
  while (to <= from)
    to += kGeTwoPi;
}

// The part of the edge's spline between its vertices, running as the spline runs.
QvGeNurbCurve3d edgeSpline(const Edge& edge)
{
  QvGeNurbCurve3d curve;
  if (!splineOf(edge) || !edge.curveAsNurbs(curve))
    fail(kAcisMalformed);
  QvGeParamRange span;
  curve.getParamRange(span);
  // Cut where the span ends, then where it starts; ends within a billionth of the
  // spline's domain are its own.
  const double margin = 1e-9 * (curve.endParameter() - curve.startParameter());
  const auto cut = [&](double at, bool keepFirst) {
    if (!(at > curve.startParameter() + margin && at < curve.endParameter() - margin))
      return;
    QvGeNurbCurve3d *first = nullptr, *second = nullptr;
    curve.splitAtParameter(at, first, second);
    const std::unique_ptr<QvGeNurbCurve3d> before(first), after(second);
    const std::unique_ptr<QvGeNurbCurve3d>& kept = keepFirst ? before : after;
    if (!kept)
      fail(kAcisMalformed);
    curve = *kept;
  };
  cut(span.upper, true);
  cut(span.lower, false);
  return curve;
}

// Points along the edge's curve from one end to the other.
std::vector<QvGePoint3d> edgeSamples(const Edge& edge)
{
  if (const EllipseDef* ellipse = ellipseOf(edge)) {
    double from = 0.0, to = 0.0;
    arcSpan(edge, *ellipse, from, to);
    std::vector<QvGePoint3d> points;
    for (int i = 0; i <= kArcSamples; ++i)
      points.push_back(ellipse->evaluate(from + (to - from) * i / kArcSamples));
    return points;
  }
  if (splineOf(edge)) {
    const QvGeNurbCurve3d spline = edgeSpline(edge);
    const double from = spline.startParameter(), to = spline.endParameter();
    std::vector<QvGePoint3d> points;
    for (int i = 0; i <= kArcSamples; ++i)
      points.push_back(spline.evaluate(from + (to - from) * i / kArcSamples));
    return points;
  }
  if (!edge.start() || !edge.end())
    fail(kAcisMalformed);
  return {edge.start()->position(), edge.end()->position()};
}

// The middle of a coedge's edge and the tangent there in the coedge's direction.
struct Sample
{
  QvGePoint3d point;
  QvGeVector3d tangent;
};

Sample middleOf(const Coedge& coedge)
{
  const Edge& edge = edgeOf(coedge);
  if (const EllipseDef* ellipse = ellipseOf(edge)) {
    double from = 0.0, to = 0.0;
    arcSpan(edge, *ellipse, from, to);
    const double t = (from + to) / 2;
    const QvGeEllipArc3d& arc = ellipse->arc();
    const QvGeVector3d tangent = arc.minorAxis() * std::cos(t) - arc.majorAxis() * std::sin(t);
    return {ellipse->evaluate(t), coedge.isForward() == edge.isForwardSense() ? tangent : -tangent};
  }
  if (splineOf(edge)) {
    const QvGeNurbCurve3d spline = edgeSpline(edge);
    QvGeVector3dArray derivatives;
    const QvGePoint3d point =
        spline.evaluateWithDerivatives((spline.startParameter() + spline.endParameter()) / 2, 1, derivatives);
    const QvGeVector3d tangent = derivatives[0];
    return {point, coedge.isForward() == edge.isForwardSense() ? tangent : -tangent};
  }
  const QvGePoint3d start = startOf(coedge).position();
  const QvGePoint3d end = endOf(coedge).position();
  return {start + (end - start) / 2, end - start};
}

// Gives the face the sense whose normal at the point leaves the solid along outward.
void orient(Face& face, const Surface& surface, const QvGePoint3d& point, const QvGeVector3d& outward)
{
  QvGeVector3d normal;
  if (const auto* plane = dynamic_cast<const Plane*>(&surface)) {
    normal = plane->definition().normal();
  } else {
    const std::unique_ptr<QvGeSurface> geometry(surface.definition().makeGeSurface());
    if (!geometry)
      fail(kAcisMalformed);
    QvGeVector3dArray derivatives;
    geometry->evaluateWithNormal(geometry->paramAtPoint(point), 1, derivatives, normal);
  }
  face.setSense(normal.dot(outward) < 0.0);
}

// The side of a profile loop's coedge faces away from the region: the tangent
// crossed with the normal of the face the loop bounds.
void orientSide(Face& face, const Surface& surface, const Coedge& profile, const QvGeVector3d& regionNormal)
{
  const Sample middle = middleOf(profile);
  orient(face, surface, middle.point, middle.tangent.cross(regionNormal));
}

// --- Face copies ---

ENTITY* copyCurve(File& model, const ENTITY* curve, const QvGeMatrix4x4& matrix)
{
  const auto* source = dynamic_cast<const Curve*>(curve);
  if (!source)
    fail(kAcisMalformed);
  const std::unique_ptr<QvGeCurve3d> geometry(source->definition().makeGeCurve(unboundedRange()));
  if (!geometry)
    fail(kAcisMalformed);
  geometry->applyMatrix(matrix);
  return curveFromGeCurve(model, *geometry);
}

// --- Axis helpers ---

struct Axis
{
  QvGePoint3d point;
  QvGeVector3d direction; // unit

  QvGePoint3d foot(const QvGePoint3d& p) const { return point + direction * (p - point).dot(direction); }
  double distance(const QvGePoint3d& p) const { return (p - foot(p)).norm(); }
  bool holds(const QvGePoint3d& p) const { return distance(p) <= kOnAxis; }
};

// The circle a vertex sweeps about the axis, as a closed edge at the vertex.
Edge* latitude(File& model, Vertex& vertex, const Axis& axis)
{
  const QvGePoint3d position = vertex.position();
  const QvGePoint3d centre = axis.foot(position);
  const QvGeVector3d reference = (position - centre).unitCopy();
  const double radius = (position - centre).norm();
  const QvGeEllipArc3d circle(centre, reference, axis.direction.cross(reference), radius, radius, 0.0, kGeTwoPi);
  return Edge::make(new Ellipse(model, circle), &vertex, &vertex, false);
}

// The arc a vertex sweeps by the angle about the direction (the axis's or its
// opposite), as an edge from it to the vertex where the sweep ends.
Edge* sideArc(File& model, Vertex& from, Vertex& to, const Axis& axis, const QvGeVector3d& about, double sweep)
{
  const QvGePoint3d position = from.position();
  const QvGePoint3d centre = axis.foot(position);
  const QvGeVector3d reference = (position - centre).unitCopy();
  const double radius = (position - centre).norm();
  const QvGeEllipArc3d arc(centre, reference, about.cross(reference), radius, radius, 0.0, sweep);
  return Edge::make(new Ellipse(model, arc), &from, &to, false);
}

// The cone (a cylinder for equal radii) through the circles two points sweep about
// the axis, based on the wider one; a point on the axis is its apex.
Surface* coneThrough(File& model, const QvGePoint3d& first, const QvGePoint3d& second, const Axis& axis)
{
  const QvGePoint3d& base = axis.distance(first) >= axis.distance(second) ? first : second;
  return new Cone(model, axis.foot(first), axis.distance(first), axis.foot(second), axis.distance(second),
                  base - axis.foot(base));
}

// The edge's ellipse or spline between its vertices as a definition of its own: the
// ellipse over the edge's angles, or the spline cut to the edge.
std::unique_ptr<CurveDef> profileCurve(File& model, const Edge& edge)
{
  if (const EllipseDef* ellipse = ellipseOf(edge)) {
    double from = 0.0, to = 0.0;
    arcSpan(edge, *ellipse, from, to);
    auto copy = std::make_unique<EllipseDef>(&model, ellipse->arc());
    copy->setRange(bounded(from, to));
    return copy;
  }
  const QvGeNurbCurve3d spline = edgeSpline(edge);
  auto copy = std::make_unique<IntcurveDef>(&model);
  copy->setSubtype(new Exact_int_cur(&model, spline));
  copy->setRange(bounded(spline.startParameter(), spline.endParameter()));
  return copy;
}

Surface* splineSurface(File& model, SUBTYPE_OBJECT* subtype)
{
  auto* spline = new Spline(model);
  spline->definition().setSubtype(subtype);
  return spline;
}

// The surface the edge's ellipse or spline sweeps turning about the axis by the sweep.
Surface* rotationalSpline(File& model, const Edge& edge, const Axis& axis, double sweep)
{
  auto* revolution = new Rot_spl_sur(&model, profileCurve(model, edge), axis.point, axis.direction);
  revolution->setRangeV(bounded(0.0, sweep));
  return splineSurface(model, revolution);
}

// The surface the edge's spline sweeps along the straight edge, which starts at the
// origin on the spline's side.
Surface* extrudedSpline(File& model, const Edge& edge, const Edge& straight, const QvGePoint3d& origin)
{
  const auto* line = dynamic_cast<const Straight*>(straight.curve());
  if (!line)
    fail(kAcisMalformed);
  auto path = std::make_unique<StraightDef>(&model, line->definition().root(), line->definition().direction());
  path->setRange(straight.paramInterval());
  std::unique_ptr<CurveDef> profile = profileCurve(model, edge);
  auto* sum = new Sum_spl_sur(&model);
  sum->setRangeU(profile->range());
  sum->setRangeV(path->range());
  sum->setCurves(std::move(profile), std::move(path), origin);
  return splineSurface(model, sum);
}

// The surface a profile edge sweeps about the axis by the sweep: a plane, cone or
// cylinder for a line, a torus or sphere for a circular arc, a spline surface of
// revolution for an ellipse or a spline; none for a line on the axis. radial points
// from the axis to the profile.
Surface* revolvedSurface(File& model, const Edge& edge, const Axis& axis, const QvGeVector3d& radial, double sweep)
{
  const ProfileKind kind = kindOf(edge);
  if (kind == ProfileKind::kEllipse || kind == ProfileKind::kSpline)
    return rotationalSpline(model, edge, axis, sweep);
  if (kind == ProfileKind::kCircle) {
    const QvGeEllipArc3d& arc = ellipseOf(edge)->arc();
    const QvGePoint3d centre = arc.centerPoint();
    const QvGePoint3d foot = axis.foot(centre);
    const double offset = (centre - foot).norm();
    if (offset <= kOnAxis)
      return new Sphere(model, foot, arc.majorRadius(), radial, axis.direction);
    // Below a whole turn, a circle whose centre is nearer the axis than its radius
    // sweeps a spline surface of revolution; a whole turn makes the spindle torus, whose
    // face swept by an arc on one side of the axis does not cross itself.
    if (offset < arc.majorRadius() && sweep < kGeTwoPi)
      return rotationalSpline(model, edge, axis, sweep);
    const double major = (centre - foot).dot(radial) < 0.0 ? -offset : offset;
    return new Torus(model, foot, axis.direction, major, arc.majorRadius(), radial);
  }
  if (!edge.start() || !edge.end())
    fail(kAcisMalformed);
  const QvGePoint3d start = edge.start()->position();
  const QvGePoint3d end = edge.end()->position();
  if ((end - start).perpendicularWithin(axis.direction))
    return new Plane(model, start, axis.direction);
  if (axis.holds(start) && axis.holds(end))
    return nullptr;
  return coneThrough(model, start, end, axis);
}

// A loop from the first coedge (the second when there is no first) and, when both are
// given, a second loop from the second linked after it.
Loop* loopPair(Coedge* first, Coedge* second)
{
  Loop* loop = first ? Loop::make(*first) : second ? Loop::make(*second) : nullptr;
  if (first && second)
    loop->appendLoop(Loop::make(*second));
  return loop;
}

// A reversed coedge on a new edge without curve at a new vertex: the boundary where a
// face closes at a point of the axis.
Coedge* poleCoedge(File& model, const QvGePoint3d& position)
{
  Vertex* vertex = Vertex::make(model, position);
  return Coedge::make(*Edge::make(nullptr, vertex, vertex, false), true);
}

void addToShell(Shell& shell, Face& face)
{
  if (Face* first = shell.firstFace()) {
    first->insertAfter(&face);
    return;
  }
  shell.setFirstFace(&face);
  face.setShell(&shell);
}

// --- Extrusion ---

// The side faces between a region face and its translated copy, after the top face.
void buildExtrusionSides(File& model, Face& bottom, Face& top)
{
  const std::vector<Loop*> bottomLoops = loopsOf(bottom);
  const std::vector<Loop*> topLoops = loopsOf(top);
  const QvGeVector3d topNormal = faceNormal(top);
  for (std::size_t l = 0; l < bottomLoops.size() && l < topLoops.size(); ++l) {
    // Both walks follow the source loop: the bottom face has been reversed.
    const std::vector<Coedge*> lower = ringOf(*bottomLoops[l], false);
    const std::vector<Coedge*> upper = ringOf(*topLoops[l]);
    if (lower.size() != upper.size())
      fail(kAcisMalformed);
    if (lower.size() == 1 && isArc(kindOf(edgeOf(*lower[0])))) {
      Coedge* onTop = Coedge::make(edgeOf(*upper[0]), upper[0]->isForward());
      Coedge* onBottom = Coedge::make(edgeOf(*lower[0]), lower[0]->isForward());
      Surface* surface = new Cone(model, ellipseOf(edgeOf(*lower[0]))->arc());
      Face* face = Face::make(loopPair(onTop, onBottom), surface);
      orientSide(*face, *surface, *upper[0], topNormal);
      top.insertAfter(face);
      continue;
    }
    Edge* firstVertical = nullptr;
    Coedge* firstVerticalCoedge = nullptr;
    Edge* closing = nullptr;
    Coedge* closingCoedge = nullptr;
    const auto vertical = [&](Vertex& from, Vertex& to) {
      const QvGePoint3d start = from.position();
      return Edge::make(new Straight(model, start, to.position() - start), &from, &to, false);
    };
    for (std::size_t i = 0; i < lower.size(); ++i) {
      Coedge& b = *lower[i];
      Coedge& t = *upper[i];
      Coedge* a1 = Coedge::make(edgeOf(t), t.isForward());
      Coedge* a2 = nullptr;
      if (i == 0) {
        firstVertical = vertical(startOf(t), endOf(b));
        a2 = firstVerticalCoedge = Coedge::make(*firstVertical, false);
      } else {
        a2 = Coedge::make(*closing, closingCoedge->isForward());
      }
      Coedge* a3 = Coedge::make(edgeOf(b), b.isForward());
      Coedge* a4 = nullptr;
      if (i + 1 == lower.size()) {
        a4 = Coedge::make(*firstVertical, firstVerticalCoedge->isForward());
      } else {
        closing = vertical(startOf(b), endOf(t));
        a4 = closingCoedge = Coedge::make(*closing, false);
      }
      Coedge* const ring[] = {a1, a2, a3, a4};
      Surface* surface = nullptr;
      const ProfileKind kind = kindOf(edgeOf(b));
      if (kind == ProfileKind::kLine) {
        const QvGePoint3d origin = startOf(t).position();
        const QvGeVector3d along = endOf(t).position() - origin;
        surface = new Plane(model, origin, along.cross(topNormal), along);
      } else if (kind == ProfileKind::kSpline) {
        surface = extrudedSpline(model, edgeOf(t), edgeOf(*a2), startOf(t).position());
      } else {
        surface = new Cone(model, ellipseOf(edgeOf(b))->arc());
      }
      Face* face = Face::make(Loop::make(ring), surface);
      orientSide(*face, *surface, t, topNormal);
      top.insertAfter(face);
    }
  }
}

// --- Revolution ---

// Replaces the old vertex by the new one at the ends of the coedge's edge.
void replaceEdgeVertex(Coedge& coedge, Vertex& vertex, Vertex& old)
{
  Edge& edge = edgeOf(coedge);
  if (edge.start() == &old)
    edge.setStart(&vertex);
  if (edge.end() == &old)
    edge.setEnd(&vertex);
}

// Makes the caps share the vertices, and the straight edges, that lie on the axis.
void weldCapFaces(File& model, Face& start, Face& end)
{
  std::set<ENTITY*> removed;
  const std::vector<Loop*> startLoops = loopsOf(start);
  const std::vector<Loop*> endLoops = loopsOf(end);
  for (std::size_t l = 0; l < startLoops.size() && l < endLoops.size(); ++l) {
    // One of the caps is reversed: these walks meet corresponding coedges.
    const std::vector<Coedge*> first = ringOf(*startLoops[l]);
    const std::vector<Coedge*> second = ringOf(*endLoops[l], false);
    for (std::size_t i = 0; i < first.size() && i < second.size(); ++i) {
      Coedge& c = *first[i];
      Coedge& d = *second[i];
      const auto weld = [&](Vertex& own, Vertex& other, Coedge& neighbour) {
        if (&own == &other)
          return true;
        if (own.position().distance(other.position()) > kOnAxis)
          return false;
        replaceEdgeVertex(neighbour, own, other);
        replaceEdgeVertex(d, own, other);
        removed.insert(&other);
        removed.insert(other.point());
        return true;
      };
      const bool startWelded = weld(startOf(c), endOf(d), *d.next());
      const bool endWelded = weld(endOf(c), startOf(d), *d.previous());
      Edge& shared = edgeOf(c);
      Edge& old = edgeOf(d);
      if (startWelded && endWelded && &shared != &old && kindOf(shared) == ProfileKind::kLine &&
          kindOf(old) == ProfileKind::kLine) {
        d.moveToEdge(shared);
        d.setSense(c.isForward());
        for (Vertex* vertex : {old.start(), old.end()})
          if (vertex)
            vertex->setEdge(&shared);
        removed.insert(&old);
      }
    }
  }
  for (ENTITY* entity : removed)
    model.releaseEntity(entity);
}

// The side faces of a turn by the sweep (above 0) from the start cap to the end cap,
// which is the start cap turned by the sweep about the axis; each after the end cap.
void buildPartialRevolutionSides(File& model, Face& start, Face& end, const Axis& axis, const QvGeVector3d& radial,
                                 double sweep)
{
  const std::vector<Loop*> startLoops = loopsOf(start);
  const std::vector<Loop*> endLoops = loopsOf(end);
  const QvGeVector3d startNormal = faceNormal(start);
  for (std::size_t l = 0; l < startLoops.size() && l < endLoops.size(); ++l) {
    const std::vector<Coedge*> first = ringOf(*startLoops[l], false);
    const std::vector<Coedge*> second = ringOf(*endLoops[l]);
    if (first.size() != second.size())
      fail(kAcisMalformed);
    if (first.size() == 1) {
      Coedge* onEnd = Coedge::make(edgeOf(*second[0]), second[0]->isForward());
      Coedge* onStart = Coedge::make(edgeOf(*first[0]), first[0]->isForward());
      // A loop of one circle sweeps a spline surface of revolution.
      const Edge& profile = edgeOf(*first[0]);
      Surface* surface = kindOf(profile) == ProfileKind::kCircle ? rotationalSpline(model, profile, axis, sweep)
                                                                 : revolvedSurface(model, profile, axis, radial, sweep);
      Face* face = Face::make(loopPair(onEnd, onStart), surface);
      orientSide(*face, *surface, *first[0], startNormal);
      end.insertAfter(face);
      continue;
    }
    Edge* firstSide = nullptr; // the first pair's side arc, which the last pair closes on
    Coedge* firstSideCoedge = nullptr;
    Edge* closing = nullptr;
    Coedge* closingCoedge = nullptr;
    for (std::size_t i = 0; i < first.size(); ++i) {
      Coedge& c0 = *first[i];
      Coedge& c1 = *second[i];
      Edge& profile = edgeOf(c0);
      if (&profile == &edgeOf(c1)) {
        closing = nullptr;
        continue;
      }
      Coedge* a = Coedge::make(edgeOf(c1), c1.isForward());
      Coedge* b = nullptr;
      if (closing) {
        b = Coedge::make(*closing, closingCoedge->isForward());
      } else if (&startOf(c1) != &endOf(c0)) {
        Edge* arc = sideArc(model, startOf(c1), endOf(c0), axis, -axis.direction, sweep);
        b = Coedge::make(*arc, false);
        if (i == 0) {
          firstSide = arc;
          firstSideCoedge = b;
        }
      }
      Coedge* c = Coedge::make(profile, c0.isForward());
      Coedge* d = nullptr;
      closing = nullptr;
      if (i + 1 == first.size() && firstSide) {
        d = Coedge::make(*firstSide, firstSideCoedge->isForward());
      } else if (&startOf(c0) != &endOf(c1)) {
        closing = sideArc(model, startOf(c0), endOf(c1), axis, axis.direction, sweep);
        d = closingCoedge = Coedge::make(*closing, false);
      }
      Coedge* const ring[] = {a, b, c, d};
      Surface* surface = revolvedSurface(model, profile, axis, radial, sweep);
      if (!surface)
        fail(kAcisMalformed);
      Face* face = Face::make(Loop::make(ring), surface);
      orientSide(*face, *surface, c0, startNormal);
      end.insertAfter(face);
    }
  }
}

// The faces a region face sweeps in a whole turn, into the shell.
void buildFullRevolution(File& model, Shell& shell, const Face& profile, const Axis& axis, const QvGeVector3d& radial)
{
  const QvGeVector3d normal = faceNormal(profile);
  for (const Loop* loop : loopsOf(profile)) {
    const std::vector<Coedge*> ring = ringOf(*loop);
    if (ring.size() == 1 && kindOf(edgeOf(*ring[0])) == ProfileKind::kCircle) {
      Surface* torus = revolvedSurface(model, edgeOf(*ring[0]), axis, radial, kGeTwoPi);
      Face* face = Face::make(nullptr, torus);
      orientSide(*face, *torus, *ring[0], normal);
      addToShell(shell, *face);
      continue;
    }
    Edge* firstLatitude = nullptr;
    Coedge* firstLatitudeCoedge = nullptr;
    Edge* previous = nullptr; // the latitude at the previous coedge's end
    Coedge* previousCoedge = nullptr;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const Coedge& c = *ring[i];
      const QvGePoint3d start = startOf(c).position();
      const QvGePoint3d end = endOf(c).position();
      Coedge* startLatitude = nullptr;
      if (i == 0 && !axis.holds(start)) {
        firstLatitude = latitude(model, *Vertex::make(model, start), axis);
        startLatitude = firstLatitudeCoedge = Coedge::make(*firstLatitude, false);
      } else if (i > 0 && previous) {
        startLatitude = Coedge::make(*previous, previousCoedge->isForward());
      }
      Vertex* startVertex = startLatitude ? edgeOf(*startLatitude).start() : nullptr;
      Coedge* endLatitude = nullptr;
      previous = nullptr;
      if (i + 1 == ring.size() && firstLatitude) {
        endLatitude = Coedge::make(*firstLatitude, firstLatitudeCoedge->isForward());
      } else if (!axis.holds(end)) {
        previous = latitude(model, *Vertex::make(model, end), axis);
        endLatitude = previousCoedge = Coedge::make(*previous, true);
      }
      Vertex* endVertex = endLatitude ? edgeOf(*endLatitude).start() : nullptr;
      const Edge& edge = edgeOf(c);
      const ProfileKind kind = kindOf(edge);
      Surface* surface = revolvedSurface(model, edge, axis, radial, kGeTwoPi);
      if (!surface)
        continue;
      Loop* loop = nullptr;
      if (kind == ProfileKind::kEllipse || kind == ProfileKind::kSpline) {
        // The spline surface closes along a seam: a copy of the profile edge between
        // the latitudes at its ends, used both ways by the face.
        Vertex* from = startVertex ? startVertex : Vertex::make(model, start);
        Vertex* to = endVertex ? endVertex : Vertex::make(model, end);
        const bool along = c.isForward();
        Edge* seam = Edge::make(copyCurve(model, edge.curve(), QvGeMatrix4x4::identityMatrix), along ? from : to,
                                along ? to : from, !edge.isForwardSense());
        Coedge* const boundary[] = {startLatitude, Coedge::make(*seam, !along), endLatitude,
                                    Coedge::make(*seam, along)};
        loop = Loop::make(boundary);
      } else {
        // Cones and tori that reach the axis close there at a pole.
        if (!dynamic_cast<Plane*>(surface) && !dynamic_cast<Sphere*>(surface)) {
          if (!startLatitude)
            startLatitude = poleCoedge(model, start);
          if (!endLatitude)
            endLatitude = poleCoedge(model, end);
        }
        loop = loopPair(startLatitude, endLatitude);
      }
      Face* face = Face::make(loop, surface);
      orientSide(*face, *surface, c, normal);
      addToShell(shell, *face);
    }
  }
}

// Where a coedge's curve meets the axis inside its span, in the coedge's direction:
// where its distance from the axis across the plane changes sign, and where it
// touches the axis (a least distance within 1e-6 of it).
std::vector<QvGePoint3d> curveCrossings(const Coedge& coedge, const Axis& axis, const QvGeVector3d& across)
{
  const Edge& edge = edgeOf(coedge);
  const std::unique_ptr<QvGeCurve3d> curve(edge.curveGeometry());
  if (!curve)
    fail(kAcisMalformed);
  QvGeParamRange range;
  curve->getParamRange(range);
  const auto side = [&](double t) { return (curve->evaluate(t) - axis.point).dot(across); };
  const auto at = [&](int i) { return range.lower + (range.upper - range.lower) * i / kArcSamples; };
  constexpr int kSteps = 60;
  std::vector<double> params;
  for (int i = 1; i <= kArcSamples; ++i) {
    double lo = at(i - 1), hi = at(i);
    if (side(lo) * side(hi) < 0.0) {
      for (int k = 0; k < kSteps; ++k) {
        const double middle = (lo + hi) / 2;
        if (side(lo) * side(middle) <= 0.0)
          hi = middle;
        else
          lo = middle;
      }
      params.push_back((lo + hi) / 2);
    } else if (i < kArcSamples && std::abs(side(hi)) <= std::abs(side(lo)) &&
               std::abs(side(hi)) <= std::abs(side(at(i + 1)))) {
      // The least distance between the neighbouring samples, by golden sections.
      double a = lo, b = at(i + 1);
      constexpr double kGolden = 0.6180339887498949;
      for (int k = 0; k < kSteps; ++k) {
        const double c = b - (b - a) * kGolden, d = a + (b - a) * kGolden;
        if (std::abs(side(c)) < std::abs(side(d)))
          b = d;
        else
          a = c;
      }
      if (std::abs(side((a + b) / 2)) <= kOnAxis)
        params.push_back((a + b) / 2);
    }
  }
  if (coedge.isForward() != edge.isForwardSense())
    std::reverse(params.begin(), params.end());
  const QvGePoint3d ends[] = {curve->evaluate(range.lower), curve->evaluate(range.upper)};
  std::vector<QvGePoint3d> crossings;
  for (const double t : params) {
    const QvGePoint3d point = curve->evaluate(t);
    const bool atEnd = ends[0].distance(point) <= kOnAxis || ends[1].distance(point) <= kOnAxis;
    if (!atEnd && (crossings.empty() || crossings.back().distance(point) > kOnAxis))
      crossings.push_back(point);
  }
  return crossings;
}

} // namespace

void splitEdgesAtAxis(Body& body, const QvGePoint3d& axisPoint, const QvGeVector3d& axisDirection)
{
  const Axis axis{axisPoint, axisDirection.unitCopy()};
  for (const Face* face : regionFaces(body)) {
    const QvGeVector3d across = faceNormal(*face).cross(axis.direction);
    for (const Loop* loop : loopsOf(*face)) {
      const std::vector<Coedge*> ring = ringOf(*loop);
      if (ring.size() < 2)
        continue;
      for (Coedge* coedge : ring) {
        const Edge& edge = edgeOf(*coedge);
        const ProfileKind kind = kindOf(edge);
        if (kind == ProfileKind::kEllipse || kind == ProfileKind::kSpline) {
          // An ellipse is split where it meets the axis once, a spline wherever it does.
          const std::vector<QvGePoint3d> crossings = curveCrossings(*coedge, axis, across);
          if (kind == ProfileKind::kEllipse && crossings.size() != 1)
            continue;
          Coedge* piece = coedge;
          for (const QvGePoint3d& crossing : crossings) {
            piece->splitAt(crossing);
            piece = piece->next();
          }
          continue;
        }
        if (kind != ProfileKind::kCircle)
          continue;
        // The circle meets the axis, which lies in its plane, where the axis passes
        // the circle's radius from its centre.
        const EllipseDef& circle = *ellipseOf(edge);
        const QvGePoint3d centre = circle.arc().centerPoint();
        const QvGePoint3d foot = axis.foot(centre);
        const double radius = circle.arc().majorRadius();
        const double offset = (centre - foot).norm();
        if (offset > radius + kOnAxis)
          continue;
        const double half = offset >= radius ? 0.0 : std::sqrt(radius * radius - offset * offset);
        double from = 0.0, to = 0.0;
        arcSpan(edge, circle, from, to);
        std::vector<QvGePoint3d> crossings;
        for (const QvGePoint3d& point : {foot + axis.direction * half, foot - axis.direction * half}) {
          double t = circle.paramOf(point);
          while (t < from)
            t += kGeTwoPi;
          const bool onArc = t <= to || circle.evaluate(to).distance(point) <= kOnAxis;
          const bool known = !crossings.empty() && crossings.front().distance(point) <= kOnAxis;
          if (onArc && !known)
            crossings.push_back(point);
        }
        const QvGePoint3d ends[] = {circle.evaluate(from), circle.evaluate(to)};
        if (crossings.size() == 1 && ends[0].distance(crossings[0]) > kOnAxis &&
            ends[1].distance(crossings[0]) > kOnAxis)
          coedge->splitAt(crossings[0]);
      }
    }
  }
}

Face* File::copyFaceTransformed(Face* face, const QvGeMatrix4x4& matrix)
{
  if (!face || !face->firstLoop())
    fail(kAcisMalformed);
  const PlaneDef& plane = planeOf(*face);
  std::map<const ENTITY*, ENTITY*> curves;
  std::map<const Point*, Point*> points;
  const auto copiedPoint = [&](const Vertex& vertex) -> Point& {
    const Point* source = vertex.point();
    Point*& copy = points[source];
    if (!copy)
      copy = new Point(*this, QvGePoint3d(source->position()).applyMatrix(matrix));
    return *copy;
  };
  Loop* firstLoop = nullptr;
  for (const Loop* loop : loopsOf(*face)) {
    const std::vector<Coedge*> ring = ringOf(*loop);
    std::vector<Coedge*> copies;
    Vertex* loopStart = Vertex::make(copiedPoint(startOf(*ring.front())));
    Vertex* start = loopStart;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const Coedge& coedge = *ring[i];
      const Edge& edge = edgeOf(coedge);
      Vertex* end = i + 1 == ring.size() ? loopStart : Vertex::make(copiedPoint(endOf(coedge)));
      ENTITY*& curve = curves[edge.curve()];
      if (!curve && edge.curve())
        curve = copyCurve(*this, edge.curve(), matrix);
      Edge* copy = coedge.isForward() ? Edge::make(curve, start, end, !edge.isForwardSense())
                                      : Edge::make(curve, end, start, !edge.isForwardSense());
      copies.push_back(Coedge::make(*copy, !coedge.isForward()));
      start = end;
    }
    Loop* copy = Loop::make(copies);
    if (firstLoop)
      firstLoop->appendLoop(copy);
    else
      firstLoop = copy;
  }
  const QvGePoint3d root = QvGePoint3d(plane.root()).applyMatrix(matrix);
  const QvGeVector3d normal = QvGeVector3d(plane.normal()).applyMatrix(matrix);
  const QvGeVector3d uDirection = QvGeVector3d(plane.uDirection()).applyMatrix(matrix);
  return Face::make(firstLoop, new Plane(*this, root, normal, uDirection));
}

Face* File::copyFaceTranslated(Face* face, const QvGeVector3d& offset)
{
  return copyFaceTransformed(face, QvGeMatrix4x4::translationOf(offset));
}

Face* File::transformFace(Face* face, const QvGePoint3d& axisPoint, const QvGeVector3d& axisDirection, double angle)
{
  if (!face)
    fail(kAcisMalformed);
  return copyFaceTransformed(face, QvGeMatrix4x4::rotationOf(angle, axisDirection, axisPoint));
}

void File::reverseFace(Face& face)
{
  planeOf(face).reverseNormal();
  for (Loop* loop : loopsOf(face))
    loop->reverse();
}

bool File::surfaceSweepDirection(const QvGePoint3d& axisPoint, const QvGeVector3d& axisDirection, QvGePoint3d& point,
                                 QvGeVector3d& direction) const
{
  const Body* body = firstBody();
  const std::vector<Face*> faces = body ? regionFaces(*body) : std::vector<Face*>();
  if (faces.empty())
    return false;
  const PlaneDef& plane = planeOf(*faces.front());
  QvGePoint3d second;
  plane.closestPoint(axisPoint, point);
  plane.closestPoint(axisPoint + axisDirection, second);
  direction = second - point;
  if (direction.isZeroLength())
    return false;
  direction.makeUnit();
  return true;
}

bool File::profileOffsetDirection(const QvGePoint3d& axisPoint, const QvGeVector3d& axisDirection, const Face& face,
                                  QvGeVector3d& direction) const
{
  if (!face.firstLoop())
    return false;
  const Axis axis{axisPoint, axisDirection.unitCopy()};
  double farthest = 0.0;
  direction = QvGeVector3d();
  for (const Loop* loop : loopsOf(face))
    for (const Coedge* coedge : ringOf(*loop))
      for (const QvGePoint3d& sample : edgeSamples(edgeOf(*coedge))) {
        const QvGeVector3d offset = sample - axis.foot(sample);
        const double distance = offset.norm();
        if (distance <= kOnAxis)
          continue;
        if (farthest > 0.0 && offset.dot(direction) <= 0.0)
          return false;
        if (distance > farthest) {
          farthest = distance;
          direction = offset;
        }
      }
  if (farthest <= kOnAxis)
    return false;
  direction.makeUnit();
  return true;
}

bool File::revolutionFrame(const Face& face, const QvGePoint3d& axisPoint, const QvGeVector3d& axisDirection,
                           QvGeVector3d& normal, QvGeVector3d& radial, QvGeVector3d& tangent) const
{
  normal = faceNormal(face);
  if (!profileOffsetDirection(axisPoint, axisDirection, face, radial))
    return false;
  tangent = axisDirection.unitCopy().cross(radial).unitCopy();
  return true;
}

bool File::extrude(double height, double taperAngle)
{
  if (!(std::abs(taperAngle) <= 1e-10) || !(std::abs(height) > 1e-10) || !std::isfinite(height))
    return false;
  Body* body = firstBody();
  if (!body || !body->firstLump() || !profilesOf(*body))
    return false;
  for (Face* face : regionFaces(*body)) {
    const QvGeVector3d normal = faceNormal(*face);
    Face* copy = copyFaceTranslated(face, normal * height);
    face->insertAfter(copy);
    // The cap whose normal would point into the solid turns round.
    if (height > 0.0) {
      reverseFace(*face);
      buildExtrusionSides(*this, *face, *copy);
    } else {
      reverseFace(*copy);
      buildExtrusionSides(*this, *copy, *face);
    }
  }
  return true;
}

bool File::revolve(const QvGePoint3d& axisPoint, const QvGeVector3d& axisDirection, double angle)
{
  Body* body = firstBody();
  if (!body || !body->firstLump() || !(std::abs(angle) > 1e-6) || !std::isfinite(angle))
    return false;
  Axis axis;
  if (!profilesOf(*body) || !surfaceSweepDirection(axisPoint, axisDirection, axis.point, axis.direction))
    return false;
  const bool fullTurn = angle - 1e-6 < -kGeTwoPi || angle + 1e-6 > kGeTwoPi;
  splitEdgesAtAxis(*body, axis.point, axis.direction);
  if (!fullTurn) {
    for (Face* face : regionFaces(*body)) {
      QvGeVector3d normal, radial, tangent;
      if (!revolutionFrame(*face, axis.point, axis.direction, normal, radial, tangent))
        return false;
      const bool towardsNormal = tangent.codirectionalWithin(normal);
      Face* copy = transformFace(face, axis.point, axis.direction, angle);
      face->insertAfter(copy);
      // The cap whose normal would point into the solid turns round.
      reverseFace((angle > 0.0) == towardsNormal ? *face : *copy);
      weldCapFaces(*this, *face, *copy);
      if (angle > 0.0)
        buildPartialRevolutionSides(*this, *face, *copy, axis, radial, angle);
      else
        buildPartialRevolutionSides(*this, *copy, *face, axis, radial.rotateAbout(angle, axis.direction), -angle);
      compact();
    }
    return true;
  }
  // A whole turn makes a new body of the swept faces alone.
  struct Profile
  {
    Face* face;
    QvGeVector3d radial;
  };
  std::vector<Profile> profiles;
  for (Face* face : regionFaces(*body)) {
    QvGeVector3d normal, radial, tangent;
    if (!revolutionFrame(*face, axis.point, axis.direction, normal, radial, tangent))
      return false;
    profiles.push_back({face, radial});
  }
  const int before = entityCount();
  Body* solid = new Body(*this);
  Lump* last = nullptr;
  for (const Profile& profile : profiles) {
    Lump* lump = Lump::make(*solid);
    if (last)
      last->insertAfter(lump);
    else
      solid->setFirstLump(lump);
    last = lump;
    Shell* shell = Shell::make(*lump);
    lump->setFirstShell(shell);
    buildFullRevolution(*this, *shell, *profile.face, axis, profile.radial);
  }
  for (int i = 0; i < before; ++i)
    if (ENTITY* entity = entityAt(i))
      releaseEntity(entity);
  compact();
  return true;
}

} // namespace ACIS
