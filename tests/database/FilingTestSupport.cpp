#include "FilingTestSupport.h"

#include "database/core/QvDbFilerController.h"
#include "database/core/QvDxfFieldIo.h"
#include "database/core/QvDxfGroupCodes.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbLinetypeTable.h"
#include "database/tables/QvDbRegAppTable.h"
#include "fileio/dwg/QvDwgFileStream.h"
#include "fileio/dxf/QvDbAsciiDxfFilerImpl.h"
#include "fileio/dxf/QvDbBinaryDxfFilerImpl.h"
#include "runtime/QvMemoryStream.h"

QV_DEFINE_MEMBERS_WITH(TestEntity, QvDbEntity, u"TestEntity", &TestEntity::createInstance,
                       (QvClassFilingData{27, 0, 0, u"TESTENTITY", u"QvTest"}))
QV_DEFINE_DB_FACTORY(TestEntity, QvDbEntityImpl)
QV_DEFINE_MEMBERS_WITH(TestSegment, QvDbEntity, u"TestSegment", &TestSegment::createInstance,
                       (QvClassFilingData{27, 0, 0, u"TESTSEGMENT", u"QvTest"}))
QV_DEFINE_DB_FACTORY(TestSegment, TestSegmentImpl)

namespace {

struct SegmentFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    io.point3d(d.start, 10);
    io.point3d(d.end, 11);
    io.real(d.width, QvDxfGroup(40).orDefault(0.0));
    io.string(d.label, QvDxfGroup(1).ifSet());
    if (io.version() > kDwgR14)
      io.int16(d.sides, 70);
    if (io.version() > kDwgR2000)
      io.hardPointer(d.styleId, QvDxfGroup(340).ifSet());
  }
};

}

QV_ENTITY_FIELDS_FILING(TestSegment, QvDbEntity, segmentImpl, SegmentFields)

void throughDwgFile(const QvDbObject* source, QvDbObject* copy, int version)
{
  QvDbDatabase* database = source->objectImpl()->database();
  QvSmartPtr<QvDbFilerController> controller = QvRxObjectImpl<QvDbFilerController>::createObject();
  controller->setFileVersion(version, 0);
  controller->setDatabase(database);
  QvSmartPtr<QvDwgFileStream> writer = QvRxObjectImpl<QvDwgFileStream>::createObject();
  writer->setController(controller.get());
  source->writeDwgData(writer.get());
  const std::vector<std::uint8_t> bytes = writer->bits().buffer();
  QvSmartPtr<QvDwgFileStream> reader = QvRxObjectImpl<QvDwgFileStream>::createObject();
  reader->openOnBuffer(bytes.data(), std::uint32_t(bytes.size()), controller.get());
  reader->bits().setBitLength(writer->bits().bitLength());
  copy->readDwgData(reader.get());
}

void throughCopyFiler(const QvDbObject* source, QvDbObject* copy, int version)
{
  QvDbDwgCopyFiler filer(source->objectImpl()->database());
  filer.setDwgVersion(version, 0);
  source->writeDwgData(&filer);
  filer.rewind();
  copy->readDwgData(&filer);
}

namespace {

// Writes the object as a file of the version would, then reads it back from its group 0
// through another filer of the kind.
template <class Filer>
void throughDxf(const QvDbObject* source, QvDbObject* copy, int version, QvSmartPtr<Filer> (*make)(int version))
{
  QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream();
  QvSmartPtr<QvDbFilerController> controller = QvRxObjectImpl<QvDbFilerController>::createObject();
  controller->setStream(stream.get());
  controller->setFileVersion(version, 0);
  controller->setDatabase(source->objectImpl()->database());
  const QvSmartPtr<Filer> writer = make(version);
  writer->setController(controller.get());
  source->writeDxf(writer.get());
  // An R12 file leaves out an entity of a type that release does not know, as the test's
  // own entities are: their parts are written as any object's are.
  if (stream->size() == 0)
    source->QvDbObject::writeDxf(writer.get());
  writer->writeString(0, u"EOF");
  stream->toStart();
  const QvSmartPtr<Filer> reader = make(version);
  reader->setController(controller.get());
  if (reader->nextCode() != 0)
    throw QvError(eInvalidInput);
  reader->readString();
  if (const int result = copy->readDxf(reader.get()))
    throw QvError(result);
}

}

void throughDxfText(const QvDbObject* source, QvDbObject* copy, int version)
{
  throughDxf<QvDbAsciiDxfFilerImpl>(source, copy, version,
                                   [](int) { return QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject(); });
}

// R12 binary files give codes in one byte.
void throughDxfBinary(const QvDbObject* source, QvDbObject* copy, int version)
{
  throughDxf<QvDbBinaryDxfFilerImpl>(source, copy, version, [](int fileVersion) {
    return QvRxObjectImpl<QvDbBinaryDxfFilerImpl>::createObject(fileVersion <= kDwgR12 ? 1 : 2);
  });
}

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
  TestSegment::registerClass();
}

void FilingTest::TearDown()
{
  TestSegment::unregisterClass();
  TestEntity::unregisterClass();
  SymbolTableTest::TearDown();
}

void FilingDatabaseTest::SetUp()
{
  FilingTest::SetUp();
  database = makeFilingDatabase();
}

void FilingDatabaseTest::TearDown()
{
  database = nullptr;
  FilingTest::TearDown();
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

void FilingTest::dressEntity(QvDbEntity* entity)
{
  const QvDbDatabaseImpl* data = entity->objectImpl()->database()->databaseImpl();
  QvCmColor color;
  color.setRGB(10, 200, 30);
  entity->setColor(color);
  entity->setLayerId(symbolTableRecordId(data->layerTableId, u"Walls"));
  entity->setLinetypeId(symbolTableRecordId(data->linetypeTableId, u"Dashed"));
  entity->setLinetypeScale(2.5);
  entity->setLineWeight(35);
  entity->setTransparency(0x02000080);
  entity->setVisibility(1);
  entity->setPlotStyleByType(2, QvDbObjectId());
  entity->setCastsShadows(false);
  entity->setXData(buildResBufChain({newResBufString(1001, u"APP"), newResBufString(1000, u"kept")}).get());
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
