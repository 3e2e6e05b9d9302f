#include "objects/proxy/QvDbProxyObject.h"

#include "database/classes/QvDbPendingClasses.h"
#include "database/conversion/QvDbIdMapping.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "entities/proxy/QvDbProxyEntity.h"

QV_DEFINE_MEMBERS_WITH(QvDbProxyObject, QvDbObject, u"AcDbProxyObject", &QvDbProxyObject::createInstance,
                       (QvClassFilingData{0, 0, 0, u"ACAD_PROXY_OBJECT", qvpending::kObjectDbxApplication}))
QV_DEFINE_DB_FACTORY(QvDbProxyObject, QvDbProxyObjectImpl)

void QvDbProxyObjectImpl::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbObjectImpl::writeRoundTripData(object, mode, version);
  kept.writeRoundTripData(object, mode, version);
}

void QvDbProxyObjectImpl::readRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbObjectImpl::readRoundTripData(object, mode, version);
  kept.readRoundTripHook(object, mode, version);
}

QvSmartPtr<QvDbProxyObject> QvDbProxyObject::makeFor(QvRxClass* keptClass)
{
  QvRxClass* descriptor = classDescriptor();
  if (!descriptor)
    throw QvError(eNotInitializedYet);
  QvSmartPtr<QvDbProxyObject> proxy(descriptor->instantiate());
  proxy->proxyImpl()->kept.proxiedClass = keptClass;
  proxy->proxyImpl()->kept.madeForClass = true;
  return proxy;
}

QvProxyStuff* keptProxyDataOf(QvDbObject* object)
{
  return const_cast<QvProxyStuff*>(keptProxyDataOf(static_cast<const QvDbObject*>(object)));
}

const QvProxyStuff* keptProxyDataOf(const QvDbObject* object)
{
  if (const auto* entity = dynamic_cast<const QvDbProxyEntity*>(object))
    return &entity->proxyImpl()->kept;
  if (const auto* plain = dynamic_cast<const QvDbProxyObject*>(object))
    return &plain->proxyImpl()->kept;
  return nullptr;
}

std::uint32_t QvDbProxyObject::keptProxyFlags() const
{
  requireReadAccess();
  return proxyImpl()->kept.proxyFlags();
}

QvString QvDbProxyObject::keptClassName() const
{
  requireReadAccess();
  const QvRxClass* kept = proxyImpl()->kept.proxiedClass.get();
  return kept ? kept->className() : QvString();
}

QvString QvDbProxyObject::originalDxfName() const
{
  requireReadAccess();
  const QvRxClass* kept = proxyImpl()->kept.proxiedClass.get();
  return kept ? kept->dxfClassName() : QvString();
}

QvString QvDbProxyObject::originalAppName() const
{
  requireReadAccess();
  const QvRxClass* kept = proxyImpl()->kept.proxiedClass.get();
  return kept ? kept->applicationName() : QvString();
}

std::vector<QvProxyReference> QvDbProxyObject::references() const
{
  requireReadAccess();
  return proxyImpl()->kept.references;
}

const QvProxyStuff& QvDbProxyObject::keptData() const
{
  requireReadAccess();
  return proxyImpl()->kept;
}

int QvDbProxyObject::erasePermission(bool) const
{
  return keptProxyFlags() & kProxyEraseAllowed ? eOk : eCannotBeErased;
}

int QvDbProxyObject::cloningMergeStyle() const
{
  const std::uint32_t flags = keptProxyFlags();
  if (flags & kProxyMergeReplace)
    return 2;
  return flags & kProxyMergeMangle ? 4 : 1;
}

QvSmartPtr<QvDbObject> QvDbProxyObject::deepCloneInto(QvDbIdMapping& mapping) const
{
  requireReadAccess();
  if (!proxyImpl()->kept.allowsClone(nullptr))
    return nullptr;
  return QvDbObject::deepCloneInto(mapping);
}

QvSmartPtr<QvDbObject> QvDbProxyObject::wblockCloneInto(QvDbIdMapping& mapping) const
{
  requireReadAccess();
  if (!proxyImpl()->kept.allowsClone(&mapping))
    return nullptr;
  QvSmartPtr<QvDbObject> clone = QvDbObject::wblockCloneInto(mapping);
  if (clone)
    proxyImpl()->kept.listClassIn(mapping.destinationDatabase());
  return clone;
}

int QvDbProxyObject::readDwgData(QvDbDwgFiler* filer)
{
  requireWriteAccess();
  if (const int result = QvDbObject::readDwgData(filer))
    return result;
  QvProxyStuff& kept = proxyImpl()->kept;
  const bool hadClass = kept.proxiedClass != nullptr;
  kept.readDwgData(filer);
  if (filer->filerKind() == kFileFiler && !hadClass)
    restoreFromProxy(this, filer->controller());
  return eOk;
}

void QvDbProxyObject::writeDwgData(QvDbDwgFiler* filer) const
{
  requireReadAccess();
  QvDbObject::writeDwgData(filer);
  proxyImpl()->kept.writeDwgData(filer);
}

int QvDbProxyObject::readDxfData(QvDbDxfFiler* filer)
{
  requireWriteAccess();
  if (const int result = QvDbObject::readDxfData(filer))
    return result;
  QvProxyStuff& kept = proxyImpl()->kept;
  int result = eOk;
  if (filer->atSubclass(kProxyObjectMarker) || filer->atSubclass(kZombieObjectMarker))
    result = kept.readDxfData(filer, nullptr, this);
  // Written under its own class: the rest is the class's own groups.
  else if (!filer->atObjectEnd() && !filer->atExtendedData())
    result = kept.captureObjectDxf(filer);
  // A record that names no class cannot be kept.
  return result == eOk && !kept.proxiedClass ? eNoClassId : result;
}

int QvDbProxyObject::readDxf(QvDbDxfFiler* filer)
{
  if (const int result = QvDbObject::readDxf(filer))
    return result;
  proxyImpl()->kept.readRoundTripData(this);
  // The kept class may be one the system has by now.
  if (filer->filerKind() == kFileFiler)
    restoreFromProxy(this, filer->controller());
  return eOk;
}

void QvDbProxyObject::writeDxf(QvDbDxfFiler* filer) const
{
  proxyImpl()->kept.prepareSaveUnwrapped(filer);
  QvDbObject::writeDxf(filer);
}

QvRxClass* QvDbProxyObject::savingClass() const
{
  return proxyImpl()->kept.classForSave(classOf());
}

void QvDbProxyObject::writeDxfData(QvDbDxfFiler* filer) const
{
  requireReadAccess();
  QvDbObject::writeDxfData(filer);
  proxyImpl()->kept.writeDxfData(filer, nullptr);
}
