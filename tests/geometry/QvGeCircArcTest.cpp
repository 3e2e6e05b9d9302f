#include "GeTestSupport.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeBoundBlock3d.h"
#include "geometry/QvGeCircArc2d.h"
#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeMatrix3x3.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePlane.h"
#include "runtime/QvResult.h"

#include <cmath>
#include <limits>
#include <memory>
#include <random>

namespace
{
const double kDegree = kGePi / 180.0;

std::vector<QvGeCircArc3d> sampleArcs()
{
  std::vector<QvGeCircArc3d> arcs;
  std::mt19937 random(2024);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  for (int i = 0; i < 12; ++i)
  {
    const QvGeVector3d normal(value(random), value(random), value(random));
    const QvGeVector3d reference = normal.orthogonalVector();
    const double start = 3.0 * value(random);
    const double sweep = i % 4 == 0 ? kGeTwoPi : kGePi * (1.0 + value(random));
    QvGeCircArc3d arc;
    arc.assignArc(QvGePoint3d(value(random), value(random), value(random)) + QvGeVector3d(5.0, 0.0, 0.0), normal,
                  reference, 0.5 + 2.0 * std::fabs(value(random)), start, start + sweep);
    arcs.push_back(arc);
  }
  QvGeCircArc3d quarter;
  quarter.assignArc(QvGePoint3d(), QvGeVector3d::zAxisVector, QvGeVector3d::xAxisVector, 1.0, 0.0, kGeHalfPi);
  arcs.push_back(quarter);
  return arcs;
}
}

TEST(QvGeCircArc3dTest, EvaluateAndParamAtPointRoundTrip)
{
  for (const QvGeCircArc3d& arc : sampleArcs())
  {
    for (int k = 0; k <= 8; ++k)
    {
      const double t = arc.startAngle() + arc.sweep() * k / 8.0;
      const QvGePoint3d p = arc.evaluate(t);
      EXPECT_NEAR(p.distance(arc.center()), arc.radius(), 1e-12);
      EXPECT_NEAR((p - arc.center()).dot(arc.normal()), 0.0, 1e-12);
      // On a full circle the start and the end are the same point.
      const double back = arc.paramAtPoint(p);
      if (!arc.isClosedCurve())
        EXPECT_NEAR(back, t, 1e-9);
      else
        EXPECT_NEAR(std::remainder(back - t, kGeTwoPi), 0.0, 1e-9);
      EXPECT_TRUE(arc.containsPoint(p, QvGeTolerance(1e-10, 1e-9)));
    }
    expectNear(arc.startPoint(), arc.evaluate(arc.startAngle()), 1e-12);
    expectNear(arc.endPoint(), arc.evaluate(arc.startAngle() + arc.sweep()), 1e-12);
  }
  QvGeCircArc3d arc;
  arc.assignArc(QvGePoint3d(), QvGeVector3d::zAxisVector, QvGeVector3d::xAxisVector, 2.0, 1.0, 2.0);
  EXPECT_EQ(arc.paramAtPoint(QvGePoint3d()), 0.0);
  const double justBelow = 1.0 - 5e-11;
  EXPECT_NEAR(arc.paramAtPoint(arc.evaluate(justBelow)), justBelow, 1e-15);
  EXPECT_NEAR(arc.paramAtPoint(arc.evaluate(1.0 - kGeTwoPi)), 1.0, 1e-15);
  EXPECT_NEAR(arc.paramAtPoint(arc.evaluate(2.0 + kGeTwoPi)), 2.0, 1e-15);
  EXPECT_FALSE(arc.containsPoint(arc.evaluate(2.5)));
  EXPECT_FALSE(arc.containsPoint(QvGePoint3d(0.0, 0.0, 1.0)));
}

TEST(QvGeCircArc3dTest, AnglesAndSetters)
{
  QvGeCircArc3d arc;
  arc.assignAngles(1.0, 1.0);
  EXPECT_EQ(arc.sweep(), 0.0);
  arc.assignAngles(6.0, 1.0);
  EXPECT_EQ(arc.sweep(), 1.0 - 6.0 + kGeTwoPi);
  arc.assignAngles(10.0, 1.0);
  EXPECT_LT(arc.sweep(), 0.0);

  arc.assignCircle(QvGePoint3d(1.0, 2.0, 3.0), QvGeVector3d(0.0, 0.0, -4.0), 2.0);
  expectNear(arc.normal(), QvGeVector3d(0.0, 0.0, -1.0), 0.0);
  expectNear(arc.refVec(), QvGeVector3d(-1.0, 0.0, 0.0), 0.0);
  EXPECT_TRUE(arc.isClosedCurve());
  EXPECT_EQ(arc.duplicate(), nullptr);
  // A failed setter leaves the arc as it was.
  EXPECT_EQ(failureCode([&] { arc.assignCircle(QvGePoint3d(), QvGeVector3d::zeroVector, 1.0); }), eInvalidInput);
  expectNear(arc.normal(), QvGeVector3d(0.0, 0.0, -1.0), 0.0);
  expectNear(arc.center(), QvGePoint3d(1.0, 2.0, 3.0), 0.0);

  QvGePlane plane;
  ASSERT_TRUE(arc.containingPlane(plane));
  EXPECT_TRUE(plane.containsPoint(arc.evaluate(0.4)));
  EXPECT_TRUE(plane.normal().parallelWithin(arc.normal()));
  EXPECT_EQ(arc.lengthBetween(0.0, kGePi), 2.0 * kGePi);
  EXPECT_EQ(arc.paramAtDistance(1.0, 2.0, false), 0.0);
}

TEST(QvGeCircArc3dTest, ThroughThreePoints)
{
  const QvGePoint3d p1(1.0, 0.0, 2.0);
  const QvGePoint3d p2(0.0, 1.0, 2.5);
  const QvGePoint3d p3(-1.0, 0.2, 2.0);
  QvGeCircArc3d arc(p1, p2, p3);
  expectNear(arc.startPoint(), p1, 1e-12);
  expectNear(arc.endPoint(), p3, 1e-12);
  EXPECT_TRUE(arc.containsPoint(p2, QvGeTolerance(1e-10, 1e-9)));
  // Counter-clockwise about the normal taken from the order of the points.
  EXPECT_GT(arc.normal().dot((p2 - p1).cross(p3 - p2)), 0.0);
  EXPECT_GT(arc.sweep(), 0.0);

  QvGeStatus status;
  QvGeCircArc3d collinear;
  collinear.assignThroughPoints(QvGePoint3d(), QvGePoint3d(1.0, 1.0, 1.0), QvGePoint3d(2.0, 2.0, 2.0), status);
  EXPECT_EQ(status, kGeStatusCollinear);
  EXPECT_EQ(failureCode([] { QvGeCircArc3d(QvGePoint3d(), QvGePoint3d(1.0, 0.0, 0.0), QvGePoint3d(2.0, 0.0, 0.0)); }),
            eInvalidInput);
}

TEST(QvGeCircArc3dTest, Transformations)
{
  QvGeCircArc3d arc;
  arc.assignArc(QvGePoint3d(1.0, 0.0, 0.0), QvGeVector3d::zAxisVector, QvGeVector3d::xAxisVector, 1.0, 0.5, 2.0);
  QvGeCircArc3d zeroSweep(arc);
  zeroSweep.assignAngles(0.7, 0.7);
  zeroSweep.moveBy(QvGeVector3d(0.0, 0.0, 1.0));
  EXPECT_EQ(zeroSweep.startAngle(), 0.0);
  EXPECT_EQ(zeroSweep.sweep(), kGeTwoPi);

  const QvGeMatrix4x4 transforms[] = {
      QvGeMatrix4x4::scalingUniformOf(2.0, QvGePoint3d(1.0, 0.0, 0.0)),
      QvGeMatrix4x4::rotationOf(1.1, QvGeVector3d(1.0, 2.0, 0.5), QvGePoint3d(0.0, 3.0, 0.0)),
      mirroringOf(QvGePlane::yzPlane),
      mirroringOf(QvGePlane(QvGePoint3d(0.0, 0.0, 1.0), QvGeVector3d(1.0, 0.0, 1.0), QvGeVector3d::yAxisVector))};
  for (const QvGeMatrix4x4& m : transforms)
  {
    QvGeCircArc3d moved(arc);
    moved.applyMatrix(m);
    for (const double t : {0.5, 1.0, 2.0})
      EXPECT_TRUE(moved.containsPoint(multiplyMatrixPoint(m, arc.evaluate(t)), QvGeTolerance(1e-10, 1e-9)));
    expectNear(moved.startPoint(), multiplyMatrixPoint(m, arc.startPoint()), 1e-12);
    expectNear(moved.endPoint(), multiplyMatrixPoint(m, arc.endPoint()), 1e-12);
    EXPECT_NEAR(moved.sweep(), 1.5, 1e-15);
  }
  QvGeCircArc3d scaled(arc);
  scaled.scaleAbout(2.0, arc.center());
  EXPECT_EQ(scaled.radius(), 2.0);
  EXPECT_NEAR(scaled.evaluate(1.2).distance(arc.center()), 2.0, 1e-15);

  QvGeCircArc3d reversed(arc);
  reversed.reverseParameter();
  expectNear(reversed.startPoint(), arc.endPoint(), 1e-15);
  expectNear(reversed.endPoint(), arc.startPoint(), 1e-15);
}

// Extents found analytically agree with dense sampling of the arc.
TEST(QvGeCircArc3dTest, ExtentsMatchDenseSampling)
{
  for (const QvGeCircArc3d& arc : sampleArcs())
  {
    QvGeExtents3d sampled;
    const int count = 20000;
    for (int k = 0; k <= count; ++k)
      sampled.addPoint(arc.evaluate(arc.startAngle() + arc.sweep() * k / count));
    QvGeExtents3d extents;
    arc.extendExtents(extents);
    // Sampling can only fall short of the true extremes, by at most the sagitta of
    // one step.
    const double slack = arc.radius() * (1.0 - std::cos(arc.sweep() / count)) + 1e-12;
    expectNear(extents.minPoint(), sampled.minPoint(), slack);
    expectNear(extents.maxPoint(), sampled.maxPoint(), slack);
    QvGeBoundBlock3d block;
    arc.boundingBlock(block);
    expectNear(block.maxPoint(), extents.maxPoint(), 0.0);
  }
  QvGeCircArc3d quarter;
  quarter.assignArc(QvGePoint3d(), QvGeVector3d::zAxisVector, QvGeVector3d::xAxisVector, 1.0, 0.0, kGeHalfPi);
  QvGeExtents3d extents;
  quarter.extendExtents(extents);
  expectNear(extents.minPoint(), QvGePoint3d(0.0, 0.0, 0.0), 1e-15);
  expectNear(extents.maxPoint(), QvGePoint3d(1.0, 1.0, 0.0), 1e-15);

  // A point-sized arc adds its centre to what was collected before.
  QvGeCircArc3d dot;
  dot.assignArc(QvGePoint3d(5.0, 5.0, 5.0), QvGeVector3d::zAxisVector, QvGeVector3d::xAxisVector, 0.0, 0.0,
                kGeHalfPi);
  dot.extendExtents(extents);
  expectNear(extents.minPoint(), QvGePoint3d(0.0, 0.0, 0.0), 1e-15);
  expectNear(extents.maxPoint(), QvGePoint3d(5.0, 5.0, 5.0), 1e-15);
}

TEST(QvGeCircArc3dTest, SamplingAndHostileAngles)
{
  const QvGeCircArc3d circle;
  QvGePoint3dArray points;
  QvGeDoubleArray params;
  circle.samplePointsBetween(0.0, kGeTwoPi, 0.0, points, &params);
  ASSERT_EQ(points.length(), 33u);
  EXPECT_EQ(params.length(), 33u);
  for (unsigned i = 0; i < points.length(); ++i)
    expectNear(points[i], circle.evaluate(params[i]), 1e-12);

  points.clear();
  circle.samplePointsBetween(0.0, 1e300, 1e-3, points, nullptr);
  EXPECT_EQ(points.length(), static_cast<unsigned>(kGeMaxArcSegments) + 1);
  EXPECT_EQ(failureCode([&] {
              QvGePoint3dArray out;
              circle.samplePointsBetween(0.0, std::numeric_limits<double>::quiet_NaN(), 0.0, out, nullptr);
            }),
            eInvalidInput);

  // Angles far beyond one turn are reduced in closed form, not by a loop of turns.
  QvGeCircArc3d far;
  far.assignArc(QvGePoint3d(), QvGeVector3d::zAxisVector, QvGeVector3d::xAxisVector, 1.0, 1e300, 1e300 + 1.0);
  const double t = far.paramAtPoint(QvGePoint3d(0.0, 1.0, 0.0));
  EXPECT_TRUE(std::isfinite(t));
  QvGeCircArc3d infinite;
  infinite.assignAngles(std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity());
  EXPECT_FALSE(infinite.containsPoint(QvGePoint3d(0.0, 1.0, 0.0)));
  far.applyMatrix(QvGeMatrix4x4::translationOf(QvGeVector3d(1.0, 0.0, 0.0)));
  EXPECT_TRUE(std::isfinite(far.startAngle()));
}

TEST(QvGeCircArc2dTest, AssignArcKeepsTheCallersAngles)
{
  QvGeCircArc2d arc;
  arc.assignArc(QvGePoint2d(), 1.0, 30.0 * kDegree, 10.0 * kDegree, QvGeVector2d::xAxisVector, true);
  EXPECT_NEAR(arc.startAngle(), -30.0 * kDegree, 1e-15);
  EXPECT_NEAR(arc.sweep(), -340.0 * kDegree, 1e-14);
  EXPECT_NEAR(arc.startAngleOfArc(), 30.0 * kDegree, 1e-15);
  EXPECT_NEAR(arc.endAngleOfArc(), 370.0 * kDegree, 1e-14);
  // Clockwise from 30° to 10°: the long way round.
  expectNear(arc.startPoint(), QvGePoint2d(std::cos(30.0 * kDegree), -std::sin(30.0 * kDegree)), 1e-15);
  expectNear(arc.evaluate(20.0 * kDegree), QvGePoint2d(std::cos(50.0 * kDegree), -std::sin(50.0 * kDegree)), 1e-15);

  arc.assignArc(QvGePoint2d(), 1.0, 0.0, -1e300, QvGeVector2d::xAxisVector, false);
  EXPECT_GE(arc.sweep(), 0.0);
  EXPECT_LE(arc.sweep(), kGeTwoPi);
  arc.assignArc(QvGePoint2d(), 1.0, 1e300, 0.0, QvGeVector2d::xAxisVector, true);
  EXPECT_LE(arc.sweep(), 0.0);
  EXPECT_GT(arc.sweep(), -kGeTwoPi);
  arc.assignArc(QvGePoint2d(), 1.0, std::numeric_limits<double>::infinity(), 0.0, QvGeVector2d::xAxisVector, false);
}

// Bulge arcs as the DXF format defines them: bulge = tan(sweep / 4), positive
// counter-clockwise from the first vertex to the second, 1 for a half circle, and
// the arc's height above its chord is bulge × chord / 2.
TEST(QvGeCircArc2dTest, BulgeArcsFollowTheDxfDefinition)
{
  QvGeCircArc2d half;
  half.assignByBulge(QvGePoint2d(1.0, 0.0), QvGePoint2d(-1.0, 0.0), 1.0, false);
  expectNear(half.center(), QvGePoint2d(0.0, 0.0), 1e-15);
  EXPECT_NEAR(half.radius(), 1.0, 1e-15);
  EXPECT_NEAR(half.sweep(), kGePi, 1e-15);
  expectNear(half.evaluate(kGeHalfPi), QvGePoint2d(0.0, 1.0), 1e-15);

  QvGeCircArc2d quarter;
  quarter.assignByBulge(QvGePoint2d(1.0, 0.0), QvGePoint2d(0.0, 1.0), std::tan(kGePi / 8.0), false);
  expectNear(quarter.center(), QvGePoint2d(0.0, 0.0), 1e-15);
  EXPECT_NEAR(quarter.radius(), 1.0, 1e-15);

  std::mt19937 random(99);
  std::uniform_real_distribution<double> value(-5.0, 5.0);
  for (int i = 0; i < 20; ++i)
  {
    const QvGePoint2d p1(value(random), value(random));
    const QvGePoint2d p2(value(random), value(random));
    const double bulge = value(random) / 2.0;
    QvGeCircArc2d arc;
    arc.assignByBulge(p1, p2, bulge, false);
    expectNear(arc.startPoint(), p1, 1e-9);
    expectNear(arc.endPoint(), p2, 1e-9);
    EXPECT_NEAR(arc.sweep(), 4.0 * std::atan(bulge), 1e-12);
    const QvGeVector2d chord = p2 - p1;
    const QvGePoint2d middle = arc.evaluate(std::fabs(arc.sweep()) / 2.0);
    const QvGeVector2d offset = middle - (p1 + chord / 2.0);
    EXPECT_NEAR(offset.norm(), std::fabs(bulge) * chord.norm() / 2.0, 1e-9);
    // Counter-clockwise travel keeps the bulge on the right of the chord.
    EXPECT_EQ(chord.cross(offset) < 0.0, bulge > 0.0);

    QvGeCircArc2d byHeight;
    byHeight.assignByBulge(p1, p2, bulge * chord.norm() / 2.0, true);
    expectNear(byHeight.center(), arc.center(), 1e-9);
  }
  EXPECT_EQ(failureCode([] { QvGeCircArc2d().assignByBulge(QvGePoint2d(), QvGePoint2d(), 1.0, false); }),
            eInvalidInput);
  EXPECT_EQ(failureCode([] { QvGeCircArc2d().assignByBulge(QvGePoint2d(), QvGePoint2d(1.0, 0.0), 1e-11, false); }),
            eInvalidInput);
}

TEST(QvGeCircArc2dTest, ThreePointsContainmentAndParameters)
{
  QvGeCircArc2d arc;
  QvGeStatus status;
  arc.assignThroughPoints(QvGePoint2d(0.0, 0.0), QvGePoint2d(1.0, 1.0), QvGePoint2d(2.0, 0.0), status);
  ASSERT_EQ(status, kGeStatusOk);
  EXPECT_NEAR(arc.sweep(), -kGePi, 1e-15);
  expectNear(arc.evaluate(kGeHalfPi), QvGePoint2d(1.0, 1.0), 1e-15);
  arc.assignThroughPoints(QvGePoint2d(0.0, 0.0), QvGePoint2d(1.0, 1.0), QvGePoint2d(2.0, 2.0), status);
  EXPECT_EQ(status, kGeStatusCollinear);

  const QvGePoint2d points[] = {{3.0, 1.0}, {1.0, 2.5}, {-1.0, 0.5}};
  for (const bool reversed : {false, true})
  {
    QvGeCircArc2d through;
    through.assignThroughPoints(points[reversed ? 2 : 0], points[1], points[reversed ? 0 : 2], status);
    ASSERT_EQ(status, kGeStatusOk);
    EXPECT_EQ(through.sweep() > 0.0, !reversed);
    EXPECT_TRUE(through.containsPoint(points[1]));
    expectNear(through.evaluate(through.paramAtPoint(points[1])), points[1], 1e-12);
    expectNear(through.endPoint(), points[reversed ? 0 : 2], 1e-12);
  }

  QvGeCircArc2d threeQuarters;
  threeQuarters.assignArc(QvGePoint2d(), 2.0, 0.0, 270.0 * kDegree, QvGeVector2d::xAxisVector, false);
  const QvGePoint2d at225(2.0 * std::cos(225.0 * kDegree), 2.0 * std::sin(225.0 * kDegree));
  EXPECT_TRUE(threeQuarters.containsPoint(at225));
  EXPECT_NEAR(threeQuarters.paramAtPoint(at225), 225.0 * kDegree, 1e-14);
  EXPECT_FALSE(threeQuarters.containsPoint(QvGePoint2d(std::sqrt(2.0), -std::sqrt(2.0))));
  EXPECT_FALSE(threeQuarters.containsPoint(QvGePoint2d(1.0, 1.0)));
  EXPECT_EQ(failureCode([&] { threeQuarters.paramAtPoint(QvGePoint2d()); }), eInvalidInput);
}

TEST(QvGeCircArc2dTest, SamplingAreaAndMirroring)
{
  const QvGeCircArc2d circle;
  QvGePoint2dArray points;
  QvGeDoubleArray params;
  circle.samplePointsBetween(0.0, 0.0, 0.0, points, &params);
  EXPECT_EQ(points.length(), 33u);
  points.clear();
  circle.samplePointsBetween(0.0, 0.0, 1e-7, points, nullptr);
  EXPECT_EQ(points.length(), 1001u);
  expectNear(points[1000], QvGePoint2d(1.0, 0.0), 1e-12);
  points.clear();
  circle.samplePointsBetween(0.0, 0.0, 0.01, points, nullptr);
  const double sagitta = 1.0 - std::cos(kGePi / (points.length() - 1));
  EXPECT_LE(sagitta, 0.01);

  double area = 0.0;
  QvGeCircArc2d big;
  big.assignArc(QvGePoint2d(3.0, 4.0), 2.0, 0.0, kGeTwoPi, QvGeVector2d::xAxisVector, false);
  ASSERT_TRUE(big.areaBetween(0.0, kGeTwoPi, area));
  EXPECT_NEAR(area, 4.0 * kGePi, 1e-14);
  ASSERT_TRUE(big.areaBetween(0.0, kGePi, area));
  EXPECT_NEAR(area, 2.0 * kGePi, 1e-14);

  QvGeCircArc2d arc;
  arc.assignArc(QvGePoint2d(1.0, 1.0), 2.0, 0.2, 1.4, QvGeVector2d(1.0, 1.0), false);
  QvGeMatrix3x3 mirror;
  mirror(0, 0) = -1.0;
  QvGeCircArc2d mirrored(arc);
  mirrored.applyMatrix(mirror);
  for (const double t : {0.0, 0.5, 1.2})
    expectNear(mirrored.evaluate(t), multiplyMatrixPoint2d(mirror, arc.evaluate(t)), 1e-14);
  QvGeCircArc2d reversed(arc);
  reversed.reverseParameter();
  expectNear(reversed.startPoint(), arc.endPoint(), 1e-14);
  expectNear(reversed.evaluate(0.2), arc.evaluate(1.0), 1e-14);
  const std::unique_ptr<QvGeEntity2d> copy(arc.duplicate());
  ASSERT_TRUE(copy && copy->kind() == kGeCircArc2d);
}
