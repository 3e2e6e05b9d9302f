#include "database/core/QvDbEvalWatcherPE.h"
#include "database/core/QvDbObject.h"
#include "graphics/gs/QvGsNode.h"
#include "DbTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Log = std::vector<std::string>;
using ObjectTest = DatabaseTest;

// The record of the object that the id's stub holds.
QvDbObjectImpl* recordOf(const QvDbObjectId& id)
{
  return dynamic_cast<QvDbObject*>(id.stub()->object.get())->objectImpl();
}

TEST_F(ObjectTest, TheClassBlockMakesObjectsWithTheirRecordInOneBlock)
{
  QvSmartPtr<TestMarker> marker = TestMarker::makeObject();
  EXPECT_EQ(marker->referenceCount(), 1);
  EXPECT_EQ(marker->classOf(), TestMarker::classDescriptor());
  EXPECT_EQ(static_cast<void*>(marker->objectImpl()), static_cast<void*>(marker.get() + 1));

  // Casts walk up the class chain; an unrelated class gives null.
  QvSmartPtr<QvDbObject> asObject(marker);
  EXPECT_EQ(asObject.get(), marker.get());
  EXPECT_EQ(marker->referenceCount(), 2);
  EXPECT_EQ(QvDbDatabase::cast(marker.get()), nullptr);
  asObject = nullptr;

  // The descriptor's constructor routine makes one too.
  QvRxObjectPtr made = QvRxClass::findByName(QvString(u"TestMarker"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->referenceCount(), 1);
  made = nullptr;
  marker = nullptr;
  EXPECT_EQ(TestMarkerImpl::destroyed, 2);

  EXPECT_EQ(errorCodeOf([] { TestMarker::registerClass(); }), eExtendedError);
  TestMarker::unregisterClass();
  EXPECT_EQ(errorCodeOf([] { TestMarker::unregisterClass(); }), eNotInitializedYet);
  EXPECT_EQ(errorCodeOf([] { TestMarker::makeObject(); }), eNotInitializedYet);
  TestMarker::registerClass();
}

// Answers the watcher protocol for one class of objects.
class TestWatcher : public QvDbEvalWatcherPE
{
public:
  explicit TestWatcher(std::string name)
      : m_name(std::move(name))
  {
  }
  void watchedObjectModified(QvDbObject*, const QvDbObject*) override { g_eventLog.push_back(m_name); }

private:
  std::string m_name;
};

TEST_F(ObjectTest, AProtocolExtensionOfTheNearestClassAnswers)
{
  QvStaticRxObject<TestWatcher> baseWatcher("base");
  QvStaticRxObject<TestWatcher> ownWatcher("own");
  QvDbObject::classDescriptor()->setProtocolExtension(QvDbEvalWatcherPE::classDescriptor(), &baseWatcher);
  QvSmartPtr<TestMarker> marker = TestMarker::makeObject();
  notifyEvalWatcher(marker.get(), marker.get());
  TestMarker::classDescriptor()->setProtocolExtension(QvDbEvalWatcherPE::classDescriptor(), &ownWatcher);
  notifyEvalWatcher(marker.get(), marker.get());
  EXPECT_EQ(g_eventLog, (Log{"base", "own"}));
  TestMarker::classDescriptor()->removeProtocolExtension(QvDbEvalWatcherPE::classDescriptor());
  QvDbObject::classDescriptor()->removeProtocolExtension(QvDbEvalWatcherPE::classDescriptor());
}

TEST_F(ObjectTest, ANewObjectOutsideADatabaseIsWritableAndRecordsNothing)
{
  QvSmartPtr<TestMarker> marker = TestMarker::makeObject();
  EXPECT_EQ(marker->objectImpl()->status(), kStatusInitial);
  EXPECT_EQ(marker->openMode(), kForWrite);
  marker->setValue(3);
  EXPECT_EQ(marker->value(), 3);
  EXPECT_EQ(marker->setErased(true), eNoDatabase);
  EXPECT_EQ(errorCodeOf([&] { marker->assignOwner(QvDbObjectId()); }), eObjectNotInDatabase);
}

TEST_F(ObjectTest, ADrawableKeepsItsGraphicsNodeThroughTheDrawableBase)
{
  QvSmartPtr<TestMarker> marker = TestMarker::makeObject();
  QvGiDrawable* drawable = marker.get();
  EXPECT_FALSE(drawable->graphicsNode());
  QvGsCache node;
  drawable->attachGraphicsNode(&node);
  EXPECT_EQ(drawable->graphicsNode(), &node);
}

TEST_F(ObjectTest, TheLastClientReleaseClosesTheObject)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  QvSmartPtr<TestMarker> added = addMarker(database.get(), "m");
  const QvDbObjectId id = added->selfId();
  added->objectImpl()->setStatus(kStatusCloned | kStatusProxy | kStatusGraphicsChanged, true);
  added = nullptr;
  QvDbObjectImpl* record = recordOf(id);
  // Closing keeps only the proxy, clone, class-version and reserved bits.
  EXPECT_EQ(record->status(), kStatusCloned | kStatusProxy);
  EXPECT_EQ(record->openMode(), kNotOpen);
  EXPECT_EQ(record->undoCopyLevel(), -1);

  QvSmartPtr<TestMarker> first = open<TestMarker>(id, kForRead);
  QvSmartPtr<TestMarker> second = open<TestMarker>(id, kForRead);
  EXPECT_EQ(errorCodeOf([&] { second->setValue(1); }), eNotOpenForWrite);
  second = nullptr;
  EXPECT_EQ(record->openMode(), kForRead);
  first = nullptr;
  EXPECT_EQ(record->openMode(), kNotOpen);
  EXPECT_EQ(errorCodeOf([&] { QvDbObject::cast(id.stub()->object.get())->selfId(); }), eNotOpenForRead);
}

TEST_F(ObjectTest, OpenModesAddBitsAndNotifyReportsWrite)
{
  QvSmartPtr<TestMarker> marker = TestMarker::makeObject();
  QvDbObjectImpl* record = marker->objectImpl();
  record->setOpenMode(kNotOpen);
  EXPECT_EQ(record->setOpenMode(kForNotify), 3);
  EXPECT_EQ(record->openMode(), kForWrite);
  EXPECT_TRUE(marker->isOpenForNotify());
  marker->requireNotifyAccess();
  record->setOpenMode(kNotOpen);
  record->setOpenMode(kForRead);
  EXPECT_EQ(errorCodeOf([&] { marker->requireNotifyAccess(); }), eInvalidOpenState);
}

TEST_F(ObjectTest, ErasingWithoutUndoTakesTheObjectOutOfTheDatabaseForGood)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  const QvDbObjectId id = addMarker(database.get(), "m")->selfId();
  QvSmartPtr<TestMarker> marker = open<TestMarker>(id, kForWrite);
  EXPECT_EQ(marker->setErased(true), eOk);

  EXPECT_TRUE(marker->objectImpl()->objectId().isNullId());
  EXPECT_FALSE(marker->isDatabaseResident());
  EXPECT_TRUE(marker->canWrite());
  EXPECT_TRUE(id.wasErased());
  EXPECT_FALSE(id.hasObjectInMemory());
  EXPECT_EQ(id.fetchObject(kForRead, true), nullptr);
  marker = nullptr;
  EXPECT_EQ(TestMarkerImpl::destroyed, 1);
}

TEST_F(ObjectTest, TheClosePassTellsTheListenersInOrder)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  RecordingDatabaseReactor databaseReactor;
  QvSmartPtr<RecordingObjectReactor> reactor = QvRxObjectImpl<RecordingObjectReactor>::createObject();
  const QvDbObjectId ownerId = addMarker(database.get(), "owner")->selfId();
  const QvDbObjectId watcherId = addMarker(database.get(), "watcher")->selfId();
  const QvDbObjectId id = addMarker(database.get(), "m")->selfId();
  {
    QvSmartPtr<TestMarker> marker = open<TestMarker>(id, kForWrite);
    marker->assignOwner(ownerId);
    marker->addReactor(reactor.get());
    marker->addPersistentReactor(watcherId);
    marker->addPersistentReactor(id);
  }
  database->addReactor(&databaseReactor);
  g_eventLog.clear();
  {
    QvSmartPtr<TestMarker> marker = open<TestMarker>(id, kForWrite);
    marker->setValue(1);
    marker->setValue(2);
  }
  // The write check announces the first change, database first; the close announces
  // the change, the owner's container hook and the close. The object never hears itself.
  EXPECT_EQ(g_eventLog, (Log{"db.openedForChange", "reactor.openedForChange:m", "reactor.changed:m",
                             "watchChanged:m@watcher", "db.changed", "container", "reactor.closed",
                             "watchClosed:watcher"}));
  EXPECT_TRUE(id.stub()->flags & kStubChanged);

  // Opened for write without a change: nothing is told.
  g_eventLog.clear();
  open<TestMarker>(id, kForWrite);
  EXPECT_TRUE(g_eventLog.empty());
  database->removeReactor(&databaseReactor);
}

TEST_F(ObjectTest, ANewObjectIsAnnouncedAtItsFirstCloseUnlessErasedBefore)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase(true);
  RecordingDatabaseReactor databaseReactor;
  database->addReactor(&databaseReactor);
  addMarker(database.get(), "m");
  EXPECT_EQ(g_eventLog, (Log{"db.openedForChange", "db.added", "db.changed"}));

  // Erased before its first close (kept, since a transaction's undo could bring it back).
  database->startTransaction();
  g_eventLog.clear();
  QvSmartPtr<TestMarker> erased = addMarker(database.get(), "e");
  erased->setErased(true);
  erased = nullptr;
  database->endTransaction();
  EXPECT_TRUE(g_eventLog.empty());
  database->removeReactor(&databaseReactor);
}

TEST_F(ObjectTest, EraseChangesAreToldAtCloseByTheStateAtOpen)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase(true);
  QvSmartPtr<RecordingObjectReactor> reactor = QvRxObjectImpl<RecordingObjectReactor>::createObject();
  database->startTransaction();
  const QvDbObjectId id = addMarker(database.get(), "m")->selfId();
  database->endTransaction();
  open<TestMarker>(id, kForWrite)->addReactor(reactor.get());
  database->startTransaction();
  {
    QvSmartPtr<TestMarker> marker = open<TestMarker>(id, kForWrite);
    marker->setErased(true);
    EXPECT_EQ(marker->setErased(true), eOk);
    marker->setErased(false);
  }
  database->endTransaction();
  EXPECT_EQ(std::count(g_eventLog.begin(), g_eventLog.end(), "reactor.erased:m"), 0);

  g_eventLog.clear();
  database->startTransaction();
  open<TestMarker>(id, kForWrite)->setErased(true);
  database->endTransaction();
  EXPECT_EQ(std::count(g_eventLog.begin(), g_eventLog.end(), "reactor.erased:m"), 1);
}

// Removes itself when told of a change, and adds a newcomer.
class SelfRemovingReactor : public RecordingObjectReactor
{
public:
  using RecordingObjectReactor::RecordingObjectReactor;
  void noteChanged(const QvDbObject* object) override
  {
    RecordingObjectReactor::noteChanged(object);
    auto* self = const_cast<QvDbObject*>(object);
    self->removeReactor(this);
    self->addReactor(newcomer.get());
  }
  QvSmartPtr<RecordingObjectReactor> newcomer =
      QvRxObjectImpl<RecordingObjectReactor>::createObject(std::string("newcomer"));
};

TEST_F(ObjectTest, ListenersMayChangeTheListsWhileTheyAreTold)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  QvSmartPtr<SelfRemovingReactor> leaving = QvRxObjectImpl<SelfRemovingReactor>::createObject(std::string("leaving"));
  QvSmartPtr<RecordingObjectReactor> staying = QvRxObjectImpl<RecordingObjectReactor>::createObject(std::string("staying"));
  const QvDbObjectId id = addMarker(database.get(), "m")->selfId();
  {
    QvSmartPtr<TestMarker> marker = open<TestMarker>(id, kForWrite);
    marker->addReactor(leaving.get());
    marker->addReactor(staying.get());
  }
  g_eventLog.clear();
  open<TestMarker>(id, kForWrite)->setValue(1);
  // The newcomer does not hear the event it was added during; the leaver hears nothing after it.
  EXPECT_EQ(g_eventLog, (Log{"leaving.openedForChange:m", "staying.openedForChange:m", "leaving.changed:m",
                             "staying.changed:m", "staying.closed", "newcomer.closed"}));
}

TEST_F(ObjectTest, PersistentReactorsMayBeListedTwice)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  const QvDbObjectId watcherId = addMarker(database.get(), "watcher")->selfId();
  QvSmartPtr<TestMarker> marker = addMarker(database.get(), "m");
  marker->addPersistentReactor(watcherId);
  marker->addPersistentReactor(watcherId);
  marker->removePersistentReactor(watcherId);
  EXPECT_TRUE(marker->hasPersistentReactor(watcherId));
  marker->removePersistentReactor(watcherId);
  EXPECT_FALSE(marker->hasPersistentReactor(watcherId));
}

// Fails when told of a change.
class FailingReactor : public RecordingObjectReactor
{
public:
  void noteChanged(const QvDbObject*) override { throw QvError(eInvalidInput); }
};

TEST_F(ObjectTest, AListenerErrorDuringTheClosingReleaseLeavesTheObjectClosed)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  QvSmartPtr<FailingReactor> failing = QvRxObjectImpl<FailingReactor>::createObject();
  const QvDbObjectId id = addMarker(database.get(), "m")->selfId();
  {
    QvSmartPtr<TestMarker> marker = open<TestMarker>(id, kForWrite);
    marker->addReactor(failing.get());
    marker->setValue(4);
  }
  const QvDbObjectImpl* record = recordOf(id);
  EXPECT_EQ(record->openMode(), kNotOpen);
  EXPECT_FALSE(record->hasStatus(kStatusNotifying));
  EXPECT_EQ(open<TestMarker>(id, kForRead)->value(), 4);
}

TEST_F(ObjectTest, TheLastReleaseTellsTransientReactorsOfTheDeletion)
{
  QvSmartPtr<RecordingObjectReactor> reactor = QvRxObjectImpl<RecordingObjectReactor>::createObject();
  QvSmartPtr<TestMarker> marker = TestMarker::makeObject();
  marker->setTag("m");
  marker->addReactor(reactor.get());
  marker = nullptr;
  EXPECT_EQ(g_eventLog, (Log{"reactor.deleted:m"}));
}

}
