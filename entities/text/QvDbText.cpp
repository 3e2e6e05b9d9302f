#include "entities/text/QvDbText.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbFilerController.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "fileio/dwg/QvDwgFileStream.h"
#include "geometry/QvGeMatrix4x4.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiGeometry.h"
#include "graphics/gi/QvGiTextStyle.h"

#include <cmath>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbText, QvDbEntity, 1)
QV_DEFINE_DB_FACTORY(QvDbText, QvDbTextImpl)

namespace {

constexpr double kTolerance = 1e-10;
constexpr std::uint8_t kGenerationBits = 0x06;
constexpr std::uint8_t kBackwardBit = 0x02;
constexpr std::uint8_t kUpsideDownBit = 0x04;
constexpr int kMessageInvalid = 188;
constexpr int kMessageTextStyle = 334;
constexpr const char16_t* kTextMarker = u"AcDbText";

// Bits of the data flags of the packed DWG form: each set bit stands for a field left at
// its default.
enum : std::uint8_t
{
  kNoElevation = 0x01,
  kNoAlignment = 0x02,
  kNoOblique = 0x04,
  kNoRotation = 0x08,
  kNoWidthFactor = 0x10,
  kNoGeneration = 0x20,
  kNoHorizontal = 0x40,
  kNoVertical = 0x80,
};

bool nearZero(double value)
{
  return std::fabs(value) <= kTolerance;
}

QvDbObjectId standardTextStyleOf(const QvDbDatabase* database)
{
  return database ? symbolTableRecordId(database->textStyleTableId(), kStandardName) : QvDbObjectId();
}

// AC1500 and later files pack the fields behind a byte of flags.
bool packedForm(QvDbDwgFiler* filer)
{
  return filer->filerKind() == kFileFiler && filer->dwgVersion() > kDwgR14 && dwgStreamOf(filer);
}

std::uint8_t flagsOf(const QvDbTextImpl& d)
{
  std::uint8_t flags = 0;
  if (nearZero(d.elevation))
    flags |= kNoElevation;
  if (nearZero(d.alignmentPoint.x) && nearZero(d.alignmentPoint.y))
    flags |= kNoAlignment;
  if (nearZero(d.obliqueAngle))
    flags |= kNoOblique;
  if (nearZero(d.rotation))
    flags |= kNoRotation;
  if (nearZero(d.widthFactor - 1.0))
    flags |= kNoWidthFactor;
  if ((d.generationFlags & kGenerationBits) == 0)
    flags |= kNoGeneration;
  if (d.horizontalMode == 0)
    flags |= kNoHorizontal;
  if (d.verticalMode == 0)
    flags |= kNoVertical;
  return flags;
}

QvGePoint3d toWorld(const QvDbTextImpl& d, const QvGePoint2d& point)
{
  return multiplyMatrixPoint(QvGeMatrix4x4::frameOfNormal(d.normal), QvGePoint3d(point.x, point.y, d.elevation));
}

// Groups 40 to 72, the same in both DXF forms; the style only when not "Standard".
void writeDxfMiddleGroups(QvDbDxfFiler* filer, QvDbTextImpl& d)
{
  filer->writeDouble(40, d.height);
  filer->writeString(1, d.contents);
  filer->writeAngleIfNotDefault(50, d.rotation, 0.0);
  filer->writeDoubleIfNotDefault(41, d.widthFactor, 1.0);
  filer->writeAngleIfNotDefault(51, d.obliqueAngle, 0.0);
  if (!d.database())
    throw QvError(eNoDatabase);
  const QvDbObjectId style = d.resolvedTextStyle();
  if (style != standardTextStyleOf(d.database()))
    filer->writeString(7, symbolTableRecordName(style));
  filer->writeInt16IfNotDefault(71, std::int16_t(d.generationFlags & kGenerationBits), 0);
  filer->writeInt16IfNotDefault(72, d.horizontalMode, 0);
}

}

QvDbObjectId QvDbTextImpl::resolvedTextStyle()
{
  if (textStyleId.isNullId())
    textStyleId = standardTextStyleOf(database());
  return textStyleId;
}

bool QvDbTextImpl::readDxfGroup(int code, QvDbDxfFiler* filer)
{
  switch (code) {
  case 1: contents = filer->readString(); return true;
  case 7: {
    const QvString name = filer->readString();
    QvDbDatabase* owner = database() ? database() : filer->database();
    if (!owner)
      throw QvError(eNoDatabase);
    const QvDbObjectId found = symbolTableRecordId(owner->textStyleTableId(), name);
    if (!found.isNullId()) {
      textStyleId = found;
      return true;
    }
    const QvDbFilerController* controller = filer->controller();
    if (QvDbAuditInfo* info = controller ? controller->auditInfo() : nullptr) {
      info->addErrorsFound(1);
      info->addErrorsFixed(1);
      const QvDbObjectId kept = textStyleId.isNullId() ? standardTextStyleOf(owner) : textStyleId;
      info->printError(objectId().fetchObject(kForRead, true).get(), auditMessage(owner, kMessageTextStyle, name.text()),
                       auditMessage(owner, kMessageInvalid), symbolTableRecordName(kept));
    }
    return true;
  }
  case 10: dxfPosition = filer->readPoint3d(); dxfLastZ = dxfPosition.z; return true;
  case 11: dxfAlignment = filer->readPoint3d(); dxfLastZ = dxfAlignment.z; return true;
  case 39: QvDb2dEntityImpl::thickness = filer->readDouble(); return true;
  case 40: height = filer->readDouble(); return true;
  case 41: widthFactor = filer->readDouble(); return true;
  case 50: rotation = filer->readAngle(); return true;
  case 51: obliqueAngle = filer->readAngle(); return true;
  case 71: generationFlags = std::uint8_t((filer->readInt16() | generationFlags) & kGenerationBits); return true;
  case 72: horizontalMode = std::uint8_t(filer->readInt16()); return true;
  case 73: verticalMode = std::uint8_t(filer->readInt16()); return true;
  case 210: normal = filer->readVector3d(); return true;
  default: return false;
  }
}

void QvDbTextImpl::finishDxfPoints()
{
  position = QvGePoint2d(dxfPosition.x, dxfPosition.y);
  alignmentPoint = QvGePoint2d(dxfAlignment.x, dxfAlignment.y);
  elevation = nearZero(dxfElevation) ? dxfLastZ : dxfElevation;
  if (height <= 0.0 && database())
    height = database()->currentTEXTSIZE();
  dxfPosition = dxfAlignment = QvGePoint3d();
  dxfElevation = dxfLastZ = 0.0;
}

// ---- DWG ----

int QvDbText::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbEntity::readDwgData(filer))
    return result;
  QvDbTextImpl* d = impl();
  std::uint8_t generation = 0;
  if (packedForm(filer)) {
    QvDwgStream* bits = dwgStreamOf(filer);
    d->widthFactor = 1.0;
    const std::uint8_t flags = filer->readUInt8();
    d->elevation = flags & kNoElevation ? 0.0 : filer->readRawDouble();
    d->position.x = filer->readRawDouble();
    d->position.y = filer->readRawDouble();
    if (!(flags & kNoAlignment)) {
      d->alignmentPoint.x = bits->readDefaultedDouble(d->position.x);
      d->alignmentPoint.y = bits->readDefaultedDouble(d->position.y);
    }
    d->normal = filer->readExtrusionByVersion();
    d->QvDb2dEntityImpl::thickness = filer->readThickness();
    if (!(flags & kNoOblique))
      d->obliqueAngle = filer->readRawDouble();
    if (!(flags & kNoRotation))
      d->rotation = filer->readRawDouble();
    d->height = filer->readRawDouble();
    if (!(flags & kNoWidthFactor))
      d->widthFactor = filer->readRawDouble();
    d->contents = filer->readString();
    if (!(flags & kNoGeneration))
      generation = std::uint8_t(filer->readInt16());
    if (!(flags & kNoHorizontal))
      d->horizontalMode = std::uint8_t(filer->readInt16());
    if (!(flags & kNoVertical))
      d->verticalMode = std::uint8_t(filer->readInt16());
  }
  else {
    d->elevation = filer->readDouble();
    d->position = filer->readPoint2d();
    d->alignmentPoint = filer->readPoint2d();
    d->normal = filer->readExtrusionByVersion();
    d->QvDb2dEntityImpl::thickness = filer->readThickness();
    d->obliqueAngle = filer->readDouble();
    d->rotation = filer->readDouble();
    d->height = filer->readDouble();
    d->widthFactor = filer->readDouble();
    d->contents = filer->readString();
    generation = std::uint8_t(filer->readInt16());
    d->horizontalMode = std::uint8_t(filer->readInt16());
    d->verticalMode = std::uint8_t(filer->readInt16());
  }
  d->generationFlags = std::uint8_t((generation | d->generationFlags) & kGenerationBits);
  d->textStyleId = filer->readHardPointerId();
  return d->finishLoad(this);
}

void QvDbText::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbEntity::writeDwgData(filer);
  QvDbTextImpl* d = impl();
  const std::int16_t generation = std::int16_t(d->generationFlags & kGenerationBits);
  if (packedForm(filer)) {
    QvDwgStream* bits = dwgStreamOf(filer);
    const std::uint8_t flags = flagsOf(*d);
    filer->writeUInt8(flags);
    if (!(flags & kNoElevation))
      filer->writeRawDouble(d->elevation);
    filer->writeRawDouble(d->position.x);
    filer->writeRawDouble(d->position.y);
    if (!(flags & kNoAlignment)) {
      bits->writeDefaultedDouble(d->alignmentPoint.x, d->position.x);
      bits->writeDefaultedDouble(d->alignmentPoint.y, d->position.y);
    }
    filer->writeExtrusionByVersion(d->normal);
    filer->writeThickness(d->QvDb2dEntityImpl::thickness);
    if (!(flags & kNoOblique))
      filer->writeRawDouble(d->obliqueAngle);
    if (!(flags & kNoRotation))
      filer->writeRawDouble(d->rotation);
    filer->writeRawDouble(d->height);
    if (!(flags & kNoWidthFactor))
      filer->writeRawDouble(d->widthFactor);
    filer->writeString(d->contents);
    if (!(flags & kNoGeneration))
      filer->writeInt16(generation);
    if (!(flags & kNoHorizontal))
      filer->writeInt16(d->horizontalMode);
    if (!(flags & kNoVertical))
      filer->writeInt16(d->verticalMode);
  }
  else {
    filer->writeDouble(d->elevation);
    filer->writePoint2d(d->position);
    filer->writePoint2d(d->alignmentPoint);
    filer->writeExtrusionByVersion(d->normal);
    filer->writeThickness(d->QvDb2dEntityImpl::thickness);
    filer->writeDouble(d->obliqueAngle);
    filer->writeDouble(d->rotation);
    filer->writeDouble(d->height);
    filer->writeDouble(d->widthFactor);
    filer->writeString(d->contents);
    filer->writeInt16(generation);
    filer->writeInt16(d->horizontalMode);
    filer->writeInt16(d->verticalMode);
  }
  filer->writeHardPointerId(d->resolvedTextStyle());
}

// ---- DXF ----

int QvDbText::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbEntity::readDxfData(filer))
    return result;
  QvDbTextImpl* d = impl();
  if (!filer->atSubclass(kTextMarker))
    return eOk;
  // Groups of neither subclass are passed over.
  while (!filer->atFieldsEnd())
    d->readDxfGroup(filer->nextCode(), filer);
  d->finishDxfPoints();
  if (filer->atSubclass(kTextMarker)) {
    while (!filer->atFieldsEnd()) {
      if (filer->nextCode() == 73)
        d->verticalMode = std::uint8_t(filer->readInt16());
    }
  }
  return d->finishLoad(this);
}

void QvDbText::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbEntity::writeDxfData(filer);
  QvDbTextImpl* d = impl();
  filer->writeSubclassMarker(kTextMarker);
  filer->writeDoubleIfNotDefault(39, d->QvDb2dEntityImpl::thickness, 0.0);
  filer->writePoint3d(10, QvGePoint3d(d->position.x, d->position.y, d->elevation));
  writeDxfMiddleGroups(filer, *d);
  if (d->horizontalMode != 0 || d->verticalMode != 0)
    filer->writePoint3d(11, QvGePoint3d(d->alignmentPoint.x, d->alignmentPoint.y, d->elevation));
  filer->writeVector3dIfNotDefault(210, d->normal, QvGeVector3d::zAxisVector);
  filer->writeSubclassMarker(kTextMarker);
  filer->writeInt16IfNotDefault(73, d->verticalMode, 0);
}

int QvDbText::readDxfR12Data(QvDbDxfFiler* filer)
{
  if (const int result = QvDbEntity::readDxfR12Data(filer))
    return result;
  impl()->finishDxfPoints();
  return impl()->finishLoad(this);
}

bool QvDbText::readDxfR12Group(int code, QvDbDxfFiler* filer)
{
  QvDbTextImpl* d = impl();
  switch (code) {
  case 38: d->dxfElevation = filer->readDouble(); return true;
  case 210: d->normal.x = filer->readDouble(); return true;
  case 220: d->normal.y = filer->readDouble(); return true;
  case 230: d->normal.z = filer->readDouble(); return true;
  default: return d->readDxfGroup(code, filer) || QvDbEntity::readDxfR12Group(code, filer);
  }
}

void QvDbText::writeDxfR12Data(QvDbDxfFiler* filer) const
{
  QvDbEntity::writeDxfR12Data(filer);
  QvDbTextImpl* d = impl();
  const int version = filer->dwgVersion();
  const bool flat = version < kDwgAC1005;
  const auto point = [&](int code, const QvGePoint2d& p) {
    if (flat)
      filer->writePoint2d(code, p);
    else
      filer->writePoint3d(code, QvGePoint3d(p.x, p.y, d->elevation));
  };
  filer->writeDoubleIfNotDefault(39, d->QvDb2dEntityImpl::thickness, 0.0);
  if (flat)
    filer->writeDoubleIfNotDefault(38, d->elevation, 0.0);
  point(10, d->position);
  writeDxfMiddleGroups(filer, *d);
  if (d->horizontalMode != 0 || (d->verticalMode != 0 && version >= kDwgR12))
    point(11, d->alignmentPoint);
  if (!flat)
    filer->writeVector3dIfNotDefault(210, d->normal, QvGeVector3d::zAxisVector);
  if (version >= kDwgR12)
    filer->writeInt16IfNotDefault(73, d->verticalMode, 0);
}

// ---- Accessors ----

QvGePoint3d QvDbText::positionPoint() const
{
  requireReadAccess();
  return toWorld(*impl(), impl()->position);
}

QvGePoint3d QvDbText::alignmentPoint() const
{
  requireReadAccess();
  return toWorld(*impl(), impl()->alignmentPoint);
}

QvGeVector3d QvDbText::normal() const
{
  requireReadAccess();
  return impl()->normal;
}

double QvDbText::thickness() const
{
  requireReadAccess();
  return impl()->QvDb2dEntityImpl::thickness;
}

double QvDbText::height() const
{
  requireReadAccess();
  return impl()->height;
}

double QvDbText::rotation() const
{
  requireReadAccess();
  return impl()->rotation;
}

double QvDbText::widthFactor() const
{
  requireReadAccess();
  return impl()->widthFactor;
}

double QvDbText::obliqueAngle() const
{
  requireReadAccess();
  return impl()->obliqueAngle;
}

bool QvDbText::isMirroredInX() const
{
  requireReadAccess();
  return (impl()->generationFlags & kBackwardBit) != 0;
}

bool QvDbText::isMirroredInY() const
{
  requireReadAccess();
  return (impl()->generationFlags & kUpsideDownBit) != 0;
}

std::uint8_t QvDbText::horizontalMode() const
{
  requireReadAccess();
  return impl()->horizontalMode;
}

std::uint8_t QvDbText::verticalMode() const
{
  requireReadAccess();
  return impl()->verticalMode;
}

QvString QvDbText::textString() const
{
  requireReadAccess();
  return impl()->contents;
}

QvDbObjectId QvDbText::textStyle() const
{
  requireReadAccess();
  return impl()->resolvedTextStyle();
}

// ---- Drawing ----

bool QvDbText::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  requireReadAccess();
  QvDbTextImpl* d = impl();
  QvGiTextStyle style;
  giTextStyleFromRecordId(d->resolvedTextStyle(), style);
  style.putTextSize(d->height);
  style.putXScale(std::fabs(d->widthFactor));
  style.putObliqueAngle(d->obliqueAngle);
  style.putUpsideDown((d->generationFlags & kUpsideDownBit) != 0 || style.isUpsideDown());
  const bool backward = (d->generationFlags & kBackwardBit) != 0 || style.isBackward();
  style.putBackward(d->widthFactor < -kTolerance ? !backward : backward);
  const QvGeVector3d direction = multiplyMatrixVector(QvGeMatrix4x4::frameOfNormal(d->normal),
                                                      QvGeVector3d(std::cos(d->rotation), std::sin(d->rotation), 0.0));
  worldDraw->geometryInterface().drawTextStyled(toWorld(*d, d->position), d->normal, direction, d->contents.text(),
                                                d->contents.length(), false, style);
  return true;
}
