#include "database/core/QvDbObjectIterator.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "FilingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using Ids = std::vector<QvDbObjectId>;

class ObjectIteratorTest : public FilingDatabaseTest
{
protected:
  // A block of that many new entities, its list in chunks of 16.
  QvSmartPtr<QvDbBlockTableRecord> blockOf(int count, Ids& ids, const char16_t* name = u"Parts")
  {
    QvSmartPtr<QvDbBlockTableRecord> block =
        addRecord<QvDbBlockTableRecord>(database->databaseImpl()->blockTableId, name);
    for (int i = 0; i < count; ++i)
      ids.push_back(block->appendEntity(TestEntity::makeObject().get()));
    return block;
  }
  void erase(const QvDbObjectId& id) { EXPECT_EQ(open<TestEntity>(id, kForWrite)->setErased(true), eOk); }

  static Ids walk(QvDbObjectIterator* it, bool forward, bool skipErased)
  {
    Ids walked;
    for (it->start(forward, skipErased); !it->done(); it->step(forward, skipErased))
      walked.push_back(it->objectId());
    return walked;
  }
  static Ids reversed(Ids ids)
  {
    std::reverse(ids.begin(), ids.end());
    return ids;
  }
};

TEST_F(ObjectIteratorTest, WalksBothWaysAcrossTheChunksOfABlock)
{
  Ids ids;
  QvSmartPtr<QvDbBlockTableRecord> block = blockOf(20, ids);
  ASSERT_EQ(block->blockImpl()->pageCount(), 2u);
  QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator();
  EXPECT_EQ(walk(it.get(), true, true), ids);
  EXPECT_EQ(walk(it.get(), false, true), reversed(ids));

  // Stepping off either end ends the walk, and a finished walk stays finished.
  it->start(true, true);
  it->step(false, true);
  EXPECT_TRUE(it->done());
  EXPECT_TRUE(it->objectId().isNullId());
  EXPECT_TRUE(it->entity(kForRead).isNull());
  it->step(true, true);
  EXPECT_TRUE(it->done());

  ASSERT_TRUE(it->seek(ids[17]));
  EXPECT_EQ(it->entity(kForRead)->selfId(), ids[17]);
  it->step(true, true);
  EXPECT_EQ(it->objectId(), ids[18]);
  ASSERT_TRUE(it->seekObject(open<TestEntity>(ids[3], kForRead).get()));
  EXPECT_EQ(it->objectId(), ids[3]);
  EXPECT_FALSE(it->seek(block->selfId()));
  EXPECT_TRUE(it->done());
}

TEST_F(ObjectIteratorTest, ErasedEntriesArePassedOverOnlyWhenAsked)
{
  Ids ids;
  QvSmartPtr<QvDbBlockTableRecord> block = blockOf(20, ids);
  // The ends of the list and both sides of the chunk boundary.
  for (const std::size_t i : {0, 15, 16, 19})
    erase(ids[i]);
  Ids live;
  for (std::size_t i = 0; i < ids.size(); ++i)
    if (i != 0 && i != 15 && i != 16 && i != 19)
      live.push_back(ids[i]);

  QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(true, false);
  EXPECT_EQ(it->objectId(), ids[0]);
  EXPECT_EQ(walk(it.get(), true, false), ids);
  EXPECT_EQ(walk(it.get(), true, true), live);
  EXPECT_EQ(walk(it.get(), false, true), reversed(live));

  it->start(true, false);
  EXPECT_TRUE(it->entity(kForRead).isNull());
  EXPECT_EQ(it->entity(kForRead, true)->selfId(), ids[0]);
}

TEST_F(ObjectIteratorTest, EmptyAndWhollyErasedBlocks)
{
  Ids none;
  QvSmartPtr<QvDbBlockTableRecord> empty = blockOf(0, none, u"Empty");
  QvSmartPtr<QvDbObjectIterator> it = empty->makeEntityIterator();
  EXPECT_TRUE(it->done());
  it->start(false, false);
  EXPECT_TRUE(it->done());
  EXPECT_FALSE(it->seek(empty->selfId()));

  Ids ids;
  QvSmartPtr<QvDbBlockTableRecord> block = blockOf(3, ids);
  for (const QvDbObjectId& id : ids)
    erase(id);
  it = block->makeEntityIterator();
  EXPECT_TRUE(it->done());
  it->start(false, true);
  EXPECT_TRUE(it->done());
  it->start(true, false);
  EXPECT_EQ(it->objectId(), ids[0]);
}

TEST_F(ObjectIteratorTest, AListOutsideTheDatabaseHoldsTheEntitiesThemselves)
{
  QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeObject();
  std::vector<QvSmartPtr<TestEntity>> entities;
  for (int i = 0; i < 18; ++i) {
    entities.push_back(TestEntity::makeObject());
    block->appendEntity(entities.back().get());
  }
  QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator();
  std::size_t at = 0;
  for (; !it->done(); it->step(true, true), ++at)
    EXPECT_EQ(it->entity(kForRead).get(), entities.at(at).get());
  EXPECT_EQ(at, entities.size());
  it->start(false, true);
  EXPECT_EQ(it->entity(kForRead).get(), entities.back().get());
  EXPECT_TRUE(it->seekObject(entities[16].get()));
  EXPECT_EQ(it->entity(kForRead).get(), entities[16].get());
  EXPECT_EQ(errorCodeOf([&] { it->objectId(); }), eNotApplicable);
  EXPECT_EQ(errorCodeOf([&] { it->seek(QvDbObjectId()); }), eNotApplicable);
  EXPECT_EQ(errorCodeOf([] { QvStaticRxObject<QvDbObjectIteratorImpl> iterator(nullptr); }), eNullObjectPointer);
}

class LinkedListTest : public ObjectIteratorTest
{
protected:
  // Five entities, each linked to its neighbours as an older file's list is.
  void SetUp() override
  {
    ObjectIteratorTest::SetUp();
    for (int i = 0; i < 5; ++i)
      ids.push_back(addEntity(database.get())->selfId());
    for (std::size_t i = 0; i < ids.size(); ++i)
      link(i, i > 0 ? ids[i - 1] : QvDbObjectId(), i + 1 < ids.size() ? ids[i + 1] : QvDbObjectId());
  }
  void link(std::size_t index, const QvDbObjectId& previous, const QvDbObjectId& next)
  {
    open<TestEntity>(ids[index], kForRead)->entityImpl()->setNeighbourLinks(previous, next);
  }
  QvSmartPtr<QvDbObjectIterator> linked(const QvDbObjectId& first, const QvDbObjectId& last)
  {
    QvSmartPtr<QvDbObjectIterator> it = QvRxObjectImpl<QvDbAc15ListObjectIteratorImpl>::createObject(first, last);
    it->start(true, true);
    return it;
  }

  Ids ids;
};

TEST_F(LinkedListTest, FollowsTheLinksOfTheEntitiesBothWays)
{
  erase(ids[2]);
  erase(ids[4]);
  QvSmartPtr<QvDbObjectIterator> it = linked(ids.front(), ids.back());
  EXPECT_EQ(walk(it.get(), true, false), ids);
  EXPECT_EQ(walk(it.get(), true, true), (Ids{ids[0], ids[1], ids[3]}));
  EXPECT_EQ(walk(it.get(), false, true), (Ids{ids[3], ids[1], ids[0]}));
  EXPECT_TRUE(it->seek(ids[3]));
  EXPECT_EQ(it->entity(kForRead)->selfId(), ids[3]);
  EXPECT_FALSE(it->seek(database->selfId()));
  EXPECT_TRUE(it->done());

  EXPECT_TRUE(linked(QvDbObjectId(), ids.back())->done());
}

TEST_F(LinkedListTest, ABrokenChainFailsAndALoopEnds)
{
  // A link to an object that is no entity.
  const QvDbObjectId marker = addMarker(database.get(), "m")->selfId();
  link(1, ids[0], marker);
  QvSmartPtr<QvDbObjectIterator> it = linked(ids[1], ids.back());
  it->step(true, false);
  EXPECT_EQ(it->objectId(), marker);
  EXPECT_EQ(errorCodeOf([&] { it->step(true, false); }), eNotThatKindOfClass);

  // A chain that comes back to its start ends after as many steps as the database has ids.
  link(1, ids[0], ids[2]);
  link(4, ids[3], ids[0]);
  it = linked(ids.front(), ids.back());
  std::uint32_t steps = 0;
  for (; !it->done(); it->step(true, true))
    ++steps;
  EXPECT_GT(steps, ids.size());
  EXPECT_LE(steps, database->approximateObjectCount() + 1);
}

}
