#include "database/conversion/QvDbVersionConversion.h"

#include "database/conversion/QvDbConversionMeter.h"
#include "database/conversion/QvDbHeaderRoundTrip.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDwgVersion.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/QvRoundTripAfterLoad.h"
#include "runtime/QvDbSystemServices.h"
#include "runtime/QvRuntime.h"
#include "views/QvDbLayout.h"

namespace {

constexpr int kCurrentVersion = kDwgVersionAC1021;
constexpr int kCurrentMaintenance = 1;

// The nine tables in the order conversions take them.
constexpr QvDbObjectId QvDbDatabaseImpl::*kTables[] = {
    &QvDbDatabaseImpl::blockTableId,    &QvDbDatabaseImpl::layerTableId,  &QvDbDatabaseImpl::textStyleTableId,
    &QvDbDatabaseImpl::linetypeTableId, &QvDbDatabaseImpl::viewTableId,   &QvDbDatabaseImpl::ucsTableId,
    &QvDbDatabaseImpl::viewportTableId, &QvDbDatabaseImpl::regAppTableId, &QvDbDatabaseImpl::dimStyleTableId,
};

} // namespace

void QvDbDatabaseImpl::startConversionMeter()
{
  m_conversionMeter->setDatabase(this);
  m_conversionMeter->start();
}

void QvDbDatabaseImpl::stepConversionMeter()
{
  m_conversionMeter->step();
}

void QvDbDatabaseImpl::stopConversionMeter()
{
  m_conversionMeter->stop();
}

bool QvDbDatabaseImpl::isConverting() const
{
  return m_conversionMeter->isRunning();
}

void QvDbDatabaseImpl::convertUp(int flag, int sourceVersion)
{
  QvDbDatabase* drawing = database();
  if (sourceVersion <= kDwgVersionAC1014)
    upgradeHeaderFromR14Data(drawing);
  if (sourceVersion <= kDwgVersionAC1015)
    upgradeHeaderFromR15Data(drawing);
  ensureLayoutsAfterLoad(drawing);
  // Objects still in the file take theirs as the loader reads them.
  if (filerController())
    return;
  const QvSmartPtr<QvDbDictionary> named(namedObjectsDictionaryId.openObjectOrThrow(kForWrite).get());
  named->objectImpl()->readRoundTripData(named.get(), flag, sourceVersion);
  for (QvDbObjectId QvDbDatabaseImpl::*table : kTables) {
    const QvSmartPtr<QvDbSymbolTable> symbols((this->*table).openObjectOrThrow(kForWrite).get());
    symbols->objectImpl()->readRoundTripData(symbols.get(), flag, sourceVersion);
  }
  readRoundTripDataAfterLoad(drawing, sourceVersion, flag == 1);
}

void QvDbDatabaseImpl::recodeSymbolTables()
{
  const int systemCodePage = databaseSystemServices()->systemCodePage();
  const int drawingCodePage = header().DWGCODEPAGE;
  if (drawingCodePage == systemCodePage)
    return;
  for (QvDbObjectId QvDbDatabaseImpl::*table : kTables) {
    const QvSmartPtr<QvDbSymbolTable> symbols((this->*table).openObjectOrThrow(kForWrite).get());
    symbols->tableImpl()->recodeRecordNames(systemCodePage, drawingCodePage);
  }
}

void convertDatabaseVersion(QvDbDatabase* database, int flag)
{
  QvDbDatabaseImpl* data = database->databaseImpl();
  const int version = database->fileVersion();
  if (version == kCurrentVersion)
    return;
  data->startConversionMeter();
  struct MeterStop
  {
    QvDbDatabaseImpl* data;
    ~MeterStop() { data->stopConversionMeter(); }
  } meterStop{data};
  data->convertUp(flag, version);
  database->setFileVersion(kCurrentVersion);
  data->databaseMaintenanceVersion = kCurrentMaintenance;
}

bool databaseStateFlag(const QvDbDatabase* database)
{
  return database->databaseImpl()->isConverting();
}
