// Queries on faces, edges and parameter curves: adaptors by surface kind, an edge's
// interval on closed curves, parameter curves that follow their edges, period shifts,
// and segments crossing loops.
#include "RenderTestSupport.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeEllipArc3d.h"
#include "geometry/QvGeKind.h"
#include "geometry/QvGeLineSeg2d.h"
#include "geometry/QvGeLineSeg3d.h"
#include "geometry/QvGeNurbCurve2d.h"
#include "runtime/QvRuntimeFixture.h"
#include "solids/acis/AcisFile.h"
#include "solids/brep/QvBrTraverser.h"
#include "solids/render/QvAcisFaceQueries.h"
#include "solids/render/QvAcisMeshRecords.h"
#include "solids/render/QvAcisSurfaceAdaptor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using namespace ACIS;

namespace {

std::shared_ptr<File> modelOf(int (File::*make)(double, double, double), double a, double b, double c)
{
  auto model = std::make_shared<File>();
  EXPECT_EQ(((*model).*make)(a, b, c), 0);
  return model;
}

std::vector<QvBrFace> facesOf(const std::shared_ptr<File>& model)
{
  return walkBrep(model, &QvBrBrepFaceTraverser::getFace);
}

// A whole circle in the plane z = a.z on which a lies at angle ta and b at tb.
QvGeEllipArc3d circleThrough(const QvGePoint3d& a, double ta, const QvGePoint3d& b, double tb)
{
  if (a.coincides(b)) {
    const QvGeVector3d x = QvGeVector3d::xAxisVector;
    const QvGeVector3d y = QvGeVector3d::yAxisVector;
    return QvGeEllipArc3d(a - (x * std::cos(ta) + y * std::sin(ta)) * 2.0, x, y, 2.0, 2.0);
  }
  // Rotate the chord of the unit circle onto the chord from a to b.
  const QvGeVector3d unitChord(std::cos(tb) - std::cos(ta), std::sin(tb) - std::sin(ta), 0);
  const QvGeVector3d chord = b - a;
  const double radius = chord.norm() / unitChord.norm();
  const double turn = std::atan2(chord.y, chord.x) - std::atan2(unitChord.y, unitChord.x);
  const QvGeVector3d x(std::cos(turn), std::sin(turn), 0);
  const QvGeVector3d y(-std::sin(turn), std::cos(turn), 0);
  return QvGeEllipArc3d(a - (x * std::cos(ta) + y * std::sin(ta)) * radius, x, y, radius, radius);
}

class FaceQueriesTest : public RuntimeTest
{
};

TEST_F(FaceQueriesTest, EveryFaceOfThePrimitivesGetsTheAdaptorOfItsSurface)
{
  const std::shared_ptr<File> models[] = {
      modelOf(&File::makeBox, 2, 3, 4),
      [] {
        auto m = std::make_shared<File>();
        EXPECT_EQ(m->makeSphere(3), 0);
        return m;
      }(),
      [] {
        auto m = std::make_shared<File>();
        EXPECT_EQ(m->makeTorus(5, 1), 0);
        return m;
      }(),
      [] {
        auto m = std::make_shared<File>();
        EXPECT_EQ(m->makeFrustum(6, 3, 2, 0), 0);
        return m;
      }(),
      [] {
        auto m = std::make_shared<File>();
        EXPECT_EQ(m->makeFrustum(6, 3, 2, 3), 0);
        return m;
      }(),
      [] {
        auto m = std::make_shared<File>();
        EXPECT_EQ(m->makeFrustum(6, 2, 2, 1), 0);
        return m;
      }(),
  };
  std::set<int> kinds;
  for (const auto& model : models)
    for (const QvBrFace& face : facesOf(model)) {
      const std::unique_ptr<QvGeSurface> surface(face.getSurface());
      ASSERT_TRUE(surface);
      const std::unique_ptr<wrSurface> adaptor = makeSurfaceAdaptor(face);
      ASSERT_TRUE(adaptor) << surface->kind();
      EXPECT_EQ(adaptor->geSurface().kind(), surface->kind());
      kinds.insert(surface->kind());
    }
  EXPECT_EQ(kinds, (std::set<int>{kGePlane, kGeSphere, kGeTorus, kGeCone, kGeEllipCone, kGeEllipCylinder}));
}

TEST_F(FaceQueriesTest, EdgeRangesOnClosedCurvesStayWithinOnePeriod)
{
  // A box edge for two distinct vertices, a cylinder's circle edge for one.
  QvBrBrep box;
  box.set(modelOf(&File::makeBox, 2, 3, 4));
  QvBrBrepEdgeTraverser boxEdges;
  ASSERT_EQ(boxEdges.setBrep(box), kBrOk);
  auto cylinderModel = std::make_shared<File>();
  ASSERT_EQ(cylinderModel->makeFrustum(5, 2, 2, 2), 0);
  QvBrBrep cylinder;
  cylinder.set(cylinderModel);
  QvBrBrepEdgeTraverser cylinderEdges;
  ASSERT_EQ(cylinderEdges.setBrep(cylinder), kBrOk);

  const struct
  {
    QvBrEdge edge;
    double first;
    double second;
    double start;
    double end;
  } cases[] = {
      {boxEdges.getEdge(), 5.0, 1.0, -1.2831853071795862, 1.0},
      {boxEdges.getEdge(), 2.0 * kGePi - 1.0, 1.0, -1.0, 1.0},
      {boxEdges.getEdge(), 0.5, 2.0, 0.5, 2.0},
      {cylinderEdges.getEdge(), 3.0, 3.0, -3.2831853071795862, 3.0},
  };
  for (const auto& c : cases) {
    QvBrVertex v1, v2;
    ASSERT_TRUE(c.edge.getVertex1(v1) && c.edge.getVertex2(v2));
    QvGePoint3d first, second;
    v1.getPoint(first);
    v2.getPoint(second);
    if (!c.edge.getOrientToCurve())
      std::swap(first, second);
    const QvGeEllipArc3d circle = circleThrough(first, c.first, second, c.second);
    double start = 0.0, end = 0.0;
    ASSERT_TRUE(edgeParamRange(c.edge, circle, start, end)) << c.first;
    EXPECT_NEAR(start, c.start, 1e-9) << c.first;
    EXPECT_NEAR(end, c.end, 1e-9) << c.first;
  }
  // A straight curve keeps what its points give.
  QvBrVertex v1, v2;
  const QvBrEdge edge = boxEdges.getEdge();
  ASSERT_TRUE(edge.getVertex1(v1) && edge.getVertex2(v2));
  QvGePoint3d a, b;
  v1.getPoint(a);
  v2.getPoint(b);
  double start = 0.0, end = 0.0;
  ASSERT_TRUE(edgeParamRange(edge, QvGeLineSeg3d(b, a), start, end));
  EXPECT_NEAR(start, edge.getOrientToCurve() ? 1.0 : 0.0, 1e-12);
  EXPECT_NEAR(end, edge.getOrientToCurve() ? 0.0 : 1.0, 1e-12);
}

TEST_F(FaceQueriesTest, PeriodsOfCurves)
{
  double period = 0.0;
  EXPECT_TRUE(curvePeriod(
      QvGeEllipArc3d(QvGePoint3d(1, 2, 3), QvGeVector3d::xAxisVector, QvGeVector3d::yAxisVector, 2.0, 1.0, 0.0, 1.0),
      &period));
  EXPECT_DOUBLE_EQ(period, 2.0 * kGePi);
  EXPECT_FALSE(curvePeriod(QvGeLineSeg3d(QvGePoint3d(0, 0, 0), QvGePoint3d(1, 0, 0)), &period));
}

TEST_F(FaceQueriesTest, ShiftsIntoACurveRangeByWholePeriods)
{
  const QvGeLineSeg2d pcurve(QvGePoint2d(0, 0), QvGePoint2d(1, 1)); // interval [0, 1]
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct
  {
    double period, from, to, shiftedFrom, shiftedTo;
  } cases[] = {
      {1.0, 2.5, 2.9, 0.5, 0.9},
      {1.0, -0.7, -0.2, 0.3, 0.8},
      {1.0, 0.2, 0.7, 0.2, 0.7},
      {1.0, 1.0 + 5e-9, 1.5, 5e-9, 0.5},
      {0.0, 2.5, 2.9, 2.5, 2.9},
      // An unbounded closed curve reports -1: nothing moves, and nothing hangs.
      {-1.0, 2.5, 2.9, 2.5, 2.9},
      {nan, 2.5, 2.9, 2.5, 2.9},
  };
  for (const auto& c : cases) {
    double from = c.from, to = c.to;
    shiftIntoCurveRange(pcurve, c.period, from, to);
    EXPECT_NEAR(from, c.shiftedFrom, 1e-12) << c.period << " " << c.from;
    EXPECT_NEAR(to, c.shiftedTo, 1e-12) << c.period << " " << c.from;
    EXPECT_NEAR(periodShiftOf(pcurve, c.period, c.from, c.to), c.from - c.shiftedFrom, 1e-12);
  }
}

TEST_F(FaceQueriesTest, ParameterCurvesMustFollowTheirEdges)
{
  const std::vector<QvBrFace> faces = facesOf(modelOf(&File::makeBox, 2, 3, 4));
  QvBrFaceLoopTraverser loops;
  ASSERT_EQ(loops.setFace(faces[0]), kBrOk);
  QvBrLoopEdgeTraverser edges;
  ASSERT_EQ(edges.setLoop(loops.getLoop()), kBrOk);
  const QvBrEdge edge = edges.getEdge();
  const std::unique_ptr<QvGeSurface> surface(faces[0].getSurface());
  const std::unique_ptr<QvGeCurve3d> curve(edge.getCurve());
  QvBrVertex v1, v2;
  ASSERT_TRUE(edge.getVertex1(v1) && edge.getVertex2(v2));
  QvGePoint3d first, second;
  v1.getPoint(first);
  v2.getPoint(second);
  if (!edge.getOrientToCurve())
    std::swap(first, second);
  const double from = curve->paramAtPoint(first);
  const double to = curve->paramAtPoint(second);
  const QvGePoint2d uvFirst = surfaceParamOf(*surface, first);
  const QvGePoint2d uvSecond = surfaceParamOf(*surface, second);
  // Off the edge's end on the surface by 0.6.
  const QvGePoint2d uvAway = surfaceParamOf(*surface, second + (second - first).unitCopy() * 0.6);
  const auto line = [](double a, double b, const QvGePoint2d& p, const QvGePoint2d& q) {
    QvGePoint2dArray points;
    points.append(p);
    points.append(q);
    QvGeDoubleArray knots;
    for (const double k : {a, a, b, b})
      knots.append(k);
    return QvGeNurbCurve2d(1, QvGeKnotSequence(knots), points, QvGeDoubleArray());
  };
  const struct
  {
    const char* what;
    QvGeNurbCurve2d pcurve;
    bool accepted;
  } cases[] = {
      {"along the edge", line(from, to, uvFirst, uvSecond), true},
      {"against the edge", line(-to, -from, uvSecond, uvFirst), true},
      {"0.6 past its end", line(from, to, uvFirst, uvAway), false},
  };
  for (auto c : cases) {
    EXPECT_EQ(pcurveMatchesEdge(edge, curve.get(), c.pcurve, *surface), c.accepted) << c.what;
    if (c.accepted)
      EXPECT_TRUE(c.pcurve.evaluate(from).coincides(uvFirst, QvGeTolerance(1e-9, 1e-9))) << c.what;
  }
  QvGeNurbCurve2d along = cases[0].pcurve;
  EXPECT_FALSE(pcurveMatchesEdge(edge, nullptr, along, *surface));

  // The primitives carry no parameter curves: the status stays as it was.
  QvGeNurbCurve2d found;
  std::int32_t status = 77;
  EXPECT_FALSE(edgePcurve(edges, edge, nullptr, *surface, found, &status));
  EXPECT_EQ(status, 77);
  EXPECT_FALSE(edgePcurveCopy(edges, edge, curve.get(), *surface, &status));
  EXPECT_FALSE(facePcurvesUsable(faces[0], *surface));
}

TEST_F(FaceQueriesTest, EnvelopeAndCornersOfTheParameterBox)
{
  auto torusModel = std::make_shared<File>();
  ASSERT_EQ(torusModel->makeTorus(5, 1), 0);
  auto cylinderModel = std::make_shared<File>();
  ASSERT_EQ(cylinderModel->makeFrustum(5, 2, 2, 2), 0);
  for (const auto& model : {torusModel, cylinderModel})
    for (const QvBrFace& face : facesOf(model)) {
      const std::unique_ptr<QvGeSurface> surface(face.getSurface());
      QvGeParamRange u, v;
      surface->getParamRanges(u, v);
      const bool both = surface->wrapsAlongU() && surface->wrapsAlongV();
      EXPECT_EQ(atDomainCorner(*surface, QvGePoint2d(u.lower, v.upper), 1e-9), both);
      EXPECT_FALSE(atDomainCorner(*surface, QvGePoint2d(0.5 * (u.lower + u.upper), v.upper), 1e-9));
      if (!u.isBounded() || !v.isBounded())
        continue;
      // Beyond an end is outside only in a direction that does not close.
      EXPECT_EQ(paramInEnvelope(*surface, QvGePoint2d(u.upper + 1e-6, v.lower)), surface->wrapsAlongU());
      EXPECT_EQ(paramInEnvelope(*surface, QvGePoint2d(u.lower, v.lower - 1e-6)), surface->wrapsAlongV());
      EXPECT_TRUE(paramInEnvelope(*surface, QvGePoint2d(u.upper + 5e-9, v.lower - 5e-9)));
    }
}

TEST_F(FaceQueriesTest, SegmentsCrossingLoops)
{
  wrParamVertex corners[4];
  const QvGePoint2d at[] = {QvGePoint2d(0, 0), QvGePoint2d(2, 0), QvGePoint2d(2, 2), QvGePoint2d(0, 2)};
  wrParamLoop square;
  for (int i = 0; i < 4; ++i) {
    corners[i].uv = at[i];
    square.vertices.push_back(&corners[i]);
  }
  wrParamLoop pair;
  pair.vertices = {&corners[0], &corners[2]};
  const struct
  {
    const char* what;
    QvGePoint2d p, q;
    std::vector<wrParamLoop> loops;
    bool crosses;
  } cases[] = {
      {"through a side", QvGePoint2d(1, 1), QvGePoint2d(3, 1), {square}, true},
      {"inside", QvGePoint2d(0.5, 0.5), QvGePoint2d(1.5, 1.5), {square}, false},
      {"ends on a side", QvGePoint2d(1, 1), QvGePoint2d(2, 1), {square}, false},
      {"across the closing step only", QvGePoint2d(-1, 1), QvGePoint2d(1, 1), {square}, false},
      {"a two-vertex loop", QvGePoint2d(0, 2), QvGePoint2d(2, 0), {pair}, false},
  };
  for (const auto& c : cases) {
    wrParamVertex p, q;
    p.uv = c.p;
    q.uv = c.q;
    EXPECT_EQ(loopsCrossSegment(c.loops, p, q, 1e-10), c.crosses) << c.what;
  }
}

} // namespace
