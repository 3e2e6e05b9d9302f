#include "entities/tolerance/QvDbFcf.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDxfFieldIo.h"
#include "database/core/QvRoundTripXrecord.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/tables/QvDbDimStyleTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "database/text/QvMTextIterator.h"
#include "database/variables/QvDimStyleOverrides.h"
#include "entities/QvDbCurve.h"
#include "entities/text/QvDbMText.h"
#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiGeometry.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbFcf, QvDbEntity, 46)
QV_DEFINE_DB_FACTORY(QvDbFcf, QvDbFcfImpl)

namespace {

constexpr double kZeroSizeTolerance = 1e-10;
constexpr const char16_t* kFcfMarker = u"AcDbFcf";

// A run's measurements: how far it moves the pen, where its ink starts and how much pen
// travel follows its ink.
struct RunMeasure
{
  double advance = 0.0;
  double lead = 0.0;
  double trail = 0.0;
};

RunMeasure measureRun(const QvGiContextForDbDatabase& context, const QvGiTextStyle& style, const QvString& text)
{
  QvGePoint3d minimum;
  QvGePoint3d maximum;
  QvGePoint3d end;
  context.measureTextExtents(style, text.text(), text.length(), false, true, minimum, maximum, &end);
  return {end.x, minimum.x, style.isVertical() ? 0.0 : std::max(0.0, end.x - maximum.x)};
}

// The colour of a dimension variable, the entity's own for ByBlock.
std::uint32_t colorWordOf(const QvCmColor& color, std::uint32_t own)
{
  return color.isByBlock() ? own : color.colorWord();
}

}

// ---- Layout ----

void QvDbFcfImpl::dropLayout()
{
  laidOut = false;
  runs.clear();
  separators.clear();
  halfHeights.clear();
}

QvGeMatrix4x4 QvDbFcfImpl::frameMatrix() const
{
  const QvGeVector3d z = normal.unitCopy();
  const QvGeVector3d x = direction.unitCopy();
  QvGeMatrix4x4 axes;
  axes.assignAxes(QvGePoint3d::originPoint, x, z.cross(x), z);
  return QvGeMatrix4x4::translationOf(location - QvGePoint3d::originPoint) * axes *
         QvGeMatrix4x4::translationOf(QvGePoint3d::originPoint - location);
}

void QvDbFcfImpl::layOut(const QvDbEntity* entity, const QvGiContextForDbDatabase& context)
{
  dropLayout();
  laidOut = true;
  QvDbDatabase* owner = context.database() ? context.database() : database();
  const double dimScale = effectiveDIMSCALE(dimStyleId, entity);
  const double h = effectiveDIMTXT(dimStyleId, entity) * (std::fabs(dimScale) <= kZeroSizeTolerance ? 1.0 : dimScale);
  QvDbObjectId styleId = effectiveDIMTXSTY(dimStyleId, entity);
  if (styleId.isNullId() && owner)
    styleId = symbolTableRecordId(owner->textStyleTableId(), kStandardName);
  QvGiTextStyle style;
  giTextStyleFromRecordId(styleId, style);
  if (std::fabs(style.textSize) <= kZeroSizeTolerance)
    style.textSize = h;
  const double t = style.textSize;

  // "%%v" ends a box, a line feed a row; every other code only styles the runs.
  std::vector<QvMTextFragment> fragments;
  std::vector<QvMTextFragment> stack(1);
  static_cast<QvGiTextStyle&>(stack[0]) = style;
  std::vector<QvMTextParagraph> paragraphs;
  QvMTextIterator parser(text, false, owner ? owner->currentDWGCODEPAGE() : kDefaultNarrowCodePage);
  parser.setZeroMarkerEnabled(true);
  parser.database = owner;
  parser.parseFragments(fragments, stack, paragraphs, false);

  for (const QvMTextFragment& f : fragments)
    if (f.lineBreak)
      halfHeights.push_back(h);
  halfHeights.push_back(h);

  QvGePoint3d pen = location;
  std::size_t at = 0;
  std::size_t row = 0;
  int boxes = 0;
  while (at < fragments.size()) {
    std::vector<double> edges;
    boxes = 0;
    bool rowStart = true;
    // The boxes of the row, up to its line break.
    while (at < fragments.size() && !fragments[at].lineBreak) {
      bool boxHasText = false;
      RunMeasure last;
      for (; at < fragments.size() && !fragments[at].lineBreak && !fragments[at].cellBreak; ++at) {
        QvMTextFragment f = fragments[at];
        const QvString characters = f.characters(text);
        if (characters.isEmpty())
          continue;
        f.loadFonts(owner);
        const RunMeasure m = measureRun(context, f, characters);
        if (!boxHasText) {
          if (rowStart)
            edges.push_back(pen.x);
          pen.x += h / 2.0 - m.lead;
        }
        runs.push_back({f, characters, QvGePoint3d(pen.x, pen.y - f.textSize / 2.0, location.z)});
        pen.x += m.advance;
        boxHasText = true;
        rowStart = false;
        last = m;
      }
      if (boxHasText) {
        pen.x += h / 2.0 - last.trail;
        edges.push_back(pen.x);
        ++boxes;
      }
      if (at < fragments.size() && fragments[at].cellBreak)
        ++at;
    }
    if (boxes == 0) {
      edges.push_back(pen.x);
      edges.push_back(pen.x + t);
    }
    separators.push_back(edges);
    pen.x = location.x;
    if (at < fragments.size()) {
      ++at;
      if (row + 1 < halfHeights.size())
        pen.y -= halfHeights[row] + halfHeights[row + 1];
      ++row;
    }
  }
  // A last row without text (after a final line feed) draws no boxes.
  if (boxes == 0 && !separators.empty())
    separators.pop_back();
}

QvGePoint3dArray QvDbFcfImpl::boundingPoints() const
{
  QvGePoint3dArray points;
  if (separators.empty())
    return points;
  const double top = location.y + halfHeights.front();
  double bottom = top;
  double right = separators.front().back();
  for (std::size_t i = 0; i < separators.size(); ++i) {
    bottom -= 2.0 * halfHeights[i];
    right = std::max(right, separators[i].back());
  }
  const double left = separators.front().front();
  const QvGeMatrix4x4 m = frameMatrix();
  for (const auto& [x, y] : {std::pair{left, top}, {right, top}, {right, bottom}, {left, bottom}})
    points.append(multiplyMatrixPoint(m, QvGePoint3d(x, y, location.z)));
  return points;
}

QvGePoint3dArray QvDbFcfImpl::boundingOutline() const
{
  QvGePoint3dArray points;
  if (separators.empty())
    return points;
  double top = location.y + halfHeights.front();
  std::vector<QvGePoint3d> outline{QvGePoint3d(separators.front().front(), top, location.z)};
  for (std::size_t i = 0; i < separators.size(); ++i) {
    const double bottom = top - 2.0 * halfHeights[i];
    const QvGePoint3d topRight(separators[i].back(), top, location.z);
    const QvGePoint3d bottomRight(separators[i].back(), bottom, location.z);
    if (topRight.distance(outline.back()) > kZeroSizeTolerance) {
      outline.push_back(topRight);
      outline.push_back(bottomRight);
    }
    else
      outline.back() = bottomRight;
    top = bottom;
  }
  outline.push_back(QvGePoint3d(separators.back().front(), top, location.z));
  const QvGeMatrix4x4 m = frameMatrix();
  for (const QvGePoint3d& p : outline)
    points.append(multiplyMatrixPoint(m, p));
  return points;
}

void QvDbFcf::ensureLaidOut() const
{
  QvDbFcfImpl* d = impl();
  if (d->laidOut)
    return;
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(d->database());
  try {
    d->layOut(this, context);
  }
  catch (...) {
    context.bindDatabase(nullptr);
    throw;
  }
  context.bindDatabase(nullptr);
}

// ---- Drawing ----

bool QvDbFcf::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  requireReadAccess();
  QvDbFcfImpl* d = impl();
  if (!d->laidOut) {
    const auto* context = dynamic_cast<const QvGiContextForDbDatabase*>(worldDraw->drawContext());
    if (context && context->database() == d->database())
      d->layOut(this, *context);
    else
      ensureLaidOut();
  }
  QvGiGeometry& geometry = worldDraw->geometryInterface();
  if (worldDraw->regenKind() == kGiForExtents) {
    // A text that makes no rows reports nothing.
    QvGeExtents3d box;
    for (const QvGePoint3d& p : d->boundingOutline())
      box.addPoint(p);
    if (box.isValidExtents())
      worldDraw->worldGeometry().reportExtents(box.minPoint(), box.maxPoint());
    return true;
  }
  QvGiSubEntityTraits& traits = worldDraw->traitsInterface();
  const std::uint32_t own = traits.packedColor();
  const QvGeMatrix4x4 m = d->frameMatrix();
  const QvGeVector3d z = d->normal.unitCopy();
  const QvGeVector3d x = d->direction.unitCopy();
  traits.setPackedColor(colorWordOf(effectiveDIMCLRT(d->dimStyleId, this), own));
  for (const QvFcfRun& run : d->runs)
    geometry.drawTextStyled(multiplyMatrixPoint(m, run.position), z, x, run.text.text(), run.text.length(), false,
                            run.style);
  traits.setPackedColor(colorWordOf(effectiveDIMCLRD(d->dimStyleId, this), own));
  const auto line = [&](double x0, double y0, double x1, double y1) {
    const QvGePoint3d points[] = {multiplyMatrixPoint(m, QvGePoint3d(x0, y0, d->location.z)),
                                  multiplyMatrixPoint(m, QvGePoint3d(x1, y1, d->location.z))};
    geometry.drawPolyline(2, points);
  };
  double top = d->location.y + (d->halfHeights.empty() ? 0.0 : d->halfHeights.front());
  for (std::size_t i = 0; i < d->separators.size(); ++i) {
    const std::vector<double>& edges = d->separators[i];
    const double bottom = top - 2.0 * d->halfHeights[i];
    for (const double edge : edges)
      line(edge, top, edge, bottom);
    line(edges.front(), top, edges.back(), top);
    line(edges.front(), bottom, edges.back(), bottom);
    top = bottom;
  }
  traits.setPackedColor(own);
  return true;
}

void QvDbFcf::getBoundingPoints(QvGePoint3dArray& points) const
{
  requireReadAccess();
  ensureLaidOut();
  points = impl()->boundingPoints();
}

void QvDbFcf::getBoundingPline(QvGePoint3dArray& points) const
{
  requireReadAccess();
  ensureLaidOut();
  points = impl()->boundingOutline();
}

void QvDbFcfImpl::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbEntityImpl::writeRoundTripData(object, mode, version);
  if (version > kDwgR12)
    return;
  replaceByExplosion(object, version);
}

void QvDbFcf::closeHook()
{
  QvDbEntity::closeHook();
  if (graphicsChanged())
    impl()->dropLayout();
}

// ---- Filing ----

namespace {

// The text as a file of the filer's release holds it: before 2007 in the drawing's code
// page, encoded as MText is in the text style of the dimension style's DIMTXSTY.
QvString fileText(const QvDbFcfImpl& d, const QvDbFiler* filer)
{
  if (filer->filerKind() != kFileFiler || filer->dwgVersion() >= kDwgR2007)
    return d.text;
  QvDbObjectId textStyle;
  if (const QvSmartPtr<QvDbObject> object = d.dimStyleId.fetchObject(kForRead)) {
    const QvSmartPtr<QvDbDimStyleTableRecord> style(object.get());
    textStyle = style->getDimtxsty();
  }
  return QvString(encodeMTextForCodePage(d.text, d.database(), textStyle));
}

// R13 and R14 files give a height between two values no one reads; the normal is checked
// as every file's normal is. DXF orders the fields anew and names the style.
struct FcfFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    auto& data = const_cast<QvDbFcfImpl&>(d);
    const auto readNormal = [&](auto* filer) {
      data.normal = QvDbEntityImpl::auditNormalVector(filer->readVector3d(), nullptr, data.objectId());
    };
    if (io.version() <= kDwgR14) {
      io.dwg([](QvDbDwgFiler* filer) { filer->readInt16(); }, [](QvDbDwgFiler* filer) { filer->writeInt16(0); });
      io.real(d.oldHeight);
      io.dwg([](QvDbDwgFiler* filer) { filer->readDouble(); }, [](QvDbDwgFiler* filer) { filer->writeDouble(0.0); });
    }
    io.point3d(d.location);
    io.vector3d(d.direction);
    io.dwg(readNormal, [&](QvDbDwgFiler* filer) { filer->writeVector3d(d.normal); });
    io.dwg([&](QvDbDwgFiler* filer) { data.text = filer->readString(); },
           [&](QvDbDwgFiler* filer) { filer->writeString(fileText(d, filer)); });
    io.hardPointer(d.dimStyleId);

    io.dxf(
        QvDxfGroup(3).currentOnly(),
        [&](QvDbDxfFiler* filer) {
          const QvString name = filer->readString();
          if (!data.database())
            throw QvError(eNoDatabase);
          data.dimStyleId = symbolTableRecordId(data.database()->dimStyleTableId(), name);
        },
        [&](QvDbDxfFiler* filer) { filer->writeString(3, d.dimStyleName()); });
    io.point3d(d.location, QvDxfGroup(10).currentOnly().dxfOnly());
    io.dxf(QvDxfGroup(1).currentOnly(), [&](QvDbDxfFiler* filer) { data.text = filer->readString(); },
           [&](QvDbDxfFiler* filer) { filer->writeString(1, fileText(d, filer)); });
    io.dxf(QvDxfGroup(210).currentOnly(), readNormal,
           [&](QvDbDxfFiler* filer) { filer->writeVector3dIfNotDefault(210, d.normal, QvGeVector3d::zAxisVector); });
    io.dxf(QvDxfGroup(11).currentOnly(), [&](QvDbDxfFiler* filer) { data.direction = filer->readVector3d(); },
           [&](QvDbDxfFiler* filer) {
             filer->writeVector3dIfNotDefault(11, d.direction, QvGeVector3d::xAxisVector);
           });
  }
};

}

int QvDbFcf::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbEntity::readDwgData(filer))
    return result;
  impl()->dropLayout();
  readDwgFields<FcfFields>(filer, *impl());
  return eOk;
}

void QvDbFcf::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbEntity::writeDwgData(filer);
  writeDwgFields<FcfFields>(filer, std::as_const(*impl()));
}

int QvDbFcf::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbEntity::readDxfData(filer))
    return result;
  if (!filer->atSubclass(kFcfMarker))
    return eOk;
  impl()->dropLayout();
  while (!filer->atFieldsEnd())
    readDxfFields<FcfFields>(filer, filer->nextCode(), kDxfCurrent, *impl());
  return eOk;
}

void QvDbFcf::writeDxfData(QvDbDxfFiler* filer) const
{
  if (filer->dwgVersion() <= kDwgR12)
    return;
  QvDbEntity::writeDxfData(filer);
  writeDxfSection<FcfFields>(filer, kFcfMarker, std::as_const(*impl()));
}

// ---- Accessors ----

QvString QvDbFcf::text() const
{
  requireReadAccess();
  return impl()->text;
}

void QvDbFcf::setText(const QvString& text)
{
  requireWriteAccess();
  impl()->dropLayout();
  impl()->text = text;
}

QvGePoint3d QvDbFcf::location() const
{
  requireReadAccess();
  return impl()->location;
}

void QvDbFcf::setLocation(const QvGePoint3d& location)
{
  requireWriteAccess();
  impl()->dropLayout();
  impl()->location = location;
}

QvGeVector3d QvDbFcf::normal() const
{
  requireReadAccess();
  return impl()->normal;
}

QvGeVector3d QvDbFcf::direction() const
{
  requireReadAccess();
  return impl()->direction;
}

void QvDbFcf::setOrientation(const QvGeVector3d& normal, const QvGeVector3d& direction)
{
  requireWriteAccess();
  impl()->dropLayout();
  impl()->normal = normal;
  impl()->direction = direction;
}

QvDbObjectId QvDbFcf::dimensionStyle() const
{
  requireReadAccess();
  return impl()->dimStyleId;
}

void QvDbFcf::setDimensionStyle(const QvDbObjectId& style)
{
  requireWriteAccess();
  impl()->dropLayout();
  impl()->dimStyleId = style;
}

void QvDbFcf::setDimstyleData(const QvDbDimStyleTableRecord* style)
{
  if (style)
    setDimensionStyle(style->objectImpl()->objectId());
}

double QvDbFcf::dimscale() const
{
  requireReadAccess();
  return effectiveDIMSCALE(impl()->dimStyleId, this);
}

double QvDbFcf::dimtxt() const
{
  requireReadAccess();
  return effectiveDIMTXT(impl()->dimStyleId, this);
}

int QvDbFcf::transformInPlace(const QvGeMatrix4x4& matrix)
{
  if (!matrix.isConformal())
    return eCannotScaleNonUniformly;
  requireWriteAccess();
  QvDbFcfImpl* d = impl();
  d->dropLayout();
  d->location = multiplyMatrixPoint(matrix, d->location);
  d->direction = multiplyMatrixVector(matrix, d->direction).unitCopy();
  d->normal = multiplyMatrixVector(matrix, d->normal).unitCopy();
  const double scale = matrix.axisScale();
  setDIMGAPOverride(this, effectiveDIMGAP(d->dimStyleId, this) * scale);
  setDIMTXTOverride(this, effectiveDIMTXT(d->dimStyleId, this) * scale);
  transformXData(matrix);
  return eOk;
}
