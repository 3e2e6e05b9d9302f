#include "database/QvDbDimStyleTableRecord.h"

QV_DEFINE_MEMBERS_WITH(QvDbDimStyleTableRecord, QvDbSymbolTableRecord, u"AcDbDimStyleTableRecord",
                       &QvDbDimStyleTableRecord::createInstance,
                       (QvClassFilingData{19, 0, 0, u"DIMSTYLE", kStandardClassApplicationName}))
QV_DEFINE_DB_FACTORY(QvDbDimStyleTableRecord, QvDbDimStyleTableRecordImpl)

const QvDimensionInfo& QvDbDimStyleTableRecord::dimensionVariables() const
{
  requireReadAccess();
  return *styleImpl();
}

void QvDbDimStyleTableRecord::setDimensionVariables(const QvDimensionInfo& values)
{
  requireWriteAccess();
  styleImpl()->assignFrom(values);
}
