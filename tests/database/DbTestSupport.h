#pragma once
#include "database/drawing/QvDbDatabase.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/classes/QvObjectWithImpl.h"
#include "runtime/QvRuntimeFixture.h"

#include <string>
#include <vector>

// What the recording listeners heard, in order, as "event:detail" texts.
extern std::vector<std::string> g_eventLog;

struct TestMarkerImpl : QvDbObjectImpl
{
  ~TestMarkerImpl() override { ++destroyed; }
  void containerHook(QvDbObject* contained) override { g_eventLog.push_back("container"); }

  static inline int destroyed = 0;
  std::int32_t value = 0;
  // Names the object in the event log.
  std::string tag;
};

// A small database class made through a class block: one integer filed in DWG form,
// changed through the write check with a full undo copy. As a persistent reactor it
// logs what it watches.
class TestMarker : public QvDbObject
{
  QV_DECLARE_MEMBERS(TestMarker);
  QV_DECLARE_DB_FACTORY(TestMarker);

  std::int32_t value() const;
  void setValue(std::int32_t value);
  void setTag(const std::string& tag) { record()->tag = tag; }

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;

  void watchChanged(const QvDbObject* object) override { log("watchChanged", object); }
  void watchEraseChanged(const QvDbObject* object, bool erased) override { log("watchErase", object); }
  void watchClosed(const QvDbObjectId& id) override { g_eventLog.push_back("watchClosed:" + record()->tag); }

protected:
  explicit TestMarker(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }

private:
  TestMarkerImpl* record() const { return static_cast<TestMarkerImpl*>(objectImpl()); }
  void log(const char* event, const QvDbObject* object) const;
};

// Logs every event of an object as "event:tag" of the object told about.
class RecordingObjectReactor : public QvDbObjectReactor
{
public:
  explicit RecordingObjectReactor(std::string name = "reactor")
      : m_name(std::move(name))
  {
  }
  void noteEraseChanged(const QvDbObject* object, bool erased) override;
  void noteDeleted(const QvDbObject* object) override { log("deleted", object); }
  void noteOpenedForChange(const QvDbObject* object) override { log("openedForChange", object); }
  void noteChanged(const QvDbObject* object) override { log("changed", object); }
  void noteChangeUndone(const QvDbObject* object) override { log("changeUndone", object); }
  void noteAddUndone(const QvDbObject* object) override { log("addUndone", object); }
  void noteClosed(const QvDbObjectId& id) override { g_eventLog.push_back(m_name + ".closed"); }

protected:
  void log(const char* event, const QvDbObject* object) const;
  std::string m_name;
};

// Lives on the stack: the database holds no reference on its reactors.
class RecordingDatabaseReactor : public QvDbDatabaseReactor
{
public:
  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }
  void noteObjectAdded(const QvDbDatabase*, const QvDbObject*) override { g_eventLog.push_back("db.added"); }
  void noteObjectOpenedForChange(const QvDbDatabase*, const QvDbObject*) override
  {
    g_eventLog.push_back("db.openedForChange");
  }
  void noteObjectChanged(const QvDbDatabase*, const QvDbObject*) override { g_eventLog.push_back("db.changed"); }
  void noteObjectEraseChanged(const QvDbDatabase*, const QvDbObject*, bool erased) override
  {
    g_eventLog.push_back(erased ? "db.erased" : "db.unerased");
  }
  void noteObjectAddUndone(const QvDbDatabase*, const QvDbObject*) override { g_eventLog.push_back("db.addUndone"); }
  void goodbye(const QvDbDatabase*) override { g_eventLog.push_back("db.goodbye"); }
};

// Runs each test with the runtime and the database core classes registered.
class DatabaseTest : public RuntimeTest
{
protected:
  void SetUp() override;
  void TearDown() override;
  // The classes the tests stand on, besides the test marker: here the object base, its
  // reactors, the database and the filers.
  virtual void registerDatabaseClasses();
  virtual void unregisterDatabaseClasses();

  // A new empty database; with recordUndo its initial undo suspension is ended, as
  // the contents of a new drawing end it.
  static QvSmartPtr<QvDbDatabase> makeDatabase(bool recordUndo = false);
  // A new marker added to the database, still open for write from its creation.
  static QvSmartPtr<TestMarker> addMarker(QvDbDatabase* database, const std::string& tag,
                                          std::int32_t value = 0);
  template <class T>
  static QvSmartPtr<T> open(const QvDbObjectId& id, int mode)
  {
    return QvSmartPtr<T>(id.openObjectOrThrow(mode));
  }
};
