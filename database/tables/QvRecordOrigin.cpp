#include "database/tables/QvRecordOrigin.h"

#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbAbstractViewTableRecord.h"
#include "database/tables/QvDbBlockTableRecord.h"

QvGePoint3d recordOriginPoint(const QvDbSymbolTableRecordImpl* record)
{
  if (const auto* block = dynamic_cast<const QvDbBlockTableRecordImpl*>(record))
    return block->origin;
  if (const auto* view = dynamic_cast<const QvDbAbstractViewTableRecordImpl*>(record))
    return QvGePoint3d(view->ucsYAxis.x, view->ucsYAxis.y, view->ucsYAxis.z);
  return QvGePoint3d::originPoint;
}
