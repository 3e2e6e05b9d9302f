#include "fileio/dwg/QvDwgR12Loader.h"

#include "database/core/QvDbFilerController.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/host/QvDwgVersion.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "entities/QvDbBlockBegin.h"
#include "entities/QvDbBlockEnd.h"
#include "fileio/QvDrawingFileError.h"
#include "runtime/QvRuntime.h"

#include <cstring>
#include <string>

QV_DEFINE_RTTI_MEMBERS(QvDwgR12FileLoader, QvDwgFileController, u"QvDwgR12FileLoader")
QV_DEFINE_MEMBERS(QvDwgR12Loader, QvDwgR12FileLoader, u"QvDwgR12Loader")

void QvR12DwgFiler::open(QvStreamBuf* stream, QvDbFilerController* controller)
{
  if (!stream || !controller)
    throw QvError(eInvalidInput);
  setStream(stream);
  setDatabase(controller->database());
  m_controller = controller;
}

std::string QvR12DwgFiler::readFixedName(std::uint32_t size)
{
  std::string bytes(size, '\0');
  readBytes(bytes.data(), size);
  bytes.resize(std::strlen(bytes.c_str()));
  return bytes;
}

std::string QvR12DwgFiler::readCountedBytes()
{
  const std::int16_t length = readInt16();
  if (length < 0)
    throw QvError(eDwgObjectImproperlyRead);
  std::string bytes(std::size_t(length), '\0');
  readBytes(bytes.data(), std::uint32_t(length));
  return bytes;
}

QvString QvDwgR12FileLoader::textOf(const std::string& bytes) const
{
  return QvString(bytes.c_str(), drawingTextCodePage(database()));
}

// ---- Attaching and the phases ----

void QvDwgR12FileLoader::attachDatabase(QvDbDatabase* database, QvDbHostAppProgressMeter* meter)
{
  if (!stream() || !database)
    throw QvError(eNullObjectPointer);
  if (!crc16StreamOf())
    setStream(QvStreamWithCrc16::wrap(stream()).get());
  m_crc = crc16StreamOf();
  m_fileSize = stream()->size();
  // The version is checked before the database is bound: a file refused leaves it as
  // it was.
  char name[7] = {};
  stream()->toStart();
  m_crc->setCrc(0);
  if (m_fileSize < 6)
    throw QvError(eBadDwgFile);
  stream()->readBlock(name, 6);
  m_version = dwgVersionFromName(name);
  if (std::strncmp(name, "AC10", 4) != 0 || m_version == kDwgVersionUnknown || m_version > kDwgVersionAC1009)
    throw QvError(eBadDwgFile);
  QvDbFilerController::attachDatabase(database, meter);
  setFileVersion(m_version, 0);
  QvDbDatabaseImpl* data = database->databaseImpl();
  data->databaseVersion = m_version;
  data->setVersionRead(m_version, 0);
  data->sourceKind = 0;
  database->setFileVersion(m_version);
}

void QvDwgR12Loader::finish()
{
  if (!database())
    throw QvError(eNoDatabase);
  setLoading(true);
  loadDrawing(u"Loading DWG file...");
  setLoading(false);
  QvDwgR12FileLoader::finish();
}

void QvDwgR12FileLoader::loadDrawing(const char16_t* progressText)
{
  QvDbDatabase* drawing = database();
  startMeter(progressText);
  setMeterLimit(100);
  readGivingDamageReason([&] { readHeader(); }, [&] { return stream()->position(); }, kFileHeaderDamagedMessage);
  m_progressStep = (extrasSize + blocksSize + entitiesEnd - entitiesStart) / 100 + 1;
  m_progressLeft = m_progressStep;
  // The default contents keep the code page and the dates the header gave.
  QvDbDatabaseImpl* data = drawing->databaseImpl();
  QvDbHeaderVariables& header = data->header();
  const std::int32_t codePage = header.DWGCODEPAGE;
  const QvDbDate dates[] = {header.TDUCREATE, header.TDUUPDATE, header.TDINDWG, header.TDUSRTIMER};
  drawing->createDefaultContents(0);
  header.DWGCODEPAGE = codePage;
  header.TDUCREATE = dates[0];
  header.TDUUPDATE = dates[1];
  header.TDINDWG = dates[2];
  header.TDUSRTIMER = dates[3];
  // Damage without a reason of its own is named by its section: the table's start, or
  // the entity record being read.
  for (int table : {kR12BlockTable, kR12LinetypeTable, kR12LayerTable, kR12ViewportTable, kR12UcsTable,
                    kR12AppIdTable, kR12ViewTable, kR12StyleTable, kR12DimStyleTable, kR12VxTable}) {
    const std::string name = QvString(tableName(table)).toUtf8();
    const bool beyondEnd = tables[table].offset >= m_fileSize;
    readGivingDamageReason([&] { readTable(table); }, [&] { return std::uint32_t(tables[table].offset); },
                           beyondEnd ? kSectionBeyondEndMessage : kSectionDamagedMessage, name.c_str());
  }
  completeTables();
  checkSectionsInFile();
  const auto recordStartOf = [&] { return recordStart(); };
  readGivingDamageReason([&] { readBlocks(); }, recordStartOf, kSectionDamagedMessage, "BLOCKS");
  {
    QvSmartPtr<QvDbBlockTableRecord> model(drawing->modelSpaceRecordId().openObjectOrThrow(kForWrite));
    QvSmartPtr<QvDbBlockTableRecord> paper(drawing->paperSpaceRecordId().openObjectOrThrow(kForWrite));
    if (seekTo(entitiesStart, u"EntityList")) {
      m_inBlock = false;
      readGivingDamageReason([&] { readEntityList(model.get(), paper.get(), extrasStart, entitiesEnd); },
                             recordStartOf, kSectionDamagedMessage, "ENTITIES");
    }
    for (QvDbBlockTableRecord* space : {model.get(), paper.get()}) {
      space->blockBeginEntity(kForRead);
      space->blockEndEntity(kForRead);
    }
  }
  finishTables();
  data->ensureDefaultRecords(auditInfo(), true);
  stopMeter();
}

QvDbObjectId QvDwgR12FileLoader::addObject(std::uint64_t handle, QvDbObject* object)
{
  QvDbDatabase* drawing = database();
  QvDbObjectId id = drawing->idFromHandle(handle != 0 ? QvDbHandleValue(handle) : drawing->handseed(), true);
  if (id.stub()->object)
    id = drawing->idFromHandle(drawing->handseed(), true);
  drawing->bindLoadedObject(object, id);
  drawing->noteObjectClass(object);
  return id;
}

bool QvDwgR12FileLoader::seekTo(std::uint32_t offset, const char16_t*)
{
  stream()->moveTo(std::int32_t(offset), kSeekFromStart);
  return true;
}

void QvDwgR12FileLoader::checkCrc(const char16_t*)
{
  if (m_crc->crc() != 0)
    throw QvError(eDwgCrcDoesNotMatch);
}

QvDbObjectId QvDwgR12FileLoader::recordIdAt(int table, std::uint32_t index, bool mark)
{
  TableEntry& entry = tables[table];
  if (index >= entry.used.size() || index >= entry.ids.size())
    throw QvError(eInvalidIndex);
  if (mark)
    entry.used[index] = 1;
  return entry.ids[index];
}

void QvDwgR12FileLoader::progress(std::uint32_t length)
{
  m_progressLeft -= length;
  if (m_progressLeft < 1) {
    m_progressLeft = std::int64_t(m_progressStep) + m_progressLeft;
    meterStep();
  }
}
