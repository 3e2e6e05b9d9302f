#include "database/core/QvDbEntityWithGrDataPE.h"
#include "database/core/QvDbGripPointsPE.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "entities/block/QvDbBlockReference.h"
#include "entities/QvDbCircle.h"
#include "entities/QvDbLine.h"
#include "FilingTestSupport.h"
#include "geometry/QvGeExtents3d.h"
#include "graphics/gi/QvGiBaseVectorizer.h"
#include "graphics/gi/QvGiPathNode.h"
#include "graphics/gs/QvGsModel.h"
#include "graphics/gs/QvGsNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

struct ShapeImpl : QvDbEntityImpl
{
  QvGePoint3d position;
  std::vector<QvSmartPtr<QvDbEntity>> children;
};

// An entity at a point that draws a unit circle about it and a line of 3 along x, or,
// when it has children, the children moved by (10, 0, 0), as a block reference does.
// Its grip is its point.
class ShapeEntity : public QvDbEntity
{
  QV_DECLARE_MEMBERS(ShapeEntity);
  QV_DECLARE_DB_FACTORY(ShapeEntity);

  static QvSmartPtr<ShapeEntity> at(const QvGePoint3d& position)
  {
    QvSmartPtr<ShapeEntity> shape = makeObject();
    shape->shape()->position = position;
    return shape;
  }
  const QvGePoint3d& position() const { return shape()->position; }
  void adopt(const QvSmartPtr<QvDbEntity>& child) { shape()->children.push_back(child); }

  bool drawInWorld(QvGiWorldDraw* worldDraw) const override
  {
    QvGiWorldGeometry& geometry = worldDraw->worldGeometry();
    if (!shape()->children.empty()) {
      geometry.pushModelMatrix(QvGeMatrix4x4::translationOf(QvGeVector3d(10, 0, 0)));
      for (const QvSmartPtr<QvDbEntity>& child : shape()->children)
        geometry.drawNested(child.get());
      geometry.popModelMatrix();
      return true;
    }
    geometry.drawCircle(position(), 1, QvGeVector3d(0, 0, 1));
    const QvGePoint3d line[] = {position(), position() + QvGeVector3d(3, 0, 0)};
    geometry.drawPolyline(2, line);
    return true;
  }
  int transformInPlace(const QvGeMatrix4x4& matrix) override
  {
    requireWriteAccess();
    shape()->position.applyMatrix(matrix);
    return eOk;
  }
  int gripPoints(QvGePoint3dArray& points) const override
  {
    points.append(position());
    return eOk;
  }
  int readDwgData(QvDbDwgFiler* filer) override
  {
    QvDbEntity::readDwgData(filer);
    shape()->position = filer->readPoint3d();
    return eOk;
  }
  void writeDwgData(QvDbDwgFiler* filer) const override
  {
    QvDbEntity::writeDwgData(filer);
    filer->writePoint3d(position());
  }

protected:
  explicit ShapeEntity(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }

private:
  ShapeImpl* shape() const { return static_cast<ShapeImpl*>(objectImpl()); }
};

}

QV_DEFINE_MEMBERS_WITH(ShapeEntity, QvDbEntity, u"ShapeEntity", &ShapeEntity::createInstance,
                       (QvClassFilingData{27, 0, 0, u"SHAPEENTITY", u"QvTest"}))
QV_DEFINE_DB_FACTORY(ShapeEntity, ShapeImpl)

namespace {

// Logs the traits and primitives it receives.
class RecordingVectorizer : public QvStaticRxObject<QvGiBaseVectorizer>
{
public:
  void setLayerId(const QvDbObjectId& id) override { log("layer:" + name(id)); }
  void setPackedColor(std::uint32_t color) override { log("color:" + std::to_string(color)); }
  void setLinetypeId(const QvDbObjectId& id) override { log("linetype:" + name(id)); }
  void setLwValue(std::int32_t lineweight) override { log("lineweight:" + std::to_string(lineweight)); }
  void setDashScale(double scale) override { log("scale:" + std::to_string(scale)); }
  void setExtrusionDepth(double thickness) override { log("thickness:" + std::to_string(thickness)); }
  void setPlotStyleRef(int type, const QvDbObjectId&) override { log("plotStyle:" + std::to_string(type)); }
  void drawCircle(const QvGePoint3d&, double, const QvGeVector3d&) override { log("circle"); }
  void drawPolyline(std::int32_t count, const QvGePoint3d*, const QvGeVector3d*, std::int32_t) override
  {
    log("polyline:" + std::to_string(count));
  }
  void drawRay(const QvGePoint3d&, const QvGePoint3d&) override { log("ray"); }

  Log calls;

private:
  void log(std::string call) { calls.push_back(std::move(call)); }
  static std::string name(const QvDbObjectId& id) { return symbolTableRecordName(id).toUtf8(); }
};

// Stored graphics of one ray, and a world drawing that asks for the viewport drawing.
class RayGraphics : public QvStaticRxObject<QvDbEntityWithGrDataPE>
{
public:
  bool drawStoredGraphics(const QvDbEntity*, QvGiWorldDraw* worldDraw) const override
  {
    worldDraw->worldGeometry().drawRay(QvGePoint3d(0, 0, 0), QvGePoint3d(1, 0, 0));
    return false;
  }
};

// Grips of the test entity: one at (7, 7, 7).
class FixedGrips : public QvStaticRxObject<QvDbGripPointsPE>
{
public:
  int gripPoints(const QvDbEntity*, QvGePoint3dArray& points) const override
  {
    points.append(QvGePoint3d(7, 7, 7));
    return eOk;
  }
  int moveGrips(QvDbEntity*, const QvGePoint3dArray&, const QvArray<std::int32_t>&) const override { return eOk; }
  int stretchPoints(const QvDbEntity*, QvGePoint3dArray&) const override { return eOk; }
  int moveStretchPoints(QvDbEntity*, const QvGePoint3dArray&, const QvArray<std::int32_t>&) const override
  {
    return eOk;
  }
  int snapPoints(const QvDbEntity*, int, std::int32_t, const QvGePoint3d&, const QvGePoint3d&, const QvGeMatrix4x4&,
                 QvGePoint3dArray&, const QvGeMatrix4x4&) const override
  {
    return eOk;
  }
};

class EntityDrawingTest : public FilingTest
{
protected:
  void SetUp() override
  {
    FilingTest::SetUp();
    for (const Registration& entry : kExtensions) {
      if (!entry.descriptor()) {
        entry.registerClass();
        m_unregister.push_back(entry.unregisterClass);
      }
    }
    ShapeEntity::registerClass();
    database = makeFilingDatabase();
  }
  void TearDown() override
  {
    database = nullptr;
    ShapeEntity::unregisterClass();
    for (auto it = m_unregister.rbegin(); it != m_unregister.rend(); ++it)
      (*it)();
    FilingTest::TearDown();
  }

  QvDbObjectId layer(const char16_t* name) const
  {
    return symbolTableRecordId(database->databaseImpl()->layerTableId, name);
  }
  QvSmartPtr<ShapeEntity> addShape(const QvGePoint3d& position)
  {
    QvSmartPtr<ShapeEntity> shape = ShapeEntity::at(position);
    database->addObject(shape.get());
    return shape;
  }
  // A shape drawing its children, each a shape at a point, added to the database.
  QvSmartPtr<ShapeEntity> addGroup(std::initializer_list<QvGePoint3d> children)
  {
    QvSmartPtr<ShapeEntity> group = addShape(QvGePoint3d(0, 0, 0));
    for (const QvGePoint3d& position : children)
      group->adopt(ShapeEntity::at(position));
    return group;
  }
  static QvGePoint3d positionOf(const QvRxObjectPtr& piece) { return QvSmartPtr<ShapeEntity>(piece)->position(); }

  QvSmartPtr<QvDbDatabase> database;

private:
  struct Registration
  {
    QvRxClass* (*descriptor)();
    void (*registerClass)();
    void (*unregisterClass)();
  };
  static constexpr Registration kExtensions[] = {
      {&QvDbEntityWithGrDataPE::classDescriptor, &QvDbEntityWithGrDataPE::registerClass,
       &QvDbEntityWithGrDataPE::unregisterClass},
      {&QvDbGripPointsPE::classDescriptor, &QvDbGripPointsPE::registerClass, &QvDbGripPointsPE::unregisterClass},
  };
  std::vector<void (*)()> m_unregister;
};

TEST_F(EntityDrawingTest, TheTraitsAreSetBeforeTheEntityDraws)
{
  QvSmartPtr<ShapeEntity> shape = addShape(QvGePoint3d(0, 0, 0));
  shape->setLayerId(layer(u"Walls"));
  shape->setColorIndex(3);
  shape->setLinetypeByName(u"Dashed");
  shape->setLineWeight(35);
  shape->setLinetypeScale(2.5);
  shape->setPlotStyleByType(2, QvDbObjectId());
  RecordingVectorizer recorder;
  recorder.drawNested(shape.get());
  const std::uint32_t colorWord = (std::uint32_t(kColorByACI) << 24) | 3;
  EXPECT_EQ(recorder.calls, (Log{"layer:Walls", "color:" + std::to_string(colorWord), "linetype:Dashed",
                                 "lineweight:35", "scale:2.500000", "thickness:0.000000", "plotStyle:2", "circle",
                                 "polyline:2"}));

  // Unset ids are filled on the way; by-layer values go as they are.
  QvSmartPtr<TestEntity> plain = addEntity(database.get());
  RecordingVectorizer second;
  EXPECT_EQ(plain->setDrawableAttributes(&second.traitsInterface()), std::uint32_t(kDrawableIsAnEntity));
  EXPECT_EQ(second.calls.front(), "layer:0");
  EXPECT_EQ(second.calls[1], "color:" + std::to_string(std::uint32_t(kColorByLayer) << 24));
  EXPECT_EQ(second.calls[2], "linetype:ByLayer");

  plain->setVisibility(1);
  EXPECT_EQ(plain->setDrawableAttributes(nullptr), std::uint32_t(kDrawableIsAnEntity | kDrawableIsInvisible));
}

TEST_F(EntityDrawingTest, TheBaseDrawsStoredGraphicsThroughItsExtension)
{
  QvSmartPtr<TestEntity> plain = addEntity(database.get());
  RecordingVectorizer recorder;
  EXPECT_TRUE(plain->drawInWorld(&recorder));
  EXPECT_TRUE(recorder.calls.empty());

  RayGraphics graphics;
  TestEntity::classDescriptor()->setProtocolExtension(QvDbEntityWithGrDataPE::classDescriptor(), &graphics);
  EXPECT_FALSE(plain->drawInWorld(&recorder));
  TestEntity::classDescriptor()->removeProtocolExtension(QvDbEntityWithGrDataPE::classDescriptor());
  EXPECT_EQ(recorder.calls, (Log{"ray"}));
}

TEST_F(EntityDrawingTest, ExtentsAreThoseOfTheDrawing)
{
  QvGeExtents3d extents;
  ASSERT_EQ(addShape(QvGePoint3d(5, 5, 0))->geometricExtents(extents), eOk);
  EXPECT_TRUE(extents.minPoint().coincides(QvGePoint3d(4, 4, 0)));
  EXPECT_TRUE(extents.maxPoint().coincides(QvGePoint3d(8, 6, 0)));
  ASSERT_EQ(addGroup({QvGePoint3d(0, 0, 0)})->geometricExtents(extents), eOk);
  EXPECT_TRUE(extents.minPoint().coincides(QvGePoint3d(9, -1, 0)));
  EXPECT_EQ(addEntity(database.get())->geometricExtents(extents), eNullExtents);
}

TEST_F(EntityDrawingTest, ExplodingByDrawingCopiesNestedEntitiesUnderTheTransform)
{
  QvSmartPtr<ShapeEntity> group = addGroup({QvGePoint3d(1, 0, 0), QvGePoint3d(0, 1, 0)});
  QvArray<QvRxObjectPtr> pieces;
  ASSERT_EQ(group->explodeGeometry(pieces), eOk);
  ASSERT_EQ(pieces.length(), 2u);
  EXPECT_TRUE(positionOf(pieces[0]).coincides(QvGePoint3d(11, 0, 0)));
  EXPECT_TRUE(positionOf(pieces[1]).coincides(QvGePoint3d(10, 1, 0)));
  EXPECT_FALSE(QvSmartPtr<ShapeEntity>(pieces[0])->isDatabaseResident());

  EXPECT_EQ(group->explode(pieces), eNotApplicable);
  EXPECT_EQ(addEntity(database.get())->explodeGeometry(pieces), eCannotExplodeEntity);
  EXPECT_EQ(pieces.length(), 2u);
  // A shape's own drawing makes a circle and a line.
  ASSERT_EQ(addShape(QvGePoint3d(0, 0, 0))->explodeGeometry(pieces), eOk);
  ASSERT_EQ(pieces.length(), 4u);
  EXPECT_TRUE(QvDbCircle::cast(pieces[2].get()));
  EXPECT_TRUE(QvDbLine::cast(pieces[3].get()));
  pieces.setLength(2);

  QvSmartPtr<QvDbBlockTableRecord> block =
      addRecord<QvDbBlockTableRecord>(database->databaseImpl()->blockTableId, u"Pieces");
  QvArray<QvDbObjectId> ids;
  EXPECT_EQ(group->explodeToBlock(block.get(), &ids), eNotApplicable);
  EXPECT_TRUE(ids.isEmpty());
  ASSERT_EQ(group->explodeGeometryToBlock(block.get(), &ids), eOk);
  ASSERT_EQ(ids.length(), 2u);
  EXPECT_EQ(open<ShapeEntity>(ids[1], kForRead)->ownerIdChecked(), block->selfId());
  EXPECT_TRUE(open<ShapeEntity>(ids[1], kForRead)->position().coincides(QvGePoint3d(10, 1, 0)));
}

TEST_F(EntityDrawingTest, AnEntityIsReplacedByWhatItsDrawingMakes)
{
  for (const int version : {kDwgR12, kDwgR2000}) {
    QvSmartPtr<ShapeEntity> group = addGroup({QvGePoint3d(1, 2, 3)});
    const QvDbObjectId id = group->selfId();
    QvSmartPtr<QvDbEntity> replacement;
    ASSERT_EQ(QvDbEntity::explodeToEntities(replacement, group.get(), version, false), eOk);
    EXPECT_FALSE(replacement->isDatabaseResident());
    EXPECT_EQ(group->selfId(), id);

    ASSERT_EQ(QvDbEntity::explodeToEntities(replacement, group.get(), version, true), eOk);
    EXPECT_EQ(open<QvDbEntity>(id, kForRead).get(), replacement.get());
    EXPECT_TRUE(QvSmartPtr<ShapeEntity>(replacement)->position().coincides(QvGePoint3d(11, 2, 3)));
    EXPECT_FALSE(group->isDatabaseResident());
  }

  QvSmartPtr<TestEntity> empty = addEntity(database.get());
  QvSmartPtr<QvDbEntity> replacement;
  EXPECT_EQ(QvDbEntity::explodeToEntities(replacement, empty.get(), kDwgR2007, true), eOk);
  EXPECT_TRUE(empty->isErased());
  EXPECT_TRUE(replacement.isNull());

  // Several pieces go into a new anonymous block, whose reference takes the place.
  QvSmartPtr<ShapeEntity> pair = addGroup({QvGePoint3d(0, 0, 0), QvGePoint3d(1, 0, 0)});
  const QvDbObjectId pairId = pair->selfId();
  ASSERT_EQ(QvDbEntity::explodeToEntities(replacement, pair.get(), kDwgR2007, true), eOk);
  const QvSmartPtr<QvDbBlockReference> reference = QvDbBlockReference::cast(replacement.get());
  ASSERT_TRUE(reference);
  EXPECT_EQ(open<QvDbEntity>(pairId, kForRead).get(), replacement.get());
  const QvSmartPtr<QvDbBlockTableRecord> block = open<QvDbBlockTableRecord>(reference->blockTableRecord(), kForRead);
  EXPECT_TRUE(block->getName().toUtf8().starts_with("*X"));
  int count = 0;
  for (QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(); !it->done(); it->step())
    ++count;
  EXPECT_EQ(count, 2);
}

// A graphics model that notes each path it is handed, innermost first, before marking it.
class PathRecordingModel : public QvGsBaseModel
{
public:
  void markPath(const QvGiPathNode* path, bool on) override
  {
    std::vector<QvDbObjectId> ids;
    for (const QvGiPathNode* node = path; node; node = node->parentNode()) {
      ids.push_back(node->transientDrawable() ? node->transientDrawable()->drawableId() : node->persistentId());
      EXPECT_EQ(node->selectionMarker(), -1);
    }
    paths.push_back(ids);
    QvGsBaseModel::markPath(path, on);
  }

  std::vector<std::vector<QvDbObjectId>> paths;
};

QvSmartPtr<QvGiDrawable> openForModel(const QvDbObjectId& id)
{
  return id.fetchObject(kForRead);
}

TEST_F(EntityDrawingTest, MarkingInTheGraphicsModelHandsTheContainerPathInnermostFirst)
{
  QvStaticRxObject<PathRecordingModel> model;
  model.setOpenDrawableFn(&openForModel);
  // A shape in block "B" and a reference to B in block "Outer".
  QvSmartPtr<QvDbBlockTableRecord> block =
      addRecord<QvDbBlockTableRecord>(database->databaseImpl()->blockTableId, u"B");
  QvSmartPtr<QvDbBlockTableRecord> outer =
      addRecord<QvDbBlockTableRecord>(database->databaseImpl()->blockTableId, u"Outer");
  QvSmartPtr<ShapeEntity> inner = ShapeEntity::at(QvGePoint3d(1, 0, 0));
  const QvDbObjectId innerId = block->appendEntity(inner.get());
  QvSmartPtr<QvDbBlockReference> reference = QvDbBlockReference::makeObject();
  reference->setBlockTableRecord(block->selfId());
  const QvDbObjectId referenceId = outer->appendEntity(reference.get());

  // Without a graphics node nothing is handed.
  EXPECT_EQ(inner->markInGraphicsModel(true), eOk);
  EXPECT_TRUE(model.paths.empty());

  // The model's node for the entity makes itself the entity's node.
  QvGsNode* node = model.nodeFor(inner.get());
  EXPECT_EQ(inner->graphicsNode(), node);
  EXPECT_EQ(model.nodeFor(inner.get()), node);
  EXPECT_EQ(inner->markInGraphicsModel(true), eOk);
  const QvArray<QvDbObjectId> idPath{referenceId, innerId};
  EXPECT_EQ(inner->markInGraphicsModel(true, &idPath), eOk);
  ASSERT_EQ(model.paths.size(), 2u);
  EXPECT_EQ(model.paths[0], (std::vector<QvDbObjectId>{innerId, block->selfId()}));
  EXPECT_EQ(model.paths[1],
            (std::vector<QvDbObjectId>{innerId, block->selfId(), referenceId, outer->selfId()}));
  // The entity in the block is marked to draw again.
  EXPECT_TRUE(model.findNode(innerId)->hasFlag(kNodePathMarked));

  const QvArray<QvDbObjectId> none;
  EXPECT_EQ(inner->markInGraphicsModel(false, &none), eInvalidInput);
  EXPECT_EQ(model.paths.size(), 2u);
  // Gone from the model, the node is no longer the entity's, also when a node of another
  // drawable takes its place in memory.
  model.detachNode(node);
  EXPECT_EQ(inner->graphicsNode(), nullptr);
  node = model.nodeFor(inner.get());
  EXPECT_EQ(inner->graphicsNode(), node);
  inner->attachGraphicsNode(model.nodeFor(reference.get()));
  EXPECT_EQ(inner->graphicsNode(), nullptr);
}

// A model may outlive the drawing its nodes came from (a device keeps it after an
// external reference is unloaded): its nodes then go without touching the drawing.
TEST_F(EntityDrawingTest, AModelOutlivesTheDrawingOfItsNodes)
{
  auto model = std::make_unique<QvStaticRxObject<QvGsBaseModel>>();
  model->setOpenDrawableFn(&openForModel);
  QvSmartPtr<QvDbDatabase> drawing = makeFilingDatabase();
  QvSmartPtr<QvDbBlockTableRecord> block =
      addRecord<QvDbBlockTableRecord>(drawing->databaseImpl()->blockTableId, u"B");
  QvSmartPtr<ShapeEntity> shape = ShapeEntity::at(QvGePoint3d(1, 0, 0));
  block->appendEntity(shape.get());
  QvGsNode* node = model->nodeFor(shape.get());
  EXPECT_EQ(shape->graphicsNode(), node);
  shape = nullptr;
  block = nullptr;
  drawing = nullptr;
  model.reset();
}

TEST_F(EntityDrawingTest, SavedGraphicsCountTheirBytesAndRecords)
{
  const auto header = [](const QvBinaryData& bytes, int at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
      value |= std::uint32_t(bytes[std::uint32_t(at + i)]) << (8 * i);
    return value;
  };
  // The opcodes of the records, in order.
  const auto opcodes = [&](const QvBinaryData& bytes) {
    std::vector<std::uint32_t> found;
    for (std::uint32_t at = 8; at + 8 <= bytes.length(); at += header(bytes, int(at)))
      found.push_back(header(bytes, int(at + 4)));
    return found;
  };
  // The entity draws nested: its traits (layer, colour, linetype, lineweight, linetype
  // scale, thickness, plot style) come first, 4 records of 12 bytes and 3 of 16.
  const std::vector<std::uint32_t> traits = {16, 22, 18, 23, 24, 25, 26};
  const std::uint32_t traitsSize = 4 * 12 + 3 * 16;
  QvBinaryData bytes;
  QvSmartPtr<TestEntity> plain = addEntity(database.get());
  plain->entityImpl()->saveGraphics(plain.get(), bytes, kDwgR2007);
  ASSERT_EQ(bytes.length(), 8u + traitsSize);
  EXPECT_EQ(header(bytes, 0), 8u + traitsSize);
  EXPECT_EQ(header(bytes, 4), 7u);
  EXPECT_EQ(opcodes(bytes), traits);

  QvSmartPtr<ShapeEntity> shape = addShape(QvGePoint3d(0, 0, 0));
  shape->entityImpl()->saveGraphics(shape.get(), bytes, kDwgR2007);
  // A circle (64 bytes) and a polyline of two points without normal (12 + 48).
  ASSERT_EQ(bytes.length(), 8u + traitsSize + 64 + 60);
  EXPECT_EQ(header(bytes, 0), 8u + traitsSize + 124);
  EXPECT_EQ(header(bytes, 4), 9u);
  std::vector<std::uint32_t> drawn = traits;
  drawn.insert(drawn.end(), {2, 6});
  EXPECT_EQ(opcodes(bytes), drawn);

  // A drawing that keeps no proxy graphics stores the outline box: the class name and
  // the rectangle of the flat extents.
  database->updatePROXYGRAPHICS(0);
  shape->entityImpl()->saveGraphics(shape.get(), bytes, kDwgR2007);
  EXPECT_EQ(opcodes(bytes), (std::vector<std::uint32_t>{38, 6}));
}

// An entity of the drawing's own classes keeps its graphics in a DXF file for readers
// that do not know its class; an entity of a fixed class does not.
TEST_F(EntityDrawingTest, DxfKeepsTheGraphicsOfTheDrawingsOwnClasses)
{
  QvSmartPtr<ShapeEntity> shape = addShape(QvGePoint3d(0, 0, 0));
  QvBinaryData expected;
  shape->entityImpl()->saveGraphics(shape.get(), expected, kDwgR2007);
  ASSERT_FALSE(expected.isEmpty());
  const QvDbObjectId shapeId = shape->objectImpl()->objectId();
  shape.release();
  const QvSmartPtr<ShapeEntity> copy = passThrough<ShapeEntity>(shapeId, {"text", &throughDxfText, kDwgR2007});
  EXPECT_EQ(copy->savedGraphics(), expected);

  QvSmartPtr<QvDbLine> line = QvDbLine::makeObject();
  const QvDbObjectId lineId = database->addObject(line.get());
  line.release();
  EXPECT_TRUE(passThrough<QvDbLine>(lineId, {"text", &throughDxfText, kDwgR2007})->savedGraphics().isEmpty());
}

TEST_F(EntityDrawingTest, GripsGoThroughTheExtensionOrMoveTheEntity)
{
  QvSmartPtr<TestEntity> plain = addEntity(database.get());
  QvGePoint3dArray points;
  const QvGeMatrix4x4 identity;
  EXPECT_EQ(plain->gripPoints(points), eNotImplemented);
  EXPECT_EQ(plain->stretchPoints(points), eNotImplemented);
  EXPECT_EQ(plain->snapPoints(0, 0, QvGePoint3d(), QvGePoint3d(), identity, points, identity), eNotImplemented);
  EXPECT_EQ(plain->moveGrips(points, QvArray<std::int32_t>()), eInvalidInput);
  // Without grips the first index lies outside them.
  EXPECT_EQ(errorCodeOf([&] { plain->moveGrips(QvGePoint3dArray{QvGePoint3d()}, QvArray<std::int32_t>{0}); }),
            eInvalidIndex);

  FixedGrips grips;
  TestEntity::classDescriptor()->setProtocolExtension(QvDbGripPointsPE::classDescriptor(), &grips);
  EXPECT_EQ(plain->gripPoints(points), eOk);
  EXPECT_EQ(plain->moveGrips(points, QvArray<std::int32_t>()), eOk);
  TestEntity::classDescriptor()->removeProtocolExtension(QvDbGripPointsPE::classDescriptor());
  ASSERT_EQ(points.length(), 1u);
  EXPECT_TRUE(points[0].coincides(QvGePoint3d(7, 7, 7)));

  // A class with grips of its own moves by the offset of the first index.
  QvSmartPtr<ShapeEntity> shape = addShape(QvGePoint3d(1, 1, 0));
  const QvGePoint3dArray targets{QvGePoint3d(4, 5, 6)};
  EXPECT_EQ(shape->moveGrips(targets, QvArray<std::int32_t>{0}), eOk);
  EXPECT_TRUE(shape->position().coincides(QvGePoint3d(4, 5, 6)));
  EXPECT_EQ(errorCodeOf([&] { shape->moveGrips(targets, QvArray<std::int32_t>{1}); }), eInvalidIndex);
}

}
