#include "GeTestSupport.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeCompositeCurve3d.h"
#include "geometry/QvGeLineSeg3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "runtime/QvResult.h"

#include <cmath>
#include <memory>

namespace {

// A unit segment along X, then a quarter circle of radius 1 turning up to (2, 1).
QvGeCompositeCurve3d::CurveList segmentAndQuarter()
{
  auto arc = std::make_shared<QvGeCircArc3d>();
  arc->assignArc(QvGePoint3d(1, 1, 0), QvGeVector3d::zAxisVector, QvGeVector3d(0, -1, 0), 1.0, 0.0, kGeHalfPi);
  return {std::make_shared<QvGeLineSeg3d>(QvGePoint3d(0, 0, 0), QvGePoint3d(1, 0, 0)), arc};
}

} // namespace

TEST(QvGeCompositeCurve3dTest, ArcLengthMapsOntoTheMembers)
{
  const QvGeCompositeCurve3d composite(segmentAndQuarter());
  QvGeParamRange range;
  composite.getParamRange(range);
  EXPECT_TRUE(range.isEqualTo(QvGeParamRange(0.0, 1.0 + kGeHalfPi)));

  const struct
  {
    double t;
    std::uint32_t member;
    QvGePoint3d point;
  } cases[] = {
      {0.0, 0, QvGePoint3d(0, 0, 0)},
      {0.25, 0, QvGePoint3d(0.25, 0, 0)},
      {1.0, 0, QvGePoint3d(1, 0, 0)},
      {1.0 + kGeHalfPi / 2, 1, QvGePoint3d(1 + std::sqrt(0.5), 1 - std::sqrt(0.5), 0)},
      {1.0 + kGeHalfPi, 1, QvGePoint3d(2, 1, 0)},
      {1.0 + kGeHalfPi + 5e-11, 1, QvGePoint3d(2, 1, 0)},
  };
  for (const auto& c : cases) {
    std::uint32_t member = 7;
    composite.globalToLocalParam(c.t, member);
    EXPECT_EQ(member, c.member) << c.t;
    expectNear(composite.evaluate(c.t), c.point, 1e-9);
  }
  EXPECT_NEAR(composite.lengthBetween(0.5, 2.0), 1.5, 0.0);
  EXPECT_NEAR(composite.paramAtDistance(0.5, 1.0, true), 1.5, 0.0);
  EXPECT_NEAR(composite.paramAtDistance(0.5, 1.0, false), 0.0, 0.0);
  QvGePoint3d end;
  ASSERT_TRUE(composite.getEndPoint(end));
  expectNear(end, QvGePoint3d(2, 1, 0));
  std::uint32_t member = 0;
  EXPECT_EQ(failureCode([&] { composite.globalToLocalParam(1.0 + kGeHalfPi + 1e-9, member); }), eInvalidInput);
}

TEST(QvGeCompositeCurve3dTest, AReturningErrorHookGetsTheFirstMember)
{
  const QvGeCompositeCurve3d composite(segmentAndQuarter());
  const ReturningErrorHook hook;
  std::uint32_t member = 7;
  EXPECT_EQ(composite.globalToLocalParam(10.0, member), 0.0);
  EXPECT_EQ(member, 0u);
  const QvGeCompositeCurve3d empty({});
  member = 7;
  EXPECT_EQ(empty.globalToLocalParam(0.0, member), 0.0);
  EXPECT_EQ(member, 0u);
  EXPECT_EQ(hook.codes(), (std::vector<int>{eInvalidInput, eInvalidInput}));
  QvGePoint3d start;
  EXPECT_FALSE(empty.getStartPoint(start));
}

TEST(QvGeCompositeCurve3dTest, SamplesAndTransformsTheSharedMembers)
{
  const QvGeCompositeCurve3d::CurveList members = segmentAndQuarter();
  QvGeCompositeCurve3d composite(members);

  // A stretch inside one member gives exactly that member's samples.
  QvGePoint3dArray own;
  QvGeDoubleArray ownParams;
  members[1]->samplePointsBetween(0.2, 1.2, 1e-3, own, &ownParams);
  QvGePoint3dArray points;
  QvGeDoubleArray params;
  composite.samplePointsBetween(1.2, 2.2, 1e-3, points, &params);
  ASSERT_EQ(points.length(), own.length());
  for (std::uint32_t i = 0; i < own.length(); ++i) {
    expectNear(points[i], own[i], 1e-12);
    EXPECT_NEAR(params[i], 1.0 + ownParams[i], 1e-12);
  }
  points.clear();
  composite.samplePointsBetween(2.2, 1.2, 1e-3, points, nullptr);
  EXPECT_TRUE(points.isEmpty());
  composite.samplePointsBetween(0.5, 2.0, 1e-3, points, nullptr);
  expectNear(points.first(), QvGePoint3d(0.5, 0, 0), 1e-12);
  expectNear(points.last(), composite.evaluate(2.0), 1e-12);

  composite.applyMatrix(QvGeMatrix4x4::scalingUniformOf(2.0, QvGePoint3d::originPoint));
  QvGePoint3d end;
  ASSERT_TRUE(members[1]->getEndPoint(end));
  expectNear(end, QvGePoint3d(4, 2, 0));
  QvGeParamRange range;
  composite.getParamRange(range);
  EXPECT_NEAR(range.upper, 2.0 + kGePi, 1e-12);
}
