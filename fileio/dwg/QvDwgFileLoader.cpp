#include "fileio/dwg/QvDwgFileLoader.h"

#include "database/classes/QvProxyClass.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbHostWarnings.h"
#include "database/core/QvDbUnbuiltObject.h"
#include "database/core/QvObjLoadResolver.h"
#include "database/core/QvRxEvent.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDwgVersion.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/QvDimArrowheads.h"
#include "fileio/dwg/QvDwgFileSplitStream.h"

#include <algorithm>
#include <cstring>

QV_DEFINE_MEMBERS(QvDwgFileLoader, QvDwgInController, u"QvDwgFileLoader")

namespace {

using Sentinel = std::uint8_t[16];

constexpr Sentinel kFileHeaderEnd = {0x95, 0xA0, 0x4E, 0x28, 0x99, 0x82, 0x1A, 0xE5,
                                     0x5E, 0x41, 0xE0, 0x5F, 0x9D, 0x3A, 0x4D, 0x00};
constexpr Sentinel kHeaderStart = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                                   0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
constexpr Sentinel kHeaderEnd = {0x30, 0x84, 0xE0, 0xDC, 0x02, 0x21, 0xC7, 0x56,
                                 0xA0, 0x83, 0x97, 0x47, 0xB1, 0x92, 0xCC, 0xA0};
constexpr Sentinel kClassesStart = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                                    0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};
constexpr Sentinel kClassesEnd = {0x72, 0x5E, 0x3B, 0x47, 0x3B, 0x56, 0x07, 0x3A,
                                  0x3F, 0x23, 0x0B, 0xA0, 0x18, 0x30, 0x49, 0x75};
constexpr Sentinel kSecondHeaderStart = {0xD4, 0x7B, 0x21, 0xCE, 0x28, 0x93, 0x9F, 0xBF,
                                         0x53, 0x24, 0x40, 0x09, 0x12, 0x3C, 0xAA, 0x01};
constexpr std::uint32_t kSentinelSize = sizeof(Sentinel);

constexpr std::uint32_t kReleaseNameSize = 6;
constexpr std::uint32_t kLocatorSize = 9;
constexpr std::uint32_t kCrcSize = 2;
// A framed section: start sentinel, 32-bit size, the data, check value, end sentinel.
constexpr std::uint32_t kFrameSize = kSentinelSize + 4 + kCrcSize + kSentinelSize;
constexpr int kFirstClassNumber = 500;
constexpr int kLastClassNumber = 0x7FFF;
constexpr std::int16_t kEntityClassMark = 0x1F2;
// Object sizes are one or two 15-bit words.
constexpr std::uint16_t kSizeContinues = 0x8000;
constexpr std::uint32_t kSizeWordRange = 0x8000;
constexpr int kModelSpaceMode = 2;
constexpr int kPaperSpaceMode = 1;
constexpr std::uint64_t kBitsPerByte = 8;

// The file header's check value is run from 0 and then mixed with a constant of the
// locator count.
std::uint16_t locatorCountMix(std::uint32_t count)
{
  switch (count) {
  case 3:
    return 0xA598;
  case 4:
    return 0x8101;
  case 5:
    return 0x3CC4;
  case 6:
    return 0x8461;
  default:
    return 0;
  }
}

bool matches(const std::vector<std::uint8_t>& bytes, const Sentinel& sentinel)
{
  return bytes.size() == kSentinelSize && std::memcmp(bytes.data(), sentinel, kSentinelSize) == 0;
}

std::uint32_t littleEndian(const std::vector<std::uint8_t>& bytes)
{
  std::uint32_t value = 0;
  for (std::size_t i = bytes.size(); i-- > 0;)
    value = value << 8 | bytes[i];
  return value;
}

}

void QvDwgFileLoader::attachDatabase(QvDbDatabase* database, QvDbHostAppProgressMeter* meter)
{
  QvDbFilerController::attachDatabase(database, meter);
  if (!stream())
    throw QvError(eNullObjectPointer);
  if (!crc16StreamOf()) {
    m_crcStream = QvStreamWithCrc16::wrap(stream());
    setStream(m_crcStream.get());
  }
  m_crcStream = crc16StreamOf();
  m_fileSize = stream()->size();
  setLoading(true);
  startMeter(u"Loading drawing structure...");
  readFileHeader();
  checkLocators();
  readHeaderSection();
  readClassesSection();
  readObjectMap();
  readAuxiliarySections();
  stopMeter();
  raiseRxEvent([&](QvRxEventReactor* reactor) { reactor->dwgFileOpened(database, stream()->streamName()); });
}

// ---- Raw reads ----

void QvDwgFileLoader::moveTo(std::uint32_t address)
{
  if (address > m_fileSize)
    throw QvError(eDwgNeedsRecovery);
  stream()->moveTo(std::int32_t(address), kSeekFromStart);
}

std::uint8_t QvDwgFileLoader::readByte()
{
  return readChunkToBuffer(1)[0];
}

std::uint16_t QvDwgFileLoader::readShort()
{
  return std::uint16_t(littleEndian(readChunkToBuffer(2)));
}

std::uint32_t QvDwgFileLoader::readLong()
{
  return littleEndian(readChunkToBuffer(4));
}

// ---- File header and sections ----

void QvDwgFileLoader::readFileHeader()
{
  moveTo(0);
  m_crcStream->setCrc(0);
  const std::vector<std::uint8_t>& release = readChunkToBuffer(kReleaseNameSize);
  const std::string name(release.begin(), release.end());
  const int version = dwgVersionFromName(name.c_str());
  if (version != dwgVersion() || version < kDwgVersionAC1012 || version > kDwgVersionAC1015)
    throw QvError(eInvalidDwgVersion);
  readChunkToBuffer(5);
  const int maintenance = readByte();
  readByte();
  m_previewAddress = readLong();
  const std::uint8_t writerRelease = readByte();
  const std::uint8_t writerMaintenance = readByte();
  const std::uint16_t codePage = readShort();
  const std::uint32_t count = readLong();
  if (count > (bytesLeft() - std::min(bytesLeft(), kCrcSize + kSentinelSize)) / kLocatorSize)
    throw QvError(eDwgNeedsRecovery);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t number = readByte();
    const std::uint32_t address = readLong();
    const std::uint32_t size = readLong();
    if (number < kDwgSectionCount)
      m_locators[number] = QvDwgSectionLocator{address, size};
  }
  const std::uint16_t expected = m_crcStream->crc() ^ locatorCountMix(count);
  if (readShort() != expected)
    throw QvError(eDwgCrcDoesNotMatch);
  if (!matches(readChunkToBuffer(kSentinelSize), kFileHeaderEnd))
    throw QvError(eDwgNeedsRecovery);

  setFileVersion(version, maintenance);
  QvDbDatabaseImpl* data = database()->databaseImpl();
  data->setVersionRead(version, maintenance);
  data->databaseVersion = version;
  data->databaseMaintenanceVersion = maintenance;
  data->fileHeaderBytes[0] = writerRelease;
  data->fileHeaderBytes[1] = writerMaintenance;
  data->header().DWGCODEPAGE = codePage;
  data->sourceKind = 0;
}

// The header, the classes and the object map must be there; every section named must
// lie within the file.
void QvDwgFileLoader::checkLocators()
{
  for (int number = 0; number < kDwgSectionCount; ++number) {
    const QvDwgSectionLocator& where = m_locators[number];
    const bool required = number <= kDwgObjectMapSection;
    if (required && (where.address == 0 || where.size == 0))
      throw QvError(eDwgNeedsRecovery);
    if (where.address != 0 && std::uint64_t(where.address) + where.size > m_fileSize)
      throw QvError(eDwgNeedsRecovery);
  }
}

std::vector<std::uint8_t> QvDwgFileLoader::readFramedSection(int number, const std::uint8_t* sentinel,
                                                           const std::uint8_t* endSentinel)
{
  const QvDwgSectionLocator& where = m_locators[number];
  if (where.size < kFrameSize)
    throw QvError(eDwgNeedsRecovery);
  moveTo(where.address);
  if (std::memcmp(readChunkToBuffer(kSentinelSize).data(), sentinel, kSentinelSize) != 0)
    throw QvError(eDwgNeedsRecovery);
  m_crcStream->setCrc(kDwgSectionCrcSeed);
  const std::uint32_t size = readLong();
  if (size > where.size - kFrameSize)
    throw QvError(eDwgNeedsRecovery);
  std::vector<std::uint8_t> data = readChunkToBuffer(size);
  readShort();
  m_crcStream->checkZero();
  if (std::memcmp(readChunkToBuffer(kSentinelSize).data(), endSentinel, kSentinelSize) != 0)
    throw QvError(eDwgNeedsRecovery);
  return data;
}

void QvDwgFileLoader::readHeaderSection()
{
  std::vector<std::uint8_t> data = readFramedSection(kDwgHeaderSection, kHeaderStart, kHeaderEnd);
  QvSmartPtr<QvDwgFileStream> filer = QvRxObjectImpl<QvDwgFileStream>::createObject();
  filer->openOnBuffer(data.data(), std::uint32_t(data.size()), this);
  QvDbDatabaseImpl* impl = database()->databaseImpl();
  impl->readDwgHeader(filer.get(), m_arrowheadNames[0], m_arrowheadNames[1], m_arrowheadNames[2]);
  impl->readHeaderTrailer(filer.get());
}

void QvDwgFileLoader::readClassesSection()
{
  std::vector<std::uint8_t> data = readFramedSection(kDwgClassesSection, kClassesStart, kClassesEnd);
  QvSmartPtr<QvDwgFileStream> filer = QvRxObjectImpl<QvDwgFileStream>::createObject();
  filer->openOnBuffer(data.data(), std::uint32_t(data.size()), this);
  QvDwgStream& bits = filer->bits();
  // The last byte may hold padding bits only; every record is longer than a byte.
  const std::uint64_t limit = data.empty() ? 0 : (data.size() - 1) * kBitsPerByte;
  const QvRxClassesDictionaryImpl& classes = database()->databaseImpl()->classes();
  while (bits.tellBits() < limit) {
    const int number = bits.readBitShort();
    const std::uint32_t proxyFlags = std::uint16_t(bits.readBitShort());
    const QvString application = filer->readString();
    const QvString className = filer->readString();
    const QvString dxfName = filer->readString();
    const bool wasProxy = bits.readBit();
    const bool isEntity = bits.readBitShort() == kEntityClassMark;
    // Numbers only grow: a lower one would move a class already placed.
    if (number < kFirstClassNumber + int(classes.count()) || number > kLastClassNumber || className.isEmpty())
      throw QvError(eDwgNeedsRecovery);
    QvSmartPtr<QvProxyClass> record = newProxyClassObject();
    record->setFromRecord(application, className, dxfName, wasProxy, isEntity, proxyFlags);
    bindFileClass(record.get(), number);
  }
}

void QvDwgFileLoader::readObjectMap()
{
  const QvDwgSectionLocator& where = m_locators[kDwgObjectMapSection];
  const std::uint64_t end = std::uint64_t(where.address) + where.size;
  QvDbDatabase* drawing = database();
  moveTo(where.address);
  startMeter(u"Loading object map...");
  while (stream()->position() < end) {
    m_crcStream->setCrc(kDwgSectionCrcSeed);
    const std::vector<std::uint8_t>& sizeBytes = readChunkToBuffer(2);
    const std::uint32_t pageSize = std::uint32_t(sizeBytes[0]) << 8 | sizeBytes[1];
    if (pageSize < 2 || pageSize + kCrcSize - 2 > end - stream()->position())
      throw QvError(eDwgNeedsRecovery);
    const std::vector<std::uint8_t> entries = readChunkToBuffer(pageSize - 2);
    const std::uint16_t computed = m_crcStream->crc();
    const std::vector<std::uint8_t>& check = readChunkToBuffer(kCrcSize);
    if ((std::uint16_t(check[0]) << 8 | check[1]) != computed)
      throw QvError(eDwgCrcDoesNotMatch);
    if (entries.empty())
      break;
    QvDwgStream page;
    page.attachBuffer(entries.data(), std::uint32_t(entries.size()));
    std::uint64_t handle = 0;
    std::int64_t address = 0;
    while (!page.isExhausted()) {
      const std::uint64_t handleStep = page.readModularChar();
      address += page.readSignedModularChar();
      if (handleStep > ~handle)
        throw QvError(eDwgNeedsRecovery);
      handle += handleStep;
      // Objects lie between the file header and the map.
      if (handle == 0 || address <= 0 || address >= std::int64_t(where.address))
        throw QvError(eDwgNeedsRecovery);
      const QvDbObjectId id = drawing->idFromHandle(handle, true);
      QvIdStub* stub = id.stub();
      // A handle claimed twice is read from its first record only.
      if (stub->object || (stub->flags & kStubInFile))
        continue;
      stub->object = makeLoadResolver(drawing, std::uint64_t(address));
      stub->flags |= kStubInFile;
      m_map.push_back(MapEntry{id, std::uint32_t(address)});
    }
  }
  stopMeter();
}

// The second header repeats what the file header holds: only its frame and check value
// are read. ObjFreeSpace, when there, precedes it; the template gives MEASUREMENT.
void QvDwgFileLoader::readAuxiliarySections()
{
  const QvDwgSectionLocator& freeSpace = m_locators[kDwgObjFreeSpaceSection];
  if (freeSpace.address != 0) {
    moveTo(freeSpace.address);
    readChunkToBuffer(freeSpace.size);
  }
  readSecondHeader();
  readTemplate();
  const QvDwgSectionLocator& auxHeader = m_locators[kDwgAuxHeaderSection];
  if (auxHeader.address != 0) {
    moveTo(auxHeader.address);
    readChunkToBuffer(auxHeader.size);
  }
}

void QvDwgFileLoader::readSecondHeader()
{
  const QvDwgSectionLocator& freeSpace = m_locators[kDwgObjFreeSpaceSection];
  const QvDwgSectionLocator& map = m_locators[kDwgObjectMapSection];
  const std::uint32_t address =
      freeSpace.address != 0 ? freeSpace.address + freeSpace.size : map.address + map.size;
  moveTo(address);
  if (bytesLeft() < kSentinelSize || !matches(readChunkToBuffer(kSentinelSize), kSecondHeaderStart))
    return;
  int maintenance = 0;
  const int version = dwgVersion(&maintenance);
  const std::uint32_t trailer = version > kDwgVersionAC1013 || (version == kDwgVersionAC1013 && maintenance >= 6) ? 8 : 0;
  m_crcStream->setCrc(kDwgSectionCrcSeed);
  const std::uint32_t size = readLong();
  if (size < 6 + trailer || size - 6 - trailer > bytesLeft())
    throw QvError(eDwgNeedsRecovery);
  const std::vector<std::uint8_t> data = readChunkToBuffer(size - 6 - trailer);
  readShort();
  m_crcStream->checkZero();
  QvDwgStream bits;
  bits.attachBuffer(data.data(), std::uint32_t(data.size()));
  if (std::uint32_t(bits.readBitLong()) != address)
    throw QvError(eDwgNeedsRecovery);
}

void QvDwgFileLoader::readTemplate()
{
  const QvDwgSectionLocator& where = m_locators[kDwgTemplateSection];
  if (where.address == 0 || where.size == 0)
    return;
  moveTo(where.address);
  const std::uint16_t descriptionSize = readShort();
  readChunkToBuffer(descriptionSize);
  const std::uint16_t measurement = readShort();
  if (measurement <= 1)
    database()->databaseImpl()->header().MEASUREMENT = measurement;
}

// ---- Objects ----

QvDbObjectId QvDwgFileLoader::spaceRecordId(bool paperSpace)
{
  QvDbObjectId& cached = paperSpace ? m_paperSpaceId : m_modelSpaceId;
  if (cached.isNullId())
    cached = paperSpace ? paperSpaceRecordId(database()) : modelSpaceRecordId(database());
  return cached;
}

QvSmartPtr<QvDbObject> QvDwgFileLoader::loadObjectAt(std::uint64_t offset)
{
  QvDbDatabase* drawing = database();
  if (!drawing)
    return nullptr;
  const std::uint32_t mapAddress = m_locators[kDwgObjectMapSection].address;
  if (offset == 0 || offset >= mapAddress)
    throw QvError(eDwgNeedsRecovery);
  moveTo(std::uint32_t(offset));
  m_crcStream->setCrc(kDwgSectionCrcSeed);
  const std::uint16_t low = readShort();
  std::uint32_t size = low & ~kSizeContinues;
  if (low & kSizeContinues) {
    const std::uint16_t high = readShort();
    if (high & kSizeContinues)
      throw QvError(eDwgNeedsRecovery);
    size += high * kSizeWordRange;
  }
  // An object's record ends before the map.
  const std::uint32_t left = mapAddress - stream()->position();
  if (size == 0 || size > left || left - size < kCrcSize)
    throw QvError(eDwgNeedsRecovery);
  const std::vector<std::uint8_t> record = readChunkToBuffer(size);
  readShort();
  m_crcStream->checkZero();

  QvSmartPtr<QvDwgFileSplitStream> filer = QvRxObjectImpl<QvDwgFileSplitStream>::createObject();
  filer->openObject(record.data(), size, this);
  QvDwgStream& bits = filer->bits();
  QvRxClass* objectClass = classForTypeNumber(bits.readBitShort());
  if (dwgVersion() >= kDwgAC1500)
    filer->setDataEnd(bits.readRawLong());
  const QvDwgHandleRef own = bits.readHandleRef();
  const QvDbObjectId id = own.code == 0 ? drawing->idFromHandle(own.value, false) : QvDbObjectId();
  const auto* resolver = id.isNullId() ? nullptr : dynamic_cast<const QvObjLoadResolver*>(id.stub()->object.get());
  if (!resolver || !(id.stub()->flags & kStubInFile) || resolver->fileOffset() != offset)
    throw QvError(eDwgNeedsRecovery);

  QvSmartPtr<QvDbObject> object(kQvNoCheck, objectClass->instantiate().get());
  if (!object)
    object = makeUnbuiltObject(objectClass);
  const bool isEntity = QvDbEntity::cast(object.get()) != nullptr;
  const QvDbObjectId reading = currentObjectId();
  int classRead = eOk;
  setCurrentObjectId(id);
  drawing->bindLoadedObject(object.get(), id);
  try {
    readObjectBody(object.get(), *filer, isEntity);
    classRead = errorCodeOfClassRead(object.get(), *filer);
  }
  catch (const QvError&) {
    setCurrentObjectId(reading);
    drawing->dropLoadedObject(object.get(), id);
    throw;
  }
  setCurrentObjectId(reading);
  if (classRead == eOk)
    readRoundTrip(object.get());
  // A class whose file form fails, or reads less or more than its record holds, keeps
  // what it read; the host and the audit are told.
  if (classRead != eOk || !filer->isFullyRead()) {
    m_improperlyRead.push_back(id);
    warnHostForCode(drawing, eDwgObjectImproperlyRead, id);
    if (QvDbAuditInfo* audit = auditInfo())
      audit->printError(object.get(), auditMessage(drawing, eDwgObjectImproperlyRead), QvString(), QvString());
  }
  QvDbObjectImpl* d = object->objectImpl();
  d->setModifiedFlag(false);
  d->setOpenMode(kNotOpen);
  d->setStatus(kStatusNew, false);
  id.stub()->flags |= kStubCleanSinceLoad;
  meterStep();
  return object;
}

void QvDwgFileLoader::readObjectBody(QvDbObject* object, QvDwgFileSplitStream& filer, bool isEntity)
{
  QvDwgStream& bits = filer.bits();
  QvDbObjectImpl* d = object->objectImpl();
  d->readXDataDwg(&filer);
  if (isEntity && bits.readBit()) {
    const std::uint32_t graphicsSize = bits.readRawLong();
    if (graphicsSize > bits.bitsRemaining() / kBitsPerByte)
      throw QvError(eDwgNeedsRecovery);
    filer.readBinary(static_cast<QvDbEntityImpl*>(d)->savedGraphics, std::int32_t(graphicsSize));
  }
  if (dwgVersion() < kDwgAC1500)
    filer.setDataEnd(bits.readRawLong());
  if (isEntity) {
    const int mode = bits.readTwoBits();
    if (mode == kModelSpaceMode || mode == kPaperSpaceMode)
      d->setOwnerId(spaceRecordId(mode == kPaperSpaceMode));
    else if (mode != 0)
      throw QvError(eDwgNeedsRecovery);
  }
}

void QvDwgFileLoader::readRoundTrip(QvDbObject* object)
{
  try {
    object->objectImpl()->readRoundTripData(object, 0, dwgVersion());
  }
  catch (const QvError& error) {
    // The object keeps what its record held; the data for newer releases is lost.
    warnHostForCode(database(), error.resultCode(), object->objectImpl()->objectId());
  }
}

int QvDwgFileLoader::errorCodeOfClassRead(QvDbObject* object, QvDwgFileSplitStream& filer)
{
  try {
    object->readDwgData(&filer);
  }
  catch (const QvError& error) {
    return error.resultCode();
  }
  return eOk;
}

void QvDwgFileLoader::loadObjects()
{
  setMeterLimit(int(std::min<std::size_t>(m_map.size(), 0x7FFFFFFF)));
  startMeter(u"Loading objects...");
  for (std::size_t i = 0; i < m_map.size(); ++i) {
    const MapEntry& entry = m_map[i];
    if (entry.id.stub()->flags & kStubInFile)
      loadObjectAt(entry.address);
  }
  while (!takePendingReference().isNullId()) {
  }
  stopMeter();
  QvDbDatabase* drawing = database();
  raiseRxEvent([&](QvRxEventReactor* reactor) { reactor->initialDwgLoadComplete(drawing); });
}

void QvDwgFileLoader::completeLoad()
{
  QvDbDatabase* drawing = database();
  QvDbDatabaseImpl* data = drawing->databaseImpl();
  if (dwgVersion() <= kDwgR14) {
    QvDbObjectId* arrowheads[] = {&data->DIMBLK, &data->DIMBLK1, &data->DIMBLK2};
    for (int i = 0; i < 3; ++i) {
      const QvString& name = m_arrowheadNames[i];
      if (name.isEmpty() || name.compare(u".") == 0)
        continue;
      try {
        *arrowheads[i] = getArrowheadBlockId(drawing, name);
      }
      catch (const QvError&) {
        // A predefined arrowhead the drawing lacks stays the default one.
      }
    }
  }
  data->ensureDefaultRecords(auditInfo(), true);
  setLoading(false);
}

