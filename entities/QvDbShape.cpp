#include "entities/QvDbShape.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbHostWarnings.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "fileio/dxf/QvDbDxfLoader.h"
#include "fonts/QvShxFont.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePlane.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiGeometry.h"
#include "graphics/gi/QvGiTextStyle.h"

#include <cmath>
#include <numbers>
#include <utility>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbShape, QvDbEntity, 33)
QV_DEFINE_DB_FACTORY(QvDbShape, QvDbShapeImpl)

namespace {

constexpr const char16_t* kStyleNotSet = u"Shape style (font file) is not set";

// The shape font of a shape-file style whose shape file was loaded; null otherwise.
QvSmartPtr<QvShxFont> shapeFontOf(const QvDbObjectId& styleId, QvGiTextStyle& style)
{
  if (styleId.isNullId() || !giTextStyleFromRecordId(styleId, style))
    return {};
  if (!style.isShapeFile() || (style.flags & kTextStyleShapeLoaded) == 0 || !style.font || !style.font->isShxFont())
    return {};
  return QvSmartPtr<QvShxFont>(static_cast<QvShxFont*>(style.font.get()));
}

std::uint16_t shapeNumberInStyle(const QvDbObjectId& styleId, const QvString& name)
{
  QvGiTextStyle style;
  const QvSmartPtr<QvShxFont> font = shapeFontOf(styleId, style);
  return font && !name.isEmpty() ? font->shapeNumber(name) : 0;
}

struct ShapeFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    auto& shape = const_cast<QvDbShapeImpl&>(static_cast<const QvDbShapeImpl&>(d));
    dxfThicknessField(io, d);
    io.point3d(d.position, QvDxfGroup(10).currentOnly());
    // Releases before AC1005 carry the position without its elevation.
    r12PositionField(io, d.position, d.r12Elevation, true);
    io.real(d.size, QvDxfGroup(40));
    io.dxf(
        QvDxfGroup(2).dxfOnly(),
        [&](QvDbDxfFiler* filer) {
          const QvString name = filer->readString();
          // A file's loader reports what stays unresolved once the file is read.
          if (resolveShapeByName(shape, name) != eOk && !QvDbDxfLoader::cast(filer->controller()))
            warnHost(shape.database(), QvString::format(u"Can't resolve Shape name \"%ls\"", name.text()));
        },
        [&](QvDbDxfFiler* filer) { filer->writeString(2, shape.name); });
    io.real(d.rotation, QvDxfGroup(50).orDefault(0.0));
    io.real(d.widthFactor, QvDxfGroup(41).orDefault(1.0));
    io.real(d.oblique, QvDxfGroup(51).orDefault(0.0));
    io.real(planarOf(d).thickness);
    io.int16(d.shapeNumber);
    QvGeVector3d& normal = const_cast<QvGeVector3d&>(planarOf(d).normal);
    io.dwg(
        [&](QvDbDwgFiler* filer) {
          normal = filer->readVector3d();
          // A normal along the Z axis is exactly +1 or -1 long.
          if (normal.x == 0.0 && normal.y == 0.0)
            normal.z = normal.z < 0.0 ? -1.0 : 1.0;
        },
        [&](QvDbDwgFiler* filer) { filer->writeVector3d(normal); });
    dxfNormalField(io, d, true);
    io.hardPointer(d.styleId);
  }
};

}

QV_CHECKED_FIELDS_FILING(QvDbShape, QvDbEntity, impl, ShapeFields)

int resolveShapeByName(QvDbShapeImpl& shape, const QvString& name)
{
  shape.shapeNumber = 0;
  shape.name = name;
  shape.shapeNumber = std::int16_t(shapeNumberInStyle(shape.styleId, name));
  QvDbDatabase* database = shape.database();
  if (shape.shapeNumber == 0 && database) {
    const QvSmartPtr<QvDbSymbolTable> styles(database->textStyleTableId().fetchObject(kForRead));
    for (auto it = styles ? styles->makeIterator() : nullptr; it && !it->done(); it->step()) {
      if (const std::uint16_t number = shapeNumberInStyle(it->getRecordId(), name)) {
        shape.styleId = it->getRecordId();
        shape.shapeNumber = std::int16_t(number);
        break;
      }
    }
  }
  return shape.shapeNumber != 0 ? eOk : eRecordNotInTable;
}

int QvDbShapeImpl::finishLoad(QvDbEntity* entity)
{
  r12Elevation.applyTo(position);
  return QvDbPlanarImpl<>::finishLoad(entity);
}

void QvDbShapeImpl::audit(QvDbAuditInfo* info)
{
  QvDbPlanarImpl<>::audit(info);
  if (!name.isEmpty() || (!styleId.isNullId() && shapeNumber != 0))
    return;
  // A missing style and a missing number are each an error.
  const QvSmartPtr<QvDbObject> self = objectId().fetchObject(kForRead, true);
  int errors = 0;
  for (const auto& [missing, text] : {std::pair{styleId.isNullId(), kStyleNotSet},
                                      std::pair{shapeNumber == 0, u"Shape number is not set"}}) {
    if (!missing)
      continue;
    ++errors;
    info->printError(self.get(), QvString(text), QvString(u"Invalid"), QvString(u"Removed"));
  }
  info->addErrorsFound(errors);
  if (info->repairsErrors()) {
    info->addErrorsFixed(errors);
    if (const QvSmartPtr<QvDbObject> erased = objectId().fetchObject(kForWrite, true))
      erased->setErased(true);
  }
}

std::int16_t QvDbShape::shapeNumber() const
{
  requireReadAccess();
  return impl()->shapeNumber;
}

QvDbObjectId QvDbShape::styleId() const
{
  requireReadAccess();
  return impl()->styleId;
}

QvGePoint3d QvDbShape::worldPosition() const
{
  requireReadAccess();
  return multiplyMatrixPoint(QvGeMatrix4x4::frameOfNormal(impl()->normal), impl()->position);
}

double QvDbShape::size() const
{
  requireReadAccess();
  return impl()->size;
}

double QvDbShape::rotation() const
{
  requireReadAccess();
  return impl()->rotation;
}

double QvDbShape::widthFactor() const
{
  requireReadAccess();
  return impl()->widthFactor;
}

QvString QvDbShape::name() const
{
  requireReadAccess();
  QvDbShapeImpl* d = impl();
  if (d->name.isEmpty() && d->shapeNumber != 0) {
    QvGiTextStyle style;
    if (const QvSmartPtr<QvShxFont> font = shapeFontOf(d->styleId, style))
      d->name = font->shapeName(std::uint16_t(d->shapeNumber));
  }
  return d->name;
}

void QvDbShape::writeDxf(QvDbDxfFiler* filer) const
{
  if (!name().isEmpty()) {
    QvDbEntity::writeDxf(filer);
    return;
  }
  const QvSmartPtr<QvDbTextStyleTableRecord> style =
      QvDbTextStyleTableRecord::cast(impl()->styleId.fetchObject(kForRead).get());
  warnHost(impl()->database(), style ? QvString::format(u"Can't get Shape name without \"%ls\"", style->fontFileName().text())
                                     : QvString(kStyleNotSet));
}

int QvDbShape::setShapeByName(const QvString& name)
{
  requireWriteAccess();
  return resolveShapeByName(*impl(), name);
}

bool QvDbShape::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  requireReadAccess();
  const QvDbShapeImpl* d = impl();
  QvGiTextStyle style;
  if (!shapeFontOf(d->styleId, style) || d->shapeNumber == 0)
    return true;
  style.putTextSize(d->size);
  style.putXScale(d->widthFactor);
  style.putObliqueAngle(d->oblique);
  style.putBackward(false);
  style.putUpsideDown(false);
  QvGiGeometry& geometry = worldDraw->geometryInterface();
  geometry.pushModelMatrix(QvGeMatrix4x4::translationOf(worldPosition() - QvGePoint3d::originPoint) *
                           QvGeMatrix4x4::frameOfNormal(d->normal) *
                           QvGeMatrix4x4::rotationOf(d->rotation, QvGeVector3d::zAxisVector, QvGePoint3d::originPoint));
  const char16_t character = char16_t(std::uint16_t(d->shapeNumber));
  geometry.drawTextStyled(QvGePoint3d::originPoint, QvGeVector3d::zAxisVector, QvGeVector3d::xAxisVector, &character, 1,
                          true, style);
  geometry.popModelMatrix();
  return true;
}

int QvDbShape::containingPlane(QvGePlane& plane, QvDbPlanarity& planarity) const
{
  requireReadAccess();
  plane.setFromOriginNormal(worldPosition(), impl()->normal);
  planarity = kPlanar;
  return eOk;
}

int QvDbShape::transformInPlace(const QvGeMatrix4x4& matrix)
{
  requireWriteAccess();
  QvDbShapeImpl* d = impl();
  const QvGeMatrix4x4 oldFrame = QvGeMatrix4x4::frameOfNormal(d->normal);
  if (const int result = d->transformPlanarData(matrix))
    return result;
  const QvGeMatrix4x4 toNew = QvGeMatrix4x4::inverseFrameOfNormal(d->normal) * matrix * oldFrame;
  QvGeVector3d x(std::cos(d->rotation), std::sin(d->rotation), 0.0);
  x = x * (d->size * d->widthFactor);
  QvGeVector3d y(std::cos(d->rotation - d->oblique + std::numbers::pi / 2.0),
                 std::sin(d->rotation - d->oblique + std::numbers::pi / 2.0), 0.0);
  y = y * d->size;
  x = multiplyMatrixVector(toNew, x);
  y = multiplyMatrixVector(toNew, y);
  d->position = multiplyMatrixPoint(toNew, d->position);
  const double twoPi = 2.0 * std::numbers::pi;
  double rotation = std::atan2(x.y, x.x);
  if (rotation < 0.0)
    rotation += twoPi;
  d->rotation = rotation;
  d->oblique = rotation - (std::atan2(y.y, y.x) - std::numbers::pi / 2.0);
  d->oblique = std::remainder(d->oblique, twoPi);
  d->size = std::sqrt(y.x * y.x + y.y * y.y);
  // A shape of size 0 keeps its width factor rather than divide by zero.
  if (d->size > 0.0)
    d->widthFactor = std::sqrt(x.x * x.x + x.y * x.y) / d->size;
  // World points in its extended data move with it, as every entity's do.
  transformXData(matrix);
  return eOk;
}
