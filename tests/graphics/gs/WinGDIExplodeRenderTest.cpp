#include "database/core/QvDbObjectIterator.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "entities/block/QvDbBlockReference.h"
#include "entities/proxy/QvDbProxyEntity.h"
#include "entities/text/QvDbAttribute.h"
#include "entities/text/QvDbMText.h"
#include "entities/text/QvDbText.h"
#include "geometry/QvGeExtents3d.h"
#include "graphics/gs/SampleDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Block references, MText, text and proxy entities of the samples drawn on the bitmap
// device, beside the entities their explode makes.

namespace {

// The pieces of an explode drawn as one drawable, outside any database.
class Pieces : public QvStaticRxObject<QvGiDrawable>
{
public:
  std::vector<QvSmartPtr<QvDbEntity>> entities;

  std::uint32_t setDrawableAttributes(QvGiDrawableTraits*) const override { return 0; }
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override
  {
    for (const QvSmartPtr<QvDbEntity>& entity : entities)
      worldDraw->worldGeometry().drawNested(entity.get());
    return true;
  }
  void drawInViewport(QvGiViewportDraw*) const override {}
  bool hasDatabaseId() const override { return false; }
};

class ExplodeRenderTest : public SampleDeviceTest
{
protected:
  // The entity's pieces: its own explode, a text's through its drawing.
  static int explodeOf(const QvDbEntity* entity, QvArray<QvRxObjectPtr>& pieces)
  {
    if (QvDbText::cast(entity))
      return entity->explodeGeometry(pieces);
    return entity->explode(pieces);
  }

  static bool explodedKind(const QvDbEntity* entity)
  {
    if (QvDbAttributeText::cast(entity))
      return false;
    return QvDbText::cast(entity) || QvDbMText::cast(entity) || QvDbProxyEntity::cast(entity) ||
           QvDbBlockReference::cast(entity);
  }

  // Pixels drawn in one picture with no drawn pixel of the other within one pixel.
  static int unmatched(const Rendering& from, const Rendering& in)
  {
    int count = 0;
    for (int y = 0; y < from.height; ++y)
      for (int x = 0; x < from.width; ++x) {
        if (!from.at(x, y))
          continue;
        bool near = false;
        for (int dy = -1; dy <= 1 && !near; ++dy)
          for (int dx = -1; dx <= 1 && !near; ++dx)
            near = in.at(x + dx, y + dy);
        count += near ? 0 : 1;
      }
    return count;
  }

  static constexpr int kSize = 200;
};

TEST_F(ExplodeRenderTest, ExplodedPiecesCoverThePixelsOfTheirEntityInItsLayersAndColours)
{
  for (const char* name : {"example_2000.dwg", "example_r14.dxf"}) {
    SCOPED_TRACE(name);
    const QvSmartPtr<QvDbDatabase> drawing = read(name);
    ASSERT_TRUE(drawing);
    const QvSmartPtr<QvDbBlockTableRecord> modelSpace(modelSpaceRecordId(drawing.get()).openObjectOrThrow(kForRead));
    int exploded = 0;
    for (QvSmartPtr<QvDbObjectIterator> it = modelSpace->makeEntityIterator(); !it->done(); it->step()) {
      const QvSmartPtr<QvDbEntity> entity = it->entity(kForRead);
      if (!explodedKind(entity.get()))
        continue;
      SCOPED_TRACE(entity->classOf()->className().toUtf8() + " " + entity->objectImpl()->objectId().handleOf().toText().toUtf8());
      QvArray<QvRxObjectPtr> made;
      ASSERT_EQ(explodeOf(entity.get(), made), eOk);
      Pieces pieces;
      for (const QvRxObjectPtr& piece : made)
        pieces.entities.emplace_back(piece);
      if (!QvDbBlockReference::cast(entity.get())) {
        for (const QvSmartPtr<QvDbEntity>& piece : pieces.entities) {
          EXPECT_EQ(piece->getLayerId(), entity->getLayerId());
          EXPECT_EQ(piece->fullColor().colorWord(), entity->fullColor().colorWord());
        }
      }
      Placement placement;
      const auto place = [&](const QvGeExtents3d& extents) {
        if (placement.fieldWidth == 0) {
          const QvGeVector3d size = extents.maxPoint() - extents.minPoint();
          const double field = std::max(1.2 * std::max(size.x, size.y), 1e-6);
          placement = Placement{extents.minPoint() + size / 2, field, field};
        }
        return placement;
      };
      const Rendering original = renderDrawable(drawing.get(), entity.get(), kSize, kSize, place);
      const Rendering fromPieces = renderDrawable(drawing.get(), &pieces, kSize, kSize, place);
      EXPECT_EQ(unmatched(original, fromPieces), 0);
      EXPECT_EQ(unmatched(fromPieces, original), 0);
      int differentColour = 0;
      for (int i = 0; i < kSize * kSize; ++i)
        differentColour += original.drawn[std::size_t(i)] && fromPieces.drawn[std::size_t(i)] &&
                           original.colors[std::size_t(i)] != fromPieces.colors[std::size_t(i)];
      EXPECT_EQ(differentColour, 0);
      ++exploded;
    }
    EXPECT_GT(exploded, 3);
  }
}

}
