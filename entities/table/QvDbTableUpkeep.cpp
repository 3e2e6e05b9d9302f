#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "entities/QvDbCurve.h"
#include "entities/QvDbLoadChecks.h"
#include "entities/table/QvDbTable.h"
#include "entities/table/QvDbTableLevels.h"
#include "objects/aux/QvDbDictionaryVar.h"
#include "objects/styles/QvDbTableStyle.h"
#include "runtime/QvError.h"

#include <cmath>

// Where a table's cells lie in the world, how the table moves and scales, the style a
// new table takes from its drawing, the rebuild when it is closed after a change, and
// its audit.

namespace {

constexpr int kMessageTableStyle = 465;
constexpr int kMessageBlockMissing = 364;
constexpr const char16_t* kCurrentTableStyleVariable = u"CTABLESTYLE";
constexpr const char16_t* kStandardTableStyle = u"Standard";

// The cell's rectangle in table coordinates; eInvalidInput outside the grid.
QvTableCellBox cellBoxOf(const QvDbTable* table, std::uint32_t row, std::uint32_t column)
{
  const QvDbTableImpl* d = table->tableImpl();
  const QvTableCell* cell = d->cellAt(row, column);
  if (!cell)
    throw QvError(eInvalidInput);
  const std::uint32_t rows = std::uint32_t(d->cells.size());
  const std::uint32_t columns = std::uint32_t(d->cells[0].size());
  QvTableCellBox box;
  box.x = sumOfSizes(d->columnWidths, 0, column);
  box.y = sumOfSizes(d->rowHeights, 0, row);
  box.width = sumOfSizes(d->columnWidths, column, spanInsideGrid(cell->mergedWidth, column, columns));
  box.height = sumOfSizes(d->rowHeights, row, spanInsideGrid(cell->mergedHeight, row, rows));
  box.rowsUp = table->flowDirection() == 1;
  return box;
}

QvGeMatrix4x4 frameOf(const QvDbTable* table)
{
  return tableFrame(table->position(), table->normal(), table->direction());
}

// The drawing's current table style ("CTABLESTYLE", else "Standard"), made with the
// drawing's defaults when its dictionary lacks it; the variable is made when missing.
QvDbObjectId currentTableStyle(QvDbDatabase* database)
{
  const QvSmartPtr<QvDbDictionary> styles(database->tableStyleDictionaryId(true).openObjectOrThrow(kForRead).get());
  const QvSmartPtr<QvDbDictionaryVar> variable = database->dictionaryVariable(kCurrentTableStyleVariable, kForRead);
  const QvString name = variable ? variable->value() : QvString(kStandardTableStyle);
  QvDbObjectId styleId = styles->getAt(name);
  if (styleId.isNullId()) {
    const QvSmartPtr<QvDbTableStyle> style = QvDbTableStyle::makeObject();
    style->putDescription(name);
    style->setDatabaseDefaults(database);
    styleId = style->postToDatabase(database, name);
  }
  if (!variable)
    database->dictionaryVariable(kCurrentTableStyleVariable, kForWrite)->setValue(name);
  return styleId;
}

}

std::vector<QvGePoint3d> QvDbTable::cellCorners(std::uint32_t row, std::uint32_t column, bool outer) const
{
  requireReadAccess();
  const QvTableCellBox box = cellBoxOf(this, row, column);
  std::vector<QvGePoint3d> corners = outer ? box.corners() : box.innerCorners(horzMargin(), vertMargin());
  const QvGeMatrix4x4 frame = frameOf(this);
  for (QvGePoint3d& corner : corners)
    corner = multiplyMatrixPoint(frame, corner);
  return corners;
}

QvGePoint3d QvDbTable::cellAnchorPoint(std::uint32_t row, std::uint32_t column) const
{
  requireReadAccess();
  const QvTableCellBox box = cellBoxOf(this, row, column);
  return multiplyMatrixPoint(frameOf(this), box.anchor(cellAlignment(row, column), horzMargin(), vertMargin()));
}

int QvDbTable::transformInPlace(const QvGeMatrix4x4& matrix)
{
  if (!matrix.isConformal())
    return eCannotScaleNonUniformly;
  requireWriteAccess();
  QvDbTableImpl* d = tableImpl();
  const QvGeMatrix4x4 moved = matrix * frameOf(this);
  const QvGeVector3d xAxis = moved.xColumn();
  const double s = xAxis.norm();
  d->position = QvGePoint3d::originPoint + moved.translationColumn();
  d->horizontalDirection = xAxis / s;
  d->normal = moved.zColumn() / s;
  // World points of the extended data move along, as with any block reference.
  transformXData(matrix);
  if (std::fabs(1.0 - s) <= tablelevels::kSameDouble)
    return eOk;

  putHorzMargin(horzMargin() * s);
  putVertMargin(vertMargin() * s);
  for (double& height : d->rowHeights)
    height *= s;
  for (double& width : d->columnWidths)
    width *= s;
  for (std::uint32_t r = 0; r < d->cells.size(); ++r) {
    const double rowHeight = rowTypeTextHeight(rowTypeOf(r)) * s;
    for (std::uint32_t c = 0; c < d->cells[r].size(); ++c) {
      if (d->cells[r][c].cellType == kTableBlockCell) {
        putCellBlockScale(r, c, cellBlockScale(r, c) * s);
        continue;
      }
      const double height = cellTextHeight(r, c) * s;
      if (std::fabs(height - rowHeight) > tablelevels::kSameDouble)
        putCellTextHeight(r, c, height);
    }
  }
  for (const std::uint32_t rowType : {kTableTitleRow, kTableHeaderRow, kTableDataRow})
    putRowTypeTextHeight(rowTypeTextHeight(rowType) * s, rowType);
  return eOk;
}

int QvDbTable::transformedCopy(const QvGeMatrix4x4& matrix, QvSmartPtr<QvDbEntity>& copy) const
{
  requireReadAccess();
  // Not the block reference's: the table's own transform moves its extended data along.
  return QvDbEntity::transformedCopy(matrix, copy);
}

int QvDbTable::databaseDefaultsHook(QvDbDatabase* database, bool)
{
  tableImpl()->tableStyleId = currentTableStyle(database);
  return eOk;
}

void QvDbTable::closeHook()
{
  QvDbTableImpl* d = tableImpl();
  const QvDbDatabase* database = d->database();
  if (database && canWrite() && !database->isSaving() && !isUndoing() && !isErased() && graphicsChanged()) {
    if (d->cells.empty())
      d->layOutGrid();
    d->afterDxfRead();
    rebuildBlock(false);
  }
  QvDbBlockReference::closeHook();
}

void QvDbTableImpl::audit(QvDbAuditInfo* info)
{
  QvDbDatabase* owner = database();
  if (!owner)
    throw QvError(eNoDatabase);
  QvDbBlockReferenceImpl::audit(info);
  const QvSmartPtr<QvDbObject> self = objectId().fetchObject(kForRead, true);
  const bool fix = info->repairsErrors();
  int found = 0;
  int fixed = 0;

  bool styleValid = false;
  try {
    styleValid = QvDbTableStyle::cast(tableStyleId.openObjectOrThrow(kForRead).get()) != nullptr;
  }
  catch (const QvError&) {
  }
  if (!styleValid) {
    ++found;
    info->printError(self.get(), auditMessage(owner, kMessageTableStyle, auditIdText(tableStyleId).text()),
                     auditMessage(owner, kMessageInvalid), auditMessage(owner, kMessageSetToDefault));
    if (fix) {
      tableStyleId = currentTableStyle(owner);
      ++fixed;
    }
  }

  // A range must span at least one cell and stay inside the grid.
  const std::uint32_t rows = std::uint32_t(cells.size());
  for (std::uint32_t r = 0; r < rows; ++r) {
    const std::uint32_t columns = std::uint32_t(cells[r].size());
    for (std::uint32_t c = 0; c < columns; ++c) {
      QvTableCell& cell = cells[r][c];
      if (cell.isMerged)
        continue;
      const std::uint32_t height = spanInsideGrid(cell.mergedHeight, r, rows);
      const std::uint32_t width = spanInsideGrid(cell.mergedWidth, c, columns);
      if (std::int64_t(height) == cell.mergedHeight && std::int64_t(width) == cell.mergedWidth)
        continue;
      ++found;
      info->printError(self.get(), QvString::format(u"Cell (%u, %u) spans (%d x %d)", r, c, int(cell.mergedHeight),
                                                    int(cell.mergedWidth)),
                       auditMessage(owner, kMessageNotInRange, 1, int(std::max(rows - r, columns - c))),
                       QvString::format(u"Set to (%u x %u)", height, width));
      if (fix) {
        cell.mergedHeight = std::int32_t(height);
        cell.mergedWidth = std::int32_t(width);
        ++fixed;
      }
    }
  }
  info->addErrorsFound(found);
  if (fix)
    info->addErrorsFixed(fixed);
}

void rebuildMissingTableBlocksAfterLoad(QvDbDatabase* database, QvDbAuditInfo* info)
{
  if (QvLiveCount<QvDbTableImpl>::live() == 0)
    return;
  for (const QvDbObjectId& id : loadedObjectIds<QvDbTable>(database)) {
    QvDbObjectId blockId;
    bool missing = false;
    {
      const QvSmartPtr<QvDbTable> table(id.openObjectOrThrow(kForRead));
      blockId = table->tableImpl()->blockRecordId;
      // A block that is erased or no block record counts as missing.
      const QvSmartPtr<QvDbBlockTableRecord> block(
          kQvNoCheck, blockId.isNullId() || blockId.wasErased() ? nullptr : blockId.fetchObject(kForRead).get());
      if (block && !block->makeEntityIterator()->done())
        continue;
      missing = !block;
    }
    const QvSmartPtr<QvDbTable> table(id.openObjectOrThrow(kForWrite));
    if (missing)
      table->tableImpl()->blockRecordId = QvDbObjectId();
    if (table->rebuildBlock(true) != eOk)
      continue;
    const QvString found = missing ? auditMessage(database, kMessageBlockMissing, auditIdText(blockId).text())
                                   : auditMessage(database, kMessageBlockRecord, auditIdText(blockId).text());
    reportRepair(info, id, found, missing ? u"" : u"Empty", u"Rebuilt from the table's grid");
  }
}
