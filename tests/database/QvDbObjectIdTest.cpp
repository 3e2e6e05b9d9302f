#include "database/ids/QvDbObjectId.h"
#include "DbTestSupport.h"

#include <gtest/gtest.h>

namespace {

int g_a = 1;
int g_b = 2;
int g_c = 3;

TEST(QvIdStubTest, ItemsAreHeldInlineAloneAndAsNodesInBitOrderOtherwise)
{
  QvIdStub stub(nullptr, 1);
  stub.setItem(kStubItemPager, &g_b);
  EXPECT_EQ(stub.flags, kStubItemPager | kStubInlineItem);
  EXPECT_EQ(stub.items, &g_b);

  // A lower bit joins as the first node; the inline value becomes the second.
  stub.setItem(kStubFirstItem, &g_a);
  EXPECT_EQ(stub.flags, kStubFirstItem | kStubItemPager);
  EXPECT_EQ(stub.item(kStubFirstItem), &g_a);
  EXPECT_EQ(stub.item(kStubItemPager), &g_b);
  EXPECT_EQ(stub.item(kStubItemRedirect), nullptr);

  stub.setItem(kStubItemRedirect, &g_c);
  stub.setItem(kStubItemPager, &g_a);
  EXPECT_EQ(stub.item(kStubFirstItem), &g_a);
  EXPECT_EQ(stub.item(kStubItemRedirect), &g_c);
  EXPECT_EQ(stub.item(kStubItemPager), &g_a);

  EXPECT_EQ(stub.removeItem(kStubItemRedirect), &g_c);
  EXPECT_EQ(stub.removeItem(kStubItemRedirect), nullptr);
  EXPECT_EQ(stub.removeItem(kStubFirstItem), &g_a);
  // Down to one item: held inline again.
  EXPECT_EQ(stub.flags, kStubItemPager | kStubInlineItem);
  EXPECT_EQ(stub.items, &g_a);
  EXPECT_EQ(stub.removeItem(kStubItemPager), &g_a);
  EXPECT_EQ(stub.flags, 0u);
}

using ObjectIdTest = DatabaseTest;

TEST_F(ObjectIdTest, RedirectedIdsCompareByTargetOnlyAcrossDatabases)
{
  QvSmartPtr<QvDbDatabase> first = makeDatabase();
  QvSmartPtr<QvDbDatabase> second = makeDatabase();
  const QvDbObjectId target = first->idFromHandle(0x10, true);
  const QvDbObjectId sameDatabase = first->idFromHandle(0x11, true);
  const QvDbObjectId otherDatabase = second->idFromHandle(0x12, true);
  const QvDbObjectId lost = second->idFromHandle(0x13, true);
  for (const QvDbObjectId& id : {sameDatabase, otherDatabase}) {
    id.stub()->flags |= kStubRedirected;
    id.stub()->setItem(kStubItemRedirect, target.stub());
  }
  lost.stub()->flags |= kStubRedirected;

  EXPECT_TRUE(QvDbObjectId() == QvDbObjectId::kNull);
  EXPECT_FALSE(lost.isNullId());
  EXPECT_NE(lost, QvDbObjectId());
  EXPECT_NE(sameDatabase, target);
  EXPECT_EQ(otherDatabase, target);
  EXPECT_FALSE(otherDatabase < target || target < otherDatabase);
  EXPECT_EQ(otherDatabase.handleOf().value(), 0x10u);
  EXPECT_EQ(otherDatabase.databaseOf(), first.get());
  EXPECT_EQ(lost.handleOf().value(), 0u);
  EXPECT_EQ(lost.databaseOf(), nullptr);
  EXPECT_EQ(QvDbObjectId().handleOf().value(), 0u);
  EXPECT_EQ(QvDbObjectId().databaseOf(), nullptr);
  EXPECT_TRUE(QvDbObjectId().wasErased());
}

TEST_F(ObjectIdTest, AnIdWhoseObjectCannotBeHadIsMarkedLost)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  const QvDbObjectId empty = database->idFromHandle(0x30, true);
  EXPECT_FALSE(empty.wasErased());
  EXPECT_FALSE(empty.hasObjectInMemory());
  EXPECT_EQ(empty.fetchObject(kForRead), nullptr);
  EXPECT_TRUE(empty.stub()->flags & kStubLost);
  EXPECT_TRUE(empty.wasErased());
  EXPECT_EQ(errorCodeOf([&] { empty.openObjectOrThrow(kForRead); }), eWasErased);
  EXPECT_EQ(errorCodeOf([&] { empty.openObjectOrThrow(kForRead, true); }), eWasPermanentlyErased);
  EXPECT_EQ(errorCodeOf([&] { QvDbObjectId().openObjectOrThrow(kForRead, true); }), eNullObjectId);
}

TEST_F(ObjectIdTest, ErasedObjectsOpenOnlyWithOpenErased)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase(true);
  database->startTransaction();
  const QvDbObjectId id = addMarker(database.get(), "m")->selfId();
  open<TestMarker>(id, kForWrite)->setErased(true);

  EXPECT_EQ(id.fetchObject(kForRead), nullptr);
  QvSmartPtr<QvDbObject> object = id.fetchObject(kForRead, true);
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(object->isReadEnabled());
  EXPECT_TRUE(object->isErased());
  database->endTransaction();
}

// Tries to open the object it hears about through its id while it is notifying.
class ReopeningReactor : public RecordingObjectReactor
{
public:
  void noteChanged(const QvDbObject* object) override
  {
    const QvDbObjectId id = object->objectImpl()->objectId();
    readOpened = id.fetchObject(kForRead) != nullptr;
    writeError = errorCodeOf([&] { id.fetchObject(kForWrite); });
  }
  bool readOpened = false;
  int writeError = eOk;
};

TEST_F(ObjectIdTest, AnObjectThatNotifiesOpensForReadButNotForWrite)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  QvSmartPtr<ReopeningReactor> reactor = QvRxObjectImpl<ReopeningReactor>::createObject();
  const QvDbObjectId id = addMarker(database.get(), "m")->selfId();
  {
    QvSmartPtr<TestMarker> marker = open<TestMarker>(id, kForWrite);
    marker->addReactor(reactor.get());
    marker->setValue(5);
  }
  EXPECT_TRUE(reactor->readOpened);
  EXPECT_EQ(reactor->writeError, eWasNotifying);
  // The pass is over: the object opens for write again.
  EXPECT_NE(id.fetchObject(kForWrite), nullptr);
}

}
