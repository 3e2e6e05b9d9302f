#include "database/conversion/QvDbHeaderRoundTrip.h"
#include "database/conversion/QvDbVersionConversion.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/core/QvDbFilerController.h"
#include "database/core/QvRxEvent.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/host/QvDwgVersion.h"
#include "entities/QvDb2dPolyline.h"
#include "entities/QvDbPolyFaceMesh.h"
#include "entities/QvRoundTripAfterLoad.h"
#include "entities/table/QvDbTable.h"
#include "views/QvDbLayout.h"
#include "views/QvDbLayoutUpdater.h"

#include <new>

namespace {

constexpr int kFailedMessage = 393;
constexpr int kAuditRecoveredMessage = 395;

// The host's meter for the length of a read, given back however the read ends.
class MeterLease
{
public:
  explicit MeterLease(QvDbHostAppServices* host)
      : m_host(host), m_meter(host ? host->acquireProgressMeter() : nullptr)
  {
  }
  ~MeterLease()
  {
    if (m_host && m_meter)
      m_host->returnProgressMeter(m_meter);
  }
  MeterLease(const MeterLease&) = delete;
  MeterLease& operator=(const MeterLease&) = delete;
  QvDbHostAppProgressMeter* meter() const { return m_meter; }

private:
  QvDbHostAppServices* m_host;
  QvDbHostAppProgressMeter* m_meter;
};

// Moves the host's meter through passes that complete a read, a step each; the meter
// starts with the first pass's text and stops at the end, however the passes end.
class PassSteps
{
public:
  PassSteps(QvDbHostAppProgressMeter* meter, const QvString& text, int passes) : m_meter(passes > 0 ? meter : nullptr)
  {
    if (m_meter) {
      m_meter->setLimit(passes);
      m_meter->start(text);
    }
  }
  ~PassSteps()
  {
    if (m_meter)
      m_meter->stop();
  }
  PassSteps(const PassSteps&) = delete;
  PassSteps& operator=(const PassSteps&) = delete;
  void passDone()
  {
    if (m_meter)
      m_meter->step();
  }

private:
  QvDbHostAppProgressMeter* m_meter;
};

// A read that failed: the loader lets the drawing go, and the audit record is told why.
void failRead(QvDbDatabase* drawing, QvDbFilerController* loader, QvDbAuditInfo* audit, const QvError& error)
{
  loader->detachDatabase();
  if (audit)
    audit->printError(auditMessage(drawing, loader->readsDxf() ? kMessageDxfFile : kMessageDwgFile),
                      error.messageText(), QvString(), auditMessage(drawing, kFailedMessage));
}

}

void QvDbDatabase::takeBackAfterLoad(QvDbHostAppProgressMeter* meter, int version, bool fromDxf)
{
  if (fromDxf || version <= kDwgVersionAC1009) {
    convertDatabaseVersion(this, fromDxf ? 1 : 0);
    if (fromDxf && version > kDwgVersionAC1015)
      takeVariableDictionaryHeaderValues(this);
    return;
  }
  PassSteps steps(meter, u"Resolving header round trip...", 3);
  if (version <= kDwgVersionAC1014)
    upgradeHeaderFromR14Data(this);
  if (version <= kDwgVersionAC1015)
    upgradeHeaderFromR15Data(this);
  else
    takeVariableDictionaryHeaderValues(this);
  steps.passDone();
  // Objects of the older releases gave back theirs as the loader read them; hatches
  // that block references stood for come back now.
  readRoundTripDataAfterLoad(this, version, false);
  steps.passDone();
  m_data->databaseVersion = kDwgVersionAC1021;
  // Every drawing leaves the read with its model and paper layouts.
  ensureLayoutsAfterLoad(this);
  steps.passDone();
}

void QvDbDatabase::readFromStream(QvStreamBuf* stream, bool partialLoad, QvDbAuditInfo* audit,
                                  const QvString& password)
{
  QvSmartPtr<QvDbFilerController> loader = QvDbFilerController::createLoader(stream, audit != nullptr);
  loader->setAuditInfo(audit);
  const bool partial = partialLoad && !audit && loader->supportsPartialLoading();
  loader->setLoadsPartially(partial);
  if (partial)
    raiseRxEvent([&](QvRxEventReactor* reactor) { reactor->partialLoadBegins(this); });
  try {
    MeterLease lease(hostServices());
    // Reading fills the drawing as the file has it: nothing is recorded for undo.
    m_data->adjustNesting(true);
    struct NestingEnd
    {
      QvDbDatabaseImpl* data;
      ~NestingEnd() { data->adjustNesting(false); }
    } nestingEnd{m_data};
    loader->attachDatabase(this, lease.meter());
    if (partial) {
      loader->completeLoad();
      loader->setDone(true);
    }
    else
      loader->finish();
    // The loaders of R13 and R14 DWG files replace each old polyline as they read it.
    const int version = loader->dwgVersion();
    const bool fromDxf = loadedFromDxf() == 1;
    const bool oldPolylines = version <= kDwgVersionAC1014 && (fromDxf || version <= kDwgVersionAC1009);
    {
      // The passes over the objects read move the meter on once the read's steps end.
      PassSteps steps(lease.meter(), u"Completing the load...", (partial ? 0 : 2) + (oldPolylines ? 1 : 0));
      if (!partial) {
        dropStrayFaceIndexesAfterLoad(this, audit);
        steps.passDone();
        rebuildMissingTableBlocksAfterLoad(this, audit);
        steps.passDone();
      }
      if (oldPolylines) {
        replaceOldPolylinesAfterLoad(this);
        steps.passDone();
      }
    }
    takeBackAfterLoad(lease.meter(), version, fromDxf);
  }
  catch (const QvError& error) {
    failRead(this, loader.get(), audit, error);
    throw;
  }
  catch (const std::bad_alloc&) {
    // A file may ask for more memory than there is: the read fails like any other.
    const QvError error(eOutOfMemory);
    failRead(this, loader.get(), audit, error);
    throw error;
  }
  m_data->ensurePagingList();
  if (audit) {
    audit->printInfo(auditMessage(this, kAuditRecoveredMessage));
    this->audit(audit);
  }
  if (!m_data->reactors().contains(layoutUpdaterInstance()))
    addReactor(layoutUpdaterInstance());
  // A new database starts with undo suspended once; the read ends that.
  m_data->adjustNesting(false);
}
