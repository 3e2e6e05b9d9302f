#include "database/drawing/QvDbDatabase.h"
#include "entities/table/QvDbTable.h"
#include "entities/table/QvDbTableLevels.h"
#include "objects/styles/QvDbTableStyle.h"
#include "runtime/QvError.h"

#include <cmath>

// The levels a table's look falls back through: the cell, the table's overrides per row
// type, the table style. Every level stores only what differs from the level above.

using namespace qvtablekey;

namespace {

// The row types in the order of their keys: title, header, data.
constexpr std::uint32_t kRowTypesByKey[] = {kTableTitleRow, kTableHeaderRow, kTableDataRow};

template <class T>
T valueOf(const QvTableVariant& value);
template <>
bool valueOf<bool>(const QvTableVariant& value)
{
  return value.readBool();
}
template <>
std::int32_t valueOf<std::int32_t>(const QvTableVariant& value)
{
  return value.readInt16();
}
template <>
double valueOf<double>(const QvTableVariant& value)
{
  return value.readDouble();
}
template <>
QvCmColor valueOf<QvCmColor>(const QvTableVariant& value)
{
  return value.getColor();
}
template <>
QvDbObjectId valueOf<QvDbObjectId>(const QvTableVariant& value)
{
  return value.getObjectId();
}

QvTableVariant variantOf(bool value)
{
  return QvTableVariant(value);
}
QvTableVariant variantOf(std::int32_t value)
{
  return QvTableVariant(std::int16_t(value));
}
QvTableVariant variantOf(double value)
{
  return QvTableVariant(value);
}
QvTableVariant variantOf(const QvCmColor& value)
{
  return QvTableVariant(value);
}
QvTableVariant variantOf(const QvDbObjectId& value)
{
  return QvTableVariant(value);
}

bool sameValue(double a, double b)
{
  return std::fabs(a - b) <= tablelevels::kSameDouble;
}
template <class T>
bool sameValue(const T& a, const T& b)
{
  return a == b;
}

// The override of the key when the list holds one.
template <class T>
bool storedValue(const QvTableOverrides& overrides, int key, T& value)
{
  QvTableVariant held;
  if (!QvDbTableImpl::getOverride(overrides, key, held))
    return false;
  value = valueOf<T>(held);
  return true;
}

// Stores the value under the key when it differs from the level above, else removes it.
template <class T>
void storeWhereDifferent(QvTableOverrides& overrides, int key, const T& value, const T& above)
{
  if (sameValue(value, above))
    QvDbTableImpl::removeOverride(overrides, key);
  else
    QvDbTableImpl::setOverride(overrides, key, variantOf(value));
}

void requireRowTypes(std::uint32_t rowTypes)
{
  if (rowTypes > 7)
    throw QvError(eInvalidInput);
}

// A table-level property of one row type: its override, else the style's.
template <class T, class FromStyle>
T rowTypeValue(const QvDbTable* table, int base, std::uint32_t rowType, FromStyle fromStyle)
{
  table->requireReadAccess();
  const int offset = tablelevels::rowKeyOffset(rowType);
  T value{};
  if (offset >= 0 && storedValue(table->tableImpl()->tableOverrides, base + offset, value))
    return value;
  return fromStyle(*tablelevels::openStyle(table->tableImpl()), rowType);
}

// Sets a table-level property of each row type of the mask, against the style's value.
template <class T, class FromStyle>
void putRowTypeValue(QvDbTable* table, int base, const T& value, std::uint32_t rowTypes, FromStyle fromStyle)
{
  table->requireWriteAccess();
  QvDbTableImpl* d = table->tableImpl();
  const QvSmartPtr<QvDbTableStyle> style = tablelevels::openStyle(d);
  for (int offset = 0; offset < 3; ++offset) {
    const std::uint32_t rowType = kRowTypesByKey[offset];
    if (rowTypes & rowType)
      storeWhereDifferent(d->tableOverrides, base + offset, value, fromStyle(*style, rowType));
  }
}

// A grid property of one line of one row type: its override, else the style's.
template <class T, class FromStyle>
T gridValue(const QvDbTable* table, int base, std::uint32_t gridLine, std::uint32_t rowType, FromStyle fromStyle)
{
  table->requireReadAccess();
  const int offset = tablelevels::rowKeyOffset(rowType);
  T value{};
  if (offset >= 0 &&
      storedValue(table->tableImpl()->tableOverrides, base + 6 * offset + tablelevels::gridIndex(gridLine), value))
    return value;
  return fromStyle(*tablelevels::openStyle(table->tableImpl()), gridLine, rowType);
}

// Sets a grid property of each line and row type of the masks; the stored value may
// differ from the compared one (visibility keeps "shown").
template <class T, class FromStyle>
void putGridValue(QvDbTable* table, int base, const T& value, const T& stored, std::uint32_t gridLines,
                  std::uint32_t rowTypes, FromStyle fromStyle)
{
  table->requireWriteAccess();
  QvDbTableImpl* d = table->tableImpl();
  const QvSmartPtr<QvDbTableStyle> style = tablelevels::openStyle(d);
  for (int offset = 0; offset < 3; ++offset) {
    const std::uint32_t rowType = kRowTypesByKey[offset];
    if (!(rowTypes & rowType))
      continue;
    for (int g = 0; g < 6; ++g) {
      if (!(gridLines & (1u << g)))
        continue;
      const int key = base + 6 * offset + g;
      if (sameValue(value, fromStyle(*style, 1u << g, rowType)))
        QvDbTableImpl::removeOverride(d->tableOverrides, key);
      else
        QvDbTableImpl::setOverride(d->tableOverrides, key, variantOf(stored));
    }
  }
}

// A property without row type: its override, else the style's.
template <class T, class FromStyle>
T tableValue(const QvDbTable* table, int key, FromStyle fromStyle)
{
  table->requireReadAccess();
  T value{};
  if (storedValue(table->tableImpl()->tableOverrides, key, value))
    return value;
  return fromStyle(*tablelevels::openStyle(table->tableImpl()));
}

template <class T, class FromStyle>
void putTableValue(QvDbTable* table, int key, const T& value, FromStyle fromStyle)
{
  table->requireWriteAccess();
  QvDbTableImpl* d = table->tableImpl();
  storeWhereDifferent(d->tableOverrides, key, value, fromStyle(*tablelevels::openStyle(d)));
}

// A content property of a cell: its override, else its row type's; text style and
// height belong to text cells only.
template <class T, class FromRowType>
T cellValue(const QvDbTable* table, std::uint32_t row, std::uint32_t column, int key, bool textOnly,
            FromRowType fromRowType)
{
  table->requireReadAccess();
  const QvTableCell* cell = table->tableImpl()->cellAt(row, column);
  T value{};
  if (cell && (!textOnly || cell->cellType == kTableTextCell) && storedValue(cell->cellOverrides, key, value))
    return value;
  return fromRowType(table->rowTypeOf(row));
}

template <class T, class FromRowType>
void putCellValue(QvDbTable* table, std::uint32_t row, std::uint32_t column, int key, bool textOnly, const T& value,
                  FromRowType fromRowType)
{
  table->requireWriteAccess();
  QvTableCell* cell = table->tableImpl()->cellAt(row, column);
  if (!cell || (textOnly && cell->cellType != kTableTextCell))
    throw QvError(eInvalidInput);
  storeWhereDifferent(cell->cellOverrides, key, value, fromRowType(table->rowTypeOf(row)));
}

// The grid line a cell's edge stands on and the row type whose line it is.
struct GridPlace
{
  std::uint32_t gridLine;
  std::uint32_t rowType;
};

GridPlace gridPlaceOf(const QvDbTable* table, std::uint32_t row, std::uint32_t column, QvTableCellEdge edge)
{
  const QvDbTableImpl* d = table->tableImpl();
  const QvTableCell* cell = d->cellAt(row, column);
  std::uint32_t rowType = table->rowTypeOf(row);
  const bool owner = cell && (cell->mergedHeight > 1 || cell->mergedWidth > 1);
  const std::uint64_t lastRow = owner ? std::uint64_t(row) + cell->mergedHeight - 1 : 0;
  const std::uint64_t lastColumn = owner ? std::uint64_t(column) + cell->mergedWidth - 1 : 0;
  const auto titleOrHeader = [](std::uint32_t type) { return type == kTableTitleRow || type == kTableHeaderRow; };
  switch (edge) {
  case kCellEdgeTop: {
    const std::uint32_t firstDataRow = (table->titleSuppressed() ? 0 : 1) + (table->headerSuppressed() ? 0 : 1);
    return {titleOrHeader(rowType) || row == firstDataRow ? kGridTop : kGridInsideHorizontal, rowType};
  }
  case kCellEdgeRight:
    return {d->numColumns == std::uint64_t(column) + 1 || d->numColumns == lastColumn + 1 ? kGridRight
                                                                                          : kGridInsideVertical,
            rowType};
  case kCellEdgeBottom:
    if (owner)
      rowType = table->rowTypeOf(std::uint32_t(lastRow));
    if (titleOrHeader(rowType))
      return {kGridBottom, rowType};
    return {d->numRows != std::uint64_t(row) + 1 && d->numRows != lastRow + 1 ? kGridInsideHorizontal : kGridBottom,
            rowType};
  case kCellEdgeLeft:
    return {column == 0 ? kGridLeft : kGridInsideVertical, rowType};
  }
  return {kGridTop, rowType};
}

// The kinds of edge property with their keys and whether they share over the edge's
// flag in virtualEdgeFlags alone.
enum class EdgeKind
{
  color,
  lineweight,
  hidden,
};

int edgeBase(EdgeKind kind)
{
  return kind == EdgeKind::color ? kCellEdgeColor : kind == EdgeKind::lineweight ? kCellEdgeLineweight
                                                                                 : kCellEdgeVisible;
}

// An edge property: the cell's own key, else the neighbour's across a shared edge, else
// the grid's. The hidden kind stores "shown".
template <class T, class FromGrid>
T edgeValue(const QvDbTable* table, std::uint32_t row, std::uint32_t column, QvTableCellEdge edge, EdgeKind kind,
            const T& missing, FromGrid fromGrid)
{
  table->requireReadAccess();
  QvDbTableImpl* d = table->tableImpl();
  const QvTableCell* cell = d->cellAt(row, column);
  if (!cell)
    return missing;
  const int base = edgeBase(kind);
  const auto turned = [&](const T& stored) {
    if constexpr (std::is_same_v<T, bool>)
      return kind == EdgeKind::hidden ? !stored : stored;
    else
      return stored;
  };
  T value{};
  if (storedValue(cell->cellOverrides, cellEdgeKey(base, edge), value))
    return turned(value);
  const bool shared = kind == EdgeKind::color ? (cell->edgeFlags & edge) && (cell->virtualEdgeFlags & edge)
                                              : (cell->virtualEdgeFlags & edge) != 0;
  if (shared) {
    const QvTableCell* neighbour = d->neighbourCell(row, column, edge);
    if (neighbour && storedValue(neighbour->cellOverrides, cellEdgeKey(base, oppositeEdge(edge)), value))
      return turned(value);
  }
  const GridPlace place = gridPlaceOf(table, row, column, edge);
  return fromGrid(place.gridLine, place.rowType);
}

// Sets an edge property of each edge of the mask against the grid's value; a shared
// edge is stored on its holder.
template <class T, class FromGrid>
void putEdgeValue(QvDbTable* table, std::uint32_t row, std::uint32_t column, std::uint32_t edges, EdgeKind kind,
                  const T& value, const T& stored, FromGrid fromGrid)
{
  table->requireWriteAccess();
  QvDbTableImpl* d = table->tableImpl();
  QvTableCell* cell = d->cellAt(row, column);
  if (!cell)
    throw QvError(eInvalidInput);
  const int base = edgeBase(kind);
  for (const QvTableCellEdge edge : kCellEdges) {
    if (!(edges & edge))
      continue;
    const GridPlace place = gridPlaceOf(table, row, column, edge);
    const bool equal = sameValue(value, fromGrid(place.gridLine, place.rowType));
    QvTableCell* neighbour = d->neighbourCell(row, column, edge);
    const QvTableCellEdge opposite = oppositeEdge(edge);
    const int ownKey = cellEdgeKey(base, edge);
    const int oppositeKey = cellEdgeKey(base, opposite);
    const bool shared = (cell->edgeFlags & edge) && (cell->virtualEdgeFlags & edge);
    if (shared) {
      if (!neighbour)
        continue;
      if (equal)
        QvDbTableImpl::removeOverride(neighbour->cellOverrides, oppositeKey);
      else
        QvDbTableImpl::setOverride(neighbour->cellOverrides, oppositeKey, variantOf(stored));
    }
    else if (equal) {
      QvDbTableImpl::removeOverride(cell->cellOverrides, ownKey);
      if (neighbour)
        neighbour->cellOverrideFlags &= ~(1u << (oppositeKey - kCellAlignment));
    }
    else {
      QvDbTableImpl::setOverride(cell->cellOverrides, ownKey, variantOf(stored));
      cell->edgeFlags |= edge;
      if (neighbour) {
        neighbour->edgeFlags |= opposite;
        neighbour->virtualEdgeFlags |= std::uint8_t(opposite);
        neighbour->cellOverrideFlags |= 1u << (oppositeKey - kCellAlignment);
      }
    }
  }
}

}

// ---- Shared helpers ----

namespace tablelevels {

int rowKeyOffset(std::uint32_t rowType)
{
  switch (rowType) {
  case kTableTitleRow: return 0;
  case kTableHeaderRow: return 1;
  case kTableDataRow: return 2;
  default: return -1;
  }
}

int gridIndex(std::uint32_t gridLine)
{
  for (int g = 0; g < 6; ++g) {
    if (gridLine == 1u << g)
      return g;
  }
  return 0;
}

QvSmartPtr<QvDbTableStyle> openStyle(const QvDbTableImpl* d)
{
  const QvSmartPtr<QvDbObject> object = d->tableStyleId.openObjectOrThrow(kForRead);
  QvSmartPtr<QvDbTableStyle> style = QvDbTableStyle::cast(object.get());
  if (!style)
    throw QvError_NotThatKindOfClass(object->classOf(), QvDbTableStyle::classDescriptor());
  return style;
}

}

// ---- Table-level properties ----

double QvDbTable::horzMargin() const
{
  return tableValue<double>(this, kHorzMargin, [](const QvDbTableStyle& s) { return s.horzMargin(); });
}

void QvDbTable::putHorzMargin(double margin)
{
  if (!(margin >= 0.0))
    throw QvError(eInvalidInput);
  putTableValue(this, kHorzMargin, margin, [](const QvDbTableStyle& s) { return s.horzMargin(); });
}

double QvDbTable::vertMargin() const
{
  return tableValue<double>(this, kVertMargin, [](const QvDbTableStyle& s) { return s.vertMargin(); });
}

void QvDbTable::putVertMargin(double margin)
{
  if (!(margin >= 0.0))
    throw QvError(eInvalidInput);
  putTableValue(this, kVertMargin, margin, [](const QvDbTableStyle& s) { return s.vertMargin(); });
}

std::int32_t QvDbTable::flowDirection() const
{
  return tableValue<std::int32_t>(this, kFlowDirection, [](const QvDbTableStyle& s) { return s.flowDirection(); });
}

void QvDbTable::putFlowDirection(std::int32_t direction)
{
  if (direction != 0 && direction != 1)
    throw QvError(eInvalidInput);
  putTableValue(this, kFlowDirection, direction, [](const QvDbTableStyle& s) { return s.flowDirection(); });
}

bool QvDbTable::titleSuppressed() const
{
  return tableValue<bool>(this, kTitleSuppressed, [](const QvDbTableStyle& s) { return s.titleSuppressed(); });
}

void QvDbTable::putTitleSuppressed(bool suppressed)
{
  putTableValue(this, kTitleSuppressed, suppressed, [](const QvDbTableStyle& s) { return s.titleSuppressed(); });
}

bool QvDbTable::headerSuppressed() const
{
  requireReadAccess();
  QvTableVariant marker;
  const bool styleValue = tablelevels::openStyle(tableImpl())->headerSuppressed();
  return tableImpl()->getTableOverride(kHeaderSuppressed, marker) ? !styleValue : styleValue;
}

void QvDbTable::putHeaderSuppressed(bool suppressed)
{
  requireWriteAccess();
  QvDbTableImpl* d = tableImpl();
  if (suppressed == tablelevels::openStyle(d)->headerSuppressed())
    d->removeTableOverride(kHeaderSuppressed);
  else
    d->setTableOverride(kHeaderSuppressed, QvTableVariant(true));
}

std::int32_t QvDbTable::rowTypeAlignment(std::uint32_t rowType) const
{
  return rowTypeValue<std::int32_t>(this, kAlignment, rowType,
                                    [](const QvDbTableStyle& s, std::uint32_t t) { return s.rowTypeAlignment(t); });
}

void QvDbTable::putRowTypeAlignment(std::int32_t alignment, std::uint32_t rowTypes)
{
  requireRowTypes(rowTypes);
  if (alignment > 9)
    throw QvError(eInvalidInput);
  putRowTypeValue(this, kAlignment, alignment, rowTypes,
                  [](const QvDbTableStyle& s, std::uint32_t t) { return s.rowTypeAlignment(t); });
}

bool QvDbTable::rowTypeFillNone(std::uint32_t rowType) const
{
  return rowTypeValue<bool>(this, kFillNone, rowType,
                            [](const QvDbTableStyle& s, std::uint32_t t) { return s.rowTypeFillNone(t); });
}

void QvDbTable::putRowTypeFillNone(bool none, std::uint32_t rowTypes)
{
  requireRowTypes(rowTypes);
  putRowTypeValue(this, kFillNone, none, rowTypes,
                  [](const QvDbTableStyle& s, std::uint32_t t) { return s.rowTypeFillNone(t); });
}

QvCmColor QvDbTable::rowTypeFillColor(std::uint32_t rowType) const
{
  return rowTypeValue<QvCmColor>(this, kBackgroundColor, rowType,
                                 [](const QvDbTableStyle& s, std::uint32_t t) { return s.rowTypeFillColor(t); });
}

void QvDbTable::putRowTypeFillColor(const QvCmColor& color, std::uint32_t rowTypes)
{
  requireRowTypes(rowTypes);
  putRowTypeValue(this, kBackgroundColor, color, rowTypes,
                  [](const QvDbTableStyle& s, std::uint32_t t) { return s.rowTypeFillColor(t); });
}

QvCmColor QvDbTable::rowTypeContentColor(std::uint32_t rowType) const
{
  return rowTypeValue<QvCmColor>(this, kContentColor, rowType,
                                 [](const QvDbTableStyle& s, std::uint32_t t) { return s.rowTypeContentColor(t); });
}

void QvDbTable::putRowTypeContentColor(const QvCmColor& color, std::uint32_t rowTypes)
{
  requireRowTypes(rowTypes);
  putRowTypeValue(this, kContentColor, color, rowTypes,
                  [](const QvDbTableStyle& s, std::uint32_t t) { return s.rowTypeContentColor(t); });
}

QvDbObjectId QvDbTable::rowTypeTextStyle(std::uint32_t rowType) const
{
  return rowTypeValue<QvDbObjectId>(this, kTextStyle, rowType,
                                    [](const QvDbTableStyle& s, std::uint32_t t) { return s.rowTypeTextStyle(t); });
}

void QvDbTable::putRowTypeTextStyle(const QvDbObjectId& styleId, std::uint32_t rowTypes)
{
  requireRowTypes(rowTypes);
  if (styleId.isNullId() || !styleId.hasObjectInMemory())
    throw QvError(eInvalidInput);
  putRowTypeValue(this, kTextStyle, styleId, rowTypes,
                  [](const QvDbTableStyle& s, std::uint32_t t) { return s.rowTypeTextStyle(t); });
}

double QvDbTable::rowTypeTextHeight(std::uint32_t rowType) const
{
  return rowTypeValue<double>(this, kTextHeight, rowType,
                              [](const QvDbTableStyle& s, std::uint32_t t) { return s.rowTypeTextHeight(t); });
}

void QvDbTable::putRowTypeTextHeight(double height, std::uint32_t rowTypes)
{
  requireRowTypes(rowTypes);
  if (!(height > 0.0))
    throw QvError(eInvalidInput);
  putRowTypeValue(this, kTextHeight, height, rowTypes,
                  [](const QvDbTableStyle& s, std::uint32_t t) { return s.rowTypeTextHeight(t); });
}

std::int32_t QvDbTable::gridLineweight(std::uint32_t gridLine, std::uint32_t rowType) const
{
  return gridValue<std::int32_t>(
      this, kGridLineweight, gridLine, rowType,
      [](const QvDbTableStyle& s, std::uint32_t g, std::uint32_t t) { return s.gridLineweight(g, t); });
}

void QvDbTable::putGridLineweight(std::int16_t lineweight, std::uint32_t gridLines, std::uint32_t rowTypes)
{
  const std::int32_t value = lineweight;
  putGridValue(this, kGridLineweight, value, value, gridLines, rowTypes,
               [](const QvDbTableStyle& s, std::uint32_t g, std::uint32_t t) { return s.gridLineweight(g, t); });
}

QvCmColor QvDbTable::gridColor(std::uint32_t gridLine, std::uint32_t rowType) const
{
  return gridValue<QvCmColor>(this, kGridColor, gridLine, rowType,
                              [](const QvDbTableStyle& s, std::uint32_t g, std::uint32_t t) { return s.gridColor(g, t); });
}

void QvDbTable::putGridColor(const QvCmColor& color, std::uint32_t gridLines, std::uint32_t rowTypes)
{
  putGridValue(this, kGridColor, color, color, gridLines, rowTypes,
               [](const QvDbTableStyle& s, std::uint32_t g, std::uint32_t t) { return s.gridColor(g, t); });
}

bool QvDbTable::gridHidden(std::uint32_t gridLine, std::uint32_t rowType) const
{
  requireReadAccess();
  const int offset = tablelevels::rowKeyOffset(rowType);
  bool shown = true;
  if (offset >= 0 &&
      storedValue(tableImpl()->tableOverrides, kGridVisible + 6 * offset + tablelevels::gridIndex(gridLine), shown))
    return !shown;
  return tablelevels::openStyle(tableImpl())->gridVisibility(gridLine, rowType) != 0;
}

void QvDbTable::putGridHidden(bool hidden, std::uint32_t gridLines, std::uint32_t rowTypes)
{
  putGridValue(this, kGridVisible, hidden, !hidden, gridLines, rowTypes,
               [](const QvDbTableStyle& s, std::uint32_t g, std::uint32_t t) { return s.gridVisibility(g, t) != 0; });
}

void QvDbTable::rowTypeDataType(std::int32_t& dataType, std::int32_t& unitType, std::uint32_t rowType) const
{
  requireReadAccess();
  const int offset = tablelevels::rowKeyOffset(rowType);
  QvTableVariant held;
  if (offset >= 0 && tableImpl()->getTableOverride(kDataFormat + offset, held)) {
    dataType = held.getKind12Value().dataType;
    unitType = held.getKind12Value().unitType;
    return;
  }
  tablelevels::openStyle(tableImpl())->rowTypeDataType(dataType, unitType, rowType);
}

QvString QvDbTable::rowTypeFormat(std::uint32_t rowType) const
{
  requireReadAccess();
  const int offset = tablelevels::rowKeyOffset(rowType);
  QvTableVariant held;
  if (offset >= 0 && tableImpl()->getTableOverride(kDataFormat + offset, held))
    return held.getKind12Value().format;
  const QvSmartPtr<QvDbObject> object = tableImpl()->tableStyleId.fetchObject(kForRead);
  if (!object)
    return QvString();
  const QvSmartPtr<QvDbTableStyle> style = QvDbTableStyle::cast(object.get());
  if (!style)
    throw QvError_NotThatKindOfClass(object->classOf(), QvDbTableStyle::classDescriptor());
  return style->rowTypeFormat(rowType);
}

void QvDbTable::putRowTypeDataType(std::int32_t, std::int32_t, std::uint32_t)
{
  requireWriteAccess();
}

void QvDbTable::putDataType(std::int32_t dataType, std::int32_t unitType)
{
  putRowTypeDataType(dataType, unitType, kTableDataRow | kTableTitleRow | kTableHeaderRow);
}

void QvDbTable::putRowTypeFormat(const QvString&, std::uint32_t)
{
  requireWriteAccess();
}

void QvDbTable::putFormat(const QvString& format)
{
  putRowTypeFormat(format, kTableDataRow | kTableTitleRow | kTableHeaderRow);
}

std::uint32_t QvDbTable::rowTypeOf(std::uint32_t row) const
{
  if (row >= 2)
    return kTableDataRow;
  const bool title = titleSuppressed();
  const bool header = headerSuppressed();
  if (!title)
    return row == 0 ? kTableTitleRow : header ? kTableDataRow : kTableHeaderRow;
  return row == 0 && !header ? kTableHeaderRow : kTableDataRow;
}

void QvDbTable::tableOverrideKeys(std::vector<std::int32_t>& keys) const
{
  requireReadAccess();
  keys.clear();
  for (const QvTablePropertyOverride& entry : tableImpl()->tableOverrides)
    keys.push_back(entry.key);
}

void QvDbTable::clearOverrides(int kind)
{
  requireWriteAccess();
  QvDbTableImpl* d = tableImpl();
  if (kind == 0 || kind == 1) {
    d->tableOverrides.clear();
    d->tableOverrideFlags = d->borderColorOverrideFlags = 0;
    d->borderLineweightOverrideFlags = d->borderVisibilityOverrideFlags = 0;
  }
  else if (kind == 2) {
    for (std::vector<QvTableCell>& row : d->cells) {
      for (QvTableCell& cell : row) {
        cell.cellOverrides.clear();
        cell.edgeFlags = 0;
        cell.virtualEdgeFlags = 0;
        cell.cellOverrideFlags = 0;
      }
    }
  }
}

// ---- Cell properties ----

std::int32_t QvDbTable::cellAlignment(std::uint32_t row, std::uint32_t column) const
{
  return cellValue<std::int32_t>(this, row, column, kCellAlignment, false,
                                 [this](std::uint32_t t) { return rowTypeAlignment(t); });
}

void QvDbTable::putCellAlignment(std::uint32_t row, std::uint32_t column, std::int32_t alignment)
{
  putCellValue(this, row, column, kCellAlignment, false, alignment,
               [this](std::uint32_t t) { return rowTypeAlignment(t); });
}

bool QvDbTable::cellFillNone(std::uint32_t row, std::uint32_t column) const
{
  return cellValue<bool>(this, row, column, kCellFillNone, false,
                         [this](std::uint32_t t) { return rowTypeFillNone(t); });
}

void QvDbTable::putCellFillNone(std::uint32_t row, std::uint32_t column, bool none)
{
  putCellValue(this, row, column, kCellFillNone, false, none, [this](std::uint32_t t) { return rowTypeFillNone(t); });
}

QvCmColor QvDbTable::cellFillColor(std::uint32_t row, std::uint32_t column) const
{
  return cellValue<QvCmColor>(this, row, column, kCellBackgroundColor, false,
                              [this](std::uint32_t t) { return rowTypeFillColor(t); });
}

void QvDbTable::putCellFillColor(std::uint32_t row, std::uint32_t column, const QvCmColor& color)
{
  putCellValue(this, row, column, kCellBackgroundColor, false, color,
               [this](std::uint32_t t) { return rowTypeFillColor(t); });
}

QvCmColor QvDbTable::cellContentColor(std::uint32_t row, std::uint32_t column) const
{
  return cellValue<QvCmColor>(this, row, column, kCellContentColor, false,
                              [this](std::uint32_t t) { return rowTypeContentColor(t); });
}

void QvDbTable::putCellContentColor(std::uint32_t row, std::uint32_t column, const QvCmColor& color)
{
  putCellValue(this, row, column, kCellContentColor, false, color,
               [this](std::uint32_t t) { return rowTypeContentColor(t); });
}

QvDbObjectId QvDbTable::cellTextStyle(std::uint32_t row, std::uint32_t column) const
{
  return cellValue<QvDbObjectId>(this, row, column, kCellTextStyle, true,
                                 [this](std::uint32_t t) { return rowTypeTextStyle(t); });
}

void QvDbTable::putCellTextStyle(std::uint32_t row, std::uint32_t column, const QvDbObjectId& styleId)
{
  putCellValue(this, row, column, kCellTextStyle, true, styleId,
               [this](std::uint32_t t) { return rowTypeTextStyle(t); });
}

double QvDbTable::cellTextHeight(std::uint32_t row, std::uint32_t column) const
{
  return cellValue<double>(this, row, column, kCellTextHeight, true,
                           [this](std::uint32_t t) { return rowTypeTextHeight(t); });
}

void QvDbTable::putCellTextHeight(std::uint32_t row, std::uint32_t column, double height)
{
  putCellValue(this, row, column, kCellTextHeight, true, height,
               [this](std::uint32_t t) { return rowTypeTextHeight(t); });
}

QvCmColor QvDbTable::cellEdgeColor(std::uint32_t row, std::uint32_t column, QvTableCellEdge edge) const
{
  return edgeValue<QvCmColor>(this, row, column, edge, EdgeKind::color, QvCmColor(),
                              [this](std::uint32_t g, std::uint32_t t) { return gridColor(g, t); });
}

void QvDbTable::putCellEdgeColor(std::uint32_t row, std::uint32_t column, std::uint32_t edges, const QvCmColor& color)
{
  putEdgeValue(this, row, column, edges, EdgeKind::color, color, color,
               [this](std::uint32_t g, std::uint32_t t) { return gridColor(g, t); });
}

std::int32_t QvDbTable::cellEdgeLineweight(std::uint32_t row, std::uint32_t column, QvTableCellEdge edge) const
{
  return edgeValue<std::int32_t>(this, row, column, edge, EdgeKind::lineweight, -2,
                                 [this](std::uint32_t g, std::uint32_t t) { return gridLineweight(g, t); });
}

void QvDbTable::putCellEdgeLineweight(std::uint32_t row, std::uint32_t column, std::uint32_t edges,
                                      std::int16_t lineweight)
{
  const std::int32_t value = lineweight;
  putEdgeValue(this, row, column, edges, EdgeKind::lineweight, value, value,
               [this](std::uint32_t g, std::uint32_t t) { return gridLineweight(g, t); });
}

bool QvDbTable::cellEdgeHidden(std::uint32_t row, std::uint32_t column, QvTableCellEdge edge) const
{
  return edgeValue<bool>(this, row, column, edge, EdgeKind::hidden, false,
                         [this](std::uint32_t g, std::uint32_t t) { return gridHidden(g, t); });
}

void QvDbTable::putCellEdgeHidden(std::uint32_t row, std::uint32_t column, std::uint32_t edges, bool hidden)
{
  putEdgeValue(this, row, column, edges, EdgeKind::hidden, hidden, !hidden,
               [this](std::uint32_t g, std::uint32_t t) { return gridHidden(g, t); });
}

bool QvDbTable::cellOverrideKeys(std::uint32_t row, std::uint32_t column, std::vector<std::int32_t>& keys) const
{
  requireReadAccess();
  const QvTableCell* cell = tableImpl()->cellAt(row, column);
  if (!cell)
    return false;
  keys.clear();
  for (const QvTableCellEdge edge : kCellEdges) {
    if (!(cell->edgeFlags & edge) || !(cell->virtualEdgeFlags & edge))
      continue;
    for (const EdgeKind kind : {EdgeKind::color, EdgeKind::lineweight, EdgeKind::hidden}) {
      const int key = cellEdgeKey(edgeBase(kind), edge);
      if (cell->cellOverrideFlags & (1u << (key - kCellAlignment)))
        keys.push_back(key);
    }
  }
  for (const QvTablePropertyOverride& entry : cell->cellOverrides)
    keys.push_back(entry.key);
  return true;
}
