#include "database/drawing/QvDbDatabase.h"
#include "database/filers/QvDbUndoFiler.h"
#include "DbTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Log = std::vector<std::string>;

// Logs every transaction event under its name.
class RecordingTransactionReactor : public QvDbTransactionReactor
{
public:
  explicit RecordingTransactionReactor(std::string name)
      : m_name(std::move(name))
  {
  }
  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }

  void beforeStart(QvDbDatabase* database) override { log("beforeStart", database); }
  void afterStart(QvDbDatabase*) override { g_eventLog.push_back(m_name + ".afterStart"); }
  void beforeEnd(QvDbDatabase*) override { g_eventLog.push_back(m_name + ".beforeEnd"); }
  void outermostEnding(QvDbDatabase*) override { g_eventLog.push_back(m_name + ".outermostEnding"); }
  void afterEnd(QvDbDatabase*) override { g_eventLog.push_back(m_name + ".afterEnd"); }
  void beforeAbort(QvDbDatabase*) override { g_eventLog.push_back(m_name + ".beforeAbort"); }
  void afterAbort(QvDbDatabase*) override { g_eventLog.push_back(m_name + ".afterAbort"); }

  // Reactors this one removes from the database when it hears beforeStart.
  std::vector<QvDbTransactionReactor*> removeAtStart;

private:
  void log(const char* event, QvDbDatabase* database)
  {
    g_eventLog.push_back(m_name + "." + event);
    for (QvDbTransactionReactor* reactor : removeAtStart)
      database->removeTransactionReactor(reactor);
  }

  std::string m_name;
};

class TransactionTest : public DatabaseTest
{
protected:
  bool isResident(const QvDbObjectId& id) const
  {
    return dynamic_cast<QvDbObject*>(id.stub()->object.get())->objectImpl()->hasStatus(kStatusInTransaction);
  }
  std::int32_t valueOf(const QvDbObjectId& id) const { return open<TestMarker>(id, kForRead)->value(); }
};

TEST_F(TransactionTest, ChangesOfNestedTransactionsAreClosedWhenTheOutermostEnds)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase(true);
  RecordingTransactionReactor reactor("t");
  QvSmartPtr<RecordingObjectReactor> objectReactor = QvRxObjectImpl<RecordingObjectReactor>::createObject();
  const QvDbObjectId id = addMarker(database.get(), "m")->selfId();
  open<TestMarker>(id, kForRead)->addReactor(objectReactor.get());
  database->addTransactionReactor(&reactor);

  database->startTransaction();
  database->startTransaction();
  open<TestMarker>(id, kForWrite)->setValue(8);
  database->endTransaction();
  EXPECT_TRUE(isResident(id));
  EXPECT_EQ(std::count(g_eventLog.begin(), g_eventLog.end(), "reactor.changed:m"), 0);
  database->endTransaction();
  EXPECT_FALSE(isResident(id));
  EXPECT_EQ(valueOf(id), 8);
  EXPECT_EQ(g_eventLog, (Log{"t.beforeStart", "t.afterStart", "t.beforeStart", "t.afterStart",
                             "reactor.openedForChange:m", "t.beforeEnd", "t.afterEnd", "t.beforeEnd",
                             "t.outermostEnding", "reactor.changed:m", "reactor.closed", "t.afterEnd"}));
  EXPECT_EQ(database->numActiveTransactions(), 0);
}

TEST_F(TransactionTest, AbortRollsBackTheChangesOfItsLevel)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase(true);
  const QvDbObjectId id = addMarker(database.get(), "m", 1)->selfId();

  database->startTransaction();
  open<TestMarker>(id, kForWrite)->setValue(2);
  database->startTransaction();
  open<TestMarker>(id, kForWrite)->setValue(3);
  const QvDbObjectId appended = addMarker(database.get(), "new", 9)->selfId();
  database->abortTransaction();

  // The inner changes are undone, the appended object erased; everything stays resident.
  EXPECT_EQ(valueOf(id), 2);
  EXPECT_TRUE(appended.wasErased());
  EXPECT_TRUE(isResident(id));
  EXPECT_TRUE(isResident(appended));

  g_eventLog.clear();
  QvSmartPtr<RecordingObjectReactor> objectReactor = QvRxObjectImpl<RecordingObjectReactor>::createObject();
  open<TestMarker>(id, kForRead)->addReactor(objectReactor.get());
  database->abortTransaction();
  EXPECT_EQ(valueOf(id), 1);
  EXPECT_FALSE(isResident(id));
  EXPECT_EQ(database->numActiveTransactions(), 0);
  // Closing after the rollback tells the undone change.
  EXPECT_EQ(std::count(g_eventLog.begin(), g_eventLog.end(), "reactor.changeUndone:m"), 1);

  // The rollback recorded nothing of its own; a later transaction starts afresh.
  database->startTransaction();
  open<TestMarker>(id, kForWrite)->setValue(5);
  database->abortTransaction();
  EXPECT_EQ(valueOf(id), 1);
}

TEST_F(TransactionTest, AFullCopyIsRecordedOncePerOpenAndLevel)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase(true);
  const QvDbObjectId id = addMarker(database.get(), "m")->selfId();
  database->startTransaction();
  database->endTransaction();
  const QvDbUndoFiler* undo = database->databaseImpl()->undoFiler();
  ASSERT_NE(undo, nullptr);

  const std::uint32_t before = undo->recordCount();
  {
    QvSmartPtr<TestMarker> marker = open<TestMarker>(id, kForWrite);
    marker->setValue(1);
    marker->setValue(2);
  }
  EXPECT_EQ(undo->recordCount(), before + 1);
  open<TestMarker>(id, kForWrite)->setValue(3);
  EXPECT_EQ(undo->recordCount(), before + 2);

  // While the database suspends undo nothing is recorded.
  database->adjustOpenNesting(true);
  open<TestMarker>(id, kForWrite)->setValue(4);
  EXPECT_EQ(undo->recordCount(), before + 2);
}

TEST_F(TransactionTest, ReactorsRemovedDuringAnEventAreNotToldAnyMore)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  RecordingTransactionReactor first("first");
  RecordingTransactionReactor second("second");
  RecordingTransactionReactor third("third");
  first.removeAtStart = {&second};
  third.removeAtStart = {&third};
  database->addTransactionReactor(&first);
  database->addTransactionReactor(&second);
  database->addTransactionReactor(&third);
  database->addTransactionReactor(&first);

  database->startTransaction();
  EXPECT_EQ(g_eventLog, (Log{"first.beforeStart", "third.beforeStart", "first.beforeStart", "first.afterStart",
                             "first.afterStart"}));
  g_eventLog.clear();
  database->removeTransactionReactor(&first);
  database->endTransaction();
  EXPECT_EQ(g_eventLog, (Log{"first.beforeEnd", "first.outermostEnding", "first.afterEnd"}));
}

TEST_F(TransactionTest, EndingOrAbortingWithoutATransactionFails)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  RecordingTransactionReactor reactor("t");
  database->addTransactionReactor(&reactor);
  EXPECT_EQ(errorCodeOf([&] { database->endTransaction(); }), eNoActiveTransactions);
  EXPECT_EQ(errorCodeOf([&] { database->abortTransaction(); }), eNoActiveTransactions);
  EXPECT_TRUE(g_eventLog.empty());
}

}
