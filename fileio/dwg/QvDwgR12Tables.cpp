#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/core/QvDbHostWarnings.h"
#include "database/core/QvDbPropertyUtils.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/host/QvDwgVersion.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbDimStyleTableRecord.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbLinetypeTable.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "database/tables/QvDbUCSTable.h"
#include "database/tables/QvDbVXTable.h"
#include "database/tables/QvDbViewTableRecord.h"
#include "database/tables/QvDbViewportTable.h"
#include "database/tables/QvDbViewportTableRecord.h"
#include "entities/QvDbBlockBegin.h"
#include "entities/QvDbBlockEnd.h"
#include "entities/QvDimArrowheads.h"
#include "fileio/dwg/QvDwgR12Loader.h"
#include "runtime/QvDbSystemServices.h"
#include "runtime/QvFlatMemStream.h"
#include "runtime/QvRuntime.h"

#include <cmath>
#include <cstdlib>

// The ten tables of fixed-size records of a drawing of R12 and older: each record made
// as an object of its table's record class, named, flagged, filled from its body and
// entered in the loader's directory, so that entities and header values name it by its
// place; then the completion after the tables and the purge after the entities.

namespace {

constexpr int kMaxDashes = 12;
constexpr std::uint8_t kAnonymousBlock = 0x1;
constexpr std::uint8_t kShapeFile = 0x1;
constexpr int kDuplicateNameMessage = 295;
constexpr int kRepairedMessage = 209;
constexpr std::uint8_t kViewModeInverted = 0x10;
constexpr std::int16_t kLastRenderMode = 6;
constexpr std::int16_t kDefaultLayerColor = 7;
constexpr int kMessageNotColorIndex = 215;
constexpr int kMessageSetToColor = 197;

// The record classes, the database's tables and the DXF names by the loader's index.
struct TableKind
{
  const char16_t* recordClass;
  QvDbObjectId QvDbDatabaseImpl::*table;
  const char16_t* description;
};
constexpr TableKind kTableKinds[kR12TableCount] = {
    {u"AcDbSymbolTableRecord", nullptr, u""},
    {u"AcDbBlockTableRecord", &QvDbDatabaseImpl::blockTableId, u"BLOCK"},
    {u"AcDbLinetypeTableRecord", &QvDbDatabaseImpl::linetypeTableId, u"LTYPE"},
    {u"AcDbLayerTableRecord", &QvDbDatabaseImpl::layerTableId, u"LAYER"},
    {u"AcDbTextStyleTableRecord", &QvDbDatabaseImpl::textStyleTableId, u"STYLE"},
    {u"AcDbViewTableRecord", &QvDbDatabaseImpl::viewTableId, u"VIEW"},
    {u"AcDbUCSTableRecord", &QvDbDatabaseImpl::ucsTableId, u"UCS"},
    {u"AcDbViewportTableRecord", &QvDbDatabaseImpl::viewportTableId, u"VPORT"},
    {u"AcDbRegAppTableRecord", &QvDbDatabaseImpl::regAppTableId, u"APPID"},
    {u"AcDbDimStyleTableRecord", &QvDbDatabaseImpl::dimStyleTableId, u"DIMSTYLE"},
    {u"AcDbVXTableRecord", &QvDbDatabaseImpl::vxTableId, u"VX"},
};

QvSmartPtr<QvDbSymbolTable> openTable(QvDbDatabase* drawing, int table, int mode)
{
  QvSmartPtr<QvDbSymbolTable> records(
      QvDbSymbolTable::cast((drawing->databaseImpl()->*kTableKinds[table].table).openObjectOrThrow(mode).get()));
  if (!records)
    throw QvError(eNotThatKindOfClass);
  return records;
}

QvGeVector2d vectorOf(const QvGePoint2d& point)
{
  return QvGeVector2d(point.x, point.y);
}

}

const char16_t* QvDwgR12FileLoader::recordClassName(int table)
{
  return kTableKinds[table >= 0 && table < kR12TableCount ? table : 0].recordClass;
}

const char16_t* QvDwgR12FileLoader::tableName(int table)
{
  return kTableKinds[table >= 0 && table < kR12TableCount ? table : 0].description;
}

QvDbObjectId QvDwgR12FileLoader::tableRecordId(int table, std::int32_t index)
{
  const TableEntry& entry = tables[table];
  if (std::uint32_t(index) < entry.ids.size())
    return recordIdAt(table, std::uint32_t(index), true);
  if (entry.recordCount > 0 && !entry.ids.empty())
    throw QvError(eInvalidIndex);
  // The stored index of the table's own records: the linetype table's 0 is Continuous,
  // its 32766 and 32767 ByBlock and ByLayer.
  return tableRecordIdAt(openTable(database(), table, kForRead).get(), index, QvDbObjectId());
}

QvDbObjectId QvDwgR12FileLoader::generatedRecordId(int table, const QvString& name)
{
  const QvSmartPtr<QvDbSymbolTable> records = openTable(database(), table, kForWrite);
  const QvDbObjectId existing = records->getAt(name);
  if (!existing.isNullId())
    return existing;
  const QvSmartPtr<QvDbSymbolTableRecord> record =
      QvDbSymbolTableRecord::cast(newObjectOf(kTableKinds[table].recordClass).get());
  if (!record)
    throw QvError(eNotThatKindOfClass);
  record->setName(name);
  if (const QvSmartPtr<QvDbLayerTableRecord> layer = QvDbLayerTableRecord::cast(record.get()))
    layer->setLinetypeObjectId(database()->databaseImpl()->linetypeContinuousId);
  const QvDbObjectId id = records->add(record.get());
  if (const QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::cast(record.get())) {
    block->blockBeginEntity(kForRead);
    block->blockEndEntity(kForRead);
  }
  return id;
}

void QvDwgR12FileLoader::readTable(int table)
{
  const TableEntry& entry = tables[table];
  if (entry.recordCount <= 0)
    return;
  const std::uint32_t headerSize = 1 + 32 + (m_version > kDwgVersionAC1006 ? 2 : 0);
  if (entry.recordSize < std::int16_t(headerSize) || entry.offset < 0 ||
      std::uint64_t(entry.offset) + std::uint64_t(entry.recordSize) * std::uint32_t(entry.recordCount) > m_fileSize)
    throw QvError(eInvalidInput);
  const QvSmartPtr<QvDbSymbolTable> records = openTable(database(), table, kForWrite);
  std::vector<std::uint8_t> bytes(std::size_t(entry.recordSize));
  for (std::int32_t i = 0; i < entry.recordCount; ++i) {
    seekTo(std::uint32_t(entry.offset) + std::uint32_t(i) * std::uint32_t(entry.recordSize), u"TableRecord");
    stream()->readBlock(bytes.data(), std::uint32_t(bytes.size()));
    const QvSmartPtr<QvStreamBuf> record = QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size()));
    QvStaticRxObject<QvR12DwgFiler> in;
    in.open(record.get(), this);
    readTableRecord(table, in, records.get(), i);
  }
}

void QvDwgR12FileLoader::readTableRecord(int table, QvR12DwgFiler& in, QvDbSymbolTable* records, std::int32_t index)
{
  QvSmartPtr<QvDbSymbolTableRecord> record = QvDbSymbolTableRecord::cast(newObjectOf(kTableKinds[table].recordClass).get());
  if (!record)
    throw QvError(eNotThatKindOfClass);
  std::uint8_t flags = in.readUInt8() & ~0x20;
  QvString name = textOf(in.readFixedName(32));
  QvDbObjectId xrefBlock;
  if (m_version > kDwgVersionAC1006) {
    const std::int16_t dependency = in.readInt16();
    if (dependency >= 0 && name.findCharAfter(u'|', 1) > 0 && std::uint32_t(dependency) < tables[kR12BlockTable].ids.size())
      xrefBlock = recordIdAt(kR12BlockTable, std::uint32_t(dependency), true);
  }
  record->recordImpl()->flags = flags;
  fixRecordName(table, record.get(), name, index);
  // A record of a name the table holds already (layer "0" of the new drawing, a second
  // "*ACTIVE" viewport) is read into that one.
  QvDbObjectId id;
  if (table != kR12BlockTable) {
    const QvDbObjectId existing = records->getAt(name);
    if (!existing.isNullId()) {
      record = QvSmartPtr<QvDbSymbolTableRecord>(existing.openObjectOrThrow(kForWrite));
      record->recordImpl()->flags = flags;
      id = existing;
    }
  }
  if (id.isNullId()) {
    if (table == kR12BlockTable)
      static_cast<QvDbBlockTableRecord*>(record.get())->blockImpl()->setNameFromFile(name, m_version);
    else
      record->setName(name);
    if (table == kR12VxTable) {
      // VX records go without a name of their own, as files give them.
      id = database()->addObject(record.get(), records->objectImpl()->objectId());
      records->tableImpl()->appendRecord(id);
    }
    else {
      id = records->add(record.get());
    }
  }
  if (!xrefBlock.isNullId())
    record->setXrefBlockId(xrefBlock);
  // The record keeps its place in the directory even when its body cannot be read.
  TableEntry& entry = tables[table];
  entry.names.push_back(name);
  entry.ids.push_back(id);
  entry.used.push_back(0);
  readTableBody(table, in, record.get());
}

void QvDwgR12FileLoader::fixRecordName(int table, QvDbSymbolTableRecord* record, QvString& name, std::int32_t index)
{
  if (table == kR12VxTable)
    return;
  if (table == kR12BlockTable) {
    if (name.isEmpty()) {
      name = QvString::format(u"*U%d", index);
      record->recordImpl()->flags |= kAnonymousBlock;
    }
    else if (name.text()[0] != u'*') {
      resolveDuplicateName(table, record, name, index);
    }
    else if (name.length() == 2) {
      // Older releases leave anonymous blocks unnumbered.
      name += QvString::format(u"%d", index);
    }
    return;
  }
  if (name.isEmpty())
    name = QvString::format(u"$TEMP_REC%d", index);
  else if (table != kR12ViewportTable)
    resolveDuplicateName(table, record, name, index);
}

// One of two records of the same name takes the name with "_" and the record's position
// appended until it is free: the droppable one when there is one, else the new one, and
// the repair is reported.
void QvDwgR12FileLoader::resolveDuplicateName(int table, QvDbSymbolTableRecord* record, QvString& name,
                                              std::int32_t index)
{
  TableEntry& entry = tables[table];
  auto sameName = [&](const QvString& candidate) {
    for (std::size_t i = 0; i < entry.names.size(); ++i)
      if (entry.names[i].compareNoCase(candidate) == 0)
        return std::ptrdiff_t(i);
    return std::ptrdiff_t(-1);
  };
  const std::ptrdiff_t existing = sameName(name);
  if (existing < 0)
    return;
  QvString candidate = name;
  do
    candidate += QvString::format(u"_%d", index);
  while (sameName(candidate) >= 0);
  const QvSmartPtr<QvDbSymbolTableRecord> other(entry.ids[std::size_t(existing)].openObjectOrThrow(kForWrite));
  const bool otherDroppable = other->recordImpl()->flags & kDroppableRecord;
  const QvString read = name;
  if (otherDroppable) {
    other->setName(candidate);
    entry.names[std::size_t(existing)] = candidate;
  }
  else {
    name = candidate;
  }
  if (otherDroppable || (record->recordImpl()->flags & kDroppableRecord))
    return;
  const QvDbSystemServices* system = databaseSystemServices();
  const QvString message =
      system ? system->messageText(kDuplicateNameMessage, read.text()) : QvString(u"Duplicate record name");
  const QvString repaired = system ? system->messageText(kRepairedMessage) : QvString(u"Repaired");
  reportRecordRepair(table, read, message, u"Invalid", repaired);
}

// A repair of a record as read, to the audit when there is one, else to the host.
void QvDwgR12FileLoader::reportRecordRepair(int table, const QvString& name, const QvString& value,
                                            const QvString& validation, const QvString& repair)
{
  const QvString description = QvString(tableName(table)) + u" " + name;
  if (QvDbAuditInfo* audit = auditInfo()) {
    audit->addErrorsFound(1);
    audit->addErrorsFixed(1);
    audit->printError(description, value, validation, repair);
  }
  else {
    warnHost(database(), description + u": " + value + u" - " + repair);
  }
}

void QvDwgR12FileLoader::readTableBody(int table, QvR12DwgFiler& in, QvDbSymbolTableRecord* object)
{
  const std::uint8_t flags = object->recordImpl()->flags;
  switch (table) {
  case kR12BlockTable:
    blockOffsets.push_back(std::uint32_t(in.readInt32()) & 0x3FFFFFF);
    break;
  case kR12LinetypeTable: {
    QvDbLinetypeTableRecord* linetype = static_cast<QvDbLinetypeTableRecord*>(object);
    linetype->setDescriptionText(textOf(in.readFixedName(48)));
    linetype->setAlignment(in.readUInt8());
    const int dashes = std::min<int>(in.readUInt8(), kMaxDashes);
    linetype->setNumDashes(dashes);
    linetype->setPatternLength(in.readDouble());
    for (int dash = 0; dash < dashes; ++dash)
      linetype->setDashLengthAt(dash, in.readDouble());
    break;
  }
  case kR12LayerTable: {
    QvDbLayerTableRecord* layer = static_cast<QvDbLayerTableRecord*>(object);
    const std::int16_t value = in.readInt16();
    std::int16_t color = std::int16_t(std::abs(value));
    if (flags & kDroppableRecord) {
      color = kDefaultLayerColor;
    }
    else if (color < 1 || color > 255) {
      const QvDbDatabase* drawing = database();
      reportRecordRepair(table, layer->getName(), auditMessage(drawing, kMessageColorIndex, int(color)),
                         auditMessage(drawing, kMessageNotColorIndex),
                         auditMessage(drawing, kMessageSetToColor, int(kDefaultLayerColor)));
      color = kDefaultLayerColor;
    }
    QvCmColor layerColor;
    layerColor.setColorIndex(color);
    layer->setColor(layerColor);
    layer->setIsOff(value < 0);
    const std::int16_t linetype = in.readInt16();
    const bool dependentName = layer->getName().findCharAfter(u'|', 1) > 0;
    const QvDbDatabaseImpl* data = database()->databaseImpl();
    const bool usable = linetype >= 0 && !(dependentName && !data->header().VISRETAIN);
    if (usable && linetype == kByBlockLinetype)
      layer->setLinetypeObjectId(data->linetypeByBlockId);
    else if (usable && linetype == kByLayerLinetype)
      layer->setLinetypeObjectId(data->linetypeByLayerId);
    else if (usable && std::uint32_t(linetype) < tables[kR12LinetypeTable].ids.size())
      layer->setLinetypeObjectId(recordIdAt(kR12LinetypeTable, std::uint32_t(linetype), true));
    // A layer always names a linetype: Continuous when the file gives none it can use.
    if (layer->linetypeObjectId().isNullId())
      layer->setLinetypeObjectId(data->linetypeContinuousId);
    break;
  }
  case kR12StyleTable: {
    QvDbTextStyleTableRecord* style = static_cast<QvDbTextStyleTableRecord*>(object);
    style->setTextSize(in.readDouble());
    style->setXScale(in.readDouble());
    style->setObliquingAngle(in.readDouble());
    const std::uint8_t generation = in.readUInt8();
    style->setBackwards(generation & 0x2);
    style->setUpsideDown(generation & 0x4);
    style->setPriorSize(in.readDouble());
    style->setIsShapeFile(flags & kShapeFile);
    style->assignFontFile(textOf(in.readFixedName(64)));
    if (!(flags & kShapeFile))
      style->styleImpl()->bigFontFileName = textOf(in.readFixedName(64));
    break;
  }
  case kR12ViewTable: {
    QvDbViewTableRecord* record = static_cast<QvDbViewTableRecord*>(object);
    record->setViewHeight(in.readDouble());
    record->setViewCenter(in.readPoint2d());
    record->setViewWidth(in.readDouble());
    record->setViewDirectionVector(in.readVector3d());
    if (m_version >= kDwgVersionAC1005) {
      record->viewImpl()->viewModeFlags = std::uint8_t(in.readInt16() ^ kViewModeInverted);
      record->setViewTarget(in.readPoint3d());
      record->setCameraLens(in.readDouble());
      record->setTwistAngle(in.readDouble());
      record->setFrontClipOffset(in.readDouble());
      record->setBackClipOffset(in.readDouble());
      const std::int16_t render = in.readInt16();
      record->viewImpl()->renderMode = std::uint8_t(render > kLastRenderMode || render < 0 ? 0 : render);
    }
    break;
  }
  case kR12UcsTable: {
    QvDbUCSTableRecord* ucs = static_cast<QvDbUCSTableRecord*>(object);
    ucs->setOrigin(in.readPoint3d());
    ucs->setXAxis(in.readVector3d());
    ucs->setYAxis(in.readVector3d());
    break;
  }
  case kR12ViewportTable: {
    QvDbViewportTableRecord* record = static_cast<QvDbViewportTableRecord*>(object);
    record->setScreenLowerLeft(in.readPoint2d());
    record->setScreenUpperRight(in.readPoint2d());
    record->setViewTarget(in.readPoint3d());
    record->setViewDirectionVector(in.readVector3d());
    record->setTwistAngle(in.readDouble());
    const double height = in.readDouble();
    record->setViewHeight(height);
    record->setViewCenter(in.readPoint2d());
    const double aspect = in.readDouble();
    record->setViewWidth(std::fabs(aspect) > 1e-10 ? height / aspect : height);
    record->setCameraLens(in.readDouble());
    record->setFrontClipOffset(in.readDouble());
    record->setBackClipOffset(in.readDouble());
    record->viewImpl()->viewModeFlags = std::uint8_t(in.readInt16() ^ kViewModeInverted);
    record->setCircleSides(in.readInt16());
    record->setFastZoom(in.readInt16() != 0);
    const std::int16_t icon = in.readInt16();
    record->setUcsIconVisible(icon & 0x1);
    record->setUcsIconAtOrigin(icon & 0x2);
    record->setSnapActive(in.readInt16() != 0);
    record->setGridShown(in.readInt16() != 0);
    record->setIsometricSnap(in.readInt16() != 0);
    record->setSnapIsoPair(in.readInt16());
    record->setSnapRotation(in.readDouble());
    record->setSnapBasePoint(in.readPoint2d());
    record->setSnapSpacing(vectorOf(in.readPoint2d()));
    record->setGridSpacing(vectorOf(in.readPoint2d()));
    record->checkCornersFromFile(&in);
    break;
  }
  case kR12AppIdTable:
    object->recordImpl()->flags &= ~(0x10 | 0x20);
    break;
  case kR12DimStyleTable: {
    QvDbDimStyleTableRecord* style = static_cast<QvDbDimStyleTableRecord*>(object);
    QvDimensionInfo values = style->dimensionVariables();
    values.DIMTXSTY = symbolTableRecordId(database()->databaseImpl()->textStyleTableId, kStandardName);
    for (double* field : {&values.DIMSCALE, &values.DIMASZ, &values.DIMEXO, &values.DIMDLI, &values.DIMEXE,
                          &values.DIMRND, &values.DIMDLE, &values.DIMTP, &values.DIMTM, &values.DIMTXT,
                          &values.DIMCEN, &values.DIMTSZ, &values.DIMALTF, &values.DIMLFAC, &values.DIMTVP})
      *field = in.readDouble();
    for (bool* field : {&values.DIMTOL, &values.DIMLIM, &values.DIMTIH, &values.DIMTOH, &values.DIMSE1,
                        &values.DIMSE2})
      *field = in.readUInt8() != 0;
    values.DIMTAD = in.readUInt8();
    values.DIMZIN = in.readUInt8();
    values.DIMALT = in.readUInt8() != 0;
    values.DIMALTD = in.readUInt8();
    for (bool* field : {&values.DIMTOFL, &values.DIMSAH, &values.DIMTIX, &values.DIMSOXD})
      *field = in.readUInt8() != 0;
    values.DIMPOST = textOf(in.readFixedName(16));
    values.DIMAPOST = textOf(in.readFixedName(16));
    for (QvDbObjectId* field : {&values.DIMBLK, &values.DIMBLK1, &values.DIMBLK2}) {
      const QvString arrowhead = textOf(in.readFixedName(33));
      *field = arrowhead.isEmpty() ? QvDbObjectId() : getArrowheadBlockId(database(), arrowhead);
    }
    for (QvCmColor* field : {&values.DIMCLRD, &values.DIMCLRE, &values.DIMCLRT})
      field->setColorIndex(in.readInt16());
    values.DIMTFAC = in.readDouble();
    values.DIMGAP = in.readDouble();
    style->setDimensionVariables(values);
    break;
  }
  case kR12VxTable: {
    std::int64_t offset = in.readInt32();
    const std::int16_t number = in.readInt16();
    if (offset < -1)
      offset = std::int64_t(std::uint32_t(offset) & 0x7FFFFFFF) + extrasStart;
    object->setName(offset != -1 && number != 0 ? QvString::format(u"%d", number) : QvString());
    viewportRecords.push_back({object->objectImpl()->objectId(), offset});
    break;
  }
  }
}

// ---- Completion ----

void QvDwgR12FileLoader::completeTables()
{
  QvDbDatabase* drawing = database();
  QvDbDatabaseImpl* data = drawing->databaseImpl();
  addR12StandardRecords(drawing);
  drawing->updateCLAYER(symbolTableRecordId(data->layerTableId, kLayerZeroName));
  addActiveViewportFromHeader(drawing, view);
  {
    const QvSmartPtr<QvDbViewportTableRecord> active(
        QvSmartPtr<QvDbViewportTable>(data->viewportTableId.openObjectOrThrow(kForRead))
            ->findActiveRecordId()
            .openObjectOrThrow(kForWrite));
    if (tables[kR12ViewportTable].ids.empty() && m_version > kDwgVersionAC1004) {
      active->setViewTarget(viewTarget);
      active->setCameraLens(lensLength);
      active->setTwistAngle(viewTwist);
      active->setFrontClipOffset(frontClip);
      active->setBackClipOffset(backClip);
      active->setUcsIconVisible(ucsIcon & 0x1);
      active->setUcsIconAtOrigin(ucsIcon & 0x2);
    }
  }
  QvDbObjectId arrowheadIds[3];
  for (int i = 0; i < 3; ++i)
    if (!arrowheads[i].empty())
      arrowheadIds[i] = getArrowheadBlockId(drawing, textOf(arrowheads[i]));
  data->DIMBLK = arrowheadIds[0];
  data->DIMBLK1 = arrowheadIds[1];
  data->DIMBLK2 = arrowheadIds[2];

  // The header's records by index; an index outside the records leaves the variable.
  auto resolve = [&](int table, std::int16_t index) {
    return index >= 0 && std::uint32_t(index) < tables[table].ids.size()
               ? recordIdAt(table, std::uint32_t(index), true)
               : QvDbObjectId();
  };
  QvDbHeaderVariables& h = data->header();
  if (const QvDbObjectId layer = resolve(kR12LayerTable, currentLayer); !layer.isNullId())
    h.CLAYER = layer;
  const bool byBlock = currentLinetype == kByBlockLinetype || (m_version <= kDwgVersionAC1006 && currentLinetype == 0xFF);
  const bool byLayer = currentLinetype == kByLayerLinetype || currentLinetype < 0 ||
                       (m_version <= kDwgVersionAC1006 && currentLinetype == 0x100);
  if (byBlock)
    h.CELTYPE = data->linetypeByBlockId;
  else if (!byLayer)
    if (const QvDbObjectId linetype = resolve(kR12LinetypeTable, currentLinetype); !linetype.isNullId())
      h.CELTYPE = linetype;
  if (const QvDbObjectId style = resolve(kR12StyleTable, currentStyle); !style.isNullId())
    h.TEXTSTYLE = style;
  if (const QvDbObjectId style = resolve(kR12DimStyleTable, currentDimStyle); !style.isNullId())
    h.DIMSTYLE = style;
  if (const QvDbObjectId ucs = resolve(kR12UcsTable, ucsName); !ucs.isNullId())
    h.UCSNAME = ucs;
  if (const QvDbObjectId ucs = resolve(kR12UcsTable, paperUcsName); !ucs.isNullId())
    h.PUCSNAME = ucs;
}

// Records the file marks to be dropped stay only when something used them. A record
// that depends on an external reference stays as well while something uses it, even
// with VISRETAIN off: dropping it would leave its users on a record that is gone.
void QvDwgR12FileLoader::purgeTableRecords(int table)
{
  const TableEntry& entry = tables[table];
  const bool visretain = database()->databaseImpl()->header().VISRETAIN;
  for (std::size_t i = 0; i < entry.ids.size(); ++i) {
    const QvSmartPtr<QvDbSymbolTableRecord> record(entry.ids[i].openObjectOrThrow(kForWrite, true));
    if (record->isErased())
      continue;
    std::uint8_t& flags = record->recordImpl()->flags;
    const bool used = entry.used[i] != 0;
    if ((flags & kDroppableRecord) && used)
      flags &= ~kDroppableRecord;
    if ((flags & kDroppableRecord) || (!visretain && (flags & kRecordXrefDependent) && !used))
      record->setErased(true);
  }
}

void QvDwgR12FileLoader::finishTables()
{
  for (int table = kR12BlockTable; table < kR12TableCount; ++table)
    purgeTableRecords(table);
}
