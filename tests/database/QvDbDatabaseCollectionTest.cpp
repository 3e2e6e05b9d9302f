#include "database/classes/QvAcadModule.h"
#include "database/core/QvDbDatabaseCollection.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"
#include "runtime/QvRuntimeFixture.h"
#include "runtime/QvRxDynamicLinker.h"

#include <gtest/gtest.h>

#include <vector>

// The collection of open databases: counted and walked in the order they were made,
// each gone from it when destroyed; an iterator holds the collection and its lock.

namespace {

class DatabaseCollectionTest : public RuntimeTest
{
protected:
  void SetUp() override
  {
    RuntimeTest::SetUp();
    module = obtainStaticModule(QvString(u"QV_Db"), &createDatabaseModule);
    host = QvRxObjectImpl<QvDbHostAppServices>::createObject();
    collection = QvDbDatabaseCollection::makeThroughClass();
    ASSERT_TRUE(collection);
  }
  void TearDown() override
  {
    collection = nullptr;
    host = nullptr;
    if (module)
      moduleRegistry()->dropModule(module->loadName());
    RuntimeTest::TearDown();
  }

  std::vector<QvDbDatabase*> walked()
  {
    std::vector<QvDbDatabase*> found;
    for (QvSmartPtr<QvDbDatabaseIterator> it = collection->newIterator(); !it->done(); it->next())
      found.push_back(it->database().get());
    return found;
  }

  QvRxModule* module = nullptr;
  QvSmartPtr<QvDbHostAppServices> host;
  QvSmartPtr<QvDbDatabaseCollection> collection;
};

TEST_F(DatabaseCollectionTest, CountsAndWalksTheDatabasesAlive)
{
  // Empty: the iterator is at its end at once.
  EXPECT_EQ(collection->count(), 0);
  {
    const QvSmartPtr<QvDbDatabaseIterator> it = collection->newIterator();
    EXPECT_TRUE(it->done());
    EXPECT_FALSE(it->database());
    EXPECT_FALSE(it->next());
  }
  QvSmartPtr<QvDbDatabase> first = host->makeDatabase(true, 1);
  const QvSmartPtr<QvDbDatabase> second = host->makeDatabase(true, 1);
  EXPECT_EQ(collection->count(), 2);
  EXPECT_EQ(walked(), (std::vector<QvDbDatabase*>{first.get(), second.get()}));
  first = nullptr;
  EXPECT_EQ(collection->count(), 1);
  EXPECT_EQ(walked(), (std::vector<QvDbDatabase*>{second.get()}));

  // A database told twice is listed twice and goes at once.
  auto& impl = dynamic_cast<QvDbDatabaseCollectionImpl&>(*collection);
  impl.onDatabaseMade(second.get());
  EXPECT_EQ(collection->count(), 2);
  impl.onDatabaseGone(second.get());
  EXPECT_EQ(collection->count(), 0);
}

TEST_F(DatabaseCollectionTest, AnIteratorHoldsItsCollectionAndMovesOffADatabaseThatGoes)
{
  QvSmartPtr<QvDbDatabase> first = host->makeDatabase(true, 1);
  const QvSmartPtr<QvDbDatabase> second = host->makeDatabase(true, 1);
  QvSmartPtr<QvDbDatabaseIterator> it = collection->newIterator();
  ASSERT_EQ(it->database().get(), first.get());
  // Destroyed under the iterator: it stands on the next one.
  first = nullptr;
  ASSERT_FALSE(it->done());
  EXPECT_EQ(it->database().get(), second.get());
  // The iterator outlives every other reference to the collection, lock and all.
  collection = nullptr;
  EXPECT_TRUE(it->next());
  EXPECT_TRUE(it->done());
  it = nullptr;
  // Gone with the iterator, the collection no longer listens.
  const QvSmartPtr<QvDbDatabase> third = host->makeDatabase(true, 1);
  collection = QvDbDatabaseCollection::makeThroughClass();
  EXPECT_EQ(collection->count(), 0);
}

} // namespace
