#include "entities/proxy/QvDbProxyEntity.h"

#include "database/classes/QvDbPendingClasses.h"
#include "database/conversion/QvDbIdMapping.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbFilerController.h"
#include "database/core/QvRoundTripXrecord.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/graphics/QvGrDataSaver.h"
#include "entities/QvDbPlanarFields.h"
#include "geometry/QvGeMatrix4x4.h"
#include "objects/proxy/QvDbProxyEntityData.h"

QV_DEFINE_MEMBERS_WITH(QvDbProxyEntity, QvDbEntity, u"AcDbProxyEntity", &QvDbProxyEntity::createInstance,
                       (QvClassFilingData{0, 0, 0, u"ACAD_PROXY_ENTITY", qvpending::kObjectDbxApplication}))
QV_DEFINE_DB_FACTORY(QvDbProxyEntity, QvDbProxyEntityImpl)

namespace {

// Graphics of 8 bytes or fewer (the empty stream of a file) count as none.
constexpr std::size_t kEmptyGraphicsSize = 8;
constexpr int kMessageEmptyProxyEntity = 450;

// A proxy entity record without data: noted to the load's audit, else to the host; a
// repairing load erases it.
void reportEmptyProxy(QvDbProxyEntity* entity, QvDbDxfFiler* filer)
{
  const QvDbDatabase* database = filer->database();
  const QvDbFilerController* controller = filer->controller();
  QvDbAuditInfo* info = controller ? controller->auditInfo() : nullptr;
  reportRepair(info, entity->objectImpl()->objectId(),
               auditMessage(database, kMessageEmptyProxyEntity, auditObjectText(entity).text()),
               auditMessage(database, kMessageInvalid), QvString(), info && info->repairsErrors());
  entity->proxyImpl()->emptyRecord = true;
  if (info && info->repairsErrors())
    entity->setErased(true);
}

} // namespace

QvSmartPtr<QvDbProxyEntity> QvDbProxyEntity::makeFor(QvRxClass* keptClass)
{
  QvSmartPtr<QvDbProxyEntity> proxy = instantiateEntity<QvDbProxyEntity>();
  proxy->proxyImpl()->kept.proxiedClass = keptClass;
  proxy->proxyImpl()->kept.madeForClass = true;
  return proxy;
}

void QvDbProxyEntityImpl::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbEntityImpl::writeRoundTripData(object, mode, version);
  // Releases before R13 have no proxies: the entities of its graphics take its place.
  if (version >= kDwgAC1012) {
    kept.writeRoundTripData(object, mode, version);
    return;
  }
  replaceByExplosion(object, version);
}

void QvDbProxyEntityImpl::readRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbEntityImpl::readRoundTripData(object, mode, version);
  kept.readRoundTripHook(object, mode, version);
}

// ---- Kept class ----

std::int32_t QvDbProxyEntity::storedGraphicsKind() const
{
  requireReadAccess();
  return proxyImpl()->storedGraphicsKind;
}

std::uint32_t QvDbProxyEntity::keptProxyFlags() const
{
  requireReadAccess();
  return proxyImpl()->kept.proxyFlags();
}

QvString QvDbProxyEntity::keptClassName() const
{
  requireReadAccess();
  const QvRxClass* kept = proxyImpl()->kept.proxiedClass.get();
  return kept ? kept->className() : QvString();
}

QvString QvDbProxyEntity::keptDxfName() const
{
  requireReadAccess();
  const QvRxClass* kept = proxyImpl()->kept.proxiedClass.get();
  return kept ? kept->dxfClassName() : QvString();
}

QvString QvDbProxyEntity::keptApplicationName() const
{
  requireReadAccess();
  const QvRxClass* kept = proxyImpl()->kept.proxiedClass.get();
  return kept ? kept->applicationName() : QvString();
}

std::vector<QvProxyReference> QvDbProxyEntity::keptReferences() const
{
  requireReadAccess();
  return proxyImpl()->kept.references;
}

const QvProxyStuff& QvDbProxyEntity::keptData() const
{
  requireReadAccess();
  return proxyImpl()->kept;
}

// ---- Edits the flags permit ----

int QvDbProxyEntity::erasePermission(bool) const
{
  return proxyImpl()->emptyRecord || keptProxyFlags() & kProxyEraseAllowed ? eOk : eNotAllowedForThisProxy;
}

int QvDbProxyEntity::setColor(const QvCmColor& color, bool doSubents)
{
  return permitted(kProxyColorChangeAllowed, [&] { return QvDbEntity::setColor(color, doSubents); });
}

int QvDbProxyEntity::setColorIndex(std::int16_t index, bool doSubents)
{
  return permitted(kProxyColorChangeAllowed, [&] { return QvDbEntity::setColorIndex(index, doSubents); });
}

int QvDbProxyEntity::setColorById(const QvDbObjectId& colorId, bool doSubents)
{
  return permitted(kProxyColorChangeAllowed, [&] { return QvDbEntity::setColorById(colorId, doSubents); });
}

int QvDbProxyEntity::setPlotStyleByType(int type, const QvDbObjectId& id, bool doSubents)
{
  return permitted(kProxyPlotStyleNameChangeAllowed,
                   [&] { return QvDbEntity::setPlotStyleByType(type, id, doSubents); });
}

int QvDbProxyEntity::setPlotStyleByName(const QvString& name, bool doSubents)
{
  return permitted(kProxyPlotStyleNameChangeAllowed, [&] { return QvDbEntity::setPlotStyleByName(name, doSubents); });
}

int QvDbProxyEntity::setLayerId(const QvDbObjectId& id, bool doSubents)
{
  return permitted(kProxyLayerChangeAllowed, [&] { return QvDbEntity::setLayerId(id, doSubents); });
}

int QvDbProxyEntity::setLayerByName(const QvString& name, bool doSubents)
{
  return permitted(kProxyLayerChangeAllowed, [&] { return QvDbEntity::setLayerByName(name, doSubents); });
}

int QvDbProxyEntity::setLinetypeId(const QvDbObjectId& id, bool doSubents)
{
  return permitted(kProxyLinetypeChangeAllowed, [&] { return QvDbEntity::setLinetypeId(id, doSubents); });
}

int QvDbProxyEntity::setLinetypeByName(const QvString& name, bool doSubents)
{
  return permitted(kProxyLinetypeChangeAllowed, [&] { return QvDbEntity::setLinetypeByName(name, doSubents); });
}

int QvDbProxyEntity::setLinetypeScale(double scale, bool doSubents)
{
  return permitted(kProxyLinetypeScaleChangeAllowed,
                   [&] { return QvDbEntity::setLinetypeScale(scale, doSubents); });
}

int QvDbProxyEntity::setVisibility(int visibility, bool doSubents)
{
  return permitted(kProxyVisibilityChangeAllowed, [&] { return QvDbEntity::setVisibility(visibility, doSubents); });
}

int QvDbProxyEntity::setLineWeight(std::int16_t lineWeight, bool doSubents)
{
  return permitted(kProxyLineweightChangeAllowed, [&] { return QvDbEntity::setLineWeight(lineWeight, doSubents); });
}

int QvDbProxyEntity::transformInPlace(const QvGeMatrix4x4& matrix)
{
  if (!matrix.isConformal() || !(keptProxyFlags() & kProxyTransformAllowed))
    return eCannotScaleNonUniformly;
  requireWriteAccess();
  QvDbProxyEntityImpl* d = proxyImpl();
  d->savedGraphics = transformGraphics(d->savedGraphics, d->database(), matrix);
  // The object the proxy stands for moves by the product when it is rebuilt.
  if (d->database())
    keepProxyTransform(this, matrix);
  transformXData(matrix);
  return eOk;
}

// ---- Cloning ----

QvSmartPtr<QvDbObject> QvDbProxyEntity::deepCloneInto(QvDbIdMapping& mapping) const
{
  requireReadAccess();
  if (!proxyImpl()->kept.allowsClone(nullptr))
    return nullptr;
  return QvDbEntity::deepCloneInto(mapping);
}

QvSmartPtr<QvDbObject> QvDbProxyEntity::wblockCloneInto(QvDbIdMapping& mapping) const
{
  requireReadAccess();
  if (!proxyImpl()->kept.allowsClone(&mapping))
    return nullptr;
  QvSmartPtr<QvDbObject> clone = QvDbEntity::wblockCloneInto(mapping);
  if (clone)
    proxyImpl()->kept.listClassIn(mapping.destinationDatabase());
  return clone;
}

// ---- Filing ----

int QvDbProxyEntity::readDwgData(QvDbDwgFiler* filer)
{
  requireWriteAccess();
  if (const int result = QvDbEntity::readDwgData(filer))
    return result;
  QvDbProxyEntityImpl* d = proxyImpl();
  const bool hadClass = d->kept.proxiedClass != nullptr;
  d->kept.readDwgData(filer);
  if (filer->filerKind() == kFileFiler) {
    const QvDbDatabase* database = d->database();
    if (d->savedGraphics.length() <= kEmptyGraphicsSize)
      d->storedGraphicsKind = 0;
    else
      d->storedGraphicsKind = !database || database->currentPROXYGRAPHICS() != 0 ? 2 : 1;
    if (!hadClass)
      restoreFromProxy(this, filer->controller());
  }
  return eOk;
}

void QvDbProxyEntity::writeDwgData(QvDbDwgFiler* filer) const
{
  requireReadAccess();
  QvDbEntity::writeDwgData(filer);
  proxyImpl()->kept.writeDwgData(filer);
}

int QvDbProxyEntity::readDxfData(QvDbDxfFiler* filer)
{
  requireWriteAccess();
  if (const int result = QvDbEntity::readDxfData(filer))
    return result;
  QvDbProxyEntityImpl* d = proxyImpl();
  // A record stored under its own class is never in the proxy form, whatever markers it
  // lacks.
  if (!d->kept.madeForClass && (filer->atSubclass(kProxyEntityMarker) || filer->atSubclass(kZombieEntityMarker))) {
    const int result = d->kept.readDxfData(filer, &d->savedGraphics, this);
    d->storedGraphicsKind = d->savedGraphics.length() <= kEmptyGraphicsSize ? 0 : 2;
    return result;
  }
  // Written under its own class: the rest is the class's own groups. Without markers
  // nothing tells them from the entity's: all of the record's groups are kept.
  filer->atMissingMarker();
  if (!filer->atObjectEnd() && !filer->atExtendedData())
    return d->kept.captureObjectDxf(filer);
  reportEmptyProxy(this, filer);
  return eOk;
}

int QvDbProxyEntity::readDxf(QvDbDxfFiler* filer)
{
  if (const int result = QvDbEntity::readDxf(filer))
    return result;
  proxyImpl()->kept.readRoundTripData(this);
  // The kept class may be one the system has by now.
  if (filer->filerKind() == kFileFiler)
    restoreFromProxy(this, filer->controller());
  return eOk;
}

void QvDbProxyEntity::writeDxf(QvDbDxfFiler* filer) const
{
  proxyImpl()->kept.prepareSaveUnwrapped(filer);
  QvDbEntity::writeDxf(filer);
}

QvRxClass* QvDbProxyEntity::savingClass() const
{
  return proxyImpl()->kept.classForSave(classOf());
}

void QvDbProxyEntity::writeDxfData(QvDbDxfFiler* filer) const
{
  requireReadAccess();
  if (filer->dwgVersion() <= kDwgR12)
    return;
  QvDbEntity::writeDxfData(filer);
  const QvDbProxyEntityImpl* d = proxyImpl();
  d->kept.writeDxfData(filer, &d->savedGraphics);
}
