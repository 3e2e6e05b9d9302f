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

constexpr const QvRxClassRow* kOtherClasses[] = {
    QvModelerGeometry::classRow(),
    QvModelerGeometryCreator::classRow(),
    QvDummyModelerGeometry::classRow(),
    QvModelerGeometryOnDemand::classRow(),
    QvDbSurface::classRow(),
    QvDbSweptSurface::classRow(),
    QvDbPlaneSurface::classRow(),
    QvDbRevolvedSurface::classRow(),
    QvDbExtrudedSurface::classRow(),
    QvDbLoftedSurface::classRow(),
};

} // namespace

const QvDbAreaClasses& solidClasses()
{
  static constexpr QvDbAreaClasses kClasses{kRows, kOtherClasses};
  return kClasses;
}
