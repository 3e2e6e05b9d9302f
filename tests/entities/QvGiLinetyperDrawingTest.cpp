#include "database/core/QvDbObjectIterator.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbLinetypeTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "entities/QvDbLine.h"
#include "fileio/dwg/DwgLoadingTestSupport.h"
#include "graphics/gi/LinetypeProbe.h"

#include <gtest/gtest.h>

namespace {

using QvGiLinetyperDrawingTest = DwgLoadingTest;

// The linetype stage over a drawing: its records open through the drawing context.
struct DrawingChain : LinetyperChain
{
  explicit DrawingChain(QvDbDatabase* database)
  {
    drawing.bindDatabase(database);
    context.draw = &drawing;
  }
  QvStaticRxObject<QvGiContextForDbDatabase> drawing;
};

template <class T> QvSmartPtr<T> openAs(const QvDbObjectId& id, int mode = kForRead)
{
  QvSmartPtr<QvDbObject> object = id.openObjectOrThrow(mode);
  return QvSmartPtr<T>(dynamic_cast<T*>(object.get()));
}

TEST_F(QvGiLinetyperDrawingTest, TheLinesOfADrawingPassThroughOnTheirLayersContinuousLinetype)
{
  const QvSmartPtr<QvDbDatabase> database = readSample("example_2000.dxf");
  ASSERT_TRUE(database);
  DrawingChain chain(database.get());
  const QvSmartPtr<QvDbBlockTableRecord> modelSpace = openAs<QvDbBlockTableRecord>(database->modelSpaceRecordId());
  std::map<std::uint32_t, int> kinds;
  int lines = 0;
  for (QvSmartPtr<QvDbObjectIterator> it = modelSpace->makeEntityIterator(); !it->done(); it->step()) {
    const QvSmartPtr<QvDbLine> line = openAs<QvDbLine>(it->objectId());
    if (!line)
      continue;
    ++lines;
    const std::uint32_t flags = chain.stage.setLinetype(line->getLinetypeId(), line->linetypeScale(), 1e-6);
    ++kinds[flags & kLinetypeBypass];
    EXPECT_NE(flags & kLinetypeFlagDrawContinuous, 0u);
    // The layer's linetype, the one a ByLayer line is drawn with, is continuous too.
    const QvSmartPtr<QvDbLayerTableRecord> layer = openAs<QvDbLayerTableRecord>(line->getLayerId());
    EXPECT_EQ(chain.stage.setLinetype(layer->linetypeObjectId(), 1.0, 0.0), 0x1800u);
    chain.sink.clear();
    const QvGePoint3d ends[] = {line->startPoint(), line->endPoint()};
    chain.in().emitPolyline(2, ends, nullptr, nullptr, 5);
    ASSERT_EQ(chain.sink.size(), 1u);
    EXPECT_EQ(chain.sink[0].points, std::vector<QvGePoint3d>(ends, ends + 2));
    EXPECT_EQ(chain.sink[0].marker, 5);
  }
  // The model space lines are all by layer; none has a pattern of its own.
  EXPECT_EQ(lines, 8);
  EXPECT_EQ(kinds, (std::map<std::uint32_t, int>{{kLinetypeFlagByLayer | kLinetypeFlagDrawContinuous, 8}}));
}

TEST_F(QvGiLinetyperDrawingTest, ALinetypeOfADrawingDashesWithItsElementsAndTextStyles)
{
  const QvSmartPtr<QvDbDatabase> database = readSample("r14/Leader.dxf");
  ASSERT_TRUE(database);
  const QvSmartPtr<QvDbLinetypeTable> linetypes = openAs<QvDbLinetypeTable>(database->linetypeTableId());
  const QvDbObjectId iso = linetypes->getAt(u"ACAD_ISO02W100");
  ASSERT_FALSE(iso.isNullId());
  DrawingChain chain(database.get());
  EXPECT_EQ(chain.stage.setLinetype(iso, 1.0, 0.0), 0u);
  ASSERT_EQ(chain.stage.applier().dashes().length(), 2u);
  EXPECT_EQ(chain.stage.applier().dashes()[0].length, 12.0);
  EXPECT_EQ(chain.stage.applier().dashes()[1].length, -3.0);
  EXPECT_EQ(chain.stage.setLinetype(linetypes->getAt(u"CONTINUOUS"), 1.0, 0.0), 0x1800u);
  EXPECT_EQ(chain.stage.setLinetype(linetypes->byLayerId(), 1.0, 0.0) & 0x400u, 0x400u);
  EXPECT_EQ(chain.stage.setLinetype(linetypes->byBlockId(), 1.0, 0.0) & 0x200u, 0x200u);

  // Six patterns of 15 on a line of 100: dashes of 11 at both ends.
  EXPECT_EQ(chain.stage.setLinetype(iso, 1.0, 0.0), 0u);
  const QvGePoint3d ends[] = {{0, 0, 0}, {100, 0, 0}};
  chain.in().emitPolyline(2, ends, nullptr, nullptr, -1);
  ASSERT_EQ(chain.sink.size(), 7u);
  EXPECT_NEAR(chain.sink[0].points[1].x, 11.0, 1e-9);
  EXPECT_NEAR(chain.sink[1].points[0].x, 14.0, 1e-9);
  EXPECT_NEAR(chain.sink[6].points[0].x, 89.0, 1e-9);

  // A text element in the drawing's own text style.
  const QvSmartPtr<QvDbTextStyleTable> styles = openAs<QvDbTextStyleTable>(database->textStyleTableId());
  const QvDbObjectId standard = styles->getAt(u"STANDARD");
  ASSERT_FALSE(standard.isNullId());
  {
    const QvSmartPtr<QvDbTextStyleTableRecord> style = openAs<QvDbTextStyleTableRecord>(standard, kForWrite);
    style->setTextSize(2.0);
    const QvSmartPtr<QvDbLinetypeTableRecord> record = openAs<QvDbLinetypeTableRecord>(iso, kForWrite);
    QvDbLinetypeDash gap = record->dashAt(1);
    gap.flags = kDashText;
    gap.text = u"GAS";
    gap.scale = 0.5;
    gap.styleId = standard;
    record->setDashAt(1, gap);
  }
  chain.stage.linetypeTraits().setDashes({});
  chain.sink.clear();
  EXPECT_EQ(chain.stage.setLinetype(iso, 1.0, 0.0), 0u);
  chain.in().emitPolyline(2, ends, nullptr, nullptr, -1);
  ASSERT_EQ(chain.sink.count(RecordedPrimitive::Text), 6u);
  const RecordedPrimitive& text = chain.sink[1];
  ASSERT_EQ(text.kind, RecordedPrimitive::Text);
  EXPECT_EQ(text.text, u"GAS");
  EXPECT_NEAR(text.points[0].x, 14.0, 1e-9);
  EXPECT_NEAR(text.u.x, 1.0, 1e-9);
  EXPECT_EQ(text.style->fontFileName(), openAs<QvDbTextStyleTableRecord>(standard)->fontFileName());
  EXPECT_EQ(text.style->textSize, 1.0);
}

} // namespace
