#include "fileio/dwg/QvDwgRecover.h"

#include "database/classes/QvProxyClass.h"
#include "database/core/QvDbEntity.h"
#include "database/core/QvDbFiler.h"
#include "database/core/QvObjLoadResolver.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/host/QvDwgVersion.h"
#include "database/tables/QvDbBlockTable.h"
#include "database/tables/QvSymbolNames.h"
#include "database/variables/QvSysvarErrors.h"
#include "entities/text/QvDbText.h"
#include "fileio/QvDrawingFileError.h"
#include "fileio/dwg/QvDwgFileSplitStream.h"
#include "fileio/dwg/QvDwgPreview.h"
#include "fileio/dwg/QvDwgRecoverParts.h"
#include "fileio/dwg/QvDwgStream.h"
#include "views/QvDbLayout.h"

#include <algorithm>
#include <iterator>
#include <new>

QV_DEFINE_MEMBERS(QvDwgRecover, QvDwgFileLoader, u"QvDwgRecover")

namespace {

constexpr std::uint32_t kSentinelSize = 16;
constexpr std::uint32_t kCrcSize = 2;
constexpr std::uint32_t kFirstLocator = 25;
constexpr std::uint32_t kLocatorSize = 9;
// Past this many bytes after the classes' end sentinel the first object record is no
// longer looked for.
constexpr std::uint32_t kFirstRecordSearch = 4096;

std::uint32_t littleEndianAt(const std::vector<std::uint8_t>& bytes, std::size_t at, int size)
{
  if (at + std::size_t(size) > bytes.size())
    throw QvError(eEndOfFile);
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = value << 8 | bytes[at + std::size_t(i)];
  return value;
}

std::vector<std::uint8_t> bytesAt(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t count)
{
  if (at > bytes.size() || count > bytes.size() - at)
    throw QvError(eEndOfFile);
  return std::vector<std::uint8_t>(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + count));
}

// The record at the offset: the size of its size field (2 or 4) and of its data, both
// within the bytes; a record that cannot hold its check bytes answers a size of 0.
struct RecordFrame
{
  std::uint32_t sizeBytes = 2;
  std::uint32_t size = 0;
};

RecordFrame recordFrameAt(const std::vector<std::uint8_t>& bytes, std::uint32_t offset, std::uint32_t end)
{
  RecordFrame frame;
  if (end > bytes.size() || offset >= end || end - offset < 2)
    throw QvError(eEndOfFile);
  frame.sizeBytes = (bytes[offset + 1] & 0x80) ? 4 : 2;
  if (end - offset < frame.sizeBytes)
    throw QvError(eEndOfFile);
  frame.size = (bytes[offset] | bytes[offset + 1] << 8) & 0x7FFF;
  if (frame.sizeBytes == 4)
    frame.size += std::uint32_t(bytes[offset + 2] | bytes[offset + 3] << 8) * 0x8000;
  return frame;
}

// The filer over one record of a recovering load. A reference to a handle the drawing
// does not know names nothing, unless the map was rebuilt from the records (which may
// have missed the record) and the handle lies below the seed: then its id is made and
// noted, to be left erased when nothing loads into it.
class RecoverStream : public QvDwgFileSplitStream
{
public:
  void noteCreatedIdsIn(std::vector<QvDbObjectId>* created) { m_created = created; }

protected:
  QvDbObjectId idForHandle(const QvDbHandleValue& handle, bool ownership) override
  {
    QvDbDatabase* drawing = database();
    if (handle.isNull() || !drawing)
      return QvDwgFileSplitStream::idForHandle(handle, ownership);
    const bool known = !drawing->idFromHandle(handle, false).isNullId();
    if (!known && (!m_created || handle.value() >= drawing->handseed().value()))
      return QvDbObjectId();
    const QvDbObjectId id = QvDwgFileSplitStream::idForHandle(handle, ownership);
    if (!known)
      m_created->push_back(id);
    return id;
  }

private:
  std::vector<QvDbObjectId>* m_created = nullptr;
};

} // namespace

using namespace QvRecoverParts;

// ---- Frame ----

void QvDwgRecover::setAuditInfo(QvDbAuditInfo* info)
{
  keepRecoverAudit(info);
  QvDwgFileLoader::setAuditInfo(info);
}

void QvDwgRecover::attachDatabase(QvDbDatabase* database, QvDbHostAppProgressMeter* meter)
{
  if (!stream())
    throw QvError(eNullObjectPointer);
  if (!crc16StreamOf())
    setStream(QvStreamWithCrc16::wrap(stream()).get());
  m_crcStream = crc16StreamOf();
  QvDbFilerController::attachDatabase(database, meter);
  m_fileSize = stream()->size();
  setLoading(true);
  beginRecover(database);
}

void QvDwgRecover::finish()
{
  try {
    m_mapRebuilt = false;
    startMeter(u"Recovering file header...");
    recoverFileHeader();
    m_headerModelSpaceId = database()->databaseImpl()->modelSpaceId;
    while (!takePendingReference().isNullId()) {
    }
    startMeter(u"Recovering objects...");
    setMeterLimit(int(std::min<std::size_t>(m_map.size(), 0x7FFFFFFF)));
    rebuildRootTables();
    rebuildRootDictionaries();
    ensureStandardRecords();
    loadObjects();
    appendStrayEntities(m_map);
    completeLoad();
    if (errorCount() != 0)
      completeLayouts();
    stopMeter();
  } catch (const QvError&) {
    stopMeter();
    detachDatabase();
    endRecover();
    reportInfo(message(kRecoverFailedInfo));
    throw;
  }
  detachDatabase();
  endRecover();
}

// Each space block keeps a layout in the layout dictionary: a layout that lost its entry
// (a dictionary made again) is entered again under its name, the model and first paper
// layouts that are lost are made, and every other paper-space block lost its layout
// gets a new one, "Layout" and the first free number from the count of layouts.
void QvDwgRecover::completeLayouts()
{
  QvDbDatabase* drawing = database();
  const bool hasLayouts = dwgVersion() > kDwgVersionAC1014;
  const QvString paperName(kPaperSpaceName);
  std::vector<QvDbObjectId> otherPaperBlocks;
  {
    QvSmartPtr<QvDbDictionary> layouts(drawing->layoutDictionaryId(true).openObjectOrThrow(kForWrite));
    const QvSmartPtr<QvDbBlockTable> blocks(drawing->blockTableId().openObjectOrThrow(kForRead));
    const QvArray<QvDbObjectId> ids = blocks->recordIds();
    for (std::uint32_t i = 0; i < ids.length(); ++i) {
      const QvSmartPtr<QvDbBlockTableRecord> block(kQvNoCheck, ids[i].isNullId() ? nullptr
                                                                                 : ids[i].fetchObject(kForRead).get());
      const bool paper = block && block->getName().substring(0, paperName.length()).compareNoCase(paperName) == 0;
      if (!block || !(paper || ids[i] == drawing->modelSpaceRecordId()))
        continue;
      const QvDbObjectId layoutId = block->linkedLayoutId();
      const QvSmartPtr<QvDbLayout> layout(kQvNoCheck,
                                          layoutId.isNullId() ? nullptr : layoutId.fetchObject(kForWrite).get());
      if (layout && layout->ownedBlockId() == ids[i]) {
        if (layouts->entryNameOf(layoutId).isEmpty() && !layouts->hasEntryNamed(layout->getLayoutName()))
          layouts->putEntry(layout->getLayoutName(), layout.get());
      } else if (hasLayouts && paper && ids[i] != drawing->paperSpaceRecordId()) {
        otherPaperBlocks.push_back(ids[i]);
      }
    }
  }
  ensureLayoutsAfterLoad(drawing);
  for (const QvDbObjectId& blockId : otherPaperBlocks) {
    const QvSmartPtr<QvDbDictionary> layouts(drawing->layoutDictionaryId(true).openObjectOrThrow(kForRead));
    int number = drawing->countLayouts();
    QvString name = QvString::format(u"Layout%d", number);
    while (layouts->hasEntryNamed(name))
      name = QvString::format(u"Layout%d", ++number);
    createLayoutForBlock(drawing, name, blockId);
  }
}

void QvDwgRecover::endRecover()
{
  int loaded = 0;
  int withErrors = 0;
  int invalid = 0;
  for (const MapEntry& entry : m_map) {
    loaded += entry.loaded ? 1 : 0;
    withErrors += entry.loaded && entry.invalid ? 1 : 0;
    invalid += !entry.loaded && entry.invalid ? 1 : 0;
  }
  reportInfo(message(kRecoverTotalObjects, int(m_map.size())));
  reportInfo(message(kRecoverLoadedObjects, loaded, withErrors, invalid));
  reportInfo(message(kRecoverTotalErrors, errorCount()));
}

// ---- File header and sections ----

void QvDwgRecover::recoverFileHeader()
{
  const std::vector<std::uint8_t>& bytes = fileBytes(stream());
  // Without the release, the code page and the locator count nothing can be read.
  if (bytes.size() < kFirstLocator)
    failFileHeaderCut();
  const std::string release(bytes.begin(), bytes.begin() + 6);
  const int version = dwgVersionFromName(release.c_str());
  if (version != dwgVersion())
    throw QvError(eInvalidDwgVersion);
  m_previewAddress = littleEndianAt(bytes, 13, 4);
  applyFileHeader(version, bytes[11], bytes[17], bytes[18], std::uint16_t(littleEndianAt(bytes, 19, 2)));

  try {
    const std::uint32_t count = littleEndianAt(bytes, 21, 4);
    // A file cut before the end of a header of its usual size holds nothing more.
    if (count <= std::uint32_t(kDwgSectionCount) && kFirstLocator + kLocatorSize * count + kCrcSize + kSentinelSize > bytes.size())
      failFileHeaderCut();
    if (count > (bytes.size() - kFirstLocator) / kLocatorSize)
      throw QvError(eEndOfFile);
    const std::uint32_t end = kFirstLocator + kLocatorSize * count;
    for (std::uint32_t at = kFirstLocator; at < end; at += kLocatorSize) {
      const std::uint8_t number = bytes[at];
      if (number < kDwgSectionCount)
        m_locators[number] = QvDwgSectionLocator{littleEndianAt(bytes, at + 1, 4), littleEndianAt(bytes, at + 5, 4)};
    }
    const int locatorMessages[] = {kRecoverHeaderLocator, kRecoverClassesLocator, kRecoverObjectMapLocator};
    for (int number = 0; number < 3; ++number) {
      if (m_locators[number].address == 0)
        reportFinding(message(locatorMessages[number]), QvString(), message(kRecoverSkip));
    }
    const std::uint16_t computed = dwgCrc8(0, bytes.data(), end) ^ dwgLocatorCountMix(count);
    if (computed != littleEndianAt(bytes, end, 2))
      reportFinding(message(kRecoverCrcMismatch, message(kRecoverSections).text()), QvString(), QvString());
  } catch (const QvError& error) {
    if (error.resultCode() == eRecoveryFailed)
      throw;
    reportFinding(message(kRecoverLocatorRecords), QvString(), message(kRecoverSkip));
  }

  recoverSecondHeader(recoverFreeSpace());
  recoverClasses();
  recoverObjectMap();
  // After the map, so that the handles of the drawing's objects are known.
  recoverHeaderVariables();
  recoverTemplate();
  recoverPreviewImage();
  recoverUnknownSection();
}

void QvDwgRecover::failFileHeaderCut()
{
  reportFinding(message(kRecoverFileTooShort), QvString(), message(kRecoverFailed));
  throwDwgDamage(kFileEndsInFileHeaderMessage, fileBytes(stream()).size(), eRecoveryFailed);
}

// Two 32-bit values, a 64-bit one, one more 32-bit, then a count and that many pairs of
// 32-bit values: where the pairs end is where the second header starts, which the
// locator's size must say too.
std::uint32_t QvDwgRecover::recoverFreeSpace()
{
  const QvDwgSectionLocator& where = m_locators[kDwgObjFreeSpaceSection];
  if (where.address == 0)
    return 0;
  try {
    if (!checkAddress(stream(), where.address, message(kRecoverFreeSpace)))
      return 0;
    const std::vector<std::uint8_t>& bytes = fileBytes(stream());
    constexpr std::uint32_t kCountAt = 20;
    constexpr std::uint32_t kPairSize = 8;
    const std::uint32_t count = littleEndianAt(bytes, std::size_t(where.address) + kCountAt, 1);
    const std::uint64_t end = std::uint64_t(where.address) + kCountAt + 1 + kPairSize * count;
    if (end > bytes.size())
      throw QvError(eEndOfFile);
    if (std::uint64_t(where.address) + where.size != end)
      reportFinding(message(kRecoverFreeSpaceSize), QvString(), message(kRecoverSkip));
    return std::uint32_t(end);
  } catch (const QvError&) {
    reportFinding(message(kRecoverFreeSpace), QvString(), message(kRecoverSkip));
  }
  return 0;
}

// The second header repeats the locators: read where the ObjFreeSpace data ends, else
// where its locator says that section ends, else where its start sentinel lies. Its
// data begins with its own address; another address leaves its locators unread.
void QvDwgRecover::recoverSecondHeader(std::uint32_t afterFreeSpace)
{
  if (afterFreeSpace != 0) {
    try {
      readSecondHeaderAt(afterFreeSpace);
      return;
    } catch (const QvError&) {
      reportFinding(message(kRecoverSecondHeaderAfterFreeSpace), QvString(), message(kRecoverSkip));
    }
  }
  const QvDwgSectionLocator& freeSpace = m_locators[kDwgObjFreeSpaceSection];
  const std::uint32_t byLocator = freeSpace.address + freeSpace.size;
  if (byLocator != 0 && byLocator != afterFreeSpace) {
    try {
      readSecondHeaderAt(byLocator);
      return;
    } catch (const QvError&) {
      reportFinding(message(kRecoverSecondHeaderByAddress), QvString(), message(kRecoverSkip));
    }
  }
  const std::uint32_t bySentinel = findSentinel(stream(), kDwgSecondHeaderStart, kSentinelSize);
  if (bySentinel == 0)
    return;
  try {
    readSecondHeaderAt(bySentinel);
  } catch (const QvError&) {
    reportFinding(message(kRecoverSecondHeaderMissing), QvString(), message(kRecoverSkip));
  }
}

void QvDwgRecover::readSecondHeaderAt(std::uint32_t address)
{
  if (!checkAddress(stream(), address, message(kRecoverSecondHeaderMissing)))
    throw QvError(eInvalidInput);
  const std::vector<std::uint8_t>& bytes = fileBytes(stream());
  int maintenance = 0;
  const int version = dwgVersion(&maintenance);
  const std::uint32_t trailer =
      version > kDwgVersionAC1013 || (version == kDwgVersionAC1013 && maintenance >= 6) ? 8 : 0;
  const std::uint32_t size = littleEndianAt(bytes, std::size_t(address) + kSentinelSize, 4);
  if (size < 6 + trailer)
    throw QvError(eDwgNeedsRecovery);
  const std::size_t dataStart = std::size_t(address) + kSentinelSize + 4;
  const std::vector<std::uint8_t> data = bytesAt(bytes, dataStart, size - 6 - trailer);
  if (dataStart + data.size() + kCrcSize <= bytes.size() &&
      dwgCrc8(kDwgSectionCrcSeed, &bytes[dataStart - 4], 4 + data.size() + kCrcSize) != 0)
    reportFinding(message(kRecoverCrcMismatch, message(kRecoverSecondHeader).text()), QvString(), QvString());
  QvDwgStream bits;
  bits.attachBuffer(data.data(), std::uint32_t(data.size()));
  if (std::uint32_t(bits.readBitLong()) != address)
    return;
  for (int i = 0; i < 6; ++i)
    bits.readRawChar();
  for (int i = 0; i < 5; ++i)
    bits.readRawChar();
  bits.readRawChar();
  bits.readRawChar();
  bits.readBitShort();
  bits.readRawShort();
  const std::uint32_t count = std::uint32_t(bits.readBitLong());
  for (std::uint32_t i = 0; i < count && !bits.isExhausted(); ++i) {
    const std::uint8_t number = bits.readRawChar();
    const std::uint32_t sectionAddress = std::uint32_t(bits.readBitLong());
    const std::uint32_t sectionSize = std::uint32_t(bits.readBitLong());
    if (number < kDwgSectionCount)
      m_secondLocators[number] = QvDwgSectionLocator{sectionAddress, sectionSize};
  }
}

std::uint32_t QvDwgRecover::seekSection(int number, const QvString& name, const std::uint8_t* sentinel)
{
  for (const std::uint32_t address : {m_locators[number].address, m_secondLocators[number].address}) {
    if (address != 0 && checkAddress(stream(), address, name))
      return address;
  }
  if (sentinel) {
    const std::uint32_t found = findSentinel(stream(), sentinel, kSentinelSize);
    if (found != 0)
      return found;
  }
  reportFinding(message(kRecoverSectionLost, name.text()), QvString(), message(kRecoverFailed));
  throw QvError(eRecoveryFailed);
}

// A sentinel, a 32-bit size, the data and its check value; a check that fails is
// reported and the data read all the same.
void QvDwgRecover::recoverHeaderVariables()
{
  const QvString name = message(kRecoverHeader);
  try {
    const std::vector<std::uint8_t>& bytes = fileBytes(stream());
    const std::uint32_t address = seekSection(kDwgHeaderSection, name, kDwgHeaderStart);
    const std::size_t sizeAt = std::size_t(address) + kSentinelSize;
    const std::vector<std::uint8_t> data = bytesAt(bytes, sizeAt + 4, littleEndianAt(bytes, sizeAt, 4));
    if (sizeAt + 4 + data.size() + kCrcSize > bytes.size() ||
        dwgCrc8(kDwgSectionCrcSeed, &bytes[sizeAt], 4 + data.size() + kCrcSize) != 0)
      reportFinding(message(kRecoverCrcMismatch, name.text()), QvString(), QvString());
    readHeaderData(data);
    // The database hands out handles above its objects' anyway; a stored seed below them
    // is only reported.
    const QvDbHandleValue stored = database()->databaseImpl()->handseedFloor();
    const QvDbHandleValue next = database()->handseed();
    if (next.value() > stored.value())
      reportFinding(message(kRecoverHandseedBelowNext, stored.toText().text(), next.toText().text()), QvString(),
                    QvString());
  } catch (const QvError&) {
    reportFinding(message(kRecoverHeaderErrors), QvString(), message(kRecoverSkip));
  }
}

void QvDwgRecover::recoverClasses()
{
  try {
    const std::vector<std::uint8_t>& bytes = fileBytes(stream());
    const std::uint32_t address = seekSection(kDwgClassesSection, message(kRecoverClasses), kDwgClassesStart);
    const std::size_t sizeAt = std::size_t(address) + kSentinelSize;
    const std::uint32_t size = littleEndianAt(bytes, sizeAt, 4);
    if (size != 0)
      readClassesData(bytesAt(bytes, sizeAt + 4, size));
  } catch (const QvError&) {
    reportFinding(message(kRecoverClassesList), QvString(), message(kRecoverSkip));
    // The record that failed still gives its class when its names were read.
    const ClassRecordRead& failed = classRecordRead();
    if (!failed.application.isEmpty() && !failed.className.isEmpty()) {
      constexpr int kClassPrefixLength = 4;
      const QvString dxfName =
          failed.dxfName.isEmpty() ? failed.className.tailFrom(kClassPrefixLength) : failed.dxfName;
      QvSmartPtr<QvProxyClass> record = newProxyClassObject();
      record->setFromRecord(failed.application, failed.className, dxfName, false, false, failed.proxyFlags);
      bindFileClass(record.get(), -1);
    }
    // Every later drawing names these classes; objects of theirs load without the list.
    if (dwgVersion() > kDwgVersionAC1014) {
      for (const char16_t* name : {u"AcDbDictionaryWithDefault", u"AcDbPlaceHolder", u"AcDbLayout"}) {
        if (QvRxClass* drawingClass = classNamed(name))
          ensureClassPresent(drawingClass);
      }
    }
  }
}

void QvDwgRecover::ensureClassPresent(QvRxClass* drawingClass)
{
  if (database()->databaseImpl()->classes().indexOf(drawingClass->className()) >= 0)
    return;
  reportFinding(message(kRecoverClassMissing, drawingClass->className().text()), QvString(), message(kRecoverAddClass));
  database()->registerDrawingClass(drawingClass, true);
}

void QvDwgRecover::recoverTemplate()
{
  const QvDwgSectionLocator& where = m_locators[kDwgTemplateSection];
  if (where.address == 0 || where.size == 0)
    return;
  try {
    // MEASUREMENT is 0 or 1; another value is left out.
    if (checkAddress(stream(), where.address, message(kRecoverTemplate)) &&
        readTemplate(bytesAt(fileBytes(stream()), where.address, where.size)) > 1)
      throw QvError_InvalidSysvarValue(u"MEASUREMENT", 0, 1);
  } catch (const QvError&) {
    reportFinding(message(kRecoverTemplate), QvString(), message(kRecoverSkip));
  }
}

// Only a drawing that keeps previews reads the file's.
void QvDwgRecover::recoverPreviewImage()
{
  if (!database()->databaseImpl()->keepsPreviewImage)
    return;
  try {
    database()->databaseImpl()->previewImage = readDwgPreviewImage(stream());
  } catch (const QvError&) {
    reportFinding(message(kRecoverPreviewImage), QvString(), message(kRecoverSkip));
  }
}

// The auxiliary header is not used; it is only read through, so that at least its
// fixed part lies within the file.
void QvDwgRecover::recoverUnknownSection()
{
  const std::uint32_t address = m_locators[kDwgAuxHeaderSection].address;
  if (address == 0)
    return;
  try {
    constexpr std::size_t kFixedPart = 79 + 44;
    if (checkAddress(stream(), address, message(kRecoverUnknownSection)))
      bytesAt(fileBytes(stream()), address, kFixedPart);
  } catch (const QvError&) {
    reportFinding(message(kRecoverUnknownSection), QvString(), message(kRecoverSkip));
  }
}

// ---- Object map ----

void QvDwgRecover::recoverObjectMap()
{
  try {
    const std::vector<std::uint8_t>& bytes = fileBytes(stream());
    const std::uint32_t address = seekSection(kDwgObjectMapSection, message(kRecoverObjectMap), nullptr);
    const std::uint32_t size = address == m_locators[kDwgObjectMapSection].address
                                   ? m_locators[kDwgObjectMapSection].size
                                   : m_secondLocators[kDwgObjectMapSection].size;
    m_objectsEnd = address;
    try {
      readObjectMap(bytesAt(bytes, address, size), address);
    } catch (const QvError& error) {
      if (error.resultCode() == eDwgCrcDoesNotMatch)
        reportFinding(message(kRecoverCrcMismatch, message(kRecoverObjectMap).text()), QvString(), QvString());
      throw;
    }
    if (m_map.empty())
      throw QvError(eDwgNeedsRecovery);
  } catch (const QvError&) {
    stopMeter();
    reportFinding(message(kRecoverMapErrors), QvString(), message(kRecoverReconstruct));
    rebuildObjectMapFromObjects();
  }
  classifyMapEntries();
}

void QvDwgRecover::rebuildObjectMapFromObjects()
{
  m_mapRebuilt = true;
  reportInfo(message(kRecoverMapRebuilt));
  const std::vector<std::uint8_t>& bytes = fileBytes(stream());
  const std::uint32_t fileSize = std::uint32_t(bytes.size());
  const std::uint32_t mapAddress = m_locators[kDwgObjectMapSection].address;
  const std::uint32_t end = mapAddress != 0 && mapAddress < fileSize ? mapAddress : fileSize;

  // The records begin after the classes: at the first place whose check value holds.
  // Without map and records nothing can be read: the reason is the map's loss.
  const int noObjects = mapAddress >= fileSize ? kObjectMapBeyondEndMessage : kObjectsNotFoundMessage;
  const std::uint32_t classesEnd = findSentinel(stream(), kDwgClassesEnd, kSentinelSize);
  if (classesEnd == 0)
    throwDwgDamage(noObjects, mapAddress, eRecoveryFailed);
  std::uint32_t start = classesEnd + kSentinelSize;
  for (std::uint32_t at = start; at < end && at - start < kFirstRecordSearch; ++at) {
    try {
      const RecordFrame frame = recordFrameAt(bytes, at, end);
      const std::uint32_t length = frame.sizeBytes + frame.size + kCrcSize;
      if (frame.size != 0 && length <= end - at && dwgCrc8(kDwgSectionCrcSeed, &bytes[at], length) == 0) {
        start = at;
        break;
      }
    } catch (const QvError&) {
      break;
    }
  }

  for (MapEntry& entry : m_map) {
    if (!entry.invalid && (entry.id.stub()->flags & kStubInFile)) {
      entry.id.stub()->object = nullptr;
      entry.id.stub()->flags &= ~kStubInFile;
    }
  }
  m_map.clear();
  m_objectsEnd = end;
  startMeter(u"Loading Object Map from Objects...");
  QvDbDatabase* drawing = database();
  std::uint32_t at = start;
  while (at < end && end - at >= 2) {
    RecordFrame frame;
    try {
      frame = recordFrameAt(bytes, at, end);
    } catch (const QvError&) {
      break;
    }
    const std::uint32_t room = end - at - frame.sizeBytes;
    if (frame.size == 0) {
      reportFinding(message(kRecoverInvalidSizeAt, at, 0), QvString(), message(kRecoverSkip));
      break;
    }
    if (std::uint64_t(frame.size) + kCrcSize > room) {
      reportFinding(message(kRecoverInvalidSizeAt, at, int(frame.size)), QvString(), message(kRecoverResize));
      // A record that cannot hold its check bytes is left out.
      if (room <= kCrcSize)
        break;
      frame.size = room - kCrcSize;
    }
    try {
      QvDwgStream bits;
      bits.attachBuffer(&bytes[at + frame.sizeBytes], frame.size);
      QvRxClass* objectClass = classForTypeNumber(bits.readBitShort());
      if (dwgVersion() >= kDwgAC1500)
        bits.readRawLong();
      const QvDwgHandleRef own = bits.readHandleRef();
      const QvDbObjectId id = drawing->idFromHandle(own.value, true);
      QvIdStub* stub = id.stub();
      MapEntry entry{id, at, objectClass};
      if (stub->object || (stub->flags & kStubInFile)) {
        entry.invalid = true;
      } else {
        stub->object = makeLoadResolver(drawing, at);
        stub->flags |= kStubInFile;
      }
      m_map.push_back(entry);
    } catch (const QvError&) {
      // A record that names no class or handle is passed over.
    }
    at += frame.sizeBytes + frame.size + kCrcSize;
  }
  stopMeter();
  if (m_map.empty())
    throwDwgDamage(noObjects, mapAddress, eRecoveryFailed);
}

void QvDwgRecover::classifyMapEntries()
{
  const std::vector<std::uint8_t>& bytes = fileBytes(stream());
  m_entryOfOffset.clear();
  for (std::size_t index = 0; index < m_map.size(); ++index) {
    MapEntry& entry = m_map[index];
    if (entry.invalid)
      continue;
    m_entryOfOffset.emplace(entry.address, index);
    try {
      if (!entry.objectClass) {
        if (m_objectsEnd != 0 && entry.address >= m_objectsEnd)
          throw QvError(eDwgNeedsRecovery);
        const RecordFrame frame = recordFrameAt(bytes, entry.address, std::uint32_t(bytes.size()));
        const std::vector<std::uint8_t> start =
            bytesAt(bytes, entry.address + frame.sizeBytes, std::min<std::uint32_t>(3, frame.size));
        QvDwgStream bits;
        bits.attachBuffer(start.data(), std::uint32_t(start.size()));
        entry.objectClass = classForTypeNumber(bits.readBitShort());
      }
      for (int row = 0; row < kRootTableCount; ++row) {
        if (m_rootEntries[row] < 0 && entry.objectClass->className().compare(kRootTables[row].tableClass) == 0)
          m_rootEntries[row] = std::int64_t(index);
      }
    } catch (const QvError&) {
      const QvString idText = auditIdText(entry.id);
      if (m_objectsEnd != 0 && entry.address >= m_objectsEnd)
        reportFinding(message(kRecoverInvalidOffset, idText.text(), entry.address), QvString(), message(kRecoverSkip));
      else
        reportFinding(message(kRecoverObjectSkipped, idText.text()), QvString(), message(kRecoverSkip));
      dropEntry(entry);
    }
  }
}

QvDwgRecover::MapEntry* QvDwgRecover::entryAt(std::uint64_t offset)
{
  const auto found = m_entryOfOffset.find(offset);
  return found == m_entryOfOffset.end() ? nullptr : &m_map[found->second];
}

// The id keeps no object and is left out of lists as erased.
void QvDwgRecover::dropEntry(MapEntry& entry)
{
  entry.invalid = true;
  QvIdStub* stub = entry.id.stub();
  stub->object = nullptr;
  stub->flags = (stub->flags & ~kStubInFile) | kStubLost | kStubErased;
}

// ---- Objects ----

std::vector<std::uint8_t> QvDwgRecover::readObjectRecord(std::uint64_t offset)
{
  const std::vector<std::uint8_t>& bytes = fileBytes(stream());
  const MapEntry* entry = entryAt(offset);
  const QvString idText = auditIdText(entry ? entry->id : QvDbObjectId());
  const std::uint32_t limit = std::min<std::uint32_t>(m_objectsEnd != 0 ? m_objectsEnd : std::uint32_t(bytes.size()),
                                                      std::uint32_t(bytes.size()));
  if (offset == 0 || offset >= limit) {
    reportFinding(message(kRecoverInvalidOffset, idText.text(), std::uint32_t(offset)), QvString(),
                  message(kRecoverSkip));
    throw QvError(eDwgNeedsRecovery);
  }
  const std::uint32_t at = std::uint32_t(offset);
  RecordFrame frame = recordFrameAt(bytes, at, limit);
  const std::uint32_t room = limit - at - frame.sizeBytes;
  if (frame.size == 0)
    throw QvError(eDwgNeedsRecovery);
  frame.size = recordSizeWithin(frame.size, room, message(kRecoverInvalidSize, idText.text(), int(frame.size)));
  if (dwgCrc8(kDwgSectionCrcSeed, &bytes[at], frame.sizeBytes + frame.size + kCrcSize) != 0) {
    const QvString name = message(kRecoverObject, idText.text());
    reportFinding(message(kRecoverCrcMismatch, name.text()), QvString(), QvString());
  }
  return bytesAt(bytes, at + frame.sizeBytes, frame.size);
}

// What the read of one record made, kept for its repair when a step fails.
struct QvDwgRecover::RecordRead
{
  QvSmartPtr<QvDbObject> object;
  // The class read its fields to their end: a later failure leaves the object whole.
  bool classFieldsRead = false;
};

// Type, object bound to the map's id, data size, handle, common part and class fields,
// then the end checks; each failure throws with what was made left in the read.
void QvDwgRecover::readRecord(MapEntry& entry, RecordRead& read)
{
  QvDbDatabase* drawing = database();
  std::vector<std::uint8_t> record = readObjectRecord(entry.address);
  const std::uint32_t size = std::uint32_t(record.size());
  QvSmartPtr<RecoverStream> filer = QvRxObjectImpl<RecoverStream>::createObject();
  filer->openObject(std::move(record), this);
  if (m_mapRebuilt)
    filer->noteCreatedIdsIn(&m_createdReferenceIds);
  QvDwgStream& bits = filer->bits();
  read.object = newRecordObject(classForTypeNumber(bits.readBitShort()));
  drawing->bindLoadedObject(read.object.get(), entry.id);
  if (dwgVersion() >= kDwgAC1500) {
    // A data size beyond the record leaves the data part to the record's end.
    const std::uint32_t dataEnd = bits.readRawLong();
    if (dataEnd <= std::uint64_t(size) * 8)
      filer->setDataEnd(dataEnd);
  }
  // A record naming another handle is the map's object all the same.
  const QvDwgHandleRef own = bits.readHandleRef();
  if (own.value != entry.id.handleOf().value()) {
    const QvString mapHandle = auditIdText(entry.id);
    reportFinding(message(kRecoverHandleDiffers, auditObjectText(read.object.get()).text(),
                          QvDbHandleValue(own.value).auditText().text()),
                  mapHandle, mapHandle);
  }
  const QvDbObjectId reading = currentObjectId();
  setCurrentObjectId(entry.id);
  try {
    readObjectBody(read.object.get(), *filer, QvDbEntity::cast(read.object.get()) != nullptr);
    if (const int classRead = errorCodeOfClassRead(read.object.get(), *filer))
      throw QvError(classRead);
  } catch (...) {
    setCurrentObjectId(reading);
    throw;
  }
  setCurrentObjectId(reading);
  read.classFieldsRead = true;
  readRoundTrip(read.object.get());
  // The object may have handed its identity to the one it stood for.
  read.object = QvDbObject::cast(entry.id.stub()->object.get());
  if (!filer->isFullyRead())
    throw QvError(eDwgObjectImproperlyRead);
}

void QvDwgRecover::checkGraphicsSize(const QvDbObject* entity, std::uint32_t size, std::uint64_t bitsLeft)
{
  if (size <= bitsLeft / 8)
    return;
  reportFinding(message(kRecoverGraphicsLength, auditObjectText(entity).text(), int(size)), QvString(),
                message(kRecoverSkip));
  throw QvError(eInvalidInput);
}

namespace {

// Damaged entities of these classes give way to an erased text that keeps their saved
// graphics.
constexpr const char16_t* kStandInEntityClasses[] = {u"AcDbProxyEntity", u"AcDbRegion", u"AcDbMline",
                                                     u"AcDbOle2Frame"};
// Damaged objects of these classes are dropped: nothing draws from them.
constexpr const char16_t* kDroppedObjectClasses[] = {u"AcDbProxyObject", u"AcDbXrecord", u"AcDbSpatialIndex",
                                                     u"AcDbLayerIndex"};

template <std::size_t N> bool isClassOf(const QvString& className, const char16_t* const (&names)[N])
{
  return std::any_of(std::begin(names), std::end(names),
                     [&](const char16_t* name) { return className.compare(name) == 0; });
}

} // namespace

// A record that failed: without an object its id is dropped; an entity of the stand-in
// classes gives way to an erased text naming its class, with its saved graphics; an
// object of the dropped classes, or one its class read only in part, is dropped; any
// other object read whole is kept as read. The classes are compared exactly.
QvSmartPtr<QvDbObject> QvDwgRecover::repairRecord(MapEntry& entry, RecordRead& read)
{
  entry.invalid = true;
  if (!read.object) {
    reportFinding(message(kRecoverObjectSkipped, auditIdText(entry.id).text()), QvString(), message(kRecoverSkip));
    dropEntry(entry);
    return nullptr;
  }
  QvDbDatabase* drawing = database();
  // A class the drawing's module lacks is read as a proxy: the made object's class counts.
  const QvString className = read.object->classOf()->className();
  const bool standsIn = isClassOf(className, kStandInEntityClasses);
  const QvString finding = message(kRecoverInvalidData, auditObjectText(read.object.get()).text());
  if (read.classFieldsRead && !standsIn && !isClassOf(className, kDroppedObjectClasses)) {
    reportFinding(finding, QvString(), message(kRecoverRecover));
    entry.loaded = true;
    return read.object;
  }
  reportFinding(finding, QvString(), message(kRecoverRemoved));
  drawing->dropLoadedObject(read.object.get(), entry.id);
  if (!standsIn) {
    dropEntry(entry);
    return nullptr;
  }
  const QvSmartPtr<QvDbText> text = QvDbText::instantiate();
  text->putTextString(className);
  if (QvDbEntity::cast(read.object.get()))
    static_cast<QvDbEntityImpl*>(text->objectImpl())->savedGraphics =
        static_cast<QvDbEntityImpl*>(read.object->objectImpl())->savedGraphics;
  // The id keeps its owner.
  drawing->bindLoadedObject(text.get(), entry.id);
  entry.id.stub()->flags |= kStubErased;
  return text;
}

QvSmartPtr<QvDbObject> QvDwgRecover::loadObjectAt(std::uint64_t offset)
{
  MapEntry* entry = entryAt(offset);
  if (!entry || !database())
    return nullptr;
  meterStep();
  RecordRead read;
  QvSmartPtr<QvDbObject> object;
  try {
    try {
      readRecord(*entry, read);
    } catch (const std::bad_alloc&) {
      throw QvError(eOutOfMemory);
    }
    entry->loaded = true;
    object = read.object;
  } catch (const QvError&) {
    object = repairRecord(*entry, read);
  }
  if (object)
    settleLoadedObject(object.get(), entry->id);
  return object;
}

void QvDwgRecover::loadObjects()
{
  QvDwgFileLoader::loadObjects();
  eraseUnloadedReferences();
}

void QvDwgRecover::eraseUnloadedReferences()
{
  for (const QvDbObjectId& id : m_createdReferenceIds) {
    if (!id.fetchObject(kForRead))
      id.stub()->flags |= kStubErased;
  }
  m_createdReferenceIds.clear();
}
