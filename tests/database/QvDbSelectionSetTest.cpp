#include "database/core/QvDbSelectionSet.h"
#include "database/core/QvRxEvent.h"
#include "DbTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

class SelectionSetTest : public DatabaseTest
{
protected:
  void SetUp() override
  {
    DatabaseTest::SetUp();
    QvDbSelectionSet::registerClass();
    QvDbSelectionSetIterator::registerClass();
    database = makeDatabase();
    for (const char* tag : {"a", "b", "c", "d"})
      ids.push_back(addMarker(database.get(), tag)->selfId());
    sorted = ids;
    std::sort(sorted.begin(), sorted.end());
  }
  void TearDown() override
  {
    set = nullptr;
    database = nullptr;
    QvDbSelectionSetIterator::unregisterClass();
    QvDbSelectionSet::unregisterClass();
    DatabaseTest::TearDown();
  }
  static QvSmartPtr<QvRxObject> newMethod() { return QvRxObjectImpl<QvRxEventReactor>::createObject(); }
  // The members as an iterator walks them.
  static std::vector<QvDbObjectId> walk(const QvDbSelectionSet* selection)
  {
    std::vector<QvDbObjectId> seen;
    for (QvSmartPtr<QvDbSelectionSetIterator> it = selection->newIterator(); !it->atEnd(); it->advance())
      seen.push_back(it->memberId());
    return seen;
  }
  static std::vector<QvDbObjectId> listed(const QvDbSelectionSet* selection)
  {
    const QvArray<QvDbObjectId> array = selection->memberIds();
    return std::vector<QvDbObjectId>(array.begin(), array.end());
  }

  QvSmartPtr<QvDbDatabase> database;
  std::vector<QvDbObjectId> ids;
  // The ids in object-id order.
  std::vector<QvDbObjectId> sorted;
  QvSmartPtr<QvDbSelectionSet> set;
};

}

TEST_F(SelectionSetTest, MembersFollowTheIdOrderAndKeepTheirFirstMethod)
{
  set = QvDbSelectionSetImpl::createObject(database.get());
  EXPECT_EQ(set->selectionDatabase(), database.get());
  EXPECT_EQ(set->classOf(), QvDbSelectionSet::classDescriptor());
  // Added against the id order: the last, the first, then the middle two.
  const QvSmartPtr<QvRxObject> first = newMethod();
  const QvSmartPtr<QvRxObject> second = newMethod();
  set->appendId(sorted[3], first.get());
  set->appendId(sorted[0], nullptr);
  set->appendIds(QvArray<QvDbObjectId>{sorted[2], sorted[1]}, second.get());
  set->appendId(sorted[3], second.get());
  EXPECT_EQ(set->memberCount(), 4u);
  EXPECT_EQ(walk(set.get()), sorted);
  EXPECT_EQ(listed(set.get()), sorted);
  EXPECT_EQ(set->memberIds().capacity(), 4u);
  EXPECT_EQ(set->methodOf(sorted[3]).get(), first.get());
  EXPECT_EQ(set->methodOf(sorted[1]).get(), second.get());
  EXPECT_FALSE(set->methodOf(sorted[0]));
  EXPECT_FALSE(set->methodOf(QvDbObjectId()));
  EXPECT_EQ(first->referenceCount(), 2);
  EXPECT_EQ(second->referenceCount(), 3);

  QvSmartPtr<QvDbSelectionSetIterator> it = set->newIterator();
  EXPECT_EQ(it->memberMethod(), nullptr);
  ASSERT_TRUE(it->advance());
  EXPECT_EQ(it->memberMethod().get(), second.get());

  // Removal releases the method; ids that are no members, null ones among them, change nothing.
  set->removeId(sorted[3]);
  set->removeId(sorted[3]);
  set->removeId(QvDbObjectId());
  EXPECT_EQ(first->referenceCount(), 1);
  EXPECT_FALSE(set->hasMember(sorted[3]));
  EXPECT_TRUE(set->hasMember(sorted[2]));
  set->removeIds(QvArray<QvDbObjectId>{sorted[0], sorted[2]});
  EXPECT_EQ(listed(set.get()), (std::vector<QvDbObjectId>{sorted[1]}));
  set->clearMembers();
  EXPECT_EQ(set->memberCount(), 0u);
  EXPECT_EQ(second->referenceCount(), 1);
}

TEST_F(SelectionSetTest, SetsCombineWithOtherSetsAndWithThemselves)
{
  set = QvDbSelectionSetImpl::createObject(database.get());
  const QvSmartPtr<QvRxObject> method = newMethod();
  set->appendIds(QvArray<QvDbObjectId>{ids[0], ids[1]}, method.get());
  QvSmartPtr<QvDbSelectionSet> other = QvDbSelectionSetImpl::createObject(database.get());
  other->appendId(ids[1], nullptr);
  other->appendId(ids[2], nullptr);
  set->appendSet(other.get());
  EXPECT_EQ(set->memberCount(), 3u);
  EXPECT_EQ(set->methodOf(ids[1]).get(), method.get());
  set->appendSet(set.get());
  EXPECT_EQ(set->memberCount(), 3u);
  set->removeSet(other.get());
  EXPECT_EQ(listed(set.get()), (std::vector<QvDbObjectId>{ids[0]}));
  EXPECT_EQ(other->memberCount(), 2u);
  // Removing a set from itself walks the members it removes.
  other->removeSet(other.get());
  EXPECT_EQ(other->memberCount(), 0u);
}

TEST_F(SelectionSetTest, IteratorsStayValidWhileMembersComeAndGo)
{
  set = QvDbSelectionSetImpl::createObject(database.get());
  QvSmartPtr<QvDbSelectionSetIterator> it = set->newIterator();
  EXPECT_TRUE(it->atEnd());
  EXPECT_FALSE(it->advance());
  EXPECT_TRUE(it->atEnd());
  EXPECT_EQ(errorCodeOf([&] { it->memberId(); }), eInvalidIndex);
  EXPECT_EQ(errorCodeOf([&] { it->memberMethod(); }), eInvalidIndex);
  EXPECT_TRUE(set->memberIds().isEmpty());

  for (const QvDbObjectId& id : ids)
    set->appendId(id, nullptr);
  it = set->newIterator();
  ASSERT_TRUE(it->advance());
  EXPECT_EQ(it->memberId(), sorted[1]);
  // The member it stands on goes, and so does the next: it moves on to the one after.
  set->removeId(sorted[1]);
  set->removeId(sorted[2]);
  EXPECT_EQ(it->memberId(), sorted[1]);
  EXPECT_FALSE(it->memberMethod());
  ASSERT_TRUE(it->advance());
  EXPECT_EQ(it->memberId(), sorted[3]);
  EXPECT_FALSE(it->advance());
  EXPECT_TRUE(it->atEnd());
  // The iterator keeps its set alive.
  set = nullptr;
  EXPECT_TRUE(it->atEnd());
}

TEST_F(SelectionSetTest, ASetNeedsADatabaseAndClassesRegisterOnce)
{
  EXPECT_EQ(errorCodeOf([] { QvDbSelectionSetImpl::createObject(nullptr); }), eNoDatabase);
  EXPECT_EQ(errorCodeOf([] { QvDbSelectionSet::registerClass(); }), eExtendedError);
  QvDbSelectionSetIterator::unregisterClass();
  EXPECT_EQ(errorCodeOf([] { QvDbSelectionSetIterator::unregisterClass(); }), eNotInitializedYet);
  QvDbSelectionSetIterator::registerClass();
}
