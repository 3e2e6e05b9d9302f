#include "entities/table/QvDbTable.h"

#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbFiler.h"
#include "entities/QvDbLoadChecks.h"
#include "entities/table/QvDbTableFiling.h"
#include "entities/table/QvDbTableLevels.h"

#include <algorithm>

QV_DEFINE_MEMBERS_WITH(QvDbTable, QvDbBlockReference, u"AcDbTable", &QvDbTable::createInstance,
                       (QvClassFilingData{25, 0, 0x401, u"ACAD_TABLE", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbTable, QvDbTableImpl)

using namespace qvtablekey;

namespace {

// The fewest bits of a column width or row height in DWG, and of a cell record.
constexpr std::uint32_t kSizeBits = 2;
constexpr std::uint32_t kCellBits = 19;
constexpr std::uint32_t kEdgeProperties[] = {kCellEdgeColor, kCellEdgeLineweight, kCellEdgeVisible};
// The bits of the cell keys 130 to 147 in a cell's override word.
constexpr std::uint32_t kCellKeyBits = 0x3FFFF;

int edgeIndex(QvTableCellEdge edge)
{
  switch (edge) {
  case kCellEdgeTop: return 0;
  case kCellEdgeRight: return 1;
  case kCellEdgeBottom: return 2;
  default: return 3;
  }
}

}

// ---- Cells and keys ----

QvTableCell::QvTableCell()
    : value(QvValue::makeValue())
{
}

QvTableCell::QvTableCell(const QvTableCell& other)
    : cellType(other.cellType), edgeFlags(other.edgeFlags), isMerged(other.isMerged), isAutofit(other.isAutofit),
      mergedWidth(other.mergedWidth), mergedHeight(other.mergedHeight), virtualEdgeFlags(other.virtualEdgeFlags),
      rotation(other.rotation), contentId(other.contentId), blockScale(other.blockScale),
      attributeValues(other.attributeValues), cellOverrideFlags(other.cellOverrideFlags),
      valueFlags(other.valueFlags), value(QvValue::makeValue()), cellOverrides(other.cellOverrides)
{
  if (other.value)
    value->copyContentsFrom(other.value.get());
}

QvTableCell& QvTableCell::operator=(const QvTableCell& other)
{
  if (this != &other)
    *this = QvTableCell(other);
  return *this;
}

int cellEdgeKey(int propertyBase, QvTableCellEdge edge)
{
  return propertyBase + edgeIndex(edge);
}

QvTableCellEdge oppositeEdge(QvTableCellEdge edge)
{
  switch (edge) {
  case kCellEdgeTop: return kCellEdgeBottom;
  case kCellEdgeBottom: return kCellEdgeTop;
  case kCellEdgeRight: return kCellEdgeLeft;
  default: return kCellEdgeRight;
  }
}

std::uint32_t excludedEdgeOverrides(const QvTableCell& cell)
{
  const std::uint32_t e = std::uint32_t(cell.edgeFlags);
  std::uint32_t d = 0;
  if ((e & kCellEdgeTop) && !(e & kCellEdgeBottom))
    d |= kCellEdgeBottom;
  else if ((e & kCellEdgeBottom) && !(e & kCellEdgeTop))
    d |= kCellEdgeTop;
  if ((e & kCellEdgeLeft) && !(e & kCellEdgeRight))
    d |= kCellEdgeRight;
  else if ((e & kCellEdgeRight) && !(e & kCellEdgeLeft))
    d |= kCellEdgeLeft;
  const std::uint32_t excluded = cell.virtualEdgeFlags | d;
  std::uint32_t bits = 0;
  for (QvTableCellEdge edge : kCellEdges)
    if (excluded & edge)
      for (std::uint32_t property : kEdgeProperties)
        bits |= 1u << (cellEdgeKey(int(property), edge) - kCellAlignment);
  return bits;
}

double tableTextChecksum(const QvString& text)
{
  double sum = 0.0;
  for (int i = 0; i < text.length(); ++i)
    sum += double(i + 1) * double(text.text()[i]);
  return sum;
}

// ---- The record ----

QvDbTableImpl::QvDbTableImpl()
    : columnWidths(1, 0.0), rowHeights(1, 0.0), cells(1, std::vector<QvTableCell>(1))
{
}

void QvDbTableImpl::setOverride(QvTableOverrides& overrides, int key, const QvTableVariant& value)
{
  for (QvTablePropertyOverride& entry : overrides) {
    if (entry.key == key) {
      entry.value = value;
      return;
    }
  }
  overrides.push_back(QvTablePropertyOverride{key, value});
}

bool QvDbTableImpl::getOverride(const QvTableOverrides& overrides, int key, QvTableVariant& value)
{
  for (const QvTablePropertyOverride& entry : overrides) {
    if (entry.key == key) {
      value = entry.value;
      return true;
    }
  }
  return false;
}

void QvDbTableImpl::removeOverride(QvTableOverrides& overrides, int key)
{
  std::erase_if(overrides, [key](const QvTablePropertyOverride& entry) { return entry.key == key; });
}

void QvDbTableImpl::rebuildCellOverrideFlags(QvTableCell& cell)
{
  for (const QvTablePropertyOverride& entry : cell.cellOverrides)
    if (entry.key >= kCellAlignment && entry.key < kCellAlignment + 32)
      cell.cellOverrideFlags |= 1u << (entry.key - kCellAlignment);
}

void QvDbTableImpl::setCellValueText(QvTableCell& cell, const QvString& text)
{
  cell.value->setText(text);
}

QvString QvDbTableImpl::cellValueText(const QvTableCell& cell)
{
  return cell.value->getDisplayText();
}

QvTableCell* QvDbTableImpl::cellAt(std::uint32_t row, std::uint32_t column)
{
  if (row >= cells.size() || column >= cells[row].size())
    return nullptr;
  return &cells[row][column];
}

const QvTableCell* QvDbTableImpl::cellAt(std::uint32_t row, std::uint32_t column) const
{
  return const_cast<QvDbTableImpl*>(this)->cellAt(row, column);
}

QvTableCell* QvDbTableImpl::neighbourCell(std::uint32_t row, std::uint32_t column, QvTableCellEdge edge)
{
  switch (edge) {
  case kCellEdgeTop: return row == 0 ? nullptr : cellAt(row - 1, column);
  case kCellEdgeRight: return cellAt(row, column + 1);
  case kCellEdgeBottom: return cellAt(row + 1, column);
  default: return column == 0 ? nullptr : cellAt(row, column - 1);
  }
}

int QvDbTableImpl::layOutGrid()
{
  if (numRows == 0 || numColumns == 0)
    return eInvalidInput;
  cells.resize(numRows);
  for (std::vector<QvTableCell>& row : cells)
    row.resize(numColumns);
  rowHeights.resize(numRows, 0.0);
  columnWidths.resize(numColumns, 0.0);
  return eOk;
}

void QvDbTableImpl::afterDxfRead()
{
  tableOverrideFlags = 0;
  borderColorOverrideFlags = 0;
  borderLineweightOverrideFlags = 0;
  borderVisibilityOverrideFlags = 0;
  for (const QvTablePropertyOverride& entry : tableOverrides) {
    const int key = entry.key;
    if (key >= kGridVisible)
      borderVisibilityOverrideFlags |= 1u << ((key - kGridVisible) & 31);
    else if (key >= kGridLineweight)
      borderLineweightOverrideFlags |= 1u << ((key - kGridLineweight) & 31);
    else if (key >= kGridColor)
      borderColorOverrideFlags |= 1u << ((key - kGridColor) & 31);
    else
      tableOverrideFlags |= 1u << ((key - 1) & 31);
  }
  for (std::uint32_t r = 0; r < cells.size(); ++r) {
    for (std::uint32_t c = 0; c < cells[r].size(); ++c) {
      QvTableCell& cell = cells[r][c];
      // Bits above those of the keys belong to newer releases and stay.
      cell.cellOverrideFlags &= ~kCellKeyBits;
      for (QvTableCellEdge edge : kCellEdges) {
        if (!(cell.edgeFlags & edge) || !(cell.virtualEdgeFlags & edge))
          continue;
        const QvTableCell* neighbour = neighbourCell(r, c, edge);
        if (!neighbour)
          continue;
        for (std::uint32_t property : kEdgeProperties) {
          QvTableVariant held;
          if (getOverride(neighbour->cellOverrides, cellEdgeKey(int(property), oppositeEdge(edge)), held))
            cell.cellOverrideFlags |= 1u << (cellEdgeKey(int(property), edge) - kCellAlignment);
        }
      }
      rebuildCellOverrideFlags(cell);
    }
  }
}

// ---- The entity ----

QvDbObjectId QvDbTable::styleId() const
{
  requireReadAccess();
  return tableImpl()->tableStyleId;
}

std::uint32_t QvDbTable::numRows() const
{
  requireReadAccess();
  return tableImpl()->numRows;
}

std::uint32_t QvDbTable::numColumns() const
{
  requireReadAccess();
  return tableImpl()->numColumns;
}

double QvDbTable::rowHeightAt(std::uint32_t row) const
{
  requireReadAccess();
  const std::vector<double>& heights = tableImpl()->rowHeights;
  return row < heights.size() ? heights[row] : 0.0;
}

double QvDbTable::columnWidthAt(std::uint32_t column) const
{
  requireReadAccess();
  const std::vector<double>& widths = tableImpl()->columnWidths;
  return column < widths.size() ? widths[column] : 0.0;
}

QvString QvDbTable::cellText(std::uint32_t row, std::uint32_t column) const
{
  requireReadAccess();
  const QvTableCell* cell = tableImpl()->cellAt(row, column);
  if (!cell || cell->cellType != kTableTextCell)
    return QvString();
  return QvDbTableImpl::cellValueText(*cell);
}

int QvDbTable::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbBlockReference::readDwgData(filer))
    return result;
  QvDbTableImpl* d = tableImpl();
  d->tableValueFlags = filer->readInt16();
  d->tableStyleId = filer->readSoftPointerId();
  d->horizontalDirection = filer->readVector3d();
  const std::int32_t columns = checkedDwgCount(filer, filer->readInt32(), kSizeBits);
  const std::int32_t rows = checkedDwgCount(filer, filer->readInt32(), kSizeBits);
  checkedTableGrid(std::uint64_t(rows), std::uint64_t(columns), eDwgNeedsRecovery);
  checkedDwgCount(filer, std::int32_t(std::uint64_t(rows) * std::uint64_t(columns)), kCellBits);
  d->numColumns = std::uint32_t(columns);
  d->numRows = std::uint32_t(rows);
  d->columnWidths.assign(d->numColumns, 0.0);
  for (double& width : d->columnWidths)
    width = filer->readDouble();
  d->rowHeights.assign(d->numRows, 0.0);
  for (double& height : d->rowHeights)
    height = filer->readDouble();
  d->cells.assign(d->numRows, std::vector<QvTableCell>());
  for (std::vector<QvTableCell>& row : d->cells) {
    row.resize(d->numColumns);
    for (QvTableCell& cell : row)
      readDwgCell(filer, cell);
  }
  readDwgTableOverrides(filer, *d);
  if (filer->filerKind() == kCopyFiler)
    d->blockRecordId = QvDbObjectId();
  if (filer->filerKind() == kFileFiler)
    d->setStatus(kStatusGraphicsChanged, false);
  return eOk;
}

void QvDbTable::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbBlockReference::writeDwgData(filer);
  const QvDbTableImpl* d = tableImpl();
  filer->writeInt16(std::int16_t(d->tableValueFlags));
  filer->writeHardPointerId(d->tableStyleId);
  filer->writeVector3d(d->horizontalDirection);
  filer->writeInt32(std::int32_t(d->numColumns));
  filer->writeInt32(std::int32_t(d->numRows));
  for (std::uint32_t c = 0; c < d->numColumns; ++c)
    filer->writeDouble(c < d->columnWidths.size() ? d->columnWidths[c] : 0.0);
  for (std::uint32_t r = 0; r < d->numRows; ++r)
    filer->writeDouble(r < d->rowHeights.size() ? d->rowHeights[r] : 0.0);
  const QvTableCell blank;
  for (std::uint32_t r = 0; r < d->numRows; ++r)
    for (std::uint32_t c = 0; c < d->numColumns; ++c) {
      const QvTableCell* cell = d->cellAt(r, c);
      writeDwgCell(filer, *d, r, cell ? *cell : blank);
    }
  writeDwgTableOverrides(filer, *d);
}
