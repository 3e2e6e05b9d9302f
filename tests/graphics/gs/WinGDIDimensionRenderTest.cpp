#include "database/core/QvDbObjectIterator.h"
#include "entities/dimension/QvDbDimension.h"
#include "geometry/QvGeExtents3d.h"
#include "graphics/gs/SampleDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

// Dimensions of sample drawings on the bitmap device: each draws its block where the
// block's placement puts it, and with its block erased it draws from its definition points
// near the same place.

namespace {

// The blocks of dimensions, each drawn under its placement made from the dimension's
// insertion, normal, scale and rotation.
class PlacedBlocks : public QvGiDrawable
{
public:
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits*) const override { return 0; }
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override
  {
    for (const auto& [blockId, placement] : blocks) {
      const QvSmartPtr<QvDbObject> block = blockId.openObjectOrThrow(kForRead);
      worldDraw->geometryInterface().pushModelMatrix(placement);
      worldDraw->geometryInterface().drawNested(block.get());
      worldDraw->geometryInterface().popModelMatrix();
    }
    return true;
  }
  void drawInViewport(QvGiViewportDraw*) const override {}
  bool hasDatabaseId() const override { return false; }

  std::vector<std::pair<QvDbObjectId, QvGeMatrix4x4>> blocks;
};

class DimensionRenderTest : public SampleDeviceTest
{
protected:
  // Leaves only the dimensions in model space (erased in memory); answers them.
  std::vector<QvDbObjectId> keepOnlyDimensions(QvDbDatabase* drawing)
  {
    std::vector<QvDbObjectId> dimensions;
    const QvSmartPtr<QvDbBlockTableRecord> modelSpace(modelSpaceRecordId(drawing).openObjectOrThrow(kForRead));
    for (QvSmartPtr<QvDbObjectIterator> it = modelSpace->makeEntityIterator(); !it->done(); it->step()) {
      const QvSmartPtr<QvDbEntity> entity = it->entity(kForWrite);
      if (QvDbDimension::cast(entity.get()))
        dimensions.push_back(entity->objectImpl()->objectId());
      else
        entity->setErased(true);
    }
    return dimensions;
  }

  // Where the dimension's definition points and text lie on the device.
  static std::vector<QvGePoint2d> definitionPixels(const QvDbDimension* d, const Rendering& rendering)
  {
    std::vector<QvGePoint2d> pixels{rendering.devicePoint(d->definitionPoint())};
    const QvGePoint3d text = multiplyMatrixPoint(QvGeMatrix4x4::frameOfNormal(d->normal()), d->textPosition());
    pixels.push_back(rendering.devicePoint(text));
    for (int code = 13; code <= 16; ++code) {
      QvGePoint3d p;
      if (d->kindPoint(code, p))
        pixels.push_back(rendering.devicePoint(p));
    }
    return pixels;
  }

  static bool drawnNear(const Rendering& rendering, int x, int y, int reach)
  {
    for (int dy = -reach; dy <= reach; ++dy)
      for (int dx = -reach; dx <= reach; ++dx)
        if (rendering.at(x + dx, y + dy))
          return true;
    return false;
  }
};

constexpr int kWidth = 480;
constexpr int kHeight = 360;

}

TEST_F(DimensionRenderTest, DimensionsDrawTheirBlocksAndWithoutThemTheirDefinitionNearby)
{
  for (const char* name : {"example_2000.dwg", "example_2004.dwg", "example_2007.dwg", "example_r13.dwg",
                           "example_r14.dwg", "example_2000.dxf", "example_r14.dxf", "example_r12.dxf", "r2.6/dim.dxf",
                           "2000/entities-2d.dxf", "r9/entities.dxf", "r10/entities.dxf", "r11/entities-2d.dxf"}) {
    SCOPED_TRACE(name);
    const QvSmartPtr<QvDbDatabase> drawing = read(name);
    ASSERT_TRUE(drawing);
    const std::vector<QvDbObjectId> dimensions = keepOnlyDimensions(drawing.get());
    ASSERT_FALSE(dimensions.empty());
    Placement placement;
    const Rendering withBlocks = renderModelSpace(drawing.get(), kWidth, kHeight, [&](const QvGeExtents3d& e) {
      const QvGePoint3d low = e.minPoint(), high = e.maxPoint();
      placement = {QvGePoint3d((low.x + high.x) / 2, (low.y + high.y) / 2, 0), (high.x - low.x) * 1.2,
                   (high.y - low.y) * 1.2};
      return placement;
    });
    const auto samePlace = [&](const QvGeExtents3d&) { return placement; };

    // The same pixels as the blocks drawn by hand where their placement puts them.
    QvStaticRxObject<PlacedBlocks> placed;
    for (const QvDbObjectId& id : dimensions) {
      const QvSmartPtr<QvDbDimension> d = QvDbDimension::cast(id.openObjectOrThrow(kForRead).get());
      const QvGeVector3d scale = d->blockScale();
      placed.blocks.emplace_back(
          d->dimensionBlockId(),
          QvGeMatrix4x4::translationOf(d->blockInsertionInWorld() - QvGePoint3d::originPoint) *
              QvGeMatrix4x4::frameOfNormal(d->normal()) *
              QvGeMatrix4x4::scalingOf(scale, QvGePoint3d::originPoint) *
              QvGeMatrix4x4::rotationOf(d->blockRotation(), QvGeVector3d::zAxisVector, QvGePoint3d::originPoint));
    }
    const Rendering byHand = renderDrawable(drawing.get(), &placed, kWidth, kHeight, samePlace);
    int blockPixels = 0, differing = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        blockPixels += withBlocks.at(x, y) ? 1 : 0;
        differing += withBlocks.at(x, y) != byHand.at(x, y) ? 1 : 0;
      }
    EXPECT_GT(blockPixels, 200);
    EXPECT_EQ(differing, 0);

    // The blocks gone, each dimension draws from its definition points where it was.
    for (const QvDbObjectId& id : dimensions) {
      const QvSmartPtr<QvDbDimension> d = QvDbDimension::cast(id.openObjectOrThrow(kForRead).get());
      const QvSmartPtr<QvDbObject> block = d->dimensionBlockId().openObjectOrThrow(kForWrite);
      ASSERT_EQ(block->setErased(true), eOk);
    }
    const Rendering rebuilt = renderModelSpace(drawing.get(), kWidth, kHeight, samePlace);
    for (const QvDbObjectId& id : dimensions) {
      const QvSmartPtr<QvDbDimension> d = QvDbDimension::cast(id.openObjectOrThrow(kForRead).get());
      int near = 0;
      for (const QvGePoint2d& pixel : definitionPixels(d.get(), rebuilt))
        near += drawnNear(rebuilt, int(pixel.x), int(pixel.y), 6) ? 1 : 0;
      EXPECT_GE(near, 2) << id.handleOf().toText().toUtf8();
    }
    int matched = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        matched += withBlocks.at(x, y) && drawnNear(rebuilt, x, y, 3) ? 1 : 0;
    EXPECT_GT(matched, blockPixels / 2) << matched << " of " << blockPixels;
  }
}
