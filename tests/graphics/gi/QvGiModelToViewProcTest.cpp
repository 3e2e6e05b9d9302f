#include "graphics/gi/QvGiModelToViewProc.h"

#include "graphics/gi/RecordingGeometry.h"
#include "runtime/QvError.h"

#include <gtest/gtest.h>

namespace {

constexpr QvGeTolerance kModelToViewTol(1e-8, 1e-8);

struct ModelToViewFixture
{
  ModelToViewFixture()
  {
    processor.outputSide().setTarget(sink);
    processor.modelInputSide().attachSource(model);
    processor.eyeInputSide().attachSource(eye);
  }
  // Sends a segment into an input and gives back the segments that arrive.
  std::vector<std::pair<QvGePoint3d, QvGePoint3d>> send(QvGiConveyorEntryPoint& input, QvGePoint3d a, QvGePoint3d b)
  {
    sink.clear();
    const QvGePoint3d points[] = {a, b};
    input.geometry().emitPolyline(2, points, nullptr, nullptr, -1);
    std::vector<std::pair<QvGePoint3d, QvGePoint3d>> pieces;
    for (const RecordedPrimitive& p : sink.primitives())
      pieces.emplace_back(p.points.front(), p.points.back());
    return pieces;
  }
  void expectOne(QvGiConveyorEntryPoint& input, QvGePoint3d a, QvGePoint3d b, QvGePoint3d from, QvGePoint3d to)
  {
    const auto pieces = send(input, a, b);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_TRUE(pieces[0].first.coincides(from, kModelToViewTol)) << pieces[0].first.x << " " << pieces[0].first.y;
    EXPECT_TRUE(pieces[0].second.coincides(to, kModelToViewTol)) << pieces[0].second.x << " " << pieces[0].second.y;
  }
  QvStaticRxObject<QvGiModelToViewProc> processor;
  RecordingGeometry sink;
  QvGiConveyorEntryPoint model;
  QvGiConveyorEntryPoint eye;
};

QvGiClipBoundary squareBoundary(double x0, double y0, double x1, double y1)
{
  QvGiClipBoundary boundary;
  boundary.points = {{x0, y0}, {x1, y1}};
  return boundary;
}

TEST(QvGiModelToViewProcTest, IdentityPathsSendStraightToTheTarget)
{
  ModelToViewFixture f;
  EXPECT_EQ(f.model.target(), &f.sink);
  EXPECT_EQ(f.eye.target(), &f.sink);
  EXPECT_TRUE(f.processor.modelToWorldMatrix().equalWithin(QvGeMatrix4x4(), geZeroTolerance));
}

TEST(QvGiModelToViewProcTest, NestedBoundariesCutInTurnAndPopBack)
{
  ModelToViewFixture f;
  f.processor.pushClipBoundary(squareBoundary(0, 0, 10, 10));
  f.expectOne(f.model, {-5, 5, 0}, {15, 5, 0}, {0, 5, 0}, {10, 5, 0});
  f.processor.pushClipBoundary(squareBoundary(5, 0, 20, 10));
  f.expectOne(f.model, {-5, 5, 0}, {15, 5, 0}, {5, 5, 0}, {10, 5, 0});
  f.expectOne(f.eye, {-5, 5, 0}, {15, 5, 0}, {5, 5, 0}, {10, 5, 0});
  f.processor.popClipBoundary();
  f.expectOne(f.model, {-5, 5, 0}, {15, 5, 0}, {0, 5, 0}, {10, 5, 0});
  f.expectOne(f.eye, {-5, 5, 0}, {15, 5, 0}, {0, 5, 0}, {10, 5, 0});
  f.processor.popClipBoundary();
  EXPECT_EQ(f.model.target(), &f.sink);
  f.expectOne(f.model, {-5, 5, 0}, {15, 5, 0}, {-5, 5, 0}, {15, 5, 0});
  try {
    f.processor.popClipBoundary();
    FAIL() << "popped an empty stack";
  } catch (const QvError& error) {
    EXPECT_EQ(error.resultCode(), eNotApplicable);
  }
}

TEST(QvGiModelToViewProcTest, BoundariesCutInTheirClipSpaceUnderModelAndViewTransforms)
{
  ModelToViewFixture f;
  // The view looks at world x = 50 as eye x = 0.
  f.processor.setWorldToEyeMatrix(QvGeMatrix4x4::translationOf({-50, 0, 0}));
  // A block inserted at x = 100 whose clip space lies 3 along its own x.
  f.processor.pushModelTransform(QvGeMatrix4x4::translationOf({100, 0, 0}));
  QvGiClipBoundary boundary = squareBoundary(3, 0, 13, 10);
  boundary.toClipSpace = QvGeMatrix4x4::translationOf({3, 0, 0});
  f.processor.pushClipBoundary(boundary);
  // Block coordinates -5..15 are cut to 0..10, world 100..110, eye 50..60.
  f.expectOne(f.model, {-5, 5, 0}, {15, 5, 0}, {50, 5, 0}, {60, 5, 0});
  // Eye coordinates 45..65 are world 95..115: the same cut.
  f.expectOne(f.eye, {45, 5, 0}, {65, 5, 0}, {50, 5, 0}, {60, 5, 0});
  f.processor.popClipBoundary();
  f.expectOne(f.model, {-5, 5, 0}, {15, 5, 0}, {45, 5, 0}, {65, 5, 0});
}

TEST(QvGiModelToViewProcTest, MatricesAndDeviations)
{
  ModelToViewFixture f;
  const QvGeMatrix4x4 rotation = QvGeMatrix4x4::rotationOf(0.5, {0, 0, 1}, {1, 2, 0});
  f.processor.setWorldToEyeMatrix(rotation);
  EXPECT_TRUE(f.processor.eyeToModelMatrix().equalWithin(rotation.inverseCopy()));
  EXPECT_TRUE(f.processor.eyeToWorldMatrix().equalWithin(rotation.inverseCopy()));

  f.processor.setDeviationTable({0.5, 0.25, 0.5, 0.5, 0.5});
  EXPECT_EQ(f.processor.currentDeviation(), &f.processor);
  f.processor.pushModelTransform(QvGeMatrix4x4::scalingUniformOf(2.0, QvGePoint3d()));
  EXPECT_DOUBLE_EQ(f.processor.modelDeviation().deviationFor(0, {1, 1, 1}), 1.0);
  EXPECT_DOUBLE_EQ(f.processor.eyeDeviation().deviationFor(1, {1, 1, 1}), 0.25);
  EXPECT_THROW(f.processor.modelDeviation().deviationFor(5, {0, 0, 0}), QvError);
  EXPECT_TRUE(f.processor.worldToModelMatrix().equalWithin(QvGeMatrix4x4::scalingUniformOf(0.5, QvGePoint3d())));
  f.processor.popModelTransform();
  f.processor.popModelTransform(); // one pop too many does nothing
  EXPECT_TRUE(f.processor.modelToWorldMatrix().equalWithin(QvGeMatrix4x4()));
}

} // namespace
