#include "GeTestSupport.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeCone.h"
#include "geometry/QvGeCylinder.h"
#include "geometry/QvGeTorus.h"

#include <cmath>
#include <functional>
#include <memory>
#include <random>

namespace {

const QvGePoint3d kOrigin(1.0, -2.0, 0.5);
const QvGeVector3d kAxis(0.2, 0.3, 1.0);
const QvGeVector3d kReference(1.0, -0.5, 0.1);

QvGeParamRange heights(double lower, double upper)
{
  return QvGeParamRange(lower, upper);
}

struct SurfaceCase
{
  const char* name;
  std::function<QvGeSurface*()> make;
};

const SurfaceCase kSurfaces[] = {
    {"cylinder", [] { return new QvGeCylinder(2.0, kOrigin, kAxis, kReference, heights(-1.0, 3.0), 0.0, kGeTwoPi); }},
    {"cone", [] { return new QvGeCone(0.8, 0.6, kOrigin, 1.5, kAxis, kReference, QvGeParamRange(), 0.0, kGeTwoPi); }},
    {"elliptical cylinder",
     [] { return new QvGeEllipCylinder(0.5, 2.0, kOrigin, kAxis, kReference, heights(-2.0, 2.0), -kGePi, kGePi); }},
    {"elliptical cone",
     [] { return new QvGeEllipCone(0.8, 0.6, kOrigin, 1.0, 2.5, kAxis, kReference, QvGeParamRange(), 0.0, kGeTwoPi); }},
    {"torus", [] { return new QvGeTorus(kOrigin, kAxis, kReference, 3.0, 1.0); }},
    {"spindle torus", [] { return new QvGeTorus(kOrigin, kAxis, kReference, 1.0, 2.0, -2.0, 2.0); }},
};

// Central differences of the surface's points.
QvGeVector3d partial(const QvGeSurface& s, const QvGePoint2d& uv, bool alongU)
{
  const double h = 1e-6;
  const QvGePoint2d step(alongU ? h : 0.0, alongU ? 0.0 : h);
  return (s.evaluate(QvGePoint2d(uv.x + step.x, uv.y + step.y)) -
          s.evaluate(QvGePoint2d(uv.x - step.x, uv.y - step.y))) /
         (2.0 * h);
}

} // namespace

TEST(QvGeAnalyticSurfaceTest, ParametersOfRandomPointsInvertEvaluation)
{
  std::mt19937 random(80);
  for (const SurfaceCase& c : kSurfaces) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<QvGeSurface> surface(c.make());
    QvGeParamRange uRange;
    QvGeParamRange vRange;
    surface->getParamRanges(uRange, vRange);
    ASSERT_TRUE(uRange.isBounded());
    std::uniform_real_distribution<double> uDist(uRange.lower, uRange.upper);
    std::uniform_real_distribution<double> vDist(vRange.lower, vRange.upper);
    int failures = 0;
    for (int k = 0; k < 1000; ++k) {
      const QvGePoint2d uv(uDist(random), vDist(random));
      const QvGePoint3d p = surface->evaluate(uv);
      const QvGePoint2d back = surface->paramAtPoint(p);
      failures += surface->evaluate(back).distance(p) > 1e-9;
      EXPECT_GT(back.y, -kGePi - 1e-12);
    }
    EXPECT_EQ(failures, 0);
  }
}

TEST(QvGeAnalyticSurfaceTest, NormalsAreUnitAndAcrossTheSurface)
{
  for (const SurfaceCase& c : kSurfaces) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<QvGeSurface> surface(c.make());
    // The elliptical ones take the normal in the plane through the axis.
    if (surface->kind() == kGeEllipCone || surface->kind() == kGeEllipCylinder)
      continue;
    for (const QvGePoint2d uv : {QvGePoint2d(-0.3, 0.7), QvGePoint2d(0.25, 2.5), QvGePoint2d(-0.1, -1.0)}) {
      QvGeVector3dArray derivatives;
      derivatives.append(QvGeVector3d::xAxisVector);
      QvGeVector3d normal;
      const QvGePoint3d p = surface->evaluateWithNormal(uv, 2, derivatives, normal);
      expectNear(p, surface->evaluate(uv), 0.0);
      EXPECT_TRUE(derivatives.isEmpty());
      EXPECT_NEAR(normal.norm(), 1.0, 1e-12);
      EXPECT_NEAR(normal.dot(partial(*surface, uv, true).unitCopy()), 0.0, 1e-6);
      EXPECT_NEAR(normal.dot(partial(*surface, uv, false).unitCopy()), 0.0, 1e-6);
    }
  }
}

TEST(QvGeAnalyticSurfaceTest, CylinderScalesHeightAndTurnsItsNormal)
{
  QvGeCylinder cylinder(2.0, QvGePoint3d(), QvGeVector3d::zAxisVector, QvGeVector3d::xAxisVector, heights(0.0, 2.0),
                        0.0, kGeTwoPi);
  expectNear(cylinder.evaluate(QvGePoint2d(1.0, 0.0)), QvGePoint3d(2.0, 0.0, 2.0), 1e-15);
  QvGeParamRange u;
  QvGeParamRange v;
  cylinder.getParamRanges(u, v);
  EXPECT_TRUE(u.isEqualTo(QvGeParamRange(0.0, 1.0)));
  EXPECT_TRUE(v.isEqualTo(QvGeParamRange(0.0, kGeTwoPi)));
  EXPECT_TRUE(cylinder.wrapsAlongV());

  // The elliptical cylinder's normal is the direction away from its axis.
  QvGeEllipCylinder elliptical(1.0, 3.0, QvGePoint3d(), QvGeVector3d::zAxisVector, QvGeVector3d::xAxisVector,
                               heights(0.0, 1.0), 0.0, kGeTwoPi);
  QvGeVector3dArray unused;
  QvGeVector3d radial;
  expectNear(elliptical.evaluateWithNormal(QvGePoint2d(0.5, kGePi / 4), 0, unused, radial),
             QvGePoint3d(3.0 * std::sqrt(0.5), std::sqrt(0.5), 0.5));
  expectNear(radial, QvGeVector3d(3.0, 1.0, 0.0).unitCopy());
  elliptical.setOuterNormal(false);
  elliptical.evaluateWithNormal(QvGePoint2d(0.5, kGePi / 4), 0, unused, radial);
  expectNear(radial, QvGeVector3d(-3.0, -1.0, 0.0).unitCopy());

  QvGeVector3dArray none;
  QvGeVector3d normal;
  cylinder.setOuterNormal(false);
  EXPECT_EQ(cylinder.radius(), 2.0);
  expectNear(cylinder.evaluateWithNormal(QvGePoint2d(0.5, kGeHalfPi), 0, none, normal), QvGePoint3d(0.0, 2.0, 1.0));
  expectNear(normal, QvGeVector3d(0.0, -1.0, 0.0));
  QvGePoint3d foot;
  ASSERT_TRUE(cylinder.footOfPoint(QvGePoint3d(0.0, 5.0, 1.0), foot));
  expectNear(foot, QvGePoint3d(0.0, 2.0, 1.0));
  EXPECT_FALSE(cylinder.footOfPoint(QvGePoint3d(0.0, 0.0, 1.0), foot));
  EXPECT_FALSE(cylinder.footOfPoint(QvGePoint3d(3.0, 0.0, 2.5), foot));
  cylinder.flipNormal();
  cylinder.evaluateWithNormal(QvGePoint2d(0.5, kGeHalfPi), 0, none, normal);
  expectNear(normal, QvGeVector3d(0.0, 1.0, 0.0));

  // A copy keeps the reversed normal; a torus's copy does not.
  const std::unique_ptr<QvGeEntity3d> copy(cylinder.duplicate());
  EXPECT_TRUE(static_cast<QvGeSurface&>(*copy).hasFlippedNormal());
  QvGeTorus torus(QvGePoint3d(), QvGeVector3d::zAxisVector, QvGeVector3d::xAxisVector, 3.0, 1.0);
  torus.flipNormal();
  const std::unique_ptr<QvGeEntity3d> torusCopy(torus.duplicate());
  EXPECT_FALSE(static_cast<QvGeSurface&>(*torusCopy).hasFlippedNormal());

  cylinder.setAngles(kGePi, -kGePi);
  EXPECT_EQ(cylinder.startAngle(), -kGePi);
  EXPECT_EQ(cylinder.endAngle(), kGePi);
}

TEST(QvGeAnalyticSurfaceTest, ConeClipsItsHeightToTheApex)
{
  const QvGeCone cone(0.8, 0.6, QvGePoint3d(), 1.0, QvGeVector3d::zAxisVector, QvGeVector3d::xAxisVector,
                      QvGeParamRange(), 0.0, kGeTwoPi);
  EXPECT_TRUE(cone.heightRange().isEqualTo(QvGeParamRange(-4.0 / 3.0, 0.0)));
  QvGeParamRange u;
  QvGeParamRange v;
  cone.getParamRanges(u, v);
  EXPECT_TRUE(u.isEqualTo(QvGeParamRange(-5.0 / 3.0, 0.0)));
  const QvGePoint2d apexParams(-1.0 / 0.6, 0.3);
  expectNear(cone.evaluate(apexParams), QvGePoint3d(0.0, 0.0, -4.0 / 3.0), 1e-15);
  QvGeVector3dArray none;
  QvGeVector3d normal;
  cone.evaluateWithNormal(apexParams, 0, none, normal);
  expectNear(normal, QvGeVector3d::zAxisVector, 0.0);
  EXPECT_EQ(cone.paramAtPoint(QvGePoint3d(0.0, 0.0, -4.0 / 3.0)).y, 0.0);
  EXPECT_NEAR(cone.halfAngle(), std::asin(0.6), 1e-15);

  // Bounded ranges are cut at the apex; one bounded on one side changes nothing.
  QvGeCone clipped = cone;
  clipped.setHeight(QvGeParamRange(1.0, -3.0));
  EXPECT_TRUE(clipped.heightRange().isEqualTo(QvGeParamRange(-4.0 / 3.0, 1.0)));
  QvGeParamRange below;
  below.upper = 5.0;
  below.boundedAbove = true;
  clipped.setHeight(below);
  EXPECT_TRUE(clipped.heightRange().isEqualTo(QvGeParamRange(-4.0 / 3.0, 1.0)));

  // The foot of a point lies on the generator through its side.
  QvGePoint3d foot;
  ASSERT_TRUE(cone.footOfPoint(QvGePoint3d(3.0, 0.0, 0.0), foot));
  const QvGePoint2d footParams = cone.paramAtPoint(foot);
  expectNear(cone.evaluate(footParams), foot);
  EXPECT_NEAR((QvGePoint3d(3.0, 0.0, 0.0) - foot).dot(QvGeVector3d(0.6, 0.0, 0.8)), 0.0, 1e-12);
}

TEST(QvGeAnalyticSurfaceTest, ConePointsAreTheirOwnFeetWhicheverSideTheApexLies)
{
  // A negative sine or cosine puts the apex above the base along the axis.
  const struct
  {
    double cosine, sine;
  } cases[] = {{0.8, 0.6}, {0.8, -0.6}, {-0.8, 0.6}, {-0.8, -0.6}};
  for (const auto& c : cases) {
    const QvGeCone cone(c.cosine, c.sine, QvGePoint3d(1.0, 2.0, 3.0), 2.0, QvGeVector3d::zAxisVector,
                        QvGeVector3d::xAxisVector, QvGeParamRange(), 0.0, kGeTwoPi);
    const QvGePoint3d apex = cone.apex();
    for (double angle : {0.3, 2.0, 4.5}) {
      const QvGePoint3d onBase = QvGePoint3d(1.0, 2.0, 3.0) + QvGeVector3d(std::cos(angle), std::sin(angle), 0.0) * 2.0;
      const QvGePoint3d halfway = onBase + (apex - onBase) * 0.5;
      for (const QvGePoint3d& point : {onBase, halfway}) {
        QvGePoint3d foot;
        ASSERT_TRUE(cone.footOfPoint(point, foot)) << c.cosine << " " << c.sine << " " << angle;
        EXPECT_LT(foot.distance(point), 1e-12) << c.cosine << " " << c.sine << " " << angle;
      }
    }
  }
}

TEST(QvGeAnalyticSurfaceTest, TorusShapes)
{
  const struct
  {
    double major;
    double minor;
    bool outerSpindle;
    bool innerSpindle;
    bool ring;
    bool touching;
  } cases[] = {
      {1.0, 2.0, true, false, false, false},
      {-1.0, 2.0, false, true, false, false},
      {2.0, 2.0, false, false, false, true},
      {3.0, 1.0, false, false, true, false},
  };
  for (const auto& c : cases) {
    const QvGeTorus torus(QvGePoint3d(), QvGeVector3d::zAxisVector, QvGeVector3d::xAxisVector, c.major, c.minor);
    EXPECT_EQ(torus.isOuterSpindle(), c.outerSpindle) << c.major << " " << c.minor;
    EXPECT_EQ(torus.isInnerSpindle(), c.innerSpindle) << c.major << " " << c.minor;
    EXPECT_EQ(torus.isRingShaped(), c.ring) << c.major << " " << c.minor;
    EXPECT_EQ(torus.isTubeTouchingAxis(), c.touching) << c.major << " " << c.minor;
  }
  QvGeTorus torus(QvGePoint3d(), QvGeVector3d::zAxisVector, QvGeVector3d::xAxisVector, 3.0, 1.0);
  expectNear(torus.evaluate(QvGePoint2d(kGeHalfPi, 0.0)), QvGePoint3d(3.0, 0.0, 1.0), 1e-15);
  EXPECT_TRUE(torus.wrapsAlongU());
  torus.setVAngles(1.0, 0.5);
  double start = 0.0;
  double end = 0.0;
  torus.getVAngles(start, end);
  EXPECT_NEAR(end - start, kGeTwoPi - 0.5, 1e-15);
  EXPECT_FALSE(torus.wrapsAlongV());
}

// The closed tests of a torus take the vector bound of the tolerance they are given: a
// turn short by 1e-6 wraps within 1e-5, not within the global tolerance.
TEST(QvGeAnalyticSurfaceTest, TorusClosedTestsTakeTheGivenTolerance)
{
  const double shortTurn = kGeTwoPi - 1e-6;
  const QvGeTorus torus(QvGePoint3d(), QvGeVector3d::zAxisVector, QvGeVector3d::xAxisVector, 3.0, 1.0, -kGePi,
                        -kGePi + shortTurn, 0.0, shortTurn);
  const QvGeTolerance loose(1e-5, 1e-5);
  EXPECT_FALSE(torus.wrapsAlongU());
  EXPECT_FALSE(torus.wrapsAlongV());
  EXPECT_TRUE(torus.wrapsAlongU(loose));
  EXPECT_TRUE(torus.wrapsAlongV(loose));
  const QvGeSurface& surface = torus;
  EXPECT_TRUE(surface.wrapsAlongU(loose));
  EXPECT_TRUE(surface.wrapsAlongV(loose));
}
