#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "runtime/QvError.h"
#include "runtime/QvRuntimeFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

// The view's camera, the matrices from world to device pixels and the camera moves,
// checked against values worked out by hand.

namespace {

constexpr double kEps = 1e-9;
constexpr double kQuarterTurn = std::numbers::pi / 2;

QvGePoint3d through(const QvGeMatrix4x4& matrix, const QvGePoint3d& point)
{
  QvGePoint3d result = point;
  return result.applyMatrix(matrix);
}

void expectPoint(const QvGePoint3d& actual, double x, double y, double z)
{
  EXPECT_NEAR(actual.x, x, kEps);
  EXPECT_NEAR(actual.y, y, kEps);
  EXPECT_NEAR(actual.z, z, kEps);
}

void expectVector(const QvGeVector3d& actual, double x, double y, double z)
{
  EXPECT_NEAR(actual.x, x, kEps);
  EXPECT_NEAR(actual.y, y, kEps);
  EXPECT_NEAR(actual.z, z, kEps);
}

bool allFinite(const QvGeMatrix4x4& matrix)
{
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      if (!std::isfinite(matrix(row, column)))
        return false;
  return true;
}

class CameraTest : public RuntimeTest
{
protected:
  void SetUp() override
  {
    RuntimeTest::SetUp();
    // A window 800 wide and 400 high, its first corner at the bottom.
    view.setDeviceRect(GsDeviceRect{0, 400, 800, 0});
    view.setCamera(QvGePoint3d(0, 0, 10), QvGePoint3d(0, 0, 0), QvGeVector3d(0, 1, 0), 10, 10, 0);
  }

  QvStaticRxObject<QvGsBaseVectorizeView> view;
};

TEST_F(CameraTest, ParallelFieldFillsTheAspectAndMapsCornersToPixels)
{
  // The 10 × 10 field widens to the 2:1 window.
  EXPECT_DOUBLE_EQ(view.viewFieldWidth(), 20.0);
  EXPECT_DOUBLE_EQ(view.viewFieldHeight(), 10.0);
  const QvGeMatrix4x4 toDevice = view.worldToDeviceMatrix();
  const struct
  {
    QvGePoint3d world;
    double x, y;
  } cases[] = {
      {{10, 5, 0}, 800, 0},
      {{-10, -5, 0}, 0, 400},
      {{0, 0, 0}, 400, 200},
      {{5, 0, 3}, 600, 200},
  };
  for (const auto& c : cases) {
    const QvGePoint3d pixel = through(toDevice, c.world);
    EXPECT_NEAR(pixel.x, c.x, kEps);
    EXPECT_NEAR(pixel.y, c.y, kEps);
  }
  // The product is the chain of its factors.
  EXPECT_TRUE(toDevice.equalWithin(view.rectMatrix() * view.projectionMatrix() * view.worldToEyeMatrix()));
  // Depth is scaled as y: 0.1 per eye unit, then by the window's -400.
  EXPECT_NEAR(view.projectionMatrix()(2, 2), 0.1, kEps);
  EXPECT_NEAR(view.rectMatrix()(2, 2), -400.0, kEps);

  double x = 0;
  double y = 0;
  view.pixelsPerUnit(QvGePoint3d(), x, y);
  EXPECT_DOUBLE_EQ(x, 40.0);
  EXPECT_DOUBLE_EQ(y, 40.0);
  EXPECT_DOUBLE_EQ(view.twoPixelLength(), 0.05);
  EXPECT_DOUBLE_EQ(view.deviation(0, QvGePoint3d(3, 4, 5)), 0.0125);
  QvGePoint2d lower;
  QvGePoint2d upper;
  view.eyeFieldCorners(lower, upper);
  EXPECT_DOUBLE_EQ(lower.x, -10.0);
  EXPECT_DOUBLE_EQ(upper.y, 5.0);
}

TEST_F(CameraTest, WorldToEyeFollowsPositionTargetAndUp)
{
  // Looking down -x from (10, 0, 0) with z up: eye x is world y, eye y world z, eye z
  // world x.
  view.setCamera(QvGePoint3d(10, 1, 1), QvGePoint3d(0, 1, 1), QvGeVector3d(0, 0, 3), 4, 2, 0);
  expectVector(view.eyeDirection(), 1, 0, 0);
  expectVector(view.eyeXAxis(), 0, 3, 0);
  expectVector(view.cameraUp(), 0, 0, 3);
  const QvGeMatrix4x4 toEye = view.worldToEyeMatrix();
  expectPoint(through(toEye, QvGePoint3d(0, 1, 1)), 0, 0, 0);
  expectPoint(through(toEye, QvGePoint3d(5, 3, 4)), 2, 3, 5);
  expectPoint(through(view.processor().eyeToWorldMatrix(), QvGePoint3d(2, 3, 5)), 5, 3, 4);
}

TEST_F(CameraTest, FractionalRectanglePlacesTheViewOnPartOfTheDevice)
{
  // The right half of the window: a square view of 400 × 400 pixels.
  view.setNormalizedRect(QvGePoint2d(0.5, 0), QvGePoint2d(1, 1));
  EXPECT_DOUBLE_EQ(view.viewFieldWidth(), 10.0);
  EXPECT_DOUBLE_EQ(view.viewFieldHeight(), 10.0);
  const QvGeMatrix4x4 toDevice = view.worldToDeviceMatrix();
  expectPoint(through(toDevice, QvGePoint3d(5, 5, 0)), 800, 0, 0);
  const QvGePoint3d lowerLeft = through(toDevice, QvGePoint3d(-5, -5, 0));
  EXPECT_NEAR(lowerLeft.x, 400, kEps);
  EXPECT_NEAR(lowerLeft.y, 400, kEps);
  QvGePoint2d a;
  QvGePoint2d b;
  view.viewDeviceRect(a, b);
  EXPECT_EQ(a.x, 400);
  EXPECT_EQ(a.y, 400);
  EXPECT_EQ(b.x, 800);
  EXPECT_EQ(b.y, 0);
  EXPECT_TRUE(view.pointInView(QvGePoint2d(400, 0)));
  EXPECT_TRUE(view.pointInView(QvGePoint2d(600, 200)));
  EXPECT_FALSE(view.pointInView(QvGePoint2d(399, 200)));
}

TEST_F(CameraTest, TheTwoPixelLengthFollowsEveryChangeOfScale)
{
  // Kept between asks: each change of what it depends on gives the length a view set up
  // that way afresh gives.
  EXPECT_DOUBLE_EQ(view.twoPixelLength(), 0.05);
  const struct
  {
    const char* change;
    void (*apply)(QvGsBaseVectorizeView&);
  } changes[] = {
      {"zoom", [](QvGsBaseVectorizeView& v) { v.scaleField(4.0); }},
      {"device rectangle", [](QvGsBaseVectorizeView& v) { v.setDeviceRect(GsDeviceRect{0, 200, 800, 0}); }},
      {"normalized rectangle",
       [](QvGsBaseVectorizeView& v) { v.setNormalizedRect(QvGePoint2d(0, 0), QvGePoint2d(0.5, 0.5)); }},
      {"perspective",
       [](QvGsBaseVectorizeView& v) {
         v.setCamera(QvGePoint3d(0, 0, 30), QvGePoint3d(0, 0, 0), QvGeVector3d(0, 1, 0), 10, 10, 1);
       }},
      {"focal length", [](QvGsBaseVectorizeView& v) { v.setFocalLength(100.0); }},
  };
  QvStaticRxObject<QvGsBaseVectorizeView> fresh;
  fresh.setDeviceRect(GsDeviceRect{0, 400, 800, 0});
  fresh.setCamera(QvGePoint3d(0, 0, 10), QvGePoint3d(0, 0, 0), QvGeVector3d(0, 1, 0), 10, 10, 0);
  for (const auto& c : changes) {
    const double before = view.twoPixelLength();
    c.apply(view);
    c.apply(fresh);
    EXPECT_NE(view.twoPixelLength(), before) << c.change;
    EXPECT_EQ(view.twoPixelLength(), fresh.twoPixelLength()) << c.change;
  }
}

TEST_F(CameraTest, DegenerateSizesNeverDivideByZero)
{
  // Before the first camera: a field of 0 × 0 and no device rectangle.
  QvStaticRxObject<QvGsBaseVectorizeView> fresh;
  EXPECT_TRUE(allFinite(fresh.projectionMatrix()));
  EXPECT_TRUE(allFinite(fresh.worldToDeviceMatrix()));
  EXPECT_EQ(fresh.deviation(0, QvGePoint3d()), 1e100);
  EXPECT_TRUE(std::isfinite(fresh.twoPixelLength()));

  // A device rectangle of no height: the aspect term is 0.5, not 0.
  view.setDeviceRect(GsDeviceRect{0, 0, 800, 0});
  EXPECT_DOUBLE_EQ(view.viewFieldWidth(), 16000.0);
  EXPECT_DOUBLE_EQ(view.viewFieldHeight(), 10.0);
  EXPECT_EQ(view.deviation(2, QvGePoint3d()), 1e100);
  EXPECT_TRUE(allFinite(view.worldToDeviceMatrix()));

  // Both field sizes 0 are refused and change nothing.
  try {
    view.setCamera(QvGePoint3d(1, 2, 3), QvGePoint3d(), QvGeVector3d(0, 1, 0), 0.0, 0.0, 0);
    FAIL() << "no error";
  } catch (const QvError& error) {
    EXPECT_EQ(error.resultCode(), eInvalidInput);
  }
  expectPoint(view.cameraPosition(), 0, 0, 10);
}

TEST_F(CameraTest, PerspectiveLensAndTransforms)
{
  view.setDeviceRect(GsDeviceRect{0, 400, 400, 0});
  view.setCamera(QvGePoint3d(0, 0, 10), QvGePoint3d(0, 0, 0), QvGeVector3d(0, 1, 0), 10, 10, 1);
  ASSERT_TRUE(view.usesPerspective());
  // The lens makes the diagonal distance × 42 / 50, and the focal distance the camera's.
  EXPECT_NEAR(std::hypot(view.viewFieldWidth(), view.viewFieldHeight()), 8.4, kEps);
  EXPECT_NEAR(view.perspectiveFocalDistance(), 10.0, kEps);
  QvGePoint3d point(1, 1, 5);
  ASSERT_TRUE(view.applyPerspective(point));
  expectPoint(point, 2, 2, 10);
  ASSERT_TRUE(view.applyInversePerspective(point));
  expectPoint(point, 1, 1, 5);
  QvGePoint3d atCamera(0, 0, 10);
  EXPECT_FALSE(view.applyPerspective(atCamera));
  EXPECT_NE(view.dependencyMask() & kViewPropPerspective, 0u);
  // A longer lens halves the diagonal; scaling the field does nothing in perspective.
  view.setFocalLength(100);
  EXPECT_NEAR(std::hypot(view.viewFieldWidth(), view.viewFieldHeight()), 4.2, kEps);
  view.scaleField(2);
  EXPECT_NEAR(std::hypot(view.viewFieldWidth(), view.viewFieldHeight()), 4.2, kEps);
  // The projection divides by 1 - z / f: a point halfway to the camera lands twice as far out.
  QvGeMatrix4x4 projection = view.projectionMatrix();
  EXPECT_NEAR(projection(3, 2), -0.1 * 1.0, kEps);
  EXPECT_TRUE(allFinite(projection));
}

TEST_F(CameraTest, MovesChangeTheCameraAsEachNames)
{
  struct Move
  {
    const char* name;
    void (*apply)(QvGsBaseVectorizeView&);
    QvGePoint3d position, target;
    QvGeVector3d up, direction;
  };
  const Move moves[] = {
      {"dolly", [](QvGsBaseVectorizeView& v) { v.dolly(1, 2, 3); }, {1, 2, 13}, {1, 2, 3}, {0, 1, 0}, {0, 0, 1}},
      {"roll", [](QvGsBaseVectorizeView& v) { v.roll(kQuarterTurn); }, {0, 0, 10}, {0, 0, 0}, {-1, 0, 0}, {0, 0, 1}},
      {"orbit y",
       [](QvGsBaseVectorizeView& v) { v.orbit(0, kQuarterTurn); },
       {10, 0, 0},
       {0, 0, 0},
       {0, 1, 0},
       {1, 0, 0}},
      {"orbit x",
       [](QvGsBaseVectorizeView& v) { v.orbit(kQuarterTurn, 0); },
       {0, -10, 0},
       {0, 0, 0},
       {0, 0, 1},
       {0, -1, 0}},
      {"turn y",
       [](QvGsBaseVectorizeView& v) { v.turnCamera(0, kQuarterTurn); },
       {0, 0, 10},
       {-10, 0, 10},
       {0, 1, 0},
       {1, 0, 0}},
  };
  for (const Move& move : moves) {
    SCOPED_TRACE(move.name);
    QvStaticRxObject<QvGsBaseVectorizeView> moved;
    moved.setDeviceRect(GsDeviceRect{0, 400, 800, 0});
    moved.setCamera(QvGePoint3d(0, 0, 10), QvGePoint3d(0, 0, 0), QvGeVector3d(0, 1, 0), 10, 10, 0);
    const QvGeMatrix4x4 before = moved.worldToDeviceMatrix();
    move.apply(moved);
    expectPoint(moved.cameraPosition(), move.position.x, move.position.y, move.position.z);
    expectPoint(moved.cameraTarget(), move.target.x, move.target.y, move.target.z);
    expectVector(moved.cameraUp(), move.up.x, move.up.y, move.up.z);
    expectVector(moved.eyeDirection(), move.direction.x, move.direction.y, move.direction.z);
    // The cached matrix follows the move.
    EXPECT_FALSE(moved.worldToDeviceMatrix().equalWithin(before));
    expectPoint(through(moved.worldToEyeMatrix(), moved.cameraTarget()), 0, 0, 0);
  }
}

TEST_F(CameraTest, ScaleFieldAndNullMoves)
{
  view.scaleField(2);
  EXPECT_DOUBLE_EQ(view.viewFieldHeight(), 5.0);
  view.scaleField(0);
  view.scaleField(-1);
  EXPECT_DOUBLE_EQ(view.viewFieldHeight(), 5.0);

  // Redrawn once: null moves and unchanged clip values leave it valid.
  view.redraw();
  ASSERT_TRUE(view.isUpToDate());
  view.orbit(0, 0);
  view.turnCamera(0, 0);
  view.setFrontClipDistance(view.frontClipDistance());
  view.setBackClipOn(false);
  EXPECT_TRUE(view.isUpToDate());
  view.setFrontClipDistance(4);
  EXPECT_FALSE(view.isUpToDate());
}

TEST_F(CameraTest, DeviceMatrixIsCachedUntilTheRectangleChanges)
{
  const QvGeMatrix4x4 first = view.worldToDeviceMatrix();
  EXPECT_TRUE(view.worldToDeviceMatrix().equalWithin(first));
  view.setDeviceRect(GsDeviceRect{0, 200, 400, 0});
  const QvGePoint3d corner = through(view.worldToDeviceMatrix(), QvGePoint3d(10, 5, 0));
  EXPECT_NEAR(corner.x, 400, kEps);
  EXPECT_NEAR(corner.y, 0, kEps);
}

} // namespace
