// Sweeps of planar regions: face copies and reversal, extrusion and revolution into
// closed solids, their volumes and their edges drawn by the renderer.
#include "AcisRegions.h"
#include "render/RenderTestSupport.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeEllipArc3d.h"
#include "geometry/QvGeLineSeg3d.h"
#include "geometry/QvGeNurbSurface.h"
#include "solids/acis/AcisGeometry.h"
#include "solids/acis/AcisSweeps.h"
#include "solids/acis/AcisTopology.h"
#include "solids/render/QvAcisRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace ACIS;

namespace {

using Curves = RegionCurves;

// The quadratic spline from start to end pulled towards the control point.
std::shared_ptr<QvGeCurve3d> bezier(const QvGePoint3d& start, const QvGePoint3d& control, const QvGePoint3d& end)
{
  return std::make_shared<QvGeNurbCurve3d>(2, QvGeKnotSequence({0, 0, 0, 1, 1, 1}),
                                           QvGePoint3dArray{start, control, end}, QvGeDoubleArray());
}

const QvGeVector3d kUp(0, 0, 1);
// Profiles in the XZ plane run counter-clockwise in (x, z) about -y.
const QvGeVector3d kProfileNormal(0, -1, 0);

std::shared_ptr<File> profileRectangle(double x0, double x1, double z0, double z1)
{
  return regionOf({x0, 0, z0}, kProfileNormal, {polygon({{x0, 0, z0}, {x1, 0, z0}, {x1, 0, z1}, {x0, 0, z1}})});
}

std::vector<const Coedge*> ringOf(const Loop& loop)
{
  std::vector<const Coedge*> ring;
  const Coedge* start = loop.ringStart();
  for (const Coedge* coedge = start; coedge;) {
    ring.push_back(coedge);
    coedge = coedge->next();
    if (coedge == start)
      break;
  }
  return ring;
}

std::vector<const Loop*> loopsOf(const Face& face)
{
  std::vector<const Loop*> loops;
  for (const Loop* loop = face.firstLoop(); loop && (loops.empty() || loop != face.firstLoop()); loop = loop->next())
    loops.push_back(loop);
  return loops;
}

std::vector<const Face*> facesOf(const File& model)
{
  std::vector<const Face*> faces;
  for (const Lump* lump = model.firstBody()->firstLump(); lump; lump = lump->next())
    for (const Shell* shell = lump->firstShell(); shell; shell = shell->next())
      for (const Face* face = shell->firstFace(); face; face = face->next())
        faces.push_back(face);
  return faces;
}

// The counts of the first body's topology; every edge with a curve is used by exactly
// two coedges of opposite senses in the body's loops, so the body is closed.
struct Census
{
  int vertices = 0, edges = 0, faces = 0, loops = 0;
  // V - E + 2F - L: 2 (shells - handles).
  int eulerPoincare() const { return vertices - edges + 2 * faces - loops; }
};

Census closedCensus(const File& model)
{
  Census census;
  std::set<const Edge*> edges;
  std::set<const Vertex*> vertices;
  std::set<const Coedge*> coedges;
  for (const Face* face : facesOf(model)) {
    ++census.faces;
    for (const Loop* loop : loopsOf(*face)) {
      ++census.loops;
      for (const Coedge* coedge : ringOf(*loop)) {
        coedges.insert(coedge);
        edges.insert(coedge->edge());
        vertices.insert(coedge->edge()->start());
        vertices.insert(coedge->edge()->end());
      }
    }
  }
  for (const Edge* edge : edges) {
    if (edge->isDegenerate())
      continue;
    EXPECT_EQ(edge->coedgeCount(), 2);
    const Coedge* first = edge->coedge();
    const Coedge* second = first->partner();
    if (!second) {
      ADD_FAILURE() << "an edge of one coedge";
      continue;
    }
    EXPECT_NE(first->isForward(), second->isForward());
    EXPECT_TRUE(coedges.count(first) && coedges.count(second)) << "both coedges in the body's loops";
  }
  census.vertices = int(vertices.size());
  census.edges = int(edges.size());
  return census;
}

QvGeVector3d fromOrigin(const QvGePoint3d& point)
{
  return point - QvGePoint3d::originPoint;
}

// Five-point Gauss-Legendre quadrature of f over [a, b] cut into four pieces.
template <class T, class F> T integral(double a, double b, F f)
{
  constexpr double nodes[] = {0.0, 0.5384693101056831, -0.5384693101056831, 0.9061798459386640, -0.9061798459386640};
  constexpr double weights[] = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665, 0.2369268850561891,
                                0.2369268850561891};
  T sum{};
  const double piece = (b - a) / 4;
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 5; ++i)
      sum += f(a + piece * (k + 0.5 + nodes[i] / 2)) * (weights[i] * piece / 2);
  return sum;
}

// The integral of p x dp along the loop: twice its area times its normal.
QvGeVector3d loopMoment(const Loop& loop)
{
  QvGeVector3d sum;
  for (const Coedge* coedge : ringOf(loop)) {
    const Edge* edge = coedge->edge();
    const QvGePoint3d from = (coedge->isForward() ? edge->start() : edge->end())->position();
    const QvGePoint3d to = (coedge->isForward() ? edge->end() : edge->start())->position();
    if (dynamic_cast<const Intcurve*>(edge->curve())) {
      const std::unique_ptr<QvGeCurve3d> curve(edge->curveGeometry());
      QvGeParamRange range;
      curve->getParamRange(range);
      const QvGeVector3d moment = integral<QvGeVector3d>(range.lower, range.upper, [&](double t) {
        QvGeVector3dArray derivatives;
        return fromOrigin(curve->evaluateWithDerivatives(t, 1, derivatives)).cross(derivatives[0]);
      });
      sum += coedge->isForward() == edge->isForwardSense() ? moment : -moment;
      continue;
    }
    const auto* ellipse = dynamic_cast<const Ellipse*>(edge->curve());
    if (!ellipse) {
      sum += fromOrigin(from).cross(fromOrigin(to));
      continue;
    }
    const EllipseDef& arc = ellipse->definition();
    const bool along = coedge->isForward() == edge->isForwardSense();
    const double t0 = arc.paramOf(along ? from : to);
    double t1 = arc.paramOf(along ? to : from);
    if (from.coincides(to))
      t1 = t0 + 2 * kGePi;
    while (t1 <= t0)
      t1 += 2 * kGePi;
    const QvGeVector3d moment = fromOrigin(arc.arc().centerPoint()).cross(arc.evaluate(t1) - arc.evaluate(t0)) +
                                arc.arc().majorAxis().cross(arc.arc().minorAxis()) * (t1 - t0);
    sum += along ? moment : -moment;
  }
  return sum;
}

// The spline surface of a face and its normal leaving the solid at a parameter pair.
struct FaceSurface
{
  explicit FaceSurface(const Face& face)
      : forward(face.isForward())
  {
    if (const auto* spline = dynamic_cast<const Spline*>(face.surface()))
      surface.reset(spline->definition().makeGeSurface());
  }
  // The derivatives by central differences; their cross product is the outward area
  // element.
  QvGeVector3d areaElement(double u, double v) const
  {
    constexpr double h = 1e-6;
    const QvGeVector3d du = (surface->evaluate({u + h, v}) - surface->evaluate({u - h, v})) / (2 * h);
    const QvGeVector3d dv = (surface->evaluate({u, v + h}) - surface->evaluate({u, v - h})) / (2 * h);
    return du.cross(dv) * (forward ? 1.0 : -1.0);
  }
  std::unique_ptr<QvGeSurface> surface;
  bool forward;
};

// The flux of (0, 0, z) through a spline face that covers its whole surface.
double splineFlux(const Face& face)
{
  const FaceSurface on(face);
  if (!on.surface) {
    ADD_FAILURE() << "a spline face without its surface";
    return 0.0;
  }
  // Span by span of the knots, where the surface is smooth.
  const auto* nurbs = dynamic_cast<const QvGeNurbSurface*>(on.surface.get());
  QvGeKnotSequence uKnots, vKnots;
  nurbs->getUKnots(uKnots);
  nurbs->getVKnots(vKnots);
  const auto bySpan = [](const QvGeKnotSequence& knots, auto f) {
    double sum = 0.0;
    for (std::uint32_t i = 0; i + 1 < knots.length(); ++i)
      if (knots[i + 1] > knots[i])
        sum += integral<double>(knots[i], knots[i + 1], f);
    return sum;
  };
  return bySpan(uKnots, [&](double s) {
    return bySpan(vKnots, [&](double t) { return on.surface->evaluate({s, t}).z * on.areaElement(s, t).z; });
  });
}

// The volume as the flux of (0, 0, z) through the faces, for solids whose faces are
// horizontal planes, vertical planes, vertical cylinders and spline faces that cover
// their surfaces.
double volumeOf(const File& model)
{
  double volume = 0.0;
  for (const Face* face : facesOf(model)) {
    if (dynamic_cast<const Spline*>(face->surface())) {
      volume += splineFlux(*face);
      continue;
    }
    if (const auto* cylinder = dynamic_cast<const Cone*>(face->surface())) {
      EXPECT_TRUE(cylinder->definition().axis().parallelWithin(kUp));
      EXPECT_NEAR(cylinder->definition().sine(), 0.0, 1e-12);
      continue;
    }
    const auto* plane = dynamic_cast<const Plane*>(face->surface());
    if (!plane) {
      ADD_FAILURE() << "a face of another surface";
      continue;
    }
    const QvGeVector3d normal = plane->definition().normal() * (face->isForward() ? 1.0 : -1.0);
    if (std::abs(normal.z) < 1e-12)
      continue;
    EXPECT_TRUE(normal.parallelWithin(kUp));
    QvGeVector3d moment;
    for (const Loop* loop : loopsOf(*face))
      moment += loopMoment(*loop);
    const double area = moment.dot(normal) / 2;
    EXPECT_GT(area, 0.0) << "loops run counter-clockwise about the face's normal";
    volume += plane->definition().root().z * normal.z * area;
  }
  return volume;
}

int countOfSurface(const File& model, auto test)
{
  int count = 0;
  for (const Face* face : facesOf(model))
    count += test(face->surface());
  return count;
}

template <class S> int facesOn(const File& model)
{
  return countOfSurface(model, [](const ENTITY* surface) { return dynamic_cast<const S*>(surface) != nullptr; });
}

class AcisSweepsTest : public RenderTest
{
protected:
  // The primitives the renderer draws for the model's edges.
  std::size_t drawnEdges(const std::shared_ptr<File>& model)
  {
    const QvBrBrep brep = brepOf(model);
    renderer.setBrep(&brep);
    EXPECT_TRUE(record([&](QvGiWorldDraw& draw) { return renderer.draw(&draw, kAcisDrawEdges); }));
    return sink.size();
  }
  QvAcisRendererImpl renderer;
};

} // namespace

TEST(AcisFaceCopyTest, CopiesKeepSensesAndTwoReversalsRestore)
{
  // A square whose last edge runs against its loop.
  auto model = regionOf({0, 0, 0}, kUp, {polygon({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}})});
  Face* face = allOf<Face>(*model).front();
  Coedge* last = face->firstLoop()->firstCoedge()->previous();
  Edge* edge = last->edge();
  Vertex* start = edge->start();
  Vertex* end = edge->end();
  edge->setStart(end);
  edge->setEnd(start);
  last->setSense(true);
  face->setSense(true);

  const int before = model->entityCount();
  Face* copy = model->copyFaceTranslated(face, {1, 2, 3});
  EXPECT_TRUE(copy->isForward());
  EXPECT_TRUE(copy->isPlanar());
  EXPECT_EQ(copy->shell(), nullptr);
  // Four vertices on four points, four edges on four curves, four coedges, a loop, a
  // plane and the face.
  EXPECT_EQ(model->entityCount() - before, 4 * 2 + 4 * 2 + 4 + 3);
  const std::vector<const Coedge*> source = ringOf(*face->firstLoop());
  const std::vector<const Coedge*> copied = ringOf(*copy->firstLoop());
  ASSERT_EQ(copied.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(copied[i]->isForward(), source[i]->isForward());
    EXPECT_TRUE(copied[i]->edge()->start()->position().coincides(source[i]->edge()->start()->position() +
                                                                 QvGeVector3d(1, 2, 3)));
    EXPECT_TRUE(
        copied[i]->edge()->end()->position().coincides(source[i]->edge()->end()->position() + QvGeVector3d(1, 2, 3)));
    // Consecutive coedges share their vertex.
    EXPECT_EQ(copied[i]->isForward() ? copied[i]->edge()->end() : copied[i]->edge()->start(),
              copied[(i + 1) % 4]->isForward() ? copied[(i + 1) % 4]->edge()->start()
                                               : copied[(i + 1) % 4]->edge()->end());
  }

  const QvGeVector3d normal = dynamic_cast<Plane*>(face->surface())->definition().normal();
  model->reverseFace(*face);
  EXPECT_TRUE(dynamic_cast<Plane*>(face->surface())->definition().normal().isEqualWithin(-normal));
  EXPECT_EQ(ringOf(*face->firstLoop())[1], source[3]);
  model->reverseFace(*face);
  EXPECT_TRUE(dynamic_cast<Plane*>(face->surface())->definition().normal().isEqualWithin(normal));
  const std::vector<const Coedge*> again = ringOf(*face->firstLoop());
  EXPECT_EQ(again, source);
  EXPECT_TRUE(again[3]->isForward() == false && again[0]->isForward());

  EXPECT_THROW(model->copyFaceTranslated(nullptr, {1, 0, 0}), QvError);
}

TEST_F(AcisSweepsTest, ExtrudesASquareWithAHoleEitherWay)
{
  for (double height : {3.0, -3.0}) {
    SCOPED_TRACE(height);
    const std::shared_ptr<File> model = squareWithHole();
    Face* region = allOf<Face>(*model).front();
    ASSERT_TRUE(model->extrude(height, 1e-11));
    // 2 caps, 4 plane sides, one cylinder with two loops.
    EXPECT_EQ(facesOf(*model).size(), 7u);
    EXPECT_EQ(facesOn<Plane>(*model), 6);
    ASSERT_EQ(facesOn<Cone>(*model), 1);
    for (const Face* face : facesOf(*model))
      if (dynamic_cast<const Cone*>(face->surface()))
        EXPECT_EQ(loopsOf(*face).size(), 2u);
    // The copy lies at the height; the cap facing into the solid was turned round.
    const Face* copy = nullptr;
    for (const Face* face : facesOf(*model))
      if (const auto* plane = dynamic_cast<const Plane*>(face->surface());
          face != region && plane && plane->definition().normal().parallelWithin(kUp))
        copy = face;
    ASSERT_NE(copy, nullptr);
    EXPECT_NEAR(dynamic_cast<const Plane*>(copy->surface())->definition().root().z, height, 1e-12);
    const Face* bottom = height > 0 ? region : copy;
    EXPECT_NEAR(dynamic_cast<const Plane*>(bottom->surface())->definition().normal().z, -1.0, 1e-12);
    // A solid with one handle: V - E + 2F - L = 0.
    const Census census = closedCensus(*model);
    EXPECT_EQ(census.vertices, 10);
    EXPECT_EQ(census.edges, 14);
    EXPECT_EQ(census.eulerPoincare(), 0);
    EXPECT_NEAR(volumeOf(*model), 3 * (16 - kGePi), 1e-9);
    EXPECT_EQ(model->bodyKind(), 1);
    // Each edge draws once: 4 + 4 sides, 4 vertical, 2 circles.
    EXPECT_EQ(drawnEdges(model), 14u);
  }
}

// The square of side 4 whose top side bulges to y = 5 as the spline through
// (4 - 4t, 4 + 4t(1 - t)): its area is 16 + 8/3.
std::shared_ptr<File> squareWithSplineTop()
{
  Curves boundary = polygon({{0, 4, 0}, {0, 0, 0}, {4, 0, 0}, {4, 4, 0}});
  boundary.back() = bezier({4, 4, 0}, {2, 6, 0}, {0, 4, 0});
  return regionOf({0, 0, 0}, kUp, {boundary});
}

// The points of a face's surface on a grid of its parameters, with the outward area
// element there.
template <class F> void forSurfaceGrid(const Face& face, F check)
{
  const FaceSurface on(face);
  ASSERT_NE(on.surface, nullptr);
  QvGeParamRange u, v;
  on.surface->getParamRanges(u, v);
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 4; ++j) {
      const double s = u.lower + (u.upper - u.lower) * (0.01 + 0.98 * i / 4);
      const double t = v.lower + (v.upper - v.lower) * (0.01 + 0.98 * j / 4);
      check(on.surface->evaluate({s, t}), on.areaElement(s, t));
    }
}

TEST_F(AcisSweepsTest, ExtrudesSplineEdgesAlongTheNormal)
{
  for (double height : {3.0, -3.0}) {
    SCOPED_TRACE(height);
    const std::shared_ptr<File> model = squareWithSplineTop();
    ASSERT_TRUE(model->extrude(height, 0.0));
    EXPECT_EQ(facesOf(*model).size(), 6u);
    EXPECT_EQ(facesOn<Plane>(*model), 5);
    ASSERT_EQ(facesOn<Spline>(*model), 1);
    const Census census = closedCensus(*model);
    EXPECT_EQ(census.vertices, 8);
    EXPECT_EQ(census.edges, 12);
    EXPECT_EQ(census.eulerPoincare(), 2);
    EXPECT_NEAR(volumeOf(*model), 3 * (16 + 8.0 / 3), 1e-9);
    EXPECT_EQ(model->bodyKind(), 1);
    EXPECT_EQ(drawnEdges(model), 12u);
    // The side stands on the spline between the caps and faces away from the square.
    for (const Face* face : facesOf(*model))
      if (dynamic_cast<const Spline*>(face->surface()))
        forSurfaceGrid(*face, [&](const QvGePoint3d& p, const QvGeVector3d& outward) {
          const double t = 1 - p.x / 4;
          EXPECT_NEAR(p.y, 4 + 4 * t * (1 - t), 1e-9);
          EXPECT_GE(p.z, std::min(0.0, height) - 1e-9);
          EXPECT_LE(p.z, std::max(0.0, height) + 1e-9);
          EXPECT_NEAR(outward.z, 0.0, 1e-9 * outward.norm());
          EXPECT_GT(outward.y, 0.0);
        });
  }
}

TEST(AcisExtrusionTest, RefusesTapersAndHeightsAtZero)
{
  struct Case
  {
    double height, taper;
    bool built;
  };
  const Case cases[] = {{1, 1e-11, true},   {1, 1e-9, false}, {1, -1e-9, false}, {5e-11, 0, false},
                        {-5e-11, 0, false}, {NAN, 0, false},  {1, NAN, false}};
  for (const Case& c : cases) {
    const std::shared_ptr<File> model = squareWithHole();
    const int before = model->entityCount();
    EXPECT_EQ(model->extrude(c.height, c.taper), c.built) << c.height << " " << c.taper;
    if (!c.built)
      EXPECT_EQ(model->entityCount(), before);
  }
  File empty;
  EXPECT_FALSE(empty.extrude(1, 0));
}

TEST_F(AcisSweepsTest, RevolvesRectanglesAndDiscs)
{
  const QvGePoint3d origin;
  struct Case
  {
    const char* what;
    std::shared_ptr<File> profile;
    double angle;
    int faces, planes, cylinders, tori, vertices, edges;
    double volume; // 0: not a solid of vertical faces
  };
  const Case cases[] = {
      // The caps share the axis edge and its two vertices; that side sweeps nothing.
      {"on the axis by pi/2", profileRectangle(0, 1, 0, 2), kGePi / 2, 5, 4, 1, 0, 6, 9, kGePi / 2},
      {"off the axis by 3pi/2", profileRectangle(1, 2, 0, 1), 3 * kGePi / 2, 6, 4, 2, 0, 8, 12, 9 * kGePi / 4},
      {"off the axis by -3pi/2", profileRectangle(1, 2, 0, 1), -3 * kGePi / 2, 6, 4, 2, 0, 8, 12, 9 * kGePi / 4},
      {"on the axis by 2pi", profileRectangle(0, 1, 0, 2), 2 * kGePi, 3, 2, 1, 0, 2, 2, 2 * kGePi},
      {"on the axis by -2pi less 1e-7", profileRectangle(0, 1, 0, 2), -2 * kGePi - 1e-7, 3, 2, 1, 0, 2, 2, 2 * kGePi},
      {"a disc by 2pi", regionOf({3, 0, 0}, kProfileNormal, {circle({3, 0, 0}, kProfileNormal, 1)}), 2 * kGePi, 1, 0, 0,
       1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::shared_ptr<File>& model = c.profile;
    ASSERT_TRUE(model->revolve(origin, kUp, c.angle));
    EXPECT_EQ(int(facesOf(*model).size()), c.faces);
    EXPECT_EQ(facesOn<Plane>(*model), c.planes);
    EXPECT_EQ(facesOn<Cone>(*model), c.cylinders);
    EXPECT_EQ(facesOn<Torus>(*model), c.tori);
    const Census census = closedCensus(*model);
    EXPECT_EQ(census.vertices, c.vertices);
    EXPECT_EQ(census.edges, c.edges);
    if (c.tori) {
      // One torus face without loops: the whole table is the new body, which the model
      // counts among the faces without boundary.
      EXPECT_EQ(census.loops, 0);
      EXPECT_EQ(model->bodyKind(), 2);
      EXPECT_EQ(model->entityCount(), 5);
      const TorusDef& torus = allOf<Torus>(*model).front()->definition();
      EXPECT_NEAR(torus.majorRadius(), 3.0, 1e-12);
      EXPECT_NEAR(torus.minorRadius(), 1.0, 1e-12);
      EXPECT_EQ(drawnEdges(model), 0u);
      continue;
    }
    EXPECT_EQ(model->bodyKind(), 1);
    EXPECT_EQ(census.eulerPoincare(), 2);
    EXPECT_NEAR(volumeOf(*model), c.volume, 1e-9);
    EXPECT_EQ(drawnEdges(model), std::size_t(c.edges));
    // The arcs between the caps run the way the angle turns: their middles lie in the
    // swept half of the turn.
    for (const Edge* edge : allOf<Edge>(*model))
      if (const auto* arc = dynamic_cast<const Ellipse*>(edge->curve()); arc && std::abs(c.angle) < 2 * kGePi - 1e-6) {
        std::unique_ptr<QvGeCurve3d> geometry(edge->curveGeometry());
        QvGeParamRange range;
        geometry->getParamRange(range);
        const QvGePoint3d middle = geometry->evaluate((range.lower + range.upper) / 2);
        EXPECT_NEAR(std::atan2(middle.y, middle.x), c.angle / 2, 1e-9);
      }
  }
}

// Below a whole turn a loop of one circle, and an arc whose centre is nearer the axis
// than its radius, sweep spline surfaces of revolution; an arc further out a torus. A
// whole turn makes a torus of each, a spindle torus for the arc near the axis.
TEST_F(AcisSweepsTest, TurnsOfCirclesNearTheAxisSweepSplinesBelowAWholeTurn)
{
  const auto bulge = [](double centreX, double radius) {
    const double half = std::atan2(1.0, radius * radius > 1.0 ? std::sqrt(radius * radius - 1.0) : 0.0);
    const QvGePoint3d centre(centreX, 0, 1);
    auto arc = std::make_shared<QvGeEllipArc3d>(centre, QvGeVector3d(1, 0, 0), QvGeVector3d(0, 0, 1), radius, radius,
                                                -half, half);
    const QvGePoint3d start = arc->evaluate(-half);
    const QvGePoint3d end = arc->evaluate(half);
    return regionOf(start, kProfileNormal, {{arc, std::make_shared<QvGeLineSeg3d>(end, start)}});
  };
  struct Case
  {
    const char* what;
    std::shared_ptr<File> profile;
    double angle;
    int splines, tori;
    double major; // of the torus, when there is one
  };
  const Case cases[] = {
      {"a disc", regionOf({3, 0, 0}, kProfileNormal, {circle({3, 0, 0}, kProfileNormal, 1)}), kGePi / 2, 1, 0, 0},
      {"an arc nearer the axis than its radius", bulge(0.5, std::sqrt(1.25)), kGePi / 2, 1, 0, 0},
      {"an arc further out", bulge(2.0, 1.0), kGePi / 2, 0, 1, 2.0},
      {"a whole turn of an arc nearer the axis than its radius", bulge(0.5, std::sqrt(1.25)), 2 * kGePi, 0, 1, 0.5},
      {"a whole turn of an arc further out", bulge(2.0, 1.0), 2 * kGePi, 0, 1, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.profile->revolve({0, 0, 0}, kUp, c.angle));
    EXPECT_EQ(facesOn<Spline>(*c.profile), c.splines);
    ASSERT_EQ(facesOn<Torus>(*c.profile), c.tori);
    if (c.tori)
      EXPECT_NEAR(std::abs(allOf<Torus>(*c.profile).front()->definition().majorRadius()), c.major, 1e-12);
    if (c.angle != 2 * kGePi)
      continue;
    // A whole turn draws the two latitude circles at the chord's ends, and its shaded
    // mesh lies on the torus outside the chord's cylinder (never on the part of a
    // spindle inside it) or on that cylinder.
    EXPECT_EQ(drawnEdges(c.profile), 2u);
    const double minor = c.major == 0.5 ? std::sqrt(1.25) : 1.0;
    const double chord = c.major == 0.5 ? 1.0 : 2.0;
    const QvBrBrep brep = brepOf(c.profile);
    renderer.setBrep(&brep);
    ASSERT_TRUE(record([&](QvGiWorldDraw& draw) { return renderer.draw(&draw, kAcisDrawShaded); }));
    int onTorus = 0;
    for (const RecordedPrimitive& primitive : sink.primitives())
      for (const QvGePoint3d& p : primitive.points) {
        const double fromAxis = std::hypot(p.x, p.y);
        EXPECT_GT(fromAxis, chord - 1e-6) << p.x << " " << p.y << " " << p.z;
        const bool torus = std::abs(std::hypot(fromAxis - c.major, p.z - 1) - minor) < 1e-6;
        EXPECT_TRUE(torus || std::abs(fromAxis - chord) < 1e-6) << p.x << " " << p.y << " " << p.z;
        onTorus += torus;
      }
    EXPECT_GT(onTorus, 20);
  }
}

TEST_F(AcisSweepsTest, RevolvesEllipticalAndSplineEdgesIntoSplineSurfaces)
{
  const QvGePoint3d origin;
  // Profiles over the rectangle 1 <= x <= 2, 0 <= z <= 2 whose right side bulges out
  // to x = 2.5: as the spline x = 2 + z - z^2/2 or as the half ellipse of radii 0.5 and
  // 1 about (2, 0, 1). offProfile is zero on the bulge; rMoment the integral of the
  // distance from the axis over the profile.
  struct Profile
  {
    const char* what;
    std::shared_ptr<QvGeCurve3d> bulge;
    double (*offProfile)(double r, double z);
    double rMoment;
  };
  const Profile profiles[] = {
      {"spline", bezier({2, 0, 0}, {3, 0, 1}, {2, 0, 2}), [](double r, double z) { return r - (2 + z - z * z / 2); },
       67.0 / 15},
      {"ellipse",
       std::make_shared<QvGeEllipArc3d>(QvGePoint3d(2, 0, 1), QvGeVector3d(0, 0, -1), QvGeVector3d(1, 0, 0), 1.0, 0.5,
                                        0.0, kGePi),
       [](double r, double z) { return (r - 2) * (r - 2) * 4 + (z - 1) * (z - 1) - 1; }, 3 + kGePi / 2 + 1.0 / 6},
  };
  struct Turn
  {
    double angle;
    int faces, vertices, edges, eulerPoincare;
  };
  // A whole turn closes the spline face along a seam; the solid has a handle.
  const Turn turns[] = {{2 * kGePi, 4, 4, 5, 0}, {3 * kGePi / 2, 6, 8, 12, 2}, {-kGePi / 2, 6, 8, 12, 2}};
  const auto sameAngle = [](double a, double b) { return std::abs(std::remainder(a - b, 2 * kGePi)) < 1e-9; };
  for (const Profile& profile : profiles)
    for (const Turn& turn : turns) {
      SCOPED_TRACE(std::string(profile.what) + " by " + std::to_string(turn.angle));
      const std::shared_ptr<File> model =
          regionOf({1, 0, 0}, kProfileNormal,
                   {{std::make_shared<QvGeLineSeg3d>(QvGePoint3d(1, 0, 0), QvGePoint3d(2, 0, 0)), profile.bulge,
                     std::make_shared<QvGeLineSeg3d>(QvGePoint3d(2, 0, 2), QvGePoint3d(1, 0, 2)),
                     std::make_shared<QvGeLineSeg3d>(QvGePoint3d(1, 0, 2), QvGePoint3d(1, 0, 0))}});
      ASSERT_TRUE(model->revolve(origin, kUp, turn.angle));
      EXPECT_EQ(int(facesOf(*model).size()), turn.faces);
      EXPECT_EQ(facesOn<Cone>(*model), 1);
      ASSERT_EQ(facesOn<Spline>(*model), 1);
      const Census census = closedCensus(*model);
      EXPECT_EQ(census.vertices, turn.vertices);
      EXPECT_EQ(census.edges, turn.edges);
      EXPECT_EQ(census.eulerPoincare(), turn.eulerPoincare);
      EXPECT_EQ(model->bodyKind(), 1);
      EXPECT_NEAR(volumeOf(*model), std::abs(turn.angle) * profile.rMoment, 1e-6);
      EXPECT_EQ(drawnEdges(model), std::size_t(census.edges));
      // The spline face is the bulge turned from one cap to the other, facing away
      // from the axis.
      for (const Face* face : facesOf(*model))
        if (dynamic_cast<const Spline*>(face->surface()))
          forSurfaceGrid(*face, [&](const QvGePoint3d& p, const QvGeVector3d& outward) {
            const QvGeVector3d radial(p.x, p.y, 0);
            EXPECT_NEAR(profile.offProfile(radial.norm(), p.z), 0.0, 1e-9);
            EXPECT_GT(outward.dot(radial), 0.0);
          });
      const std::vector<const Face*> faces = facesOf(*model);
      const FaceSurface bulge(**std::find_if(faces.begin(), faces.end(), [](const Face* face) {
        return dynamic_cast<const Spline*>(face->surface()) != nullptr;
      }));
      QvGeParamRange u, v;
      bulge.surface->getParamRanges(u, v);
      const QvGePoint3d first = bulge.surface->evaluate({(u.lower + u.upper) / 2, v.lower});
      const QvGePoint3d last = bulge.surface->evaluate({(u.lower + u.upper) / 2, v.upper});
      EXPECT_TRUE(sameAngle(std::atan2(first.y, first.x), std::min(0.0, turn.angle)));
      EXPECT_TRUE(sameAngle(std::atan2(last.y, last.x), std::max(0.0, turn.angle)));
    }
}

TEST(AcisRevolutionTest, RefusesAnglesAxesAndProfilesItCannotTurn)
{
  const QvGePoint3d origin;
  struct Case
  {
    const char* what;
    std::shared_ptr<File> profile;
    QvGeVector3d axis;
    double angle;
  };
  const Case cases[] = {
      {"angle 5e-7", profileRectangle(1, 2, 0, 1), kUp, 5e-7},
      {"angle NaN", profileRectangle(1, 2, 0, 1), kUp, NAN},
      {"axis across the plane", profileRectangle(1, 2, 0, 1), {0, 1, 0}, kGePi},
      {"profile across the axis", profileRectangle(-1, 1, 0, 1), kUp, kGePi},
  };
  for (const Case& c : cases) {
    const int before = c.profile->entityCount();
    EXPECT_FALSE(c.profile->revolve(origin, c.axis, c.angle)) << c.what;
    EXPECT_EQ(c.profile->entityCount(), before) << c.what;
  }
}

TEST(AcisRevolutionTest, SplitsArcsWhereTheyTouchTheAxisInTheProfilesPlane)
{
  // The left half of a circle in the XZ plane touching the z axis at the origin, closed
  // by its diameter: only in the profile's own plane does the arc meet the axis.
  const QvGePoint3d top(1, 0, 1), bottom(1, 0, -1);
  Curves boundary{std::make_shared<QvGeCircArc3d>(top, QvGePoint3d(0, 0, 0), bottom),
                  std::make_shared<QvGeLineSeg3d>(bottom, top)};
  const std::shared_ptr<File> model = regionOf({1, 0, 0}, kProfileNormal, {boundary});
  splitEdgesAtAxis(*model->firstBody(), {0, 0, 5}, kUp);
  const Loop& loop = *allOf<Loop>(*model).front();
  ASSERT_EQ(loop.coedgeCount(), 3);
  const Coedge* second = loop.firstCoedge()->next();
  const QvGePoint3d split =
      second->isForward() ? second->edge()->start()->position() : second->edge()->end()->position();
  EXPECT_TRUE(split.coincides(QvGePoint3d(0, 0, 0)));

  // An arc whose ends lie on the axis stays whole.
  const std::shared_ptr<File> half =
      regionOf({0, 0, 0}, kProfileNormal,
               {{std::make_shared<QvGeCircArc3d>(QvGePoint3d(0, 0, -1), QvGePoint3d(1, 0, 0), QvGePoint3d(0, 0, 1)),
                 std::make_shared<QvGeLineSeg3d>(QvGePoint3d(0, 0, 1), QvGePoint3d(0, 0, -1))}});
  splitEdgesAtAxis(*half->firstBody(), {0, 0, 0}, kUp);
  EXPECT_EQ(allOf<Loop>(*half).front()->coedgeCount(), 2);
}

TEST(AcisRevolutionTest, SplitsEllipsesAndSplinesWhereTheyMeetTheAxis)
{
  // Profiles in the XZ plane closed by the line x = 1 whose other edge touches the z
  // axis at the origin: the left half of an ellipse, a spline running through x = (1 -
  // 2t)^2, and one that crosses the axis twice.
  struct Case
  {
    const char* what;
    std::shared_ptr<QvGeCurve3d> curve;
    std::vector<QvGePoint3d> splits;
  };
  const Case cases[] = {
      {"half ellipse",
       std::make_shared<QvGeEllipArc3d>(QvGePoint3d(1, 0, 0), QvGeVector3d(0, 0, 1), QvGeVector3d(-1, 0, 0), 2.0, 1.0,
                                        0.0, kGePi),
       {{0, 0, 0}}},
      {"touching spline", bezier({1, 0, 2}, {-1, 0, 0}, {1, 0, -2}), {{0, 0, 0}}},
      {"crossing spline",
       bezier({1, 0, 2}, {-2, 0, 0}, {1, 0, -2}),
       {{0, 0, 2 / std::sqrt(3.0)}, {0, 0, -2 / std::sqrt(3.0)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QvGePoint3d start, end;
    c.curve->getStartPoint(start);
    c.curve->getEndPoint(end);
    const std::shared_ptr<File> model =
        regionOf({1, 0, 0}, kProfileNormal, {{c.curve, std::make_shared<QvGeLineSeg3d>(end, start)}});
    splitEdgesAtAxis(*model->firstBody(), {0, 0, 5}, kUp);
    const Loop& loop = *allOf<Loop>(*model).front();
    ASSERT_EQ(loop.coedgeCount(), int(c.splits.size()) + 2);
    // The pieces follow each other along the curve, meeting at the axis.
    const Coedge* coedge = loop.firstCoedge();
    for (const QvGePoint3d& split : c.splits) {
      coedge = coedge->next();
      const QvGePoint3d at =
          coedge->isForward() ? coedge->edge()->start()->position() : coedge->edge()->end()->position();
      EXPECT_LT(at.distance(split), 1e-6);
    }
    // Touching the axis, the profile turns into a closed solid without a handle.
    if (c.splits.size() == 1) {
      ASSERT_TRUE(model->revolve({0, 0, 0}, kUp, 2 * kGePi));
      EXPECT_EQ(facesOn<Spline>(*model), 2);
      EXPECT_EQ(closedCensus(*model).eulerPoincare(), 2);
    }
  }
}
