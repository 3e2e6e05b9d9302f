#include "fileio/dwg/QvDwgRecover.h"

#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbEntity.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbObjectCounts.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/dimension/QvDbDimension.h"
#include "entities/text/QvDbText.h"
#include "DwgFileTestSupport.h"
#include "DwgLoadingTestSupport.h"
#include "DwgPagedFileSupport.h"
#include "RecoverTestSupport.h"
#include "fileio/dwg/QvDwgCrc.h"
#include "fileio/dwg/QvDwgFileLoader.h"
#include "fileio/dwg/QvDwgPreview.h"
#include "fileio/dwg/QvDwgR18Container.h"
#include "runtime/QvFlatMemStream.h"
#include "views/QvDbLayout.h"

#include <cstdio>
#include <functional>
#include <map>
#include <set>

namespace {

std::vector<std::string> layerNames(QvDbDatabase* drawing)
{
  std::vector<std::string> names;
  const QvSmartPtr<QvDbSymbolTable> layers(drawing->layerTableId().openObjectOrThrow(kForRead));
  for (QvSmartPtr<QvDbSymbolTableIterator> it = layers->makeIterator(); !it->done(); it->step())
    names.push_back(
        QvSmartPtr<QvDbSymbolTableRecord>(it->getRecordId().openObjectOrThrow(kForRead))->getName().toUtf8());
  std::sort(names.begin(), names.end());
  return names;
}

std::uint32_t recordCount(const QvDbObjectId& tableId)
{
  return QvSmartPtr<QvDbSymbolTable>(tableId.openObjectOrThrow(kForRead))->recordIds().length();
}

// The entries a recovery makes sure of.
const std::set<std::string> kStandardEntries = {"ACAD_GROUP", "ACAD_LAYOUT", "ACAD_MLINESTYLE", "ACAD_PLOTSETTINGS",
                                                "ACAD_PLOTSTYLENAME"};

// The entries of the named-object dictionary with the handles they name.
std::map<std::string, std::uint64_t> namedEntries(QvDbDatabase* drawing)
{
  std::map<std::string, std::uint64_t> entries;
  const QvSmartPtr<QvDbDictionary> named(drawing->namedObjectsDictionaryId().openObjectOrThrow(kForRead));
  for (const QvDbDictItem& entry : named->entries())
    entries[entry.name.toUtf8()] = entry.id.handleOf().value();
  return entries;
}

// The names of the layout dictionary's layouts.
std::vector<std::string> layoutNames(QvDbDatabase* drawing)
{
  std::vector<std::string> names;
  const QvSmartPtr<QvDbDictionary> layouts(drawing->layoutDictionaryId().openObjectOrThrow(kForRead));
  for (const QvDbDictItem& entry : layouts->entries())
    names.push_back(entry.name.toUtf8());
  std::sort(names.begin(), names.end());
  return names;
}

// The drawing has these layouts, each linked with its block both ways, and each can
// be made current.
std::function<void(QvDbDatabase*, QvDbDatabase*)> keepsLayouts(std::vector<std::string> names)
{
  return [names](QvDbDatabase* recovered, QvDbDatabase*) {
    EXPECT_EQ(layoutNames(recovered), names);
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      const QvDbObjectId layoutId = recovered->findLayoutNamed(QvString::fromUtf8(name));
      const QvSmartPtr<QvDbLayout> layout(layoutId.openObjectOrThrow(kForRead));
      const QvSmartPtr<QvDbBlockTableRecord> block(layout->ownedBlockId().openObjectOrThrow(kForRead));
      EXPECT_EQ(block->linkedLayoutId(), layoutId);
      EXPECT_EQ(errorCodeOf([&] { recovered->setCurrentLayout(QvString::fromUtf8(name)); }), eOk);
    }
  };
}

class DwgRecoverTest : public DwgLoadingTest
{
protected:
  QvSmartPtr<QvDbDatabase> recoverBytes(std::vector<std::uint8_t>& bytes, ReportKeeper& report)
  {
    return m_host.recoverDrawingStream(QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size())).get(),
                                       &report, QvString());
  }
  // The same recovery into a drawing that keeps previews or not.
  QvSmartPtr<QvDbDatabase> recoverBytes(std::vector<std::uint8_t>& bytes, ReportKeeper& report, bool keepsPreview)
  {
    QvSmartPtr<QvDbDatabase> drawing = m_host.makeDatabase(false, 0);
    drawing->databaseImpl()->keepsPreviewImage = keepsPreview;
    drawing->readFromStream(QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size())).get(), false,
                            &report, QvString());
    return drawing;
  }
};

// ---- Damage done to a copy of a sample ----

using Damage = std::function<void(std::vector<std::uint8_t>&)>;

Damage truncatedTo(int percent)
{
  return [percent](std::vector<std::uint8_t>& bytes) { bytes.resize(bytes.size() * std::size_t(percent) / 100); };
}

// The 2004 sample written again with a bit of the section's check value flipped: the
// header's and the classes' follow their sentinel, size and data; the object map's first
// page states its size (big-endian) ahead of its check value.
Damage checkValueBroken(const std::string& section)
{
  return [section](std::vector<std::uint8_t>& bytes) {
    DwgR18FileWriter writer("example_2004.dwg");
    std::vector<std::uint8_t>& content = findPagedSection(writer.sections, section)->content;
    const std::size_t check =
        section == "AcDb:Handles" ? std::size_t(content.at(0)) << 8 | content.at(1) : 20 + littleEndianAt(content, 16, 4);
    content.at(check) ^= 0x01;
    bytes = writer.write();
  };
}

// The file header's locator of the section gets the address (counted back from the
// file's end when fromEnd) and, unless negative, the size; its check value computed
// again.
Damage locatorMoved(int number, std::uint32_t address, bool fromEnd = false, std::int64_t size = -1)
{
  return [=](std::vector<std::uint8_t>& bytes) {
    const std::uint32_t count = littleEndianAt(bytes, 0x15, 4);
    for (std::uint32_t i = 0; i < count; ++i) {
      if (bytes[0x19 + 9 * i] != number)
        continue;
      putLittleEndian(bytes, 0x19 + 9 * i + 1, fromEnd ? std::uint32_t(bytes.size()) - address : address, 4);
      if (size >= 0)
        putLittleEndian(bytes, 0x19 + 9 * i + 5, std::uint32_t(size), 4);
    }
    const std::size_t end = 0x19 + 9 * count;
    putLittleEndian(bytes, end, dwgCrc8(0, bytes.data(), end) ^ dwgLocatorCountMix(count), 2);
  };
}

Damage locatorZeroed(int number)
{
  return locatorMoved(number, 0);
}

// The ObjFreeSpace locator names a place whose pairs end with the file and a size
// that ends 5 bytes before: no second header at either end.
void freeSpaceAtTheEnd(std::vector<std::uint8_t>& bytes)
{
  std::uint32_t address = std::uint32_t(bytes.size()) - 21;
  while (address + 21 + 8 * std::size_t(bytes[address + 20]) != bytes.size())
    --address;
  locatorMoved(3, address, false, std::int64_t(bytes.size()) - 5 - address)(bytes);
}

// The bits of a handle reference: its code, its byte count and its bytes, most
// significant first.
std::vector<bool> handleBits(std::uint32_t code, std::uint64_t handle, std::size_t byteCount)
{
  std::vector<bool> pattern;
  const auto push = [&](std::uint64_t value, int count) {
    for (int bit = count - 1; bit >= 0; --bit)
      pattern.push_back((value >> bit & 1) != 0);
  };
  push(code, 4);
  push(byteCount, 4);
  for (std::size_t i = byteCount; i-- > 0;)
    push(handle >> (8 * i) & 0xFF, 8);
  return pattern;
}

// The one place of the header's data that holds the bits gets the replacement, the
// header's check value computed again.
void headerBitsReplaced(std::vector<std::uint8_t>& bytes, const std::vector<bool>& pattern,
                        const std::vector<bool>& replacement)
{
  const DwgSampleFile file(bytes);
  const auto bitAt = [&](std::size_t at) { return (bytes[file.headerDataStart() + at / 8] >> (7 - at % 8) & 1) != 0; };
  std::vector<std::size_t> found;
  for (std::size_t at = 0; at + pattern.size() <= 8 * std::size_t(file.headerDataSize); ++at) {
    std::size_t i = 0;
    while (i < pattern.size() && bitAt(at + i) == pattern[i])
      ++i;
    if (i == pattern.size())
      found.push_back(at);
  }
  ASSERT_EQ(found.size(), 1u);
  for (std::size_t i = 0; i < replacement.size(); ++i) {
    const std::size_t at = found[0] + i;
    std::uint8_t& byte = bytes[file.headerDataStart() + at / 8];
    byte = std::uint8_t(replacement[i] ? byte | 1 << (7 - at % 8) : byte & ~(1 << (7 - at % 8)));
  }
  putLittleEndian(bytes, file.headerDataEnd(),
                  dwgCrc8(0xC0C1, bytes.data() + file.headerSection + 16, 4 + file.headerDataSize), 2);
}

std::size_t byteCountOf(std::uint64_t handle)
{
  std::size_t count = 0;
  for (; handle != 0; handle >>= 8)
    ++count;
  return count;
}

// The header's handle seed (a handle with code 0) becomes 1 in as many bytes.
Damage handseedLowered(std::uint64_t handseed)
{
  return [handseed](std::vector<std::uint8_t>& bytes) {
    const std::size_t count = byteCountOf(handseed);
    headerBitsReplaced(bytes, handleBits(0, handseed, count), handleBits(0, 1, count));
  };
}

// A reference of the header with the code names another handle of as many bytes.
Damage headerReferenceChanged(std::uint32_t code, std::uint64_t from, std::uint64_t to)
{
  return [code, from, to](std::vector<std::uint8_t>& bytes) {
    const std::size_t count = byteCountOf(from);
    headerBitsReplaced(bytes, handleBits(code, from, count), handleBits(code, to, count));
  };
}

// A handle of as many bytes as the given one, after it, that names nothing in the drawing.
std::uint64_t lostHandleAfter(QvDbDatabase* drawing, std::uint64_t handle)
{
  std::uint64_t lost = handle;
  while (!drawing->idFromHandle(QvDbHandleValue(++lost), false).isNullId() || byteCountOf(lost) != byteCountOf(handle)) {
  }
  return lost;
}

Damage sectionZeroed(int number)
{
  return [number](std::vector<std::uint8_t>& bytes) {
    const DwgSampleFile file = DwgSampleFile(bytes);
    const DwgSectionLocator& where = file.locators.at(std::size_t(number));
    std::fill(bytes.begin() + where.seeker, bytes.begin() + where.seeker + where.size, 0);
  };
}

// The first page of the object map keeps wrong check bytes.
void mapPageCheckBroken(std::vector<std::uint8_t>& bytes)
{
  const std::uint32_t map = DwgSampleFile(bytes).locators.at(2).seeker;
  const std::size_t pageSize = std::size_t(bytes[map]) << 8 | bytes[map + 1];
  bytes[map + pageSize] ^= 0x5A;
}

// The record of the object with the handle, size and check value with it, made zeros.
Damage objectZeroed(std::uint64_t handle)
{
  return [handle](std::vector<std::uint8_t>& bytes) {
    const DwgSampleFile file = DwgSampleFile(bytes);
    const std::uint32_t address = objectAddress(file, handle);
    ASSERT_NE(address, 0u);
    const DwgObjectRecordBits record(bytes, address);
    std::fill(bytes.begin() + address, bytes.begin() + address + record.sizeBytes + record.bits.size() / 8 + 2, 0);
  };
}

// The record of the object with the handle gets another type number, its check value
// computed again.
Damage objectRetyped(std::uint64_t handle, std::uint32_t type)
{
  return [handle, type](std::vector<std::uint8_t>& bytes) {
    DwgObjectRecordBits record(bytes, objectAddress(DwgSampleFile(bytes), handle));
    ASSERT_EQ(record.valueAt(0, 2), 1u);
    record.setValueAt(2, 8, type);
    record.writeInto(bytes, dwgCrc8);
  };
}

Damage eachOf(std::vector<Damage> damages)
{
  return [damages](std::vector<std::uint8_t>& bytes) {
    for (const Damage& damage : damages)
      damage(bytes);
  };
}

// What a recovery must show: the result code, the report's lines (parts of them), and
// what the drawing keeps of the intact one.
struct RecoverCase
{
  const char* sample;
  const char* damage;
  std::function<void(std::vector<std::uint8_t>&)> apply;
  int code;
  std::vector<std::string> findings;
  std::function<void(QvDbDatabase* recovered, QvDbDatabase* intact)> keeps;
};

void keepsEveryEntity(QvDbDatabase* recovered, QvDbDatabase* intact)
{
  EXPECT_EQ(entityCounts(recovered), entityCounts(intact));
}

void keepsSomeEntities(QvDbDatabase* recovered, QvDbDatabase*)
{
  EXPECT_FALSE(entityCounts(recovered).empty());
}

// The record of the object with the handle changed by the edit, its check value
// computed again.
Damage recordEdited(std::uint64_t handle, std::function<void(DwgObjectRecordBits&)> edit)
{
  return [handle, edit](std::vector<std::uint8_t>& bytes) {
    const std::uint32_t address = objectAddress(DwgSampleFile(bytes), handle);
    ASSERT_NE(address, 0u);
    DwgObjectRecordBits record(bytes, address);
    edit(record);
    record.writeInto(bytes, dwgCrc8);
  };
}

// A cursor past the record's own handle at the bit and its extended data (sizes with an
// application handle and the bytes, up to a size 0).
DwgBitCursor pastExtendedData(const DwgObjectRecordBits& record, std::size_t handleAt)
{
  DwgBitCursor cursor{record, handleAt};
  cursor.handle();
  for (std::uint32_t size = cursor.shortValue(); size != 0; size = cursor.shortValue()) {
    cursor.handle();
    cursor.at += 8 * std::size_t(size);
  }
  return cursor;
}

// The low byte of an R2000 record's own handle flipped in its lowest bit.
void ownHandleChanged(DwgObjectRecordBits& record)
{
  DwgBitCursor cursor{record, record.typeEnd() + 32};
  cursor.take(4);
  const std::size_t count = cursor.take(4);
  const std::size_t lowByte = cursor.at + 8 * count - 8;
  record.setValueAt(lowByte, 8, record.valueAt(lowByte, 8) ^ 1);
}

// An R2000 entity's graphics-present bit set: the fields after it are taken for the
// size of graphics the record does not hold.
void graphicsMarkedPresent(DwgObjectRecordBits& record)
{
  const DwgBitCursor cursor = pastExtendedData(record, record.typeEnd() + 32);
  ASSERT_EQ(record.valueAt(cursor.at, 1), 0u);
  record.setValueAt(cursor.at, 1, 1);
}

// Where an R13 or R14 entity's mode lies: after its saved graphics and its data size.
std::size_t r14EntityModeAt(const DwgObjectRecordBits& record)
{
  DwgBitCursor cursor = pastExtendedData(record, record.typeEnd());
  if (cursor.take(1)) {
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i)
      size |= cursor.take(8) << (8 * i);
    cursor.at += 8 * std::size_t(size);
  }
  return cursor.at + 32;
}

// An R13 or R14 entity's mode made 3, naming both spaces.
void r14EntityModeBothSpaces(DwgObjectRecordBits& record)
{
  record.setValueAt(r14EntityModeAt(record), 2, 3);
}

// The count of an R13 or R14 entity's reactors (after its mode) given the code of a
// bit long that no writer uses.
void r14ReactorCountBroken(DwgObjectRecordBits& record)
{
  record.setValueAt(r14EntityModeAt(record) + 2, 2, 3);
}

// Where the last reference of an R2000 record's handle part starts.
std::size_t lastReferenceAt(const DwgObjectRecordBits& record)
{
  DwgBitCursor cursor{record, record.dataBits()};
  std::size_t last = cursor.at;
  while (record.bits.size() - cursor.at >= 8) {
    last = cursor.at;
    cursor.handle();
  }
  return last;
}

// The last reference of an R2000 record made null, the bytes of its handle moved to
// the record's end: the class reads every field, and a reference's worth of bits stays.
void lastReferenceEmptied(DwgObjectRecordBits& record)
{
  const std::size_t last = lastReferenceAt(record);
  const std::size_t count = record.valueAt(last + 4, 4);
  ASSERT_GT(count, 0u);
  record.setValueAt(last + 4, 4, 0);
  const auto bytes = record.bits.begin() + std::ptrdiff_t(last + 8);
  record.bits.erase(bytes, bytes + std::ptrdiff_t(8 * count));
  record.bits.insert(record.bits.end(), 8 * count, false);
}

// An R2000 table's record without one of its ids: the count lowered, the reference
// taken out of the handle part and the record's size lowered with it.
Damage recordIdDropped(std::uint64_t tableHandle, std::uint64_t recordHandle)
{
  return [tableHandle, recordHandle](std::vector<std::uint8_t>& bytes) {
    const std::uint32_t address = objectAddress(DwgSampleFile(bytes), tableHandle);
    ASSERT_NE(address, 0u);
    DwgObjectRecordBits record(bytes, address);
    ASSERT_EQ(record.sizeBytes, 2u);
    DwgBitCursor count{record};
    count.objectPart();
    ASSERT_EQ(count.take(2), 1u) << "an 8-bit count";
    record.setValueAt(count.at, 8, record.valueAt(count.at, 8) - 1);
    DwgBitCursor cursor{record, record.dataBits()};
    while (true) {
      ASSERT_LT(cursor.at + 8, record.bits.size()) << "no reference to the record";
      const std::size_t start = cursor.at;
      cursor.handle();
      std::uint64_t value = 0;
      for (std::size_t at = start + 8; at < cursor.at; at += 8)
        value = value << 8 | record.valueAt(at, 8);
      if (value == recordHandle) {
        record.bits.erase(record.bits.begin() + std::ptrdiff_t(start), record.bits.begin() + std::ptrdiff_t(cursor.at));
        break;
      }
    }
    const std::size_t size = record.bits.size() / 8;
    bytes[address] = std::uint8_t(size);
    bytes[address + 1] = std::uint8_t(size >> 8);
    record.writeInto(bytes, dwgCrc8);
  };
}

// The handle of the first object of the class in the file's map, and its text as the
// report gives it.
std::uint64_t firstOfClass(QvDbDatabase* drawing, const DwgSampleFile& file, const char16_t* className)
{
  for (const DwgMapEntry& entry : objectMapOf(file)) {
    const QvSmartPtr<QvDbObject> object = drawing->idFromHandle(entry.handle).fetchObject(kForRead);
    if (object && object->classOf()->className().compare(className) == 0)
      return entry.handle;
  }
  ADD_FAILURE() << "no object of the class";
  return 0;
}

std::string handleText(std::uint64_t handle)
{
  return QvDbHandleValue(handle).auditText().toUtf8();
}

// The object of the handle opens as one of the class, and every entity is kept.
std::function<void(QvDbDatabase*, QvDbDatabase*)> keptAs(std::uint64_t handle, const char* className)
{
  return [handle, className](QvDbDatabase* recovered, QvDbDatabase* intact) {
    const QvSmartPtr<QvDbObject> object = recovered->idFromHandle(handle).fetchObject(kForRead);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->classOf()->className().toUtf8(), className);
    keepsEveryEntity(recovered, intact);
  };
}

// The id of the handle holds an erased text naming the damaged entity's class, with its
// saved graphics; the other entities are kept.
std::function<void(QvDbDatabase*, QvDbDatabase*)> standsInAsText(std::uint64_t handle, const char* className)
{
  return [handle, className](QvDbDatabase* recovered, QvDbDatabase* intact) {
    const QvDbObjectId id = recovered->idFromHandle(handle);
    EXPECT_TRUE(id.wasErased());
    const QvSmartPtr<QvDbText> text(kQvNoCheck, id.fetchObject(kForRead, true).get());
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(text->classOf()->inheritsFrom(QvDbText::classDescriptor()));
    EXPECT_EQ(text->textString().toUtf8(), className);
    const QvSmartPtr<QvDbEntity> damaged(kQvNoCheck, intact->idFromHandle(handle).fetchObject(kForRead).get());
    EXPECT_EQ(text->savedGraphics().length(), damaged->savedGraphics().length());
    // One entity fewer (the intact read counts a proxy by the class it stands for).
    const std::map<std::string, std::uint32_t> kept = entityCounts(recovered);
    std::uint32_t missing = 0;
    for (const auto& [name, count] : entityCounts(intact)) {
      const auto found = kept.find(name);
      const std::uint32_t recoveredCount = found == kept.end() ? 0 : found->second;
      EXPECT_LE(recoveredCount, count) << name;
      missing += count - std::min(count, recoveredCount);
    }
    EXPECT_EQ(missing, 1u);
  };
}

// The id of the handle opens to nothing; every entity is kept.
std::function<void(QvDbDatabase*, QvDbDatabase*)> lostWithEveryEntityKept(std::uint64_t handle)
{
  return [handle](QvDbDatabase* recovered, QvDbDatabase* intact) {
    EXPECT_EQ(recovered->idFromHandle(handle).fetchObject(kForRead), nullptr);
    keepsEveryEntity(recovered, intact);
  };
}


// Each damaged copy opens with the findings named, or fails with its result code and the
// line that says so; a recovered drawing audited again shows nothing new.
TEST_F(DwgRecoverTest, DamagedCopiesOfTheSamplesOpenWithTheirReportOrFailPlainly)
{
  const QvSmartPtr<QvDbDatabase> r14 = readSample("example_r14.dwg");
  const std::uint64_t layerTable = r14->layerTableId().handleOf().value();
  const QvSmartPtr<QvDbDatabase> example2000 = readSample("example_2000.dwg");
  const auto handleOf = [](const QvDbObjectId& id) { return id.handleOf().value(); };
  const std::uint64_t namedObjects = handleOf(example2000->namedObjectsDictionaryId());
  std::vector<Damage> namedEntriesZeroed = {objectZeroed(namedObjects)};
  for (const QvDbObjectId& id :
       {example2000->groupDictionaryId(), example2000->mlineStyleDictionaryId(),
        example2000->plotStyleNameDictionaryId(), example2000->plotSettingsDictionaryId(),
        example2000->layoutDictionaryId()})
    namedEntriesZeroed.push_back(objectZeroed(handleOf(id)));
  std::vector<Damage> layoutsZeroed;
  for (const std::string& name : layoutNames(example2000.get()))
    layoutsZeroed.push_back(objectZeroed(handleOf(example2000->findLayoutNamed(QvString::fromUtf8(name)))));
  std::uint64_t layer = 0;
  for (const std::string& name : layerNames(example2000.get())) {
    if (name != "0" && layer == 0)
      layer = handleOf(QvSmartPtr<QvDbSymbolTable>(example2000->layerTableId().openObjectOrThrow(kForRead))
                           ->getAt(QvString::fromUtf8(name)));
  }
  const std::uint64_t acad =
      handleOf(QvSmartPtr<QvDbSymbolTable>(example2000->regAppTableId().openObjectOrThrow(kForRead))->getAt(u"ACAD"));
  const DwgSampleFile sample2000("sample_2000.dwg");
  std::uint32_t lastRecord = 0;
  for (const DwgMapEntry& entry : objectMapOf(sample2000))
    lastRecord = std::max(lastRecord, entry.address);
  const std::uint64_t proxyEntity = firstOfClass(r14.get(), DwgSampleFile("example_r14.dwg"), u"AcDbProxyEntity");
  const DwgSampleFile example2000File("example_2000.dwg");
  const std::uint64_t line = firstOfClass(example2000.get(), example2000File, u"AcDbLine");
  const std::uint64_t mline = firstOfClass(example2000.get(), example2000File, u"AcDbMline");
  const std::uint64_t region = firstOfClass(example2000.get(), example2000File, u"AcDbRegion");
  const std::uint64_t xrecord = firstOfClass(example2000.get(), example2000File, u"AcDbXrecord");
  // The model space's entities in their order, each record linked to its neighbours.
  const auto modelSpaceHandles = [&](QvDbDatabase* drawing) {
    std::vector<std::uint64_t> handles;
    const QvSmartPtr<QvDbBlockTableRecord> model(drawing->modelSpaceRecordId().openObjectOrThrow(kForRead));
    for (QvSmartPtr<QvDbObjectIterator> it = model->makeEntityIterator(); !it->done(); it->step())
      handles.push_back(handleOf(it->objectId()));
    return handles;
  };
  const std::vector<std::uint64_t> modelEntities = modelSpaceHandles(example2000.get());
  ASSERT_GE(modelEntities.size(), 4u);
  std::vector<std::uint64_t> afterLostThird = modelEntities;
  afterLostThird.erase(afterLostThird.begin() + 2);

  const QvSmartPtr<QvDbSymbolTable> blocks2000(example2000->blockTableId().openObjectOrThrow(kForRead));
  // The first anonymous block: its name "*D" is numbered by its place when written.
  QvDbObjectId anonymousBlock;
  for (const QvDbObjectId& id : blocks2000->recordIds()) {
    if (anonymousBlock.isNullId() && symbolTableRecordName(id).toUtf8() == "*D")
      anonymousBlock = id;
  }
  ASSERT_FALSE(anonymousBlock.isNullId());
  std::uint64_t dimension = 0;
  for (const DwgMapEntry& entry : objectMapOf(example2000File)) {
    const QvSmartPtr<QvDbDimension> object(kQvNoCheck,
                                           example2000->idFromHandle(entry.handle).fetchObject(kForRead).get());
    if (object && object->dimensionBlockId() == anonymousBlock)
      dimension = entry.handle;
  }
  ASSERT_NE(dimension, 0u);

  const std::vector<RecoverCase> cases = {
      {"example_2000.dwg",
       "none",
       [](std::vector<std::uint8_t>&) {},
       eOk,
       {"Recover dwg file.", "Total errors found during recover: 0."},
       keepsEveryEntity},
      {"example_2000.dwg",
       "cut at 90 %",
       truncatedTo(90),
       eOk,
       {"ObjectMap address 0008DA8B |  | Skip", "ObjectMap has errors |  | Reconstruct",
        "Handle table (ObjectMap) was reconstructed from objects.", "Object (764) has invalid size 52980 |  | Resize",
        "Entry object (764) | Invalid | Removed"},
       keepsSomeEntities},
      {"example_2000.dwg",
       "cut at 50 %",
       truncatedTo(50),
       eOk,
       {"ObjectMap has errors |  | Reconstruct", "Object (BE4) has invalid size",
        "Entry object (BE4) | Invalid | Removed"},
       keepsSomeEntities},
      {"sample_2000.dwg",
       "cut at 90 %",
       truncatedTo(90),
       eOk,
       {"ObjectMap has errors |  | Reconstruct", "AcDbDictionary (ACAD_GROUP) |  | Created",
        "AcDbDictionary (ACAD_LAYOUT) |  | Created", "PlotStyle Normal |  | Created", "RegApp ACAD |  | Created",
        "PaperSpace has no Layout |  | Created", "ModelSpace has no Layout |  | Created"},
       [](QvDbDatabase* recovered, QvDbDatabase* intact) {
         keepsSomeEntities(recovered, intact);
         keepsLayouts({"Layout1", "Layout2", "Model"})(recovered, intact);
       }},
      // The header, the classes and the map lie behind the objects of this drawing.
      {"sample_2000.dwg",
       "cut at 50 %",
       truncatedTo(50),
       eRecoveryFailed,
       {"Unable to recover address of section ObjectMap |  | Failed", "Recovery failed."},
       nullptr},
      // One byte of the last record's data is left: it cannot hold its check value.
      {"sample_2000.dwg",
       "cut inside the last record",
       [&](std::vector<std::uint8_t>& bytes) { bytes.resize(lastRecord + 3); },
       eOk,
       {"Object at address 0000546E has invalid size 87 |  | Resize", "Entry object (98) | Invalid | Removed"},
       keepsSomeEntities},
      // A lost record breaks the model space's chain of links: the entities after it are
      // found from the list's last entity back.
      {"example_2000.dwg",
       "the third model-space entity zeroed",
       objectZeroed(modelEntities[2]),
       eOk,
       {"Last entity " + handleText(modelEntities[2]) + " does not match to last reference " +
        handleText(modelEntities.back()) + " in container | Invalid | Repaired"},
       [&](QvDbDatabase* recovered, QvDbDatabase*) { EXPECT_EQ(modelSpaceHandles(recovered), afterLostThird); }},
      // The second header still names the map.
      {"example_2000.dwg",
       "map locator zeroed",
       locatorZeroed(2),
       eOk,
       {"ObjectMap section-locator |  | Skip"},
       keepsEveryEntity},
      {"example_2000.dwg",
       "map page check broken",
       mapPageCheckBroken,
       eOk,
       {"CRC does not match in ObjectMap |  | ", "ObjectMap has errors |  | Reconstruct"},
       keepsEveryEntity},
      // Objects of the drawing's own classes have no class left.
      {"example_2000.dwg",
       "classes zeroed",
       sectionZeroed(1),
       eOk,
       {"Object (E) |  | Skip", "Object (2E4) |  | Skip"},
       [](QvDbDatabase* recovered, QvDbDatabase* intact) {
         EXPECT_EQ(entityCounts(recovered)["AcDbLine"], entityCounts(intact)["AcDbLine"]);
       }},
      {"example_r14.dwg",
       "layer table zeroed",
       objectZeroed(layerTable),
       eOk,
       {"Object (2) |  | Skip", "Root object AcDbLayerTable |  | Created",
        "Record AcDbLayerTableRecord(10) is skipped |  | Add"},
       [](QvDbDatabase* recovered, QvDbDatabase* intact) {
         EXPECT_EQ(layerNames(recovered), layerNames(intact));
         keepsEveryEntity(recovered, intact);
       }},
      {"example_2000.dwg",
       "handle seed lowered",
       handseedLowered(example2000->databaseImpl()->handseedFloor().value()),
       eOk,
       {"Database handseed (1) is less than next available handle (" +
        example2000->handseed().toText().toUtf8() + ") |  | "},
       keepsEveryEntity},
      // Where the ObjFreeSpace data ends, and where its locator says it ends, hold no
      // second header: the sentinel finds it.
      {"example_2000.dwg",
       "ObjFreeSpace locator wrong",
       freeSpaceAtTheEnd,
       eOk,
       {"ObjFreeSpace data does not match section-locator ObjFreeSpace size |  | Skip",
        "Second header after ObjFreeSpace data |  | Skip",
        "Second header by address from file header (ObjFreeSpace end) |  | Skip"},
       keepsEveryEntity},
      // A second header read at the wrong place counts as read when it does not begin
      // with its address.
      {"example_2000.dwg",
       "ObjFreeSpace locator at the auxiliary header",
       locatorMoved(3, 97, false, 60),
       eOk,
       {"ObjFreeSpace data does not match section-locator ObjFreeSpace size |  | Skip",
        "CRC does not match in Second header |  | "},
       keepsEveryEntity},
      {"example_2000.dwg",
       "ObjFreeSpace locator at the end",
       locatorMoved(3, 4, true),
       eOk,
       {"ObjFreeSpace section |  | Skip"},
       keepsEveryEntity},
      // The file ends inside the second header's check value: no byte after it is read.
      {"example_2000.dwg",
       "cut inside the second header's check value",
       [](std::vector<std::uint8_t>& bytes) {
         const auto at = std::search(bytes.begin(), bytes.end(), std::begin(kDwgSecondHeaderStart),
                                     std::end(kDwgSecondHeaderStart));
         ASSERT_NE(at, bytes.end());
         const std::size_t sizeAt = std::size_t(at - bytes.begin()) + 16;
         bytes.resize(sizeAt + 4 + littleEndianAt(bytes, sizeAt, 4) - 6 - 8 + 1);
       },
       eOk,
       {"Template section address"},
       keepsEveryEntity},
      {"example_2000.dwg",
       "last locator near the end",
       locatorMoved(5, 100, true),
       eOk,
       {"Unknown section |  | Skip"},
       keepsEveryEntity},
      // The header still names the dictionaries: they are entered again as they were.
      {"example_2000.dwg",
       "named-object dictionary zeroed",
       objectZeroed(namedObjects),
       eOk,
       {"Root object AcDbDictionary |  | Created"},
       [](QvDbDatabase* recovered, QvDbDatabase* intact) {
         keepsEveryEntity(recovered, intact);
         std::map<std::string, std::uint64_t> standard = namedEntries(intact);
         std::erase_if(standard, [](const auto& entry) { return !kStandardEntries.contains(entry.first); });
         EXPECT_EQ(namedEntries(recovered), standard);
         keepsLayouts(layoutNames(intact))(recovered, intact);
       }},
      {"example_2000.dwg",
       "named-object dictionary and its entries zeroed",
       eachOf(namedEntriesZeroed),
       eOk,
       {"Root object AcDbDictionary |  | Created", "AcDbDictionary (ACAD_GROUP) |  | Created",
        "AcDbDictionary (ACAD_MLINESTYLE) |  | Created",
        "AcDbDictionaryWithDefault (ACAD_PLOTSTYLENAME) |  | Created", "PlotStyle Normal |  | Created",
        "AcDbDictionary (ACAD_PLOTSETTINGS) |  | Created", "AcDbDictionary (ACAD_LAYOUT) |  | Created",
        "MlineStyle Standard |  | Created"},
       [](QvDbDatabase* recovered, QvDbDatabase* intact) {
         keepsEveryEntity(recovered, intact);
         std::set<std::string> names;
         for (const auto& entry : namedEntries(recovered))
           names.insert(entry.first);
         EXPECT_EQ(names, kStandardEntries);
         keepsLayouts({"Layout1", "Layout2", "Model"})(recovered, intact);
       }},
      // The layouts still name their blocks and the blocks their layouts.
      {"example_2000.dwg",
       "layout dictionary zeroed",
       objectZeroed(handleOf(example2000->layoutDictionaryId())),
       eOk,
       {"AcDbDictionary (ACAD_LAYOUT) |  | Created"},
       [](QvDbDatabase* recovered, QvDbDatabase* intact) {
         keepsEveryEntity(recovered, intact);
         keepsLayouts(layoutNames(intact))(recovered, intact);
       }},
      {"example_2000.dwg",
       "layouts zeroed",
       eachOf(layoutsZeroed),
       eOk,
       {"PaperSpace has no Layout |  | Created", "ModelSpace has no Layout |  | Created"},
       [](QvDbDatabase* recovered, QvDbDatabase* intact) {
         keepsEveryEntity(recovered, intact);
         keepsLayouts({"Layout1", "Layout2", "Model"})(recovered, intact);
       }},
      {"example_2000.dwg",
       "template value 2",
       [](std::vector<std::uint8_t>& bytes) {
         const std::uint32_t address = DwgSampleFile(bytes).locators.at(4).seeker;
         putLittleEndian(bytes, address + 2 + littleEndianAt(bytes, address, 2), 2, 2);
       },
       eOk,
       {"Template section |  | Skip"},
       // MEASUREMENT of this drawing is the template's alone: it stays the default.
       [](QvDbDatabase* recovered, QvDbDatabase*) { EXPECT_EQ(recovered->databaseImpl()->header().MEASUREMENT, 0); }},
      // Extended data names the application by its id: the new record keeps it.
      {"example_2000.dwg",
       "ACAD application zeroed",
       objectZeroed(acad),
       eOk,
       {"RegApp ACAD |  | Created"},
       [acad](QvDbDatabase* recovered, QvDbDatabase* intact) {
         keepsEveryEntity(recovered, intact);
         EXPECT_EQ(QvSmartPtr<QvDbSymbolTable>(recovered->regAppTableId().openObjectOrThrow(kForRead))
                       ->getAt(u"ACAD")
                       .handleOf()
                       .value(),
                   acad);
       }},
      // A layer record read as a registered application.
      {"example_2000.dwg",
       "layer record of another class",
       objectRetyped(layer, 67),
       eOk,
       {"Invalid class type of AcDbRegAppTableRecord(" + QvDbHandleValue(layer).toText().toUtf8() +
        ") | AcDbLayerTableRecord | AcDbLayerTableRecord"},
       [](QvDbDatabase* recovered, QvDbDatabase* intact) {
         keepsEveryEntity(recovered, intact);
         EXPECT_EQ(layerNames(recovered), layerNames(intact));
         EXPECT_EQ(recordCount(recovered->regAppTableId()), recordCount(intact->regAppTableId()));
       }},
      // A record that names another handle is read under the map's.
      {"example_2000.dwg",
       "a line's own handle changed",
       recordEdited(line, ownHandleChanged),
       eOk,
       {"Object AcDbLine" + handleText(line) + " has handle different from ObjectMap Handle " +
        handleText(line ^ 1) + " | " + handleText(line) + " | " + handleText(line)},
       keptAs(line, "AcDbLine")},
      // Entities that draw only their saved graphics give way to an erased text.
      {"example_2000.dwg",
       "a multiline's fields cut",
       recordEdited(mline, [](DwgObjectRecordBits& record) { record.cutDataEnd(120); }),
       eOk,
       {"Object AcDbMline" + handleText(mline) + " has invalid data |  | Removed"},
       standsInAsText(mline, "AcDbMline")},
      {"example_r14.dwg",
       "a proxy entity's reactor count broken",
       recordEdited(proxyEntity, r14ReactorCountBroken),
       eOk,
       {"Object AcDbProxyEntity" + handleText(proxyEntity) + " has invalid data |  | Removed"},
       [&](QvDbDatabase* recovered, QvDbDatabase* intact) {
         standsInAsText(proxyEntity, "AcDbProxyEntity")(recovered, intact);
         const QvSmartPtr<QvDbEntity> text(kQvNoCheck,
                                           recovered->idFromHandle(proxyEntity).fetchObject(kForRead, true).get());
         ASSERT_NE(text, nullptr);
         EXPECT_GT(text->savedGraphics().length(), 0u);
       }},
      // Mode bits naming both spaces put the entity in paper space; the audit then gives
      // it back to the block whose list holds it.
      {"example_r14.dwg",
       "a proxy entity's mode naming both spaces",
       recordEdited(proxyEntity, r14EntityModeBothSpaces),
       eOk,
       {"Total errors found during recover: 0.", "AcDbProxyEntity" + handleText(proxyEntity) + ": Owner Id"},
       keptAs(proxyEntity, "AcDbProxyEntity")},
      {"example_2000.dwg",
       "a region's graphics beyond its record",
       recordEdited(region, graphicsMarkedPresent),
       eOk,
       {"GrData of object AcDbRegion" + handleText(region) + " has invalid length", "|  | Skip",
        "Object AcDbRegion" + handleText(region) + " has invalid data |  | Removed"},
       standsInAsText(region, "AcDbRegion")},
      {"example_2000.dwg",
       "an xrecord's fields cut",
       recordEdited(xrecord, [](DwgObjectRecordBits& record) { record.cutDataEnd(120); }),
       eOk,
       {"Object AcDbXrecord" + handleText(xrecord) + " has invalid data |  | Removed"},
       lostWithEveryEntityKept(xrecord)},
      // The line's fields read whole, its record holds more.
      {"example_2000.dwg",
       "a line's last reference emptied",
       recordEdited(line, lastReferenceEmptied),
       eOk,
       {"Object AcDbLine" + handleText(line) + " has invalid data |  | Recover",
        "AcDbLine" + handleText(line) + ": LayerId (0) | Invalid | Set to default layer \"0\"",
        "Loaded objects 750 (with errors 1). Invalid objects 0."},
       keptAs(line, "AcDbLine")},
      // A layer that names no linetype takes ByLayer, counted among the recovery's findings.
      {"example_2000.dwg",
       "a layer's linetype emptied",
       recordEdited(layer, lastReferenceEmptied),
       eOk,
       {"AcDbLayerTableRecord" + handleText(layer) + ": LinetypeId (0) | Invalid | Set to default linetype \"ByLayer\""},
       [&](QvDbDatabase* recovered, QvDbDatabase* intact) {
         keepsEveryEntity(recovered, intact);
         const QvSmartPtr<QvDbLayerTableRecord> read(recovered->idFromHandle(layer).openObjectOrThrow(kForRead));
         EXPECT_EQ(read->linetypeObjectId(), recovered->byLayerLinetypeId());
       }},
      // An anonymous block the table no longer lists joins it again under its own name.
      {"example_2000.dwg",
       "an anonymous block left out of the block table",
       recordIdDropped(handleOf(example2000->blockTableId()), handleOf(anonymousBlock)),
       eOk,
       {"Record AcDbBlockTableRecord" + handleText(handleOf(anonymousBlock)) + " is skipped |  | Add"},
       [&](QvDbDatabase* recovered, QvDbDatabase* intact) {
         keepsEveryEntity(recovered, intact);
         EXPECT_EQ(recordCount(recovered->blockTableId()), recordCount(intact->blockTableId()));
         const QvDbObjectId block = recovered->idFromHandle(handleOf(anonymousBlock));
         EXPECT_TRUE(QvSmartPtr<QvDbSymbolTable>(recovered->blockTableId().openObjectOrThrow(kForRead))->hasId(block));
         EXPECT_EQ(symbolTableRecordName(block).toUtf8(), "*D");
         // The dimension that draws the block still names it, and the block holds its entities.
         const QvSmartPtr<QvDbDimension> reference(recovered->idFromHandle(dimension).openObjectOrThrow(kForRead));
         EXPECT_EQ(reference->dimensionBlockId(), block);
         const QvSmartPtr<QvDbBlockTableRecord> drawn(block.openObjectOrThrow(kForRead));
         EXPECT_FALSE(drawn->makeEntityIterator()->done());
         EXPECT_EQ(QvSmartPtr<QvDbObject>(block.openObjectOrThrow(kForRead))->objectImpl()->ownerId(), recovered->blockTableId());
       }},
      // The paged structure is the normal loader's: its damage fails the read; a data
      // page whose checksum fails is read all the same, its damaged records removed.
      {"example_2004.dwg",
       "cut at 50 %",
       truncatedTo(50),
       eDwgNeedsRecovery,
       {"Dwg file needs recovery: the page map lies beyond the end of the file (at byte 187552) |  | Failed"},
       nullptr},
      {"example_2004.dwg",
       "page byte changed",
       [](std::vector<std::uint8_t>& bytes) { bytes[bytes.size() / 2] ^= 0xFF; },
       eOk,
       {"CRC does not match in AcDb:AcDbObjects address 000147A0 |  | ", "has invalid data |  | Removed"},
       keepsSomeEntities},
      // A check value of the header, classes or object map that fails is reported; the
      // section is read all the same.
      {"example_2004.dwg",
       "header's check value broken",
       checkValueBroken("AcDb:Header"),
       eOk,
       {"CRC does not match in Header |  | ", "Total errors found during recover: 1."},
       keepsEveryEntity},
      {"example_2004.dwg",
       "classes' check value broken",
       checkValueBroken("AcDb:Classes"),
       eOk,
       {"CRC does not match in Classes |  | ", "Total errors found during recover: 1."},
       keepsEveryEntity},
      {"example_2004.dwg",
       "object map's check value broken",
       checkValueBroken("AcDb:Handles"),
       eOk,
       {"CRC does not match in ObjectMap |  | ", "Total errors found during recover: 1."},
       keepsEveryEntity},
      // The 2007 format's file header states the file's size.
      {"example_2007.dwg",
       "cut at 50 %",
       truncatedTo(50),
       eDwgNeedsRecovery,
       {"Dwg file needs recovery: the file is shorter than its header states (at byte 228000) |  | Failed"},
       nullptr},
  };
  for (const RecoverCase& c : cases) {
    SCOPED_TRACE(std::string(c.sample) + ", " + c.damage);
    std::vector<std::uint8_t> bytes = fileBytes(sampleFile(c.sample));
    c.apply(bytes);
    ReportKeeper report;
    QvSmartPtr<QvDbDatabase> drawing;
    ASSERT_EQ(errorCodeOf([&] { drawing = recoverBytes(bytes, report); }), c.code) << report.all();
    for (const std::string& finding : c.findings)
      EXPECT_TRUE(report.holds(finding)) << finding << "\n" << report.all();
    if (!drawing)
      continue;
    if (c.keeps)
      c.keeps(drawing.get(), readSample(c.sample).get());
    expectAuditFindsNothing(drawing.get());
  }
}

// A class record that fails after its names were read still gives its class.
TEST_F(DwgRecoverTest, AClassRecordThatFailsStillGivesItsClass)
{
  const QvSmartPtr<QvDbDatabase> intact = readSample("example_2000.dwg");
  const QvString first = intact->databaseImpl()->classes().nameAt(0);
  ASSERT_FALSE(first.isEmpty());
  std::vector<std::uint8_t> bytes = fileBytes(sampleFile("example_2000.dwg"));
  // The first record's number, a bit short of two raw bytes, loses its high byte: a
  // number below the first class number.
  const std::size_t records = DwgSampleFile(bytes).locators.at(1).seeker + 20;
  ASSERT_EQ(bytes[records] >> 6, 0);
  bytes[records + 1] &= 0xC0;
  bytes[records + 2] &= 0x3F;
  ReportKeeper report;
  QvSmartPtr<QvDbDatabase> drawing;
  ASSERT_EQ(errorCodeOf([&] { drawing = recoverBytes(bytes, report); }), eOk) << report.all();
  EXPECT_TRUE(report.holds("Classes list |  | Skip")) << report.all();
  EXPECT_GE(drawing->databaseImpl()->classes().indexOf(first), 0) << first.toUtf8();
  // The first class is one every later drawing names: made from the record, it is not
  // missing afterwards.
  EXPECT_FALSE(report.holds("Class " + first.toUtf8() + " is missing")) << report.all();
}

// A recovery into a drawing that keeps previews keeps the file's preview image; one it
// cannot read is reported and left. A drawing that keeps none reads none.
TEST_F(DwgRecoverTest, ThePreviewImageIsKeptOrReported)
{
  const std::vector<std::uint8_t> intact = fileBytes(sampleFile("example_2000.dwg"));
  const QvDwgPreviewImage preview = readDwgPreviewImage(
      QvFlatMemStream::makeStream(const_cast<std::uint8_t*>(intact.data()), std::uint32_t(intact.size())).get());
  ASSERT_FALSE(preview.header.empty() && preview.bitmap.empty() && preview.metafile.empty());
  for (const bool keepsPreview : {true, false}) {
    for (const bool damaged : {false, true}) {
      SCOPED_TRACE(std::string(damaged ? "preview address zeroed" : "intact") + (keepsPreview ? ", kept" : ", not kept"));
      std::vector<std::uint8_t> bytes = intact;
      if (damaged)
        putLittleEndian(bytes, 13, 0, 4);
      ReportKeeper report;
      QvSmartPtr<QvDbDatabase> drawing;
      ASSERT_EQ(errorCodeOf([&] { drawing = recoverBytes(bytes, report, keepsPreview); }), eOk) << report.all();
      EXPECT_EQ(report.holds("Preview image |  | Skip"), keepsPreview && damaged) << report.all();
      const bool read = keepsPreview && !damaged;
      const QvDwgPreviewImage& kept = drawing->databaseImpl()->previewImage;
      EXPECT_EQ(kept.bitmap, read ? preview.bitmap : std::vector<std::uint8_t>());
      EXPECT_EQ(kept.header, read ? preview.header : std::vector<std::uint8_t>());
    }
  }
}

// Each table's records are checked just before the standard records it holds are made
// again, and the space blocks come last: the findings come in that order.
TEST_F(DwgRecoverTest, StandardRecordsAreReportedWithTheirTablesChecks)
{
  const QvSmartPtr<QvDbDatabase> intact = readSample("example_2000.dwg");
  const QvDbDatabaseImpl* data = intact->databaseImpl();
  std::uint64_t layer = 0;
  for (const std::string& name : layerNames(intact.get())) {
    if (name != "0" && layer == 0)
      layer = QvSmartPtr<QvDbSymbolTable>(intact->layerTableId().openObjectOrThrow(kForRead))
                  ->getAt(QvString::fromUtf8(name))
                  .handleOf()
                  .value();
  }
  const std::uint64_t acad =
      QvSmartPtr<QvDbSymbolTable>(intact->regAppTableId().openObjectOrThrow(kForRead))->getAt(u"ACAD").handleOf().value();
  // 67: the type of a registered-application record.
  std::vector<Damage> damages = {objectZeroed(data->linetypeByBlockId.handleOf().value()), objectRetyped(layer, 67),
                                 objectZeroed(acad)};
  for (const std::string& name : layoutNames(intact.get()))
    damages.push_back(objectZeroed(intact->findLayoutNamed(QvString::fromUtf8(name)).handleOf().value()));
  std::vector<std::uint8_t> bytes = fileBytes(sampleFile("example_2000.dwg"));
  eachOf(damages)(bytes);
  ReportKeeper report;
  QvSmartPtr<QvDbDatabase> drawing;
  ASSERT_EQ(errorCodeOf([&] { drawing = recoverBytes(bytes, report); }), eOk) << report.all();
  const std::string all = report.all();
  std::size_t last = 0;
  for (const std::string& finding :
       {std::string("RegApp ACAD |  | Created"), std::string("LinetypeByBlock |  | Created"),
        "Invalid class type of AcDbRegAppTableRecord(" + QvDbHandleValue(layer).toText().toUtf8() + ")",
        std::string("PaperSpace has no Layout |  | Created")}) {
    const std::size_t at = all.find(finding);
    ASSERT_NE(at, std::string::npos) << finding << "\n" << all;
    EXPECT_GT(at, last) << finding << "\n" << all;
    last = at;
  }
}

// The header's layer table names a lost handle: the table the map finds moves under it.
TEST_F(DwgRecoverTest, ATableTheHeaderLosesMovesUnderTheHeadersId)
{
  const QvSmartPtr<QvDbDatabase> intact = readSample("example_2000.dwg");
  const std::uint64_t layers = intact->layerTableId().handleOf().value();
  const std::uint64_t lost = lostHandleAfter(intact.get(), layers);
  std::vector<std::uint8_t> bytes = fileBytes(sampleFile("example_2000.dwg"));
  // Tables are hard owned by the header.
  headerReferenceChanged(3, layers, lost)(bytes);
  ReportKeeper report;
  QvSmartPtr<QvDbDatabase> drawing;
  ASSERT_EQ(errorCodeOf([&] { drawing = recoverBytes(bytes, report); }), eOk) << report.all();
  EXPECT_TRUE(report.holds("Root object AcDbLayerTable |  | Created")) << report.all();
  EXPECT_EQ(drawing->layerTableId().handleOf().value(), lost);
  EXPECT_EQ(layerNames(drawing.get()), layerNames(intact.get()));
  EXPECT_EQ(entityCounts(drawing.get())["AcDbLine"], entityCounts(intact.get())["AcDbLine"]);
}

// The header names no layer table: the table the map finds is the drawing's, whole and
// without a finding.
TEST_F(DwgRecoverTest, ATableTheHeaderDoesNotNameIsTheMapsWithoutAFinding)
{
  const QvSmartPtr<QvDbDatabase> intact = readSample("example_2000.dwg");
  const std::uint64_t layers = intact->layerTableId().handleOf().value();
  std::vector<std::uint8_t> bytes = fileBytes(sampleFile("example_2000.dwg"));
  headerReferenceChanged(3, layers, 0)(bytes);
  ReportKeeper report;
  QvSmartPtr<QvDbDatabase> drawing;
  ASSERT_EQ(errorCodeOf([&] { drawing = recoverBytes(bytes, report); }), eOk) << report.all();
  EXPECT_FALSE(report.holds("Root object")) << report.all();
  EXPECT_EQ(drawing->layerTableId().handleOf().value(), layers);
  EXPECT_EQ(layerNames(drawing.get()), layerNames(intact.get()));
}

// Records of a 2004 drawing lost to a damaged page, before any object was made of them,
// are each named by the class of their type and their handle; every one removed counts as
// fixed, so that the audit's totals agree with its lines.
TEST_F(DwgRecoverTest, RecordsLostWithTheirPageAreNamedAndCounted)
{
  std::vector<std::uint8_t> bytes = fileBytes(hostileFixture("recover_erased_audit_2004.dwg"));
  ReportKeeper report;
  ASSERT_EQ(errorCodeOf([&] { recoverBytes(bytes, report); }), eOk) << report.all();
  EXPECT_FALSE(report.holds("Object Null")) << report.all();
  EXPECT_TRUE(report.holds("Object AcDbDictionary(C) has invalid data |  | Removed")) << report.all();
  const auto removed = std::count_if(report.lines.begin(), report.lines.end(), [](const std::string& line) {
    return line.ends_with("| Removed") || line.ends_with("| Created");
  });
  EXPECT_EQ(removed, 31);
  EXPECT_EQ(report.errorsFound(), 32);
  EXPECT_EQ(report.errorsFixed(), 31);
}

// The header's model space names a lost handle: the block table's record stands in, and
// the finding is reported all the same.
TEST_F(DwgRecoverTest, AModelSpaceTheHeaderLosesIsTheTablesAgain)
{
  const QvSmartPtr<QvDbDatabase> intact = readSample("example_2000.dwg");
  const std::uint64_t modelSpace = intact->modelSpaceRecordId().handleOf().value();
  std::vector<std::uint8_t> bytes = fileBytes(sampleFile("example_2000.dwg"));
  headerReferenceChanged(5, modelSpace, lostHandleAfter(intact.get(), modelSpace))(bytes);
  ReportKeeper report;
  QvSmartPtr<QvDbDatabase> drawing;
  ASSERT_EQ(errorCodeOf([&] { drawing = recoverBytes(bytes, report); }), eOk) << report.all();
  EXPECT_TRUE(report.holds("ModelSpace |  | Created")) << report.all();
  EXPECT_EQ(drawing->modelSpaceRecordId().handleOf().value(), modelSpace);
  EXPECT_EQ(drawing->databaseImpl()->modelSpaceId.handleOf().value(), modelSpace);
  // The entities named the lost id as their owner: they come back to the table's record.
  EXPECT_EQ(entityCounts(drawing.get())["AcDbLine"], entityCounts(intact.get())["AcDbLine"]);
}

// A 2004 drawing in which the record of one line is damaged opens without that line:
// its id keeps no object and the report names it, whether the record's check value no
// longer holds, its handle is none of the drawing's or its type names no class.
TEST_F(DwgRecoverTest, ADamagedRecordOfA2004DrawingIsRemoved)
{
  const QvSmartPtr<QvDbDatabase> intact = readSample("example_2004.dwg");
  DwgR18FileWriter sample("example_2004.dwg");
  const std::vector<DwgMapEntry> map = objectMapAt(findPagedSection(sample.sections, "AcDb:Handles")->content, 0);
  DwgMapEntry line;
  for (const DwgMapEntry& entry : map) {
    const QvSmartPtr<QvDbObject> object = intact->idFromHandle(entry.handle).fetchObject(kForRead);
    if (object && object->classOf()->className().compare(u"AcDbLine") == 0) {
      line = entry;
      break;
    }
  }
  ASSERT_NE(line.handle, 0u);
  // A record that fails before its object is made is named by the class of its type, when
  // it names one, and the handle the map gives it; one that fails in its object's fields
  // names the object, which stays erased.
  const std::string handleText = "(" + QvDbHandleValue(line.handle).toText().toUtf8() + ")";
  const std::string idText = "AcDbLine" + handleText;
  const struct
  {
    const char* damage;
    std::function<void(std::vector<std::uint8_t>& records, DwgObjectRecordBits& record)> apply;
    std::string named;
    bool made = false;
  } cases[] = {
      {"a data byte changed",
       [](std::vector<std::uint8_t>& records, DwgObjectRecordBits& record) {
         records.at(record.address + record.sizeBytes + record.bits.size() / 16) ^= 0xA5;
       },
       idText},
      {"fields cut",
       [](std::vector<std::uint8_t>& records, DwgObjectRecordBits& record) {
         record.cutDataEnd(120);
         record.writeInto(records, dwgCrc8);
       },
       idText,
       true},
      // The handle's bytes (after its code and count) all set: the map holds no record
      // of that handle here.
      {"handle unknown",
       [](std::vector<std::uint8_t>& records, DwgObjectRecordBits& record) {
         DwgBitCursor cursor{record, record.typeEnd() + 32};
         cursor.take(4);
         const std::uint32_t count = cursor.take(4);
         record.setValueAt(cursor.at, int(8 * count), ~0u >> (32 - 8 * count));
         record.writeInto(records, dwgCrc8);
       },
       idText},
      // A line's type is a bit short of one byte: 200 names no class.
      {"type without class",
       [](std::vector<std::uint8_t>& records, DwgObjectRecordBits& record) {
         ASSERT_EQ(record.valueAt(0, 2), 1u);
         record.setValueAt(2, 8, 200);
         record.writeInto(records, dwgCrc8);
       },
       handleText},
  };
  std::map<std::string, std::uint32_t> expected = entityCounts(intact.get());
  --expected["AcDbLine"];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damage);
    DwgR18FileWriter writer("example_2004.dwg");
    std::vector<std::uint8_t>& records = findPagedSection(writer.sections, "AcDb:AcDbObjects")->content;
    DwgObjectRecordBits record(records, line.address);
    c.apply(records, record);
    std::vector<std::uint8_t> bytes = writer.write();

    ReportKeeper report;
    QvSmartPtr<QvDbDatabase> drawing;
    ASSERT_EQ(errorCodeOf([&] { drawing = recoverBytes(bytes, report); }), eOk) << report.all();
    EXPECT_TRUE(report.holds("Object " + c.named + " has invalid data |  | Removed")) << report.all();
    EXPECT_TRUE(report.holds("Total errors found during recover: 1.")) << report.all();
    EXPECT_EQ(drawing->idFromHandle(line.handle).fetchObject(kForRead), nullptr);
    const QvSmartPtr<QvDbObject> erased = drawing->idFromHandle(line.handle).fetchObject(kForRead, true);
    EXPECT_EQ(erased != nullptr, c.made);
    EXPECT_EQ(entityCounts(drawing.get()), expected);
    // Read without recovery the same file fails, or keeps the line as far as it was read.
    if (c.made)
      EXPECT_TRUE(readBytes(bytes)->idFromHandle(line.handle).fetchObject(kForRead));
    else
      EXPECT_NE(errorCodeOf([&] { readBytes(bytes); }), eOk);
  }
}

} // namespace

namespace {

// A line whose record ends inside its fields (the handles follow at once) is half read:
// the recovery drops it and says so, where the plain read keeps it as far as it got.
TEST_F(DwgRecoverTest, AnObjectReadHalfIsDroppedByTheRecovery)
{
  std::uint64_t handle = 0;
  {
    const QvSmartPtr<QvDbDatabase> original = readSample("example_2000.dwg");
    const QvSmartPtr<QvDbBlockTableRecord> modelSpace(original->modelSpaceRecordId().openObjectOrThrow(kForRead));
    for (QvSmartPtr<QvDbObjectIterator> it = modelSpace->makeEntityIterator(); !it->done() && !handle; it->step()) {
      if (it->entity(kForRead)->classOf()->className().compare(u"AcDbLine") == 0)
        handle = it->objectId().handleOf().value();
    }
  }
  ASSERT_NE(handle, 0u);
  DwgSampleFile file("example_2000.dwg");
  DwgObjectRecordBits record(file.bytes, objectAddress(file, handle));
  record.cutDataEnd(120);
  record.writeInto(file.bytes, dwgCrc8);

  ReportKeeper report;
  QvSmartPtr<QvDbDatabase> drawing;
  ASSERT_EQ(errorCodeOf([&] { drawing = recoverBytes(file.bytes, report); }), eOk) << report.all();
  const std::string idText = "(" + QvDbHandleValue(handle).toText().toUtf8() + ")";
  EXPECT_TRUE(report.holds("Object AcDbLine" + idText + " has invalid data |  | Removed")) << report.all();
  EXPECT_EQ(drawing->idFromHandle(handle).fetchObject(kForRead), nullptr);

  const QvSmartPtr<QvDbDatabase> plain = readBytes(file.bytes);
  EXPECT_NE(plain->idFromHandle(handle).fetchObject(kForRead), nullptr);
}

}

namespace {

// A line's last reference names a handle below the seed that no record holds. With the
// map read from the file that reference names nothing and no id is made for it; with
// the map rebuilt from the records (the file cut) the id is made, and left erased when
// nothing loads into it. Audited again, neither drawing shows anything new.
TEST_F(DwgRecoverTest, AReferenceToAHandleNoRecordHoldsNamesNothingOrAnErasedId)
{
  const QvSmartPtr<QvDbDatabase> intact = readSample("example_2000.dwg");
  DwgSampleFile file("example_2000.dwg");
  std::set<std::uint64_t> mapped;
  for (const DwgMapEntry& entry : objectMapOf(file))
    mapped.insert(entry.handle);
  const std::uint64_t line = firstOfClass(intact.get(), file, u"AcDbLine");
  const std::uint64_t seed = intact->handseed().value();

  DwgObjectRecordBits record(file.bytes, objectAddress(file, line));
  const std::size_t last = lastReferenceAt(record);
  const int count = int(record.valueAt(last + 4, 4));
  ASSERT_GT(count, 0);
  std::uint64_t absent = std::uint64_t(1) << (8 * (count - 1));
  while (mapped.count(absent) || !intact->idFromHandle(absent, false).isNullId())
    ++absent;
  ASSERT_LT(absent, seed);
  record.setValueAt(last + 8, 8 * count, std::uint32_t(absent));
  record.writeInto(file.bytes, dwgCrc8);
  ASSERT_FALSE(readBytes(file.bytes)->idFromHandle(absent, false).isNullId());

  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "map rebuilt" : "map read");
    std::vector<std::uint8_t> bytes = file.bytes;
    if (cut)
      truncatedTo(90)(bytes);
    ReportKeeper report;
    QvSmartPtr<QvDbDatabase> drawing;
    ASSERT_EQ(errorCodeOf([&] { drawing = recoverBytes(bytes, report); }), eOk) << report.all();
    ASSERT_NE(drawing->idFromHandle(line).fetchObject(kForRead), nullptr);
    const QvDbObjectId id = drawing->idFromHandle(absent, false);
    EXPECT_EQ(id.isNullId(), !cut);
    if (cut)
      EXPECT_TRUE(id.wasErased());
    expectAuditFindsNothing(drawing.get());
  }
}

}

namespace {

// The file address of a page of the 2004 file's section and the offset in the section
// where its data lies.
struct PageOfSection
{
  std::uint64_t address = 0;
  std::uint64_t start = 0;
};

PageOfSection pageOfSection(std::vector<std::uint8_t>& bytes, const char* name, std::size_t index)
{
  QvSmartPtr<QvStreamBuf> stream = QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size()));
  QvDwgR18Container container;
  container.open(stream.get());
  const QvDwgR18SectionPage& entry = container.section(name)->pages.at(index);
  return PageOfSection{container.page(entry.pageId).address, entry.start};
}

std::string addressText(std::uint64_t address)
{
  char text[16];
  std::snprintf(text, sizeof text, "%08X", unsigned(address));
  return text;
}

// Damage to the pages of a 2004 drawing's objects: a page whose checksum fails is read
// all the same and loses nothing; a page whose data cannot be expanded loses the objects
// whose records lie in it, and every other object stands. The plain read refuses both.
TEST_F(DwgRecoverTest, DamagedObjectPagesOfA2004DrawingLoseOnlyTheirObjects)
{
  const QvSmartPtr<QvDbDatabase> intact = readSample("example_2004.dwg");
  DwgR18FileWriter writer("example_2004.dwg");
  const std::vector<std::uint8_t>& records = findPagedSection(writer.sections, "AcDb:AcDbObjects")->content;
  const std::vector<DwgMapEntry> map = objectMapAt(findPagedSection(writer.sections, "AcDb:Handles")->content, 0);
  const std::vector<std::uint8_t> written = writer.write();
  for (const bool lost : {false, true}) {
    SCOPED_TRACE(lost ? "data lost" : "checksum");
    std::vector<std::uint8_t> bytes = written;
    const PageOfSection page = pageOfSection(bytes, "AcDb:AcDbObjects", 1);
    if (lost) {
      // A literal run of 18 bytes, then an opcode that is none.
      bytes.at(page.address + 32) = 0x0F;
    }
    else {
      // The header checksum's word (masked) changed.
      bytes.at(page.address + 24) ^= 0x10;
    }
    EXPECT_NE(errorCodeOf([&] { readBytes(bytes); }), eOk);

    ReportKeeper report;
    QvSmartPtr<QvDbDatabase> drawing;
    ASSERT_EQ(errorCodeOf([&] { drawing = recoverBytes(bytes, report); }), eOk) << report.all();
    const std::string where = "AcDb:AcDbObjects address " + addressText(page.address);
    if (!lost) {
      EXPECT_TRUE(report.holds("CRC does not match in " + where)) << report.all();
      EXPECT_EQ(entityCounts(drawing.get()), entityCounts(intact.get()));
      continue;
    }
    EXPECT_TRUE(report.holds(where + " |  | Skip")) << report.all();
    const std::uint64_t pageEnd = page.start + 0x7400;
    int kept = 0;
    int dropped = 0;
    for (const DwgMapEntry& entry : map) {
      const DwgObjectRecordBits record(records, entry.address);
      const std::uint64_t end = entry.address + record.sizeBytes + record.bits.size() / 8 + 2;
      const bool inPage = end > page.start + 18 && entry.address < pageEnd;
      const QvSmartPtr<QvDbObject> object = drawing->idFromHandle(entry.handle).fetchObject(kForRead);
      if (!inPage && intact->idFromHandle(entry.handle).fetchObject(kForRead)) {
        EXPECT_NE(object, nullptr) << std::hex << entry.handle;
        ++kept;
      }
      if (inPage && !object)
        ++dropped;
    }
    EXPECT_GT(kept, 0);
    EXPECT_GT(dropped, 0);
  }
}

// A record whose size runs past the objects' data is read shrunk to what is left, with
// "Resize", and the object stays.
TEST_F(DwgRecoverTest, ARecordRunningPastThe2004ObjectsIsResized)
{
  DwgR18FileWriter writer("example_2004.dwg");
  std::vector<std::uint8_t>& records = findPagedSection(writer.sections, "AcDb:AcDbObjects")->content;
  DwgMapEntry last;
  for (const DwgMapEntry& entry :
       objectMapAt(findPagedSection(writer.sections, "AcDb:Handles")->content, 0))
    if (entry.address > last.address)
      last = entry;
  const std::size_t available = records.size() - last.address;
  ASSERT_EQ(DwgObjectRecordBits(records, last.address).sizeBytes, 2u);
  ASSERT_LT(available, 0x8000u);
  putLittleEndian(records, last.address, available, 2);
  std::vector<std::uint8_t> bytes = writer.write();

  ReportKeeper report;
  QvSmartPtr<QvDbDatabase> drawing;
  ASSERT_EQ(errorCodeOf([&] { drawing = recoverBytes(bytes, report); }), eOk) << report.all();
  EXPECT_TRUE(report.holds("Object at address " + addressText(last.address) + " has invalid size " +
                           std::to_string(available) + " |  | Resize"))
      << report.all();
  EXPECT_NE(drawing->idFromHandle(last.handle).fetchObject(kForRead), nullptr) << report.all();
}

// Two handles of the map name one record, the second that of an extension dictionary
// whose owner's record it is: reading the owner reads its dictionary, whose record names
// the owner. The dictionary is removed, the owner stays.
TEST_F(DwgRecoverTest, TwoHandlesOfOne2004RecordLeaveTheFirstObject)
{
  const QvSmartPtr<QvDbDatabase> intact = readSample("example_2004.dwg");
  DwgR18FileWriter writer("example_2004.dwg");
  std::vector<std::uint8_t>& handles = findPagedSection(writer.sections, "AcDb:Handles")->content;
  std::vector<DwgMapEntry> map = objectMapAt(handles, 0);
  std::map<std::uint64_t, std::size_t> indexOf;
  for (std::size_t i = 0; i < map.size(); ++i)
    indexOf[map[i].handle] = i;
  std::uint64_t owner = 0;
  std::uint64_t dictionary = 0;
  for (const DwgMapEntry& entry : map) {
    const QvSmartPtr<QvDbObject> object = intact->idFromHandle(entry.handle).fetchObject(kForRead);
    const std::uint64_t extension = object ? object->extensionDictionaryId().handleOf().value() : 0;
    if (extension > entry.handle && indexOf.count(extension)) {
      owner = entry.handle;
      dictionary = extension;
      map[indexOf[extension]].address = entry.address;
      break;
    }
  }
  ASSERT_NE(owner, 0u);
  handles = objectMapBytes(map, dwgCrc8);
  std::vector<std::uint8_t> bytes = writer.write();

  ReportKeeper report;
  QvSmartPtr<QvDbDatabase> drawing;
  ASSERT_EQ(errorCodeOf([&] { drawing = recoverBytes(bytes, report); }), eOk) << report.all();
  // The record names another handle: no object is made for the dictionary, which is named
  // by the class of the record's type.
  const std::string dictionaryText = "(" + QvDbHandleValue(dictionary).toText().toUtf8() + ")";
  const std::string ownerClass = intact->idFromHandle(owner).fetchObject(kForRead)->classOf()->className().toUtf8();
  EXPECT_TRUE(report.holds("Object " + ownerClass + dictionaryText + " has invalid data")) << report.all();
  EXPECT_NE(drawing->idFromHandle(owner).fetchObject(kForRead), nullptr);
  EXPECT_EQ(drawing->idFromHandle(dictionary).fetchObject(kForRead), nullptr);
}

// An R13 drawing cut inside its objects keeps only records the file holds: what the sound
// read shows of the same handle, of the same class. The many lines left are those of a
// hatch's stand-in block whose reference (and with it the hatch's data) lay past the cut:
// the sound read erases that block once its hatch is made, and here nothing references it,
// so that no space draws its lines.
TEST_F(DwgRecoverTest, AnR13DrawingCutInItsObjectsKeepsOnlyItsRecords)
{
  const QvSmartPtr<QvDbDatabase> sound = readSample("example_r13.dwg");
  const std::vector<std::uint8_t> soundBytes = fileBytes(sampleFile("example_r13.dwg"));
  for (const std::size_t cut : {0x1419au, 0x1b856u, 0x1befau}) {
    SCOPED_TRACE(cut);
    std::vector<std::uint8_t> bytes(soundBytes.begin(), soundBytes.begin() + std::ptrdiff_t(cut));
    ReportKeeper report;
    QvSmartPtr<QvDbDatabase> drawing;
    ASSERT_EQ(errorCodeOf([&] { drawing = recoverBytes(bytes, report); }), eOk) << report.all();
    std::uint32_t largest = 0;
    QvDbObjectId largestBlock;
    const QvSmartPtr<QvDbSymbolTable> blocks(drawing->blockTableId().openObjectOrThrow(kForRead));
    for (QvSmartPtr<QvDbSymbolTableIterator> it = blocks->makeIterator(); !it->done(); it->step()) {
      const QvSmartPtr<QvDbBlockTableRecord> block(it->getRecordId().openObjectOrThrow(kForRead));
      std::uint32_t count = 0;
      for (QvSmartPtr<QvDbObjectIterator> entity = block->makeEntityIterator(); !entity->done(); entity->step()) {
        ++count;
        const auto handle = entity->objectId().handleOf();
        const QvSmartPtr<QvDbObject> read = entity->objectId().fetchObject(kForRead);
        const QvSmartPtr<QvDbObject> original = sound->idFromHandle(handle).fetchObject(kForRead, true);
        ASSERT_NE(original, nullptr) << handleText(handle.value());
        EXPECT_EQ(read->classOf(), original->classOf()) << handleText(handle.value());
      }
      if (count > largest) {
        largest = count;
        largestBlock = it->getRecordId();
      }
    }
    ASSERT_GT(largest, 500u);
    const QvSmartPtr<QvDbBlockTableRecord> standIn(largestBlock.openObjectOrThrow(kForRead));
    EXPECT_TRUE(standIn->isAnonymous());
    QvArray<QvDbObjectId> references;
    standIn->blockReferenceIds(references);
    EXPECT_TRUE(references.isEmpty());
    const QvDbObjectId soundBlock = sound->idFromHandle(largestBlock.handleOf());
    EXPECT_EQ(soundBlock.fetchObject(kForRead), nullptr);
    EXPECT_NE(soundBlock.fetchObject(kForRead, true), nullptr);
  }
}

}
