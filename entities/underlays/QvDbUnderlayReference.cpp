#include "entities/underlays/QvDbUnderlayReference.h"

#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/drawing/QvDbDatabase.h"
#include "entities/QvDbLoadChecks.h"
#include "graphics/gi/QvGiClipBoundary.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiGeometry.h"

#include <numbers>

QV_DEFINE_MEMBERS_WITH(QvDbUnderlayReference, QvDbEntity, u"AcDbUnderlayReference", nullptr,
                       (QvClassFilingData{26, 0, 0x481, u"UNDERLAYREFERENCE", u"ObjectDBX Classes"}))
QV_DEFINE_MEMBERS_WITH(QvDbDwfReference, QvDbUnderlayReference, u"AcDbDwfReference", &QvDbDwfReference::createInstance,
                       (QvClassFilingData{26, 0, 0x481, u"DWFREFERENCE", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbDwfReference, QvDbDwfReferenceImpl)
QV_DEFINE_MEMBERS_WITH(QvDbDgnReference, QvDbUnderlayReference, u"AcDbDgnReference", &QvDbDgnReference::createInstance,
                       (QvClassFilingData{26, 0, 0x481, u"DGNREFERENCE", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbDgnReference, QvDbDgnReferenceImpl)

namespace {

constexpr const char16_t* kReferenceMarker = u"AcDbUnderlayReference";
constexpr int kCannotTransformByNonOrtho = 74;
// The fewest bits of a clip point in a DWG file: two raw doubles.
constexpr std::uint32_t kClipPointBits = 128;

// Draws the item under the reference's transform and clip; both draws share it.
template <class Draw, class Drawing>
void drawClipped(const QvDbUnderlayReference* reference, const QvDbUnderlayReferenceImpl* d, Draw* draw,
                 const Drawing& drawItem)
{
  QvGiGeometry& geometry = draw->geometryInterface();
  const QvGeMatrix4x4 transform = reference->transform();
  geometry.pushModelMatrix(transform);
  const bool clipping = (d->flags & 1) != 0 && !d->clipBoundary.isEmpty();
  if (clipping) {
    QvGiClipBoundary boundary;
    boundary.normal = d->normal;
    boundary.origin = d->position;
    boundary.points = d->clipBoundary;
    boundary.inverseBlockTransform = transform.inverseCopy();
    const QvGiContext* context = draw->drawContext();
    boundary.drawBoundary =
        context && context->isPlotGeneration() ? reference->isFramePlotted() : reference->isFrameVisible();
    geometry.beginClipBoundary(boundary);
  }
  drawItem();
  if (clipping)
    geometry.endClipBoundary();
  geometry.popModelMatrix();
}

} // namespace

QvDbObjectId QvDbUnderlayReference::definitionId() const
{
  requireReadAccess();
  return impl()->definitionId;
}

void QvDbUnderlayReference::setDefinitionId(const QvDbObjectId& id)
{
  requireWriteAccess();
  impl()->definitionId = id;
}

bool QvDbUnderlayReference::isClipEnabled() const
{
  return (flags() & 1) != 0;
}

std::uint8_t QvDbUnderlayReference::flags() const
{
  requireReadAccess();
  return impl()->flags;
}

void QvDbUnderlayReference::setFlags(std::uint8_t flags)
{
  requireWriteAccess();
  impl()->flags = flags;
}

std::uint8_t QvDbUnderlayReference::value281() const
{
  requireReadAccess();
  return impl()->value281;
}

std::uint8_t QvDbUnderlayReference::value282() const
{
  requireReadAccess();
  return impl()->value282;
}

bool QvDbUnderlayReference::flagBit2() const
{
  return (flags() & 4) != 0;
}

bool QvDbUnderlayReference::flagBit3() const
{
  return (flags() & 8) != 0;
}

QvGePoint2dArray QvDbUnderlayReference::clipBoundary() const
{
  requireReadAccess();
  return impl()->clipBoundary;
}

void QvDbUnderlayReference::setClipBoundary(const QvGePoint2dArray& points)
{
  requireWriteAccess();
  impl()->clipBoundary = points;
}

QvGeVector3d QvDbUnderlayReference::normal() const
{
  requireReadAccess();
  return impl()->normal;
}

QvGePoint3d QvDbUnderlayReference::position() const
{
  requireReadAccess();
  return impl()->position;
}

double QvDbUnderlayReference::rotation() const
{
  requireReadAccess();
  return impl()->rotation;
}

QvGeVector3d QvDbUnderlayReference::scaleFactors() const
{
  requireReadAccess();
  return impl()->scale;
}

QvGeMatrix4x4 QvDbUnderlayReference::transform() const
{
  requireReadAccess();
  const QvDbUnderlayReferenceImpl* d = impl();
  const QvGePoint3d origin;
  return QvGeMatrix4x4::frameOfNormal(d->normal) * QvGeMatrix4x4::translationOf(d->position - origin) *
         QvGeMatrix4x4::rotationOf(d->rotation, QvGeVector3d::zAxisVector, origin) *
         QvGeMatrix4x4::scalingOf(d->scale, origin);
}

void QvDbUnderlayReference::setTransform(const QvGeMatrix4x4& matrix)
{
  requireWriteAccess();
  QvGeVector3d normal = matrix.zColumn();
  if (normal.isZeroLength())
    throw QvError(eInvalidInput);
  normal = normal.unitCopy();
  QvGeMatrix4x4 parts = QvGeMatrix4x4::inverseFrameOfNormal(normal) * matrix;
  const QvGePoint3d position = QvGePoint3d() + parts.translationColumn();
  parts.assignTranslationColumn(QvGeVector3d(0.0, 0.0, 0.0));
  const QvGeVector3d x = parts.xColumn();
  if (!x.perpendicularWithin(parts.yColumn()))
    throw QvError(eInvalidInput);
  const double rotation = QvGeVector3d::xAxisVector.angleAround(x, QvGeVector3d::zAxisVector);
  parts = QvGeMatrix4x4::rotationOf(-rotation, QvGeVector3d::zAxisVector, QvGePoint3d()) * parts;
  QvDbUnderlayReferenceImpl* d = impl();
  d->normal = normal;
  d->position = position;
  d->rotation = rotation;
  d->scale = QvGeVector3d(parts(0, 0), parts(1, 1), parts(2, 2));
}

QvSmartPtr<QvDbUnderlayItem> QvDbUnderlayReference::loadedItem() const
{
  requireReadAccess();
  // A null or unreadable definition draws nothing, as one without a loader does.
  const QvDbObjectId id = impl()->definitionId;
  QvSmartPtr<QvDbUnderlayDefinition> definition;
  try {
    if (!id.isNullId())
      definition = QvDbUnderlayDefinition::cast(id.openObjectOrThrow(kForRead).get());
  }
  catch (const QvError&) {
  }
  if (!definition)
    return QvSmartPtr<QvDbUnderlayItem>();
  if (!definition->isLoaded() && definition->load(QvString()) != eOk)
    return QvSmartPtr<QvDbUnderlayItem>();
  return definition->loadedItemRef();
}

UnderlayDrawParams QvDbUnderlayReference::drawParams() const
{
  const QvDbUnderlayReferenceImpl* d = impl();
  return UnderlayDrawParams{d->value281, d->value282, std::uint8_t((d->flags >> 2) & 1),
                            std::uint8_t((d->flags >> 3) & 1)};
}

bool QvDbUnderlayReference::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  const QvSmartPtr<QvDbUnderlayItem> item = loadedItem();
  if (!item)
    return true;
  bool complete = true;
  drawClipped(this, impl(), worldDraw, [&] { complete = item->worldDraw(worldDraw, drawParams()); });
  return complete;
}

void QvDbUnderlayReference::drawInViewport(QvGiViewportDraw* viewportDraw) const
{
  const QvSmartPtr<QvDbUnderlayItem> item = loadedItem();
  if (item)
    drawClipped(this, impl(), viewportDraw, [&] { item->viewportDraw(viewportDraw, drawParams()); });
}

int QvDbUnderlayReference::snapPoints(int snapMode, std::int32_t selectionMarker, const QvGePoint3d& pickPoint,
                                      const QvGePoint3d& lastPoint, const QvGeMatrix4x4& worldToEye,
                                      QvGePoint3dArray& points, const QvGeMatrix4x4& insertion) const
{
  const QvSmartPtr<QvDbUnderlayItem> item = loadedItem();
  if (!item)
    return eFileNotFound;
  QvGePoint3dArray scratch;
  return item->snapPoints(transform(), snapMode, selectionMarker, pickPoint, lastPoint, worldToEye, points, insertion,
                          scratch);
}

int QvDbUnderlayReference::transformInPlace(const QvGeMatrix4x4& matrix)
{
  requireWriteAccess();
  const QvGeMatrix4x4 combined = matrix * transform();
  if (!combined.hasPerpendicularAxes())
    return kCannotTransformByNonOrtho;
  setTransform(combined);
  return eOk;
}

int QvDbUnderlayReference::readDwgData(QvDbDwgFiler* filer)
{
  requireWriteAccess();
  if (const int result = QvDbEntity::readDwgData(filer))
    return result;
  QvDbUnderlayReferenceImpl* d = impl();
  d->normal = filer->readVector3d();
  d->position = filer->readPoint3d();
  d->rotation = filer->readDouble();
  d->scale.x = filer->readDouble();
  d->scale.y = filer->readDouble();
  d->scale.z = filer->readDouble();
  d->definitionId = filer->readSoftPointerId();
  d->flags = filer->readUInt8();
  d->value281 = filer->readUInt8();
  d->value282 = filer->readUInt8();
  const std::int32_t count = checkedDwgCount(filer, filer->readInt32(), kClipPointBits);
  QvGePoint2dArray points;
  points.reserve(std::uint32_t(count));
  for (std::int32_t i = 0; i < count; ++i)
    points.append(filer->readPoint2d());
  d->clipBoundary = points;
  return eOk;
}

void QvDbUnderlayReference::writeDwgData(QvDbDwgFiler* filer) const
{
  requireReadAccess();
  QvDbEntity::writeDwgData(filer);
  const QvDbUnderlayReferenceImpl* d = impl();
  filer->writeVector3d(d->normal);
  filer->writePoint3d(d->position);
  filer->writeDouble(d->rotation);
  filer->writeDouble(d->scale.x);
  filer->writeDouble(d->scale.y);
  filer->writeDouble(d->scale.z);
  // A hard pointer, so that a written-out reference takes its definition along; the
  // reader takes it as a soft one.
  filer->writeHardPointerId(d->definitionId);
  filer->writeUInt8(d->flags);
  filer->writeUInt8(d->value281);
  filer->writeUInt8(d->value282);
  filer->writeInt32(std::int32_t(d->clipBoundary.length()));
  for (const QvGePoint2d& point : d->clipBoundary)
    filer->writePoint2d(point);
}

int QvDbUnderlayReference::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbEntity::readDxfData(filer))
    return result;
  requireWriteAccess();
  if (!filer->atSubclass(kReferenceMarker))
    return eOk;
  QvDbUnderlayReferenceImpl* d = impl();
  while (!filer->atFieldsEnd()) {
    switch (filer->nextCode()) {
    case 10:
      d->position = filer->readPoint3d();
      break;
    case 11:
      d->clipBoundary.append(filer->readPoint2d());
      break;
    case 41:
      d->scale.x = filer->readDouble();
      break;
    case 42:
      d->scale.y = filer->readDouble();
      break;
    case 43:
      d->scale.z = filer->readDouble();
      break;
    case 50:
      d->rotation = filer->readAngle();
      break;
    case 210:
      d->normal = filer->readVector3d();
      break;
    case 280:
      d->flags = filer->readUInt8();
      break;
    case 281:
      d->value281 = filer->readUInt8();
      break;
    case 282:
      d->value282 = filer->readUInt8();
      break;
    case 340:
      d->definitionId = filer->readObjectId();
      break;
    default:
      break;
    }
  }
  return eOk;
}

void QvDbUnderlayReference::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbEntity::writeDxfData(filer);
  const QvDbUnderlayReferenceImpl* d = impl();
  filer->writeSubclassMarker(kReferenceMarker);
  filer->writeObjectId(340, d->definitionId);
  filer->writePoint3d(10, d->position);
  filer->writeDoubleIfNotDefault(41, d->scale.x, 1.0);
  filer->writeDoubleIfNotDefault(42, d->scale.y, 1.0);
  filer->writeDoubleIfNotDefault(43, d->scale.z, 1.0);
  filer->writeAngleIfNotDefault(50, d->rotation, 0.0);
  filer->writeVector3dIfNotDefault(210, d->normal, QvGeVector3d::zAxisVector);
  // Always written: a reader starts from 11, so leaving out any value would change it.
  filer->writeUInt8(280, d->flags);
  filer->writeUInt8IfNotDefault(281, d->value281, 75);
  filer->writeUInt8IfNotDefault(282, d->value282, 25);
  for (const QvGePoint2d& point : d->clipBoundary)
    filer->writePoint2d(11, point);
}

const QvDbDatabase& QvDbUnderlayReference::requireDatabase() const
{
  requireReadAccess();
  const QvDbDatabase* drawing = impl()->database();
  if (!drawing)
    throw QvError(eNoDatabase);
  return *drawing;
}

std::int8_t QvDbUnderlayReference::frameSetting(std::int8_t (QvDbDatabase::*variable)() const) const
{
  return (requireDatabase().*variable)();
}

bool QvDbUnderlayReference::checkDatabase() const
{
  requireDatabase();
  return true;
}

bool QvDbDwfReference::isFrameVisible() const
{
  return frameSetting(&QvDbDatabase::currentDWFFRAME) != 0;
}

bool QvDbDwfReference::isFramePlotted() const
{
  return frameSetting(&QvDbDatabase::currentDWFFRAME) == 1;
}

bool QvDbDgnReference::isFrameVisible() const
{
  return frameSetting(&QvDbDatabase::currentDGNFRAME) != 0;
}

bool QvDbDgnReference::isFramePlotted() const
{
  return frameSetting(&QvDbDatabase::currentDGNFRAME) == 1;
}
