// The NURBS construction kernel: rational ellipses, knot vectors, knot insertion,
// and the surfaces built by revolution, extrusion and sums, measured against the
// geometry library's analytic surfaces.
#include "solids/acis/nurbs/AcisNurbsKernel.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeCone.h"
#include "geometry/QvGeCylinder.h"
#include "geometry/QvGeEllipArc3d.h"
#include "geometry/QvGeNurbCurve3d.h"
#include "geometry/QvGeNurbSurface.h"
#include "geometry/QvGeTorus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ACIS;

namespace {

QvGeEllipArc3d ellipse(double major, double minor, const QvGeVector3d& majorAxis = QvGeVector3d::xAxisVector,
                       const QvGeVector3d& minorAxis = QvGeVector3d::yAxisVector, const QvGePoint3d& centre = {})
{
  return QvGeEllipArc3d(centre, majorAxis, minorAxis, major, minor);
}

// The largest distance of a 10 × 10 grid of the built surface's points from the
// analytic surface, as the analytic surface's own point at the point's parameters.
double deviation(const ABc_NURBSSurface& built, const QvGeSurface& analytic)
{
  QvGeNurbSurface surface;
  built.toNurbSurface(surface);
  QvGeParamRange u;
  QvGeParamRange v;
  surface.getParamRanges(u, v);
  double worst = 0.0;
  for (int a = 0; a < 10; ++a)
    for (int b = 0; b < 10; ++b) {
      const QvGePoint3d p = surface.evaluate(QvGePoint2d(u.lower + (u.upper - u.lower) * (a + 0.37) / 10,
                                                         v.lower + (v.upper - v.lower) * (b + 0.61) / 10));
      worst = std::max(worst, analytic.evaluate(analytic.paramAtPoint(p)).distance(p));
    }
  return worst;
}

} // namespace

TEST(AcisNurbsKernelTest, EllipsesBecomeRationalQuadratics)
{
  const ABc_NURBSEllipse quarter(ellipse(2.0, 1.0), 0.0, kGeHalfPi);
  ASSERT_EQ(quarter.controlPointCount(), 3);
  EXPECT_EQ(quarter.knots().knots(), (std::vector<double>{0, 0, 0, 1, 1, 1}));
  EXPECT_NEAR(quarter.controlPoints()[1].w, std::cos(kGePi / 4), 1e-15);
  EXPECT_NEAR(quarter.controlPoints()[1].point().distance(QvGePoint3d(2, 1, 0)), 0.0, 1e-12);

  const ABc_NURBSEllipse whole(ellipse(2.0, 1.0), 0.0, kGeTwoPi);
  ASSERT_EQ(whole.controlPointCount(), 9);
  EXPECT_EQ(whole.knots().knots(), (std::vector<double>{0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1}));
  EXPECT_TRUE(whole.isClosed());
  for (int k = 0; k <= 100; ++k) {
    QvGePoint3d p;
    ASSERT_TRUE(whole.pointAt(k / 100.0, p));
    EXPECT_NEAR(p.x * p.x / 4 + p.y * p.y, 1.0, 1e-12) << k;
  }
  // Slightly before the start of a closed curve lies near its end.
  QvGePoint3d before;
  ASSERT_TRUE(whole.pointAt(-1e-3, before));
  QvGePoint3d nearEnd;
  ASSERT_TRUE(whole.pointAt(1.0 - 1e-3, nearEnd));
  EXPECT_NEAR(before.distance(nearEnd), 0.0, 1e-12);

  // From 350° to 10° sweeps 20°, on angle knots.
  const ABc_NURBSEllipse across(ellipse(1.0, 1.0), 350.0 * kGePi / 180, 10.0 * kGePi / 180, 1);
  EXPECT_EQ(across.segmentCount(), 1);
  EXPECT_NEAR(across.angleStep(), 20.0 * kGePi / 180, 1e-12);
  EXPECT_NEAR(across.endParam() - across.startParam(), 20.0 * kGePi / 180, 1e-12);
  QvGePoint3d middle;
  ASSERT_TRUE(across.pointAt(0.5 * (across.startParam() + across.endParam()), middle));
  EXPECT_NEAR(middle.y, 0.0, 1e-12);
  EXPECT_GT(middle.x, 0.0);
}

TEST(AcisNurbsKernelTest, HostileAnglesEndAtOnce)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const auto& [start, end] : {std::pair{nan, 1.0}, {0.0, nan}, {inf, 0.0}, {0.0, -inf}})
    EXPECT_TRUE(ABc_NURBSEllipse(ellipse(1.0, 1.0), start, end).isEmpty()) << start << " " << end;
  // A start far beyond the end is reduced in one step.
  const ABc_NURBSEllipse far(ellipse(1.0, 1.0), 1e16, 0.0);
  EXPECT_LE(far.segmentCount() * far.angleStep(), kGeTwoPi + 1e-9);
  const ABc_NURBSEllipse turns(ellipse(1.0, 1.0), 1000.5, 0.25);
  ASSERT_FALSE(turns.isEmpty());
  EXPECT_NEAR(turns.segmentCount() * turns.angleStep(), 0.25 + 160 * kGeTwoPi - 1000.5, 1e-9);
}

TEST(AcisNurbsKernelTest, KnotVectorSpansAndMultiplicities)
{
  const ABc_KnotVector knots(4, 3, {0, 0, 0, 1, 1, 2, 2, 2});
  EXPECT_EQ(knots.findSpan(2.0), 4);
  EXPECT_EQ(knots.findSpan(2.0 + 2e-6), 4);
  EXPECT_EQ(knots.findSpan(2.1), -1);
  EXPECT_EQ(knots.findSpan(std::numeric_limits<double>::quiet_NaN()), -1);
  EXPECT_EQ(knots.findSpan(0.5), 2);
  EXPECT_EQ(knots.findSpan(1.0), 4);
  EXPECT_EQ(knots.knotAt(-1), -9999.0);
  EXPECT_EQ(knots.knotAt(8), -9999.0);
  EXPECT_EQ(knots.multiplicity(3), 2);
  EXPECT_EQ(knots.multiplicity(0), 3);
  EXPECT_EQ(knots.multiplicity(9), 0);
  EXPECT_TRUE(ABc_KnotVector(0, 3, {0, 0, 0, 1}).isEmpty());
  EXPECT_TRUE(ABc_KnotVector(4, 3, {0, 0, 1}).isEmpty());

  ABc_KnotVector reversed = knots;
  reversed.reverse();
  EXPECT_EQ(reversed.knots(), (std::vector<double>{0, 0, 0, 1, 1, 2, 2, 2}));
  reversed.reparametrize(10.0, 14.0);
  EXPECT_EQ(reversed.knots(), (std::vector<double>{10, 10, 10, 12, 12, 14, 14, 14}));
  EXPECT_EQ(ABc_KnotVector::withInsertedKnot(knots, 0.5).knots(), (std::vector<double>{0, 0, 0, 0.5, 1, 1, 2, 2, 2}));
}

TEST(AcisNurbsKernelTest, InsertionAndDecompositionKeepTheCurve)
{
  QvGeNurbCurve3d cubic(3, QvGeKnotSequence({0, 0, 0, 0, 1, 2, 3, 3, 3, 3}),
                        {QvGePoint3d(0, 0, 0), QvGePoint3d(1, 2, 0), QvGePoint3d(2, -1, 1), QvGePoint3d(3, 3, 0),
                         QvGePoint3d(4, 0, 2), QvGePoint3d(5, 1, 0)},
                        {1.0, 2.0, 0.5, 1.0, 1.5, 1.0});
  const ABc_NURBSCurve curve = ABc_NURBSCurve::fromNurbCurve(cubic);
  ASSERT_EQ(curve.degree(), 3);
  const ABc_NURBSCurve inserted = ABc_NURBSCurve::withInsertedKnot(curve, 1.5);
  EXPECT_EQ(inserted.controlPointCount(), 7);
  const ABc_NURBSCurve bezier = bezierDecomposition(curve);
  EXPECT_EQ(bezier.knots().knots(), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3}));
  QvGeNurbCurve3d back;
  bezier.toNurbCurve(back);
  for (int k = 0; k <= 30; ++k) {
    const double t = k / 10.0;
    QvGePoint3d a;
    QvGePoint3d b;
    ASSERT_TRUE(inserted.pointAt(t, a));
    ASSERT_TRUE(bezier.pointAt(t, b));
    QvGePoint3d expected;
    ASSERT_TRUE(curve.pointAt(t, expected));
    EXPECT_NEAR(a.distance(expected), 0.0, 1e-12) << t;
    EXPECT_NEAR(b.distance(expected), 0.0, 1e-12) << t;
    // The geometry library evaluates through power-basis spans.
    EXPECT_NEAR(cubic.evaluate(t).distance(expected), 0.0, 1e-7) << t;
    EXPECT_NEAR(back.evaluate(t).distance(expected), 0.0, 1e-7) << t;
  }

  // Derivatives against differences of the points.
  QvGeVector3d d[3];
  ASSERT_TRUE(curve.derivatives(1.3, 2, d));
  const double h = 1e-5;
  QvGePoint3d ahead;
  QvGePoint3d behind;
  curve.pointAt(1.3 + h, ahead);
  curve.pointAt(1.3 - h, behind);
  const QvGeVector3d difference = (ahead - behind) / (2 * h);
  EXPECT_NEAR((d[1] - difference).norm(), 0.0, 1e-6);
  const QvGeVector3d second =
      ((ahead - QvGePoint3d::originPoint) - 2.0 * d[0] + (behind - QvGePoint3d::originPoint)) / (h * h);
  EXPECT_NEAR((d[2] - second).norm(), 0.0, 1e-3);
  EXPECT_NEAR((curve.unitTangentAt(1.3) - d[1] / d[1].norm()).norm(), 0.0, 1e-15);
  EXPECT_FALSE(curve.derivatives(1.3, 5, d));
  EXPECT_FALSE(curve.derivatives(3.5, 1, d));
}

TEST(AcisNurbsKernelTest, SurfacesLieOnTheirAnalyticSurfaces)
{
  const QvGePoint3d centre(1.0, 2.0, -1.0);
  const QvGeVector3d axis = QvGeVector3d::zAxisVector;

  // A half circle turned once about its diameter is a sphere.
  const ABc_NURBSEllipse half(ellipse(2.0, 2.0, QvGeVector3d::xAxisVector, axis, centre), -kGeHalfPi, kGeHalfPi);
  const ABc_NURBSSurface sphere = ABc_NURBSSurface::revolution(centre, axis, half, 0.0, 1.0, 0.0, kGeTwoPi);
  EXPECT_EQ(sphere.nv(), 9);
  QvGeNurbSurface sphereSurface;
  sphere.toNurbSurface(sphereSurface);
  double worst = 0.0;
  for (int a = 0; a < 10; ++a)
    for (int b = 0; b < 10; ++b)
      worst = std::max(
          worst,
          std::fabs(sphereSurface.evaluate(QvGePoint2d((a + 0.5) / 10, (b + 0.3) * kGeTwoPi / 10)).distance(centre) -
                    2.0));
  EXPECT_LT(worst, 1e-9);

  // A circle off the axis turned about it is a torus.
  const ABc_NURBSEllipse tube(ellipse(0.5, 0.5, QvGeVector3d::xAxisVector, axis, centre + QvGeVector3d(3, 0, 0)), 0.0,
                              kGeTwoPi);
  const ABc_NURBSSurface torus = ABc_NURBSSurface::revolution(centre, axis, tube, 0.0, 1.0, 0.0, kGeTwoPi);
  EXPECT_LT(deviation(torus, QvGeTorus(centre, axis, QvGeVector3d::xAxisVector, 3.0, 0.5)), 1e-9);

  // A generator through the apex turned a quarter is part of a cone.
  const QvGeCone cone(0.8, 0.6, centre, 1.0, axis, QvGeVector3d::xAxisVector, QvGeParamRange(), 0.0, kGeTwoPi);
  const ABc_NURBSCurve generator =
      ABc_NURBSCurve::fromLineSegment(centre + QvGeVector3d(1, 0, 0), centre + QvGeVector3d(0, 0, -4.0 / 3.0));
  const ABc_NURBSSurface quarterCone = ABc_NURBSSurface::revolution(centre, axis, generator, 0.0, 1.0, 0.0, kGeHalfPi);
  EXPECT_EQ(quarterCone.nv(), 3);
  EXPECT_LT(deviation(quarterCone, cone), 1e-9);

  // A circle extruded, or summed with a segment, is a cylinder.
  const QvGeCylinder cylinder(1.5, centre, axis, QvGeVector3d::xAxisVector, QvGeParamRange(0.0, 2.0), 0.0, kGeTwoPi);
  const ABc_NURBSEllipse circle(ellipse(1.5, 1.5, QvGeVector3d::xAxisVector, QvGeVector3d::yAxisVector, centre), 0.0,
                                kGeTwoPi);
  const ABc_NURBSSurface extruded =
      ABc_NURBSSurface::extrusionU(QvGeVector3d(), QvGeVector3d(0, 0, 2), 0.0, 2.0, circle);
  EXPECT_LT(deviation(extruded, cylinder), 1e-9);
  EXPECT_LT(deviation(ABc_NURBSSurface::extrusionV(circle, QvGeVector3d(), QvGeVector3d(0, 0, 2), 0.0, 1.0), cylinder),
            1e-9);
  const ABc_NURBSSurface summed = ABc_NURBSSurface::sum(
      circle, ABc_NURBSCurve::fromLineSegment(QvGePoint3d(), QvGePoint3d(0, 0, 2)), QvGePoint3d());
  EXPECT_LT(deviation(summed, cylinder), 1e-9);
  double weight = 0.0;
  EXPECT_EQ(summed.pointAt(9, 0, weight).distance(QvGePoint3d::originPoint), 0.0);
  EXPECT_EQ(weight, 1.0);
}

TEST(AcisNurbsKernelTest, KnotListsCompressAndExpand)
{
  const struct
  {
    std::vector<double> flat;
    std::int32_t degree;
    KnotPairs pairs;
  } cases[] = {
      {{0, 0, 0, 0, 1, 2, 2, 3, 3, 3, 3}, 3, {{0, 3}, {1, 1}, {2, 2}, {3, 3}}},
      {{0, 0, 1, 1}, 1, {{0, 1}, {1, 1}}},
      {{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}, 2, {{0, 2}, {0, 2}, {0, 1}, {1, 1}, {1, 2}, {1, 2}}},
      {{5, 5, 5}, 2, {{5, 2}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compressKnots(c.flat, c.degree), c.pairs) << c.flat.size();
    EXPECT_EQ(expandKnots(compressKnots(c.flat, c.degree)), c.flat) << c.flat.size();
  }
}

TEST(AcisNurbsKernelTest, SweepsCarrySectionsAlongTheSpine)
{
  // Circles of radius 0.1 across the spine at each of its knots.
  const auto sections = [](const ABc_NURBSCurve& spine) {
    return [spine = &spine](double t) -> std::unique_ptr<ABc_NURBSCurve> {
      QvGePoint3d centre;
      if (!spine->pointAt(t, centre))
        return nullptr;
      const QvGeVector3d tangent = spine->unitTangentAt(t);
      const QvGeVector3d side = tangent.orthogonalVector();
      return std::make_unique<ABc_NURBSEllipse>(QvGeEllipArc3d(centre, side, tangent.cross(side), 0.1, 0.1), 0.0,
                                                kGeTwoPi);
    };
  };
  const ABc_NURBSCurve straight = ABc_NURBSCurve::fromLineSegment(QvGePoint3d(), QvGePoint3d(0, 0, 3));
  const std::unique_ptr<ABc_NURBSSurface> tube = sweepApproximation(sections(straight), straight);
  ASSERT_TRUE(tube);
  EXPECT_EQ(tube->nu(), 9);
  EXPECT_EQ(tube->nv(), 2);
  double weight = 0.0;
  EXPECT_NEAR(
      tube->pointAt(0, 1, weight).distance(QvGePoint3d(0, 0, 3) + 0.1 * QvGeVector3d(0, 0, 1).orthogonalVector()), 0.0,
      1e-12);

  // A quadratic spine turning a right angle: the middle row's weights carry cos 45°.
  const ABc_NURBSCurve bend({AUXpPoint::fromPoint(QvGePoint3d(0, 0, 0), 1.0),
                             AUXpPoint::fromPoint(QvGePoint3d(0, 0, 1), 1.0),
                             AUXpPoint::fromPoint(QvGePoint3d(1, 0, 1), 1.0)},
                            ABc_KnotVector(2, 3, {0, 0, 0, 1, 1, 1}));
  const std::unique_ptr<ABc_NURBSSurface> elbow = sweepApproximation(sections(bend), bend);
  ASSERT_TRUE(elbow);
  ASSERT_EQ(elbow->nv(), 3);
  for (std::int32_t i = 0; i < elbow->nu(); ++i) {
    double start = 0.0;
    double middle = 0.0;
    double end = 0.0;
    elbow->pointAt(i, 0, start);
    elbow->pointAt(i, 1, middle);
    elbow->pointAt(i, 2, end);
    EXPECT_NEAR(middle, 0.5 * (start + end) * std::cos(kGePi / 4), 1e-12) << i;
  }

  // No section, or a spine with a zero edge, gives no surface.
  EXPECT_FALSE(sweepApproximation([](double) { return std::unique_ptr<ABc_NURBSCurve>(); }, bend));
  const ABc_NURBSCurve stuck({AUXpPoint::fromPoint(QvGePoint3d(), 1.0), AUXpPoint::fromPoint(QvGePoint3d(), 1.0),
                              AUXpPoint::fromPoint(QvGePoint3d(1, 0, 0), 1.0)},
                             ABc_KnotVector(2, 3, {0, 0, 0, 1, 1, 1}));
  EXPECT_FALSE(sweepApproximation(sections(bend), stuck));
}
