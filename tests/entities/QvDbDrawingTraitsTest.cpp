#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/tables/QvDbBlockTable.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbSortentsTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "entities/QvDbLine.h"
#include "EntityTestSupport.h"
#include "graphics/gi/QvGiBaseVectorizer.h"
#include "graphics/gi/QvGiDrawable.h"
#include "graphics/gi/RecordingGeometry.h"
#include "runtime/QvRuntime.h"

#include <functional>

// Drawing a small database through the vectorizer: traits resolved by layer and by
// block, hidden and frozen layers left out, and blocks walked in draw order.

namespace {

// A context over the test's drawing that may report plotting.
class PlotContext : public QvStaticRxObject<QvGiContextForDbDatabase>
{
public:
  bool isPlotGeneration() const override { return plotting; }
  bool plotting = false;
};

// A block reference in the least form: its own traits, children that inherit by block,
// and the block record drawn nested.
class Reference : public QvStaticRxObject<QvGiDrawable>
{
public:
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits* traits) const override
  {
    QvSmartPtr<QvGiSubEntityTraits> subEntity(traits);
    subEntity->setLayerId(layer);
    subEntity->setColorIndex(3);
    subEntity->setLwValue(35);
    return kDrawableIsAnEntity | kAttributeChildrenByBlock;
  }
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override
  {
    const QvSmartPtr<QvDbObject> record = block.openObjectOrThrow(kForRead);
    return worldDraw->geometryInterface().drawNested(QvSmartPtr<QvGiDrawable>(record).get());
  }
  void drawInViewport(QvGiViewportDraw*) const override {}
  bool hasDatabaseId() const override { return false; }

  QvDbObjectId layer;
  QvDbObjectId block;
};

class DrawingTraitsTest : public EntityDrawingTestOf<PlotContext>
{
protected:

  QvDbObjectId addLayer(const char16_t* name, std::int16_t color, std::int16_t lineweight)
  {
    QvSmartPtr<QvDbLayerTableRecord> layer = QvDbLayerTableRecord::makeObject();
    layer->setName(name);
    QvCmColor layerColor;
    layerColor.setColorIndex(color);
    layer->setColor(layerColor);
    layer->setLineWeight(lineweight);
    const QvSmartPtr<QvDbSymbolTable> table(m_database->databaseImpl()->layerTableId.openObjectOrThrow(kForWrite));
    return table->add(layer.get());
  }
  template <class Change> void changeLayer(const QvDbObjectId& id, Change change)
  {
    QvSmartPtr<QvDbLayerTableRecord> layer(id.openObjectOrThrow(kForWrite));
    change(*layer);
  }
  QvSmartPtr<QvDbLine> line(double y, const QvDbObjectId& layer, std::int16_t color, std::int16_t lineweight)
  {
    QvSmartPtr<QvDbLine> entity = QvDbLine::makeObject();
    entity->putStartPoint(QvGePoint3d(0, y, 0));
    entity->putEndPoint(QvGePoint3d(1, y, 0));
    entity->setLayerId(layer);
    entity->setColorIndex(color);
    entity->setLineWeight(lineweight);
    return entity;
  }
  QvDbObjectId addBlock(const char16_t* name, std::initializer_list<QvSmartPtr<QvDbLine>> entities)
  {
    QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeObject();
    block->setName(name);
    const QvSmartPtr<QvDbSymbolTable> table(m_database->databaseImpl()->blockTableId.openObjectOrThrow(kForWrite));
    const QvDbObjectId id = table->add(block.get());
    for (const QvSmartPtr<QvDbLine>& entity : entities)
      block->appendEntity(entity.get());
    return id;
  }
  QvDbObjectId layerZero() const { return m_database->databaseImpl()->layerZeroId; }
  void drawTop(const QvGiDrawable* drawable) { vectorizer.drawNested(drawable); }
};

TEST_F(DrawingTraitsTest, ByLayerAndByBlockValuesAreResolved)
{
  const QvDbObjectId red = addLayer(u"Red", 1, 50);
  // Top level: by-layer values from the layer, by-block ones the foreground and 0, the
  // default lineweight the host's LWDEFAULT.
  const struct
  {
    std::int16_t color, lineweight;
    std::int16_t expectedColor;
    std::int32_t expectedLineweight;
  } cases[] = {
      {256, -1, 1, 50},
      {0, -2, kColorIndexForeground, 0},
      {5, -3, 5, 25},
      {256, 13, 1, 13},
  };
  for (const auto& c : cases) {
    sink.clear();
    QvSmartPtr<QvDbLine> entity = line(0, red, c.color, c.lineweight);
    drawTop(entity.get());
    ASSERT_EQ(sink.kinds(), "polyline");
    const SubEntityTraitsRecord& traits = *sink[0].traits;
    EXPECT_EQ(EntityColor(traits.color).toIndexed(), c.expectedColor) << c.color;
    EXPECT_EQ(traits.lineweight, c.expectedLineweight) << c.lineweight;
    EXPECT_TRUE(traits.layerId == red);
    EXPECT_EQ(traits.flags, 0u);
  }
}

TEST_F(DrawingTraitsTest, BlockEntitiesOnLayerZeroTakeTheReferenceLayerAndItsByBlockValues)
{
  const QvDbObjectId red = addLayer(u"Red", 1, 50);
  const QvDbObjectId blue = addLayer(u"Blue", 5, 18);
  Reference reference;
  reference.block = addBlock(
      u"B", {line(0, layerZero(), 0, -2), line(1, layerZero(), 256, -1), line(2, blue, 256, -2), line(3, blue, 0, -1)});
  reference.layer = red;
  drawTop(&reference);
  ASSERT_EQ(sink.kinds(), "polyline,polyline,polyline,polyline");
  const struct
  {
    QvDbObjectId layer;
    std::int16_t color;
    std::int32_t lineweight;
  } expected[] = {{red, 3, 35}, {red, 1, 50}, {blue, 5, 35}, {blue, 3, 18}};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const SubEntityTraitsRecord& traits = *sink[i].traits;
    EXPECT_TRUE(traits.layerId == expected[i].layer) << i;
    EXPECT_EQ(EntityColor(traits.color).toIndexed(), expected[i].color) << i;
    EXPECT_EQ(traits.lineweight, expected[i].lineweight) << i;
  }
  // The traits before the reference are back once it is drawn.
  EXPECT_EQ(vectorizer.traitsInterface().colorIndex(), 3);
}

TEST_F(DrawingTraitsTest, LayersOffFrozenOrNotPlottedHideTheirGeometry)
{
  const QvDbObjectId shown = addLayer(u"Shown", 2, -3);
  const QvDbObjectId hidden = addLayer(u"Hidden", 2, -3);
  Reference reference;
  reference.block = addBlock(u"B", {line(0, layerZero(), 0, -2), line(1, shown, 0, -2)});
  reference.layer = hidden;
  const struct
  {
    const char* state;
    bool plotting;
    std::function<void(QvDbLayerTableRecord&)> change;
    std::uint32_t flags;
    std::size_t drawn;
  } cases[] = {
      {"on", false, [](QvDbLayerTableRecord&) {}, 0, 2},
      {"off", false, [](QvDbLayerTableRecord& layer) { layer.setIsOff(true); }, kTraitsHidden, 1},
      {"frozen", false, [](QvDbLayerTableRecord& layer) { layer.setIsFrozen(true); }, kTraitsNotShown, 0},
      {"not plotted", false, [](QvDbLayerTableRecord& layer) { layer.setIsPlottable(false); }, 0, 2},
      {"not plotted, plotting", true, [](QvDbLayerTableRecord& layer) { layer.setIsPlottable(false); }, kTraitsHidden,
       1},
  };
  for (const auto& c : cases) {
    changeLayer(hidden, [](QvDbLayerTableRecord& layer) {
      layer.setIsOff(false);
      layer.setIsFrozen(false);
      layer.setIsPlottable(true);
    });
    changeLayer(hidden, c.change);
    context.plotting = c.plotting;
    // A fresh context empties the layer cache, as a new regeneration would.
    vectorizer.setDrawContext(&context);
    sink.clear();
    // A hidden reference still draws its children (they may be on other layers); a
    // frozen one draws nothing. The entity of layer zero takes the reference's layer.
    drawTop(&reference);
    EXPECT_EQ(sink.size(), c.drawn) << c.state;
    if (!sink.primitives().empty())
      EXPECT_TRUE(sink.last().traits->layerId == shown) << c.state;
    // An entity of the layer at top level is dropped by the primitive gate.
    sink.clear();
    QvSmartPtr<QvDbLine> entity = line(0, hidden, 1, -1);
    drawTop(entity.get());
    EXPECT_EQ(sink.size(), c.flags ? 0u : 1u) << c.state;
    // With the mode bits the hidden geometry is drawn and carries its flags.
    vectorizer.setModeFlags(kModeNoViewportDraw | kModeDrawHidden | kModeDrawNotShown);
    drawTop(entity.get());
    ASSERT_FALSE(sink.primitives().empty()) << c.state;
    EXPECT_EQ(sink.last().traits->flags, c.flags) << c.state;
    vectorizer.setModeFlags(kModeNoViewportDraw);
  }
}

// The y of each line drawn, in drawing order.
std::vector<double> drawnLines(const RecordingGeometry& sink)
{
  std::vector<double> ys;
  for (const RecordedPrimitive& primitive : sink.primitives())
    ys.push_back(primitive.points.at(0).y);
  return ys;
}

TEST_F(DrawingTraitsTest, BlocksDrawInSortTableOrderWhenSortentsAsks)
{
  const QvDbObjectId blockId = addBlock(u"B", {line(0, layerZero(), 1, -1), line(1, layerZero(), 1, -1),
                                               line(2, layerZero(), 1, -1), line(3, layerZero(), 1, -1)});
  QvSmartPtr<QvDbBlockTableRecord> block(blockId.openObjectOrThrow(kForWrite));
  std::vector<QvDbObjectId> ids;
  for (QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(); !it->done(); it->step())
    ids.push_back(it->objectId());
  ASSERT_EQ(ids.size(), 4u);
  // The table as a file gives it: line 2 first, line 0 last; lines 1 and 3 keep their
  // own handles, which lie between.
  QvSmartPtr<QvDbSortentsTable> table = QvDbSortentsTable::makeObject();
  table->sortentsImpl()->sortHandles.emplace(ids[2], 1);
  table->sortentsImpl()->sortHandles.emplace(ids[0], ids[3].handleOf().value() + 1);
  block->ensureExtensionDictionary();
  QvSmartPtr<QvDbDictionary> dictionary(block->extensionDictionaryId().openObjectOrThrow(kForWrite));
  dictionary->putEntry(u"ACAD_SORTENTS", table.get());
  dictionary = nullptr;
  block = nullptr;
  table = nullptr;

  const QvSmartPtr<QvDbObject> record = blockId.openObjectOrThrow(kForRead);
  drawTop(QvSmartPtr<QvGiDrawable>(record).get());
  EXPECT_EQ(drawnLines(sink), (std::vector<double>{2, 1, 3, 0}));

  // Regeneration follows SORTENTS bit 32, plotting bit 16.
  const std::vector<double> sorted{2, 1, 3, 0};
  const std::vector<double> inserted{0, 1, 2, 3};
  const struct
  {
    int sortents;
    bool plotting;
    const std::vector<double>& order;
  } cases[] = {{127 & ~32, false, inserted}, {127 & ~32, true, sorted}, {127 & ~16, true, inserted},
               {127 & ~16, false, sorted}};
  for (const auto& c : cases) {
    m_database->updateSORTENTS(c.sortents);
    context.plotting = c.plotting;
    sink.clear();
    drawTop(QvSmartPtr<QvGiDrawable>(record).get());
    EXPECT_EQ(drawnLines(sink), c.order) << c.sortents << " " << c.plotting;
  }
  context.plotting = false;
}

TEST_F(DrawingTraitsTest, TheTextStyleRecordFillsTheDrawingStyle)
{
  QvSmartPtr<QvDbTextStyleTableRecord> record = QvDbTextStyleTableRecord::makeObject();
  record->setName(u"Mirrored");
  record->assignFontFile(u"romans.shx");
  record->assignBigFontFile(u"bigfont.shx");
  record->setTextSize(2.5);
  record->setXScale(0.8);
  // 100° lies in the band of obliquing that is refused.
  record->setObliquingAngle(100.0 * 3.141592653589793 / 180.0);
  record->setBackwards(true);
  record->setVertical(true);
  record->setIsShapeFile(true);
  const QvSmartPtr<QvDbSymbolTable> table(m_database->databaseImpl()->textStyleTableId.openObjectOrThrow(kForWrite));
  const QvDbObjectId id = table->add(record.get());
  record = nullptr;

  QvGiTextStyle style;
  ASSERT_TRUE(giTextStyleFromRecordId(id, style));
  EXPECT_EQ(style.fontFileName(), QvString(u"romans.shx"));
  EXPECT_EQ(style.bigFontFileName(), QvString(u"bigfont.shx"));
  EXPECT_EQ(style.textSize, 2.5);
  EXPECT_EQ(style.xScale, 0.8);
  EXPECT_EQ(style.obliqueAngle, 0.0);
  EXPECT_TRUE(style.isBackward());
  EXPECT_FALSE(style.isUpsideDown());
  EXPECT_TRUE(style.isVertical());
  EXPECT_TRUE(style.isShapeFile());
  EXPECT_TRUE(style.fontsLoaded());
  // Not a text style record: the style stays as it was.
  QvGiTextStyle untouched;
  EXPECT_FALSE(giTextStyleFromRecordId(layerZero(), untouched));
  EXPECT_FALSE(giTextStyleFromRecordId(QvDbObjectId(), untouched));
  EXPECT_EQ(untouched.textSize, 0.2);
}

} // namespace
