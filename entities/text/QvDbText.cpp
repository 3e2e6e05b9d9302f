#include "entities/text/QvDbText.h"
#include "entities/text/QvTextFields.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbFilerController.h"
#include "database/core/QvDbHostWarnings.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "database/text/QvMTextLayout.h"
#include "database/text/QvTextIterator.h"
#include "entities/QvDbCurve.h"
#include "fileio/dwg/QvDwgFileStream.h"
#include "fonts/QvFont.h"
#include "geometry/QvGeAngle.h"
#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePlane.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiGeometry.h"
#include "graphics/gi/QvGiTextStyle.h"
#include "objects/fields/QvDbField.h"
#include "runtime/QvCodePageMapper.h"

#include <array>
#include <cmath>
#include <numbers>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbText, QvDbEntity, 1)
QV_DEFINE_DB_FACTORY(QvDbText, QvDbTextImpl)

namespace {

constexpr double kZeroTolerance = 1e-10;
constexpr std::uint8_t kGenerationBits = 0x06;
constexpr std::uint8_t kBackwardBit = 0x02;
constexpr std::uint8_t kUpsideDownBit = 0x04;
constexpr double kMaxObliqueAngle = 1.4835298641951802;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr int kMessageNotInDegrees = 185;
constexpr int kMessageSetToNumber = 193;
constexpr int kMessageWidthFactor = 332;
constexpr int kMessageObliqueAngle = 333;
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
  return std::fabs(value) <= kZeroTolerance;
}

QvDbObjectId standardStyleRecordId(const QvDbDatabase* database)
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

// A style the text can draw with: a text style record that opens and holds no shapes.
bool usableTextStyle(const QvDbObjectId& id)
{
  try {
    const QvSmartPtr<QvDbTextStyleTableRecord> record = QvDbTextStyleTableRecord::cast(id.fetchObject(kForRead).get());
    return record && !record->holdsShapeFile();
  }
  catch (const QvError&) {
    return false;
  }
}

// The angle of the vector counter-clockwise from the x axis, in [0, 2pi).
double directionAngle(double x, double y)
{
  const double angle = std::atan2(y, x);
  return angle < 0.0 ? angle + kGeTwoPi : angle;
}

double reducedAngle(double angle)
{
  return angle - std::floor(angle / kGeTwoPi) * kGeTwoPi;
}

QvGeVector2d rotated(const QvGeVector2d& v, double angle)
{
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// The box of the string in the style, with the pen's end when asked for, measured
// through a drawing context over the database (none: the style's own fonts).
struct Measure
{
  QvGePoint3d minimum;
  QvGePoint3d maximum;
  QvGePoint3d end;
};

Measure measureString(QvDbDatabase* database, const QvGiTextStyle& style, const QvString& text, bool withEnd)
{
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(database);
  Measure m;
  try {
    context.measureTextExtents(style, text.text(), text.length(), false, withEnd, m.minimum, m.maximum,
                               withEnd ? &m.end : nullptr);
  }
  catch (...) {
    context.bindDatabase(nullptr);
    throw;
  }
  context.bindDatabase(nullptr);
  return m;
}

}

QvDbObjectId QvDbTextImpl::resolvedTextStyle()
{
  if (textStyleId.isNullId())
    textStyleId = standardStyleRecordId(database());
  return textStyleId;
}

void QvDbTextImpl::readDxfStyleName(QvDbDxfFiler* filer)
{
  readDxfTextStyleName(filer, *this, textStyleId);
}

void readDxfTextStyleName(QvDbDxfFiler* filer, const QvDbEntityImpl& entity, QvDbObjectId& styleId)
{
  const QvString name = filer->readString();
  QvDbDatabase* owner = entity.database() ? entity.database() : filer->database();
  if (!owner)
    throw QvError(eNoDatabase);
  const QvDbObjectId found = symbolTableRecordId(owner->textStyleTableId(), name);
  if (!found.isNullId()) {
    styleId = found;
    return;
  }
  const QvDbFilerController* controller = filer->controller();
  if (QvDbAuditInfo* info = controller ? controller->auditInfo() : nullptr) {
    info->addErrorsFound(1);
    info->addErrorsFixed(1);
    const QvDbObjectId kept = styleId.isNullId() ? standardStyleRecordId(owner) : styleId;
    info->printError(entity.objectId().fetchObject(kForRead, true).get(),
                     auditMessage(owner, kMessageTextStyle, name.text()), auditMessage(owner, kMessageInvalid),
                     symbolTableRecordName(kept));
  }
}

void QvDbTextImpl::finishDxfPoints()
{
  position = QvGePoint2d(dxfPosition.x, dxfPosition.y);
  alignmentPoint = QvGePoint2d(dxfAlignment.x, dxfAlignment.y);
  elevation = dxfLastZ;
  dxfPosition = dxfAlignment = QvGePoint3d();
  dxfLastZ = 0.0;
}

void QvDbTextImpl::applyDefaultHeight()
{
  if (height <= 0.0 && database())
    height = database()->currentTEXTSIZE();
}

void QvDbTextImpl::finishDxfR12Points()
{
  if (!dxfNormal.isZeroLength(QvGeTolerance(0.0, 0.0)))
    normal = dxfNormal;
  const bool fromZ = nearZero(dxfElevation) || dxfZGiven;
  const double z = fromZ ? dxfLastZ : dxfElevation;
  finishDxfPoints();
  elevation = z;
  dxfElevation = 0.0;
  dxfZGiven = false;
  dxfNormal = QvGeVector3d();
}

QvString QvDbTextImpl::bigFontOfStyle()
{
  const QvSmartPtr<QvDbObject> object = resolvedTextStyle().openObjectOrThrow(kForRead);
  const QvSmartPtr<QvDbTextStyleTableRecord> style = QvDbTextStyleTableRecord::cast(object.get());
  if (!style)
    throw QvError_NotThatKindOfClass(object->classOf(), QvDbTextStyleTableRecord::classDescriptor());
  return style->bigFontFileName();
}

QvString QvDbTextImpl::fileContents(const QvDbFiler* filer)
{
  return fileContentsFor(filer, contents, database(), [&] { return bigFontOfStyle(); });
}

bool writesNarrowContents(const QvDbFiler* filer)
{
  return filer->filerKind() == kFileFiler && filer->dwgVersion() < kDwgR2007;
}

QvString narrowContents(const QvString& contents, const QvString& bigFont, QvDbDatabase* database)
{
  if (bigFont.isEmpty())
    return contents;
  const int codePage = database ? database->currentDWGCODEPAGE() : kDefaultNarrowCodePage;
  QvTextIterator iterator(contents.text(), contents.length(), true, codePage, 0, nullptr);
  QvAnsiString narrow;
  return QvString(iterator.encodeForCodePage(narrow, codePageOfBigFont(bigFont), codePage));
}

// ---- Measuring, alignment and transformation ----

QvDbDatabase* QvDbTextImpl::measuringDatabase(QvDbDatabase* given)
{
  QvDbDatabase* owner = given ? given : database();
  if (!owner)
    throw QvError(eNoDatabase);
  return owner;
}

QvGiTextStyle QvDbTextImpl::drawingStyle()
{
  QvGiTextStyle style;
  giTextStyleFromRecordId(resolvedTextStyle(), style);
  style.putTextSize(height);
  style.putXScale(std::fabs(widthFactor));
  style.putObliqueAngle(obliqueAngle);
  style.putUpsideDown((generationFlags & kUpsideDownBit) != 0 || style.isUpsideDown());
  const bool backward = (generationFlags & kBackwardBit) != 0 || style.isBackward();
  style.putBackward(widthFactor < -kZeroTolerance ? !backward : backward);
  return style;
}

// The measuring style: the record's, at the text's size and width factor (one not above
// 0 measuring as 1), slant and mirroring.
static QvGiTextStyle measuringStyle(QvDbTextImpl& d)
{
  QvGiTextStyle style;
  giTextStyleFromRecordId(d.resolvedTextStyle(), style);
  style.putTextSize(d.height);
  style.putXScale(d.widthFactor);
  style.putObliqueAngle(d.obliqueAngle);
  style.putUpsideDown((d.generationFlags & kUpsideDownBit) != 0 || style.isUpsideDown());
  style.putBackward((d.generationFlags & kBackwardBit) != 0 || style.isBackward());
  return style;
}

void QvDbTextImpl::adjustAlignment(QvDbDatabase* given)
{
  QvDbDatabase* owner = measuringDatabase(given);
  const QvString text = measuredString();
  const QvGePoint2d a = alignmentPoint;
  const QvGePoint2d p = position;
  const bool coincide = std::hypot(p.x - a.x, p.y - a.y) <= kZeroTolerance;
  const bool backward = (generationFlags & kBackwardBit) != 0;
  const bool upsideDown = (generationFlags & kUpsideDownBit) != 0;
  QvGiTextStyle style = measuringStyle(*this);
  style.putObliqueAngle(0.0);
  QvGeVector2d offset;
  // The offset from the alignment point, mirrored and turned, gives the insertion point.
  const auto place = [&] {
    if (backward)
      offset.x = -offset.x;
    if (upsideDown)
      offset.y = -offset.y;
    const QvGeVector2d turned = rotated(offset, rotation);
    position = QvGePoint2d(a.x + turned.x, a.y + turned.y);
  };
  if (style.isVertical()) {
    switch (horizontalMode) {
    case 0: alignmentPoint = QvGePoint2d(); return;
    case 1:
    case 4: {
      const Measure m = measureString(owner, style, text, false);
      offset.y = -(m.minimum.y + m.maximum.y) / 2.0;
      break;
    }
    case 2: {
      const Measure m = measureString(owner, style, text, false);
      offset.y = -(m.minimum.y + m.maximum.y);
      break;
    }
    case 3: {
      if (coincide) {
        rotation = 0.0;
        const Measure m = measureString(owner, style, text, false);
        const double down = -(m.minimum.y + m.maximum.y);
        alignmentPoint = QvGePoint2d(a.x, a.y - down);
        position = a;
        return;
      }
      style.putTextSize(1.0);
      const Measure m = measureString(owner, style, text, false);
      const QvGeVector2d span(p.x - a.x, p.y - a.y);
      rotation = reducedAngle(directionAngle(span.x, span.y) - std::numbers::pi / 2.0);
      if (backward) {
        rotation += std::numbers::pi;
        if (rotation > kGeTwoPi)
          rotation -= kGeTwoPi;
      }
      widthFactor = 1.0;
      const double tall = m.maximum.y - m.minimum.y;
      if (std::fabs(tall) > kZeroTolerance)
        height = span.norm() / std::fabs(tall);
      return;
    }
    default: break;
    }
    place();
    return;
  }
  if (horizontalMode == 0 && verticalMode == 0) {
    alignmentPoint = QvGePoint2d();
    return;
  }
  if (horizontalMode == 3 || horizontalMode == 5) {
    style.putXScale(1.0);
    if (horizontalMode == 3)
      style.putTextSize(1.0);
    if (coincide)
      return;
    const QvGeVector2d span(a.x - p.x, a.y - p.y);
    const Measure m = measureString(owner, style, text, true);
    rotation = directionAngle(span.x, span.y);
    if (style.isBackward()) {
      rotation += std::numbers::pi;
      if (rotation > kGeTwoPi)
        rotation -= kGeTwoPi;
    }
    // An empty string has no advance to divide by.
    const double advance = std::fabs(m.end.x);
    if (horizontalMode == 3) {
      widthFactor = 1.0;
      if (advance > kZeroTolerance)
        height = span.norm() / advance;
    }
    else
      widthFactor = advance > kZeroTolerance ? span.norm() / advance : 1.0;
    return;
  }
  int vertical = verticalMode;
  Measure m;
  if (horizontalMode == 1 || horizontalMode == 2 || horizontalMode == 4) {
    m = measureString(owner, style, text, true);
    offset.x = horizontalMode == 2 ? -m.end.x : -(m.end.x + std::min(m.minimum.x, 0.0)) / 2.0;
    if (horizontalMode == 4)
      vertical = 2;
  }
  switch (vertical) {
  case 1:
    style.loadFonts(owner);
    if (style.font && style.font->above() != 0.0)
      offset.y = std::fabs(style.font->below()) / style.font->above() * style.textSize;
    break;
  case 2: offset.y = horizontalMode == 4 ? -(m.minimum.y + m.maximum.y) / 2.0 : -height / 2.0; break;
  case 3: offset.y = -height; break;
  default: break;
  }
  place();
}

QvDbTextBox QvDbTextImpl::measureBox(const QvString& text)
{
  const QvGiTextStyle style = measuringStyle(*this);
  const Measure m = measureString(database(), style, text, false);
  QvDbTextBox box{m.minimum, m.maximum, m.maximum.y - m.minimum.y, m.maximum.x - m.minimum.x};
  if (style.isUpsideDown()) {
    box.heightExtent = -box.heightExtent;
    box.minimum.y = -box.minimum.y;
  }
  if (style.isBackward()) {
    box.widthExtent = -box.widthExtent;
    box.minimum.x = -box.minimum.x;
  }
  return box;
}

QvGePoint3dArray QvDbTextImpl::boundingPoints(const QvString& text)
{
  const QvDbTextBox box = measureBox(text);
  const double left = position.x + box.minimum.x;
  const double bottom = position.y + box.minimum.y;
  const QvGePoint2d corners[] = {{left, bottom + box.heightExtent},
                                 {left + box.widthExtent, bottom + box.heightExtent},
                                 {left, bottom},
                                 {left + box.widthExtent, bottom}};
  QvGePoint3dArray points;
  for (const QvGePoint2d& corner : corners) {
    const QvGeVector2d turned = rotated(corner - position, rotation);
    points.append(toWorld(*this, QvGePoint2d(position.x + turned.x, position.y + turned.y)));
  }
  return points;
}

int QvDbTextImpl::transformBy(const QvGeMatrix4x4& matrix, bool mirrorText)
{
  QvGeVector3d newNormal = multiplyMatrixVector(matrix, normal);
  const double stretch = newNormal.norm();
  if (!(stretch > kZeroTolerance) || !std::isfinite(stretch))
    return eCannotScaleNonUniformly;
  newNormal /= stretch;
  const QvGeMatrix4x4 toNew =
      QvGeMatrix4x4::inverseFrameOfNormal(newNormal) * matrix * QvGeMatrix4x4::frameOfNormal(normal);
  const QvGePoint3d newPosition = multiplyMatrixPoint(toNew, QvGePoint3d(position.x, position.y, elevation));
  const QvGePoint3d newAlignment =
      multiplyMatrixPoint(toNew, QvGePoint3d(alignmentPoint.x, alignmentPoint.y, elevation));
  std::uint8_t flags = generationFlags;
  QvGeVector2d x(1.0, 0.0);
  QvGeVector2d y = rotated(QvGeVector2d(0.0, 1.0), -obliqueAngle);
  if (flags & kBackwardBit) {
    flags &= ~kBackwardBit;
    x.x = -x.x;
    y.x = -y.x;
  }
  if (flags & kUpsideDownBit) {
    flags &= ~kUpsideDownBit;
    y.y = -y.y;
  }
  x = rotated(x, rotation) * (widthFactor * height);
  y = rotated(y, rotation) * (height / std::cos(obliqueAngle));
  const QvGeVector3d before(x.x, x.y, 0.0);
  const QvGeVector3d xAfter = multiplyMatrixVector(toNew, before);
  const QvGeVector3d yAfter = multiplyMatrixVector(toNew, QvGeVector3d(y.x, y.y, 0.0));
  const double newRotation = directionAngle(xAfter.x, xAfter.y);
  double oblique = reducedAngle(std::numbers::pi / 2.0 - (directionAngle(yAfter.x, yAfter.y) - newRotation));
  if ((oblique <= std::numbers::pi / 2.0 || oblique >= 1.5 * std::numbers::pi) && toNew.det3() < 0.0) {
    oblique = std::numbers::pi - oblique;
    flags ^= kUpsideDownBit;
  }
  const bool turnsOver = oblique > std::numbers::pi / 2.0 && oblique < 1.5 * std::numbers::pi;
  if (turnsOver) {
    oblique = std::numbers::pi - oblique;
    if (mirrorText)
      flags ^= kUpsideDownBit;
  }
  const double newHeight = std::hypot(yAfter.x, yAfter.y) * std::cos(oblique);
  const double newWidth = std::hypot(xAfter.x, xAfter.y) / newHeight;
  // A matrix that flattens the text leaves it no size to keep.
  if (!std::isfinite(newHeight) || std::fabs(newHeight) <= kZeroTolerance || !std::isfinite(newWidth))
    return eCannotScaleNonUniformly;
  normal = newNormal;
  QvDb2dEntityImpl::thickness *= stretch;
  position = QvGePoint2d(newPosition.x, newPosition.y);
  alignmentPoint = QvGePoint2d(newAlignment.x, newAlignment.y);
  elevation = newAlignment.z;
  rotation = newRotation;
  obliqueAngle = oblique;
  height = newHeight;
  widthFactor = newWidth;
  generationFlags = flags;
  if (!turnsOver || mirrorText)
    return eOk;
  // The text stays readable: measured at its new size, it moves back over its own box.
  const std::uint8_t upsideDown = generationFlags & kUpsideDownBit;
  generationFlags &= ~kUpsideDownBit;
  const QvDbTextBox box = measureBox(measuredString());
  generationFlags |= upsideDown;
  QvGeVector2d shift;
  if ((xAfter.x > 0.0 && before.x < 0.0) || (xAfter.x < 0.0 && before.x > 0.0)) {
    rotation = reducedAngle(rotation + std::numbers::pi);
    shift = rotated(QvGeVector2d(1.0, 0.0), rotation) * (box.maximum.x - box.minimum.x);
    if (horizontalMode != 0)
      alignmentPoint += shift;
  }
  else {
    const QvGeVector2d up = rotated(QvGeVector2d(0.0, 1.0), rotation);
    switch (verticalMode) {
    case 0: shift = up * (box.minimum.y + box.maximum.y); break;
    case 1: shift = up * -(box.maximum.y - box.minimum.y); break;
    case 2: shift = up * -box.minimum.y; break;
    case 3: shift = up * (box.maximum.y - box.minimum.y); break;
    default: break;
    }
    if (upsideDown)
      shift = -shift;
    if (verticalMode != 0 || horizontalMode != 0)
      alignmentPoint += shift;
  }
  position -= shift;
  return eOk;
}

void QvDbTextImpl::drawText(QvGiWorldDraw* worldDraw, const QvString& text, const QvString& fieldText)
{
  if (worldDraw->regenKind() == kGiForExtents) {
    // Glyphs add nothing to the extents by themselves: the box of the text stands for them.
    QvGeExtents3d box;
    for (const QvGePoint3d& corner : boundingPoints(text))
      box.addPoint(corner);
    worldDraw->worldGeometry().reportExtents(box.minPoint(), box.maxPoint());
    return;
  }
  const QvGiTextStyle style = drawingStyle();
  const QvGeVector3d direction = multiplyMatrixVector(QvGeMatrix4x4::frameOfNormal(normal),
                                                      QvGeVector3d(std::cos(rotation), std::sin(rotation), 0.0));
  const QvGePoint3d insertion = toWorld(*this, position);
  if (!fieldText.isEmpty()) {
    // The boxes are laid along the unmirrored line, then mirrored and placed as the text.
    const QvGeVector3d x = direction.unitCopy();
    QvGeMatrix4x4 placement;
    placement.assignAxes(insertion, x, normal.cross(x), normal);
    placement.postMultiply(QvGeMatrix4x4::scalingOf(
        QvGeVector3d(style.isBackward() ? -1.0 : 1.0, style.isUpsideDown() ? -1.0 : 1.0, 1.0), QvGePoint3d::originPoint));
    const QvGiMeasuringContext context(database(), worldDraw->drawContext());
    for (std::array<QvGePoint3d, 4> box : fieldBoxesOfLine(*context, style, fieldText)) {
      for (QvGePoint3d& corner : box)
        corner = multiplyMatrixPoint(placement, corner);
      drawFieldBox(*worldDraw, box.data());
    }
  }
  worldDraw->geometryInterface().drawTextStyled(insertion, normal, direction, text.text(), text.length(), false,
                                                style);
}

// ---- Audit ----

void QvDbTextImpl::audit(QvDbAuditInfo* info)
{
  QvDbPlanarImpl::audit(info);
  QvDbDatabase* owner = database();
  const bool fix = info->repairsErrors();
  QvDbObject* object = objectId().fetchObject(kForRead, true).get();
  int errors = 0;
  if (!(height > kZeroTolerance)) {
    ++errors;
    info->printError(object, auditMessage(owner, kMessageHeight, height), auditMessage(owner, kMessageNotPositive),
                     auditMessage(owner, kMessageSetToNumber, 1.0));
    if (fix && owner)
      height = owner->currentTEXTSIZE();
  }
  if (!(widthFactor > kZeroTolerance)) {
    ++errors;
    info->printError(object, auditMessage(owner, kMessageWidthFactor, widthFactor),
                     auditMessage(owner, kMessageNotPositive), auditMessage(owner, kMessageSetToNumber, 1.0));
    if (fix)
      widthFactor = 1.0;
  }
  double slant = reducedAngle(obliqueAngle);
  if (slant > std::numbers::pi)
    slant -= kGeTwoPi;
  if (!(std::fabs(slant) <= kMaxObliqueAngle)) {
    ++errors;
    info->printError(object, auditMessage(owner, kMessageObliqueAngle, obliqueAngle * kDegreesPerRadian),
                     auditMessage(owner, kMessageNotInDegrees, -85.0, 85.0),
                     auditMessage(owner, kMessageSetToDegrees, 0.0));
    if (fix)
      obliqueAngle = 0.0;
  }
  const QvDbObjectId style = resolvedTextStyle();
  if (!usableTextStyle(style)) {
    ++errors;
    info->printError(object, auditMessage(owner, kMessageTextStyle, auditIdText(style).text()),
                     auditMessage(owner, kMessageInvalid), auditMessage(owner, kMessageSetToDefault));
    if (fix && owner)
      textStyleId = owner->currentTEXTSTYLE();
  }
  if (errors > 0) {
    info->addErrorsFound(errors);
    if (fix)
      info->addErrorsFixed(errors);
  }
}

// ---- Filing ----

namespace {

// Where the packed DWG form stands while a declaration runs: whether the filer uses it
// and its data flags.
struct PackedForm
{
  bool on = false;
  std::uint8_t flags = 0;

  // Whether a field whose data flag is the bit is filed: always in the full form.
  bool carries(std::uint8_t bit) const { return !on || !(flags & bit); }
};

// A double of the text: BD in the full form; in the packed form raw, and only while its
// data flag (none: 0) is clear.
template <class Io>
void textDouble(Io& io, const PackedForm& form, std::uint8_t bit, double& value)
{
  io.dwg(
      [&](QvDbDwgFiler* filer) {
        if (form.carries(bit))
          value = form.on ? filer->readRawDouble() : filer->readDouble();
      },
      [&](QvDbDwgFiler* filer) {
        if (!form.carries(bit))
          return;
        if (form.on)
          filer->writeRawDouble(value);
        else
          filer->writeDouble(value);
      });
}

// A 16-bit mode of the text, left out of the packed form while its data flag is set; a
// reader then keeps the field as it is.
template <class Io>
void textMode(Io& io, const PackedForm& form, std::uint8_t bit, std::uint8_t& mode)
{
  io.dwg(
      [&](QvDbDwgFiler* filer) {
        if (form.carries(bit))
          mode = std::uint8_t(filer->readInt16());
      },
      [&](QvDbDwgFiler* filer) {
        if (form.carries(bit))
          filer->writeInt16(mode);
      });
}

// A point of the text in DXF, written while written(filer) holds: (x, y, elevation), a
// 2D point before AC1005 in the R12 form, which gives each coordinate as a group of its
// own. The z read last, and in R12 files whether an insertion z came, wait for the
// elevation.
template <class Io, class Written>
void dxfTextPoint(Io& io, QvDbTextImpl& d, int code, const QvGePoint2d& point, QvGePoint3d& read, Written written)
{
  io.dxf(
      QvDxfGroup(code).currentOnly(),
      [&](QvDbDxfFiler* filer) {
        read = filer->readPoint3d();
        d.dxfLastZ = read.z;
      },
      [&](QvDbDxfFiler* filer) {
        if (written(filer))
          filer->writePoint3d(code, QvGePoint3d(point.x, point.y, d.elevation));
      });
  io.dxf(
      QvDxfGroup(code).r12Only(), [&](QvDbDxfFiler* filer) { read.x = filer->readDouble(); },
      [&](QvDbDxfFiler* filer) {
        if (!written(filer))
          return;
        if (filer->dwgVersion() < kDwgAC1005)
          filer->writePoint2d(code, point);
        else
          filer->writePoint3d(code, QvGePoint3d(point.x, point.y, d.elevation));
      });
  io.dxf(
      QvDxfGroup(code + 10).r12Only(), [&](QvDbDxfFiler* filer) { read.y = filer->readDouble(); },
      [](QvDbDxfFiler*) {});
  io.dxf(
      QvDxfGroup(code + 20).r12Only(),
      [&](QvDbDxfFiler* filer) {
        d.dxfLastZ = filer->readDouble();
        d.dxfZGiven = d.dxfZGiven || code == 10;
      },
      [](QvDbDxfFiler*) {});
}

// The text's own fields, which attributes and definitions share: DWG in filing order
// (the packed form of files from AC1500 on, else the full form), the style's hard
// pointer last; DXF the "AcDbText" groups 39 to 210, in R12 files with the elevation
// apart before AC1005 and the normal from AC1005 on. DXF points wait in the read state
// until finishDxfPoints or finishDxfR12Points.
struct TextFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& fields) const
  {
    auto& d = const_cast<QvDbTextImpl&>(static_cast<const QvDbTextImpl&>(fields));
    PackedForm form;
    io.dwg(
        [&](QvDbDwgFiler* filer) {
          form.on = packedForm(filer);
          if (!form.on)
            return;
          form.flags = filer->readUInt8();
          d.widthFactor = 1.0;
          if (form.flags & kNoElevation)
            d.elevation = 0.0;
        },
        [&](QvDbDwgFiler* filer) {
          form.on = packedForm(filer);
          if (!form.on)
            return;
          form.flags = flagsOf(d);
          filer->writeUInt8(form.flags);
        });
    textDouble(io, form, kNoElevation, d.elevation);
    dxfThicknessField(io, d);
    io.dxf(
        QvDxfGroup(38).r12Only(), [&](QvDbDxfFiler* filer) { d.dxfElevation = filer->readDouble(); },
        [&](QvDbDxfFiler* filer) {
          if (filer->dwgVersion() < kDwgAC1005)
            filer->writeDoubleIfNotDefault(38, d.elevation, 0.0);
        });
    io.dwg(
        [&](QvDbDwgFiler* filer) {
          if (!form.on) {
            d.position = filer->readPoint2d();
            return;
          }
          d.position.x = filer->readRawDouble();
          d.position.y = filer->readRawDouble();
        },
        [&](QvDbDwgFiler* filer) {
          if (!form.on) {
            filer->writePoint2d(d.position);
            return;
          }
          filer->writeRawDouble(d.position.x);
          filer->writeRawDouble(d.position.y);
        });
    dxfTextPoint(io, d, 10, d.position, d.dxfPosition, [](QvDbDxfFiler*) { return true; });
    io.dwg(
        [&](QvDbDwgFiler* filer) {
          if (!form.on) {
            d.alignmentPoint = filer->readPoint2d();
            return;
          }
          if (!form.carries(kNoAlignment))
            return;
          QvDwgStream* bits = dwgStreamOf(filer);
          d.alignmentPoint.x = bits->readDefaultedDouble(d.position.x);
          d.alignmentPoint.y = bits->readDefaultedDouble(d.position.y);
        },
        [&](QvDbDwgFiler* filer) {
          if (!form.on) {
            filer->writePoint2d(d.alignmentPoint);
            return;
          }
          if (!form.carries(kNoAlignment))
            return;
          QvDwgStream* bits = dwgStreamOf(filer);
          bits->writeDefaultedDouble(d.alignmentPoint.x, d.position.x);
          bits->writeDefaultedDouble(d.alignmentPoint.y, d.position.y);
        });
    io.dwg([&](QvDbDwgFiler* filer) { d.normal = filer->readExtrusionByVersion(); },
           [&](QvDbDwgFiler* filer) { filer->writeExtrusionByVersion(d.normal); });
    dwgThicknessField(io, d);
    textDouble(io, form, kNoOblique, d.obliqueAngle);
    textDouble(io, form, kNoRotation, d.rotation);
    textDouble(io, form, 0, d.height);
    io.real(d.height, QvDxfGroup(40).dxfOnly());
    textDouble(io, form, kNoWidthFactor, d.widthFactor);
    narrowContentsField(io, d.contents, d.database(), QvDxfGroup(1).currentOnly(), [&] { return d.bigFontOfStyle(); });
    io.string(d.contents, QvDxfGroup(1).r12Only().dxfOnly());
    io.real(d.rotation, QvDxfGroup(50).dxfOnly().orDefault(0.0));
    io.real(d.widthFactor, QvDxfGroup(41).dxfOnly().orDefault(1.0));
    io.real(d.obliqueAngle, QvDxfGroup(51).dxfOnly().orDefault(0.0));
    io.dxf(
        QvDxfGroup(7), [&](QvDbDxfFiler* filer) { d.readDxfStyleName(filer); },
        [&](QvDbDxfFiler* filer) {
          if (!d.database())
            throw QvError(eNoDatabase);
          const QvDbObjectId style = d.resolvedTextStyle();
          if (style != standardStyleRecordId(d.database()))
            filer->writeString(7, symbolTableRecordName(style));
        });
    // The mirroring bits read are added to those the text has.
    const auto generation = [&](std::int16_t read) {
      d.generationFlags = std::uint8_t((read | d.generationFlags) & kGenerationBits);
    };
    io.dwg([&](QvDbDwgFiler* filer) { generation(form.carries(kNoGeneration) ? filer->readInt16() : 0); },
           [&](QvDbDwgFiler* filer) {
             if (form.carries(kNoGeneration))
               filer->writeInt16(std::int16_t(d.generationFlags & kGenerationBits));
           });
    io.dxf(
        QvDxfGroup(71), [&](QvDbDxfFiler* filer) { generation(filer->readInt16()); },
        [&](QvDbDxfFiler* filer) {
          filer->writeInt16IfNotDefault(71, std::int16_t(d.generationFlags & kGenerationBits), 0);
        });
    textMode(io, form, kNoHorizontal, d.horizontalMode);
    io.uint8(d.horizontalMode, QvDxfGroup(72).dxfOnly().orDefault(0));
    textMode(io, form, kNoVertical, d.verticalMode);
    io.dwg([&](QvDbDwgFiler* filer) { d.textStyleId = filer->readHardPointerId(); },
           [&](QvDbDwgFiler* filer) { filer->writeHardPointerId(d.resolvedTextStyle()); });
    // The alignment point goes out for a justified text; files before R12 know only
    // horizontal justification.
    dxfTextPoint(io, d, 11, d.alignmentPoint, d.dxfAlignment, [&](QvDbDxfFiler* filer) {
      return d.horizontalMode != 0 || (d.verticalMode != 0 && filer->dwgVersion() >= kDwgR12);
    });
    io.dxf(
        QvDxfGroup(210).currentOnly(), [&](QvDbDxfFiler* filer) { d.normal = filer->readVector3d(); },
        [&](QvDbDxfFiler* filer) { filer->writeVector3dIfNotDefault(210, d.normal, QvGeVector3d::zAxisVector); });
    io.dxf(
        QvDxfGroup(210).r12Only(), [&](QvDbDxfFiler* filer) { d.dxfNormal.x = filer->readDouble(); },
        [&](QvDbDxfFiler* filer) {
          if (filer->dwgVersion() >= kDwgAC1005)
            filer->writeVector3dIfNotDefault(210, d.normal, QvGeVector3d::zAxisVector);
        });
    io.dxf(
        QvDxfGroup(220).r12Only(), [&](QvDbDxfFiler* filer) { d.dxfNormal.y = filer->readDouble(); },
        [](QvDbDxfFiler*) {});
    io.dxf(
        QvDxfGroup(230).r12Only(), [&](QvDbDxfFiler* filer) { d.dxfNormal.z = filer->readDouble(); },
        [](QvDbDxfFiler*) {});
  }
};

// TEXT's vertical mode, which attributes file in their own part: group 73 of the second
// "AcDbText" subclass, and of R12 files from R12 on.
struct VerticalModeFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& fields) const
  {
    auto& d = const_cast<QvDbTextImpl&>(static_cast<const QvDbTextImpl&>(fields));
    io.uint8(d.verticalMode, QvDxfGroup(73).currentOnly().dxfOnly().orDefault(0));
    if (io.version() >= kDwgR12)
      io.uint8(d.verticalMode, QvDxfGroup(73).r12Only().dxfOnly().orDefault(0));
  }
};

}

bool QvDbTextImpl::readDxfTextGroup(int code, QvDbDxfFiler* filer, QvDxfForm form)
{
  return readDxfFields<TextFields>(filer, code, form, *this);
}

bool QvDbTextImpl::readDxfTextPart(QvDbDxfFiler* filer)
{
  if (!filer->atSubclass(kTextMarker))
    return false;
  // Groups the text does not declare are passed over.
  while (!filer->atFieldsEnd())
    readDxfTextGroup(filer->nextCode(), filer, kDxfCurrent);
  finishDxfPoints();
  return true;
}

void QvDbTextImpl::writeDxfText(QvDbDxfFiler* filer, QvDxfForm form)
{
  if (form == kDxfCurrent)
    writeDxfSection<TextFields>(filer, kTextMarker, *this);
  else
    writeDxfFields<TextFields>(filer, form, *this);
}

int QvDbText::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbEntity::readDwgData(filer))
    return result;
  readDwgFields<TextFields>(filer, *impl());
  return impl()->finishLoad(this);
}

void QvDbText::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbEntity::writeDwgData(filer);
  writeDwgFields<TextFields>(filer, std::as_const(*impl()));
}

namespace {

// Writers other than the saving program rarely store a true insertion point for
// justified text, only its alignment point (and for aligned and fit text both points):
// the text is placed from them once the whole file is read, when its style, and for a
// definition its owner, are known. A text that cannot be measured keeps its filed point.
class JustifyTextResolver : public QvDxfLoadResolver
{
public:
  explicit JustifyTextResolver(const QvDbObjectId& id)
      : m_id(id)
  {
  }
  void resolve(QvDbDatabase* database) override
  {
    const QvSmartPtr<QvDbText> text(kQvNoCheck, m_id.fetchObject(kForWrite).get());
    if (!text)
      return;
    // Part of the read: the text is placed as a reader fills it, not changed by an edit.
    QvDbTextImpl* d = static_cast<QvDbTextImpl*>(text->objectImpl());
    d->justifyQueued = false;
    try {
      d->adjustAlignment(database);
    } catch (const QvError& error) {
      warnHostAboutObject(database, m_id, error.messageText());
    }
  }

private:
  QvDbObjectId m_id;
};

} // namespace

void QvDbTextImpl::justifyAfterDxfLoad(QvDbDxfFiler* filer)
{
  if (justifyQueued || (horizontalMode == 0 && verticalMode == 0))
    return;
  if (filer->controller() && filer->filerKind() == kFileFiler && !objectId().isNullId())
    justifyQueued = filer->controller()->addLoadResolver(std::make_unique<JustifyTextResolver>(objectId()));
}

int QvDbText::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbEntity::readDxfData(filer))
    return result;
  QvDbTextImpl* d = impl();
  if (!d->readDxfTextPart(filer))
    return eOk;
  if (filer->atSubclass(kTextMarker)) {
    while (!filer->atFieldsEnd())
      readDxfFields<VerticalModeFields>(filer, filer->nextCode(), kDxfCurrent, *d);
    if (filer->filerKind() == kFileFiler)
      d->applyDefaultHeight();
  }
  d->justifyAfterDxfLoad(filer);
  return d->finishLoad(this);
}

void QvDbText::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbEntity::writeDxfData(filer);
  impl()->writeDxfText(filer, kDxfCurrent);
  writeDxfSection<VerticalModeFields>(filer, kTextMarker, std::as_const(*impl()));
}

int QvDbText::readDxfR12Data(QvDbDxfFiler* filer)
{
  if (const int result = QvDbEntity::readDxfR12Data(filer))
    return result;
  impl()->finishDxfR12Points();
  impl()->applyDefaultHeight();
  impl()->justifyAfterDxfLoad(filer);
  return impl()->finishLoad(this);
}

bool QvDbText::readDxfR12Group(int code, QvDbDxfFiler* filer)
{
  return readDxfFields<VerticalModeFields>(filer, code, kDxfR12, *impl()) || readTextR12Group(code, filer);
}

bool QvDbText::readTextR12Group(int code, QvDbDxfFiler* filer)
{
  return impl()->readDxfTextGroup(code, filer, kDxfR12) || QvDbEntity::readDxfR12Group(code, filer);
}

void QvDbText::writeDxfR12Data(QvDbDxfFiler* filer) const
{
  writeTextR12Data(filer);
  writeDxfFields<VerticalModeFields>(filer, kDxfR12, std::as_const(*impl()));
}

void QvDbText::writeTextR12Data(QvDbDxfFiler* filer) const
{
  QvDbEntity::writeDxfR12Data(filer);
  impl()->writeDxfText(filer, kDxfR12);
}

// ---- Accessors ----

QvGePoint3d QvDbText::positionPoint() const
{
  requireReadAccess();
  return toWorld(*impl(), impl()->position);
}

// The world point in the plane of the text's normal: x and y, and z as the elevation.
static QvGePoint3d inPlane(const QvDbTextImpl& d, const QvGePoint3d& point)
{
  return multiplyMatrixPoint(QvGeMatrix4x4::inverseFrameOfNormal(d.normal), point);
}

void QvDbText::putPosition(const QvGePoint3d& point)
{
  requireWriteAccess();
  const QvGePoint3d p = inPlane(*impl(), point);
  impl()->position = QvGePoint2d(p.x, p.y);
  impl()->elevation = p.z;
}

QvGePoint3d QvDbText::alignmentPoint() const
{
  requireReadAccess();
  return toWorld(*impl(), impl()->alignmentPoint);
}

void QvDbText::putAlignmentPoint(const QvGePoint3d& point)
{
  requireWriteAccess();
  const QvGePoint3d p = inPlane(*impl(), point);
  impl()->alignmentPoint = QvGePoint2d(p.x, p.y);
  impl()->elevation = p.z;
}

QvGeVector3d QvDbText::normal() const
{
  requireReadAccess();
  return impl()->normal;
}

void QvDbText::putNormal(const QvGeVector3d& normal)
{
  const double length = normal.norm();
  if (!(length > kZeroTolerance) || !std::isfinite(length))
    throw QvError(eInvalidInput);
  requireWriteAccess();
  impl()->normal = normal / length;
}

double QvDbText::thickness() const
{
  requireReadAccess();
  return impl()->QvDb2dEntityImpl::thickness;
}

void QvDbText::putThickness(double thickness)
{
  requireWriteAccess();
  impl()->QvDb2dEntityImpl::thickness = thickness;
}

double QvDbText::height() const
{
  requireReadAccess();
  return impl()->height;
}

void QvDbText::putHeight(double height)
{
  requireWriteAccess();
  impl()->height = height;
}

double QvDbText::rotation() const
{
  requireReadAccess();
  return impl()->rotation;
}

void QvDbText::putRotation(double rotation)
{
  requireWriteAccess();
  impl()->rotation = rotation;
}

double QvDbText::widthFactor() const
{
  requireReadAccess();
  return impl()->widthFactor;
}

void QvDbText::putWidthFactor(double factor)
{
  requireWriteAccess();
  impl()->widthFactor = factor;
}

double QvDbText::obliqueAngle() const
{
  requireReadAccess();
  return impl()->obliqueAngle;
}

void QvDbText::putObliqueAngle(double angle)
{
  double reduced = reducedAngle(angle);
  if (reduced >= std::numbers::pi)
    reduced -= kGeTwoPi;
  if (!(std::fabs(reduced) <= kMaxObliqueAngle))
    throw QvError(eInvalidInput);
  requireWriteAccess();
  impl()->obliqueAngle = reduced;
}

bool QvDbText::isMirroredInX() const
{
  requireReadAccess();
  return (impl()->generationFlags & kBackwardBit) != 0;
}

void QvDbText::putMirroredInX(bool on)
{
  requireWriteAccess();
  impl()->generationFlags = std::uint8_t(on ? impl()->generationFlags | kBackwardBit
                                            : impl()->generationFlags & ~kBackwardBit);
}

bool QvDbText::isMirroredInY() const
{
  requireReadAccess();
  return (impl()->generationFlags & kUpsideDownBit) != 0;
}

void QvDbText::putMirroredInY(bool on)
{
  requireWriteAccess();
  impl()->generationFlags = std::uint8_t(on ? impl()->generationFlags | kUpsideDownBit
                                            : impl()->generationFlags & ~kUpsideDownBit);
}

std::uint8_t QvDbText::horizontalMode() const
{
  requireReadAccess();
  return impl()->horizontalMode;
}

void QvDbText::putHorizontalMode(std::uint8_t mode)
{
  requireWriteAccess();
  impl()->horizontalMode = mode;
}

std::uint8_t QvDbText::verticalMode() const
{
  requireReadAccess();
  return impl()->verticalMode;
}

void QvDbText::putVerticalMode(std::uint8_t mode)
{
  requireWriteAccess();
  impl()->verticalMode = mode;
}

QvString QvDbText::textString() const
{
  requireReadAccess();
  return impl()->contents;
}

void QvDbText::putTextString(const QvString& text)
{
  requireWriteAccess();
  impl()->contents = text;
}

QvDbObjectId QvDbText::textStyle() const
{
  requireReadAccess();
  return impl()->resolvedTextStyle();
}

void QvDbText::putTextStyle(const QvDbObjectId& style)
{
  requireWriteAccess();
  impl()->adoptDatabaseOf(style);
  impl()->textStyleId = style;
}

void QvDbText::adjustAlignment(QvDbDatabase* database)
{
  requireWriteAccess();
  impl()->adjustAlignment(database);
}

void QvDbText::getBoundingPoints(QvGePoint3dArray& points) const
{
  requireReadAccess();
  points = impl()->boundingPoints(impl()->measuredString());
}

int QvDbText::containingPlane(QvGePlane& plane, QvDbPlanarity& planarity) const
{
  requireReadAccess();
  const QvGeVector3d n = impl()->normal;
  const QvGeVector3d u = n.orthogonalVector();
  plane.setFromOriginAndAxes(positionPoint(), u, n.cross(u));
  planarity = kPlanar;
  return eOk;
}

// ---- Drawing, transformation and closing ----

bool QvDbText::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  requireReadAccess();
  QvDbTextImpl* d = impl();
  const QvString text = fieldTextForDrawing(*this, d->contents);
  const QvGiContext* drawing = worldDraw->drawContext();
  const bool fieldBoxes = worldDraw->regenKind() != kGiForExtents && drawing && showsFieldBoxes(drawing->database());
  const QvString fieldText = fieldBoxes ? heldFieldText(*this, QvDbField::kDrawMode).value_or(QvString()) : QvString();
  d->drawText(worldDraw, text, fieldText);
  return true;
}

int QvDbText::transformInPlace(const QvGeMatrix4x4& matrix)
{
  if (!matrix.isConformal())
    return eCannotScaleNonUniformly;
  requireWriteAccess();
  const QvDbDatabase* owner = impl()->database();
  if (const int result = impl()->transformBy(matrix, !owner || owner->currentMIRRTEXT()))
    return result;
  transformXData(matrix);
  return eOk;
}

int QvDbText::transformedCopy(const QvGeMatrix4x4& matrix, QvSmartPtr<QvDbEntity>& copy) const
{
  requireReadAccess();
  const QvSmartPtr<QvDbText> clone(cloneObject());
  if (const int result = clone->impl()->transformBy(matrix, true))
    return result;
  clone->transformXData(matrix);
  copy = clone;
  return eOk;
}

void QvDbText::closeHook()
{
  QvDbEntity::closeHook();
  QvDbTextImpl* d = impl();
  if (!canWrite() || !graphicsChanged() || isUndoing() || isErased())
    return;
  if (!d->database() || d->database()->isSaving())
    return;
  // The field's text first, so the alignment is worked out for what is shown.
  if (const QvSmartPtr<QvDbField> field = QvDbField::cast(getFieldId(kTextFieldName, kForWrite).get()))
    d->contents = field->composeFieldText(kFieldTextForContents);
  d->adjustAlignment(nullptr);
}

QvDbObjectId QvDbText::attachField(const QvString& propertyName, QvDbField* field)
{
  requireWriteAccess();
  const QvDbObjectId id = QvDbEntity::attachField(propertyName, field);
  takePlainFieldText(*field, impl()->contents);
  return id;
}

int QvDbText::detachField(const QvDbObjectId& fieldId)
{
  requireWriteAccess();
  const QvSmartPtr<QvDbObject> object = fieldId.openObjectOrThrow(kForRead);
  const QvSmartPtr<QvDbField> field = QvDbField::cast(object.get());
  if (!field)
    throw QvError_NotThatKindOfClass(object->classOf(), QvDbField::classDescriptor());
  takePlainFieldText(*field, impl()->contents);
  return QvDbEntity::detachField(fieldId);
}
