#include "database/conversion/QvDbIdMapping.h"
#include "database/core/QvDbIdentityObserver.h"
#include "FilingTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Logs what the identity observer hears and replays.
class LoggingObserver : public QvDbIdentityObserver
{
public:
  void identityReceived(QvDbObject*, QvDbObject*) override { g_eventLog.push_back("received"); }
  void writeIdentityUndo(QvDbDwgFiler* filer) const override
  {
    g_eventLog.push_back("written");
    filer->writeInt32(4711);
  }
  void replayIdentityUndo(QvDbDwgFiler* filer) override
  {
    g_eventLog.push_back("replayed:" + std::to_string(filer->readInt32()));
  }
};

struct ObservedImpl : QvDbObjectImpl
{
  QvDbIdentityObserver* identityObserver() override { return &observer; }
  LoggingObserver observer;
};

// An object whose class follows hand-overs of its identity.
class ObservedObject : public QvDbObject
{
  QV_DECLARE_MEMBERS(ObservedObject);
  QV_DECLARE_DB_FACTORY(ObservedObject);

protected:
  explicit ObservedObject(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }
};

}

QV_DEFINE_MEMBERS_WITH(ObservedObject, QvDbObject, u"ObservedObject", &ObservedObject::createInstance,
                       (QvClassFilingData{27, 0, 0, u"OBSERVEDOBJECT", u"QvTest"}))
QV_DEFINE_DB_FACTORY(ObservedObject, ObservedImpl)

namespace {

class IdentityTest : public FilingTest
{
protected:
  void SetUp() override
  {
    FilingTest::SetUp();
    ObservedObject::registerClass();
    database = makeFilingDatabase();
  }
  void TearDown() override
  {
    database = nullptr;
    ObservedObject::unregisterClass();
    FilingTest::TearDown();
  }

  // A marker with an owner, a persistent reactor, an extension dictionary and extended
  // data, each named after the tag.
  QvSmartPtr<TestMarker> dressedMarker(const std::string& tag, std::int32_t value)
  {
    QvSmartPtr<TestMarker> marker = addMarker(database.get(), tag, value);
    marker->assignOwner(addMarker(database.get(), tag + ".owner")->selfId());
    marker->addPersistentReactor(addMarker(database.get(), tag + ".reactor")->selfId());
    marker->ensureExtensionDictionary();
    marker->setXData(buildResBufChain({newResBufString(1001, u"APP"),
                                       newResBufString(1000, QvString::fromUtf8(tag.c_str()))})
                         .get());
    return marker;
  }
  static std::string xdataText(const QvDbObject* object)
  {
    const QvSmartPtr<QvResBuf> chain = object->getXData(u"APP");
    return chain ? chain->nextInChain()->getString().toUtf8() : std::string();
  }
  static QvDbObjectId ownerOf(const QvDbObjectId& id) { return open<QvDbObject>(id, kForRead)->ownerIdChecked(); }

  // What a marker carries, as the test compares it.
  struct State
  {
    QvDbObjectId id;
    QvDbHandleValue handle;
    QvDbObjectId owner;
    std::vector<QvDbObjectId> reactors;
    QvDbObjectId dictionary;
    QvDbObjectId dictionaryOwner;
    std::string xdata;
    friend bool operator==(const State&, const State&) = default;
  };
  static State stateOf(const QvDbObject* object)
  {
    QvArray<QvDbObjectId> reactors;
    object->getPersistentReactors(reactors);
    const QvDbObjectId dictionary = object->extensionDictionaryId();
    return {object->selfId(), object->selfId().handleOf(), object->ownerIdChecked(),
            std::vector<QvDbObjectId>(reactors.begin(), reactors.end()), dictionary, ownerOf(dictionary),
            xdataText(object)};
  }

  QvSmartPtr<QvDbDatabase> database;
};

TEST_F(IdentityTest, SwappingTwiceRestoresEveryHandleOwnerAndReactor)
{
  QvSmartPtr<TestMarker> a = dressedMarker("a", 1);
  QvSmartPtr<TestMarker> b = dressedMarker("b", 2);
  const State stateA = stateOf(a.get());
  const State stateB = stateOf(b.get());

  a->swapIdWith(stateB.id, false, false);
  // Ids and handles changed hands; owners, reactors, dictionaries and extended data
  // stayed with the objects, and what each owns names its new id.
  State swappedA = stateA;
  swappedA.id = swappedA.dictionaryOwner = stateB.id;
  swappedA.handle = stateB.handle;
  EXPECT_EQ(stateOf(a.get()), swappedA);
  EXPECT_EQ(open<TestMarker>(stateA.id, kForRead)->value(), 2);
  EXPECT_EQ(ownerOf(stateB.dictionary), stateA.id);

  b->swapIdWith(stateB.id, false, false);
  EXPECT_EQ(stateOf(a.get()), stateA);
  EXPECT_EQ(stateOf(b.get()), stateB);
  EXPECT_EQ(open<TestMarker>(stateA.id, kForRead)->value(), 1);
}

TEST_F(IdentityTest, ExtendedDataAndDictionariesMayStayWithTheIds)
{
  QvSmartPtr<TestMarker> a = dressedMarker("a", 1);
  QvSmartPtr<TestMarker> b = dressedMarker("b", 2);
  const State stateA = stateOf(a.get());
  const State stateB = stateOf(b.get());
  a->swapIdWith(stateB.id, true, true);
  const State atA = stateOf(b.get());
  EXPECT_EQ(atA.id, stateA.id);
  EXPECT_EQ(atA.xdata, "a");
  EXPECT_EQ(atA.dictionary, stateA.dictionary);
  EXPECT_EQ(atA.dictionaryOwner, stateA.id);
  EXPECT_EQ(atA.owner, stateB.owner);
  EXPECT_EQ(xdataText(a.get()), "b");
}

TEST_F(IdentityTest, ASwapNeedsTwoObjectsOfOneDatabase)
{
  QvSmartPtr<TestMarker> a = dressedMarker("a", 1);
  const State before = stateOf(a.get());
  QvSmartPtr<TestMarker> loose = TestMarker::makeObject();
  QvSmartPtr<QvDbDatabase> other = makeFilingDatabase();
  const QvDbObjectId foreign = addMarker(other.get(), "f")->selfId();
  const struct
  {
    QvDbObject* object;
    QvDbObjectId otherId;
    int code;
  } cases[] = {
      {a.get(), QvDbObjectId(), eIllegalReplacement},
      {loose.get(), before.id, eIllegalReplacement},
      {a.get(), foreign, eWrongDatabase},
  };
  for (const auto& c : cases)
    EXPECT_EQ(errorCodeOf([&] { c.object->swapIdWith(c.otherId, true, true); }), c.code);
  EXPECT_EQ(stateOf(a.get()), before);
}

TEST_F(IdentityTest, AnAbortedSwapIsSwappedBack)
{
  const QvDbObjectId a = addMarker(database.get(), "a", 1)->selfId();
  const QvDbObjectId b = addMarker(database.get(), "b", 2)->selfId();
  database->startTransaction();
  open<TestMarker>(a, kForWrite)->swapIdWith(b, false, true);
  EXPECT_EQ(open<TestMarker>(a, kForRead)->value(), 2);
  database->abortTransaction();
  EXPECT_EQ(open<TestMarker>(a, kForRead)->value(), 1);
  EXPECT_EQ(open<TestMarker>(b, kForRead)->value(), 2);
}

TEST_F(IdentityTest, AHandOverPutsTheNewObjectInTheOldOnesPlace)
{
  QvSmartPtr<TestMarker> old = dressedMarker("old", 5);
  const State before = stateOf(old.get());
  QvSmartPtr<TestMarker> successor = TestMarker::makeObject();
  successor->setValue(9);
  old->handOverIdentityTo(successor.get(), true, true);

  EXPECT_EQ(open<TestMarker>(before.id, kForRead)->value(), 9);
  EXPECT_EQ(stateOf(successor.get()), before);
  EXPECT_FALSE(old->isDatabaseResident());
  EXPECT_TRUE(old->objectImpl()->objectId().isNullId());
  EXPECT_TRUE(old->isNewObject());
  EXPECT_TRUE(old->extensionDictionaryId().isNullId());
  EXPECT_EQ(xdataText(old.get()), "");

  QvSmartPtr<TestMarker> resident = addMarker(database.get(), "resident");
  QvSmartPtr<TestMarker> fresh = TestMarker::makeObject();
  EXPECT_EQ(errorCodeOf([&] { successor->handOverIdentityTo(resident.get(), true, true); }), eIllegalReplacement);
  EXPECT_EQ(errorCodeOf([&] { old->handOverIdentityTo(fresh.get(), true, true); }), eIllegalReplacement);
  EXPECT_EQ(stateOf(successor.get()), before);
}

TEST_F(IdentityTest, WhatTheOldObjectKeepsIsLeftWithoutOwner)
{
  QvSmartPtr<TestMarker> old = dressedMarker("old", 5);
  const State before = stateOf(old.get());
  QvSmartPtr<TestMarker> successor = TestMarker::makeObject();
  old->handOverIdentityTo(successor.get(), false, false);
  EXPECT_EQ(old->extensionDictionaryId(), before.dictionary);
  EXPECT_TRUE(ownerOf(before.dictionary).isNullId());
  EXPECT_TRUE(successor->extensionDictionaryId().isNullId());
  EXPECT_EQ(xdataText(old.get()), "old");
}

TEST_F(IdentityTest, AnAbortedHandOverRestoresTheFormerObject)
{
  const QvDbObjectId id = addMarker(database.get(), "old", 5)->selfId();
  database->startTransaction();
  open<TestMarker>(id, kForWrite)->handOverIdentityTo(ObservedObject::makeObject().get(), false, false);
  EXPECT_TRUE(ObservedObject::cast(open<QvDbObject>(id, kForRead).get()));
  database->abortTransaction();
  EXPECT_EQ(open<TestMarker>(id, kForRead)->value(), 5);
}

TEST_F(IdentityTest, AnAbortedHandOverGivesTheIdentityBackToAnObjectOfTheOldClass)
{
  QvSmartPtr<ObservedObject> observed = ObservedObject::makeObject();
  const QvDbObjectId id = database->addObject(observed.get());
  observed = nullptr;
  QvSmartPtr<ObservedObject> another = ObservedObject::makeObject();
  database->startTransaction();
  open<ObservedObject>(id, kForWrite)->handOverIdentityTo(another.get(), true, true);
  another = nullptr;
  QvSmartPtr<TestMarker> successor = TestMarker::makeObject();
  open<ObservedObject>(id, kForWrite)->handOverIdentityTo(successor.get(), true, true);
  successor = nullptr;
  // The receiving observer is told; the giving one writes its record.
  EXPECT_EQ(g_eventLog, (std::vector<std::string>{"received", "written", "written"}));
  g_eventLog.clear();

  database->abortTransaction();
  EXPECT_TRUE(ObservedObject::cast(open<QvDbObject>(id, kForRead).get()));
  // Each hand-over is undone by one to a new object of the old class, newest first.
  EXPECT_EQ(g_eventLog, (std::vector<std::string>{"received", "replayed:4711", "received", "replayed:4711"}));
}

// An entity's identity goes only to an entity: handing it over or swapping it with
// another kind of object fails and changes nothing.
TEST_F(IdentityTest, AnEntityTradesItsIdentityOnlyWithAnEntity)
{
  QvSmartPtr<TestEntity> entity = addEntity(database.get());
  const QvDbObjectId id = entity->selfId();
  const QvDbObjectId markerId = addMarker(database.get(), "m", 3)->selfId();
  QvSmartPtr<TestMarker> fresh = TestMarker::makeObject();
  EXPECT_EQ(errorCodeOf([&] { entity->handOverIdentityTo(fresh.get(), true, true); }), eNotThatKindOfClass);
  EXPECT_TRUE(fresh->selfId().isNullId());
  EXPECT_EQ(entity->selfId(), id);
  EXPECT_EQ(errorCodeOf([&] { entity->swapIdWith(markerId, false, false); }), eNotThatKindOfClass);
  EXPECT_EQ(entity->selfId(), id);
  EXPECT_EQ(open<TestMarker>(markerId, kForRead)->value(), 3);
}

// Swapping ids, two entities exchange the neighbour links an older file gave them.
TEST_F(IdentityTest, SwappedEntitiesExchangeTheirNeighbourLinks)
{
  QvSmartPtr<TestEntity> a = addEntity(database.get());
  QvSmartPtr<TestEntity> b = addEntity(database.get());
  const QvDbObjectId previous = addMarker(database.get(), "p")->selfId();
  const QvDbObjectId next = addMarker(database.get(), "n")->selfId();
  a->entityImpl()->setNeighbourLinks(previous, next);
  a->swapIdWith(b->selfId(), false, false);
  EXPECT_TRUE(a->linkedPreviousEntityId().isNullId());
  EXPECT_EQ(b->linkedPreviousEntityId(), previous);
  EXPECT_EQ(b->linkedNextEntityId(), next);
}

// A clone's graphics are changed exactly when its source's are.
TEST_F(IdentityTest, AnEntityCloneTakesItsSourcesGraphicsChangedState)
{
  const QvDbObjectId id = addEntity(database.get())->selfId();
  const QvSmartPtr<TestEntity> source = open<TestEntity>(id, kForRead);
  ASSERT_FALSE(source->graphicsChanged());
  QvStaticRxObject<QvDbIdMappingImpl> mapping(database.get(), database.get(), kCloneObjects);
  const QvSmartPtr<QvDbObject> clone = source->deepCloneInto(mapping);
  ASSERT_TRUE(clone);
  EXPECT_FALSE(clone->graphicsChanged());
}

}
