#include "entities/text/QvDbArcAlignedText.h"

#include "database/classes/QvDbPendingClasses.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDwgFieldIo.h"
#include "database/core/QvDxfFieldIo.h"
#include "database/core/QvRoundTripXrecord.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "entities/QvDb2dEntityImpl.h"
#include "entities/QvDbArc.h"
#include "entities/QvDbLoadChecks.h"
#include "entities/QvDbPlanarFields.h"
#include "entities/text/QvDbText.h"
#include "entities/text/QvTextFields.h"
#include "fonts/QvFont.h"
#include "geometry/QvGeMatrix4x4.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiGeometry.h"
#include "graphics/gi/QvGiTextStyle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

QV_DEFINE_MEMBERS_WITH(QvDbArcAlignedText, QvDbEntity, u"AcDbArcAlignedText", &QvDbArcAlignedText::createInstance,
                       (QvClassFilingData{21, 0, 0, u"ARCALIGNEDTEXT", qvpending::kArcTextApplication}))
QV_DEFINE_DB_FACTORY(QvDbArcAlignedText, QvDbArcAlignedTextImpl)

namespace {

constexpr double kTolerance = 1e-10;
constexpr double kTurn = 2 * std::numbers::pi;
// Lengths and angles beyond these, as a damaged file may give, draw nothing.
constexpr double kLargestLength = 1e100;
constexpr double kLargestAngle = 1e10;

bool sensible(double value, double limit)
{
  return std::fabs(value) <= limit;
}

// Whether the text's sizes, offsets and angles are numbers a drawing can use.
bool drawable(const QvDbArcAlignedTextImpl& d, double size)
{
  for (const double length : {size, d.radius, d.offsetFromArc, d.rightOffset, d.leftOffset, d.characterSpacing})
    if (!sensible(length, kLargestLength))
      return false;
  return size > 0.0 && sensible(d.startAngle, kLargestAngle) && sensible(d.endAngle, kLargestAngle) &&
         !d.normal.isZeroLength();
}

// 2 asin(x / 2) with its argument kept inside [-1, 1].
double chordAngle(double chord, double distance)
{
  return 2 * std::asin(std::clamp(chord / (2 * distance), -1.0, 1.0));
}

// The end angle raised by whole turns until it is not below the start.
double endAbove(double start, double end)
{
  if (end >= start)
    return end;
  return start + std::fmod(std::fmod(end - start, kTurn) + kTurn, kTurn);
}

QvGeVector3d rotatedAboutZ(const QvGeVector3d& vector, double angle)
{
  QvGeVector3d turned = vector;
  return turned.rotateAbout(angle, QvGeVector3d::zAxisVector);
}

// Numbers the DWG form keeps as text of at most 7 significant digits.
template <class Io>
void stringNumber(Io& io, double& value, const QvDxfGroup& group)
{
  io.real(value, group.dxfOnly());
  io.dwg([&](QvDbDwgFiler* filer) { value = std::atof(filer->readString().toUtf8().c_str()); },
         [&](QvDbDwgFiler* filer) {
           char text[32];
           std::snprintf(text, sizeof(text), "%.7g", value);
           filer->writeString(QvString::fromUtf8(text));
         });
}

QvDbObjectId styleOrStandard(const QvDbArcAlignedTextImpl& d)
{
  if (!d.textStyleId.isNullId() || !d.database())
    return d.textStyleId;
  return symbolTableRecordId(d.database()->textStyleTableId(), kStandardName);
}

struct ArcAlignedTextFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& fields) const
  {
    auto& d = const_cast<QvDbArcAlignedTextImpl&>(static_cast<const QvDbArcAlignedTextImpl&>(fields));
    // Each field once, known by its DXF group; DWG and DXF visit them in their own orders.
    const auto field = [&](int code) {
      switch (code) {
      case 1:
        narrowContentsField(io, d.contents, d.database(), QvDxfGroup(1).currentOnly(),
                            [&] { return d.bigFontFileName; });
        break;
      case 2: io.string(fields.fontName, QvDxfGroup(2).currentOnly()); break;
      case 3: io.string(fields.bigFontFileName, QvDxfGroup(3).currentOnly()); break;
      case 7:
        io.dwg(
            [&](QvDbDwgFiler* filer) {
              const QvString name = filer->readString();
              if (!d.database())
                throw QvError(eNoDatabase);
              if (const QvDbObjectId found = symbolTableRecordId(d.database()->textStyleTableId(), name);
                  !found.isNullId())
                d.textStyleId = found;
            },
            [&](QvDbDwgFiler* filer) { filer->writeString(symbolTableRecordName(styleOrStandard(d))); });
        io.dxf(
            QvDxfGroup(7).currentOnly(), [&](QvDbDxfFiler* filer) { readDxfTextStyleName(filer, d, d.textStyleId); },
            [&](QvDbDxfFiler* filer) { filer->writeString(7, symbolTableRecordName(styleOrStandard(d))); });
        break;
      case 10: io.point3d(fields.center, QvDxfGroup(10).currentOnly()); break;
      case 40: io.real(fields.radius, QvDxfGroup(40).currentOnly()); break;
      case 41: stringNumber(io, d.xScale, QvDxfGroup(41).currentOnly()); break;
      case 42: stringNumber(io, d.textSize, QvDxfGroup(42).currentOnly()); break;
      case 43: stringNumber(io, d.characterSpacing, QvDxfGroup(43).currentOnly()); break;
      case 44: stringNumber(io, d.offsetFromArc, QvDxfGroup(44).currentOnly()); break;
      case 45: stringNumber(io, d.rightOffset, QvDxfGroup(45).currentOnly()); break;
      case 46: stringNumber(io, d.leftOffset, QvDxfGroup(46).currentOnly()); break;
      case 50: io.real(fields.startAngle, QvDxfGroup(50).currentOnly()); break;
      case 51: io.real(fields.endAngle, QvDxfGroup(51).currentOnly()); break;
      case 70: io.int16(fields.reversedOrder, QvDxfGroup(70).currentOnly()); break;
      case 71: io.int16(fields.direction, QvDxfGroup(71).currentOnly()); break;
      case 72: io.int16(fields.alignment, QvDxfGroup(72).currentOnly()); break;
      case 73: io.int16(fields.side, QvDxfGroup(73).currentOnly()); break;
      case 74: io.int16(fields.bold, QvDxfGroup(74).currentOnly()); break;
      case 75: io.int16(fields.italic, QvDxfGroup(75).currentOnly()); break;
      case 76: io.int16(fields.underlined, QvDxfGroup(76).currentOnly()); break;
      case 77: io.int16(fields.charset, QvDxfGroup(77).currentOnly()); break;
      case 78: io.int16(fields.pitchAndFamily, QvDxfGroup(78).currentOnly()); break;
      case 79: io.int16(fields.shxFont, QvDxfGroup(79).currentOnly()); break;
      case 90: io.int32(fields.textColor, QvDxfGroup(90).currentOnly()); break;
      case 210: checkedNormalField(io, d, d.normal, false); break;
      case 280: io.int16(fields.wizardFlag, QvDxfGroup(280).currentOnly()); break;
      case 330: io.softPointer(fields.arcId, QvDxfGroup(330).currentOnly()); break;
      }
    };
    static constexpr int kDwgOrder[] = {42, 41, 43, 7,  2,  3,  1,  44, 45, 46, 10, 40, 50,  51,
                                        210, 90, 77, 78, 79, 74, 75, 76, 72, 70, 280, 73, 71, 330};
    static constexpr int kDxfOrder[] = {1,  2,  3,  7,  10, 40, 41, 42, 43, 44, 45, 46,  50,  51,
                                        70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 90, 210, 280, 330};
    for (const int code : Io::kDwg ? kDwgOrder : kDxfOrder)
      field(code);
    if constexpr (Io::kReading) {
      // The font's settings as the style keeps them: a positive width factor, flags of 0 or 1.
      if (!(d.xScale > 0.0))
        d.xScale = 1.0;
      for (std::int16_t* flag : {&d.bold, &d.italic, &d.underlined, &d.shxFont})
        *flag = *flag != 0;
      d.layoutCache.clear();
    }
  }
};

// The characters one by one as the raw text iterator yields them: surrogate pairs whole.
std::vector<QvString> rawCharacters(const QvString& text, bool reversed)
{
  std::vector<QvString> characters;
  const std::u16string_view all(text.text(), std::size_t(text.length()));
  for (std::size_t i = 0; i < all.size();) {
    const std::size_t length = all[i] >= 0xD800 && all[i] < 0xDC00 && i + 1 < all.size() ? 2 : 1;
    characters.emplace_back(std::u16string(all.substr(i, length)).c_str());
    i += length;
  }
  if (reversed)
    std::reverse(characters.begin(), characters.end());
  return characters;
}

// The drawing style of the entity's font at size S in the drawing's fonts.
QvGiTextStyle drawingStyleOf(const QvDbArcAlignedTextImpl& d, double size, QvDbDatabase* drawing)
{
  QvGiTextStyle style;
  style.set(d.fontName, d.bigFontFileName, size, d.xScale > 0.0 ? d.xScale : 1.0, 0.0, 0.0, false, false, false,
            false, false);
  if (!d.shxFont)
    style.putTypeface(d.fontName, d.bold != 0, d.italic != 0, std::uint8_t(d.charset),
                      std::uint8_t(d.pitchAndFamily));
  if (drawing)
    style.codePage = drawing->currentDWGCODEPAGE();
  style.loadFonts(drawing);
  return style;
}

// The characters placed on the arc in its frame; empty for nothing to draw.
std::vector<ArcCharacterPlacement> placeCharacters(const QvDbArcAlignedTextImpl& d, const QvGiTextStyle& style,
                                                   double size, const QvGiContextForDbDatabase& context)
{
  std::vector<ArcCharacterPlacement> placed;
  const std::vector<QvString> characters = rawCharacters(d.contents, d.reversedOrder != 0);
  if (characters.empty())
    return placed;
  const double spacing = d.alignment == 1 ? 0.0 : d.characterSpacing;
  const double a0 = d.startAngle;
  const double a1 = endAbove(d.startAngle, d.endAngle);
  const bool counterClockwise = d.direction == 2;
  int alignment = d.alignment;
  if (counterClockwise && (alignment == 2 || alignment == 3))
    alignment = 5 - alignment;
  double radius = d.side == 1 ? d.radius + d.offsetFromArc : d.radius - d.offsetFromArc - size;
  if (counterClockwise)
    radius += size;
  if (!(radius > 0.0))
    return placed;

  double sum = 0.0;
  for (const QvString& character : characters) {
    QvGePoint3d minimum, maximum, end;
    context.measureTextExtents(style, character.text(), character.length(), true, true, minimum, maximum, &end);
    ArcCharacterPlacement record;
    record.text = character;
    record.width = maximum.x - minimum.x;
    record.advanceX = end.x;
    record.minX = minimum.x;
    record.cornerDistance = std::sqrt(record.width * record.width / 4 + radius * radius);
    record.angularWidth = chordAngle(record.width, record.cornerDistance);
    sum += chordAngle(record.width + spacing, record.cornerDistance);
    placed.push_back(record);
  }

  double total = sum - chordAngle(spacing, radius);
  double b0 = 0.0, b1 = 0.0;
  switch (alignment) {
  case 1:
    b0 = a0 + (d.startAngle > d.endAngle ? d.rightOffset + d.leftOffset : d.rightOffset) / radius;
    b1 = a1 - d.leftOffset / radius;
    break;
  case 2:
    if (counterClockwise)
      total -= placed.back().angularWidth;
    b1 = a1 - d.leftOffset / radius;
    b0 = b1 - total;
    break;
  case 3:
    b0 = a0 + d.rightOffset / radius;
    b1 = b0 + total;
    break;
  case 4:
    b0 = a0 + ((a1 - a0) / 2 - total / 2);
    b1 = b0 + total;
    break;
  default:
    break;
  }
  const double sign = counterClockwise ? 1.0 : -1.0;
  QvGeVector3d along = rotatedAboutZ(QvGeVector3d::xAxisVector, counterClockwise ? b0 : b1);
  const std::size_t n = placed.size();
  const double gap = alignment == 1 && n >= 2 ? (b1 - b0 - placed[0].angularWidth) / double(n - 1) : 0.0;
  const double underline = style.font ? style.font->underlinePosition(size) : -0.2 * size;
  const bool shapeFont = style.font && style.font->isShxFont();
  for (std::size_t i = 0; i < n; ++i) {
    ArcCharacterPlacement& record = placed[i];
    const double half = std::atan(record.width / 2 / radius);
    const QvGeVector3d u =
        rotatedAboutZ(along.cross(QvGeVector3d::zAxisVector), sign * half) * -sign;
    record.position = QvGePoint3d::originPoint + along * record.cornerDistance;
    record.baselineDirection = u;
    if (d.underlined) {
      const QvGeVector3d unit = u.unitCopy();
      const QvGeVector3d down = u.cross(QvGeVector3d(0, 0, -1)).unitCopy();
      const QvGePoint3d base = record.position + down * underline;
      const double from = shapeFont ? record.minX : std::min(record.minX, 0.0);
      const double length = shapeFont ? record.width : record.advanceX;
      record.underlined = true;
      record.underlineStart = base + unit * from;
      record.underlineEnd = record.underlineStart + unit * length;
    }
    const double step = alignment == 1 ? (i + 1 < n ? record.angularWidth / 2 - placed[i + 1].angularWidth / 2 + gap : 0.0)
                                       : chordAngle(spacing + record.width, record.cornerDistance);
    along = rotatedAboutZ(along, sign * step);
  }
  return placed;
}


}

QV_ENTITY_FIELDS_FILING(QvDbArcAlignedText, QvDbEntity, impl, ArcAlignedTextFields)

void QvDbArcAlignedTextImpl::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbEntityImpl::writeRoundTripData(object, mode, version);
  if (version >= kDwgAC1012)
    return;
  replaceByExplosion(object, version);
}

QvSmartPtr<QvDbArcAlignedText> QvDbArcAlignedText::instantiate()
{
  return instantiateEntity<QvDbArcAlignedText>();
}

QvString QvDbArcAlignedText::contents() const
{
  requireReadAccess();
  return impl()->contents;
}

void QvDbArcAlignedText::setContents(const QvString& contents)
{
  requireWriteAccess();
  impl()->contents = contents;
  impl()->layoutCache.clear();
}

QvGePoint3d QvDbArcAlignedText::center() const
{
  requireReadAccess();
  return impl()->center;
}

double QvDbArcAlignedText::radius() const
{
  requireReadAccess();
  return impl()->radius;
}

double QvDbArcAlignedText::startAngle() const
{
  requireReadAccess();
  return impl()->startAngle;
}

double QvDbArcAlignedText::endAngle() const
{
  requireReadAccess();
  return impl()->endAngle;
}

QvDbObjectId QvDbArcAlignedText::arcId() const
{
  requireReadAccess();
  return impl()->arcId;
}

const std::vector<ArcCharacterPlacement>& QvDbArcAlignedText::placedCharacters() const
{
  requireReadAccess();
  return impl()->layoutCache;
}

void QvDbArcAlignedText::setArcId(const QvDbObjectId& arcId)
{
  requireWriteAccess();
  QvDbArcAlignedTextImpl* d = impl();
  if (arcId == d->arcId)
    return;
  QvSmartPtr<QvDbArc> arc;
  if (!arcId.isNullId())
    arc = QvDbArc::cast(arcId.openObjectOrThrow(kForWrite).get());
  if (!arcId.isNullId() && !arc)
    throw QvError(eNotThatKindOfClass);
  if (!d->arcId.isNullId()) {
    if (const QvSmartPtr<QvDbObject> old = d->arcId.fetchObject(kForWrite))
      old->removePersistentReactor(d->objectId());
  }
  d->arcId = arcId;
  if (arc) {
    arc->addPersistentReactor(d->objectId());
    copyArc(arcId);
  }
}

void QvDbArcAlignedText::copyArc(const QvDbObjectId& arcId)
{
  const QvSmartPtr<QvDbArc> arc = QvDbArc::cast(arcId.fetchObject(kForRead).get());
  if (!arc)
    return;
  QvDbArcAlignedTextImpl* d = impl();
  d->center = arc->center();
  d->radius = arc->radius();
  d->startAngle = arc->startAngle();
  d->endAngle = arc->endAngle();
  d->normal = arc->normal();
  d->layoutCache.clear();
}

void QvDbArcAlignedText::watchChanged(const QvDbObject* object)
{
  if (!object || object->objectImpl()->objectId() != impl()->arcId || impl()->arcId.isNullId())
    return;
  requireWriteAccess();
  copyArc(impl()->arcId);
}

void QvDbArcAlignedText::watchEraseChanged(const QvDbObject* object, bool erased)
{
  if (!erased || !object || object->objectImpl()->objectId() != impl()->arcId || impl()->arcId.isNullId())
    return;
  requireWriteAccess();
  setArcId(QvDbObjectId());
}

bool QvDbArcAlignedText::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  requireReadAccess();
  QvDbArcAlignedTextImpl* d = impl();
  const QvGiContext* drawContext = worldDraw->drawContext();
  QvDbDatabase* drawing = d->database() ? d->database() : (drawContext ? drawContext->database() : nullptr);
  double size = d->textSize;
  if (std::fabs(size) <= kTolerance) {
    const QvSmartPtr<QvDbTextStyleTableRecord> style(kQvNoCheck, styleOrStandard(*d).fetchObject(kForRead).get());
    size = style ? style->textSize() : 0.0;
  }
  if (!drawable(*d, size))
    return true;
  const QvGiTextStyle style = drawingStyleOf(*d, size, drawing);
  if (d->layoutCache.empty())
    d->layoutCache = placeCharacters(*d, style, size, *QvGiMeasuringContext(drawing, drawContext));
  QvGiGeometry& geometry = worldDraw->geometryInterface();
  QvGeMatrix4x4 frame = QvGeMatrix4x4::translationOf(d->center - QvGePoint3d::originPoint);
  frame.postMultiply(QvGeMatrix4x4::frameOfNormal(d->normal));
  geometry.pushModelMatrix(frame);
  for (const ArcCharacterPlacement& record : d->layoutCache) {
    geometry.drawTextStyled(record.position, QvGeVector3d::zAxisVector, record.baselineDirection, record.text.text(),
                            record.text.length(), true, style);
    if (record.underlined) {
      const QvGePoint3d line[] = {record.underlineStart, record.underlineEnd};
      geometry.drawPolyline(2, line);
    }
  }
  geometry.popModelMatrix();
  return true;
}

int QvDbArcAlignedText::transformInPlace(const QvGeMatrix4x4& matrix)
{
  if (!matrix.isConformal())
    return eCannotScaleNonUniformly;
  requireWriteAccess();
  QvDbArcAlignedTextImpl* d = impl();
  // The arc's ends turn with it; a mirror runs the arc the other way, so its ends change
  // places.
  const QvGeVector3d oldNormal = d->normal;
  d->radius *= matrix.axisScale();
  d->center = multiplyMatrixPoint(matrix, d->center);
  d->normal = multiplyMatrixVector(matrix, d->normal).unitCopy();
  const double start = movedPlaneAngle(matrix, oldNormal, d->normal, d->startAngle);
  const double end = movedPlaneAngle(matrix, oldNormal, d->normal, d->endAngle);
  const bool mirrored = matrix.det3() < 0.0;
  d->startAngle = mirrored ? end : start;
  d->endAngle = mirrored ? start : end;
  d->layoutCache.clear();
  transformXData(matrix);
  return eOk;
}
