#include "database/core/QvDbAuditInfo.h"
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

constexpr int kDwgFileMessage = 143;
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

// A read that failed: the loader lets the drawing go, and the audit record is told why.
void failRead(QvDbDatabase* drawing, QvDbFilerController* loader, QvDbAuditInfo* audit, const QvError& error)
{
  loader->detachDatabase();
  if (audit)
    audit->printError(auditMessage(drawing, kDwgFileMessage), error.messageText(), QvString(),
                      auditMessage(drawing, kFailedMessage));
}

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
    // A DXF load reads back what older releases kept as it ends; the DWG loaders read
    // each object's as they read it.
    const bool readsAtEnd = loader->addLoadResolver(makeRoundTripResolver(loader.get()));
    if (partial) {
      loader->completeLoad();
      loader->setDone(true);
    }
    else {
      loader->finish();
      dropStrayFaceIndexesAfterLoad(this, audit);
      rebuildMissingTableBlocksAfterLoad(this, audit);
    }
    // The loaders of R13 and R14 DWG files replace each old polyline as they read it.
    const int version = loader->dwgVersion();
    if (version <= kDwgVersionAC1014 && (readsAtEnd || version <= kDwgVersionAC1009))
      replaceOldPolylinesAfterLoad(this);
    if (!readsAtEnd)
      readRoundTripDataAfterLoad(this, version, false);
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
  if (audit) {
    audit->printInfo(auditMessage(this, kAuditRecoveredMessage));
    this->audit(audit);
  }
  const int version = loader->dwgVersion();
  if (version >= kDwgVersionAC1010 && version <= kDwgVersionAC1015)
    m_data->databaseVersion = kDwgVersionAC1021;
  // Every drawing leaves the read with its model and paper layouts; the DXF loader
  // repairs those of newer releases itself, before its references are resolved.
  if (!(loadedFromDxf() == 1 && version > kDwgVersionAC1015))
    ensureLayoutsAfterLoad(this);
  if (!m_data->reactors().contains(layoutUpdaterInstance()))
    addReactor(layoutUpdaterInstance());
  // A new database starts with undo suspended once; the read ends that.
  m_data->adjustNesting(false);
}
