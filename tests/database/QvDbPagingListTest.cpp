#include "database/core/QvDbFilerController.h"
#include "database/core/QvDbPagingList.h"
#include "database/core/QvObjLoadResolver.h"
#include "database/host/QvDbHostAppServices.h"
#include "DbTestSupport.h"
#include "runtime/QvAllocator.h"

#include <gtest/gtest.h>

#include <new>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

class TestPageController : public QvDbPageController
{
public:
  explicit TestPageController(std::uint32_t mode)
      : m_mode(mode)
  {
  }
  std::uint32_t pagingMode() const override { return m_mode; }
  void setDatabase(QvDbDatabase* database) override { told = database; }
  QvDbDatabase* told = nullptr;

private:
  std::uint32_t m_mode;
};

// Offers the page controller it is given.
class PagingHost : public QvDbHostAppServices
{
public:
  QvSmartPtr<QvDbPageController> pageController() const override { return controller; }
  QvSmartPtr<QvDbPageController> controller;
};

// Reads on demand: every object it loads is a marker whose value is the file offset.
class OnDemandController : public QvDbFilerController
{
public:
  bool readsOnDemand() const override { return true; }
  QvSmartPtr<QvDbObject> loadObjectAt(std::uint64_t offset) override
  {
    ++loads;
    QvSmartPtr<TestMarker> marker = TestMarker::makeObject();
    marker->setValue(std::int32_t(offset));
    return marker;
  }
  int loads = 0;
};

using PagingTest = DatabaseTest;

TEST_F(PagingTest, AListIsMadeOnlyForAPagingOrOnDemandUnloadingController)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  QvDbDatabaseImpl* data = database->databaseImpl();
  QvStaticRxObject<PagingHost> host;
  data->setHostServices(&host);
  // Host services that offer no controller: no list.
  data->ensurePagingList();
  EXPECT_EQ(data->pagingList(), nullptr);

  QvSmartPtr<TestPageController> unloading = QvRxObjectImpl<TestPageController>::createObject(1u);
  host.controller = unloading;
  data->ensurePagingList();
  EXPECT_EQ(unloading->told, database.get());
  EXPECT_EQ(data->pagingList(), nullptr);

  // Closing objects without a list touches no stub item.
  const QvDbObjectId id = addMarker(database.get(), "m")->selfId();
  EXPECT_FALSE(id.stub()->hasItem(kStubItemPager));

  QvSmartPtr<OnDemandController> loader = QvRxObjectImpl<OnDemandController>::createObject();
  data->setFilerController(loader.get());
  data->ensurePagingList();
  ASSERT_NE(data->pagingList(), nullptr);
  data->setFilerController(nullptr);
  data->dropPagingList();
  data->setHostServices(nullptr);
}

TEST_F(PagingTest, TheRingKeepsTheLeastRecentlyUsedFirst)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  QvStaticRxObject<PagingHost> host;
  host.controller = QvRxObjectImpl<TestPageController>::createObject(1u);
  QvSmartPtr<OnDemandController> loader = QvRxObjectImpl<OnDemandController>::createObject();
  QvDbDatabaseImpl* data = database->databaseImpl();
  data->setHostServices(&host);
  data->setFilerController(loader.get());
  data->ensurePagingList();
  data->setFilerController(nullptr);
  QvDbPagingList* ring = data->pagingList();

  const QvDbObjectId a = database->idFromHandle(0xA, true);
  const QvDbObjectId b = database->idFromHandle(0xB, true);
  const QvDbObjectId c = database->idFromHandle(0xC, true);
  ring->noteLoaded(a, 100);
  ring->noteLoaded(b, 200);
  ring->noteLoaded(c, 300);
  ring->noteClosed(a);
  ring->noteClosed(a);

  std::vector<QvDbObjectId> order;
  for (QvDbObjectId id = ring->leastRecent(); id != database->objectImpl()->objectId(); id = ring->moreRecentThan(id))
    order.push_back(id);
  EXPECT_EQ(order, (std::vector<QvDbObjectId>{b, c, a}));
  EXPECT_EQ(ring->fileOffsetOf(b), 200u);
  EXPECT_EQ(ring->fileOffsetOf(c), 300u);

  // Dropping the list clears every pager item.
  data->dropPagingList();
  for (const QvDbObjectId& id : {a, b, c, database->objectImpl()->objectId()})
    EXPECT_FALSE(id.stub()->hasItem(kStubItemPager));
  data->setHostServices(nullptr);
}

// When the stub cannot store the pager item (its own allocation fails), the node made
// for it is freed and the ring stays as it was; the next note succeeds.
TEST_F(PagingTest, AFailedItemAllocationLeavesNoNodeBehind)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  QvStaticRxObject<PagingHost> host;
  host.controller = QvRxObjectImpl<TestPageController>::createObject(2u);
  QvDbDatabaseImpl* data = database->databaseImpl();
  data->setHostServices(&host);
  data->ensurePagingList();
  QvDbPagingList* ring = data->pagingList();
  ASSERT_NE(ring, nullptr);
  const QvDbObjectId anchor = database->objectImpl()->objectId();

  // With one item inline, a second one takes the stub two allocations of its own.
  const QvDbObjectId id = database->idFromHandle(0xA, true);
  int redirect = 0;
  id.stub()->setItem(kStubItemRedirect, &redirect);
  failAllocationAfter(1);
  EXPECT_THROW(ring->noteClosed(id), std::bad_alloc);
  failAllocationAfter(-1);
  EXPECT_FALSE(id.stub()->hasItem(kStubItemPager));
  EXPECT_EQ(id.stub()->item(kStubItemRedirect), &redirect);
  EXPECT_EQ(ring->leastRecent(), anchor);
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif

  ring->noteClosed(id);
  EXPECT_EQ(ring->leastRecent(), id);
  EXPECT_EQ(ring->moreRecentThan(id), anchor);
  data->dropPagingList();
  data->setHostServices(nullptr);
  EXPECT_EQ(id.stub()->removeItem(kStubItemRedirect), &redirect);
}

TEST_F(PagingTest, AnObjectWaitingInTheFileIsReadOnItsFirstOpening)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  const QvDbObjectId id = database->idFromHandle(0x21, true);
  id.stub()->object = makeLoadResolver(database.get(), 4096);
  id.stub()->flags |= kStubInFile;
  EXPECT_TRUE(id.hasObjectInMemory());

  // Without a controller nothing is read and the object is lost.
  const QvDbObjectId orphan = database->idFromHandle(0x22, true);
  orphan.stub()->object = makeLoadResolver(database.get(), 1);
  EXPECT_EQ(orphan.fetchObject(kForRead), nullptr);
  EXPECT_TRUE(orphan.wasErased());

  QvSmartPtr<OnDemandController> loader = QvRxObjectImpl<OnDemandController>::createObject();
  database->databaseImpl()->setFilerController(loader.get());
  // Asked for anything but a database object, the resolver reads nothing.
  EXPECT_EQ(id.stub()->object->queryProtocol(QvDbDatabaseReactor::classDescriptor()), nullptr);
  EXPECT_EQ(loader->loads, 0);
  {
    QvSmartPtr<TestMarker> marker = open<TestMarker>(id, kForRead);
    EXPECT_EQ(marker->value(), 4096);
    EXPECT_EQ(marker->openMode(), kForRead);
    EXPECT_EQ(id.stub()->object.get(), marker.get());
  }
  open<TestMarker>(id, kForRead);
  EXPECT_EQ(loader->loads, 1);
  database->databaseImpl()->setFilerController(nullptr);
}

}
