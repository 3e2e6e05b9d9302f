#include "solids/entities/QvSatImport.h"

#include "database/host/FileStreamBase.h"
#include "platform/win32/WinFileTypes.h"
#include "runtime/QvDbSystemServices.h"
#include "runtime/QvRuntime.h"
#include "solids/entities/QvDb3dSolid.h"
#include "solids/entities/QvDbBody.h"
#include "solids/entities/QvDbRegion.h"
#include "solids/modeler/QvModelerGeometryCreatorImpl.h"

namespace {

// The entity that carries a body of the geometry kind; null for an unknown kind.
QvSmartPtr<QvDbModelerGeometryEntity> entityForKind(int geometryKind)
{
  switch (geometryKind) {
  case 1:
    return QvSmartPtr<QvDbModelerGeometryEntity>(QvDbBody::makeThroughClass());
  case 3:
    return QvSmartPtr<QvDbModelerGeometryEntity>(QvDbRegion::makeThroughClass());
  case 0:
  case 2:
    return QvSmartPtr<QvDbModelerGeometryEntity>(QvDb3dSolid::makeThroughClass());
  default:
    return QvSmartPtr<QvDbModelerGeometryEntity>();
  }
}

} // namespace

int importSatFile(const QvString& path, QvArray<QvRxObjectPtr>& entities, QvString* reason)
{
  entities.clear();
  QvDbSystemServices* services = databaseSystemServices();
  if (!services)
    return eCantOpenFile;
  QvSmartPtr<QvStreamBuf> stream;
  try {
    stream = services->openFileStream(path, GENERIC_READ, kShareDenyNone, OPEN_EXISTING);
  } catch (const QvError&) {
    return eCantOpenFile;
  }
  try {
    const QvSmartPtr<QvModelerGeometryCreator> creator = makeModelerCreator();
    if (!creator)
      return eGeneralModelingFailure;
    QvArray<QvSmartPtr<QvModelerGeometry>> geometries;
    if (creator->createFromStream(geometries, stream.get(), true) != eOk) {
      if (reason) {
        stream->moveTo(0, kSeekFromStart);
        *reason = undrawableModelReason(stream.get());
      }
      return eGeneralModelingFailure;
    }
    QvArray<QvRxObjectPtr> made;
    for (const QvSmartPtr<QvModelerGeometry>& geometry : geometries) {
      if (QvSmartPtr<QvDbModelerGeometryEntity> entity = entityForKind(geometry->geometryKind())) {
        entity->setModelerGeometry(geometry.get());
        made.append(QvRxObjectPtr(entity.get()));
      }
    }
    entities = made;
    return eOk;
  } catch (const QvError&) {
    return eGeneralModelingFailure;
  }
}
