#include "fileio/dwg/QvDwgR12Recover.h"

#include "database/core/QvDbEntity.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/host/QvDwgVersion.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "entities/block/QvDbBlockReference.h"
#include "fileio/QvDrawingFileError.h"
#include "fileio/dwg/QvDwgCrc.h"
#include "runtime/QvRuntime.h"

#include <algorithm>

QV_DEFINE_MEMBERS(QvDwgR12Recover, QvDwgR12FileLoader, u"QvDwgR12Recover")

namespace {

// The findings of drawings of R12 and older.
enum R12RecoverMessage : int
{
  kFileHeaderErrors = 451,
  kSecondHeaderErrors = 452,
  kTableErrors = 453,
  kRecordErrors = 454,
  kEntityErrors = 455,
  kDuplicateHandle = 456,
  kInvalidRecordIndex = 457,
  kListEndsEarly = 490,
};

// The second header follows this sentinel, wherever it lies in the file.
constexpr std::uint8_t kSecondHeaderSentinel[64] = {
    0x8D, 0xD4, 0x82, 0x13, 0xC1, 0x73, 0x77, 0x93, 0x85, 0x8D, 0xF5, 0x02, 0x37, 0x93, 0x7B, 0xD9,
    0xD5, 0xF9, 0xD3, 0xBB, 0x0A, 0xA9, 0x69, 0xA6, 0xCD, 0x1C, 0x87, 0xC7, 0xEE, 0x80, 0x4B, 0x17,
    0x2A, 0x06, 0x2C, 0x44, 0xF5, 0x56, 0x96, 0x59, 0x32, 0xE3, 0x78, 0x38, 0x11, 0x7F, 0xB4, 0xE8,
    0x29, 0x8D, 0xD1, 0x49, 0xA9, 0x73, 0x1F, 0xEA, 0x99, 0xDE, 0x32, 0xF9, 0x4D, 0x0A, 0xE0, 0x19,
};
// The entity section starts after the first and ends where the second begins.
constexpr std::uint8_t kEntitiesStartSentinel[16] = {0xC4, 0x6E, 0x68, 0x54, 0xF8, 0x6E, 0x33, 0x30,
                                                     0x63, 0x3E, 0xC1, 0x85, 0x2A, 0xDC, 0x94, 0x01};
constexpr std::uint8_t kEntitiesEndSentinel[32] = {
    0x3B, 0x91, 0x97, 0xAB, 0x07, 0x91, 0xCC, 0xCF, 0x9C, 0xC1, 0x3E, 0x7A, 0xD5, 0x23, 0x6B, 0xFE,
    0xDB, 0xEF, 0xB3, 0xF0, 0xC7, 0x3E, 0x6D, 0xA6, 0xC9, 0xB6, 0x24, 0x5C, 0x4C, 0x6F, 0x32, 0xCB,
};

// The loader's table index of a table number of the second header; 0 for none.
int tableOfNumber(std::int16_t number)
{
  constexpr int kTables[] = {0,
                             kR12BlockTable,
                             kR12LayerTable,
                             kR12StyleTable,
                             0,
                             kR12LinetypeTable,
                             kR12ViewTable,
                             kR12UcsTable,
                             kR12ViewportTable,
                             kR12AppIdTable,
                             kR12DimStyleTable,
                             kR12VxTable};
  return number >= 0 && std::size_t(number) < std::size(kTables) ? kTables[number] : 0;
}

// Entity record types that the recovery treats apart.
constexpr int kTypeBlockEnd = 13;
constexpr int kTypeAttribute = 16;
constexpr int kTypeSequenceEnd = 17;
constexpr int kTypeJump = 18;
constexpr int kTypeVertex = 20;

// The class name of an entity record type, empty outside 1 to 24.
const char16_t* entityClassName(int type)
{
  constexpr const char16_t* kClasses[] = {
      u"",
      u"AcDbLine",
      u"AcDbPoint",
      u"AcDbCircle",
      u"AcDbShape",
      u"AcDbEllipse",
      u"AcDbSpline",
      u"AcDbText",
      u"AcDbArc",
      u"AcDbTrace",
      u"AcDbRegion",
      u"AcDbSolid",
      u"AcDbBlockBegin",
      u"AcDbBlockEnd",
      u"AcDbMInsertBlock",
      u"AcDbAttributeDefinition",
      u"AcDbAttribute",
      u"AcDbSequenceEnd",
      u"",
      u"AcDbPolyline",
      u"AcDbVertex",
      u"AcDbLine",
      u"AcDbFace",
      u"AcDbDimension",
      u"AcDbViewport",
  };
  return type > 0 && std::size_t(type) < std::size(kClasses) ? kClasses[type] : u"";
}

// Whether a byte is the type of a record that the scan may stop at.
bool startsRecord(std::uint8_t type)
{
  return (type >= 1 && type <= 4) || (type >= 7 && type <= 9) || (type >= 11 && type <= 24);
}

// The framing of a record with its check value: type, flags, length, layer, options and
// the two check bytes.
constexpr std::uint32_t kShortestCheckedRecord = 10;

}

// ---- Frame ----

void QvDwgR12Recover::setAuditInfo(QvDbAuditInfo* info)
{
  keepRecoverAudit(info);
  QvDwgR12FileLoader::setAuditInfo(info);
}

void QvDwgR12Recover::attachDatabase(QvDbDatabase* database, QvDbHostAppProgressMeter* meter)
{
  QvDwgR12FileLoader::attachDatabase(database, meter);
  beginRecover(database);
}

void QvDwgR12Recover::finish()
{
  if (!database())
    throw QvError(eNoDatabase);
  try {
    setLoading(true);
    loadDrawing(u"Recovering DWG file...");
    setLoading(false);
    if (errorCount() != 0 && salvagedNothing())
      throw QvError(eRecoveryFailed);
    QvDwgR12FileLoader::finish();
  }
  catch (const QvError&) {
    stopMeter();
    reportInfo(message(kRecoverFailedInfo));
    throw;
  }
  endRecover();
}

bool QvDwgR12Recover::salvagedNothing() const
{
  if (m_recordsRead != 0)
    return false;
  QvDbDatabase* drawing = database();
  for (const QvDbObjectId& space : {drawing->modelSpaceRecordId(), drawing->paperSpaceRecordId()}) {
    const QvSmartPtr<QvDbBlockTableRecord> block(space.openObjectOrThrow(kForRead));
    if (!block->makeEntityIterator()->done())
      return false;
  }
  return true;
}

void QvDwgR12Recover::endRecover()
{
  reportInfo(message(kRecoverTotalErrors, errorCount()));
}

// ---- Header ----

void QvDwgR12Recover::readHeader()
{
  try {
    QvDwgR12FileLoader::readHeader();
    return;
  }
  catch (const QvError&) {
  }
  reportFinding(message(kFileHeaderErrors), QvString(), message(kRecoverSkip));
  if (fileVersion() > kDwgVersionAC1006) {
    try {
      readSecondHeader();
    }
    catch (const QvError&) {
      reportFinding(message(kSecondHeaderErrors), QvString(), message(kRecoverSkip));
      findEntitySectionBySentinels();
    }
  }
  clampSections();
}

void QvDwgR12Recover::readSecondHeader()
{
  const std::uint32_t at = findSentinel(crcStream()->wrapped(), kSecondHeaderSentinel, sizeof kSecondHeaderSentinel);
  if (at == 0 || !seekTo(at + sizeof kSecondHeaderSentinel, u"Second header"))
    return;
  QvStaticRxObject<QvR12DwgFiler> in;
  in.open(stream(), this);
  auto fill = [](auto& field, auto value) {
    if (field == 0)
      field = value;
  };
  in.readInt16();
  in.readInt16();
  for (std::uint32_t* bound : {&entitiesStart, &entitiesEnd, &blocksStart, &extrasStart})
    fill(*bound, std::uint32_t(in.readInt32()));
  const std::int16_t seedGiven = in.readInt16();
  const QvDbHandleValue seed = in.readHandle();
  QvDbDatabaseImpl* data = database()->databaseImpl();
  if ((seedGiven & 0xFF) != 0 && data->handseedFloor().isNull())
    data->setHandseedFloor(seed);
  const std::uint16_t count = std::uint16_t(in.readInt16());
  for (std::uint32_t i = 0; i < count; ++i) {
    const int table = tableOfNumber(in.readInt16());
    const std::int16_t size = in.readInt16();
    const std::uint16_t records = std::uint16_t(in.readInt16());
    const std::int32_t offset = in.readInt32();
    if (table == 0)
      continue;
    fill(tables[table].recordSize, size);
    fill(tables[table].recordCount, std::int32_t(records));
    fill(tables[table].offset, offset);
  }
  // The second header gives no section sizes.
  if (blocksSize == 0 && blocksStart != 0)
    blocksSize = sectionSizeFrom(blocksStart, at);
  if (extrasSize == 0 && extrasStart != 0)
    extrasSize = sectionSizeFrom(extrasStart, at);
}

std::uint32_t QvDwgR12Recover::sectionSizeFrom(std::uint32_t start, std::uint32_t secondHeader) const
{
  std::uint32_t end = fileSize();
  for (const std::uint32_t next : {entitiesStart, blocksStart, extrasStart, secondHeader})
    if (next > start && next < end)
      end = next;
  return end > start ? end - start : 0;
}

void QvDwgR12Recover::findEntitySectionBySentinels()
{
  if (entitiesStart == 0) {
    const std::uint32_t at = findSentinel(crcStream()->wrapped(), kEntitiesStartSentinel, sizeof kEntitiesStartSentinel);
    if (at != 0)
      entitiesStart = at + sizeof kEntitiesStartSentinel;
  }
  // The section ends where its end sentinel begins.
  if (entitiesEnd == 0)
    entitiesEnd = findSentinel(crcStream()->wrapped(), kEntitiesEndSentinel, sizeof kEntitiesEndSentinel);
}

// ---- Tables ----

void QvDwgR12Recover::readTable(int table)
{
  try {
    QvDwgR12FileLoader::readTable(table);
  }
  catch (const QvError&) {
    reportFinding(message(kTableErrors, recordClassName(table)), QvString(), message(kRecoverSkip));
  }
}

void QvDwgR12Recover::readTableRecord(int table, QvR12DwgFiler& filer, QvDbSymbolTable* records, std::int32_t index)
{
  TableEntry& entry = tables[table];
  const std::size_t kept = entry.ids.size();
  try {
    QvDwgR12FileLoader::readTableRecord(table, filer, records, index);
    ++m_recordsRead;
    return;
  }
  catch (const QvError& error) {
    reportFinding(message(kRecordErrors, recordClassName(table), index, error.messageText().text()), QvString(),
                  message(kRecoverSkip));
  }
  // Entities name records by their place: a record that could not be made leaves one
  // made for its place, and a block whose start was not read is not read.
  if (entry.ids.size() == kept && table != kR12VxTable) {
    const QvString name = auditUniqueName(index);
    entry.names.push_back(name);
    entry.ids.push_back(generatedRecordId(table, name));
    entry.used.push_back(0);
  }
  if (table == kR12BlockTable)
    blockOffsets.resize(entry.ids.size(), kNoBlockOffset);
}

QvDbObjectId QvDwgR12Recover::tableRecordId(int table, std::int32_t index)
{
  // The block table's own records are the two spaces, which no entity may name.
  QvDbObjectId id;
  try {
    if (table != kR12BlockTable || std::uint32_t(index) < tables[table].ids.size())
      id = QvDwgR12FileLoader::tableRecordId(table, index);
  }
  catch (const QvError&) {
  }
  if (!id.isNullId())
    return id;
  const QvString name = auditUniqueName(index);
  reportFinding(message(kInvalidRecordIndex, index), name, name);
  return generatedRecordId(table, name);
}

// ---- Entities ----

bool QvDwgR12Recover::readEntity(QvSmartPtr<QvDbEntity>& entity)
{
  try {
    if (!QvDwgR12FileLoader::readEntity(entity)) {
      // The end marker stops the list as in a plain read; bytes of the section after it
      // are not read, which the report says.
      if (recordType() == 0 && std::uint64_t(recordStart()) + 1 < listEnd())
        reportFinding(message(kListEndsEarly, recordStart(), listEnd()), QvString(), message(kRecoverSkip));
      return false;
    }
  }
  catch (const QvError&) {
    const int type = recordType();
    reportFinding(message(kEntityErrors, entityClassName(type), recordStart()), QvString(), message(kRecoverSkip));
    dropEntity(entity);
    skipRecord();
    // A block's definition ends at its end record, whole or not.
    return type != kTypeBlockEnd && resyncToNextEntity();
  }
  const int type = recordType();
  if (type == kTypeJump || recordDeleted())
    return true;
  const bool subEntity = type == kTypeAttribute || type == kTypeVertex || type == kTypeSequenceEnd;
  QvDbEntity* owner = subEntityOwner();
  const int expected = QvDbBlockReference::cast(owner) ? kTypeAttribute : kTypeVertex;
  if (owner && !subEntity) {
    // The owner's sub-entities end without their sequence end: one is made, and the
    // record is read again after it.
    reportFinding(message(kEntityErrors, entityClassName(kTypeSequenceEnd), recordStart()), QvString(),
                  message(kRecoverCreated));
    dropEntity(entity);
    entity = closeSubEntities();
  }
  else if (subEntity && (!owner || (type != expected && type != kTypeSequenceEnd))) {
    // A vertex, attribute or sequence end without its owner (after an owner that
    // failed) or in an owner of another kind.
    reportFinding(message(kEntityErrors, entityClassName(type), recordStart()), QvString(), message(kRecoverSkip));
    dropEntity(entity);
    skipRecord();
  }
  return true;
}

void QvDwgR12Recover::dropEntity(QvSmartPtr<QvDbEntity>& entity)
{
  if (entity) {
    const QvDbObjectId id = entity->objectImpl()->objectId();
    if (!id.isNullId())
      database()->dropLoadedObject(entity.get(), id);
  }
  entity = nullptr;
}

bool QvDwgR12Recover::resyncToNextEntity()
{
  const std::uint32_t start = recordStart();
  const std::uint32_t end = listEnd();
  // Only forward: a record without a length would be read again.
  const std::uint64_t next = std::uint64_t(start) + recordLength();
  if (recordLength() != 0 && next <= end)
    return next < end && seekTo(std::uint32_t(next), u"NextEntity");
  if (fileVersion() <= kDwgVersionAC1006)
    return false;
  // The next record whose length fits the list and whose check value holds.
  const std::vector<std::uint8_t>& bytes = fileBytes(crcStream()->wrapped());
  const std::uint32_t limit = std::uint32_t(std::min<std::uint64_t>(end, bytes.size()));
  for (std::uint32_t at = start + 1; at < limit && limit - at >= kShortestCheckedRecord; ++at) {
    if (!startsRecord(bytes[at]))
      continue;
    const std::uint32_t length = std::uint32_t(bytes[at + 2] | bytes[at + 3] << 8);
    if (length < kShortestCheckedRecord || length > limit - at ||
        dwgCrc8(kDwgSectionCrcSeed, bytes.data() + at, length) != 0)
      continue;
    stream()->moveTo(std::int32_t(at), kSeekFromStart);
    return true;
  }
  return false;
}

QvDbObjectId QvDwgR12Recover::addObject(std::uint64_t handle, QvDbObject* object)
{
  if (handle == 0)
    return QvDwgR12FileLoader::addObject(0, object);
  const QvDbObjectId taken = database()->idFromHandle(QvDbHandleValue(handle), false);
  if (taken.isNullId() || !taken.stub()->object) {
    try {
      return QvDwgR12FileLoader::addObject(handle, object);
    }
    catch (const QvError&) {
    }
  }
  const QvDbObjectId id = QvDwgR12FileLoader::addObject(0, object);
  const QvString given = id.handleOf().auditText();
  reportFinding(message(kDuplicateHandle, QvDbHandleValue(handle).auditText().text()), given, given);
  return id;
}

bool QvDwgR12Recover::seekTo(std::uint32_t offset, const char16_t* section)
{
  return checkAddress(crcStream()->wrapped(), offset, QvString(section)) && QvDwgR12FileLoader::seekTo(offset, section);
}

void QvDwgR12Recover::checkCrc(const char16_t* section)
{
  if (crcStream()->crc() != 0)
    reportFinding(message(kRecoverCrcMismatch, section), QvString(), QvString());
}

void QvDwgR12Recover::sectionBeyondEnd(const char* section, std::uint32_t offset, bool whole)
{
  reportFinding(sectionBeyondEndReason(section, offset), QvString(), message(whole ? kRecoverSkip : kRecoverResize));
}
