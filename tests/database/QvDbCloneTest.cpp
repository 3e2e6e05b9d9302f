#include "database/conversion/QvDbCloneFilers.h"
#include "database/conversion/QvDbIdMapping.h"
#include "database/core/QvDbXrecord.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbLinetypeTable.h"
#include "entities/QvDb2dPolyline.h"
#include "entities/QvDb2dVertex.h"
#include "entities/QvDbLine.h"
#include "DrawingTestSupport.h"
#include "database/host/FileStreamBase.h"
#include "QvTestSupport.h"

#include <gtest/gtest.h>

#include <map>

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

  // A dictionary in the named-objects dictionary that owns the xrecords of the names, in
  // that order; their ids follow the dictionary's.
  static std::vector<QvDbObjectId> addOwner(QvDbDatabase* database, std::initializer_list<const char16_t*> names)
  {
    QvSmartPtr<QvDbDictionary> owner = QvDbDictionary::makeObject();
    std::vector<QvDbObjectId> ids{
        open<QvDbDictionary>(database->namedObjectsDictionaryId(), kForWrite)->setAt(u"OWNER", owner.get())};
    owner->setTreatElementsAsHard(true);
    for (const char16_t* name : names)
      ids.push_back(owner->setAt(name, QvDbXrecord::makeObject().get()));
    return ids;
  }

  // The ids a filer queued, in queue order.
  static std::vector<QvDbObjectId> queued(QvDbDeepCloneFiler& filer)
  {
    std::vector<QvDbObjectId> ids;
    filer.rewindQueue();
    for (QvDbObjectId id; filer.nextQueuedId(id);)
      ids.push_back(id);
    return ids;
  }

  // Clones the named block's entities into the same drawing (an explode's deep clone),
  // or model space's into a new drawing (a wblock clone), and translates the clones.
  QvSmartPtr<QvDbIdMappingImpl> cloneBlock(QvDbDatabase* source, QvDbDatabase* destination, const QvString& block)
  {
    const bool deep = source == destination;
    QvSmartPtr<QvDbIdMappingImpl> mapping = QvDbIdMappingImpl::makeThroughClass();
    mapping->setSourceDatabase(source);
    mapping->setDestinationDatabase(destination);
    mapping->setDeepCloneContext(deep ? kCloneExplode : kCloneWblockObjects);
    if (!deep)
      QvDbDatabase::mapDatabaseRoots(*mapping);
    const QvDbObjectId blockId = open<QvDbSymbolTable>(source->blockTableId(), kForRead)->getAt(block);
    std::vector<QvDbObjectId> entities;
    for (auto it = open<QvDbBlockTableRecord>(blockId, kForRead)->makeEntityIterator(); !it->done(); it->step())
      entities.push_back(it->objectId());
    EXPECT_FALSE(entities.empty());
    for (const QvDbObjectId& id : entities) {
      const QvSmartPtr<QvDbObject> entity = id.openObjectOrThrow(kForRead);
      if (deep)
        entity->deepCloneInto(*mapping);
      else
        entity->wblockCloneInto(*mapping);
    }
    mapping->assign({blockId, destination->modelSpaceRecordId(), true, true});
    mapping->translateOwners();
    QvDbXlateFiler::processIdMap(*mapping);
    return mapping;
  }
};

// Every reference an object writes.
class ReferenceCollector : public QvDbDwgCopyFiler
{
public:
  void writeSoftOwnerId(const QvDbObjectId& id) override { ids.push_back(id); }
  void writeHardOwnerId(const QvDbObjectId& id) override { ids.push_back(id); }
  void writeSoftPointerId(const QvDbObjectId& id) override { ids.push_back(id); }
  void writeHardPointerId(const QvDbObjectId& id) override { ids.push_back(id); }
  std::vector<QvDbObjectId> ids;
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

// A database is never cloned into another: its wblock clone is nothing, and the
// destination gains no object.
TEST_F(CloneTest, ADatabaseGivesNoWblockClone)
{
  QvSmartPtr<QvDbDatabase> source = newDrawing();
  QvSmartPtr<QvDbDatabase> destination = newDrawing();
  const std::uint32_t objects = destination->approximateObjectCount();
  QvStaticRxObject<QvDbIdMappingImpl> mapping(source.get(), destination.get(), kCloneWblockObjects);
  EXPECT_FALSE(source->wblockCloneInto(mapping));
  EXPECT_EQ(destination->approximateObjectCount(), objects);
}

// A move takes the object itself over into the destination: its references are those
// of the destination and its former id is lost in the source.
TEST_F(CloneTest, AWblockMoveTakesTheObjectItselfOver)
{
  QvSmartPtr<QvDbDatabase> source = newDrawing();
  QvSmartPtr<QvDbDatabase> destination = newDrawing();
  const QvDbObjectId line = addLineOnWalls(source.get());
  const QvDbObject* original = line.openObjectOrThrow(kForRead).get();

  QvStaticRxObject<QvDbIdMappingImpl> mapping(source.get(), destination.get(), kCloneMove);
  const QvDbObjectId movedId = cloneLine(mapping, line);
  EXPECT_TRUE(line.wasErased());
  EXPECT_EQ(line.fetchObject(kForRead, true), nullptr);
  const QvSmartPtr<QvDbLine> moved(movedId.openObjectOrThrow(kForRead));
  EXPECT_EQ(moved.get(), original);
  EXPECT_EQ(moved->owningDatabase(), destination.get());
  EXPECT_TRUE(moved->endPoint().coincides(QvGePoint3d(10, 0, 0)));
  EXPECT_EQ(moved->getLayerId(), open<QvDbSymbolTable>(destination->layerTableId(), kForRead)->getAt(u"WALLS"));
  EXPECT_EQ(open<QvDbBlockTableRecord>(destination->modelSpaceRecordId(), kForRead)->makeEntityIterator()->objectId(),
            movedId);
  EXPECT_TRUE(open<QvDbBlockTableRecord>(source->modelSpaceRecordId(), kForRead)->makeEntityIterator()->done());

  // An owner of entities moves with them.
  QvSmartPtr<QvDb2dPolyline> polyline = QvDb2dPolyline::instantiate();
  const QvDbObjectId polylineId =
      open<QvDbBlockTableRecord>(source->modelSpaceRecordId(), kForWrite)->appendEntity(polyline.get());
  std::vector<QvDbObjectId> vertices;
  for (const double x : {0.0, 5.0}) {
    QvSmartPtr<QvDb2dVertex> vertex = QvDb2dVertex::instantiate();
    vertex->putVertexPosition(QvGePoint3d(x, 0, 0));
    vertices.push_back(polyline->addVertexEntity(vertex.get()));
  }
  polyline.release();
  QvStaticRxObject<QvDbIdMappingImpl> polylineMove(source.get(), destination.get(), kCloneMove);
  const QvSmartPtr<QvDb2dPolyline> movedPolyline(cloneLine(polylineMove, polylineId).openObjectOrThrow(kForRead));
  std::vector<double> xs;
  for (auto it = movedPolyline->vertexIterator(); !it->done(); it->step()) {
    EXPECT_EQ(it->objectId().databaseOf(), destination.get());
    xs.push_back(open<QvDb2dVertex>(it->objectId(), kForRead)->position().x);
  }
  EXPECT_EQ(xs, (std::vector<double>{0.0, 5.0}));
  for (const QvDbObjectId& vertex : vertices)
    EXPECT_TRUE(vertex.wasErased());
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

// A marked clone reads its references back through the mapping and loses its mark, its
// graphics-changed bit as it was; an object without the mark is left as it is.
TEST_F(CloneTest, TranslationRewritesMarkedClonesAndKeepsTheirGraphicsBit)
{
  QvSmartPtr<QvDbDatabase> drawing = newDrawing();
  const QvDbObjectId line = addLineOnWalls(drawing.get());
  const QvDbObjectId walls = open<QvDbLine>(line, kForRead)->getLayerId();
  QvStaticRxObject<QvDbIdMappingImpl> mapping(drawing.get(), drawing.get(), kCloneExplode);
  mapping.assign({walls, drawing->layerZeroId(), true, true});
  QvDbXlateFiler filer(mapping);
  for (const bool marked : {false, true}) {
    const QvSmartPtr<QvDbLine> entity(line.openObjectOrThrow(kForWrite));
    entity->objectImpl()->setStatus(kStatusCloned, marked);
    entity->objectImpl()->setStatus(kStatusGraphicsChanged, false);
    filer.translateObject(entity.get());
    EXPECT_EQ(entity->getLayerId(), marked ? drawing->layerZeroId() : walls) << marked;
    EXPECT_FALSE(entity->isMarkedCloned());
    EXPECT_FALSE(entity->graphicsChanged()) << marked;
  }
}

TEST_F(CloneTest, TheIteratorWalksInFirstAssignmentOrderAndSkipsRemovedKeys)
{
  QvSmartPtr<QvDbDatabase> drawing = newDrawing();
  QvStaticRxObject<QvDbIdMappingImpl> mapping(drawing.get(), nullptr);
  QvSmartPtr<QvDbIdMappingIter> empty = mapping.newIterator();
  EXPECT_TRUE(empty->done());
  EXPECT_EQ(errorCodeOf([&] { empty->next(); }), eOutOfRange);

  const QvDbObjectId keys[] = {drawing->layerTableId(), drawing->blockTableId(), drawing->linetypeTableId()};
  for (const QvDbObjectId& key : keys)
    mapping.assign({key, key, true, false});
  mapping.assign({keys[0], keys[2], true, true});
  mapping.removeKey(keys[1]);
  QvSmartPtr<QvDbIdMappingIter> it = mapping.newIterator();
  std::vector<QvDbIdPair> walked;
  for (QvDbIdPair pair; !it->done(); it->next()) {
    ASSERT_TRUE(it->currentPair(pair));
    walked.push_back(pair);
  }
  ASSERT_EQ(walked.size(), 2u);
  EXPECT_EQ(walked[0].key, keys[0]);
  EXPECT_EQ(walked[0].value, keys[2]);
  EXPECT_TRUE(walked[0].isOwnerXlated);
  EXPECT_EQ(walked[1].key, keys[2]);
  EXPECT_EQ(errorCodeOf([&] { it->next(); }), eOutOfRange);
  it->start();
  EXPECT_FALSE(it->done());
  EXPECT_EQ(QvDbIdMappingIterImpl::classDescriptor()->parentClass(), QvDbIdMappingIter::classDescriptor());
}

// How each filer treats a reference by its kind.
TEST_F(CloneTest, CloneFilersFollowReferencesByTheirKind)
{
  QvSmartPtr<QvDbDatabase> drawing = newDrawing();
  QvSmartPtr<QvDbDatabase> other = newDrawing();
  const std::vector<QvDbObjectId> owner = addOwner(drawing.get(), {u"A", u"B"});
  const QvDbObjectId target = owner[1];
  const auto deepMapping = [&] {
    return QvSmartPtr<QvDbIdMapping>(
        QvRxObjectImpl<QvDbIdMappingImpl>::createObject(drawing.get(), drawing.get()).get());
  };
  const auto wblockMapping = [&] {
    return QvSmartPtr<QvDbIdMapping>(
        QvRxObjectImpl<QvDbIdMappingImpl>::createObject(drawing.get(), other.get(), kCloneWblockObjects).get());
  };
  const auto filerFor = [&](bool wblock, QvDbIdMapping& mapping) -> QvSmartPtr<QvDbDeepCloneFiler> {
    if (wblock)
      return QvSmartPtr<QvDbDeepCloneFiler>(createWblockCloneFiler(mapping).get());
    return createDeepCloneFiler(mapping);
  };

  // Two hard-owned objects are queued in the order the owner writes them and cloned
  // after the owner's copy is complete.
  for (const bool wblock : {false, true}) {
    SCOPED_TRACE(wblock);
    const QvSmartPtr<QvDbIdMapping> mapping = wblock ? wblockMapping() : deepMapping();
    if (wblock)
      QvDbDatabase::mapDatabaseRoots(*mapping);
    const QvSmartPtr<QvDbDeepCloneFiler> filer = filerFor(wblock, *mapping);
    EXPECT_EQ(filer->filerKind(), wblock ? kWblockCloneFiler : kDeepCloneFiler);
    EXPECT_EQ(filer->database(), drawing.get());
    open<QvDbDictionary>(owner[0], kForRead)->writeDwg(filer.get());
    EXPECT_EQ(queued(*filer), std::vector<QvDbObjectId>({owner[1], owner[2]}));
    mapping->removeKey(owner[1]);
    mapping->removeKey(owner[2]);
    const QvSmartPtr<QvDbObject> source = owner[0].openObjectOrThrow(kForRead);
    const QvSmartPtr<QvDbObject> clone = wblock ? source->wblockCloneInto(*mapping) : source->deepCloneInto(*mapping);
    ASSERT_TRUE(clone);
    const auto handleOf = [&](const QvDbObjectId& id) { return std::uint64_t(mapping->clonedIdOf(id).handleOf()); };
    EXPECT_LT(std::uint64_t(clone->objectImpl()->objectId().handleOf()), handleOf(owner[1]));
    EXPECT_LT(handleOf(owner[1]), handleOf(owner[2]));
  }

  // A soft owner in a wblock clone is recorded as owner-translated and not followed; a
  // hard pointer in a deep clone is copied as it is and not followed.
  {
    const QvSmartPtr<QvDbIdMapping> mapping = wblockMapping();
    const QvSmartPtr<QvDbWblockCloneFiler> filer = createWblockCloneFiler(*mapping);
    filer->writeSoftOwnerId(target);
    QvDbIdPair pair{target, {}};
    ASSERT_TRUE(mapping->lookup(pair));
    EXPECT_TRUE(pair.isOwnerXlated);
    EXPECT_FALSE(pair.isCloned);
    EXPECT_TRUE(pair.value.isNullId());
    EXPECT_TRUE(queued(*filer).empty());
  }
  {
    const QvSmartPtr<QvDbIdMapping> mapping = deepMapping();
    const QvSmartPtr<QvDbDeepCloneFiler> filer = createDeepCloneFiler(*mapping);
    filer->writeHardPointerId(target);
    filer->rewind();
    EXPECT_EQ(filer->readHardPointerId(), target);
    EXPECT_TRUE(mapping->pairs().empty());
    EXPECT_TRUE(queued(*filer).empty());
  }

  // addReference counts hard pointers and owners in a wblock clone, owners in a deep
  // clone; null and erased ids never.
  const struct
  {
    int kind;
    bool deepQueues;
    bool wblockQueues;
  } kKinds[] = {
      {kSoftPointerRef, false, false},
      {kHardPointerRef, false, true},
      {kSoftOwnershipRef, true, false},
      {kHardOwnershipRef, true, true},
  };
  for (const auto& row : kKinds) {
    for (const bool wblock : {false, true}) {
      SCOPED_TRACE(::testing::Message() << row.kind << " " << wblock);
      const QvSmartPtr<QvDbIdMapping> mapping = wblock ? wblockMapping() : deepMapping();
      const QvSmartPtr<QvDbDeepCloneFiler> filer = filerFor(wblock, *mapping);
      filer->addReference(target, row.kind);
      filer->addReference(QvDbObjectId(), row.kind);
      const bool queues = wblock ? row.wblockQueues : row.deepQueues;
      EXPECT_EQ(queued(*filer), queues ? std::vector<QvDbObjectId>{target} : std::vector<QvDbObjectId>{});
      EXPECT_EQ(mapping->pairs().size(), queues ? 1u : 0u);
    }
  }

  // The same owned id written twice before its clone is queued twice and cloned once.
  {
    const QvSmartPtr<QvDbIdMapping> mapping = deepMapping();
    const QvSmartPtr<QvDbDeepCloneFiler> filer = createDeepCloneFiler(*mapping);
    filer->writeHardOwnerId(target);
    filer->writeHardOwnerId(target);
    EXPECT_EQ(queued(*filer).size(), 2u);
    const std::uint64_t seed = std::uint64_t(drawing->handseed());
    filer->cloneQueuedObjects();
    EXPECT_EQ(std::uint64_t(drawing->handseed()), seed + 1);
    EXPECT_FALSE(mapping->clonedIdOf(target).isNullId());
  }
}

// Objects of a damaged drawing that own each other clone once each, and a chain of
// owners far deeper than the stack could nest clones without deepening it.
TEST_F(CloneTest, OwnershipCyclesAndDeepChainsClone)
{
  QvSmartPtr<QvDbDatabase> drawing = newDrawing();
  const std::vector<QvDbObjectId> cycle = addOwner(drawing.get(), {});
  {
    QvSmartPtr<QvDbDictionary> second = QvDbDictionary::makeObject();
    open<QvDbDictionary>(cycle[0], kForWrite)->setAt(u"SECOND", second.get());
    second->setAt(u"FIRST", open<QvDbDictionary>(cycle[0], kForWrite).get());
  }
  QvStaticRxObject<QvDbIdMappingImpl> cycleMapping(drawing.get(), drawing.get());
  EXPECT_TRUE(open<QvDbDictionary>(cycle[0], kForRead)->deepCloneInto(cycleMapping));
  EXPECT_EQ(cycleMapping.pairs().size(), 2u);
  for (const QvDbIdPair& pair : cycleMapping.pairs())
    EXPECT_TRUE(pair.isCloned && pair.isOwnerXlated);

  constexpr int kDepth = 100000;
  const QvDbObjectId root = addOwner(drawing.get(), {})[0];
  {
    QvSmartPtr<QvDbDictionary> parent = open<QvDbDictionary>(root, kForWrite);
    for (int level = 0; level < kDepth; ++level) {
      QvSmartPtr<QvDbDictionary> child = QvDbDictionary::makeObject();
      parent->setAt(u"NEXT", child.get());
      parent = child;
    }
  }
  QvStaticRxObject<QvDbIdMappingImpl> mapping(drawing.get(), drawing.get());
  EXPECT_TRUE(open<QvDbDictionary>(root, kForRead)->deepCloneInto(mapping));
  std::size_t cloned = 0;
  for (const QvDbIdPair& pair : mapping.pairs())
    cloned += pair.isCloned ? 1 : 0;
  EXPECT_EQ(cloned, std::size_t(kDepth) + 1);
}

// A deep clone of the entities of block "bloko" and a wblock clone of model space into a
// new drawing leave every clone's references on clones or on records of the
// destination, and every pair with a flag.
TEST_F(CloneTest, ClonesOfASampleReferToTheDestinationOnly)
{
  for (const bool wblock : {false, true}) {
    SCOPED_TRACE(wblock);
    QvSmartPtr<QvDbDatabase> source = m_host->readFile(QvString::fromUtf8(sampleFile("example_2000.dwg").string()),
                                                       kShareDenyWrite, false, QvString());
    QvSmartPtr<QvDbDatabase> destination = wblock ? newDrawing() : source;
    const QvSmartPtr<QvDbIdMappingImpl> mapping =
        cloneBlock(source.get(), destination.get(), wblock ? QvString(u"*Model_Space") : QvString(u"bloko"));
    std::map<QvIdStub*, QvDbObjectId> clonesOf;
    std::size_t clones = 0;
    for (const QvDbIdPair& pair : mapping->pairs()) {
      // Objects of classes not built yet (materials) are not carried: their pairs stay
      // as the filer found them.
      const bool built = pair.key.openObjectOrThrow(kForRead, true)->classOf()->constructorRoutine();
      EXPECT_TRUE(pair.isCloned || pair.isOwnerXlated || !built) << std::uint64_t(pair.key.handleOf());
      if (pair.isCloned && pair.key != pair.value)
        clonesOf[pair.key.stub()] = pair.value;
    }
    for (const auto& [key, clone] : clonesOf) {
      if (!clone.databaseOf() || clone.wasErased())
        continue;
      ++clones;
      ReferenceCollector references;
      clone.openObjectOrThrow(kForRead)->writeDwg(&references);
      for (const QvDbObjectId& id : references.ids) {
        if (id.isNullId())
          continue;
        EXPECT_EQ(id.databaseOf(), destination.get()) << std::uint64_t(clone.handleOf());
        EXPECT_EQ(clonesOf.count(id.stub()), 0u) << "a reference to a cloned source " << std::uint64_t(id.handleOf())
                                                 << " in " << std::uint64_t(clone.handleOf());
      }
    }
    EXPECT_GT(clones, 0u);
  }
}
}
