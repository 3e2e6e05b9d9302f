#include "entities/QvDbPoint.h"

#include "database/classes/QvDbClassTable.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/QvDbLine.h"
#include "geometry/QvGeMatrix4x4.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiGeometry.h"
#include "graphics/gi/QvGiViewport.h"

#include <cmath>
#include <numbers>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbPoint, QvDbEntity, 27)
QV_DEFINE_DB_FACTORY(QvDbPoint, QvDbPointImpl)

namespace {

constexpr int kFigureSquare = 64;
constexpr int kFigureCircle = 32;
// A size this close to zero draws at the default: five percent of the view.
constexpr double kZeroSize = 1e-10;
constexpr double kDefaultViewPercent = -5.0;

struct PointFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    // R12 writes the thickness first and the angle before the normal.
    double& thickness = const_cast<double&>(planarOf(d).thickness);
    io.real(thickness, QvDxfGroup(39).r12Only().dxfOnly().orDefault(0.0));
    io.point3d(d.position, QvDxfGroup(10).currentOnly());
    r12PositionField(io, d.position, d.r12Elevation, false);
    io.real(thickness, QvDxfGroup(39).currentOnly().dxfOnly().orDefault(0.0));
    dwgThicknessField(io, d);
    io.real(d.xAxisAngle, QvDxfGroup(50).r12Only().dxfOnly().orDefault(0.0));
    normalField(io, d);
    io.real(d.xAxisAngle, QvDxfGroup(50).currentOnly().orDefault(0.0));
  }
};

}

QV_CHECKED_FIELDS_FILING(QvDbPoint, QvDbEntity, impl, PointFields)

int QvDbPointImpl::finishLoad(QvDbEntity* entity)
{
  r12Elevation.applyTo(position);
  return QvDbPlanarImpl<>::finishLoad(entity);
}

QvGePoint3d QvDbPoint::position() const
{
  requireReadAccess();
  return impl()->position;
}

void QvDbPoint::putPosition(const QvGePoint3d& point)
{
  requireWriteAccess();
  impl()->position = point;
}

QvGeVector3d QvDbPoint::normal() const
{
  requireReadAccess();
  return impl()->normal;
}

void QvDbPoint::putNormal(const QvGeVector3d& normal)
{
  requireWriteAccess();
  impl()->normal = normal.unitCopy();
}

double QvDbPoint::thickness() const
{
  return get2dEntityThickness(this, impl());
}

void QvDbPoint::putThickness(double thickness)
{
  put2dEntityThickness(this, impl(), thickness);
}

double QvDbPoint::xAxisAngle() const
{
  requireReadAccess();
  return impl()->xAxisAngle;
}

void QvDbPoint::putXAxisAngle(double angle)
{
  requireWriteAccess();
  impl()->xAxisAngle = angle;
}

// ---- Drawing ----

int QvDbPoint::figureKind(const QvGiCommonDraw* draw) const
{
  const QvDbPointImpl* d = impl();
  if (symbolTableRecordName(d->layerId).compareNoCase(u"Defpoints") == 0)
    return 0;
  const QvDbDatabase* database = d->database() ? d->database() : draw->drawContext() ? draw->drawContext()->database() : nullptr;
  return database ? std::int16_t(database->currentPDMODE()) : 0;
}

double QvDbPoint::figureSize(const QvGiCommonDraw* draw) const
{
  const QvDbPointImpl* d = impl();
  const QvDbDatabase* database = d->database() ? d->database() : draw->drawContext() ? draw->drawContext()->database() : nullptr;
  return database ? database->currentPDSIZE() : 0.0;
}

bool QvDbPoint::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  requireReadAccess();
  worldDraw->traitsInterface().setLwValue(0);
  const int kind = figureKind(worldDraw);
  QvGiGeometry& geometry = worldDraw->geometryInterface();
  const QvGePoint3d dot[2] = {impl()->position, impl()->position};
  switch (worldDraw->regenKind()) {
  case kGiStandardDisplay:
  case kGiHideOrShadeCommand:
  case kGiRenderCommand:
    if (kind > 1)
      return false;
    if (kind == 0)
      geometry.drawPolyline(2, dot, &impl()->normal);
    return true;
  case kGiSaveWorldDrawForProxy:
    if (const double size = figureSize(worldDraw); size > 0.0)
      drawSymbol(geometry, size, kind);
    else
      geometry.drawPolyline(2, dot, &impl()->normal);
    return true;
  case kGiForExtents:
    geometry.drawPolyline(2, dot, &impl()->normal);
    return true;
  default:
    return true;
  }
}

void QvDbPoint::drawInViewport(QvGiViewportDraw* viewportDraw) const
{
  requireReadAccess();
  double size = figureSize(viewportDraw);
  if (std::fabs(size) <= kZeroSize)
    size = kDefaultViewPercent;
  if (size < 0.0) {
    // A percentage of the view's height.
    const QvGiViewport& viewport = viewportDraw->viewport();
    QvGePoint2d lower;
    QvGePoint2d upper;
    viewport.eyeFieldCorners(lower, upper);
    const QvGeVector3d height = multiplyMatrixVector(viewport.eyeToModelTransform(), QvGeVector3d(0.0, upper.y - lower.y, 0.0));
    size = height.norm() * -size * 0.01 * 0.5;
  }
  viewportDraw->traitsInterface().setLinetypeId(QvDbObjectId());
  drawSymbol(viewportDraw->geometryInterface(), size, figureKind(viewportDraw));
}

void QvDbPoint::drawSymbol(QvGiGeometry& geometry, double a, int kind) const
{
  const QvDbPointImpl* d = impl();
  const QvGePoint3d inPlane = multiplyMatrixPoint(QvGeMatrix4x4::inverseFrameOfNormal(d->normal), d->position);
  const QvGeMatrix4x4 frame = QvGeMatrix4x4::frameOfNormal(d->normal) *
                              QvGeMatrix4x4::translationOf(inPlane - QvGePoint3d::originPoint) *
                              QvGeMatrix4x4::rotationOf(-d->xAxisAngle, QvGeVector3d::zAxisVector, QvGePoint3d::originPoint);
  geometry.pushModelMatrix(frame);
  const QvGeVector3d up = QvGeVector3d::zAxisVector;
  auto line = [&](double x1, double y1, double x2, double y2) {
    const QvGePoint3d points[2] = {QvGePoint3d(x1, y1, 0.0), QvGePoint3d(x2, y2, 0.0)};
    geometry.drawPolyline(2, points, &up);
  };
  if (kind >= kFigureSquare) {
    const double h = a / 2.0;
    const QvGePoint3d square[5] = {{-h, -h, 0.0}, {-h, h, 0.0}, {h, h, 0.0}, {h, -h, 0.0}, {-h, -h, 0.0}};
    geometry.drawPolyline(5, square, &up);
    kind -= kFigureSquare;
  }
  if (kind >= kFigureCircle) {
    geometry.drawCircle(QvGePoint3d::originPoint, a / 2.0, up);
    kind -= kFigureCircle;
  }
  const double c = a / std::numbers::sqrt2;
  switch (kind) {
  case 0:
    line(0.0, 0.0, 0.0, 0.0);
    break;
  case 2:
    line(-a, 0.0, a, 0.0);
    line(0.0, -a, 0.0, a);
    break;
  case 3:
    line(-c, -c, c, c);
    line(-c, c, c, -c);
    break;
  case 4:
    line(0.0, 0.0, 0.0, a / 2.0);
    break;
  default:
    break;
  }
  geometry.popModelMatrix();
}

// ---- Transformation ----

int QvDbPoint::transformInPlace(const QvGeMatrix4x4& matrix)
{
  requireWriteAccess();
  QvDbPointImpl* d = impl();
  d->position.applyMatrix(matrix);
  QvGeVector3d direction(std::cos(d->xAxisAngle), std::sin(d->xAxisAngle), 0.0);
  direction = multiplyMatrixVector(QvGeMatrix4x4::frameOfNormal(d->normal), direction);
  if (const int result = d->transformPlanarData(matrix))
    return result;
  direction = multiplyMatrixVector(QvGeMatrix4x4::inverseFrameOfNormal(d->normal), multiplyMatrixVector(matrix, direction));
  d->xAxisAngle = QvGeVector3d::xAxisVector.angleAround(QvGeVector3d(direction.x, direction.y, 0.0), QvGeVector3d::zAxisVector);
  transformXData(matrix);
  return eOk;
}

void putStartPointOrPosition(QvDbEntity* entity, const QvGePoint3d& point)
{
  if (QvSmartPtr<QvDbLine> line = QvDbLine::cast(entity))
    line->putStartPoint(point);
  else if (QvSmartPtr<QvDbPoint> position = QvDbPoint::cast(entity))
    position->putPosition(point);
  else
    throw QvError(eNotThatKindOfClass);
}
