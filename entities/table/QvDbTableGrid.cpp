#include "database/drawing/QvDbDatabase.h"
#include "entities/table/QvDbTable.h"
#include "entities/table/QvDbTableLevels.h"
#include "geometry/QvGeExtents3d.h"
#include "objects/styles/QvDbTableStyle.h"
#include "runtime/QvError.h"

#include <algorithm>
#include <cmath>

// The grid as a whole (style, direction, counts, sizes, the room the contents need) and
// its changes of shape: rows and columns inserted and removed, cells merged into ranges.
// Ranges have no list of their own: the owner (top left) holds the spans and the
// content, the other cells of the range are covered (isMerged, spans 1 x 1).

namespace {

std::uint32_t columnsOf(const QvDbTableImpl* d)
{
  if (d->cells.empty())
    throw QvError_InvalidIndex();
  return std::uint32_t(d->cells[0].size());
}

void makeCovered(QvTableCell& cell)
{
  cell.isMerged = true;
  cell.mergedWidth = 1;
  cell.mergedHeight = 1;
}

bool isOwner(const QvTableCell& cell)
{
  return !cell.isMerged && (cell.mergedWidth > 1 || cell.mergedHeight > 1);
}

// What the grid operations move between cells.
void copyContent(const QvTableCell& from, QvTableCell& to)
{
  to.cellType = from.cellType;
  to.isAutofit = from.isAutofit;
  to.rotation = from.rotation;
  to.value->copyContentsFrom(from.value.get());
  to.contentId = from.contentId;
  to.blockScale = from.blockScale;
  if (from.cellType == kTableBlockCell)
    to.attributeValues = from.attributeValues;
}

// The range of a cell as mergedRangeOf finds it, the cell itself when it has none.
struct Range
{
  std::uint32_t firstRow, lastRow, firstColumn, lastColumn;
};

Range rangeOf(const QvDbTable* table, std::uint32_t row, std::uint32_t column)
{
  Range range{row, row, column, column};
  table->mergedRangeOf(row, column, &range.firstRow, &range.lastRow, &range.firstColumn, &range.lastColumn);
  return range;
}

}

// ---- The grid as a whole ----

void QvDbTable::putStyleId(const QvDbObjectId& styleId)
{
  if (styleId.isNullId() || !styleId.hasObjectInMemory())
    throw QvError(eInvalidInput);
  requireWriteAccess();
  tableImpl()->tableStyleId = styleId;
}

QvGeVector3d QvDbTable::direction() const
{
  requireReadAccess();
  return tableImpl()->horizontalDirection;
}

void QvDbTable::putDirection(const QvGeVector3d& direction)
{
  requireWriteAccess();
  tableImpl()->horizontalDirection = direction;
}

std::uint32_t QvDbTable::rowCount() const
{
  requireReadAccess();
  return std::uint32_t(tableImpl()->cells.size());
}

std::uint32_t QvDbTable::columnCount() const
{
  requireReadAccess();
  return columnsOf(tableImpl());
}

namespace {

// A requested count is taken only by a grid of one cell.
void requireSingleCell(const QvDbTableImpl* d, std::uint32_t count)
{
  if (d->cells.size() > 1)
    throw QvError(eNotApplicable);
  if (columnsOf(d) > 1)
    throw QvError(eNotApplicable);
  if (count <= 1)
    throw QvError(eInvalidInput);
}

}

void QvDbTable::putRowCount(std::uint32_t rows)
{
  requireWriteAccess();
  requireSingleCell(tableImpl(), rows);
  tableImpl()->numRows = rows;
}

void QvDbTable::putColumnCount(std::uint32_t columns)
{
  requireWriteAccess();
  requireSingleCell(tableImpl(), columns);
  tableImpl()->numColumns = columns;
}

int QvDbTable::layOutGrid()
{
  QvDbTableImpl* d = tableImpl();
  if (d->numRows == 0 || d->numColumns == 0)
    return eInvalidInput;
  requireWriteAccess();
  return d->layOutGrid();
}

namespace {

QvGeExtents3d extentsOf(const QvDbTable* table)
{
  QvGeExtents3d box;
  table->geometricExtents(box);
  return box;
}

// The factor from the current size to the asked one; 0 when the size is none.
double factorTo(double asked, double current, bool valid)
{
  return valid && current > 0.0 ? asked / current : 0.0;
}

}

double QvDbTable::extentWidth() const
{
  const QvGeExtents3d box = extentsOf(this);
  return box.maxPoint().x - box.minPoint().x;
}

double QvDbTable::extentHeight() const
{
  const QvGeExtents3d box = extentsOf(this);
  return box.maxPoint().y - box.minPoint().y;
}

void QvDbTable::scaleToWidth(double width)
{
  requireWriteAccess();
  const QvGeExtents3d box = extentsOf(this);
  const double factor = factorTo(width, box.maxPoint().x - box.minPoint().x, box.isValidExtents());
  if (factor == 0.0)
    return;
  for (double& w : tableImpl()->columnWidths)
    w *= factor;
}

void QvDbTable::scaleToHeight(double height)
{
  requireWriteAccess();
  const QvGeExtents3d box = extentsOf(this);
  const double factor = factorTo(height, box.maxPoint().y - box.minPoint().y, box.isValidExtents());
  if (factor == 0.0)
    return;
  for (double& h : tableImpl()->rowHeights)
    h *= factor;
}

void QvDbTable::putAllColumnWidths(double width)
{
  if (!(width >= 0.0))
    throw QvError(eInvalidInput);
  requireWriteAccess();
  QvDbTableImpl* d = tableImpl();
  d->columnWidths.assign(d->numColumns, width);
}

void QvDbTable::putColumnWidthAt(std::uint32_t column, double width)
{
  QvDbTableImpl* d = tableImpl();
  if (column >= d->columnWidths.size() || !(width >= 0.0))
    throw QvError(eInvalidInput);
  requireWriteAccess();
  d->columnWidths[column] = width;
}

void QvDbTable::putAllRowHeights(double height)
{
  if (!(height > 0.0))
    throw QvError(eInvalidInput);
  requireWriteAccess();
  QvDbTableImpl* d = tableImpl();
  d->rowHeights.assign(d->numRows, height);
}

void QvDbTable::putRowHeightAt(std::uint32_t row, double height)
{
  QvDbTableImpl* d = tableImpl();
  if (row >= d->rowHeights.size() || !(height > 0.0))
    throw QvError(eInvalidInput);
  requireWriteAccess();
  d->rowHeights[row] = height;
}

double QvDbTable::minColumnWidthAt(std::uint32_t column) const
{
  const QvDbTableImpl* d = tableImpl();
  if (column >= columnsOf(d))
    throw QvError(eInvalidInput);
  requireReadAccess();
  const QvSmartPtr<QvDbTableStyle> style = tablelevels::openStyle(d);
  const double margins = 2.0 * horzMargin();
  double result = 0.0;
  for (std::uint32_t r = 0; r < d->cells.size(); ++r) {
    QvTableCellContent record;
    tablelevels::measureCell(this, r, column, 0.0, 0.0, record);
    result = std::max({result, record.neededWidth, margins + style->rowTypeTextHeight(rowTypeOf(r))});
  }
  return result;
}

double QvDbTable::minRowHeightAt(std::uint32_t row) const
{
  const QvDbTableImpl* d = tableImpl();
  if (row >= d->cells.size())
    throw QvError(eInvalidInput);
  requireReadAccess();
  const QvSmartPtr<QvDbTableStyle> style = tablelevels::openStyle(d);
  double result = 0.0;
  const std::vector<QvTableCell>& cells = d->cells[row];
  for (std::uint32_t c = 0; c < cells.size(); ++c) {
    const QvTableCell& cell = cells[c];
    const double width = sumOfSizes(d->columnWidths, c, std::uint32_t(std::max(cell.mergedWidth, 1)));
    const double height = sumOfSizes(d->rowHeights, row, std::uint32_t(std::max(cell.mergedHeight, 1)));
    QvTableCellContent record;
    tablelevels::measureCell(this, row, c, width, height, record);
    result = std::max(result, record.neededHeight);
  }
  return std::max(result, 2.0 * vertMargin() + style->rowTypeTextHeight(rowTypeOf(row)) * 4.0 / 3.0);
}

double QvDbTable::minTableWidth() const
{
  double sum = 0.0;
  for (std::uint32_t c = 0, n = columnCount(); c < n; ++c)
    sum += minColumnWidthAt(c);
  return sum;
}

double QvDbTable::minTableHeight() const
{
  double sum = 0.0;
  for (std::uint32_t r = 0, n = rowCount(); r < n; ++r)
    sum += minRowHeightAt(r);
  return sum;
}

// ---- Merged ranges ----

bool QvDbTable::mergedRangeOf(std::uint32_t row, std::uint32_t column, std::uint32_t* firstRow,
                              std::uint32_t* lastRow, std::uint32_t* firstColumn, std::uint32_t* lastColumn) const
{
  requireReadAccess();
  const QvDbTableImpl* d = tableImpl();
  const QvTableCell* cell = d->cellAt(row, column);
  if (!cell)
    throw QvError(eInvalidInput);
  const auto writeOut = [&](std::uint32_t r, std::uint32_t c, const QvTableCell& owner) {
    if (firstRow)
      *firstRow = r;
    if (lastRow)
      *lastRow = r + std::uint32_t(std::max(owner.mergedHeight, 1)) - 1;
    if (firstColumn)
      *firstColumn = c;
    if (lastColumn)
      *lastColumn = c + std::uint32_t(std::max(owner.mergedWidth, 1)) - 1;
  };
  if (!cell->isMerged) {
    if (!isOwner(*cell))
      return false;
    writeOut(row, column, *cell);
    return true;
  }
  if (!firstRow && !lastRow && !firstColumn && !lastColumn)
    return true;
  for (std::uint32_t n = row + 1; n-- > 0;) {
    for (std::uint32_t m = column + 1; m-- > 0;) {
      const QvTableCell* owner = d->cellAt(n, m);
      if (owner && isOwner(*owner) && std::int64_t(n) + owner->mergedHeight > row &&
          std::int64_t(m) + owner->mergedWidth > column) {
        writeOut(n, m, *owner);
        return true;
      }
    }
  }
  return true;
}

namespace {

void checkRange(const QvDbTable* table, std::uint32_t firstRow, std::uint32_t lastRow, std::uint32_t firstColumn,
                std::uint32_t lastColumn)
{
  if (lastRow < firstRow || lastColumn < firstColumn || lastRow >= table->tableImpl()->cells.size() ||
      lastColumn >= columnsOf(table->tableImpl()))
    throw QvError(eInvalidInput);
}

// The look of one edge: colour, lineweight, hidden.
struct EdgeLook
{
  QvCmColor color;
  std::int32_t lineweight;
  bool hidden;
};

EdgeLook edgeLookOf(const QvDbTable* table, std::uint32_t row, std::uint32_t column, QvTableCellEdge edge)
{
  return {table->cellEdgeColor(row, column, edge), table->cellEdgeLineweight(row, column, edge),
          table->cellEdgeHidden(row, column, edge)};
}

void putEdgeLook(QvDbTable* table, std::uint32_t row, std::uint32_t column, QvTableCellEdge edge, const EdgeLook& look)
{
  table->putCellEdgeColor(row, column, edge, look.color);
  table->putCellEdgeLineweight(row, column, edge, std::int16_t(look.lineweight));
  table->putCellEdgeHidden(row, column, edge, look.hidden);
}

}

void QvDbTable::mergeRange(std::uint32_t firstRow, std::uint32_t lastRow, std::uint32_t firstColumn,
                           std::uint32_t lastColumn)
{
  checkRange(this, firstRow, lastRow, firstColumn, lastColumn);
  QvDbTableImpl* d = tableImpl();
  if (d->cells[firstRow][firstColumn].isMerged)
    throw QvError(eInvalidInput);
  requireWriteAccess();
  QvTableCell& first = d->cells[firstRow][firstColumn];
  first.mergedHeight = std::int32_t(lastRow - firstRow + 1);
  first.mergedWidth = std::int32_t(lastColumn - firstColumn + 1);
  const EdgeLook top = edgeLookOf(this, firstRow, firstColumn, kCellEdgeTop);
  const EdgeLook left = edgeLookOf(this, firstRow, firstColumn, kCellEdgeLeft);
  const EdgeLook right = edgeLookOf(this, firstRow, lastColumn, kCellEdgeRight);
  const EdgeLook bottom = edgeLookOf(this, lastRow, firstColumn, kCellEdgeBottom);
  for (std::uint32_t c = firstColumn + 1; c <= lastColumn; ++c) {
    makeCovered(d->cells[firstRow][c]);
    putEdgeLook(this, firstRow, c, kCellEdgeTop, top);
  }
  for (std::uint32_t r = firstRow + 1; r <= lastRow; ++r) {
    putEdgeLook(this, r, firstColumn, kCellEdgeLeft, left);
    for (std::uint32_t c = firstColumn; c <= lastColumn; ++c)
      makeCovered(d->cells[r][c]);
    putEdgeLook(this, r, lastColumn, kCellEdgeRight, right);
  }
  for (std::uint32_t c = firstColumn + 1; c <= lastColumn; ++c)
    putEdgeLook(this, lastRow, c, kCellEdgeBottom, bottom);
}

void QvDbTable::unmergeRange(std::uint32_t firstRow, std::uint32_t lastRow, std::uint32_t firstColumn,
                             std::uint32_t lastColumn)
{
  checkRange(this, firstRow, lastRow, firstColumn, lastColumn);
  QvDbTableImpl* d = tableImpl();
  if (!isOwner(d->cells[firstRow][firstColumn]))
    throw QvError(eInvalidInput);
  requireWriteAccess();
  for (std::uint32_t r = firstRow; r <= lastRow; ++r) {
    for (std::uint32_t c = firstColumn; c <= lastColumn; ++c) {
      QvTableCell& cell = d->cells[r][c];
      cell.isMerged = false;
      cell.mergedWidth = cell.mergedHeight = 1;
    }
  }
}

// ---- Rows and columns ----

void QvDbTable::insertColumnsAt(std::uint32_t column, double width, std::uint32_t count)
{
  QvDbTableImpl* d = tableImpl();
  if (!d->cells.empty() && column > d->cells[0].size())
    throw QvError(eInvalidInput);
  requireWriteAccess();
  const std::uint32_t columns = d->cells.empty() ? 0 : std::uint32_t(d->cells[0].size());
  const bool inner = column != 0 && column != columns;
  for (std::uint32_t k = 0; k < count && !d->cells.empty(); ++k) {
    if (inner) {
      for (std::uint32_t u = 0; u < d->cells.size(); ++u) {
        const Range range = rangeOf(this, u, column);
        std::vector<QvTableCell>& row = d->cells[u];
        row.insert(row.begin() + column, QvTableCell());
        QvTableCell& added = row[column];
        QvTableCell& former = row[column + 1];
        if (former.isMerged) {
          makeCovered(added);
          if (u == range.firstRow)
            ++d->cells[range.firstRow][range.firstColumn].mergedWidth;
        }
        else if (isOwner(former)) {
          added.mergedHeight = former.mergedHeight;
          added.mergedWidth = former.mergedWidth + 1;
          QvDbTableImpl::setCellValueText(added, QvDbTableImpl::cellValueText(former));
          QvDbTableImpl::setCellValueText(former, QvString());
          makeCovered(former);
        }
      }
    }
    else {
      const std::size_t before = d->cells[0].size();
      const QvTableCell& corner = d->cells[0][0];
      const bool wholeTitle = rowTypeOf(0) == kTableTitleRow && !corner.isMerged &&
                              std::uint64_t(corner.mergedWidth) == before && corner.mergedHeight == 1;
      for (std::vector<QvTableCell>& row : d->cells)
        row.insert(row.begin() + column, QvTableCell());
      if (wholeTitle && column != 0) {
        makeCovered(d->cells[0][column]);
        ++d->cells[0][0].mergedWidth;
      }
      else if (wholeTitle) {
        QvTableCell& owner = d->cells[0][0];
        QvTableCell& previous = d->cells[0][1];
        owner.mergedWidth = std::int32_t(before + 1);
        copyContent(previous, owner);
        makeCovered(previous);
      }
    }
  }
  d->columnWidths.insert(d->columnWidths.begin() + std::min<std::size_t>(column, d->columnWidths.size()), count,
                         width);
  d->numColumns = std::uint32_t(d->columnWidths.size());
}

void QvDbTable::removeColumnsAt(std::uint32_t column, std::uint32_t count)
{
  QvDbTableImpl* d = tableImpl();
  if (std::uint64_t(column) + count + 1 > columnsOf(d))
    throw QvError(eInvalidInput);
  requireWriteAccess();
  for (std::uint32_t k = 0; k < count; ++k) {
    for (std::uint32_t u = 0; u < d->cells.size(); ++u) {
      const Range range = rangeOf(this, u, column);
      std::vector<QvTableCell>& row = d->cells[u];
      QvTableCell& removed = row[column];
      if (removed.isMerged && u == range.firstRow) {
        QvTableCell& owner = d->cells[range.firstRow][range.firstColumn];
        if (owner.mergedWidth > 1)
          --owner.mergedWidth;
      }
      else if (!removed.isMerged && removed.mergedWidth > 1 && column + 1 < row.size()) {
        QvTableCell& next = row[column + 1];
        next.isMerged = false;
        copyContent(removed, next);
        next.mergedWidth = removed.mergedWidth - 1;
        next.mergedHeight = removed.mergedHeight;
      }
      row.erase(row.begin() + column);
    }
    if (column < d->columnWidths.size())
      d->columnWidths.erase(d->columnWidths.begin() + column);
  }
  d->numColumns = std::uint32_t(d->columnWidths.size());
}

void QvDbTable::insertRowsAt(std::uint32_t row, double height, std::uint32_t count)
{
  QvDbTableImpl* d = tableImpl();
  if (row > d->cells.size())
    throw QvError(eInvalidInput);
  requireWriteAccess();
  const bool inner = row != 0 && row != d->cells.size();
  for (std::uint32_t k = 0; k < count; ++k) {
    std::vector<QvTableCell> added(d->numColumns);
    if (inner) {
      const std::uint32_t columns = std::uint32_t(std::min<std::size_t>(added.size(), d->cells[row].size()));
      for (std::uint32_t c = 0; c < columns;) {
        const Range range = rangeOf(this, row, c);
        if (!d->cells[row][c].isMerged || range.firstRow == row) {
          ++c;
          continue;
        }
        for (std::uint32_t m = c; m <= range.lastColumn && m < added.size(); ++m)
          makeCovered(added[m]);
        ++d->cells[range.firstRow][range.firstColumn].mergedHeight;
        c = std::max(range.lastColumn, c) + 1;
      }
    }
    d->cells.insert(d->cells.begin() + row, std::move(added));
    d->rowHeights.insert(d->rowHeights.begin() + std::min<std::size_t>(row, d->rowHeights.size()), height);
  }
  d->numRows = std::uint32_t(d->rowHeights.size());
}

void QvDbTable::removeRowsAt(std::uint32_t row, std::uint32_t count)
{
  QvDbTableImpl* d = tableImpl();
  if (std::uint64_t(row) + count + 1 > d->cells.size())
    throw QvError(eInvalidInput);
  requireWriteAccess();
  for (std::uint32_t k = 0; k < count; ++k) {
    if (row < d->rowHeights.size())
      d->rowHeights.erase(d->rowHeights.begin() + row);
    const std::uint32_t columns = std::uint32_t(std::min<std::size_t>(d->numColumns, d->cells[row].size()));
    for (std::uint32_t c = 0; c < columns;) {
      QvTableCell& cell = d->cells[row][c];
      const Range range = rangeOf(this, row, c);
      if (cell.isMerged && range.firstRow != row) {
        QvTableCell& owner = d->cells[range.firstRow][range.firstColumn];
        if (owner.mergedHeight > 1)
          --owner.mergedHeight;
        c = std::max(range.lastColumn, c) + 1;
      }
      else if (!cell.isMerged && cell.mergedHeight > 1 && c < d->cells[row + 1].size()) {
        QvTableCell& below = d->cells[row + 1][c];
        copyContent(cell, below);
        below.isMerged = false;
        below.mergedWidth = cell.mergedWidth;
        below.mergedHeight = cell.mergedHeight - 1;
        c += std::uint32_t(std::max(cell.mergedWidth, 1));
      }
      else {
        ++c;
      }
    }
    d->cells.erase(d->cells.begin() + row);
  }
  d->numRows = std::uint32_t(d->rowHeights.size());
}
