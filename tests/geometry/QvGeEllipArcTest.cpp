#include "GeTestSupport.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeCircArc2d.h"
#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeEllipArc2d.h"
#include "geometry/QvGeEllipArc3d.h"
#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeLine3d.h"
#include "geometry/QvGeLineSeg3d.h"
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
// Ellipses in general position, some with conjugate axes.
std::vector<QvGeEllipArc3d> sampleEllipses()
{
  std::vector<QvGeEllipArc3d> arcs;
  std::mt19937 random(31);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  for (int i = 0; i < 12; ++i)
  {
    const QvGeVector3d major(value(random), value(random), value(random));
    QvGeVector3d minor = major.cross(QvGeVector3d(value(random), value(random), value(random)));
    if (i % 3 == 0)
      minor += 0.4 * major;
    const double start = 2.0 * value(random);
    const double sweep = i % 4 == 0 ? kGeTwoPi : kGePi * (1.0 + value(random));
    arcs.emplace_back(QvGePoint3d(value(random), value(random), value(random)), major, minor,
                      3.0 + value(random), 1.0 + 0.5 * value(random), start, start + sweep);
  }
  return arcs;
}
}

TEST(QvGeEllipArc3dTest, ConstructionAndAngles)
{
  QvGeCircArc3d circle;
  circle.assignArc(QvGePoint3d(), QvGeVector3d::zAxisVector, QvGeVector3d::xAxisVector, 2.0, 0.0, kGePi);
  const QvGeEllipArc3d fromCircle(circle);
  expectNear(fromCircle.majorAxis(), QvGeVector3d(2.0, 0.0, 0.0), 0.0);
  expectNear(fromCircle.minorAxis(), QvGeVector3d(0.0, 2.0, 0.0), 0.0);
  for (const double t : {0.0, 1.0, kGePi})
    expectNear(fromCircle.evaluate(t), circle.evaluate(t), 1e-15);
  EXPECT_TRUE(fromCircle.isCircle());

  const QvGeEllipArc3d tiny(QvGePoint3d(), QvGeVector3d::xAxisVector, QvGeVector3d::yAxisVector, 2.0, 1.0, 1.0,
                            0.9999995);
  EXPECT_EQ(tiny.sweep(), 0.0);
  const QvGeEllipArc3d backwards(QvGePoint3d(), QvGeVector3d::xAxisVector, QvGeVector3d::yAxisVector, 2.0, 1.0, 1.0,
                                 0.5);
  EXPECT_EQ(backwards.sweep(), -0.5);

  QvGeEllipArc3d arc;
  arc.assignAngles(0.0, -1e300);
  EXPECT_GE(arc.sweep(), 0.0);
  EXPECT_LT(arc.sweep(), kGeTwoPi);
  arc.assignAngles(2.0, 2.0 - 3.0 * kGeTwoPi - 0.5);
  EXPECT_NEAR(arc.sweep(), kGeTwoPi - 0.5, 1e-14);
  EXPECT_EQ(failureCode([] {
              QvGeEllipArc3d(QvGePoint3d(), QvGeVector3d::zeroVector, QvGeVector3d::yAxisVector, 1.0, 1.0);
            }),
            eInvalidInput);
  EXPECT_NE(std::unique_ptr<QvGeEntity3d>(arc.duplicate()), nullptr);

  // Axes taken as given, a zero one too, with the sweep unreduced and unrounded.
  QvGeEllipArc3d flat;
  flat.assignAxisVectors(QvGePoint3d(1.0, 2.0, 3.0), QvGeVector3d(2.0, 0.0, 0.0), QvGeVector3d::zeroVector, 1.0,
                         1.0 - 1e-7);
  expectNear(flat.centerPoint(), QvGePoint3d(1.0, 2.0, 3.0), 0.0);
  expectNear(flat.majorAxis(), QvGeVector3d(2.0, 0.0, 0.0), 0.0);
  expectNear(flat.minorAxis(), QvGeVector3d::zeroVector, 0.0);
  EXPECT_EQ(flat.startAngle(), 1.0);
  EXPECT_EQ(flat.sweep(), (1.0 - 1e-7) - 1.0);
  expectNear(flat.evaluate(kGeHalfPi), QvGePoint3d(1.0, 2.0, 3.0), 1e-15);
}

TEST(QvGeEllipArc3dTest, EvaluateParamAtPointAndDerivatives)
{
  for (const QvGeEllipArc3d& arc : sampleEllipses())
  {
    for (int k = 0; k < 8; ++k)
    {
      // On a full ellipse the start and the end are the same point.
      const double t = arc.startAngle() + arc.sweep() * k / 8.0;
      const double back = arc.paramAtPoint(arc.evaluate(t));
      if (arc.isClosedCurve())
        EXPECT_NEAR(std::remainder(back - t, kGeTwoPi), 0.0, 1e-9);
      else
        EXPECT_NEAR(back, t, 1e-9);
      EXPECT_TRUE(arc.containsPoint(arc.evaluate(t), QvGeTolerance(1e-10, 1e-9)));
    }
    // Derivatives against central differences.
    QvGeVector3dArray derivatives;
    const double t = arc.startAngle() + 0.3;
    arc.evaluateWithDerivatives(t, 2, derivatives);
    ASSERT_EQ(derivatives.length(), 2u);
    const double h = 1e-5;
    expectNear(derivatives[0], (arc.evaluate(t + h) - arc.evaluate(t - h)) / (2.0 * h), 1e-8);
    const QvGeVector3d second = (arc.evaluate(t + h) - arc.evaluate(t)) - (arc.evaluate(t) - arc.evaluate(t - h));
    expectNear(derivatives[1], second / (h * h), 1e-4);
    EXPECT_TRUE(arc.tangentDirectionAt(t).parallelWithin(derivatives[0], QvGeTolerance(1e-12, 1e-12)));

    QvGeEllipArc3d reversed(arc);
    reversed.reverseParameter();
    expectNear(reversed.startPointOfArc(), arc.endPointOfArc(), 1e-12);
    expectNear(reversed.endPointOfArc(), arc.startPointOfArc(), 1e-12);
  }
  const QvGeEllipArc3d arc(QvGePoint3d(1.0, 1.0, 1.0), QvGeVector3d::xAxisVector, QvGeVector3d::yAxisVector, 2.0,
                           1.0, 0.5, 2.0);
  EXPECT_EQ(arc.paramAtPoint(arc.centerPoint()), 0.5);
  EXPECT_FALSE(arc.containsPoint(arc.evaluate(3.0)));
}

TEST(QvGeEllipArc3dTest, ApplyMatrixSwapsAxesWhenTheMinorGrowsLonger)
{
  QvGeEllipArc3d ellipse;
  ellipse.applyMatrix(QvGeMatrix4x4::scalingOf(QvGeVector3d(1.0, 3.0, 1.0), QvGePoint3d()));
  expectNear(ellipse.majorAxis(), QvGeVector3d(0.0, 3.0, 0.0), 0.0);
  expectNear(ellipse.minorAxis(), QvGeVector3d(-1.0, 0.0, 0.0), 0.0);
  EXPECT_NEAR(ellipse.startAngle(), 1.5 * kGePi, 1e-15);
  EXPECT_EQ(ellipse.sweep(), kGeTwoPi);
  expectNear(ellipse.evaluate(1.5 * kGePi), QvGePoint3d(1.0, 0.0, 0.0), 1e-15);

  for (const QvGeEllipArc3d& arc : sampleEllipses())
  {
    const QvGeMatrix4x4 m = QvGeMatrix4x4::rotationOf(0.9, QvGeVector3d(1.0, 1.0, 0.0), QvGePoint3d(2.0, 0.0, 0.0)) *
                            QvGeMatrix4x4::scalingOf(QvGeVector3d(0.5, 2.0, 1.5), QvGePoint3d());
    QvGeEllipArc3d moved(arc);
    moved.applyMatrix(m);
    expectNear(moved.startPointOfArc(), multiplyMatrixPoint(m, arc.startPointOfArc()), 1e-12);
    expectNear(moved.endPointOfArc(), multiplyMatrixPoint(m, arc.endPointOfArc()), 1e-12);
  }
}

TEST(QvGeEllipArc3dTest, PrincipalAxesKeepTheEllipse)
{
  QvGeEllipArc3d conjugate(QvGePoint3d(1.0, 2.0, 0.0), QvGeVector3d(1.0, 0.0, 0.0), QvGeVector3d(1.0, 1.0, 0.0), 1.0,
                           std::sqrt(2.0), 0.3, 2.5);
  const QvGeEllipArc3d before(conjugate);
  QvGeStatus status;
  conjugate.makePrincipalAxes(geGlobalTolerance, status);
  ASSERT_EQ(status, kGeStatusOk);
  EXPECT_NEAR(conjugate.majorAxis().dot(conjugate.minorAxis()), 0.0, 1e-12);
  EXPECT_GE(conjugate.majorRadius(), conjugate.minorRadius());
  expectNear(conjugate.startPointOfArc(), before.startPointOfArc(), 1e-12);
  expectNear(conjugate.endPointOfArc(), before.endPointOfArc(), 1e-12);
  EXPECT_GT(conjugate.normalVector().z, 0.0);
  // Every new point lies on the old ellipse, and the new radii are its extremes.
  QvGeMatrix4x4 oldFrame;
  oldFrame.assignAxes(before.centerPoint(), before.majorAxis(), before.minorAxis(), QvGeVector3d::zAxisVector);
  const QvGeMatrix4x4 toOld = oldFrame.inverseCopy();
  double longest = 0.0;
  double shortest = 1e300;
  for (int k = 0; k < 3600; ++k)
  {
    const double t = k * kGePi / 1800.0;
    const QvGePoint3d local = multiplyMatrixPoint(toOld, conjugate.evaluate(t));
    EXPECT_NEAR(local.x * local.x + local.y * local.y, 1.0, 1e-12);
    const double r = before.evaluate(t).distance(before.centerPoint());
    longest = std::max(longest, r);
    shortest = std::min(shortest, r);
  }
  EXPECT_NEAR(conjugate.majorRadius(), longest, 1e-4);
  EXPECT_NEAR(conjugate.minorRadius(), shortest, 1e-4);

  QvGeEllipArc3d flat(QvGePoint3d(), QvGeVector3d(1.0, 0.0, 0.0), QvGeVector3d(1.0, 0.0, 0.0), 1.0, 2.0);
  const QvGeEllipArc3d flatBefore(flat);
  flat.makePrincipalAxes(geGlobalTolerance, status);
  EXPECT_EQ(status, kGeStatusDegenerateAxes);
  expectNear(flat.minorAxis(), flatBefore.minorAxis(), 0.0);
  EXPECT_EQ(failureCode([&] { flat.makePrincipalAxesChecked(); }), eDegenerateGeometry);
}

// Analytic extents agree with dense sampling, conjugate axes included.
TEST(QvGeEllipArc3dTest, ExtentsMatchDenseSampling)
{
  for (const QvGeEllipArc3d& arc : sampleEllipses())
  {
    QvGeExtents3d sampled;
    const int count = 20000;
    for (int k = 0; k <= count; ++k)
      sampled.addPoint(arc.evaluate(arc.startAngle() + arc.sweep() * k / count));
    QvGeExtents3d extents;
    arc.extendExtents(extents);
    const double slack = std::max(arc.majorRadius(), arc.minorRadius()) * (1.0 - std::cos(arc.sweep() / count)) + 1e-12;
    expectNear(extents.minPoint(), sampled.minPoint(), slack);
    expectNear(extents.maxPoint(), sampled.maxPoint(), slack);
  }
  QvGeExtents3d quarter;
  QvGeEllipArc3d(QvGePoint3d(), QvGeVector3d::xAxisVector, QvGeVector3d::yAxisVector, 1.0, 1.0, 0.0, kGeHalfPi)
      .extendExtents(quarter);
  expectNear(quarter.minPoint(), QvGePoint3d(0.0, 0.0, 0.0), 1e-15);
  expectNear(quarter.maxPoint(), QvGePoint3d(1.0, 1.0, 0.0), 1e-15);
  QvGeExtents3d segment;
  QvGeEllipArc3d(QvGePoint3d(), QvGeVector3d::xAxisVector, QvGeVector3d::yAxisVector, 2.0, 0.0, 0.0, 0.1)
      .extendExtents(segment);
  expectNear(segment.minPoint(), QvGePoint3d(-2.0, 0.0, 0.0), 1e-15);
  expectNear(segment.maxPoint(), QvGePoint3d(2.0, 0.0, 0.0), 1e-15);
}

TEST(QvGeEllipArc3dTest, IntersectionWithLines)
{
  const QvGeEllipArc3d circle;
  int count = 0;
  QvGePoint3d p1;
  QvGePoint3d p2;
  ASSERT_TRUE(circle.intersectWithLine(QvGeLine3d(QvGePoint3d(), QvGeVector3d::xAxisVector), count, p1, p2));
  ASSERT_EQ(count, 2);
  EXPECT_NEAR(std::fabs(p1.x), 1.0, 1e-15);
  EXPECT_NEAR(p1.x + p2.x, 0.0, 1e-15);
  ASSERT_TRUE(circle.intersectWithLine(QvGeLine3d(QvGePoint3d(1.0, 0.0, 5.0), QvGeVector3d::zAxisVector), count, p1, p2));
  EXPECT_EQ(count, 1);
  expectNear(p1, QvGePoint3d(1.0, 0.0, 0.0), 1e-15);

  // The chord through two points of a tilted ellipse finds both, and only the
  // one that lies on a partial arc.
  for (const QvGeEllipArc3d& arc : sampleEllipses())
  {
    const QvGePoint3d a = arc.evaluate(arc.startAngle() + 0.1 * arc.sweep());
    const QvGePoint3d b = arc.evaluate(arc.startAngle() + 0.7 * arc.sweep());
    const QvGeTolerance tol(1e-10, 1e-9);
    ASSERT_TRUE(arc.intersectWithLine(QvGeLineSeg3d(a, b), count, p1, p2, tol));
    ASSERT_EQ(count, 2);
    EXPECT_NEAR(std::min(p1.distance(a), p1.distance(b)), 0.0, 1e-9);
    EXPECT_NEAR(std::min(p2.distance(a), p2.distance(b)), 0.0, 1e-9);
  }

  // A line parallel to the major axis that passes outside the ellipse by less than
  // the tolerance touches it at the vertex instead of taking a root of a negative.
  const QvGeEllipArc3d ellipse(QvGePoint3d(), QvGeVector3d::xAxisVector, QvGeVector3d::yAxisVector, 3.0, 1.0);
  ASSERT_TRUE(ellipse.intersectWithLine(QvGeLine3d(QvGePoint3d(0.0, 1.0 + 5e-11, 0.0), QvGeVector3d::xAxisVector),
                                        count, p1, p2));
  EXPECT_EQ(count, 1);
  expectNear(p1, QvGePoint3d(0.0, 1.0 + 5e-11, 0.0), 1e-15);
  ASSERT_TRUE(ellipse.intersectWithLine(QvGeLine3d(QvGePoint3d(3.0 + 5e-11, 7.0, 0.0), QvGeVector3d::yAxisVector),
                                        count, p1, p2));
  EXPECT_EQ(count, 1);
  EXPECT_FALSE(ellipse.intersectWithLine(QvGeLine3d(QvGePoint3d(0.0, 1.001, 0.0), QvGeVector3d::xAxisVector), count,
                                         p1, p2));
  EXPECT_EQ(count, 0);
}

TEST(QvGeEllipArc3dTest, SolveQuadratic)
{
  double roots[2] = {0.0, 0.0};
  EXPECT_EQ(solveQuadratic(0.0, 0.0, 0.0, roots), -3);
  EXPECT_EQ(solveQuadratic(0.0, 0.0, 1.0, roots), -2);
  EXPECT_EQ(solveQuadratic(0.0, 2.0, -4.0, roots), -1);
  EXPECT_EQ(roots[0], 2.0);
  EXPECT_EQ(solveQuadratic(1.0, 0.0, 1.0, roots), 0);
  EXPECT_EQ(roots[0], 0.0);
  EXPECT_EQ(roots[1], 1.0);
  EXPECT_EQ(solveQuadratic(1.0, -2.0, 1.0, roots), 1);
  EXPECT_EQ(roots[0], 1.0);
  EXPECT_EQ(solveQuadratic(2.0, -10.0, 12.0, roots), 2);
  EXPECT_EQ(std::min(roots[0], roots[1]), 2.0);
  EXPECT_EQ(std::max(roots[0], roots[1]), 3.0);
}

TEST(QvGeEllipArc3dTest, ProjectionOntoPlanes)
{
  const QvGeEllipArc3d arc(QvGePoint3d(1.0, 2.0, 3.0), QvGeVector3d(1.0, 0.0, 1.0), QvGeVector3d(0.0, 1.0, 0.0), 2.0,
                           1.0, 0.4, 2.9);
  const std::unique_ptr<QvGeCurve3d> flat(arc.orthoProjectOntoPlane(QvGePlane::xyPlane));
  ASSERT_TRUE(flat && flat->kind() == kGeEllipArc3d);
  for (const double t : {0.4, 1.0, 2.0, 2.9})
  {
    const QvGePoint3d p = arc.evaluate(t);
    EXPECT_TRUE(flat->containsPoint(QvGePoint3d(p.x, p.y, 0.0), QvGeTolerance(1e-10, 1e-9)));
  }
  QvGePoint3d end;
  flat->getEndPoint(end);
  expectNear(end, QvGePoint3d(arc.endPointOfArc().x, arc.endPointOfArc().y, 0.0), 1e-12);

  // Seen along a direction in its own plane the circle is a segment one diameter long.
  const QvGeEllipArc3d circle;
  const std::unique_ptr<QvGeCurve3d> edge(
      circle.projectOntoPlane(QvGePlane::yzPlane, QvGeVector3d(1.0, 0.0, 0.0)));
  ASSERT_TRUE(edge && edge->kind() == kGeLineSeg3d);
  QvGePoint3d start;
  edge->getStartPoint(start);
  edge->getEndPoint(end);
  EXPECT_NEAR(start.distance(end), 2.0, 1e-12);
  EXPECT_NEAR(std::fabs(start.y), 1.0, 1e-12);

  EXPECT_EQ(failureCode([&] { circle.projectOntoPlane(QvGePlane::xyPlane, QvGeVector3d::xAxisVector); }),
            eInvalidAxis);
  ReturningErrorHook hook;
  EXPECT_EQ(circle.projectOntoPlane(QvGePlane::xyPlane, QvGeVector3d::xAxisVector), nullptr);
}

TEST(QvGeEllipArc3dTest, SamplingIsCapped)
{
  const QvGeEllipArc3d arc(QvGePoint3d(), QvGeVector3d::xAxisVector, QvGeVector3d::yAxisVector, 2.0, 1.0);
  QvGePoint3dArray points;
  QvGeDoubleArray params;
  arc.samplePointsBetween(0.0, kGeTwoPi, 0.0, points, &params);
  ASSERT_EQ(points.length(), 33u);
  for (unsigned i = 0; i < points.length(); ++i)
    expectNear(points[i], arc.evaluate(params[i]), 1e-12);
  points.clear();
  arc.samplePointsBetween(0.0, -1e250, 0.001, points, nullptr);
  EXPECT_EQ(points.length(), static_cast<unsigned>(kGeMaxArcSegments) + 1);
  EXPECT_EQ(failureCode([&] {
              QvGePoint3dArray out;
              arc.samplePointsBetween(0.0, std::numeric_limits<double>::infinity(), 0.0, out, nullptr);
            }),
            eInvalidInput);
}

TEST(QvGeEllipArc2dTest, FromCircularArcs)
{
  QvGeCircArc2d clockwise;
  clockwise.assignArc(QvGePoint2d(), 1.0, 0.0, kGeHalfPi, QvGeVector2d::xAxisVector, true);
  ASSERT_NEAR(clockwise.sweep(), -kGeHalfPi, 1e-15);
  const QvGeEllipArc2d fromClockwise(clockwise);
  EXPECT_EQ(fromClockwise.minorAxis().y, -1.0);
  for (const double t : {0.0, 0.5, kGeHalfPi})
    expectNear(fromClockwise.evaluate(t), clockwise.evaluate(t), 1e-15);

  QvGeCircArc2d turned;
  turned.assignArc(QvGePoint2d(2.0, 1.0), 3.0, 0.5, 2.0, QvGeVector2d(0.0, 1.0), false);
  const QvGeEllipArc2d fromTurned(turned);
  for (const double t : {0.0, 0.7, 1.5})
    expectNear(fromTurned.evaluate(t), turned.evaluate(t), 1e-14);
}

TEST(QvGeEllipArc2dTest, ParametersAndReversal)
{
  const QvGeEllipArc2d full(QvGePoint2d(1.0, 1.0), QvGeVector2d(1.0, 1.0), QvGeVector2d(-1.0, 1.0), 3.0, 1.0);
  EXPECT_NEAR(full.paramAtPoint(full.centerPoint() - full.minorAxis()), 1.5 * kGePi, 1e-14);

  const QvGeEllipArc2d arcs[] = {
      QvGeEllipArc2d(QvGePoint2d(1.0, 1.0), QvGeVector2d(1.0, 1.0), QvGeVector2d(-1.0, 1.0), 3.0, 1.0, 0.5, 4.0),
      QvGeEllipArc2d(QvGePoint2d(1.0, 1.0), QvGeVector2d(1.0, 1.0), QvGeVector2d(1.0, -1.0), 3.0, 1.0, 0.5, 4.0)};
  for (const QvGeEllipArc2d& arc : arcs)
  {
    for (const double t : {0.0, 1.0, 2.0, 3.4})
      EXPECT_NEAR(arc.paramAtPoint(arc.evaluate(t)), t, 1e-12);
    QvGeEllipArc2d twice(arc);
    twice.reverseParameter();
    expectNear(twice.evaluate(0.0), arc.endPoint(), 1e-14);
    expectNear(twice.evaluate(1.0), arc.evaluate(2.5), 1e-14);
    twice.reverseParameter();
    for (const double t : {0.0, 1.3, 3.5})
      expectNear(twice.evaluate(t), arc.evaluate(t), 1e-14);

    // A transformed arc runs between the transformed end points through the
    // transformed interior.
    QvGeMatrix3x3 mirror = QvGeMatrix3x3::rotationOf(0.7, QvGePoint2d(2.0, 0.0));
    mirror(0, 0) = -mirror(0, 0);
    mirror(1, 0) = -mirror(1, 0);
    QvGeEllipArc2d moved(arc);
    moved.applyMatrix(mirror);
    expectNear(moved.startPoint(), multiplyMatrixPoint2d(mirror, arc.startPoint()), 1e-12);
    expectNear(moved.endPoint(), multiplyMatrixPoint2d(mirror, arc.endPoint()), 1e-12);
    const QvGePoint2d inner = multiplyMatrixPoint2d(mirror, arc.evaluate(1.7));
    EXPECT_LE(moved.paramAtPoint(inner), std::fabs(moved.sweep()));
    expectNear(moved.evaluate(moved.paramAtPoint(inner)), inner, 1e-12);
  }
}

TEST(QvGeEllipArc2dTest, Sampling)
{
  const QvGeEllipArc2d circle(QvGePoint2d(), QvGeVector2d::xAxisVector, QvGeVector2d::yAxisVector, 1.0, 1.0);
  QvGePoint2dArray points;
  circle.samplePointsBetween(0.0, 0.0, 0.0, points, nullptr);
  EXPECT_EQ(points.length(), 250u);

  const QvGeEllipArc2d tilted(QvGePoint2d(2.0, -1.0), QvGeVector2d(1.0, 2.0), QvGeVector2d(2.0, -1.0), 4.0, 1.5, 0.3,
                              2.0);
  ASSERT_TRUE(tilted.isLeftHanded());
  points.clear();
  QvGeDoubleArray params;
  tilted.samplePointsBetween(0.0, 0.0, 0.01, points, &params);
  ASSERT_GT(points.length(), 2u);
  expectNear(points.first(), tilted.startPoint(), 1e-12);
  expectNear(points.last(), tilted.endPoint(), 1e-9);
  for (const QvGePoint2d& p : points)
    expectNear(tilted.evaluate(tilted.paramAtPoint(p)), p, 1e-9);

  // A flat ellipse samples as its segment, without not-a-numbers.
  const QvGeEllipArc2d flat(QvGePoint2d(), QvGeVector2d::xAxisVector, QvGeVector2d::yAxisVector, 2.0, 0.0);
  points.clear();
  flat.samplePointsBetween(0.0, kGePi, 0.1, points, nullptr);
  ASSERT_EQ(points.length(), 2u);
  expectNear(points[0], QvGePoint2d(2.0, 0.0), 1e-15);
  expectNear(points[1], QvGePoint2d(-2.0, 0.0), 1e-15);
}
