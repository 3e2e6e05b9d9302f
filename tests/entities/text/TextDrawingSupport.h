#pragma once
#include "database/tables/QvDbBlockTableRecord.h"
#include "graphics/gs/SampleDeviceTestSupport.h"

#include <algorithm>

// Texts drawn by the bitmap device in a sample drawing (2007/Arc.dxf) they join.
class TextDrawingTest : public SampleDeviceTest
{
protected:
  void SetUp() override
  {
    SampleDeviceTest::SetUp();
    drawing = read("2007/Arc.dxf");
    ASSERT_TRUE(drawing);
  }
  void TearDown() override
  {
    drawing = nullptr;
    SampleDeviceTest::TearDown();
  }

  void addToModelSpace(QvDbEntity* entity)
  {
    const QvSmartPtr<QvDbBlockTableRecord> modelSpace(modelSpaceRecordId(drawing.get()).openObjectOrThrow(kForWrite));
    modelSpace->appendEntity(entity);
  }
  // The entity drawn 480 by 120 pixels about the middle of its extents, with room of a
  // fifth of their width and half their height around them.
  Rendering render(QvDbEntity* entity)
  {
    return renderDrawable(drawing.get(), entity, 480, 120, [](const QvGeExtents3d& extents) {
      const QvGeVector3d size = extents.maxPoint() - extents.minPoint();
      const double width = std::max(size.x * 1.2, size.y * 1.5 * 4.0);
      return Placement{extents.minPoint() + size * 0.5, width, width / 4.0};
    });
  }

  QvSmartPtr<QvDbDatabase> drawing;
};
