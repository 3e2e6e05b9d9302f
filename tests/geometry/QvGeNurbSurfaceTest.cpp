#include "GeTestSupport.h"

#include "geometry/QvGeNurbCurve3d.h"
#include "geometry/QvGeNurbSurface.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace {

QvGeKnotSequence clampedKnots(int degree, int count)
{
  QvGeDoubleArray knots;
  const int spans = count - degree;
  for (int k = 0; k < count + degree + 1; ++k)
    knots.append(std::clamp(k - degree, 0, spans) / static_cast<double>(spans) * 2.0);
  return QvGeKnotSequence(knots);
}

// A wavy bicubic surface over [0, 2] × [0, 2], rational when asked.
QvGeNurbSurface wavySurface(int nu, int nv, bool rational)
{
  QvGePoint3dArray points;
  QvGeDoubleArray weights;
  for (int i = 0; i < nu; ++i)
    for (int j = 0; j < nv; ++j) {
      points.append(QvGePoint3d(i, j, std::sin(1.3 * i) * std::cos(0.7 * j) + 0.2 * i * j));
      if (rational)
        weights.append(1.0 + 0.3 * ((i + 2 * j) % 3));
    }
  QvGeNurbSurface surface;
  surface.set(3, 3, 0, 0, nu, nv, points, weights, clampedKnots(3, nu), clampedKnots(3, nv));
  return surface;
}

// A rational quadratic circle of radius 1 in v swept from z = 0 to z = 1 in u.
QvGeNurbSurface cylinderSurface()
{
  const double s = std::sqrt(0.5);
  const QvGePoint2d circle[] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
  QvGePoint3dArray points;
  QvGeDoubleArray weights;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 9; ++j) {
      points.append(QvGePoint3d(circle[j].x, circle[j].y, i));
      weights.append(j % 2 == 1 ? s : 1.0);
    }
  QvGeNurbSurface surface;
  surface.set(1, 2, 0, 0, 2, 9, points, weights, QvGeKnotSequence({0, 0, 1, 1}),
              QvGeKnotSequence({0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1}));
  return surface;
}

} // namespace

TEST(QvGeNurbSurfaceTest, ParamOfConvergesOnRandomPoints)
{
  for (const bool rational : {false, true}) {
    SCOPED_TRACE(rational);
    const QvGeNurbSurface surface = wavySurface(7, 6, rational);
    std::mt19937 random(28);
    std::uniform_real_distribution<double> parameter(0.0, 2.0);
    int failures = 0;
    for (int k = 0; k < 1000; ++k) {
      const QvGePoint3d p = surface.evaluate(QvGePoint2d(parameter(random), parameter(random)));
      failures += surface.evaluate(surface.paramAtPoint(p)).distance(p) > 1e-9;
    }
    EXPECT_EQ(failures, 0);
  }
  // A point far from every patch box has no parameters.
  const QvGeNurbSurface surface = wavySurface(5, 5, false);
  const QvGePoint2d far = surface.paramAtPoint(QvGePoint3d(50.0, 50.0, 50.0));
  EXPECT_EQ(far.x, -HUGE_VAL);
  EXPECT_EQ(far.y, -HUGE_VAL);
}

TEST(QvGeNurbSurfaceTest, NewDataDropsTheSampleCache)
{
  // The small surface's cache has 2 × 2 patch slots; the larger data needs 4 × 5.
  QvGeNurbSurface surface = wavySurface(5, 5, false);
  const QvGePoint3d onSmall = surface.evaluate(QvGePoint2d(0.3, 1.1));
  expectNear(surface.evaluate(surface.paramAtPoint(onSmall)), onSmall);
  const QvGeNurbSurface larger = wavySurface(7, 8, true);
  QvGePoint3dArray points;
  QvGeDoubleArray weights;
  QvGeKnotSequence uKnots;
  QvGeKnotSequence vKnots;
  larger.getControlPoints(points);
  larger.getWeights(weights);
  larger.getUKnots(uKnots);
  larger.getVKnots(vKnots);
  surface.set(3, 3, 0, 0, 7, 8, points, weights, uKnots, vKnots);
  for (const QvGePoint2d uv : {QvGePoint2d(1.9, 1.95), QvGePoint2d(0.1, 1.8), QvGePoint2d(1.5, 0.2)}) {
    const QvGePoint3d onLarge = larger.evaluate(uv);
    expectNear(surface.evaluate(surface.paramAtPoint(onLarge)), onLarge);
  }
}

TEST(QvGeNurbSurfaceTest, DerivativesAndNormalsMatchDifferences)
{
  QvGeNurbSurface surface = wavySurface(6, 5, true);
  const double h = 1e-5;
  for (const QvGePoint2d uv : {QvGePoint2d(0.3, 1.4), QvGePoint2d(1.2, 0.05), QvGePoint2d(1.999, 1.0)}) {
    QvGeVector3d s[3][3];
    ASSERT_TRUE(surface.derivatives(uv.x, uv.y, 2, s));
    const auto at = [&](double du, double dv) { return surface.evaluate(QvGePoint2d(uv.x + du, uv.y + dv)); };
    expectNear(QvGePoint3d::originPoint + s[0][0], at(0, 0), 1e-12);
    expectNear(s[1][0], (at(h, 0) - at(-h, 0)) / (2 * h), 1e-6);
    expectNear(s[0][1], (at(0, h) - at(0, -h)) / (2 * h), 1e-6);
    expectNear(s[2][0], (at(h, 0) - at(0, 0) - (at(0, 0) - at(-h, 0))) / (h * h), 1e-3);
    expectNear(s[1][1], ((at(h, h) - at(h, -h)) - (at(-h, h) - at(-h, -h))) / (4 * h * h), 1e-3);
    expectNear(s[0][2], (at(0, h) - at(0, 0) - (at(0, 0) - at(0, -h))) / (h * h), 1e-3);

    QvGeVector3dArray derivatives;
    derivatives.append(QvGeVector3d::xAxisVector);
    QvGeVector3d normal;
    expectNear(surface.evaluateWithNormal(uv, 1, derivatives, normal), at(0, 0), 1e-12);
    EXPECT_TRUE(derivatives.isEmpty());
    expectNear(normal, s[1][0].cross(s[0][1]).unitCopy(), 1e-12);
    surface.flipNormal();
    QvGeVector3d flipped;
    surface.evaluateWithNormal(uv, 1, derivatives, flipped);
    surface.flipNormal();
    expectNear(flipped, -normal, 0.0);
  }
  QvGeVector3d s[3][3];
  EXPECT_FALSE(surface.derivatives(0.5, 0.5, 3, s));
  EXPECT_FALSE(surface.derivatives(0.5, 0.5, 0, s));
  EXPECT_FALSE(surface.derivatives(2.5, 0.5, 1, s));
}

TEST(QvGeNurbSurfaceTest, RangeEndsClosedDirectionsAndCopies)
{
  const QvGeNurbSurface wavy = wavySurface(5, 6, false);
  QvGeParamRange u;
  QvGeParamRange v;
  wavy.getParamRanges(u, v);
  EXPECT_TRUE(u.isEqualTo(QvGeParamRange(0.0, 2.0)));
  EXPECT_TRUE(v.isEqualTo(QvGeParamRange(0.0, 2.0)));
  expectNear(wavy.evaluate(QvGePoint2d(2.0 + 5e-7, 1.0)), wavy.evaluate(QvGePoint2d(2.0, 1.0)), 0.0);
  expectNear(wavy.evaluate(QvGePoint2d(-5e-7, 1.0)), wavy.evaluate(QvGePoint2d(0.0, 1.0)), 0.0);
  expectNear(wavy.evaluate(QvGePoint2d(2.01, 1.0)), QvGePoint3d::originPoint, 0.0);
  QvGeVector3dArray derivatives;
  QvGeVector3d normal;
  expectNear(wavy.evaluateWithNormal(QvGePoint2d(1.0, -1.0), 1, derivatives, normal), QvGePoint3d::originPoint, 0.0);
  expectNear(normal, QvGeVector3d::zeroVector, 0.0);

  QvGeNurbSurface cylinder = cylinderSurface();
  EXPECT_TRUE(cylinder.wrapsAlongV());
  EXPECT_FALSE(cylinder.wrapsAlongU());
  expectNear(cylinder.evaluate(QvGePoint2d(0.5, 1.3)), cylinder.evaluate(QvGePoint2d(0.5, 0.3)), 1e-14);
  expectNear(cylinder.evaluate(QvGePoint2d(0.5, -0.7)), cylinder.evaluate(QvGePoint2d(0.5, 0.3)), 1e-14);
  expectNear(cylinder.evaluate(QvGePoint2d(0.5, 1e300)), QvGePoint3d(std::cos(0.0), 0.0, 0.5), 2.0);
  for (const double angle : {0.1, 0.9, 2.0, 4.0, 6.0}) {
    const QvGePoint3d p(std::cos(angle), std::sin(angle), 0.25);
    expectNear(cylinder.evaluate(cylinder.paramAtPoint(p)), p);
  }

  cylinder.flipNormal();
  const QvGeNurbSurface copy(cylinder);
  EXPECT_FALSE(copy.hasFlippedNormal());
  EXPECT_EQ(copy.propertiesV(), cylinder.propertiesV());
  expectNear(copy.evaluate(QvGePoint2d(0.2, 0.6)), cylinder.evaluate(QvGePoint2d(0.2, 0.6)), 0.0);
}

TEST(QvGeNurbSurfaceTest, PropertyWordsComeFromTheData)
{
  const auto grid = [](int nu, int nv, auto&& point) {
    QvGePoint3dArray points;
    for (int i = 0; i < nu; ++i)
      for (int j = 0; j < nv; ++j)
        points.append(point(i, j));
    return points;
  };
  const auto plain = [](int i, int j) { return QvGePoint3d(i, j, 0.0); };
  const auto apex = [](int i, int j) { return i == 0 ? QvGePoint3d(0.0, 0.0, 1.0) : QvGePoint3d(i, j, 0.0); };
  const auto poles = [](int i, int j) {
    return i == 0 ? QvGePoint3d(0.0, 0.0, 1.0) : i == 2 ? QvGePoint3d(0.0, 0.0, -1.0) : QvGePoint3d(1.0, j, 0.0);
  };
  const struct
  {
    const char* name;
    QvGePoint3dArray points;
    QvGeDoubleArray weights;
    std::uint32_t u;
    std::uint32_t v;
  } cases[] = {
      {"equal weights", grid(3, 3, plain), {2, 2, 2, 2, 2, 2, 2, 2, 2}, 1 | 16, 1 | 16},
      {"weights along v", grid(3, 3, plain), {1, 2, 1, 1, 2, 1, 1, 2, 1}, 1 | 16, 1 | 8 | 16},
      {"apex", grid(3, 3, apex), {}, 1 | 32, 1 | 16},
      {"poles", grid(3, 3, poles), {}, 1 | 128, 1 | 16},
  };
  for (const auto& c : cases) {
    QvGeNurbSurface surface;
    surface.set(1, 1, 0xff, 0xff, 3, 3, c.points, c.weights, QvGeKnotSequence({0, 0, 0.5, 1, 1}),
                QvGeKnotSequence({0, 0, 0.5, 1, 1}));
    EXPECT_EQ(surface.propertiesU(), c.u) << c.name;
    EXPECT_EQ(surface.propertiesV(), c.v) << c.name;
  }
  EXPECT_EQ(cylinderSurface().propertiesV(), 2u | 8u | 16u);
  EXPECT_EQ(cylinderSurface().propertiesU(), 1u | 16u);
  EXPECT_TRUE(cylinderSurface().isRationalInV());
  EXPECT_FALSE(cylinderSurface().isRationalInU());
}

TEST(QvGeNurbSurfaceTest, IsoCurvesFollowTheSurface)
{
  const QvGeNurbSurface surface = wavySurface(6, 5, true);
  for (const double fixed : {0.0, 0.7, 2.0})
    for (const double t : {0.0, 0.35, 1.6, 2.0}) {
      QvGeNurbCurve3d alongU;
      QvGeNurbCurve3d alongV;
      surface.isoCurveAtV(fixed, alongU);
      surface.isoCurveAtU(fixed, alongV);
      expectNear(alongU.evaluate(t), surface.evaluate(QvGePoint2d(t, fixed)), 1e-8);
      expectNear(alongV.evaluate(t), surface.evaluate(QvGePoint2d(fixed, t)), 1e-8);
    }
  // The middle of a bilinear patch in v is the line through the rows' midpoints.
  QvGeNurbSurface patch;
  patch.set(1, 1, 0, 0, 2, 2, {QvGePoint3d(0, 0, 0), QvGePoint3d(0, 2, 0), QvGePoint3d(4, 0, 0), QvGePoint3d(4, 2, 2)},
            QvGeDoubleArray(), QvGeKnotSequence({0, 0, 1, 1}), QvGeKnotSequence({0, 0, 1, 1}));
  QvGeNurbCurve3d middle;
  patch.isoCurveAtV(0.5, middle);
  ASSERT_EQ(middle.controlPointCount(), 2);
  expectNear(middle.controlPoint(0), QvGePoint3d(0, 1, 0), 0.0);
  expectNear(middle.controlPoint(1), QvGePoint3d(4, 1, 1), 0.0);
  EXPECT_FALSE(middle.hasWeights());
}
