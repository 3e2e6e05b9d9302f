#include "entities/dimension/QvDbDimensionKinds.h"

#include "database/classes/QvDbClassTable.h"
#include "database/classes/QvDbPendingClasses.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbFiler.h"

#include <cmath>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbOrdinateDimension, QvDbDimension, 20)
QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbRotatedDimension, QvDbDimension, 21)
QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbAlignedDimension, QvDbDimension, 22)
QV_DEFINE_TABLE_CLASS_MEMBERS(QvDb3PointAngularDimension, QvDbDimension, 23)
QV_DEFINE_TABLE_CLASS_MEMBERS(QvDb2LineAngularDimension, QvDbDimension, 24)
QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbRadialDimension, QvDbDimension, 25)
QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbDiametricDimension, QvDbDimension, 26)
QV_DEFINE_MEMBERS_WITH(QvDbArcDimension, QvDbDimension, u"AcDbArcDimension", &QvDbArcDimension::createInstance,
                       (QvClassFilingData{kDwgR2004, 0, 0x401, u"ARC_DIMENSION", qvpending::kObjectDbxApplication}))
QV_DEFINE_MEMBERS_WITH(QvDbRadialDimensionLarge, QvDbDimension, u"AcDbRadialDimensionLarge",
                       &QvDbRadialDimensionLarge::createInstance,
                       (QvClassFilingData{kDwgR2004, 0, 0x401, u"LARGE_RADIAL_DIMENSION",
                                          qvpending::kObjectDbxApplication}))

QV_DEFINE_DB_FACTORY(QvDbOrdinateDimension, QvDbOrdinateDimensionImpl)
QV_DEFINE_DB_FACTORY(QvDbRotatedDimension, QvDbRotatedDimensionImpl)
QV_DEFINE_DB_FACTORY(QvDbAlignedDimension, QvDbAlignedDimensionImpl)
QV_DEFINE_DB_FACTORY(QvDb3PointAngularDimension, QvDb3PointAngularDimensionImpl)
QV_DEFINE_DB_FACTORY(QvDb2LineAngularDimension, QvDb2LineAngularDimensionImpl)
QV_DEFINE_DB_FACTORY(QvDbRadialDimension, QvDbRadialDimensionImpl)
QV_DEFINE_DB_FACTORY(QvDbDiametricDimension, QvDbDiametricDimensionImpl)
QV_DEFINE_DB_FACTORY(QvDbArcDimension, QvDbArcDimensionImpl)
QV_DEFINE_DB_FACTORY(QvDbRadialDimensionLarge, QvDbRadialDimensionLargeImpl)

namespace {

// A point of an R12 DIMENSION group by group: x, y and z of the codes base, base + 10
// and base + 20 (13/23/33 and so on).
bool readR12Point(int code, int base, QvDbDxfFiler* filer, QvGePoint3d& point)
{
  if (code != base)
    return false;
  point = filer->readPoint3d();
  return true;
}

// Before R11 ("AC1005") R12 files hold 2D points.
void writeR12Point(QvDbDxfFiler* filer, int code, const QvGePoint3d& point)
{
  if (filer->dwgVersion() < kDwgAC1005)
    filer->writePoint2d(code, QvGePoint2d(point.x, point.y));
  else
    filer->writePoint3d(code, point);
}

// An angle in the old plane as it lies in the new one.
double followAngle(double angle, const QvGeMatrix4x4& planeMap)
{
  const QvGeVector3d direction = multiplyMatrixVector(planeMap, QvGeVector3d(std::cos(angle), std::sin(angle), 0.0));
  return std::atan2(direction.y, direction.x);
}

bool pointOf(int code, int wanted, const QvGePoint3d& value, QvGePoint3d& point)
{
  if (code != wanted)
    return false;
  point = value;
  return true;
}

}

// ---- Aligned and rotated ----

void QvDbAlignedDimensionImpl::readDwgKind(QvDbDwgFiler* filer)
{
  point13 = filer->readPoint3d();
  point14 = filer->readPoint3d();
  definitionPoint = filer->readPoint3d();
  obliqueAngle = filer->readDouble();
}

void QvDbAlignedDimensionImpl::writeDwgKind(QvDbDwgFiler* filer) const
{
  filer->writePoint3d(point13);
  filer->writePoint3d(point14);
  filer->writePoint3d(definitionPoint);
  filer->writeDouble(obliqueAngle);
}

bool QvDbAlignedDimensionImpl::readDxfKindGroup(int code, QvDbDxfFiler* filer, bool r12)
{
  switch (code) {
  case 12:
    if (r12)
      return false;
    filer->readPoint3d();
    return true;
  case 13: point13 = filer->readPoint3d(); return true;
  case 14: point14 = filer->readPoint3d(); return true;
  case 50: filer->readAngle(); return true;
  case 52: obliqueAngle = filer->readAngle(); return true;
  default: return false;
  }
}

void QvDbAlignedDimensionImpl::writeDxfKind(QvDbDxfFiler* filer) const
{
  filer->writePoint3d(13, point13);
  filer->writePoint3d(14, point14);
}

void QvDbAlignedDimensionImpl::writeDxfR12Kind(QvDbDxfFiler* filer) const
{
  writeR12Point(filer, 13, point13);
  writeR12Point(filer, 14, point14);
  filer->writeAngleIfNotDefault(52, obliqueAngle, 0.0);
}

void QvDbAlignedDimensionImpl::transformKind(const QvGeMatrix4x4& matrix, const QvGeMatrix4x4&,
                                             const QvGeVector3d&)
{
  point13 = multiplyMatrixPoint(matrix, point13);
  point14 = multiplyMatrixPoint(matrix, point14);
}

void QvDbAlignedDimensionImpl::setKindElevation(double elevation, const QvGeMatrix4x4& toPlane,
                                                const QvGeMatrix4x4& toWorld)
{
  point13 = atElevation(point13, elevation, toPlane, toWorld);
  point14 = atElevation(point14, elevation, toPlane, toWorld);
}

bool QvDbAlignedDimensionImpl::kindPoint(int code, QvGePoint3d& point) const
{
  return pointOf(code, 13, point13, point) || pointOf(code, 14, point14, point);
}

void QvDbRotatedDimensionImpl::readDwgKind(QvDbDwgFiler* filer)
{
  QvDbAlignedDimensionImpl::readDwgKind(filer);
  rotation = filer->readDouble();
}

void QvDbRotatedDimensionImpl::writeDwgKind(QvDbDwgFiler* filer) const
{
  QvDbAlignedDimensionImpl::writeDwgKind(filer);
  filer->writeDouble(rotation);
}

bool QvDbRotatedDimensionImpl::readDxfKindGroup(int code, QvDbDxfFiler* filer, bool r12)
{
  if (code == 50) {
    rotation = filer->readAngle();
    return true;
  }
  return QvDbAlignedDimensionImpl::readDxfKindGroup(code, filer, r12);
}

void QvDbRotatedDimensionImpl::writeDxfKind(QvDbDxfFiler* filer) const
{
  QvDbAlignedDimensionImpl::writeDxfKind(filer);
  filer->writeAngleIfNotDefault(50, rotation, 0.0);
}

void QvDbRotatedDimensionImpl::writeDxfR12Kind(QvDbDxfFiler* filer) const
{
  filer->writePoint3d(13, point13);
  filer->writePoint3d(14, point14);
  filer->writeAngleIfNotDefault(50, rotation, 0.0);
  filer->writeAngleIfNotDefault(52, obliqueAngle, 0.0);
}

void QvDbRotatedDimensionImpl::transformKind(const QvGeMatrix4x4& matrix, const QvGeMatrix4x4& planeMap,
                                             const QvGeVector3d& oldNormal)
{
  QvDbAlignedDimensionImpl::transformKind(matrix, planeMap, oldNormal);
  rotation = followAngle(rotation, planeMap);
}

// ---- Radial and diametric ----

void QvDbRadialDimensionImpl::readDwgKind(QvDbDwgFiler* filer)
{
  definitionPoint = filer->readPoint3d();
  point15 = filer->readPoint3d();
  leaderLength = filer->readDouble();
}

void QvDbRadialDimensionImpl::writeDwgKind(QvDbDwgFiler* filer) const
{
  filer->writePoint3d(definitionPoint);
  filer->writePoint3d(point15);
  filer->writeDouble(leaderLength);
}

void QvDbDiametricDimensionImpl::readDwgKind(QvDbDwgFiler* filer)
{
  point15 = filer->readPoint3d();
  definitionPoint = filer->readPoint3d();
  leaderLength = filer->readDouble();
}

void QvDbDiametricDimensionImpl::writeDwgKind(QvDbDwgFiler* filer) const
{
  filer->writePoint3d(point15);
  filer->writePoint3d(definitionPoint);
  filer->writeDouble(leaderLength);
}

bool QvDbRadialDimensionImpl::readDxfKindGroup(int code, QvDbDxfFiler* filer, bool)
{
  switch (code) {
  case 15: point15 = filer->readPoint3d(); return true;
  case 40: leaderLength = filer->readDouble(); return true;
  default: return false;
  }
}

void QvDbRadialDimensionImpl::writeDxfKind(QvDbDxfFiler* filer) const
{
  filer->writePoint3d(15, point15);
  filer->writeDouble(40, leaderLength);
}

void QvDbRadialDimensionImpl::writeDxfR12Kind(QvDbDxfFiler* filer) const
{
  writeR12Point(filer, 15, point15);
  filer->writeDouble(40, leaderLength);
}

void QvDbRadialDimensionImpl::transformKind(const QvGeMatrix4x4& matrix, const QvGeMatrix4x4&, const QvGeVector3d&)
{
  // The leader's end moves with the points; its length keeps its sign.
  const QvGeVector3d toDefinition = (definitionPoint - point15).unitCopy();
  const QvGePoint3d leaderEnd = multiplyMatrixPoint(matrix, point15 + toDefinition * leaderLength);
  point15 = multiplyMatrixPoint(matrix, point15);
  const double length = point15.distance(leaderEnd);
  leaderLength = leaderLength < 0.0 ? -length : length;
}

void QvDbRadialDimensionImpl::setKindElevation(double elevation, const QvGeMatrix4x4& toPlane,
                                               const QvGeMatrix4x4& toWorld)
{
  point15 = atElevation(point15, elevation, toPlane, toWorld);
}

bool QvDbRadialDimensionImpl::kindPoint(int code, QvGePoint3d& point) const
{
  return pointOf(code, 15, point15, point);
}

// ---- Angular ----

void QvDb3PointAngularDimensionImpl::readDwgKind(QvDbDwgFiler* filer)
{
  definitionPoint = filer->readPoint3d();
  point13 = filer->readPoint3d();
  point14 = filer->readPoint3d();
  point15 = filer->readPoint3d();
}

void QvDb3PointAngularDimensionImpl::writeDwgKind(QvDbDwgFiler* filer) const
{
  filer->writePoint3d(definitionPoint);
  filer->writePoint3d(point13);
  filer->writePoint3d(point14);
  filer->writePoint3d(point15);
}

bool QvDb3PointAngularDimensionImpl::readDxfKindGroup(int code, QvDbDxfFiler* filer, bool)
{
  switch (code) {
  case 13: point13 = filer->readPoint3d(); return true;
  case 14: point14 = filer->readPoint3d(); return true;
  case 15: point15 = filer->readPoint3d(); return true;
  default: return false;
  }
}

void QvDb3PointAngularDimensionImpl::writeDxfKind(QvDbDxfFiler* filer) const
{
  filer->writePoint3d(13, point13);
  filer->writePoint3d(14, point14);
  filer->writePoint3d(15, point15);
}

void QvDb3PointAngularDimensionImpl::writeDxfR12Kind(QvDbDxfFiler* filer) const
{
  writeR12Point(filer, 13, point13);
  writeR12Point(filer, 14, point14);
  writeR12Point(filer, 15, point15);
}

void QvDb3PointAngularDimensionImpl::transformKind(const QvGeMatrix4x4& matrix, const QvGeMatrix4x4&,
                                                   const QvGeVector3d&)
{
  point13 = multiplyMatrixPoint(matrix, point13);
  point14 = multiplyMatrixPoint(matrix, point14);
  point15 = multiplyMatrixPoint(matrix, point15);
}

void QvDb3PointAngularDimensionImpl::setKindElevation(double elevation, const QvGeMatrix4x4& toPlane,
                                                      const QvGeMatrix4x4& toWorld)
{
  point13 = atElevation(point13, elevation, toPlane, toWorld);
  point14 = atElevation(point14, elevation, toPlane, toWorld);
  point15 = atElevation(point15, elevation, toPlane, toWorld);
}

bool QvDb3PointAngularDimensionImpl::kindPoint(int code, QvGePoint3d& point) const
{
  return pointOf(code, 13, point13, point) || pointOf(code, 14, point14, point) || pointOf(code, 15, point15, point);
}

QvGePoint3d QvDb2LineAngularDimensionImpl::arcPointInPlane() const
{
  return normal == QvGeVector3d::zAxisVector
             ? arcPoint16
             : multiplyMatrixPoint(QvGeMatrix4x4::inverseFrameOfNormal(normal), arcPoint16);
}

void QvDb2LineAngularDimensionImpl::readDwgKind(QvDbDwgFiler* filer)
{
  const QvGePoint2d arc = filer->readPoint2d();
  point13 = filer->readPoint3d();
  point14 = filer->readPoint3d();
  point15 = filer->readPoint3d();
  definitionPoint = filer->readPoint3d();
  arcPoint16 = QvGePoint3d(arc.x, arc.y, textPosition.z);
  finishDxfKind();
}

void QvDb2LineAngularDimensionImpl::writeDwgKind(QvDbDwgFiler* filer) const
{
  const QvGePoint3d arc = arcPointInPlane();
  filer->writePoint2d(QvGePoint2d(arc.x, arc.y));
  filer->writePoint3d(point13);
  filer->writePoint3d(point14);
  filer->writePoint3d(point15);
  filer->writePoint3d(definitionPoint);
}

bool QvDb2LineAngularDimensionImpl::readDxfKindGroup(int code, QvDbDxfFiler* filer, bool r12)
{
  if (code == 16) {
    arcPoint16 = filer->readPoint3d();
    return true;
  }
  return QvDb3PointAngularDimensionImpl::readDxfKindGroup(code, filer, r12);
}

void QvDb2LineAngularDimensionImpl::finishDxfKind()
{
  if (normal != QvGeVector3d::zAxisVector)
    arcPoint16 = multiplyMatrixPoint(QvGeMatrix4x4::frameOfNormal(normal), arcPoint16);
}

void QvDb2LineAngularDimensionImpl::writeDxfKind(QvDbDxfFiler* filer) const
{
  QvDb3PointAngularDimensionImpl::writeDxfKind(filer);
  filer->writePoint3d(16, arcPointInPlane());
}

void QvDb2LineAngularDimensionImpl::writeDxfR12Kind(QvDbDxfFiler* filer) const
{
  QvDb3PointAngularDimensionImpl::writeDxfR12Kind(filer);
  writeR12Point(filer, 16, arcPointInPlane());
}

void QvDb2LineAngularDimensionImpl::transformKind(const QvGeMatrix4x4& matrix, const QvGeMatrix4x4& planeMap,
                                                  const QvGeVector3d& oldNormal)
{
  QvDb3PointAngularDimensionImpl::transformKind(matrix, planeMap, oldNormal);
  arcPoint16 = multiplyMatrixPoint(matrix, arcPoint16);
}

bool QvDb2LineAngularDimensionImpl::kindPoint(int code, QvGePoint3d& point) const
{
  return pointOf(code, 16, arcPoint16, point) || QvDb3PointAngularDimensionImpl::kindPoint(code, point);
}

// ---- Ordinate ----

void QvDbOrdinateDimensionImpl::readDwgKind(QvDbDwgFiler* filer)
{
  definitionPoint = filer->readPoint3d();
  point13 = filer->readPoint3d();
  point14 = filer->readPoint3d();
  ordinateXType = (filer->readUInt8() & 1) != 0;
}

void QvDbOrdinateDimensionImpl::writeDwgKind(QvDbDwgFiler* filer) const
{
  filer->writePoint3d(definitionPoint);
  filer->writePoint3d(point13);
  filer->writePoint3d(point14);
  filer->writeUInt8(ordinateXType ? 1 : 0);
}

bool QvDbOrdinateDimensionImpl::readDxfKindGroup(int code, QvDbDxfFiler* filer, bool)
{
  switch (code) {
  case 13: point13 = filer->readPoint3d(); return true;
  case 14: point14 = filer->readPoint3d(); return true;
  default: return false;
  }
}

void QvDbOrdinateDimensionImpl::writeDxfKind(QvDbDxfFiler* filer) const
{
  filer->writePoint3d(13, point13);
  filer->writePoint3d(14, point14);
}

void QvDbOrdinateDimensionImpl::writeDxfR12Kind(QvDbDxfFiler* filer) const
{
  writeR12Point(filer, 13, point13);
  writeR12Point(filer, 14, point14);
}

void QvDbOrdinateDimensionImpl::transformKind(const QvGeMatrix4x4& matrix, const QvGeMatrix4x4& planeMap,
                                              const QvGeVector3d&)
{
  point13 = multiplyMatrixPoint(matrix, point13);
  point14 = multiplyMatrixPoint(matrix, point14);
  horizontalDirection = followAngle(horizontalDirection, planeMap);
}

void QvDbOrdinateDimensionImpl::setKindElevation(double elevation, const QvGeMatrix4x4& toPlane,
                                                 const QvGeMatrix4x4& toWorld)
{
  point13 = atElevation(point13, elevation, toPlane, toWorld);
  point14 = atElevation(point14, elevation, toPlane, toWorld);
}

bool QvDbOrdinateDimensionImpl::kindPoint(int code, QvGePoint3d& point) const
{
  return pointOf(code, 13, point13, point) || pointOf(code, 14, point14, point);
}

// ---- Arc length ----

void QvDbArcDimensionImpl::readDwgKind(QvDbDwgFiler* filer)
{
  definitionPoint = definitionPointCopy = filer->readPoint3d();
  point13 = filer->readPoint3d();
  point14 = filer->readPoint3d();
  point15 = filer->readPoint3d();
  arcFlag70 = filer->readBool();
  arcValue40 = filer->readDouble();
  arcValue41 = filer->readDouble();
  arcFlag71 = filer->readBool();
  point16 = filer->readPoint3d();
  point17 = filer->readPoint3d();
}

void QvDbArcDimensionImpl::writeDwgKind(QvDbDwgFiler* filer) const
{
  filer->writePoint3d(definitionPointCopy);
  filer->writePoint3d(point13);
  filer->writePoint3d(point14);
  filer->writePoint3d(point15);
  filer->writeBool(arcFlag70);
  filer->writeDouble(arcValue40);
  filer->writeDouble(arcValue41);
  filer->writeBool(arcFlag71);
  filer->writePoint3d(point16);
  filer->writePoint3d(point17);
}

bool QvDbArcDimensionImpl::readDxfKindGroup(int code, QvDbDxfFiler* filer, bool r12)
{
  if (r12)
    return false;
  switch (code) {
  case 13: point13 = filer->readPoint3d(); return true;
  case 14: point14 = filer->readPoint3d(); return true;
  case 15: point15 = filer->readPoint3d(); return true;
  case 16: point16 = filer->readPoint3d(); return true;
  case 17: point17 = filer->readPoint3d(); return true;
  case 40: arcValue40 = filer->readDouble(); return true;
  case 41: arcValue41 = filer->readDouble(); return true;
  case 70: arcFlag70 = filer->readInt16() != 0; return true;
  case 71: arcFlag71 = filer->readInt16() != 0; return true;
  default: return false;
  }
}

void QvDbArcDimensionImpl::writeDxfKind(QvDbDxfFiler* filer) const
{
  filer->writePoint3d(13, point13);
  filer->writePoint3d(14, point14);
  filer->writePoint3d(15, point15);
  filer->writeInt16(70, arcFlag70 ? 1 : 0);
  filer->writeDouble(40, arcValue40);
  filer->writeDouble(41, arcValue41);
  filer->writeInt16(71, arcFlag71 ? 1 : 0);
  filer->writePoint3d(16, point16);
  filer->writePoint3d(17, point17);
}

void QvDbArcDimensionImpl::transformKind(const QvGeMatrix4x4& matrix, const QvGeMatrix4x4&, const QvGeVector3d&)
{
  for (QvGePoint3d* point : {&definitionPointCopy, &point13, &point14, &point15, &point16, &point17})
    *point = multiplyMatrixPoint(matrix, *point);
}

bool QvDbArcDimensionImpl::kindPoint(int code, QvGePoint3d& point) const
{
  return pointOf(code, 13, point13, point) || pointOf(code, 14, point14, point) ||
         pointOf(code, 15, point15, point) || pointOf(code, 16, point16, point) || pointOf(code, 17, point17, point);
}

// ---- Large radial ----

void QvDbRadialDimensionLargeImpl::readDwgKind(QvDbDwgFiler* filer)
{
  definitionPoint = definitionPointCopy = filer->readPoint3d();
  point15 = filer->readPoint3d();
  filer->readDouble();
  point13 = filer->readPoint3d();
  point14 = filer->readPoint3d();
}

void QvDbRadialDimensionLargeImpl::writeDwgKind(QvDbDwgFiler* filer) const
{
  filer->writePoint3d(definitionPointCopy);
  filer->writePoint3d(point15);
  filer->writeDouble(0.0);
  filer->writePoint3d(point13);
  filer->writePoint3d(point14);
}

bool QvDbRadialDimensionLargeImpl::readDxfKindGroup(int code, QvDbDxfFiler* filer, bool r12)
{
  if (r12)
    return false;
  switch (code) {
  case 13: point13 = filer->readPoint3d(); return true;
  case 14: point14 = filer->readPoint3d(); return true;
  case 15: point15 = filer->readPoint3d(); return true;
  case 16: filer->readPoint3d(); return true;
  case 40: filer->readDouble(); return true;
  default: return false;
  }
}

void QvDbRadialDimensionLargeImpl::writeDxfKind(QvDbDxfFiler* filer) const
{
  filer->writePoint3d(13, point13);
  filer->writePoint3d(14, point14);
  filer->writePoint3d(15, point15);
  filer->writeDouble(40, 0.0);
}

void QvDbRadialDimensionLargeImpl::transformKind(const QvGeMatrix4x4& matrix, const QvGeMatrix4x4&,
                                                 const QvGeVector3d&)
{
  for (QvGePoint3d* point : {&definitionPointCopy, &point13, &point14, &point15})
    *point = multiplyMatrixPoint(matrix, *point);
}

bool QvDbRadialDimensionLargeImpl::kindPoint(int code, QvGePoint3d& point) const
{
  return pointOf(code, 13, point13, point) || pointOf(code, 14, point14, point) || pointOf(code, 15, point15, point);
}
