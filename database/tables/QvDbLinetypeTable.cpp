#include "database/tables/QvDbLinetypeTable.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDxfFieldIo.h"
#include "database/drawing/QvDbDatabase.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "runtime/QvAnsiString.h"

#include <algorithm>
#include <cstring>
#include <vector>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbLinetypeTableRecord, QvDbSymbolTableRecord, 57)
QV_DEFINE_DB_FACTORY(QvDbLinetypeTableRecord, QvDbLinetypeTableRecordImpl)
QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbLinetypeTable, QvDbSymbolTable, 56)
QV_DEFINE_DB_FACTORY(QvDbLinetypeTable, QvDbLinetypeTableImpl)

// ---- Record ----

QvString QvDbLinetypeTableRecord::description() const
{
  requireReadAccess();
  return linetypeImpl()->description;
}

void QvDbLinetypeTableRecord::setDescriptionText(const QvString& text)
{
  requireWriteAccess();
  linetypeImpl()->description = text;
}

std::uint32_t QvDbLinetypeTableRecord::setDrawableAttributes(QvGiDrawableTraits* traits) const
{
  auto* linetype = dynamic_cast<QvGiLinetypeTraits*>(traits);
  if (!linetype)
    return QvDbSymbolTableRecord::setDrawableAttributes(traits);
  if (const QvDbDatabase* db = owningDatabase()) {
    if (selfId() == db->continuousLinetypeId())
      return kGiLinetypeContinuous;
    if (selfId() == db->byLayerLinetypeId())
      return kGiLinetypeByLayer;
    if (selfId() == db->byBlockLinetypeId())
      return kGiLinetypeByBlock;
  }
  QvArray<LinetypeDashRecord> dashes;
  for (const QvDbLinetypeDash& dash : linetypeImpl()->dashes) {
    LinetypeDashRecord& record = *dashes.appendSlot();
    record.length = dash.length;
    record.shapeScale = dash.scale;
    record.rotation = dash.rotation;
    record.flags = std::uint16_t(dash.flags);
    record.shapeNumber = std::uint16_t(dash.shapeNumber);
    record.xOffset = dash.offset.x;
    record.yOffset = dash.offset.y;
    record.text = dash.text;
    record.textStyleId = dash.styleId;
  }
  linetype->setDashes(dashes);
  linetype->setPatternLength(linetypeImpl()->patternLength);
  return 0;
}

double QvDbLinetypeTableRecord::patternLength() const
{
  requireReadAccess();
  return linetypeImpl()->patternLength;
}

void QvDbLinetypeTableRecord::setPatternLength(double length)
{
  requireWriteAccess();
  linetypeImpl()->patternLength = length;
}

std::uint8_t QvDbLinetypeTableRecord::alignment() const
{
  requireReadAccess();
  return linetypeImpl()->alignment;
}

void QvDbLinetypeTableRecord::setAlignment(std::uint8_t alignment)
{
  requireWriteAccess();
  linetypeImpl()->alignment = alignment;
}

int QvDbLinetypeTableRecord::numDashes() const
{
  requireReadAccess();
  return int(linetypeImpl()->dashes.length());
}

void QvDbLinetypeTableRecord::setNumDashes(int count)
{
  requireWriteAccess();
  if (count < 0)
    throw QvError(eInvalidInput);
  QvArray<QvDbLinetypeDash>& dashes = linetypeImpl()->dashes;
  dashes.setLength(std::uint32_t(count));
}

QvDbLinetypeDash QvDbLinetypeTableRecord::dashAt(int index) const
{
  requireReadAccess();
  const QvArray<QvDbLinetypeDash>& dashes = linetypeImpl()->dashes;
  if (index < 0 || std::uint32_t(index) >= dashes.length())
    throw QvError_InvalidIndex();
  return dashes[std::uint32_t(index)];
}

QvDbLinetypeDash& QvDbLinetypeTableRecord::writableDash(int index)
{
  requireWriteAccess();
  QvArray<QvDbLinetypeDash>& dashes = linetypeImpl()->dashes;
  if (index < 0 || std::uint32_t(index) >= dashes.length())
    throw QvError_InvalidIndex();
  return dashes.writableItem(std::uint32_t(index));
}

void QvDbLinetypeTableRecord::setDashAt(int index, const QvDbLinetypeDash& dash)
{
  writableDash(index) = dash;
}

double QvDbLinetypeTableRecord::dashLengthAt(int index) const
{
  return dashAt(index).length;
}

void QvDbLinetypeTableRecord::setDashLengthAt(int index, double length)
{
  writableDash(index).length = length;
}

// ---- Filing ----

namespace {

// The texts of text dashes travel in one area after the dashes: 256 narrow bytes up to
// R2004, 512 bytes of UTF-16 from R2007 (only when a dash is a text). A dash's shape
// number holds the byte offset of its zero-terminated text.
std::uint32_t stringsAreaSize(int version, const QvArray<QvDbLinetypeDash>& dashes)
{
  if (version <= kDwgR2004)
    return 256;
  const bool anyText = std::any_of(dashes.begin(), dashes.end(), [](const QvDbLinetypeDash& dash) {
    return (dash.flags & kDashText) != 0;
  });
  return anyText ? 512 : 0;
}

int drawingCodePage(const QvDbDwgFiler* filer)
{
  const QvDbDatabase* database = filer->database();
  return database ? database->databaseImpl()->header().DWGCODEPAGE : 0;
}

// Packs the texts and answers the offset each text dash carries (0 for the others).
std::vector<std::int16_t> packTexts(const QvArray<QvDbLinetypeDash>& dashes, std::vector<std::uint8_t>& area,
                                    bool wide, int codePage)
{
  std::vector<std::int16_t> offsets(dashes.length(), 0);
  std::size_t used = 0;
  for (std::uint32_t i = 0; i < dashes.length(); ++i) {
    if (!(dashes[i].flags & kDashText))
      continue;
    std::vector<std::uint8_t> bytes;
    if (wide) {
      for (char16_t ch : dashes[i].text.toStdU16()) {
        bytes.push_back(std::uint8_t(ch & 0xFF));
        bytes.push_back(std::uint8_t(ch >> 8));
      }
    }
    else {
      const QvAnsiString narrow(dashes[i].text, codePage);
      bytes.assign(narrow.text(), narrow.text() + narrow.length());
    }
    const std::size_t terminator = wide ? 2 : 1;
    // A text that does not fit is cut; the terminator always fits.
    const std::size_t room = area.size() > used + terminator ? area.size() - used - terminator : 0;
    const std::size_t length = std::min(bytes.size(), room) & (wide ? ~std::size_t(1) : ~std::size_t(0));
    offsets[i] = std::int16_t(used);
    std::memcpy(area.data() + used, bytes.data(), length);
    used += length + terminator;
    if (used >= area.size())
      break;
  }
  return offsets;
}

QvString unpackText(const std::vector<std::uint8_t>& area, std::int16_t offset, bool wide, int codePage)
{
  if (offset < 0 || std::size_t(offset) >= area.size())
    return QvString();
  if (wide) {
    std::u16string text;
    for (std::size_t i = std::size_t(offset) & ~std::size_t(1); i + 1 < area.size(); i += 2) {
      const char16_t ch = char16_t(area[i] | (area[i + 1] << 8));
      if (!ch)
        break;
      text.push_back(ch);
    }
    return QvString(text.c_str(), int(text.size()));
  }
  const char* start = reinterpret_cast<const char*>(area.data()) + offset;
  const std::size_t length = strnlen(start, area.size() - std::size_t(offset));
  return QvString(start, int(length), codePage);
}

using LinetypeImpl = QvDbLinetypeTableRecordImpl;

// One dash. DXF gives the details of a dash that has flags, from R13 on; DWG files the
// shape number (for a text dash the offset of its text in the strings area) and the
// details, and the style ids after all the dashes.
struct DashFields
{
  template <class Io, class Dash>
  void operator()(Io& io, Dash& dash) const
  {
    io.real(dash.length, 49);
    io.int16(dash.flags, QvDxfGroup(74).currentOnly().dxfOnly());
    if (io.when(dash.flags != 0)) {
      io.dxf(QvDxfGroup(75).currentOnly(), [&](auto* filer) { dash.shapeNumber = filer->readInt16(); },
             [&](auto* filer) { filer->writeInt16(75, (dash.flags & kDashText) ? std::int16_t(0) : dash.shapeNumber); });
      io.hardPointer(dash.styleId, QvDxfGroup(340).currentOnly().dxfOnly());
      io.real(dash.scale, QvDxfGroup(46).currentOnly().dxfOnly());
      io.real(dash.rotation, QvDxfGroup(50).currentOnly().dxfOnly());
      io.real(dash.offset.x, QvDxfGroup(44).currentOnly().dxfOnly());
      io.real(dash.offset.y, QvDxfGroup(45).currentOnly().dxfOnly());
      if (io.when(dash.flags & kDashText))
        io.string(dash.text, QvDxfGroup(9).currentOnly().dxfOnly());
    }
    io.int16(dash.shapeNumber);
    io.rawReal(dash.offset.x);
    io.rawReal(dash.offset.y);
    io.real(dash.scale);
    io.real(dash.rotation);
    io.int16(dash.flags);
  }
};

void readDashesDwg(LinetypeImpl& d, QvDbDwgFiler* filer)
{
  d.dashes.clear();
  d.dashes.setLength(filer->readUInt8());
  QvDwgIn io(filer);
  io.elements(d.dashes, DashFields{});
  const int version = filer->dwgVersion();
  std::vector<std::uint8_t> area(stringsAreaSize(version, d.dashes));
  if (!area.empty())
    filer->readBytes(area.data(), std::uint32_t(area.size()));
  for (std::uint32_t i = 0; i < d.dashes.length(); ++i) {
    QvDbLinetypeDash& dash = d.dashes.writableItem(i);
    if (dash.flags & kDashText)
      dash.text = unpackText(area, dash.shapeNumber, version > kDwgR2004, drawingCodePage(filer));
    dash.styleId = filer->readHardPointerId();
  }
}

void writeDashesDwg(const LinetypeImpl& d, QvDbDwgFiler* filer)
{
  const int version = filer->dwgVersion();
  std::vector<std::uint8_t> area(stringsAreaSize(version, d.dashes), 0);
  const std::vector<std::int16_t> textOffsets = packTexts(d.dashes, area, version > kDwgR2004, drawingCodePage(filer));
  // The count is a byte: a longer pattern is cut.
  QvArray<QvDbLinetypeDash> filed;
  for (std::uint32_t i = 0; i < d.dashes.length() && i < 255; ++i) {
    filed.append(d.dashes[i]);
    if (d.dashes[i].flags & kDashText)
      filed.lastItemMutable().shapeNumber = textOffsets[i];
  }
  filer->writeUInt8(std::uint8_t(filed.length()));
  QvDwgOut io(filer);
  io.elements(filed, DashFields{});
  if (!area.empty())
    filer->writeBytes(area.data(), std::uint32_t(area.size()));
  for (const QvDbLinetypeDash& dash : filed)
    filer->writeHardPointerId(dash.styleId);
}

// The dashes that follow make the count.
void readDashCount(LinetypeImpl& d, QvDbDxfFiler* filer)
{
  filer->readInt16();
  d.dashes.clear();
}

// DXF gives the dash count (73) before the pattern length, DWG after; a DXF reader takes
// the count from the dashes that follow.
struct LinetypeFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    io.string(d.description, 3);
    io.real(d.patternLength);
    io.uint8(d.alignment, 72);
    io.dwg([&](auto* filer) { readDashesDwg(d, filer); }, [&](auto* filer) { writeDashesDwg(d, filer); });
    io.dxf(QvDxfGroup(73), [&](auto* filer) { readDashCount(d, filer); },
           [&](auto* filer) { filer->writeInt16(73, std::int16_t(d.dashes.length())); });
    io.real(d.patternLength, QvDxfGroup(40).dxfOnly());
    io.elements(d.dashes, DashFields{}, QvDxfGroup(49).dxfOnly());
  }
};

}

QV_RECORD_FIELDS_FILING(QvDbLinetypeTableRecord, QvDbSymbolTableRecord, linetypeImpl, LinetypeFields)

// ---- Table ----

namespace {

// The 16-bit indexes of the linetypes kept outside the record list.
constexpr std::uint16_t kByBlockIndex = 32766;
constexpr std::uint16_t kByLayerIndex = 32767;

bool isByBlockName(const QvString& name)
{
  return namesEqualNoCase(name, kLinetypeByBlockName);
}

bool isByLayerName(const QvString& name)
{
  return namesEqualNoCase(name, kLinetypeByLayerName);
}

}

QvDbObjectId QvDbLinetypeTable::getAt(const QvString& name, bool includeErased) const
{
  requireReadAccess();
  const QvDbLinetypeTableImpl* d = linetypeTableImpl();
  if (isByBlockName(name) || isByLayerName(name)) {
    const QvDbObjectId& special = isByBlockName(name) ? d->byBlockId : d->byLayerId;
    return includeErased || !special.wasErased() ? special : QvDbObjectId();
  }
  return QvDbSymbolTable::getAt(name, includeErased);
}

bool QvDbLinetypeTable::hasId(const QvDbObjectId& id) const
{
  requireReadAccess();
  const QvDbLinetypeTableImpl* d = linetypeTableImpl();
  return !id.isNullId() && (id == d->byBlockId || id == d->byLayerId || QvDbSymbolTable::hasId(id));
}

QvDbObjectId QvDbLinetypeTable::byBlockId() const
{
  requireReadAccess();
  return linetypeTableImpl()->byBlockId;
}

QvDbObjectId QvDbLinetypeTable::byLayerId() const
{
  requireReadAccess();
  return linetypeTableImpl()->byLayerId;
}

QvArray<QvDbObjectId> QvDbLinetypeTable::recordIds() const
{
  QvArray<QvDbObjectId> ids;
  const QvDbLinetypeTableImpl* d = linetypeTableImpl();
  for (const QvDbObjectId& special : {d->byBlockId, d->byLayerId}) {
    if (!special.isNullId())
      ids.append(special);
  }
  for (const QvDbObjectId& id : QvDbSymbolTable::recordIds())
    ids.append(id);
  return ids;
}

QvDbObjectId QvDbLinetypeTable::recordIdAt(std::uint32_t position) const
{
  requireReadAccess();
  const QvDbLinetypeTableImpl* d = linetypeTableImpl();
  if (position == kByBlockIndex || position == kByLayerIndex) {
    const QvDbObjectId& special = position == kByBlockIndex ? d->byBlockId : d->byLayerId;
    if (special.isNullId())
      throw QvError_InvalidIndex();
    return special;
  }
  return QvDbSymbolTable::recordIdAt(position);
}

std::uint16_t QvDbLinetypeTable::indexOfRecord(const QvDbObjectId& id) const
{
  requireReadAccess();
  const QvDbLinetypeTableImpl* d = linetypeTableImpl();
  if (!id.isNullId() && id == d->byBlockId)
    return kByBlockIndex;
  if (!id.isNullId() && id == d->byLayerId)
    return kByLayerIndex;
  const std::uint16_t index = QvDbSymbolTable::indexOfRecord(id);
  if (index == kByBlockIndex || index == kByLayerIndex)
    throw QvError(eOutOfRange);
  return index;
}

QvDbObjectId QvDbLinetypeTable::add(QvDbSymbolTableRecord* record)
{
  checkRecordToAdd(record);
  const QvString name = record->recordImpl()->getName();
  const bool byBlock = isByBlockName(name);
  if (!byBlock && !isByLayerName(name))
    return QvDbSymbolTable::add(record);
  requireNameFree(name);
  QvDbLinetypeTableImpl* d = linetypeTableImpl();
  const QvDbObjectId id = adoptRecord(record);
  QvDbDatabaseImpl* data = d->database()->databaseImpl();
  (byBlock ? d->byBlockId : d->byLayerId) = id;
  (byBlock ? data->linetypeByBlockId : data->linetypeByLayerId) = id;
  return id;
}

int QvDbLinetypeTable::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbSymbolTable::readDwgData(filer))
    return result;
  QvDbLinetypeTableImpl* d = linetypeTableImpl();
  d->byBlockId = filer->readHardOwnerId();
  d->byLayerId = filer->readHardOwnerId();
  return eOk;
}

void QvDbLinetypeTable::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbSymbolTable::writeDwgData(filer);
  const QvDbLinetypeTableImpl* d = linetypeTableImpl();
  filer->writeHardOwnerId(d->byBlockId);
  filer->writeHardOwnerId(d->byLayerId);
}
