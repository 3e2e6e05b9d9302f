#include "FilingTestSupport.h"

#include "database/core/QvDxfGroupCodes.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbLinetypeTable.h"
#include "database/tables/QvDbRegAppTable.h"

QV_DEFINE_MEMBERS_WITH(TestEntity, QvDbEntity, u"TestEntity", &TestEntity::createInstance,
                       (QvClassFilingData{27, 0, 0, u"TESTENTITY", u"QvTest"}))
QV_DEFINE_DB_FACTORY(TestEntity, QvDbEntityImpl)

namespace {

template <class Record>
void addRecords(const QvDbObjectId& tableId, std::initializer_list<const char16_t*> names)
{
  const QvSmartPtr<QvDbSymbolTable> table(tableId.openObjectOrThrow(kForWrite));
  for (const char16_t* name : names) {
    QvSmartPtr<Record> record = Record::makeObject();
    record->setName(name);
    table->add(record.get());
  }
}

}

void FilingTest::SetUp()
{
  SymbolTableTest::SetUp();
  TestEntity::registerClass();
}

void FilingTest::TearDown()
{
  TestEntity::unregisterClass();
  SymbolTableTest::TearDown();
}

QvSmartPtr<QvDbDatabase> FilingTest::makeFilingDatabase()
{
  QvSmartPtr<QvDbDatabase> database = makeDatabaseWithTables();
  QvDbDatabaseImpl* data = database->databaseImpl();
  if (data->layerTableId.isNullId())
    data->layerTableId = database->addObject(QvDbLayerTable::makeObject().get());
  if (data->linetypeTableId.isNullId())
    data->linetypeTableId = database->addObject(QvDbLinetypeTable::makeObject().get());
  addRecords<QvDbLayerTableRecord>(data->layerTableId, {u"0", u"Walls"});
  addRecords<QvDbLinetypeTableRecord>(data->linetypeTableId, {u"ByLayer", u"ByBlock", u"Continuous", u"Dashed"});
  addRecords<QvDbRegAppTableRecord>(data->regAppTableId, {u"APP", u"OTHER", u"ACAD"});
  return database;
}

QvSmartPtr<TestEntity> FilingTest::addEntity(QvDbDatabase* database)
{
  QvSmartPtr<TestEntity> entity = TestEntity::makeObject();
  database->addObject(entity.get());
  return entity;
}

std::vector<std::string> FilingTest::describe(const QvResBuf* chain)
{
  std::vector<std::string> texts;
  for (const QvResBuf* item = chain; item; item = item->nextInChain()) {
    std::string value;
    const int type = groupCodeValueType(item->restype());
    if (isTextValueType(type))
      value = item->getString().toUtf8();
    else if (type == kDxfReal || type == kDxfAngle)
      value = std::to_string(item->getDouble());
    else if (type == kDxfPoint)
      value = std::to_string(item->getPoint().x) + "," + std::to_string(item->getPoint().y) + "," +
              std::to_string(item->getPoint().z);
    else if (type == kDxfBool || type == kDxfInt8 || type == kDxfInt16 || type == kDxfInt32)
      value = std::to_string(item->getInt32());
    else if (isReferenceValueType(type))
      value = item->getHandle().toText().toUtf8();
    else if (type == kDxfBinaryChunk)
      value = std::to_string(item->getBinary().length()) + " bytes";
    texts.push_back(std::to_string(item->restype()) + ":" + value);
  }
  return texts;
}
