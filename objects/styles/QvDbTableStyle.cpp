#include "objects/styles/QvDbTableStyle.h"

#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDxfFieldIo.h"
#include "database/core/QvDbXrecord.h"
#include "database/core/QvRoundTripXrecord.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbTextStyleTable.h"

QV_DEFINE_MEMBERS_WITH(QvDbTableStyle, QvDbObject, u"AcDbTableStyle", &QvDbTableStyle::createInstance,
                       (QvClassFilingData{25, 0, 0xFFF, u"TABLESTYLE", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbTableStyle, QvDbTableStyleImpl)

namespace {

constexpr const char16_t* kTableStyleMarker = u"AcDbTableStyle";
constexpr const char16_t* kPre2007RoundTripGroup = u"ACAD_ROUNDTRIP_PRE2007_TABLESTYLE";
constexpr const char16_t* kRoundTripRecord = u"ACAD_XREC_ROUNDTRIP";
constexpr std::uint32_t kAllRowTypes = 7;
constexpr std::uint32_t kAllGridLines = 63;
constexpr std::size_t kMaxDescription = 256;
constexpr int kDataIndex = 0;
constexpr int kTitleIndex = 1;
constexpr int kHeaderIndex = 2;

// The general part of the style in both forms.
struct TableStyleFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    io.string(d.description, 3);
    io.int16As(d.flowDirection, 70);
    io.int16(d.bitFlags, 71);
    io.real(d.horzCellMargin, 40);
    io.real(d.vertCellMargin, 41);
    io.boolean(d.isTitleSuppressed, 280);
    io.boolean(d.isHeaderSuppressed, 281);
  }
};

void requireRowMask(std::uint32_t rowTypes)
{
  if (rowTypes > kAllRowTypes)
    throw QvError(eInvalidInput);
}

void requireGridMask(std::uint32_t gridLines)
{
  if (gridLines > kAllGridLines)
    throw QvError(eInvalidInput);
}

int gridLineIndex(std::uint32_t gridLine)
{
  for (int i = 0; i < 6; ++i)
    if (gridLine == (1u << i))
      return i;
  return -1;
}

// Calls set on each row style whose type is in the mask.
template <class Set>
void forRows(QvDbTableStyleImpl* d, std::uint32_t rowTypes, Set set)
{
  for (int i = 0; i < 3; ++i)
    if (rowTypes & (1u << i))
      set(d->rowStyles[std::size_t(i)]);
}

template <class Set>
void forGridLines(QvDbTableStyleImpl* d, std::uint32_t gridLines, std::uint32_t rowTypes, Set set)
{
  forRows(d, rowTypes, [&](QvTableRowStyle& row) {
    for (int k = 0; k < 6; ++k)
      if (gridLines & (1u << k))
        set(row.gridLines[std::size_t(k)]);
  });
}

}

int tableRowStyleIndex(std::uint32_t rowType)
{
  switch (rowType) {
  case kTableDataRow: return kDataIndex;
  case kTableTitleRow: return kTitleIndex;
  case kTableHeaderRow: return kHeaderIndex;
  default: return -1;
  }
}

QvDbObjectId textStyleIdByName(const QvString& name, QvDbDatabase* database)
{
  if (!database || name.isEmpty())
    return QvDbObjectId();
  const QvDbObjectId id = symbolTableRecordId(database->databaseImpl()->textStyleTableId, name);
  const QvSmartPtr<QvDbTextStyleTableRecord> record(kQvNoCheck, id.fetchObject(kForRead).get());
  return record && !record->holdsShapeFile() ? id : QvDbObjectId();
}

QvString textStyleNameOf(const QvDbObjectId& id)
{
  const QvSmartPtr<QvDbTextStyleTableRecord> record(kQvNoCheck, id.fetchObject(kForRead).get());
  return record ? symbolTableRecordName(id) : QvString();
}

QvDbTableStyleImpl::QvDbTableStyleImpl()
{
  rowStyles[kDataIndex].alignment = 2;
  rowStyles[kTitleIndex].textHeight = 0.25;
}

// ---- Properties ----

QvString QvDbTableStyle::styleName() const
{
  requireReadAccess();
  const QvDbObjectId owner = objectImpl()->ownerId();
  if (owner.isNullId())
    throw QvError(eOwnerNotSet);
  const QvSmartPtr<QvDbDictionary> dictionary(kQvNoCheck, owner.openObjectOrThrow(kForRead).get());
  if (!dictionary)
    throw QvError(eInvalidOwnerObject);
  return dictionary->entryNameOf(objectImpl()->objectId());
}

QvString QvDbTableStyle::description() const
{
  requireReadAccess();
  return tableStyleImpl()->description;
}

void QvDbTableStyle::putDescription(const QvString& text)
{
  if (std::size_t(text.length()) >= kMaxDescription)
    throw QvError(eInvalidInput);
  requireWriteAccess();
  tableStyleImpl()->description = text;
}

std::int16_t QvDbTableStyle::bitFlags() const
{
  requireReadAccess();
  return tableStyleImpl()->bitFlags;
}

void QvDbTableStyle::putBitFlags(std::int16_t flags)
{
  if (std::uint16_t(flags) >= 16)
    throw QvError(eInvalidInput);
  requireWriteAccess();
  tableStyleImpl()->bitFlags = flags;
}

std::int32_t QvDbTableStyle::flowDirection() const
{
  requireReadAccess();
  return tableStyleImpl()->flowDirection;
}

void QvDbTableStyle::putFlowDirection(std::int32_t direction)
{
  if (direction != 0 && direction != 1)
    throw QvError(eInvalidInput);
  requireWriteAccess();
  tableStyleImpl()->flowDirection = direction;
}

double QvDbTableStyle::horzMargin() const
{
  requireReadAccess();
  return tableStyleImpl()->horzCellMargin;
}

void QvDbTableStyle::putHorzMargin(double margin)
{
  requireWriteAccess();
  tableStyleImpl()->horzCellMargin = margin;
}

double QvDbTableStyle::vertMargin() const
{
  requireReadAccess();
  return tableStyleImpl()->vertCellMargin;
}

void QvDbTableStyle::putVertMargin(double margin)
{
  requireWriteAccess();
  tableStyleImpl()->vertCellMargin = margin;
}

bool QvDbTableStyle::titleSuppressed() const
{
  requireReadAccess();
  return tableStyleImpl()->isTitleSuppressed;
}

void QvDbTableStyle::putTitleSuppressed(bool suppressed)
{
  requireWriteAccess();
  tableStyleImpl()->isTitleSuppressed = suppressed;
}

bool QvDbTableStyle::headerSuppressed() const
{
  requireReadAccess();
  return tableStyleImpl()->isHeaderSuppressed;
}

void QvDbTableStyle::putHeaderSuppressed(bool suppressed)
{
  requireWriteAccess();
  tableStyleImpl()->isHeaderSuppressed = suppressed;
}

QvDbObjectId QvDbTableStyle::rowTypeTextStyle(std::uint32_t rowType) const
{
  requireReadAccess();
  const int index = tableRowStyleIndex(rowType);
  return index < 0 ? QvDbObjectId() : tableStyleImpl()->rowStyles[std::size_t(index)].textStyleId;
}

void QvDbTableStyle::putRowTypeTextStyle(const QvDbObjectId& id, std::uint32_t rowTypes)
{
  requireRowMask(rowTypes);
  if (id.isNullId() || !id.fetchObject(kForRead))
    throw QvError(eInvalidInput);
  requireWriteAccess();
  forRows(tableStyleImpl(), rowTypes, [&](QvTableRowStyle& row) { row.textStyleId = id; });
}

double QvDbTableStyle::rowTypeTextHeight(std::uint32_t rowType) const
{
  requireReadAccess();
  const int index = tableRowStyleIndex(rowType);
  return index < 0 ? 0.0 : tableStyleImpl()->rowStyles[std::size_t(index)].textHeight;
}

void QvDbTableStyle::putRowTypeTextHeight(double height, std::uint32_t rowTypes)
{
  requireRowMask(rowTypes);
  if (!(height > 0.0))
    throw QvError(eInvalidInput);
  requireWriteAccess();
  forRows(tableStyleImpl(), rowTypes, [&](QvTableRowStyle& row) { row.textHeight = height; });
}

std::int32_t QvDbTableStyle::rowTypeAlignment(std::uint32_t rowType) const
{
  requireReadAccess();
  const int index = tableRowStyleIndex(rowType);
  return index < 0 ? 1 : tableStyleImpl()->rowStyles[std::size_t(index)].alignment;
}

void QvDbTableStyle::putRowTypeAlignment(std::int32_t alignment, std::uint32_t rowTypes)
{
  requireRowMask(rowTypes);
  if (alignment > 9)
    throw QvError(eInvalidInput);
  requireWriteAccess();
  forRows(tableStyleImpl(), rowTypes, [&](QvTableRowStyle& row) { row.alignment = alignment; });
}

QvCmColor QvDbTableStyle::rowTypeContentColor(std::uint32_t rowType) const
{
  requireReadAccess();
  const int index = tableRowStyleIndex(rowType);
  return index < 0 ? QvCmColor() : tableStyleImpl()->rowStyles[std::size_t(index)].contentColor;
}

void QvDbTableStyle::putRowTypeContentColor(const QvCmColor& color, std::uint32_t rowTypes)
{
  requireRowMask(rowTypes);
  requireWriteAccess();
  forRows(tableStyleImpl(), rowTypes, [&](QvTableRowStyle& row) { row.contentColor = color; });
}

QvCmColor QvDbTableStyle::rowTypeFillColor(std::uint32_t rowType) const
{
  requireReadAccess();
  const int index = tableRowStyleIndex(rowType);
  return index < 0 ? QvCmColor() : tableStyleImpl()->rowStyles[std::size_t(index)].backgroundColor;
}

void QvDbTableStyle::putRowTypeFillColor(const QvCmColor& color, std::uint32_t rowTypes)
{
  requireRowMask(rowTypes);
  requireWriteAccess();
  forRows(tableStyleImpl(), rowTypes, [&](QvTableRowStyle& row) { row.backgroundColor = color; });
}

bool QvDbTableStyle::rowTypeFillNone(std::uint32_t rowType) const
{
  requireReadAccess();
  const int index = tableRowStyleIndex(rowType);
  return index >= 0 && !tableStyleImpl()->rowStyles[std::size_t(index)].isBackgroundOn;
}

void QvDbTableStyle::putRowTypeFillNone(bool none, std::uint32_t rowTypes)
{
  requireRowMask(rowTypes);
  requireWriteAccess();
  forRows(tableStyleImpl(), rowTypes, [&](QvTableRowStyle& row) { row.isBackgroundOn = !none; });
}

std::int32_t QvDbTableStyle::gridLineweight(std::uint32_t gridLine, std::uint32_t rowType) const
{
  requireReadAccess();
  const int row = tableRowStyleIndex(rowType);
  const int line = gridLineIndex(gridLine);
  if (row < 0 || line < 0)
    return -3;
  return tableStyleImpl()->rowStyles[std::size_t(row)].gridLines[std::size_t(line)].lineweight;
}

void QvDbTableStyle::putGridLineweight(std::int32_t lineweight, std::uint32_t gridLines, std::uint32_t rowTypes)
{
  requireRowMask(rowTypes);
  requireGridMask(gridLines);
  requireWriteAccess();
  forGridLines(tableStyleImpl(), gridLines, rowTypes, [&](QvTableGridStyle& grid) { grid.lineweight = lineweight; });
}

QvCmColor QvDbTableStyle::gridColor(std::uint32_t gridLine, std::uint32_t rowType) const
{
  requireReadAccess();
  const int row = tableRowStyleIndex(rowType);
  const int line = gridLineIndex(gridLine);
  if (row < 0 || line < 0)
    return QvCmColor();
  return tableStyleImpl()->rowStyles[std::size_t(row)].gridLines[std::size_t(line)].color;
}

void QvDbTableStyle::putGridColor(const QvCmColor& color, std::uint32_t gridLines, std::uint32_t rowTypes)
{
  requireRowMask(rowTypes);
  requireGridMask(gridLines);
  requireWriteAccess();
  forGridLines(tableStyleImpl(), gridLines, rowTypes, [&](QvTableGridStyle& grid) { grid.color = color; });
}

std::int32_t QvDbTableStyle::gridVisibility(std::uint32_t gridLine, std::uint32_t rowType) const
{
  requireReadAccess();
  const int row = tableRowStyleIndex(rowType);
  const int line = gridLineIndex(gridLine);
  if (row < 0 || line < 0)
    return 0;
  return tableStyleImpl()->rowStyles[std::size_t(row)].gridLines[std::size_t(line)].visibility;
}

void QvDbTableStyle::putGridVisibility(std::int32_t visibility, std::uint32_t gridLines, std::uint32_t rowTypes)
{
  requireRowMask(rowTypes);
  requireGridMask(gridLines);
  requireWriteAccess();
  forGridLines(tableStyleImpl(), gridLines, rowTypes, [&](QvTableGridStyle& grid) { grid.visibility = visibility; });
}

void QvDbTableStyle::rowTypeDataType(std::int32_t& dataType, std::int32_t& unitType, std::uint32_t rowType) const
{
  requireReadAccess();
  const int index = tableRowStyleIndex(rowType);
  if (index < 0)
    throw QvError(eInvalidInput);
  const QvTableRowStyle& row = tableStyleImpl()->rowStyles[std::size_t(index)];
  dataType = row.dataType;
  unitType = row.unitType;
}

void QvDbTableStyle::putRowTypeDataType(std::int32_t dataType, std::int32_t unitType, std::uint32_t rowTypes)
{
  requireRowMask(rowTypes);
  requireWriteAccess();
  forRows(tableStyleImpl(), rowTypes, [&](QvTableRowStyle& row) {
    row.dataType = dataType;
    row.unitType = unitType;
  });
}

QvString QvDbTableStyle::rowTypeFormat(std::uint32_t rowType) const
{
  requireReadAccess();
  const int index = tableRowStyleIndex(rowType);
  if (index < 0)
    throw QvError(eInvalidInput);
  return tableStyleImpl()->rowStyles[std::size_t(index)].format;
}

void QvDbTableStyle::putRowTypeFormat(const QvString& format, std::uint32_t rowTypes)
{
  requireRowMask(rowTypes);
  requireWriteAccess();
  forRows(tableStyleImpl(), rowTypes, [&](QvTableRowStyle& row) { row.format = format; });
}

QvDbObjectId QvDbTableStyle::postToDatabase(QvDbDatabase* database, const QvString& name)
{
  if (name.isEmpty() || !database)
    throw QvError(eInvalidInput);
  if (!objectImpl()->objectId().isNullId())
    return objectImpl()->objectId();
  const QvSmartPtr<QvDbObject> owner = database->tableStyleDictionaryId(true).openObjectOrThrow(kForWrite);
  const QvSmartPtr<QvDbDictionary> dictionary = QvDbDictionary::cast(owner.get());
  if (!dictionary)
    throw QvError_NotThatKindOfClass(owner->classOf(), QvDbDictionary::classDescriptor());
  return dictionary->putEntry(name, this);
}

void QvDbTableStyle::setDatabaseDefaults(QvDbDatabase* database)
{
  QvDbDatabase* drawing = database ? database : objectImpl()->database();
  if (!drawing)
    throw QvError(eNoDatabase);
  requireWriteAccess();
  const bool metric = drawing->currentMEASUREMENT() != 0;
  QvDbTableStyleImpl* d = tableStyleImpl();
  d->flowDirection = 0;
  d->isTitleSuppressed = false;
  d->isHeaderSuppressed = false;
  d->bitFlags = 0;
  d->horzCellMargin = metric ? 1.5 : 0.06;
  d->vertCellMargin = d->horzCellMargin;
  for (QvTableRowStyle& row : d->rowStyles) {
    row.textStyleId = drawing->databaseImpl()->standardTextStyleId;
    row.textHeight = metric ? 4.5 : 0.18;
    row.alignment = 5;
    row.contentColor = QvCmColor(kColorByBlock);
    row.backgroundColor = QvCmColor(kColorForeground);
    row.isBackgroundOn = false;
    row.gridLines.fill(QvTableGridStyle());
  }
  d->rowStyles[kTitleIndex].textHeight = metric ? 6.0 : 0.25;
  d->rowStyles[kDataIndex].alignment = 2;
}

// ---- Filing ----

int QvDbTableStyle::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbObject::readDwgData(filer))
    return result;
  QvDbTableStyleImpl* d = tableStyleImpl();
  readDwgFields<TableStyleFields>(filer, *d);
  for (QvTableRowStyle& row : d->rowStyles) {
    row.textStyleId = filer->readSoftPointerId();
    row.textHeight = filer->readDouble();
    row.alignment = filer->readInt16();
    row.contentColor.readDwgFullColor(filer);
    row.backgroundColor.readDwgFullColor(filer);
    row.isBackgroundOn = filer->readBool();
    for (QvTableGridStyle& grid : row.gridLines) {
      grid.lineweight = filer->readInt16();
      grid.visibility = filer->readBool() ? 0 : 1;
      grid.color.readDwgFullColor(filer);
    }
    if (filer->dwgVersion() > kDwgR2004) {
      row.dataType = filer->readInt32();
      row.unitType = filer->readInt32();
      row.format = filer->readString();
    }
  }
  return eOk;
}

void QvDbTableStyle::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbObject::writeDwgData(filer);
  const QvDbTableStyleImpl* d = tableStyleImpl();
  writeDwgFields<TableStyleFields>(filer, *d);
  for (const QvTableRowStyle& row : d->rowStyles) {
    filer->writeHardPointerId(row.textStyleId);
    filer->writeDouble(row.textHeight);
    filer->writeInt16(std::int16_t(row.alignment));
    row.contentColor.writeDwgFullColor(filer);
    row.backgroundColor.writeDwgFullColor(filer);
    filer->writeBool(row.isBackgroundOn);
    for (const QvTableGridStyle& grid : row.gridLines) {
      filer->writeInt16(std::int16_t(grid.lineweight));
      filer->writeBool(grid.visibility == 0);
      grid.color.writeDwgFullColor(filer);
    }
    if (filer->dwgVersion() > kDwgR2004) {
      filer->writeInt32(row.dataType);
      filer->writeInt32(row.unitType);
      filer->writeString(row.format);
    }
  }
}

int QvDbTableStyle::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbObject::readDxfData(filer))
    return result;
  if (!filer->atSubclass(kTableStyleMarker))
    return eOk;
  QvDbTableStyleImpl* d = tableStyleImpl();
  QvDbDatabase* database = d->database() ? d->database() : filer->database();
  // Groups of row styles past the third go into this one, which nothing keeps.
  QvTableRowStyle surplus;
  QvTableRowStyle* row = &d->rowStyles[kDataIndex];
  std::size_t opened = 0;
  while (!filer->atFieldsEnd()) {
    const int code = filer->nextCode();
    if (readDxfFields<TableStyleFields>(filer, code, kDxfCurrent, *d))
      continue;
    if (code == 7) {
      row = opened < d->rowStyles.size() ? &d->rowStyles[opened] : &surplus;
      ++opened;
      row->textStyleId = textStyleIdByName(filer->readString(), database);
    }
    else if (code == 1)
      row->format = filer->readString();
    else if (code == 62 || code == 63 || (code >= 64 && code <= 69)) {
      filer->pushBackItem();
      QvCmColor& color = code == 62   ? row->contentColor
                         : code == 63 ? row->backgroundColor
                                      : row->gridLines[std::size_t(code - 64)].color;
      color.readDxfColor(filer, code - 62);
    }
    else if (code == 90)
      row->dataType = filer->readInt32();
    else if (code == 91)
      row->unitType = filer->readInt32();
    else if (code == 140)
      row->textHeight = filer->readDouble();
    else if (code == 170)
      row->alignment = filer->readInt16();
    else if (code >= 274 && code <= 279)
      row->gridLines[std::size_t(code - 274)].lineweight = filer->readInt16();
    else if (code == 283)
      row->isBackgroundOn = filer->readInt8() != 0;
    else if (code >= 284 && code <= 289)
      row->gridLines[std::size_t(code - 284)].visibility = filer->readInt8() == 0 ? 1 : 0;
  }
  takeBackAfterDxfLoad(filer, d->objectId(), &QvDbTableStyleImpl::takeBackNewerData);
  return eOk;
}

void QvDbTableStyle::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbObject::writeDxfData(filer);
  const QvDbTableStyleImpl* d = tableStyleImpl();
  writeDxfSection<TableStyleFields>(filer, kTableStyleMarker, *d);
  for (const QvTableRowStyle& row : d->rowStyles) {
    filer->writeString(7, textStyleNameOf(row.textStyleId));
    filer->writeDouble(140, row.textHeight);
    filer->writeInt16(170, std::int16_t(row.alignment));
    row.contentColor.writeDxfColor(filer, 0);
    row.backgroundColor.writeDxfColor(filer, 1);
    filer->writeInt8(283, row.isBackgroundOn ? 1 : 0);
    if (filer->dwgVersion() > kDwgR2004) {
      filer->writeInt32(90, row.dataType);
      filer->writeInt32(91, row.unitType);
      filer->writeString(1, row.format);
    }
    for (std::size_t k = 0; k < row.gridLines.size(); ++k) {
      const QvTableGridStyle& grid = row.gridLines[k];
      filer->writeInt16(274 + int(k), std::int16_t(grid.lineweight));
      filer->writeInt8(284 + int(k), grid.visibility == 0 ? 1 : 0);
      grid.color.writeDxfColor(filer, 2 + int(k));
    }
  }
}

// ---- Round trip and audit ----

void QvDbTableStyleImpl::readRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbObjectImpl::readRoundTripData(object, mode, version);
  if (version <= kDwgR2004)
    takeBackNewerData(object);
}

void QvDbTableStyleImpl::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  if (!keptThroughRoundTrip(database(), mode, version)) {
    const QvSmartPtr<QvDbDictionary> owner(ownerId().openObjectOrThrow(kForWrite).get());
    owner->dropEntryById(objectId());
    return;
  }
  QvDbObjectImpl::writeRoundTripData(object, mode, version);
  if (version > kDwgR2004)
    return;
  QvResBufChainBuilder chain;
  chain.append(newResBufString(102, kPre2007RoundTripGroup));
  for (std::size_t i = 0; i < rowStyles.size(); ++i) {
    const QvTableRowStyle& row = rowStyles[i];
    chain.append(newResBufInt32(90 + 2 * int(i), row.dataType));
    chain.append(newResBufInt32(91 + 2 * int(i), row.unitType));
    chain.append(newResBufString(1 + int(i), row.format));
  }
  object->extensionXrecord(kRoundTripRecord, 1)->setDataChain(chain.head().get());
}

void QvDbTableStyleImpl::takeBackNewerData(QvDbObject* object)
{
  QvDbTableStyleImpl* d = static_cast<QvDbTableStyleImpl*>(object->objectImpl());
  QvRoundTripXrecord xrecord(object);
  const std::size_t group = xrecord.findGroup(kPre2007RoundTripGroup);
  const std::size_t end = xrecord.items().size();
  if (group == end)
    return;
  std::size_t after = group + 1;
  for (; after < end && xrecord.at(after).restype() != 102; ++after) {
    const QvResBuf& item = xrecord.at(after);
    const int code = item.restype();
    if (code >= 1 && code <= 3)
      d->rowStyles[std::size_t(code - 1)].format = item.getString();
    else if (code >= 90 && code <= 95) {
      QvTableRowStyle& row = d->rowStyles[std::size_t((code - 90) / 2)];
      ((code - 90) % 2 == 0 ? row.dataType : row.unitType) = item.getInt32();
    }
  }
  xrecord.cut(group, after);
  xrecord.store();
}

void QvDbTableStyleImpl::audit(QvDbAuditInfo* info)
{
  QvDbObjectImpl::audit(info);
  QvDbDatabase* owner = database();
  if (!owner)
    throw QvError(eNoDatabase);
  const QvSmartPtr<QvDbObject> self = objectId().fetchObject(kForRead, true);
  const bool fix = info->repairsErrors();
  int errors = 0;
  for (QvTableRowStyle& row : rowStyles) {
    const QvSmartPtr<QvDbTextStyleTableRecord> record(kQvNoCheck, row.textStyleId.fetchObject(kForRead).get());
    if (record)
      continue;
    ++errors;
    info->printError(self.get(), QvString::format(u"Text Style (%ls)", auditIdText(row.textStyleId).text()),
                     u"Invalid", u"Set to Default");
    if (fix)
      row.textStyleId = owner->databaseImpl()->standardTextStyleId;
  }
  if (errors == 0)
    return;
  info->addErrorsFound(errors);
  if (fix)
    info->addErrorsFixed(errors);
}
