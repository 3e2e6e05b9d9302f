#include "entities/table/QvDbTableFiling.h"

#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbFiler.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "entities/QvDbLoadChecks.h"
#include "entities/table/QvDbTable.h"
#include "entities/text/QvDbMText.h"
#include "objects/styles/QvDbTableStyle.h"

using namespace qvtablekey;

namespace {

constexpr std::uint32_t kCellOwnBits = 6;
// The fewest bits of a block cell's attribute value in DWG.
constexpr std::uint32_t kAttributeBits = 4;
constexpr std::uint32_t kBorderBits = 18;
constexpr std::uint32_t kFileCellFlagsMask = 0x3FFFF;

bool isFormatKey(int key)
{
  return key >= kDataFormat && key < kDataFormat + 3;
}

// One value of the key's kind in DWG.
QvTableVariant readDwgValue(QvDbDwgFiler* filer, int key)
{
  if (isVisibilityKey(key))
    return QvTableVariant(filer->readInt16() == 0);
  switch (tableKeyKind(key)) {
  case QvTableVariant::kBool: return QvTableVariant(filer->readBool());
  case QvTableVariant::kInt16: return QvTableVariant(filer->readInt16());
  case QvTableVariant::kDouble: return QvTableVariant(filer->readDouble());
  case QvTableVariant::kColor: {
    QvCmColor color;
    color.readDwgFullColor(filer);
    return QvTableVariant(color);
  }
  case QvTableVariant::kObjectId: return QvTableVariant(filer->readSoftPointerId());
  default: {
    QvTableFormat format;
    format.dataType = filer->readInt32();
    format.unitType = filer->readInt32();
    format.format = filer->readString();
    return QvTableVariant(format);
  }
  }
}

void writeDwgValue(QvDbDwgFiler* filer, int key, const QvTableVariant& value)
{
  if (isVisibilityKey(key)) {
    filer->writeInt16(value.readBool() ? 0 : 1);
    return;
  }
  switch (tableKeyKind(key)) {
  case QvTableVariant::kBool: filer->writeBool(value.readBool()); break;
  case QvTableVariant::kInt16: filer->writeInt16(value.readInt16()); break;
  case QvTableVariant::kDouble: filer->writeDouble(value.readDouble()); break;
  case QvTableVariant::kColor: value.getColor().writeDwgFullColor(filer); break;
  case QvTableVariant::kObjectId: filer->writeHardPointerId(value.getObjectId()); break;
  default: {
    const QvTableFormat& format = value.getKind12Value();
    filer->writeInt32(format.dataType);
    filer->writeInt32(format.unitType);
    filer->writeString(format.format);
    break;
  }
  }
}

// Calls take with each edge key whose bit the exclusion leaves, edge by edge (top,
// right, bottom, left) and within one colour, lineweight, visibility.
template <class Take>
void forFiledEdgeKeys(const QvTableCell& cell, Take take)
{
  const std::uint32_t filed = cell.cellOverrideFlags & ~excludedEdgeOverrides(cell);
  for (QvTableCellEdge edge : kCellEdges)
    for (int property : {kCellEdgeColor, kCellEdgeLineweight, kCellEdgeVisible})
      if (const int key = cellEdgeKey(property, edge); filed & (1u << (key - kCellAlignment)))
        take(key);
}

// Rows of a grid line property (base 40, 70 or 100): a flag word and its 18 values.
void readDwgBorders(QvDbDwgFiler* filer, QvDbTableImpl& d, int base, std::uint32_t& flags)
{
  if (!filer->readBool())
    return;
  flags = std::uint32_t(filer->readInt32());
  for (std::uint32_t bit = 0; bit < kBorderBits; ++bit)
    if (flags & (1u << bit))
      d.setTableOverride(base + int(bit), readDwgValue(filer, base + int(bit)));
}

void writeDwgBorders(QvDbDwgFiler* filer, const QvDbTableImpl& d, int base, std::uint32_t flags)
{
  filer->writeBool(flags != 0);
  if (flags == 0)
    return;
  filer->writeInt32(std::int32_t(flags));
  for (std::uint32_t bit = 0; bit < kBorderBits; ++bit)
    if (flags & (1u << bit))
      writeDwgValue(filer, base + int(bit), overrideToWrite(d.tableOverrides, base + int(bit)));
}

}

int tableKeyKind(int key)
{
  if (key == kTitleSuppressed || key == kHeaderSuppressed || (key >= kFillNone && key < kFillNone + 3) ||
      key == kCellFillNone || isVisibilityKey(key))
    return QvTableVariant::kBool;
  if (key == kFlowDirection || (key >= kAlignment && key < kAlignment + 3) ||
      (key >= kGridLineweight && key < kGridLineweight + 18) || key == kCellAlignment ||
      (key >= kCellEdgeLineweight && key < kCellEdgeLineweight + 4))
    return QvTableVariant::kInt16;
  if (key == kHorzMargin || key == kVertMargin || (key >= kTextHeight && key < kTextHeight + 3) ||
      key == kCellTextHeight)
    return QvTableVariant::kDouble;
  if ((key >= kContentColor && key < kContentColor + 3) || (key >= kBackgroundColor && key < kBackgroundColor + 3) ||
      (key >= kGridColor && key < kGridColor + 18) || key == kCellBackgroundColor || key == kCellContentColor ||
      (key >= kCellEdgeColor && key < kCellEdgeColor + 4))
    return QvTableVariant::kColor;
  if ((key >= kTextStyle && key < kTextStyle + 3) || key == kCellTextStyle)
    return QvTableVariant::kObjectId;
  if (isFormatKey(key))
    return QvTableVariant::kFormat;
  return QvTableVariant::kNone;
}

bool isVisibilityKey(int key)
{
  return (key >= kGridVisible && key < kGridVisible + 18) || (key >= kCellEdgeVisible && key < kCellEdgeVisible + 4);
}

void checkedTableGrid(std::uint64_t rows, std::uint64_t columns, int code)
{
  if (rows > QvDbTable::kMaxCells || columns > QvDbTable::kMaxCells || rows * columns > QvDbTable::kMaxCells)
    throw QvError(code);
}

const QvTableVariant& overrideToWrite(const QvTableOverrides& overrides, int key)
{
  for (const QvTablePropertyOverride& entry : overrides) {
    if (entry.key != key)
      continue;
    if (entry.value.type() != tableKeyKind(key))
      break;
    return entry.value;
  }
  throw QvError_InvalidVariantType();
}

QvDbObjectId effectiveCellTextStyle(const QvDbTableImpl& d, std::uint32_t row, const QvTableCell& cell)
{
  QvTableVariant held;
  if (QvDbTableImpl::getOverride(cell.cellOverrides, kCellTextStyle, held) && held.type() == QvTableVariant::kObjectId)
    return held.getObjectId();
  const QvSmartPtr<QvDbTableStyle> style(kQvNoCheck, d.tableStyleId.fetchObject(kForRead).get());
  const auto suppressed = [&](int key, bool ofStyle) {
    return d.getTableOverride(key, held) && held.type() == QvTableVariant::kBool ? held.readBool() : ofStyle;
  };
  const bool noTitle = suppressed(kTitleSuppressed, style && style->titleSuppressed());
  const bool noHeader = suppressed(kHeaderSuppressed, style && style->headerSuppressed());
  // Index 0 title, 1 header, 2 data, as the table keys count them.
  int type = 2;
  if (!noTitle && row == 0)
    type = 0;
  else if (!noHeader && row == (noTitle ? 0u : 1u))
    type = 1;
  if (d.getTableOverride(kTextStyle + type, held) && held.type() == QvTableVariant::kObjectId)
    return held.getObjectId();
  constexpr std::uint32_t kRowTypes[] = {kTableTitleRow, kTableHeaderRow, kTableDataRow};
  const QvDbObjectId ofStyle = style ? style->rowTypeTextStyle(kRowTypes[type]) : QvDbObjectId();
  if (!ofStyle.isNullId() || !d.database())
    return ofStyle;
  return d.database()->databaseImpl()->standardTextStyleId;
}

void readDwgCell(QvDbDwgFiler* filer, QvTableCell& cell)
{
  const int version = filer->dwgVersion();
  cell.cellType = filer->readInt16();
  cell.edgeFlags = filer->readUInt8();
  cell.isMerged = filer->readBool();
  cell.isAutofit = filer->readBool();
  cell.mergedWidth = filer->readInt32();
  cell.mergedHeight = filer->readInt32();
  cell.rotation = filer->readDouble();
  if (cell.cellType == 1) {
    cell.contentId = filer->readSoftPointerId();
    if (cell.contentId.isNullId() && version <= kDwgR2004)
      QvDbTableImpl::setCellValueText(cell, filer->readString());
  }
  else if (cell.cellType == 2) {
    cell.contentId = filer->readSoftPointerId();
    cell.blockScale = filer->readDouble();
    cell.attributeValues.clear();
    if (filer->readBool()) {
      const std::int32_t count = checkedDwgCount(filer, filer->readInt16(), kAttributeBits);
      for (std::int32_t i = 0; i < count; ++i) {
        QvTableCellAttribute attribute;
        attribute.attributeDefinitionId = filer->readHardPointerId();
        attribute.index = filer->readInt16();
        attribute.text = filer->readString();
        cell.attributeValues.push_back(attribute);
      }
    }
  }
  if (filer->readBool()) {
    cell.cellOverrideFlags = std::uint32_t(filer->readInt32());
    cell.virtualEdgeFlags = filer->readUInt8();
    for (std::uint32_t bit = 0; bit < kCellOwnBits; ++bit)
      if (cell.cellOverrideFlags & (1u << bit))
        QvDbTableImpl::setOverride(cell.cellOverrides, kCellAlignment + int(bit),
                                   readDwgValue(filer, kCellAlignment + int(bit)));
    if (cell.virtualEdgeFlags != 0 || cell.edgeFlags != 0)
      forFiledEdgeKeys(cell, [&](int key) {
        QvDbTableImpl::setOverride(cell.cellOverrides, key, readDwgValue(filer, key));
      });
  }
  else {
    cell.cellOverrideFlags = 0;
  }
  if (version > kDwgR2004) {
    cell.valueFlags = filer->readInt32();
    cell.value->readDwgData(filer);
  }
}

void writeDwgCell(QvDbDwgFiler* filer, const QvDbTableImpl& d, std::uint32_t row, const QvTableCell& cell)
{
  const int version = filer->dwgVersion();
  filer->writeInt16(std::int16_t(cell.cellType));
  filer->writeUInt8(std::uint8_t(cell.edgeFlags));
  filer->writeBool(cell.isMerged);
  filer->writeBool(cell.isAutofit);
  filer->writeInt32(cell.mergedWidth);
  filer->writeInt32(cell.mergedHeight);
  filer->writeDouble(cell.rotation);
  if (cell.cellType == 1) {
    filer->writeHardPointerId(cell.contentId);
    if (cell.contentId.isNullId() && version <= kDwgR2004) {
      const QvString text = QvDbTableImpl::cellValueText(cell);
      filer->writeString(filer->filerKind() == kFileFiler
                             ? QvString(encodeMTextForCodePage(text, d.database(), effectiveCellTextStyle(d, row, cell)))
                             : text);
    }
  }
  else if (cell.cellType == 2) {
    filer->writeHardPointerId(cell.contentId);
    filer->writeDouble(cell.blockScale);
    filer->writeBool(!cell.attributeValues.empty());
    if (!cell.attributeValues.empty()) {
      filer->writeInt16(std::int16_t(cell.attributeValues.size()));
      for (const QvTableCellAttribute& attribute : cell.attributeValues) {
        filer->writeSoftPointerId(attribute.attributeDefinitionId);
        filer->writeInt16(attribute.index);
        filer->writeString(attribute.text);
      }
    }
  }
  filer->writeBool(cell.cellOverrideFlags != 0);
  if (cell.cellOverrideFlags != 0) {
    filer->writeInt32(std::int32_t(version <= kDwgR2004 ? cell.cellOverrideFlags & kFileCellFlagsMask
                                                          : cell.cellOverrideFlags));
    filer->writeUInt8(cell.virtualEdgeFlags);
    for (std::uint32_t bit = 0; bit < kCellOwnBits; ++bit)
      if (cell.cellOverrideFlags & (1u << bit))
        writeDwgValue(filer, kCellAlignment + int(bit), overrideToWrite(cell.cellOverrides, kCellAlignment + int(bit)));
    if (cell.virtualEdgeFlags != 0 || cell.edgeFlags != 0)
      forFiledEdgeKeys(cell, [&](int key) { writeDwgValue(filer, key, overrideToWrite(cell.cellOverrides, key)); });
  }
  if (version > kDwgR2004) {
    filer->writeInt32(cell.valueFlags);
    cell.value->writeDwgData(filer);
  }
}

void readDwgTableOverrides(QvDbDwgFiler* filer, QvDbTableImpl& d)
{
  if (filer->readBool()) {
    d.tableOverrideFlags = std::uint32_t(filer->readInt32());
    for (int key = kTitleSuppressed; key < kDataFormat + 3; ++key) {
      if (!(d.tableOverrideFlags & (1u << (key - 1))))
        continue;
      if (key == kHeaderSuppressed)
        d.setTableOverride(key, QvTableVariant(true));
      else if (!isFormatKey(key) || filer->dwgVersion() > kDwgR2004)
        d.setTableOverride(key, readDwgValue(filer, key));
    }
  }
  readDwgBorders(filer, d, kGridColor, d.borderColorOverrideFlags);
  readDwgBorders(filer, d, kGridLineweight, d.borderLineweightOverrideFlags);
  readDwgBorders(filer, d, kGridVisible, d.borderVisibilityOverrideFlags);
}

void writeDwgTableOverrides(QvDbDwgFiler* filer, const QvDbTableImpl& d)
{
  filer->writeBool(d.tableOverrideFlags != 0);
  if (d.tableOverrideFlags != 0) {
    filer->writeInt32(std::int32_t(d.tableOverrideFlags));
    for (int key = kTitleSuppressed; key < kDataFormat + 3; ++key) {
      if (!(d.tableOverrideFlags & (1u << (key - 1))) || key == kHeaderSuppressed)
        continue;
      if (!isFormatKey(key) || filer->dwgVersion() > kDwgR2004)
        writeDwgValue(filer, key, overrideToWrite(d.tableOverrides, key));
    }
  }
  writeDwgBorders(filer, d, kGridColor, d.borderColorOverrideFlags);
  writeDwgBorders(filer, d, kGridLineweight, d.borderLineweightOverrideFlags);
  writeDwgBorders(filer, d, kGridVisible, d.borderVisibilityOverrideFlags);
}
