#include "GeTestSupport.h"
#include "NurbTestSupport.h"

#include "geometry/QvGeLine2d.h"
#include "geometry/QvGeLineSeg2d.h"
#include "geometry/QvGeMatrix3x3.h"
#include "geometry/QvGeNurbCurve2d.h"
#include "geometry/QvGeNurbCurve3d.h"
#include "runtime/QvResult.h"

#include <cmath>
#include <random>

namespace
{
const std::vector<double> kKnots = {0, 0, 0, 1, 2, 2, 2};
const std::vector<QvGePoint2d> kPoints = {{0, 0}, {1, 2}, {3, 2}, {4, 0}};
const std::vector<double> kWeights = {1.0, 0.5, 2.0, 1.0};

QvGeNurbCurve2d arch(const std::vector<double>& weights = {})
{
  return QvGeNurbCurve2d(2, QvGeKnotSequence(toArray(kKnots)), toArray(kPoints), toArray(weights));
}
}

TEST(QvGeNurbCurve2dTest, KindsEvaluationAndValidation)
{
  const QvGeNurbCurve2d curve = arch(kWeights);
  EXPECT_EQ(curve.kind(), kGeNurbCurve2d);
  for (QvGeKind kind : {kGeNurbCurve2d, kGeSplineEnt2d, kGeCurve2d, kGeEntity2d})
    EXPECT_TRUE(curve.matchesKind(kind));
  for (double u : {0.0, 0.4, 1.0, 1.6, 1.99})
    expectNear(curve.evaluate(u), referencePoint(2, kKnots, kPoints, kWeights, u), 1e-13);
  EXPECT_EQ(failureCode([&] { curve.controlPoint(4); }), eInvalidIndex);
  EXPECT_EQ(failureCode([] {
              QvGeNurbCurve2d(2, QvGeKnotSequence(toArray<double>({0, 0, 1, 1})), toArray(kPoints), QvGeDoubleArray());
            }),
            eInvalidInput);

  // Reversal keeps the shape over negated parameters; the span cache of the point
  // inversion goes with it.
  QvGeNurbCurve2d reversed(curve);
  EXPECT_NEAR(reversed.paramAtPoint(curve.evaluate(0.7)), 0.7, 1e-9);
  reversed.reverseParameter();
  EXPECT_NEAR(reversed.paramAtPoint(curve.evaluate(0.7)), -0.7, 1e-9);
  std::mt19937 random(5);
  std::uniform_real_distribution<double> parameter(0.001, 1.999);
  for (int i = 0; i < 20; ++i)
  {
    const double u = parameter(random);
    EXPECT_NEAR(curve.paramAtPoint(curve.evaluate(u)), u, 1e-9);
  }
  EXPECT_EQ(curve.paramAtPoint(kPoints.front()), 0.0);
}

TEST(QvGeNurbCurve2dTest, MatricesScaleTheKnots)
{
  QvGeNurbCurve2d line(1, QvGeKnotSequence(toArray<double>({0, 0, 1, 1})), toArray<QvGePoint2d>({{1, 1}, {3, 2}}),
                       QvGeDoubleArray());
  ASSERT_TRUE(line.setParamRange(QvGeParamRange(0.25, 0.75)));
  const QvGePoint2d quarter = line.evaluate(0.25);
  line.scaleAbout(2.0, QvGePoint2d(1, 0));
  EXPECT_EQ(line.knotSequence()[2], 2.0);
  EXPECT_EQ(line.knotSequence()[3], 2.0);
  // The range follows the knots and still starts at the same point, scaled.
  EXPECT_EQ(line.startParameter(), 0.5);
  expectNear(line.evaluate(line.startParameter()), QvGePoint2d(2 * quarter.x - 1, 2 * quarter.y), 1e-14);
  QvGePoint2d end;
  ASSERT_TRUE(line.getEndPoint(end));

  QvGeMatrix3x3 mirror;
  mirror(0, 0) = -1.0;
  QvGeNurbCurve2d mirrored = arch();
  mirrored.applyMatrix(mirror);
  EXPECT_EQ(mirrored.knotSequence()[3], 1.0);
  expectNear(mirrored.controlPoint(1), QvGePoint2d(-1, 2), 0.0);
}

TEST(QvGeNurbCurve2dTest, SamplingWorksToAQuarterOfTheTolerance)
{
  const QvGeNurbCurve2d curve = arch(kWeights);
  QvGePoint3dArray lifted;
  for (const QvGePoint2d& p : kPoints)
    lifted.append(QvGePoint3d(p.x, p.y, 0.0));
  const QvGeNurbCurve3d spatial(2, QvGeKnotSequence(toArray(kKnots)), lifted, toArray(kWeights));
  QvGePoint2dArray flat;
  QvGeDoubleArray flatParams;
  QvGePoint3dArray deep;
  QvGeDoubleArray deepParams;
  curve.samplePointsBetween(0.0, 2.0, 0.4, flat, &flatParams);
  spatial.samplePointsBetween(0.0, 2.0, 0.1, deep, &deepParams);
  ASSERT_EQ(flat.length(), deep.length());
  EXPECT_GT(flat.length(), 4u);
  for (std::uint32_t i = 0; i < flat.length(); ++i)
    EXPECT_EQ(flatParams[i], deepParams[i]);

  // Tolerance 0: the control box's larger side over 500, 2 for a box of 1000 × 10.
  const QvGeNurbCurve2d wide(2, QvGeKnotSequence(toArray(kKnots)),
                             toArray<QvGePoint2d>({{0, 0}, {300, 10}, {700, 10}, {1000, 0}}), QvGeDoubleArray());
  QvGePoint2dArray byDefault;
  QvGePoint2dArray explicitly;
  wide.samplePointsBetween(0.0, 2.0, 0.0, byDefault, nullptr);
  wide.samplePointsBetween(0.0, 2.0, 8.0, explicitly, nullptr);
  EXPECT_EQ(byDefault.length(), explicitly.length());

  // A curve whose control points all coincide has a zero default; it still ends.
  const QvGeNurbCurve2d point(2, QvGeKnotSequence(toArray(kKnots)),
                              toArray<QvGePoint2d>({{5, 5}, {5, 5}, {5, 5}, {5, 5}}), QvGeDoubleArray());
  QvGePoint2dArray samples;
  point.samplePointsBetween(0.0, 2.0, 0.0, samples, nullptr);
  EXPECT_EQ(samples.length(), 3u);
}

TEST(QvGeNurbCurve2dTest, LinesAndIntersections)
{
  const QvGeNurbCurve2d straight(2, QvGeKnotSequence(toArray<double>({0, 0, 0, 1, 1, 1})),
                                 toArray<QvGePoint2d>({{0, 0}, {1, 1}, {3, 3}}), QvGeDoubleArray());
  QvGeLine2d line;
  ASSERT_TRUE(straight.getLine(line));
  EXPECT_TRUE(line.containsPoint(QvGePoint2d(7, 7)));
  const QvGeNurbCurve2d bent(2, QvGeKnotSequence(toArray<double>({0, 0, 0, 1, 1, 1})),
                             toArray<QvGePoint2d>({{0, 0}, {1, 1.01}, {3, 3}}), QvGeDoubleArray());
  EXPECT_FALSE(bent.getLine(line));

  QvGePoint2dArray points;
  QvGeDoubleArray params;
  EXPECT_TRUE(straight.intersectWithLine(QvGeLineSeg2d(QvGePoint2d(0, 2), QvGePoint2d(2, 0)), points,
                                         geGlobalTolerance, &params));
  ASSERT_EQ(points.length(), 1u);
  expectNear(points[0], QvGePoint2d(1, 1), 1e-12);
  expectNear(straight.evaluate(params[0]), QvGePoint2d(1, 1), 1e-9);

  // The arch crosses the line y = 1 twice: the search finds both crossings within
  // its tolerance, and ends for a zero tolerance too.
  const QvGeNurbCurve2d curve = arch();
  for (double tolerance : {1e-6, 0.0})
  {
    QvGePoint2dArray found;
    QvGeDoubleArray foundParams;
    EXPECT_TRUE(curve.intersectWithLine(QvGeLine2d(QvGePoint2d(0, 1), QvGePoint2d(1, 1)), found,
                                        QvGeTolerance(1e-10, tolerance), &foundParams));
    ASSERT_EQ(found.length(), 2u);
    EXPECT_LT(found[0].x, 2.0);
    EXPECT_GT(found[1].x, 2.0);
    for (std::uint32_t i = 0; i < 2; ++i)
    {
      EXPECT_NEAR(found[i].y, 1.0, std::max(tolerance, 1e-8));
      expectNear(curve.evaluate(foundParams[i]), found[i], 0.0);
    }
  }
}
