#include "solids/entities/QvDbModelerGeometryEntity.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "solids/entities/QvDb3dSolid.h"
#include "solids/entities/QvDbBody.h"
#include "solids/entities/QvDbRegion.h"
#include "entities/QvDbPlanarFields.h"
#include "geometry/QvGePlane.h"
#include "graphics/gi/QvGiCommonDraw.h"

#include <cmath>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbRegion, QvDbEntity, 37)
QV_DEFINE_DB_FACTORY(QvDbRegion, QvDbRegionImpl)
QV_DEFINE_TABLE_CLASS_MEMBERS(QvDb3dSolid, QvDbEntity, 38)
QV_DEFINE_DB_FACTORY(QvDb3dSolid, QvDb3dSolidImpl)
QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbBody, QvDbEntity, 39)
QV_DEFINE_DB_FACTORY(QvDbBody, QvDbBodyImpl)

namespace {

constexpr const char16_t* kSolidSubclass = u"AcDb3dSolid";
constexpr int kHistoryIdCode = 350;

} // namespace

// ---- What the three share ----

bool QvDbModelerGeometryEntity::isNull() const
{
  requireReadAccess();
  return !modelerImpl()->geometry;
}

int QvDbModelerGeometryEntity::writeAcisData(QvStreamBuf* stream, std::uint32_t typeVersion) const
{
  requireReadAccess();
  return modelerImpl()->modelerGeometry()->writeToStream(stream, typeVersion, true);
}

void QvDbModelerGeometryEntity::setModelerGeometry(QvModelerGeometry* geometry)
{
  requireWriteAccess();
  modelerImpl()->geometry = geometry;
  modelerImpl()->clearCaches();
}

QvSmartPtr<QvModelerGeometry> QvDbModelerGeometryEntity::modelerGeometry() const
{
  requireReadAccess();
  return modelerImpl()->modelerGeometry();
}

const wrWiresCache& QvDbModelerGeometryEntity::wiresCache() const
{
  requireReadAccess();
  return modelerImpl()->wiresCache;
}

int QvDbModelerGeometryEntity::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbEntity::readDwgData(filer))
    return result;
  return modelerImpl()->readDwgFields(filer);
}

void QvDbModelerGeometryEntity::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbEntity::writeDwgData(filer);
  modelerImpl()->writeDwgFields(filer);
}

int QvDbModelerGeometryEntity::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbEntity::readDxfData(filer))
    return result;
  return modelerImpl()->readDxfFields(filer);
}

void QvDbModelerGeometryEntity::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbEntity::writeDxfData(filer);
  modelerImpl()->writeDxfFields(filer);
}

bool QvDbModelerGeometryEntity::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  requireReadAccess();
  return modelerImpl()->drawInWorld(worldDraw);
}

void QvDbModelerGeometryEntity::drawInViewport(QvGiViewportDraw* viewportDraw) const
{
  requireReadAccess();
  modelerImpl()->drawSilhouettes(viewportDraw);
}

int QvDbModelerGeometryEntity::transformInPlace(const QvGeMatrix4x4& matrix)
{
  requireWriteAccess();
  if (const int result = modelerImpl()->transformBy(matrix))
    return result;
  transformXData(matrix);
  return eOk;
}

int QvDbModelerGeometryEntity::explode(QvArray<QvRxObjectPtr>& pieces) const
{
  requireReadAccess();
  return modelerImpl()->explode(this, pieces);
}

int QvDbModelerGeometryEntity::recolorAfter(int result)
{
  if (result == eOk)
    modelerImpl()->recolor(EntityColor(modelerImpl()->color));
  return result;
}

int QvDbModelerGeometryEntity::setColor(const QvCmColor& color, bool doSubents)
{
  return recolorAfter(QvDbEntity::setColor(color, doSubents));
}

int QvDbModelerGeometryEntity::setColorIndex(std::int16_t index, bool doSubents)
{
  return recolorAfter(QvDbEntity::setColorIndex(index, doSubents));
}

int QvDbModelerGeometryEntity::setColorById(const QvDbObjectId& colorId, bool doSubents)
{
  return recolorAfter(QvDbEntity::setColorById(colorId, doSubents));
}

// ---- 3D solid ----

int QvDb3dSolid::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbModelerGeometryEntity::readDwgData(filer))
    return result;
  if (filer->dwgVersion() > kDwgR2004)
    impl()->historyId = filer->readHardOwnerId();
  return eOk;
}

void QvDb3dSolid::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbModelerGeometryEntity::writeDwgData(filer);
  if (filer->dwgVersion() > kDwgR2004)
    filer->writeHardOwnerId(impl()->historyId);
}

int QvDb3dSolid::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbModelerGeometryEntity::readDxfData(filer))
    return result;
  if (filer->atSubclass(kSolidSubclass))
    while (!filer->atFieldsEnd())
      if (filer->nextCode() == kHistoryIdCode)
        impl()->historyId = filer->readObjectId();
  return eOk;
}

void QvDb3dSolid::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbModelerGeometryEntity::writeDxfData(filer);
  if (filer->dwgVersion() >= kDwgAC701a) {
    filer->writeSubclassMarker(kSolidSubclass);
    filer->writeObjectId(kHistoryIdCode, impl()->historyId);
  }
}

int QvDb3dSolid::explode(QvArray<QvRxObjectPtr>& pieces) const
{
  const int result = QvDbModelerGeometryEntity::explode(pieces);
  if (result != eCannotExplodeEntity || !makeModelerCreator())
    return result;
  QvSmartPtr<QvDbBody> body = instantiateEntity<QvDbBody>();
  body->setModelerGeometry(impl()->geometry.get());
  body->setPropertiesFrom(this);
  pieces.append(body);
  return eOk;
}

void QvDb3dSolid::createBox(double x, double y, double z)
{
  requireWriteAccess();
  impl()->clearCaches();
  impl()->modelerGeometry()->createBox(x, y, z);
}

void QvDb3dSolid::createFrustum(double height, double radiusX, double radiusY, double topRadius)
{
  requireWriteAccess();
  impl()->clearCaches();
  impl()->modelerGeometry()->createFrustum(height, radiusX, radiusY, topRadius);
}

void QvDb3dSolid::createSphere(double radius)
{
  requireWriteAccess();
  impl()->clearCaches();
  impl()->modelerGeometry()->createSphere(radius);
}

void QvDb3dSolid::createTorus(double majorRadius, double minorRadius)
{
  requireWriteAccess();
  impl()->clearCaches();
  impl()->modelerGeometry()->createTorus(majorRadius, minorRadius);
}

void QvDb3dSolid::createWedge(double x, double y, double z)
{
  requireWriteAccess();
  impl()->clearCaches();
  impl()->modelerGeometry()->createWedge(x, y, z);
}

namespace {

// What a sweep of a region answers before the modeler is asked: 5 without a region or
// without its model.
int checkSweptRegion(const QvDbRegion* region)
{
  return region && !region->isNull() ? int(eOk) : int(eInvalidInput);
}

} // namespace

int QvDb3dSolid::extrude(const QvDbRegion* region, double height, double taperAngle)
{
  requireWriteAccess();
  if (const int result = checkSweptRegion(region))
    return result;
  if (std::abs(height) <= 1e-6)
    return eOutOfRange;
  return impl()->modelerGeometry()->extrudeRegion(region, height, taperAngle) == eOk ? int(eOk)
                                                                                     : int(eGeneralModelingFailure);
}

int QvDb3dSolid::revolve(const QvDbRegion* region, const QvGePoint3d& axisPoint, const QvGeVector3d& axisDirection,
                         double angle)
{
  requireWriteAccess();
  if (const int result = checkSweptRegion(region))
    return result;
  return impl()->modelerGeometry()->revolveRegion(region, axisPoint, axisDirection, angle) == eOk
             ? int(eOk)
             : int(eGeneralModelingFailure);
}

QvDbObjectId QvDb3dSolid::historyId() const
{
  requireReadAccess();
  return impl()->historyId;
}

// ---- Region ----

bool QvDbRegion::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  requireReadAccess();
  // Regions shade for renders and explodes; otherwise they draw their face loops.
  const int kind = worldDraw ? worldDraw->regenKind() : 0;
  if (kind == kGiRenderCommand || kind == kGiForExplode)
    return modelerImpl()->drawInWorld(worldDraw);
  return modelerImpl()->drawFaceEdges(worldDraw);
}

int QvDbRegion::containingPlane(QvGePlane& plane, QvDbPlanarity& planarity) const
{
  requireReadAccess();
  planarity = kPlanar;
  return modelerImpl()->getPlane(plane);
}

int QvDbRegion::getNormal(QvGeVector3d& normal) const
{
  QvGePlane plane;
  QvDbPlanarity planarity;
  const int result = containingPlane(plane, planarity);
  normal = result == eOk ? plane.normal() : QvGeVector3d::zAxisVector;
  return result;
}
