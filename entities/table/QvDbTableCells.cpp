#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "entities/table/QvDbTable.h"
#include "entities/table/QvDbTableLevels.h"
#include "entities/text/QvDbAttributeDefinition.h"
#include "runtime/QvError.h"

#include <cmath>
#include <numbers>

// A cell's type and content: its text, field, rotation, block with its scale and
// rotation, and the texts of the block's attributes.

namespace {

constexpr double kQuarterTurns[] = {0.0, 1.5707963267948966, 3.141592653589793, 4.71238898038469};

// The cell, or eInvalidInput outside the grid or for a cell of another type (0 any).
QvTableCell& cellOfType(QvDbTableImpl* d, std::uint32_t row, std::uint32_t column, std::int32_t type)
{
  QvTableCell* cell = d->cellAt(row, column);
  if (!cell || (type != 0 && cell->cellType != type))
    throw QvError(eInvalidInput);
  return *cell;
}

// The cell when it is of the type, else null.
const QvTableCell* cellIfOfType(const QvDbTableImpl* d, std::uint32_t row, std::uint32_t column, std::int32_t type)
{
  const QvTableCell* cell = d->cellAt(row, column);
  return cell && cell->cellType == type ? cell : nullptr;
}

QvTableCellAttribute& attributeOf(QvTableCell& cell, const QvDbObjectId& definitionId)
{
  for (QvTableCellAttribute& attribute : cell.attributeValues) {
    if (attribute.attributeDefinitionId == definitionId)
      return attribute;
  }
  throw QvError(eInvalidInput);
}

}

std::int32_t QvDbTable::cellTypeAt(std::uint32_t row, std::uint32_t column) const
{
  requireReadAccess();
  const QvTableCell* cell = tableImpl()->cellAt(row, column);
  return cell ? cell->cellType : 0;
}

void QvDbTable::putCellType(std::uint32_t row, std::uint32_t column, std::int32_t type)
{
  requireWriteAccess();
  if (type != kTableTextCell && type != kTableBlockCell)
    throw QvError(eInvalidInput);
  QvTableCell& cell = cellOfType(tableImpl(), row, column, 0);
  if (cell.cellType == type)
    return;
  cell.cellType = type;
  if (type == kTableBlockCell)
    cell.isAutofit = true;
  else
    cell.contentId = QvDbObjectId();
}

void QvDbTable::clearCellContent(std::uint32_t row, std::uint32_t column)
{
  requireWriteAccess();
  QvTableCell& cell = cellOfType(tableImpl(), row, column, 0);
  cell.attributeValues.clear();
  cell.rotation = 0.0;
  cell.contentId = QvDbObjectId();
  cell.blockScale = 1.0;
  cell.cellType = kTableTextCell;
}

void QvDbTable::putCellText(std::uint32_t row, std::uint32_t column, const QvString& text)
{
  requireWriteAccess();
  QvTableCell& cell = cellOfType(tableImpl(), row, column, kTableTextCell);
  if (!cell.isMerged)
    QvDbTableImpl::setCellValueText(cell, text);
}

QvDbObjectId QvDbTable::cellFieldId(std::uint32_t row, std::uint32_t column) const
{
  requireReadAccess();
  const QvTableCell* cell = cellIfOfType(tableImpl(), row, column, kTableTextCell);
  return cell ? cell->contentId : QvDbObjectId();
}

void QvDbTable::putCellFieldId(std::uint32_t row, std::uint32_t column, const QvDbObjectId& fieldId)
{
  requireWriteAccess();
  cellOfType(tableImpl(), row, column, kTableTextCell).contentId = fieldId;
}

int QvDbTable::cellTextQuarterTurns(std::uint32_t row, std::uint32_t column) const
{
  requireReadAccess();
  const QvTableCell* cell = cellIfOfType(tableImpl(), row, column, kTableTextCell);
  if (!cell)
    return -1;
  const auto near = [&](double angle) { return std::fabs(cell->rotation - angle) <= tablelevels::kSameDouble; };
  if (near(kQuarterTurns[0]))
    return 0;
  if (near(kQuarterTurns[1]))
    return 1;
  if (near(kQuarterTurns[2]) || near(-kQuarterTurns[2]))
    return 2;
  return near(kQuarterTurns[3]) ? 3 : -1;
}

void QvDbTable::putCellTextQuarterTurns(std::uint32_t row, std::uint32_t column, int quarterTurns)
{
  requireWriteAccess();
  QvTableCell& cell = cellOfType(tableImpl(), row, column, kTableTextCell);
  if (quarterTurns < 0 || quarterTurns > 3)
    throw QvError(eInvalidInput);
  cell.rotation = kQuarterTurns[quarterTurns];
}

bool QvDbTable::cellBlockAutoScale(std::uint32_t row, std::uint32_t column) const
{
  requireReadAccess();
  const QvTableCell* cell = cellIfOfType(tableImpl(), row, column, kTableBlockCell);
  return cell ? cell->isAutofit : true;
}

void QvDbTable::putCellBlockAutoScale(std::uint32_t row, std::uint32_t column, bool autoScale)
{
  requireWriteAccess();
  cellOfType(tableImpl(), row, column, kTableBlockCell).isAutofit = autoScale;
}

QvDbObjectId QvDbTable::cellBlockId(std::uint32_t row, std::uint32_t column) const
{
  requireReadAccess();
  const QvTableCell* cell = cellIfOfType(tableImpl(), row, column, kTableBlockCell);
  return cell ? cell->contentId : QvDbObjectId();
}

void QvDbTable::putCellBlock(std::uint32_t row, std::uint32_t column, const QvDbObjectId& blockId, bool autoScale)
{
  if (blockId.isNullId() || !blockId.hasObjectInMemory())
    throw QvError(eInvalidInput);
  requireWriteAccess();
  QvTableCell& cell = cellOfType(tableImpl(), row, column, kTableBlockCell);
  if (cell.isMerged)
    return;
  cell.contentId = blockId;
  cell.isAutofit = autoScale;
  const QvSmartPtr<QvDbBlockTableRecord> block(blockId.openObjectOrThrow(kForRead).get());
  if (!block->hasAttributeDefinitions())
    return;
  std::int16_t index = 0;
  for (QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(); !it->done(); it->step()) {
    const QvSmartPtr<QvDbAttributeDefinition> definition = QvDbAttributeDefinition::cast(it->entity(kForRead).get());
    if (definition && !definition->constantFlag())
      cell.attributeValues.push_back({it->objectId(), ++index, QvString()});
  }
}

double QvDbTable::cellBlockScale(std::uint32_t row, std::uint32_t column) const
{
  requireReadAccess();
  const QvTableCell* cell = cellIfOfType(tableImpl(), row, column, kTableBlockCell);
  return cell ? cell->blockScale : 1.0;
}

void QvDbTable::putCellBlockScale(std::uint32_t row, std::uint32_t column, double scale)
{
  requireWriteAccess();
  cellOfType(tableImpl(), row, column, kTableBlockCell).blockScale = scale;
}

double QvDbTable::cellBlockRotation(std::uint32_t row, std::uint32_t column) const
{
  requireReadAccess();
  const QvTableCell* cell = cellIfOfType(tableImpl(), row, column, kTableBlockCell);
  return cell ? cell->rotation : 1.0;
}

void QvDbTable::putCellBlockRotation(std::uint32_t row, std::uint32_t column, double rotation)
{
  requireWriteAccess();
  cellOfType(tableImpl(), row, column, kTableBlockCell).rotation = rotation;
}

QvString QvDbTable::cellAttributeText(std::uint32_t row, std::uint32_t column, const QvDbObjectId& definitionId) const
{
  requireReadAccess();
  return attributeOf(cellOfType(tableImpl(), row, column, kTableBlockCell), definitionId).text;
}

void QvDbTable::putCellAttributeText(std::uint32_t row, std::uint32_t column, const QvDbObjectId& definitionId,
                                     const QvString& text)
{
  requireWriteAccess();
  attributeOf(cellOfType(tableImpl(), row, column, kTableBlockCell), definitionId).text = text;
}
