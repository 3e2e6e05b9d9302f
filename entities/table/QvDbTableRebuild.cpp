#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTable.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "entities/QvDbLine.h"
#include "entities/QvDbTrace.h"
#include "entities/table/QvBlockEntityReuse.h"
#include "entities/table/QvDbTable.h"
#include "entities/table/QvDbTableLevels.h"
#include "entities/text/QvDbMText.h"
#include "entities/text/QvTextFields.h"
#include "objects/fields/QvDbField.h"
#include "runtime/QvError.h"

#include <cmath>

// The table's anonymous block written anew from its grid: the cells' contents made and
// measured, the rows and columns grown to them, then per cell its background and
// content, then the grid lines, all reusing the ids of what the block held.

namespace {

constexpr std::int16_t kHiddenEdgeColor = 8;

QvTableCellRoom roomOf(const QvDbTable* table, double width, double height)
{
  return {width, height, table->horzMargin(), table->vertMargin(), table->flowDirection() == 1};
}

// A field made from the source without its child fields.
QvSmartPtr<QvDbField> fieldCopy(const QvDbField& source)
{
  QvSmartPtr<QvDbField> copy = QvDbField::cast(source.cloneObject().get());
  if (copy)
    copy->setChildIds({});
  return copy;
}

// The source's child fields copied under the copy, each with its own children.
void copyChildFields(QvDbDatabase* database, const QvDbField& source, QvDbField& copy, int depth)
{
  if (depth >= QvDbField::kMaxNesting)
    throw QvError(eInvalidInput);
  std::vector<QvDbObjectId> children;
  for (const QvDbObjectId& childId : source.childIds()) {
    const QvSmartPtr<QvDbField> child = QvDbField::cast(childId.fetchObject(kForRead).get());
    QvSmartPtr<QvDbField> childCopy = child ? fieldCopy(*child) : QvSmartPtr<QvDbField>();
    if (!childCopy)
      continue;
    children.push_back(database->addObject(childCopy.get(), copy.objectImpl()->objectId()));
    copyChildFields(database, *child, *childCopy, depth + 1);
  }
  copy.setChildIds(children);
}

// The cell's text shows the cell's field as its own "TEXT" field, so that it follows the
// field and draws on the field background. The text holds a copy: the table keeps its
// own field, which a later rebuild's erase of the block's old pieces must never take.
void attachCellField(QvDbDatabase* database, QvDbMText& text, const QvDbObjectId& fieldId)
{
  const QvSmartPtr<QvDbField> source = QvDbField::cast(fieldId.fetchObject(kForRead).get());
  if (!source)
    return;
  const QvSmartPtr<QvDbField> copy = fieldCopy(*source);
  if (!copy)
    return;
  text.attachField(kTextFieldName, copy.get());
  copyChildFields(database, *source, *copy, 0);
}

// Every cell measured in the room of its span, which stays inside the grid.
QvTableContentGrid measureCells(const QvDbTable* table)
{
  const QvDbTableImpl* d = table->tableImpl();
  const std::uint32_t rows = std::uint32_t(d->cells.size());
  const std::uint32_t columns = rows == 0 ? 0 : std::uint32_t(d->cells[0].size());
  QvTableContentGrid contents(rows, std::vector<QvTableCellContent>(columns));
  for (std::uint32_t r = 0; r < rows; ++r) {
    for (std::uint32_t c = 0; c < columns && c < d->cells[r].size(); ++c) {
      const QvTableCell& cell = d->cells[r][c];
      if (cell.isMerged)
        continue;
      QvTableCellContent& record = contents[r][c];
      record.rowSpan = spanInsideGrid(cell.mergedHeight, r, rows);
      record.columnSpan = spanInsideGrid(cell.mergedWidth, c, columns);
      tablelevels::measureCell(table, r, c, sumOfSizes(d->columnWidths, c, record.columnSpan),
                               sumOfSizes(d->rowHeights, r, record.rowSpan), record);
    }
  }
  return contents;
}

// Turns about z by the table angle.
QvGeVector3d turned(const QvGeVector3d& v, double angle)
{
  return multiplyMatrixVector(QvGeMatrix4x4::rotationOf(angle, QvGeVector3d::zAxisVector, QvGePoint3d::originPoint), v);
}

}

namespace tablelevels {

void measureCell(const QvDbTable* table, std::uint32_t row, std::uint32_t column, double width, double height,
                 QvTableCellContent& record)
{
  const QvTableCell* cell = table->tableImpl()->cellAt(row, column);
  if (!cell || cell->isMerged)
    return;
  QvDbDatabase* database = table->objectImpl()->database();
  const QvTableCellRoom room = roomOf(table, width, height);
  if (cell->cellType == kTableTextCell) {
    QvTableTextCell text;
    text.text = QvDbTableImpl::cellValueText(*cell);
    text.fieldId = cell->contentId;
    text.textStyleId = table->cellTextStyle(row, column);
    text.textHeight = table->cellTextHeight(row, column);
    text.contentColor = table->cellContentColor(row, column);
    text.rotation = cell->rotation;
    text.quarterTurns = std::max(table->cellTextQuarterTurns(row, column), 0);
    text.alignment = table->cellAlignment(row, column);
    measureTextCell(text, room, database, record);
  }
  else if (!cell->contentId.isNullId()) {
    QvTableBlockCell block;
    block.blockId = cell->contentId;
    for (const QvTableCellAttribute& attribute : cell->attributeValues)
      block.attributes.emplace_back(attribute.attributeDefinitionId, attribute.text);
    block.rotation = cell->rotation;
    block.blockScale = cell->blockScale;
    block.isAutofit = cell->isAutofit;
    block.alignment = table->cellAlignment(row, column);
    measureBlockCell(block, room, database, record);
  }
}

}

int QvDbTable::rebuildBlock(bool force)
{
  QvDbTableImpl* d = tableImpl();
  if (!force && !graphicsChanged())
    return eOk;
  if (d->tableStyleId.isNullId() || !d->tableStyleId.hasObjectInMemory())
    return eInvalidInput;
  if (d->cells.empty())
    layOutGrid();
  QvDbDatabase* database = d->database();
  if (!database)
    return eInvalidInput;
  requireWriteAccess();
  const bool rowsUp = flowDirection() == 1;
  d->tableValueFlags = 6 | (titleSuppressed() ? 0x20 : 0) | (rowsUp ? 0 : 0x10);

  QvSmartPtr<QvDbBlockTableRecord> block;
  if (d->blockRecordId.isNullId()) {
    block = QvDbBlockTableRecord::makeObject();
    block->setName(u"*T");
    QvSmartPtr<QvDbBlockTable>(database->blockTableId().openObjectOrThrow(kForWrite))->add(block.get());
    setBlockTableRecord(block->selfId());
  }
  else {
    block = QvSmartPtr<QvDbBlockTableRecord>(d->blockRecordId.openObjectOrThrow(kForWrite).get());
  }
  QvBlockEntityReuse reuse(block.get());

  QvTableContentGrid contents = measureCells(this);
  if (fitGridToContents(contents, d->rowHeights, d->columnWidths))
    contents = measureCells(this);

  QvGeVector3d xd = multiplyMatrixVector(QvGeMatrix4x4::inverseFrameOfNormal(d->normal), d->horizontalDirection);
  xd.makeUnit();
  QvGeVector3d yd = rowsUp ? QvGeVector3d::zAxisVector.cross(xd) : xd.cross(QvGeVector3d::zAxisVector);
  yd.makeUnit();
  const double angle = std::atan2(xd.y, xd.x);
  const QvTableGridPlan plan = planTableGrid(contents, d->rowHeights, d->columnWidths, xd, yd);

  for (const QvTableGridPlan::Cell& place : plan.cells) {
    if (!cellFillNone(place.row, place.column)) {
      const QvSmartPtr<QvDbSolid> fill = QvDbSolid::instantiate();
      const QvGePoint3d corners[] = {place.origin, place.origin + place.across, place.origin + place.down,
                                     place.origin + place.across + place.down};
      for (int i = 0; i < 4; ++i)
        fill->putCornerPoint(i, corners[i]);
      fill->setPropertiesFrom(this);
      fill->setColor(cellFillColor(place.row, place.column));
      reuse.put(fill.get());
    }
    const QvTableCellContent& record = contents[place.row][place.column];
    if (!record.hasEntity)
      continue;
    const QvGePoint3d at = place.origin + turned(record.offset, angle);
    // The content lies on the table's layer, as the grid does.
    record.entity->setPropertiesFrom(this);
    if (const QvSmartPtr<QvDbMText> text = QvDbMText::cast(record.entity.get())) {
      text->setColor(cellContentColor(place.row, place.column));
      reuse.put(text.get());
      if (const QvTableCell* cell = d->cellAt(place.row, place.column); cell && cell->cellType == kTableTextCell)
        attachCellField(database, *text, cell->contentId);
      text->putLocation(at);
      text->putDirection(turned(text->xDirectionVector(), angle));
    }
    else {
      record.entity->transformInPlace(
          QvGeMatrix4x4::translationOf(at - QvGePoint3d::originPoint) *
          QvGeMatrix4x4::scalingUniformOf(record.contentScale, QvGePoint3d::originPoint) *
          QvGeMatrix4x4::rotationOf(angle, QvGeVector3d::zAxisVector, QvGePoint3d::originPoint));
      reuse.put(record.entity.get());
    }
  }

  QvDbObjectId defpoints;
  for (const QvTableGridPlan::Line& piece : plan.lines) {
    const QvSmartPtr<QvDbLine> line = QvDbLine::instantiate();
    line->putStartPoint(piece.from);
    line->putEndPoint(piece.to);
    line->setPropertiesFrom(this);
    const QvTableCellEdge edge = QvTableCellEdge(piece.edge);
    line->setLineWeight(std::int16_t(cellEdgeLineweight(piece.row, piece.column, edge)));
    line->setColor(cellEdgeColor(piece.row, piece.column, edge));
    if (cellEdgeHidden(piece.row, piece.column, edge)) {
      if (defpoints.isNullId())
        defpoints = database->defpointsLayerId(true);
      line->setLayerId(defpoints);
      line->setColorIndex(kHiddenEdgeColor);
    }
    reuse.put(line.get());
  }
  reuse.eraseRest();
  return eOk;
}
