#include "database/host/QvFileSearch.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/QvDbRasterImage.h"
#include "EntityTestSupport.h"
#include "objects/images/QvDbRasterImageDef.h"
#include "objects/images/QvDbRasterImageDefReactor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// Raster images: the IMAGEs of the sample drawings with their definition, their filing
// and their drawing rules.

namespace {

// The drawings of the shared samples that place five images of one definition.
const char* const kLeaderSamples[] = {
    "2000/Leader.dxf", "2000/Leader.dwg", "2004/Leader.dxf", "2004/Leader.dwg", "2007/Leader.dxf", "2007/Leader.dwg",
    "r14/Leader.dxf",  "r14/Leader.dwg",  "2010/Leader.dxf", "2013/Leader.dxf", "2018/Leader.dxf",
};

// The images of the drawing's model space, in drawing order.
std::vector<QvSmartPtr<QvDbRasterImage>> modelSpaceImages(QvDbDatabase* drawing)
{
  std::vector<QvSmartPtr<QvDbRasterImage>> images;
  const QvSmartPtr<QvDbBlockTableRecord> modelSpace(modelSpaceRecordId(drawing).openObjectOrThrow(kForRead));
  for (QvSmartPtr<QvDbObjectIterator> it = modelSpace->makeEntityIterator(); !it->done(); it->step()) {
    const QvSmartPtr<QvDbEntity> entity = it->entity(kForRead);
    if (QvSmartPtr<QvDbRasterImage> image = QvDbRasterImage::cast(entity.get()))
      images.push_back(image);
  }
  return images;
}

class QvDbRasterImageTest : public EntityTest
{
};

TEST_F(QvDbRasterImageTest, LeaderSamplesPlaceFiveClippedImagesOfOneDefinition)
{
  for (const char* sample : kLeaderSamples) {
    SCOPED_TRACE(sample);
    const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(sample);
    const std::vector<QvSmartPtr<QvDbRasterImage>> images = modelSpaceImages(drawing.get());
    ASSERT_EQ(images.size(), 5u);
    std::vector<std::uint32_t> clipCounts;
    for (const QvSmartPtr<QvDbRasterImage>& image : images) {
      const QvGeVector2d size = image->imageSizeFromDefinition(true);
      EXPECT_EQ(size.x, 300.0);
      EXPECT_EQ(size.y, 168.0);
      EXPECT_TRUE(image->isClipped());
      EXPECT_TRUE(image->testDisplayOptions(kImageShow | kImageClip));
      EXPECT_EQ(image->brightness(), 50);
      EXPECT_EQ(image->contrast(), 50);
      EXPECT_EQ(image->fade(), 0);
      const QvGePoint2dArray& clip = image->clipPoints();
      ASSERT_EQ(image->clipBoundaryKind(), kImageClipPolygon);
      EXPECT_EQ(clip.first().x, clip.last().x);
      EXPECT_EQ(clip.first().y, clip.last().y);
      clipCounts.push_back(clip.length());
      QvGePoint3d origin;
      QvGeVector3d u;
      QvGeVector3d v;
      image->placement(origin, u, v);
      EXPECT_NEAR(u.norm() / v.norm(), 300.0 / 168.0, 1e-9);

      const QvSmartPtr<QvDbRasterImageDef> definition(image->definitionId().openObjectOrThrow(kForRead));
      EXPECT_EQ(definition->pixelDimensions().x, 300.0);
      EXPECT_EQ(definition->pixelDimensions().y, 168.0);
      EXPECT_EQ(bareFileName(definition->sourceFileName()), QvString(u"your name.jpeg"));
      EXPECT_TRUE(QvDbRasterImageDefReactor::cast(image->reactorId().openObjectOrThrow(kForRead).get()));
      // The file is on another machine: no image, and the frame stays.
      EXPECT_FALSE(definition->acquireImage());
    }
    std::sort(clipCounts.begin(), clipCounts.end());
    EXPECT_EQ(clipCounts, (std::vector<std::uint32_t>{4, 5, 6, 6, 7}));
  }
}

} // namespace
