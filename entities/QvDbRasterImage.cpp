#include "entities/QvDbRasterImage.h"

#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/conversion/QvDbIdMapping.h"
#include "database/drawing/QvDbDatabase.h"
#include "entities/QvDbLoadChecks.h"
#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiGeometry.h"
#include "graphics/gi/QvGiViewport.h"
#include "objects/images/QvDbRasterImageDef.h"
#include "objects/images/QvDbRasterImageDefReactor.h"
#include "objects/images/QvDbRasterVariables.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_MEMBERS_WITH(QvDbImage, QvDbEntity, u"AcDbImage", nullptr, QvClassFilingData{})
QV_DEFINE_MEMBERS_WITH(QvDbRasterImage, QvDbImage, u"AcDbRasterImage", &QvDbRasterImage::createInstance,
                       (QvClassFilingData{21, 0, 0x807F, u"IMAGE", u"ISM"}))
QV_DEFINE_DB_FACTORY(QvDbRasterImage, QvDbRasterImageImpl)

namespace {

// Audit message numbers.
constexpr int kMessageClipPointCount = 265;

// A DXF group 91 reserves room for at most this many clip points.
constexpr std::int32_t kMaxReservedClipPoints = 32767;
// The bits of one clip vertex in DWG: two raw doubles.
constexpr std::uint32_t kClipVertexBits = 128;

QvSmartPtr<QvDbRasterImageDef> openDefinition(const QvDbObjectId& id, int mode)
{
  if (id.isNullId())
    return nullptr;
  return QvSmartPtr<QvDbRasterImageDef>(id.openObjectOrThrow(mode));
}

// The polyline of the points through the geometry.
void drawOutline(QvGiGeometry& geometry, const QvGePoint3dArray& points)
{
  if (points.length() > 1)
    geometry.drawPolyline(std::int32_t(points.length()), points.dataOrNull());
}

// The vectors lie along the eye's axes, one along x and the other along y.
bool alignedWithScreen(const QvGeVector3d& u, const QvGeVector3d& v)
{
  return (u.parallelWithin(QvGeVector3d::xAxisVector) && v.parallelWithin(QvGeVector3d::yAxisVector)) ||
         (u.parallelWithin(QvGeVector3d::yAxisVector) && v.parallelWithin(QvGeVector3d::xAxisVector));
}

}

// ---- Record ----

QvDbImageClipKind QvDbRasterImageImpl::clipKind() const
{
  if (clipPoints.length() < 2)
    return kImageClipNone;
  return clipPoints.length() == 2 ? kImageClipRectangle : kImageClipPolygon;
}

QvGeMatrix4x4 QvDbRasterImageImpl::pixelToModel(double width, double height) const
{
  QvGeMatrix4x4 matrix;
  matrix.assignAxes(insertionPoint + uPixelVector * 0.5 + vPixelVector * (height - 0.5), uPixelVector, -vPixelVector,
                    uPixelVector.cross(vPixelVector));
  return matrix;
}

void QvDbRasterImageImpl::setDefaultClip()
{
  clipPoints.clear();
  clipPoints.append(QvGePoint2d(-0.5, -0.5));
  clipPoints.append(QvGePoint2d(imageSize.x - 0.5, imageSize.y - 0.5));
}

void QvDbRasterImageImpl::audit(QvDbAuditInfo* info)
{
  QvDbImageImpl::audit(info);
  const QvDbDatabase* owner = database();
  const QvSmartPtr<QvDbObject> self = objectId().fetchObject(kForRead, true);
  std::int32_t found = 0;
  if (clipPoints.length() < 2) {
    ++found;
    info->printError(self.get(), auditMessage(owner, kMessageClipPointCount, int(clipPoints.length())),
                     auditMessage(owner, kMessageNotAtLeast, 2), auditMessage(owner, kMessageSetToDefault));
    if (info->repairsErrors())
      setDefaultClip();
  }
  if (!reactorId.isNullId()) {
    const QvSmartPtr<QvDbObject> reactor = reactorId.fetchObject(kForRead, true);
    if (!QvDbRasterImageDefReactor::cast(reactor.get())) {
      ++found;
      const QvString named = QvString::format(u"An image entity's reactor \"%ls\"",
                                              auditTextOfId(reactorId).text());
      info->printError(self.get(), named, auditMessage(owner, kMessageInvalid), auditMessage(owner, kMessageSetToNull));
      if (info->repairsErrors())
        reactorId = QvDbObjectId();
    }
  }
  info->addErrorsFound(found);
  if (info->repairsErrors())
    info->addErrorsFixed(found);
}

// ---- Accessors ----

void QvDbRasterImage::placement(QvGePoint3d& origin, QvGeVector3d& u, QvGeVector3d& v) const
{
  requireReadAccess();
  const QvDbRasterImageImpl* d = imageImpl();
  origin = d->insertionPoint;
  u = d->uPixelVector * d->imageSize.x;
  v = d->vPixelVector * d->imageSize.y;
}

bool QvDbRasterImage::setPlacement(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v)
{
  requireWriteAccess();
  QvDbRasterImageImpl* d = imageImpl();
  if (!d->definitionId.isNullId())
    imageSizeFromDefinition();
  // Written so that a size that is not a number fails too.
  if (!(d->imageSize.x >= 1.0) || !(d->imageSize.y >= 1.0))
    return false;
  d->insertionPoint = origin;
  d->uPixelVector = u / d->imageSize.x;
  d->vPixelVector = v / d->imageSize.y;
  return true;
}

QvDbObjectId QvDbRasterImage::definitionId() const
{
  requireReadAccess();
  return imageImpl()->definitionId;
}

void QvDbRasterImage::setDefinitionId(const QvDbObjectId& id)
{
  requireWriteAccess();
  imageImpl()->definitionId = id;
  if (!id.isNullId())
    imageSizeFromDefinition();
}

QvDbObjectId QvDbRasterImage::reactorId() const
{
  requireReadAccess();
  return imageImpl()->reactorId;
}

QvGeVector2d QvDbRasterImage::imageSizeFromDefinition(bool cachedOnly) const
{
  requireReadAccess();
  QvDbRasterImageImpl* d = imageImpl();
  if (!cachedOnly) {
    const QvSmartPtr<QvDbObject> object = d->definitionId.openObjectOrThrow(kForRead);
    const QvSmartPtr<QvDbRasterImageDef> definition = QvDbRasterImageDef::cast(object.get());
    if (!definition)
      throw QvError_NotThatKindOfClass(object->classOf(), QvDbRasterImageDef::classDescriptor());
    d->imageSize = definition->pixelDimensions();
  }
  return d->imageSize;
}

void QvDbRasterImage::assignClipPoints(const QvGePoint2dArray& points)
{
  requireReadAccess();
  if (points.length() < 2)
    throw QvError(eInvalidInput);
  QvDbRasterImageImpl* d = imageImpl();
  d->clipPoints = points;
  d->clipped = true;
}

const QvGePoint2dArray& QvDbRasterImage::clipPoints() const
{
  requireReadAccess();
  return imageImpl()->clipPoints;
}

QvDbImageClipKind QvDbRasterImage::clipBoundaryKind() const
{
  requireReadAccess();
  return imageImpl()->clipKind();
}

bool QvDbRasterImage::isClipped() const
{
  requireReadAccess();
  return imageImpl()->clipped;
}

void QvDbRasterImage::restoreDefaultClip()
{
  requireWriteAccess();
  imageImpl()->setDefaultClip();
}

QvGeMatrix4x4 QvDbRasterImage::pixelToWorldMatrix() const
{
  requireReadAccess();
  const QvDbRasterImageImpl* d = imageImpl();
  return d->pixelToModel(d->imageSize.x, d->imageSize.y);
}

void QvDbRasterImage::changeDisplayOptions(std::uint8_t options, bool on)
{
  requireWriteAccess();
  std::uint8_t& stored = imageImpl()->displayOptions;
  stored = on ? std::uint8_t(stored | options) : std::uint8_t(stored & ~options);
}

bool QvDbRasterImage::testDisplayOptions(std::uint8_t options) const
{
  requireReadAccess();
  return (imageImpl()->displayOptions & options) != 0;
}

std::uint8_t QvDbRasterImage::brightness() const
{
  requireReadAccess();
  return imageImpl()->brightness;
}

void QvDbRasterImage::setBrightness(std::uint8_t value)
{
  requireWriteAccess();
  imageImpl()->brightness = value;
}

std::uint8_t QvDbRasterImage::contrast() const
{
  requireReadAccess();
  return imageImpl()->contrast;
}

void QvDbRasterImage::setContrast(std::uint8_t value)
{
  requireWriteAccess();
  imageImpl()->contrast = value;
}

std::uint8_t QvDbRasterImage::fade() const
{
  requireReadAccess();
  return imageImpl()->fade;
}

QvSmartPtr<QvGiRasterImage> QvDbRasterImage::definitionImage() const
{
  const QvSmartPtr<QvDbRasterImageDef> definition = openDefinition(imageImpl()->definitionId, kForRead);
  return definition ? definition->acquireImage() : nullptr;
}

QvGePoint3dArray QvDbRasterImage::boundaryVertices() const
{
  requireReadAccess();
  const QvDbRasterImageImpl* d = imageImpl();
  QvGePoint3dArray points;
  const auto add = [&](const QvGeMatrix4x4& matrix, double x, double y) {
    QvGePoint3d point(x, y, 0.0);
    points.append(point.applyMatrix(matrix));
  };
  const QvDbImageClipKind kind = d->clipKind();
  if (d->clipped && kind != kImageClipNone && (d->displayOptions & kImageClip)) {
    const QvGeMatrix4x4 matrix = d->pixelToModel(d->imageSize.x, d->imageSize.y);
    const QvGePoint2dArray& clip = d->clipPoints;
    if (kind == kImageClipRectangle) {
      const QvGePoint2d& a = clip[0];
      const QvGePoint2d& b = clip[1];
      for (const QvGePoint2d& p : {a, QvGePoint2d(a.x, b.y), b, QvGePoint2d(b.x, a.y), a})
        add(matrix, p.x, p.y);
    }
    else {
      for (const QvGePoint2d& p : clip)
        add(matrix, p.x, p.y);
    }
    return points;
  }
  double width = d->imageSize.x;
  double height = d->imageSize.y;
  if (const QvSmartPtr<QvGiRasterImage> image = definitionImage()) {
    width = image->pixelWidth();
    height = image->pixelHeight();
  }
  const QvGeMatrix4x4 matrix = d->pixelToModel(width, height);
  for (const QvGePoint2d& p : {QvGePoint2d(-0.5, height - 0.5), QvGePoint2d(width - 0.5, height - 0.5),
                               QvGePoint2d(width - 0.5, -0.5), QvGePoint2d(-0.5, -0.5),
                               QvGePoint2d(-0.5, height - 0.5)})
    add(matrix, p.x, p.y);
  return points;
}

// ---- Drawing ----

int QvDbRasterImage::imageFrameSetting(QvDbDatabase* database)
{
  if (!database)
    return -1;
  const QvSmartPtr<QvDbRasterVariables> variables = QvDbRasterVariables::fetchRasterVariables(database, kForRead);
  // A drawing without raster variables has the default ones, which frame images.
  return variables ? variables->imageFrameSetting() : 1;
}

bool QvDbRasterImage::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  requireReadAccess();
  const int kind = worldDraw->regenKind();
  if (kind != kGiSaveWorldDrawForProxy && kind != kGiForExtents && testDisplayOptions(kImageShow))
    return false;
  const int frame = imageFrameSetting(imageImpl()->database());
  if (frame == 1 || frame == 2)
    drawOutline(worldDraw->geometryInterface(), boundaryVertices());
  return true;
}

void QvDbRasterImage::drawInViewport(QvGiViewportDraw* viewportDraw) const
{
  requireReadAccess();
  const QvDbRasterImageImpl* d = imageImpl();
  const QvGiContext* context = viewportDraw->drawContext();
  const int frame = imageFrameSetting(context ? context->database() : nullptr);
  QvGiViewportGeometry& geometry = viewportDraw->viewportGeometry();
  QvGePoint3dArray outline;
  if (frame == 1 || frame == 2)
    outline = boundaryVertices();
  if (frame == 2)
    drawOutline(geometry, outline);
  if (d->displayOptions & kImageShow) {
    const QvSmartPtr<QvGiRasterImage> image = definitionImage();
    bool shown = image != nullptr;
    if (shown && !(d->displayOptions & kImageShowUnaligned)) {
      const QvGeMatrix4x4 toEye = viewportDraw->viewport().modelToEyeTransform();
      QvGeVector3d u = d->uPixelVector;
      QvGeVector3d v = d->vPixelVector;
      shown = alignedWithScreen(u.applyMatrix(toEye), v.applyMatrix(toEye));
    }
    if (shown) {
      const bool clip = (d->displayOptions & kImageClip) != 0;
      geometry.viewRasterImage(d->insertionPoint, d->uPixelVector, d->vPixelVector, *image,
                               clip ? d->clipPoints.dataOrNull() : nullptr,
                               clip ? std::int32_t(d->clipPoints.length()) : 0,
                               (d->displayOptions & kImageTransparent) ? 1 : 0, d->brightness, d->contrast, d->fade);
    }
  }
  if (frame == 1)
    drawOutline(geometry, outline);
}

int QvDbRasterImage::geometricExtents(QvGeExtents3d& extents) const
{
  requireReadAccess();
  const QvDbRasterImageImpl* d = imageImpl();
  const QvGeVector3d u = d->uPixelVector * d->imageSize.x;
  const QvGeVector3d v = d->vPixelVector * d->imageSize.y;
  extents = QvGeExtents3d();
  for (const QvGePoint3d& corner : {d->insertionPoint, d->insertionPoint + u, d->insertionPoint + v,
                                    d->insertionPoint + u + v})
    extents.addPoint(corner);
  return eOk;
}

int QvDbRasterImage::transformInPlace(const QvGeMatrix4x4& matrix)
{
  requireWriteAccess();
  QvDbRasterImageImpl* d = imageImpl();
  d->uPixelVector.applyMatrix(matrix);
  d->vPixelVector.applyMatrix(matrix);
  d->insertionPoint.applyMatrix(matrix);
  transformXData(matrix);
  return eOk;
}

void QvDbRasterImage::closeHook()
{
  QvDbImage::closeHook();
  QvDbRasterImageImpl* d = imageImpl();
  QvDbDatabase* database = d->database();
  if (!isNewObject() || !database || database->isSaving())
    return;
  if (d->reactorId.isNullId()) {
    if (const QvSmartPtr<QvDbRasterImageDef> definition = openDefinition(d->definitionId, kForWrite)) {
      const QvSmartPtr<QvDbRasterImageDefReactor> reactor = QvDbRasterImageDefReactor::makeThroughClass();
      d->reactorId = database->addObject(reactor.get(), d->objectId());
      definition->addPersistentReactor(d->reactorId);
    }
  }
  if (d->clipPoints.length() < 2)
    d->setDefaultClip();
}

namespace {

// The reactor of the image's clone, when the mapping holds one, joins the persistent
// reactors of the definition that the clone will name.
void linkClonedReactor(const QvDbObject* made, const QvDbIdMapping& mapping)
{
  const QvSmartPtr<QvDbRasterImage> clone = QvDbRasterImage::cast(made);
  if (!clone)
    return;
  const QvDbRasterImageImpl* d = clone->imageImpl();
  QvDbIdPair reactor{d->reactorId, {}};
  if (d->reactorId.isNullId() || d->definitionId.isNullId() || !mapping.lookup(reactor) || !reactor.isCloned)
    return;
  QvDbIdPair definition{d->definitionId, {}};
  const QvDbObjectId definitionId =
      mapping.lookup(definition) && definition.isCloned ? definition.value : d->definitionId;
  if (const QvSmartPtr<QvDbRasterImageDef> target = openDefinition(definitionId, kForWrite);
      target && !target->hasPersistentReactor(reactor.value))
    target->addPersistentReactor(reactor.value);
}

}

QvSmartPtr<QvDbObject> QvDbRasterImage::deepCloneInto(QvDbIdMapping& mapping) const
{
  QvSmartPtr<QvDbObject> made = QvDbImage::deepCloneInto(mapping);
  linkClonedReactor(made.get(), mapping);
  return made;
}

// ---- Filing ----

int QvDbRasterImage::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbImage::readDwgData(filer))
    return result;
  QvDbRasterImageImpl* d = imageImpl();
  d->classVersion = filer->readInt32();
  d->insertionPoint = filer->readPoint3d();
  d->uPixelVector = filer->readVector3d();
  d->vPixelVector = filer->readVector3d();
  d->imageSize = filer->readVector2d();
  d->displayOptions = std::uint8_t(filer->readInt16());
  d->clipped = filer->readBool();
  d->brightness = filer->readUInt8();
  d->contrast = filer->readUInt8();
  d->fade = filer->readUInt8();
  d->clipPoints.clear();
  switch (filer->readInt16()) {
  case kImageClipRectangle:
    d->clipPoints.append(filer->readPoint2d());
    d->clipPoints.append(filer->readPoint2d());
    break;
  case kImageClipPolygon: {
    const std::int32_t written = filer->readInt32();
    if (written > 0) {
      // Checked against the data left before anything is reserved.
      const std::int32_t count = checkedDwgCount(filer, written, kClipVertexBits);
      d->clipPoints.reserve(std::uint32_t(count) + 1);
      for (std::int32_t i = 0; i < count; ++i)
        d->clipPoints.append(filer->readPoint2d());
      // The closing repetition is not written.
      d->clipPoints.append(QvGePoint2d(d->clipPoints[0]));
    }
    break;
  }
  default:
    break;
  }
  d->definitionId = filer->readHardPointerId();
  d->reactorId = filer->readHardOwnerId();
  return eOk;
}

void QvDbRasterImage::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbImage::writeDwgData(filer);
  const QvDbRasterImageImpl* d = imageImpl();
  filer->writeInt32(d->classVersion);
  filer->writePoint3d(d->insertionPoint);
  filer->writeVector3d(d->uPixelVector);
  filer->writeVector3d(d->vPixelVector);
  filer->writeVector2d(d->imageSize);
  filer->writeInt16(d->displayOptions);
  filer->writeBool(d->clipped);
  filer->writeUInt8(d->brightness);
  filer->writeUInt8(d->contrast);
  filer->writeUInt8(d->fade);
  const QvDbImageClipKind kind = d->clipKind();
  filer->writeInt16(kind);
  if (kind == kImageClipRectangle) {
    filer->writePoint2d(d->clipPoints[0]);
    filer->writePoint2d(d->clipPoints[1]);
  }
  else if (kind == kImageClipPolygon) {
    const std::uint32_t written = d->clipPoints.length() - 1;
    filer->writeInt32(std::int32_t(written));
    for (std::uint32_t i = 0; i < written; ++i)
      filer->writePoint2d(d->clipPoints[i]);
  }
  filer->writeHardPointerId(d->definitionId);
  filer->writeHardOwnerId(d->reactorId);
}

int QvDbRasterImage::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbImage::readDxfData(filer))
    return result;
  QvDbRasterImageImpl* d = imageImpl();
  d->clipPoints.clear();
  if (!filer->atSubclass(classOf()->className()))
    return eOk;
  while (!filer->atFieldsEnd()) {
    switch (filer->nextCode()) {
    case 10:
      d->insertionPoint = filer->readPoint3d();
      break;
    case 11:
      d->uPixelVector = filer->readVector3d();
      break;
    case 12:
      d->vPixelVector = filer->readVector3d();
      break;
    case 13:
      d->imageSize = filer->readVector2d();
      break;
    case 14:
      d->clipPoints.append(filer->readPoint2d());
      break;
    case 70:
      d->displayOptions = std::uint8_t(filer->readInt16());
      break;
    case 90:
      d->classVersion = filer->readInt32();
      break;
    case 91:
      // Room only: the points read decide the count.
      d->clipPoints.reserve(std::uint32_t(std::clamp(filer->readInt32(), 0, kMaxReservedClipPoints)));
      break;
    case 280:
      d->clipped = filer->readInt16() != 0;
      break;
    case 281:
      d->brightness = filer->readUInt8();
      break;
    case 282:
      d->contrast = filer->readUInt8();
      break;
    case 283:
      d->fade = filer->readUInt8();
      break;
    case 340:
      d->definitionId = filer->readObjectId();
      break;
    case 360:
      d->reactorId = filer->readObjectId();
      break;
    default:
      break;
    }
  }
  return eOk;
}

void QvDbRasterImage::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbImage::writeDxfData(filer);
  const QvDbRasterImageImpl* d = imageImpl();
  filer->writeSubclassMarker(classOf()->className());
  filer->writeInt32(90, d->classVersion);
  filer->writePoint3d(10, d->insertionPoint);
  filer->writeVector3d(11, d->uPixelVector, 16);
  filer->writeVector3d(12, d->vPixelVector, 16);
  filer->writeVector2d(13, d->imageSize);
  filer->writeObjectId(340, d->definitionId);
  filer->writeInt16(70, d->displayOptions);
  filer->writeUInt8(280, d->clipped ? 1 : 0);
  filer->writeUInt8(281, d->brightness);
  filer->writeUInt8(282, d->contrast);
  filer->writeUInt8(283, d->fade);
  filer->writeObjectId(360, d->reactorId);
  filer->writeInt16(71, d->clipKind());
  filer->writeInt32(91, std::int32_t(d->clipPoints.length()));
  for (const QvGePoint2d& point : d->clipPoints)
    filer->writePoint2d(14, point);
}
