#include "fileio/dwg/QvDwgFileLoader.h"

#include "database/classes/QvDbClassTable.h"
#include "database/classes/QvProxyClass.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbHostWarnings.h"
#include "database/core/QvDbPagingList.h"
#include "database/core/QvDbUnbuiltObject.h"
#include "database/core/QvObjLoadResolver.h"
#include "database/core/QvRxEvent.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/FileStreamBase.h"
#include "database/host/QvDwgVersion.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/QvDimArrowheads.h"
#include "fileio/QvDrawingFileError.h"
#include "fileio/dwg/QvDwgFileSplitStream.h"
#include "runtime/QvError.h"
#include "runtime/QvStreamBuf.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

QV_DEFINE_MEMBERS(QvDwgFileLoader, QvDwgInController, u"QvDwgFileLoader")

namespace {

using Sentinel = std::uint8_t[16];

constexpr Sentinel kFileHeaderEnd = {0x95, 0xA0, 0x4E, 0x28, 0x99, 0x82, 0x1A, 0xE5,
                                     0x5E, 0x41, 0xE0, 0x5F, 0x9D, 0x3A, 0x4D, 0x00};
constexpr Sentinel kHeaderEnd = {0x30, 0x84, 0xE0, 0xDC, 0x02, 0x21, 0xC7, 0x56,
                                 0xA0, 0x83, 0x97, 0x47, 0xB1, 0x92, 0xCC, 0xA0};
constexpr std::uint32_t kSentinelSize = sizeof(Sentinel);

constexpr std::uint32_t kReleaseNameSize = 6;
constexpr std::uint32_t kLocatorSize = 9;
// The count of locators follows the release, the preview address and the code page.
constexpr std::uint32_t kLocatorCountAt = 0x15;
constexpr std::uint32_t kCrcSize = 2;
// A framed section: start sentinel, 32-bit size, the data, check value, end sentinel.
constexpr std::uint32_t kFrameSize = kSentinelSize + 4 + kCrcSize + kSentinelSize;
constexpr int kLastClassNumber = 0x7FFF;
constexpr std::int16_t kEntityClassMark = 0x1F2;
// Object sizes are one or two 15-bit words.
constexpr std::uint16_t kSizeContinues = 0x8000;
constexpr std::uint32_t kSizeWordRange = 0x8000;
constexpr int kModelSpaceMode = 2;
constexpr int kPaperSpaceMode = 1;
constexpr std::uint64_t kBitsPerByte = 8;

// The name the reactors are told of the file: a stream without a name (one in memory)
// gives an empty one rather than failing the read.
QvString fileNameOf(const QvStreamBuf* stream)
{
  try {
    return stream->streamName();
  } catch (const QvError& error) {
    if (error.resultCode() != eNotApplicable)
      throw;
    return QvString();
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

std::uint16_t dwgLocatorCountMix(std::uint32_t count)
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
  readFileStructure();
  stopMeter();
  const QvString fileName = fileNameOf(stream());
  raiseRxEvent([&](QvRxEventReactor* reactor) { reactor->dwgFileOpened(database, fileName); });
}

// Damage found without a reason of its own is named by the part of the file being read
// and the byte where that part starts.
void QvDwgFileLoader::readFileStructure()
{
  readGivingDamageReason(
      [&] {
        try {
          readFileHeader();
        }
        catch (const QvError& error) {
          if (error.resultCode() != eEndOfFile)
            throw;
          throwDwgDamage(kFileEndsInFileHeaderMessage, m_fileSize, eEndOfFile);
        }
      },
      [&] { return stream()->position(); }, kFileHeaderDamagedMessage);
  checkLocators();
  const auto readLocated = [&](int number, const std::function<void(const std::vector<std::uint8_t>&)>& read) {
    readFilePart(sectionName(number), m_locators[number].address, [&] { read(readLocatedSection(number)); });
  };
  readLocated(kDwgHeaderSection, [&](const std::vector<std::uint8_t>& bytes) { readHeaderSection(bytes); });
  readLocated(kDwgClassesSection, [&](const std::vector<std::uint8_t>& bytes) { readClassesSection(bytes); });
  // Objects lie between the file header and the map.
  readLocated(kDwgObjectMapSection, [&](const std::vector<std::uint8_t>& bytes) {
    readObjectMap(bytes, m_locators[kDwgObjectMapSection].address);
  });
  readAuxiliarySections();
}

void QvDwgFileLoader::readFilePart(const char* name, std::uint64_t address, const std::function<void()>& read)
{
  readGivingDamageReason(read, [address] { return address; }, kSectionDamagedMessage, name);
}

const char* QvDwgFileLoader::sectionName(int number)
{
  constexpr const char* kNames[kDwgSectionCount] = {"Header",       "Classes",  "ObjectMap",
                                                    "ObjFreeSpace", "Template", "AuxHeader"};
  return kNames[number];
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
  const std::uint16_t expected = m_crcStream->crc() ^ dwgLocatorCountMix(count);
  const std::uint32_t checkAt = stream()->position();
  if (readShort() != expected)
    throwDwgDamage(kFileHeaderCheckMessage, checkAt, eDwgCrcDoesNotMatch);
  if (!matches(readChunkToBuffer(kSentinelSize), kFileHeaderEnd))
    throw QvError(eDwgNeedsRecovery);

  applyFileHeader(version, maintenance, writerRelease, writerMaintenance, codePage);
}

void QvDwgFileLoader::applyFileHeader(int version, int maintenance, std::uint8_t writerRelease,
                                      std::uint8_t writerMaintenance, std::uint16_t codePage)
{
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
      throwDwgDamage(kFileHeaderDamagedMessage, kLocatorCountAt);
    if (where.address != 0 && std::uint64_t(where.address) + where.size > m_fileSize)
      throwDwgDamage(sectionBeyondEndReason(sectionName(number), where.address), eDwgNeedsRecovery);
  }
}

std::vector<std::uint8_t> QvDwgFileLoader::readLocatedSection(int number)
{
  const QvDwgSectionLocator& where = m_locators[number];
  moveTo(where.address);
  return readChunkToBuffer(where.size);
}

namespace {

// A sentinel-framed section's data: a 32-bit size, the bytes, the check value (whether
// it holds goes to checkHolds).
std::vector<std::uint8_t> unframeSection(const std::vector<std::uint8_t>& bytes, const std::uint8_t* sentinel,
                                         const std::uint8_t* endSentinel, bool& checkHolds)
{
  if (bytes.size() < kFrameSize || std::memcmp(bytes.data(), sentinel, kSentinelSize) != 0)
    throw QvError(eDwgNeedsRecovery);
  const std::uint8_t* sizeField = bytes.data() + kSentinelSize;
  const std::uint32_t size = sizeField[0] | sizeField[1] << 8 | sizeField[2] << 16 | std::uint32_t(sizeField[3]) << 24;
  if (size > bytes.size() - kFrameSize)
    throw QvError(eDwgNeedsRecovery);
  // Run over the size field, the data and the stored check, the CRC comes to 0.
  checkHolds = dwgCrc8(kDwgSectionCrcSeed, sizeField, 4 + std::size_t(size) + kCrcSize) == 0;
  const std::uint8_t* end = sizeField + 4 + size + kCrcSize;
  if (std::memcmp(end, endSentinel, kSentinelSize) != 0)
    throw QvError(eDwgNeedsRecovery);
  return std::vector<std::uint8_t>(sizeField + 4, sizeField + 4 + size);
}

}

// From the 2007 format on the data begins with its size in bits, after which the
// handles follow; the texts lie in a string part before them, as in object records.
QvSmartPtr<QvDwgFileStream> QvDwgFileLoader::openSectionData(const std::vector<std::uint8_t>& data)
{
  if (dwgVersion() < kDwgR2007) {
    QvSmartPtr<QvDwgFileStream> filer = QvRxObjectImpl<QvDwgFileStream>::createObject();
    filer->openOnBuffer(data.data(), std::uint32_t(data.size()), this);
    return filer;
  }
  QvSmartPtr<QvDwgFileSplitStream> filer = QvRxObjectImpl<QvDwgFileSplitStream>::createObject();
  filer->openObject(data.data(), std::uint32_t(data.size()), this);
  filer->setDataEnd(filer->bits().readRawLong());
  return filer;
}

void QvDwgFileLoader::sectionCheckFailed(int)
{
  throw QvError(eDwgCrcDoesNotMatch);
}

void QvDwgFileLoader::readHeaderSection(const std::vector<std::uint8_t>& section)
{
  bool checkHolds = true;
  const std::vector<std::uint8_t> data = unframeSection(section, kDwgHeaderStart, kHeaderEnd, checkHolds);
  if (!checkHolds)
    sectionCheckFailed(kDwgHeaderSection);
  readHeaderData(data);
}

void QvDwgFileLoader::readHeaderData(const std::vector<std::uint8_t>& data)
{
  const QvSmartPtr<QvDwgFileStream> filer = openSectionData(data);
  QvDbDatabaseImpl* impl = database()->databaseImpl();
  impl->readDwgHeader(filer.get(), m_arrowheadNames[0], m_arrowheadNames[1], m_arrowheadNames[2]);
  impl->readHeaderTrailer(filer.get());
}

void QvDwgFileLoader::readClassesSection(const std::vector<std::uint8_t>& section)
{
  bool checkHolds = true;
  const std::vector<std::uint8_t> data = unframeSection(section, kDwgClassesStart, kDwgClassesEnd, checkHolds);
  if (!checkHolds)
    sectionCheckFailed(kDwgClassesSection);
  readClassesData(data);
}

// From the 2004 format on the records follow a preamble naming the highest class number
// and carry counts after their fields; before, they fill the data. The records end with
// the data in any case: some writers name a highest number beyond the records they
// write.
void QvDwgFileLoader::readClassesData(const std::vector<std::uint8_t>& data)
{
  const QvSmartPtr<QvDwgFileStream> filer = openSectionData(data);
  QvDwgStream& bits = filer->bits();
  const bool counted = dwgVersion() >= kDwgR2004;
  int remaining = -1;
  if (counted) {
    const int highest = bits.readBitShort();
    bits.readRawChar();
    bits.readRawChar();
    bits.readBit();
    remaining = highest >= kFirstClassNumber - 1 ? highest - (kFirstClassNumber - 1) : -2;
    if (remaining < 0 || remaining > kLastClassNumber)
      throw QvError(eDwgNeedsRecovery);
  }
  // The last byte may hold padding bits only; every record is longer than a byte.
  const QvRxClassesDictionaryImpl& classes = database()->databaseImpl()->classes();
  ClassRecordRead& read = m_classRecordRead;
  while ((!counted || remaining-- > 0) && bits.bitsRemaining() > kBitsPerByte) {
    read = ClassRecordRead();
    const int number = bits.readBitShort();
    const std::uint32_t proxyFlags = read.proxyFlags = std::uint16_t(bits.readBitShort());
    const QvString application = read.application = filer->readString();
    const QvString className = read.className = filer->readString();
    const QvString dxfName = read.dxfName = filer->readString();
    const bool wasProxy = bits.readBit();
    const bool isEntity = bits.readBitShort() == kEntityClassMark;
    // Instances, the release and maintenance that wrote the class, two zeros: all BL,
    // as later releases write maintenance numbers above a byte.
    int dwgVersion = 0;
    int maintenanceVersion = 0;
    if (counted) {
      bits.readBitLong();
      dwgVersion = bits.readBitLong();
      maintenanceVersion = bits.readBitLong();
      bits.readBitLong();
      bits.readBitLong();
    }
    // Numbers only grow: a lower one would move a class already placed.
    if (number < kFirstClassNumber + int(classes.count()) || number > kLastClassNumber || className.isEmpty())
      throw QvError(eDwgNeedsRecovery);
    QvSmartPtr<QvProxyClass> record = newProxyClassObject();
    record->setFromRecord(application, className, dxfName, wasProxy, isEntity, proxyFlags, dwgVersion,
                          maintenanceVersion);
    bindFileClass(record.get(), number);
  }
  read = ClassRecordRead();
}

// Pages of a big-endian size that counts itself, the entries and a big-endian check;
// handles and addresses are deltas from 0 on each page.
void QvDwgFileLoader::readObjectMap(const std::vector<std::uint8_t>& bytes, std::uint64_t objectsEnd)
{
  QvDbDatabase* drawing = database();
  startMeter(u"Loading object map...");
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 2)
      throw QvError(eDwgNeedsRecovery);
    const std::uint32_t pageSize = std::uint32_t(bytes[at]) << 8 | bytes[at + 1];
    if (pageSize < 2 || pageSize + kCrcSize > bytes.size() - at)
      throw QvError(eDwgNeedsRecovery);
    const std::uint16_t computed = dwgCrc8(kDwgSectionCrcSeed, &bytes[at], pageSize);
    const std::uint8_t* check = &bytes[at + pageSize];
    if ((std::uint16_t(check[0]) << 8 | check[1]) != computed)
      sectionCheckFailed(kDwgObjectMapSection);
    if (pageSize == 2)
      break;
    QvDwgStream page;
    page.attachBuffer(&bytes[at + 2], pageSize - 2);
    at += pageSize + kCrcSize;
    std::uint64_t handle = 0;
    std::int64_t address = 0;
    while (!page.isExhausted()) {
      const std::uint64_t handleStep = page.readModularChar();
      address += page.readSignedModularChar();
      if (handleStep > ~handle)
        throw QvError(eDwgNeedsRecovery);
      handle += handleStep;
      if (handle == 0 || address <= 0 || std::uint64_t(address) >= objectsEnd)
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
  // The free space and the auxiliary header are only read through.
  const auto readThrough = [&](int number) {
    if (m_locators[number].address != 0)
      readFilePart(sectionName(number), m_locators[number].address, [&] { readLocatedSection(number); });
  };
  readThrough(kDwgObjFreeSpaceSection);
  readFilePart("SecondHeader", secondHeaderAddress(), [&] { readSecondHeader(); });
  readFilePart(sectionName(kDwgTemplateSection), m_locators[kDwgTemplateSection].address, [&] { readTemplate(); });
  readThrough(kDwgAuxHeaderSection);
}

std::uint32_t QvDwgFileLoader::secondHeaderAddress() const
{
  const QvDwgSectionLocator& freeSpace = m_locators[kDwgObjFreeSpaceSection];
  const QvDwgSectionLocator& map = m_locators[kDwgObjectMapSection];
  return freeSpace.address != 0 ? freeSpace.address + freeSpace.size : map.address + map.size;
}

void QvDwgFileLoader::readSecondHeader()
{
  const std::uint32_t address = secondHeaderAddress();
  moveTo(address);
  if (bytesLeft() < kSentinelSize || !matches(readChunkToBuffer(kSentinelSize), kDwgSecondHeaderStart))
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
  readTemplate(readChunkToBuffer(where.size));
}

// A counted description (bytes, UTF-16 units from the 2007 format on), then MEASUREMENT.
std::uint16_t QvDwgFileLoader::readTemplate(const std::vector<std::uint8_t>& bytes)
{
  if (bytes.size() < 2)
    return 0;
  const std::size_t descriptionSize = std::size_t(bytes[0] | bytes[1] << 8) * (dwgVersion() >= kDwgR2007 ? 2 : 1);
  if (bytes.size() - 2 < descriptionSize + 2)
    throw QvError(eDwgNeedsRecovery);
  const std::uint16_t measurement = bytes[2 + descriptionSize] | bytes[3 + descriptionSize] << 8;
  if (measurement <= 1)
    database()->databaseImpl()->header().MEASUREMENT = measurement;
  return measurement;
}

// ---- Objects ----

QvDbObjectId QvDwgFileLoader::spaceRecordId(bool paperSpace)
{
  QvDbObjectId& cached = paperSpace ? m_paperSpaceId : m_modelSpaceId;
  if (cached.isNullId())
    cached = paperSpace ? paperSpaceRecordId(database()) : modelSpaceRecordId(database());
  return cached;
}

// Objects are also read after the open, when first opened: an allocation that fails
// there fails the object's read as a damaged record does.
QvSmartPtr<QvDbObject> QvDwgFileLoader::loadObjectAt(std::uint64_t offset)
{
  try {
    return readGivingDamageReason([&] { return readObjectAt(offset); }, [&] { return recordFileAddress(offset); },
                                  kSectionDamagedMessage, kObjectsSection);
  }
  catch (const std::bad_alloc&) {
    throw QvError(eOutOfMemory);
  }
}

QvSmartPtr<QvDbObject> QvDwgFileLoader::readObjectAt(std::uint64_t offset)
{
  QvDbDatabase* drawing = database();
  if (!drawing)
    return nullptr;
  QvSmartPtr<QvDwgFileSplitStream> filer = QvRxObjectImpl<QvDwgFileSplitStream>::createObject();
  TakenRecord record = takeRecord(offset);
  if (record.data)
    filer->viewObject(record.data, record.size, this);
  else
    filer->openObject(std::move(record.copy), this);
  QvDwgStream& bits = filer->bits();
  QvRxClass* objectClass = classForTypeNumber(bits.readBitShort());
  if (dwgVersion() >= kDwgAC1500)
    filer->setDataEnd(bits.readRawLong());
  const QvDwgHandleRef own = bits.readHandleRef();
  const QvDbObjectId id = own.code == 0 ? drawing->idFromHandle(own.value, false) : QvDbObjectId();
  const auto* resolver = id.isNullId() ? nullptr : dynamic_cast<const QvObjLoadResolver*>(id.stub()->object.get());
  if (!resolver || !(id.stub()->flags & kStubInFile) || resolver->fileOffset() != offset)
    throw QvError(eDwgNeedsRecovery);

  QvSmartPtr<QvDbObject> object = newRecordObject(objectClass);
  const bool isEntity = QvDbEntity::cast(object.get()) != nullptr;
  const QvDbObjectId reading = currentObjectId();
  int classRead = eOk;
  setCurrentObjectId(id);
  drawing->bindLoadedObject(object.get(), id);
  try {
    readObjectBody(object.get(), *filer, isEntity);
    classRead = errorCodeOfClassRead(object.get(), *filer);
  }
  catch (...) {
    setCurrentObjectId(reading);
    discardFailedObject(object.get(), id);
    throw;
  }
  setCurrentObjectId(reading);
  if (classRead == eWasErased) {
    meterStep();
    return nullptr;
  }
  if (classRead != eOk && dropsHalfReadObjects()) {
    discardFailedObject(object.get(), id);
    throw QvError(classRead);
  }
  if (classRead == eOk) {
    readRoundTrip(object.get());
    // A block reference that stood for a hatch handed its identity to the hatch, an old
    // polyline to its lightweight polyline. A damaged file may leave the id without an
    // object meanwhile (a record read again under another handle fails and loses it):
    // the record is dropped then.
    if (id.stub()->object.get() != object.get()) {
      QvSmartPtr<QvDbObject> holder = QvDbObject::cast(id.stub()->object.get());
      if (!holder) {
        drawing->dropLoadedObject(object.get(), id);
        throw QvError(eDwgNeedsRecovery);
      }
      object = holder;
    }
  }
  // A class whose file form fails, or reads less or more than its record holds, keeps
  // what it read; the host and the audit are told.
  if (classRead != eOk || !filer->isFullyRead()) {
    m_improperlyRead.push_back(id);
    warnHostForCode(drawing, eDwgObjectImproperlyRead, id);
    if (QvDbAuditInfo* audit = auditInfo())
      audit->printError(object.get(), auditMessage(drawing, eDwgObjectImproperlyRead), QvString(), QvString());
  }
  settleLoadedObject(object.get(), id);
  if (readsOnDemand())
    if (QvDbPagingList* pager = drawing->databaseImpl()->pagingList())
      pager->noteLoaded(id, offset);
  meterStep();
  return object;
}

void QvDwgFileLoader::discardFailedObject(QvDbObject* object, const QvDbObjectId& id)
{
  database()->dropLoadedObject(object, id);
}

QvSmartPtr<QvDbObject> QvDwgFileLoader::newRecordObject(QvRxClass* objectClass)
{
  QvSmartPtr<QvDbObject> object(kQvNoCheck, objectClass->instantiate().get());
  return object ? object : makeUnbuiltObject(objectClass);
}

void QvDwgFileLoader::settleLoadedObject(QvDbObject* object, const QvDbObjectId& id)
{
  QvDbObjectImpl* d = object->objectImpl();
  d->setModifiedFlag(false);
  d->setOpenMode(kNotOpen);
  d->setStatus(kStatusNew, false);
  id.stub()->flags |= kStubCleanSinceLoad;
}

std::vector<std::uint8_t> QvDwgFileLoader::readObjectRecord(std::uint64_t offset)
{
  // An object's record ends before the map.
  const std::uint32_t mapAddress = m_locators[kDwgObjectMapSection].address;
  if (offset == 0 || offset >= mapAddress)
    throw QvError(eDwgNeedsRecovery);
  moveTo(std::uint32_t(offset));
  // A record carries its own CRC, checked below: it is read past the sections' running
  // CRC, which each section it checks starts afresh.
  QvStreamBuf* const from = m_crcStream ? m_crcStream->wrapped() : nullptr;
  const std::uint32_t left = mapAddress - std::uint32_t(offset);
  // The size words go aside, so that the scratch buffer only grows to the largest record.
  std::uint8_t sizeBytes[4] = {};
  const std::uint32_t sizeCount = std::min<std::uint32_t>(left, 4);
  readChunk(sizeBytes, sizeCount, from);
  const std::uint32_t headerSize = recordSizeBytes(sizeBytes, sizeCount);
  moveTo(std::uint32_t(offset));
  const std::vector<std::uint8_t>& bytes = readChunkToBuffer(std::min<std::uint32_t>(left, headerSize + recordSize(sizeBytes, headerSize) + kCrcSize), from);
  return checkedRecord(bytes.data(), bytes.size());
}

// Objects lie between the file header and the map: those bytes are taken at once, in
// place when the file's stream holds the whole file.
std::span<const std::uint8_t> QvDwgFileLoader::recordArea()
{
  if (m_recordArea.empty()) {
    const std::uint32_t mapAddress = m_locators[kDwgObjectMapSection].address;
    QvStreamBuf* const from = m_crcStream ? m_crcStream->wrapped() : stream();
    auto* const file = dynamic_cast<MappedFileStream*>(from);
    if (file && file->bytes() && mapAddress <= file->size()) {
      m_recordArea = {file->bytes(), mapAddress};
    } else {
      m_recordCopy.reset(new std::uint8_t[mapAddress]);
      moveTo(0);
      readChunk(m_recordCopy.get(), mapAddress, from);
      m_recordArea = {m_recordCopy.get(), mapAddress};
    }
  }
  return m_recordArea;
}

std::vector<std::uint8_t> QvDwgFileLoader::recordIn(std::span<const std::uint8_t> area, std::uint64_t offset)
{
  const RecordSpan span = recordSpanIn(area, offset);
  return std::vector<std::uint8_t>(area.data() + span.start, area.data() + span.start + span.size);
}

QvDwgFileLoader::RecordSpan QvDwgFileLoader::recordSpanIn(std::span<const std::uint8_t> area, std::uint64_t offset)
{
  if (offset == 0 || offset >= area.size())
    throw QvError(eDwgNeedsRecovery);
  RecordSpan span = checkRecord(area.data() + offset, area.size() - std::size_t(offset));
  span.start += offset;
  return span;
}

// The size of a record is one or two 15-bit words: the count of bytes it takes.
std::uint32_t QvDwgFileLoader::recordSizeBytes(const std::uint8_t* bytes, std::size_t available)
{
  if (available < 2)
    throw QvError(eDwgNeedsRecovery);
  if (!(bytes[1] & 0x80))
    return 2;
  if (available < 4 || (bytes[3] & 0x80))
    throw QvError(eDwgNeedsRecovery);
  return 4;
}

std::uint32_t QvDwgFileLoader::recordSize(const std::uint8_t* bytes, std::uint32_t sizeBytes)
{
  std::uint32_t size = (bytes[0] | bytes[1] << 8) & ~std::uint32_t(kSizeContinues);
  if (sizeBytes == 4)
    size += std::uint32_t(bytes[2] | bytes[3] << 8) * kSizeWordRange;
  return size;
}

std::vector<std::uint8_t> QvDwgFileLoader::checkedRecord(const std::uint8_t* bytes, std::size_t available)
{
  const RecordSpan span = checkRecord(bytes, available);
  return std::vector<std::uint8_t>(bytes + span.start, bytes + span.start + span.size);
}

QvDwgFileLoader::RecordSpan QvDwgFileLoader::checkRecord(const std::uint8_t* bytes, std::size_t available)
{
  const std::uint32_t headerSize = recordSizeBytes(bytes, available);
  const std::uint32_t size = recordSize(bytes, headerSize);
  if (size == 0 || size > available - headerSize || available - headerSize - size < kCrcSize)
    throw QvError(eDwgNeedsRecovery);
  if (dwgCrc8(kDwgSectionCrcSeed, bytes, headerSize + size + kCrcSize) != 0)
    throw QvError(eDwgCrcDoesNotMatch);
  return RecordSpan{headerSize, size};
}

void QvDwgFileLoader::readObjectBody(QvDbObject* object, QvDwgFileSplitStream& filer, bool isEntity)
{
  QvDwgStream& bits = filer.bits();
  QvDbObjectImpl* d = object->objectImpl();
  d->readXDataDwg(&filer);
  if (isEntity && bits.readBit()) {
    const std::uint32_t graphicsSize = bits.readRawLong();
    checkGraphicsSize(object, graphicsSize, bits.bitsRemaining());
    filer.readBinary(static_cast<QvDbEntityImpl*>(d)->savedGraphics, std::int32_t(graphicsSize));
  }
  if (dwgVersion() < kDwgAC1500)
    filer.setDataEnd(bits.readRawLong());
  if (isEntity) {
    const int mode = bits.readTwoBits();
    const bool bothSpaces = mode == (kModelSpaceMode | kPaperSpaceMode) && takesBothSpaceBitsAsPaper();
    if (mode == kModelSpaceMode || mode == kPaperSpaceMode || bothSpaces)
      d->setOwnerId(spaceRecordId(mode != kModelSpaceMode));
    else if (mode != 0)
      throw QvError(eDwgNeedsRecovery);
  }
}

void QvDwgFileLoader::checkGraphicsSize(const QvDbObject*, std::uint32_t size, std::uint64_t bitsLeft)
{
  if (size > bitsLeft / kBitsPerByte)
    throw QvError(eDwgNeedsRecovery);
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
    // An index read whole takes itself out of the drawing and says so.
    if (object->readDwgData(&filer) == eWasErased)
      return eWasErased;
  }
  catch (const QvError& error) {
    return error.resultCode();
  }
  return eOk;
}

// ---- Records checked on worker threads ----

namespace {

std::atomic<unsigned> g_recordThreads{0};
// Threads start only for drawings of at least this many objects, unless asked for.
constexpr std::size_t kThreadedLoadMinimum = 20000;
constexpr unsigned kMostAutomaticThreads = 4;

// The threads that check records for a load of the count of objects, the loading
// thread among them.
unsigned recordThreads(std::size_t objects)
{
  const unsigned asked = g_recordThreads.load(std::memory_order_relaxed);
  if (asked != 0)
    return asked;
  if (objects < kThreadedLoadMinimum)
    return 1;
  return std::clamp(std::thread::hardware_concurrency(), 1u, kMostAutomaticThreads);
}

}

void setDwgRecordThreads(unsigned threads)
{
  g_recordThreads.store(threads, std::memory_order_relaxed);
}

unsigned dwgRecordThreads()
{
  return g_recordThreads.load(std::memory_order_relaxed);
}

// Before any object is read, the records of the map's addresses are checked in the
// area (sizes and check values), each thread a share of the map; the loading thread
// then takes each record as its object is read, in whatever order objects open each
// other. The checking threads touch nothing but the area and their share of the slots;
// a thread that cannot start leaves its share to the loading thread. A record that
// fails keeps its error, thrown when its object is read, as on one thread.
class QvDwgFileLoader::CheckedRecords
{
public:
  CheckedRecords(const std::vector<MapEntry>& map, std::span<const std::uint8_t> area, unsigned threads)
      : m_area(area)
      , m_slots(map.size())
  {
    m_byAddress.reserve(map.size());
    for (std::size_t i = 0; i < map.size(); ++i) {
      m_slots[i].address = map[i].address;
      m_byAddress.emplace_back(map[i].address, std::uint32_t(i));
    }
    std::sort(m_byAddress.begin(), m_byAddress.end());
    const std::size_t share = (map.size() + threads - 1) / threads;
    std::vector<std::thread> checkers;
    checkers.reserve(threads);
    for (std::size_t begin = share; begin < map.size(); begin += share) {
      const std::size_t end = std::min(map.size(), begin + share);
      try {
        checkers.emplace_back([this, begin, end] { check(begin, end); });
      }
      catch (const std::system_error&) {
        check(begin, end);
      }
    }
    check(0, std::min(map.size(), share));
    for (std::thread& checker : checkers)
      checker.join();
  }

  // Where the checked record at the offset lies in the area, each once; null when none
  // is left there.
  const RecordSpan* take(std::uint64_t offset)
  {
    const std::size_t index = slotAt(offset);
    if (index == m_slots.size())
      return nullptr;
    m_lastTaken = index;
    Slot& slot = m_slots[index];
    slot.taken = true;
    if (slot.error)
      std::rethrow_exception(std::exchange(slot.error, nullptr));
    return &slot.span;
  }

private:
  struct Slot
  {
    std::uint32_t address = 0;
    bool taken = false;
    RecordSpan span;
    std::exception_ptr error;
  };

  void check(std::size_t begin, std::size_t end)
  {
    for (std::size_t i = begin; i < end; ++i) {
      Slot& slot = m_slots[i];
      try {
        slot.span = recordSpanIn(m_area, slot.address);
      }
      catch (...) {
        slot.error = std::current_exception();
      }
    }
  }

  // The index of the first slot not taken at the offset, the slot count when none is
  // left: records are mostly taken in map order, so the one after the last is tried
  // first.
  std::size_t slotAt(std::uint64_t offset) const
  {
    const std::size_t next = m_lastTaken + 1;
    if (next < m_slots.size() && m_slots[next].address == offset && !m_slots[next].taken)
      return next;
    auto at = std::lower_bound(m_byAddress.begin(), m_byAddress.end(), offset,
                               [](const auto& entry, std::uint64_t address) { return entry.first < address; });
    for (; at != m_byAddress.end() && at->first == offset; ++at) {
      if (!m_slots[at->second].taken)
        return at->second;
    }
    return m_slots.size();
  }

  std::span<const std::uint8_t> m_area;
  std::vector<Slot> m_slots;
  // Map indexes by record address.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> m_byAddress;
  std::size_t m_lastTaken = 0;
};

QvDwgFileLoader::TakenRecord QvDwgFileLoader::takeRecord(std::uint64_t offset)
{
  TakenRecord record;
  if (!m_loadArea.empty()) {
    const RecordSpan* checked = m_checkedRecords ? m_checkedRecords->take(offset) : nullptr;
    const RecordSpan span = checked ? *checked : recordSpanIn(m_loadArea, offset);
    record.data = m_loadArea.data() + span.start;
    record.size = span.size;
    return record;
  }
  record.copy = readObjectRecord(offset);
  record.size = std::uint32_t(record.copy.size());
  return record;
}

void QvDwgFileLoader::loadObjects()
{
  setMeterLimit(int(std::min<std::size_t>(m_map.size(), 0x7FFFFFFF)));
  startMeter(u"Loading objects...");
  {
    struct Release
    {
      QvDwgFileLoader* loader;
      ~Release()
      {
        loader->m_checkedRecords = nullptr;
        loader->m_loadArea = {};
        loader->m_recordArea = {};
        loader->m_recordCopy.reset();
      }
    } release{this};
    m_loadArea = recordArea();
    const unsigned threads = m_loadArea.empty() ? 1 : recordThreads(m_map.size());
    std::unique_ptr<CheckedRecords> checked;
    if (threads > 1)
      checked = std::make_unique<CheckedRecords>(m_map, m_loadArea, threads);
    m_checkedRecords = checked.get();
    for (std::size_t i = 0; i < m_map.size(); ++i) {
      const MapEntry& entry = m_map[i];
      if (entry.id.stub()->flags & kStubInFile)
        loadObjectAt(entry.address);
    }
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

