#include "entities/block/QvDbMInsertBlock.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "entities/block/QvDbInsertFields.h"
#include "entities/QvDbLoadChecks.h"
#include "geometry/QvGeExtents3d.h"

#include <algorithm>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbMInsertBlock, QvDbBlockReference, 8)
QV_DEFINE_DB_FACTORY(QvDbMInsertBlock, QvDbMInsertBlockImpl)

namespace {

constexpr int kMessageRows = 379;
constexpr int kMessageColumns = 380;

int atLeastOne(std::int16_t count)
{
  return std::max<int>(count, 1);
}

}

void QvDbMInsertBlockImpl::audit(QvDbAuditInfo* info)
{
  QvDbBlockReferenceImpl::audit(info);
  const QvDbDatabase* db = database();
  const QvSmartPtr<QvDbObject> self = objectId().fetchObject(kForRead, true);
  std::int32_t errors = 0;
  for (auto [count, message] : {std::pair{&rowCount, kMessageRows}, std::pair{&columnCount, kMessageColumns}}) {
    if (*count > 0)
      continue;
    ++errors;
    info->printError(self.get(), auditMessage(db, message, int(*count)), auditMessage(db, kMessageNotPositive),
                     auditMessage(db, kMessageSetTo, 1));
    if (info->repairsErrors())
      *count = 1;
  }
  info->addErrorsFound(errors);
  if (info->repairsErrors())
    info->addErrorsFixed(errors);
}

QvSmartPtr<QvDbMInsertBlock> QvDbMInsertBlock::instantiate()
{
  return makeObject();
}

std::int16_t QvDbMInsertBlock::rowCount() const
{
  requireReadAccess();
  return gridImpl()->rowCount;
}

std::int16_t QvDbMInsertBlock::columnCount() const
{
  requireReadAccess();
  return gridImpl()->columnCount;
}

double QvDbMInsertBlock::rowSpacing() const
{
  requireReadAccess();
  return gridImpl()->rowSpacing;
}

double QvDbMInsertBlock::columnSpacing() const
{
  requireReadAccess();
  return gridImpl()->columnSpacing;
}

void QvDbMInsertBlock::setRowCount(std::int16_t count)
{
  requireWriteAccess();
  gridImpl()->rowCount = count;
}

void QvDbMInsertBlock::setColumnCount(std::int16_t count)
{
  requireWriteAccess();
  gridImpl()->columnCount = count;
}

void QvDbMInsertBlock::setRowSpacing(double spacing)
{
  requireWriteAccess();
  gridImpl()->rowSpacing = spacing;
}

void QvDbMInsertBlock::setColumnSpacing(double spacing)
{
  requireWriteAccess();
  gridImpl()->columnSpacing = spacing;
}

bool QvDbMInsertBlock::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  requireReadAccess();
  const QvDbMInsertBlockImpl* d = gridImpl();
  const int columns = atLeastOne(d->columnCount);
  const int rows = int(std::min<std::int64_t>(atLeastOne(d->rowCount), std::max<std::int64_t>(kMaxDrawnCells / columns, 1)));
  const int drawnColumns = int(std::min<std::int64_t>(columns, kMaxDrawnCells));
  // The spacings are world distances along the transform's axes.
  const QvGeMatrix4x4 transform = d->blockTransform();
  const double xLength = transform.xColumn().norm();
  const double yLength = transform.yColumn().norm();
  const QvGeVector3d columnStep(xLength > 0.0 ? d->columnSpacing / xLength : 0.0, 0.0, 0.0);
  const QvGeVector3d rowStep(0.0, yLength > 0.0 ? d->rowSpacing / yLength : 0.0, 0.0);
  drawCells(worldDraw, rows, drawnColumns, columnStep, rowStep);
  return true;
}

int QvDbMInsertBlock::geometricExtents(QvGeExtents3d& extents) const
{
  requireReadAccess();
  const QvDbMInsertBlockImpl* d = gridImpl();
  const QvSmartPtr<QvDbObject> object = d->blockRecordId.fetchObject(kForRead);
  if (!object)
    return eInvalidExtents;
  const QvSmartPtr<QvDbBlockTableRecord> block(object.get());
  QvGeExtents3d single;
  if (const int result = block->geometricExtents(single))
    return result;
  single.transformByMatrix(d->blockTransform());
  for (const QvSmartPtr<QvDbObjectIterator> it = d->makeIterator(); !it->done(); it->step()) {
    QvGeExtents3d own;
    if (const QvSmartPtr<QvDbEntity> attribute = it->entity(kForRead); attribute && attribute->geometricExtents(own) == eOk)
      single.addPoint(own.minPoint()).addPoint(own.maxPoint());
  }
  const QvGeMatrix4x4 transform = d->blockTransform();
  const QvGeVector3d far = double(atLeastOne(d->columnCount) - 1) * d->columnSpacing * transform.xColumn().unitCopy() +
                           double(atLeastOne(d->rowCount) - 1) * d->rowSpacing * transform.yColumn().unitCopy();
  extents = single;
  extents.addPoint(single.minPoint() + far).addPoint(single.maxPoint() + far);
  return eOk;
}

int QvDbMInsertBlock::transformInPlace(const QvGeMatrix4x4& matrix)
{
  if (const int result = QvDbBlockReference::transformInPlace(matrix))
    return result;
  const double scale = matrix.axisScale();
  gridImpl()->rowSpacing *= scale;
  gridImpl()->columnSpacing *= scale;
  return eOk;
}

QV_INSERT_FIELDS_FILING(QvDbMInsertBlock, gridImpl)
