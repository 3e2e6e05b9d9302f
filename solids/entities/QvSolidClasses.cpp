#include "solids/entities/QvSolidClasses.h"

#include "solids/entities/QvDb3dSolid.h"
#include "solids/entities/QvDbBody.h"
#include "solids/entities/QvDbRegion.h"
#include "solids/entities/QvDbSurface.h"
#include "solids/modeler/QvDummyModelerGeometry.h"

namespace {

constexpr QvDbClassTableRow kRows[] = {
    QV_ROW(37, QvDbRegion, u"AcDbRegion", u"REGION", kApp2000, QvDbEntity, 19, 0, 0),
    QV_ROW(38, QvDb3dSolid, u"AcDb3dSolid", u"3DSOLID", kApp2000, QvDbEntity, 19, 0, 0),
    QV_ROW(39, QvDbBody, u"AcDbBody", u"BODY", kApp2000, QvDbEntity, 19, 0, 0),
};

constexpr QvDbClassRoutine kStart[] = {
    &QvModelerGeometry::registerClass,
    &QvModelerGeometryCreator::registerClass,
    &QvDummyModelerGeometry::registerClass,
    &QvModelerGeometryOnDemand::registerClass,
    &QvDbSurface::registerClass,
    &QvDbSweptSurface::registerClass,
    &QvDbPlaneSurface::registerClass,
    &QvDbRevolvedSurface::registerClass,
    &QvDbExtrudedSurface::registerClass,
    &QvDbLoftedSurface::registerClass,
};

constexpr QvDbClassRoutine kStop[] = {
    &QvDbLoftedSurface::unregisterClass,
    &QvDbExtrudedSurface::unregisterClass,
    &QvDbRevolvedSurface::unregisterClass,
    &QvDbPlaneSurface::unregisterClass,
    &QvDbSweptSurface::unregisterClass,
    &QvDbSurface::unregisterClass,
    &QvModelerGeometryOnDemand::unregisterClass,
    &QvDummyModelerGeometry::unregisterClass,
    &QvModelerGeometryCreator::unregisterClass,
    &QvModelerGeometry::unregisterClass,
};

} // namespace

const QvDbAreaClasses& solidClasses()
{
  static constexpr QvDbAreaClasses kClasses{kRows, kStart, kStop};
  return kClasses;
}
