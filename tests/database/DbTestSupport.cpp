#include "DbTestSupport.h"

#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbEvalWatcherPE.h"

std::vector<std::string> g_eventLog;

QV_DEFINE_MEMBERS_WITH(TestMarker, QvDbObject, u"TestMarker", &TestMarker::createInstance,
                       (QvClassFilingData{27, 0, 0, u"TESTMARKER", u"QvTest"}))
QV_DEFINE_DB_FACTORY(TestMarker, TestMarkerImpl)

namespace {

std::string tagOf(const QvDbObject* object)
{
  return static_cast<const TestMarkerImpl*>(object->objectImpl())->tag;
}

}

std::int32_t TestMarker::value() const
{
  requireReadAccess();
  return record()->value;
}

void TestMarker::setValue(std::int32_t value)
{
  requireWriteAccess();
  record()->value = value;
}

int TestMarker::readDwgData(QvDbDwgFiler* filer)
{
  QvDbObject::readDwgData(filer);
  record()->value = filer->readInt32();
  return eOk;
}

void TestMarker::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbObject::writeDwgData(filer);
  filer->writeInt32(record()->value);
}

void TestMarker::log(const char* event, const QvDbObject* object) const
{
  g_eventLog.push_back(std::string(event) + ":" + tagOf(object) + "@" + record()->tag);
}

void RecordingObjectReactor::noteEraseChanged(const QvDbObject* object, bool erased)
{
  log(erased ? "erased" : "unerased", object);
}

void RecordingObjectReactor::log(const char* event, const QvDbObject* object) const
{
  g_eventLog.push_back(m_name + "." + event + ":" + tagOf(object));
}

void DatabaseTest::SetUp()
{
  RuntimeTest::SetUp();
  g_eventLog.clear();
  TestMarkerImpl::destroyed = 0;
  registerDatabaseClasses();
  TestMarker::registerClass();
}

void DatabaseTest::TearDown()
{
  TestMarker::unregisterClass();
  unregisterDatabaseClasses();
  RuntimeTest::TearDown();
}

void DatabaseTest::registerDatabaseClasses()
{
  QvDbObject::registerClass();
  QvDbObjectReactor::registerClass();
  QvDbDatabase::registerClass();
  QvDbDatabaseReactor::registerClass();
  QvDbTransactionReactor::registerClass();
  QvDbEvalWatcherPE::registerClass();
  QvDbFiler::registerClass();
  QvDbDwgFiler::registerClass();
  QvDbDxfFiler::registerClass();
}

void DatabaseTest::unregisterDatabaseClasses()
{
  QvDbDxfFiler::unregisterClass();
  QvDbDwgFiler::unregisterClass();
  QvDbFiler::unregisterClass();
  QvDbEvalWatcherPE::unregisterClass();
  QvDbTransactionReactor::unregisterClass();
  QvDbDatabaseReactor::unregisterClass();
  QvDbDatabase::unregisterClass();
  QvDbObjectReactor::unregisterClass();
  QvDbObject::unregisterClass();
}

QvSmartPtr<QvDbDatabase> DatabaseTest::makeDatabase(bool recordUndo)
{
  QvSmartPtr<QvDbDatabase> database = QvDbDatabase::makeThroughClass();
  if (recordUndo)
    database->adjustOpenNesting(false);
  return database;
}

QvSmartPtr<TestMarker> DatabaseTest::addMarker(QvDbDatabase* database, const std::string& tag,
                                               std::int32_t value)
{
  QvSmartPtr<TestMarker> marker = TestMarker::makeObject();
  marker->setTag(tag);
  marker->setValue(value);
  database->addObject(marker.get());
  return marker;
}
