#include "database/conversion/QvDbCloneFilers.h"
#include "database/conversion/QvDbIdMapping.h"
#include "database/core/QvDbXrecord.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbLinetypeTable.h"
#include "entities/QvDbLine.h"
#include "DrawingTestSupport.h"

#include <gtest/gtest.h>

namespace {

class CloneTest : public DrawingTest
{
protected:
  // A line of the drawing's model space on a new layer "WALLS" drawn with a new
  // linetype "DASHED".
  static QvDbObjectId addLineOnWalls(QvDbDatabase* database)
  {
    const QvDbObjectId dashed =
        addRecord<QvDbLinetypeTableRecord>(database->linetypeTableId(), u"DASHED")->objectImpl()->objectId();
    QvSmartPtr<QvDbLayerTableRecord> walls = addRecord<QvDbLayerTableRecord>(database->layerTableId(), u"WALLS");
    walls->setLinetypeObjectId(dashed);
    QvSmartPtr<QvDbLine> line = QvDbLine::makeObject();
    line->putEndPoint(QvGePoint3d(10, 0, 0));
    const QvDbObjectId id = open<QvDbBlockTableRecord>(database->modelSpaceRecordId(), kForWrite)->appendEntity(line.get());
    line->setLayerId(walls->objectImpl()->objectId());
    return id;
  }

  // Clones the line into the destination's model space as the mapping's kind asks.
  static QvDbObjectId cloneLine(QvDbIdMapping& mapping, const QvDbObjectId& line)
  {
    QvDbDatabase::mapDatabaseRoots(mapping);
    const QvSmartPtr<QvDbObject> source = line.openObjectOrThrow(kForRead);
    const QvSmartPtr<QvDbObject> clone = mapping.sourceDatabase() == mapping.destinationDatabase()
                                             ? source->deepCloneInto(mapping)
                                             : source->wblockCloneInto(mapping);
    mapping.translateOwners();
    QvDbXlateFiler::processIdMap(mapping);
    return clone->objectImpl()->objectId();
  }
};

TEST_F(CloneTest, MappingKeepsPairsInTheirFirstOrder)
{
  QvSmartPtr<QvDbDatabase> drawing = newDrawing();
  QvSmartPtr<QvDbIdMappingImpl> mapping = QvDbIdMappingImpl::makeThroughClass();
  ASSERT_TRUE(mapping);
  mapping->setSourceDatabase(drawing.get());
  EXPECT_EQ(mapping->destinationDatabase(), drawing.get());
  const QvDbObjectId a = drawing->layerTableId();
  const QvDbObjectId b = drawing->blockTableId();
  mapping->assign({a, b, false, false});
  mapping->assign({b, a, true, false});
  mapping->assign({a, a, true, true});
  std::vector<QvDbIdPair> pairs = mapping->pairs();
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].key, a);
  EXPECT_EQ(pairs[0].value, a);
  EXPECT_TRUE(pairs[0].isOwnerXlated);
  EXPECT_EQ(mapping->clonedIdOf(b), a);
  EXPECT_TRUE(mapping->removeKey(a));
  EXPECT_FALSE(mapping->removeKey(a));
  pairs = mapping->pairs();
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].key, b);
  EXPECT_EQ(errorCodeOf([&] { mapping->assign({}); }), eNullObjectId);
}

// A wblock clone carries the hard-pointed layer and its linetype into the other drawing,
// where the line's references name the clones; a layer of the same name there stands
// for the source's.
TEST_F(CloneTest, WblockCloneCarriesWhatTheEntityPointsTo)
{
  for (const bool destinationHasWalls : {false, true}) {
    SCOPED_TRACE(destinationHasWalls);
    QvSmartPtr<QvDbDatabase> source = newDrawing();
    QvSmartPtr<QvDbDatabase> destination = newDrawing();
    const QvDbObjectId line = addLineOnWalls(source.get());
    QvDbObjectId existingWalls;
    if (destinationHasWalls)
      existingWalls = addRecord<QvDbLayerTableRecord>(destination->layerTableId(), u"WALLS")->objectImpl()->objectId();

    QvStaticRxObject<QvDbIdMappingImpl> mapping(source.get(), destination.get(), kCloneWblockObjects);
    const QvDbObjectId cloneId = cloneLine(mapping, line);

    const QvSmartPtr<QvDbLine> clone(cloneId.openObjectOrThrow(kForRead));
    EXPECT_EQ(cloneId.databaseOf(), destination.get());
    EXPECT_EQ(clone->objectImpl()->ownerId(), destination->modelSpaceRecordId());
    EXPECT_TRUE(clone->endPoint().coincides(QvGePoint3d(10, 0, 0)));
    const QvDbObjectId layerId = clone->getLayerId();
    EXPECT_EQ(layerId.databaseOf(), destination.get());
    EXPECT_EQ(layerId, open<QvDbSymbolTable>(destination->layerTableId(), kForRead)->getAt(u"WALLS"));
    if (destinationHasWalls) {
      EXPECT_EQ(layerId, existingWalls);
      continue;
    }
    const QvDbObjectId linetype = open<QvDbLayerTableRecord>(layerId, kForRead)->linetypeObjectId();
    EXPECT_EQ(linetype.databaseOf(), destination.get());
    EXPECT_EQ(linetype, open<QvDbSymbolTable>(destination->linetypeTableId(), kForRead)->getAt(u"DASHED"));
    EXPECT_FALSE(open<QvDbObject>(layerId, kForRead)->isMarkedCloned());
    auto it = open<QvDbBlockTableRecord>(destination->modelSpaceRecordId(), kForRead)->makeEntityIterator();
    EXPECT_FALSE(it->done());
    EXPECT_EQ(it->objectId(), cloneId);
  }
}

// A deep clone inside one drawing follows what the object owns: the clone gets an
// extension dictionary and xrecord of its own, owned through the clones, and keeps its
// references to the drawing's records. Cloning the same object again gives nothing.
TEST_F(CloneTest, DeepCloneCopiesWhatTheObjectOwns)
{
  QvSmartPtr<QvDbDatabase> drawing = newDrawing();
  const QvDbObjectId line = addLineOnWalls(drawing.get());
  QvDbObjectId sourceDictionary;
  {
    QvSmartPtr<QvDbLine> source(line.openObjectOrThrow(kForWrite));
    source->extensionXrecord(u"KEPT", 1);
    sourceDictionary = source->extensionDictionaryId();
  }
  QvStaticRxObject<QvDbIdMappingImpl> mapping(drawing.get(), drawing.get(), kCloneExplode);
  const QvDbObjectId cloneId = cloneLine(mapping, line);

  const QvSmartPtr<QvDbLine> clone(cloneId.openObjectOrThrow(kForRead));
  EXPECT_NE(cloneId, line);
  EXPECT_EQ(clone->getLayerId(), QvSmartPtr<QvDbLine>(line.openObjectOrThrow(kForRead))->getLayerId());
  const QvDbObjectId dictionary = clone->extensionDictionaryId();
  ASSERT_FALSE(dictionary.isNullId());
  EXPECT_NE(dictionary, sourceDictionary);
  const QvSmartPtr<QvDbDictionary> entries(dictionary.openObjectOrThrow(kForRead));
  EXPECT_EQ(entries->objectImpl()->ownerId(), cloneId);
  const QvDbObjectId xrecord = entries->findEntryId(u"KEPT");
  ASSERT_FALSE(xrecord.isNullId());
  EXPECT_EQ(xrecord.openObjectOrThrow(kForRead)->objectImpl()->ownerId(), dictionary);

  EXPECT_FALSE(line.openObjectOrThrow(kForRead)->deepCloneInto(mapping));
}

}
