#include "graphics/gi/QvGiConveyorEmbranchment.h"

#include "graphics/gi/RecordingGeometry.h"

#include <gtest/gtest.h>

namespace {

TEST(QvGiConveyorEmbranchmentTest, SourcesBypassTheStageWhileOneBranchIsEmpty)
{
  QvSmartPtr<QvGiConveyorEmbranchment> split = QvGiConveyorEmbranchment::createObject();
  RecordingGeometry first, second;
  QvGiConveyorEntryPoint source;
  split->inputSide().attachSource(source);
  split->outputSide().setTarget(first);
  EXPECT_EQ(source.target(), &first);
  split->secondOutputSide().setTarget(second);
  EXPECT_EQ(source.target(), split.get());
  split->secondOutputSide().setTarget(*sharedEmptyGeometry);
  EXPECT_EQ(source.target(), &first);
  split->outputSide().setTarget(*sharedEmptyGeometry);
  split->secondOutputSide().setTarget(second);
  EXPECT_EQ(source.target(), &second);
}

TEST(QvGiConveyorEmbranchmentTest, EachPrimitiveReachesTheFirstTargetThenTheSecondWithTheSameArguments)
{
  QvSmartPtr<QvGiConveyorEmbranchment> split = QvGiConveyorEmbranchment::createObject();
  std::vector<std::string> order;
  struct Tagged : RecordingGeometry
  {
    Tagged(std::vector<std::string>& log, std::string tag)
        : log(log)
        , tag(std::move(tag))
    {
    }
    void emitPolyline(std::int32_t n, const QvGePoint3d* p, const QvGeVector3d* normal, const QvGeVector3d* e,
                      std::int32_t marker) override
    {
      log.push_back(tag);
      pointers.push_back(p);
      RecordingGeometry::emitPolyline(n, p, normal, e, marker);
    }
    std::vector<std::string>& log;
    std::string tag;
    std::vector<const QvGePoint3d*> pointers;
  } first(order, "first"), second(order, "second");
  QvGiConveyorEntryPoint source;
  split->inputSide().attachSource(source);
  split->outputSide().setTarget(first);
  split->secondOutputSide().setTarget(second);
  const QvGePoint3d points[2] = {{0, 0, 0}, {1, 2, 3}};
  source.geometry().emitPolyline(2, points, nullptr, nullptr, 5);
  source.geometry().emitCircle({0, 0, 0}, 2, {0, 0, 1}, nullptr);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(first.pointers, second.pointers);
  EXPECT_EQ(first.kinds(), "polyline,circle");
  EXPECT_EQ(second.kinds(), "polyline,circle");
  EXPECT_EQ(second[0].marker, 5);
  EXPECT_EQ(second[1].radius, 2.0);
}

} // namespace
