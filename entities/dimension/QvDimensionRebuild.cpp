#include "entities/dimension/QvDimensionRebuild.h"

#include "database/core/QvCmColor.h"
#include "database/core/QvDbEvalWatcherPE.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/graphics/QvGiDrawObjectForExplode.h"
#include "database/tables/QvDbBlockTable.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbDimStyleTableRecord.h"
#include "entities/dimension/QvDbDimensionKinds.h"
#include "entities/table/QvBlockEntityReuse.h"
#include "entities/text/QvDbMText.h"
#include "geometry/QvGeAngle.h"
#include "geometry/QvGeExtents3d.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiGeometry.h"
#include "runtime/QvError.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvRxDynamicLinker.h"

#include <cmath>
#include <cstdio>

QV_DEFINE_RTTI_MEMBERS(QvDbDimensionRecomputePE, QvRxObject, u"QvDbDimensionRecomputePE")
QV_DEFINE_MEMBERS(QvDbDimensionRecomputePELoader, QvDbDimensionRecomputePE, u"QvDbDimensionRecomputePELoader")

namespace {

constexpr const char16_t* kRebuildApplication = u"RecomputeDimBlock";

// Tells a dimension that its style's ids changed: the dimension is marked modified.
class DimensionWatcher : public QvDbEvalWatcherPE
{
public:
  void watchedObjectModified(QvDbObject* watcher, const QvDbObject*) override
  {
    if (!QvDbDimension::cast(watcher))
      throw QvError_NotThatKindOfClass(watcher ? watcher->classOf() : nullptr, QvDbDimension::classDescriptor());
    watcher->requireWriteAccess();
  }
};

QvStaticRxObject<DimensionWatcher>& dimensionWatcher()
{
  static QvStaticRxObject<DimensionWatcher> watcher;
  return watcher;
}

QvSmartPtr<QvDbDimensionRecomputePE> recomputeExtensionOf(const QvDbDimension* dimension)
{
  QvRxObject* extension = dimension->queryProtocol(QvDbDimensionRecomputePE::classDescriptor());
  return QvSmartPtr<QvDbDimensionRecomputePE>::attachRaw(static_cast<QvDbDimensionRecomputePE*>(extension));
}

[[noreturn]] void throwNoRebuild(const QvDbDimension* dimension)
{
  throw QvError_NotThatKindOfClass(dimension->classOf(), QvDbDimensionRecomputePE::classDescriptor());
}

// The dimension's drawing from its definition points, in the coordinates of its block
// placed with no insertion offset, scale or rotation; on layer 0 and by block, so the
// block shows in the dimension's own layer, colour, linetype and lineweight.
class DefinitionDrawing : public QvStaticRxObject<QvGiDrawable>
{
public:
  DefinitionDrawing(const QvDbDimension* dimension, const QvGeMatrix4x4& toBlock)
      : m_dimension(dimension)
      , m_toBlock(toBlock)
  {
  }
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits* traits) const override
  {
    if (const QvSmartPtr<QvGiSubEntityTraits> subEntity(kQvNoCheck, traits); subEntity) {
      const QvDbDatabase* drawing = m_dimension->objectImpl()->database();
      subEntity->setLayerId(drawing->layerZeroId());
      subEntity->setColorIndex(kColorIndexByBlock);
      subEntity->setLinetypeId(drawing->byBlockLinetypeId());
      subEntity->setLwValue(kGiLineweightByBlock);
    }
    return 0;
  }
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override
  {
    QvGiGeometry& geometry = worldDraw->geometryInterface();
    geometry.pushModelMatrix(m_toBlock);
    drawDimensionFromDefinition(m_dimension, worldDraw);
    geometry.popModelMatrix();
    return true;
  }
  void drawInViewport(QvGiViewportDraw*) const override {}
  bool hasDatabaseId() const override { return false; }

private:
  const QvDbDimension* m_dimension;
  QvGeMatrix4x4 m_toBlock;
};

// The dimension's block written anew from its definition points: the block it names,
// its entities' ids kept, or, for a new dimension or one without a block, a new
// anonymous "*D" block; the block placed with no offset, scale or rotation. The rebuild
// of every dimension unless a module supplies its own.
class DefinitionRebuild : public QvDbDimensionRecomputePE
{
public:
  void recomputeDimBlock(QvDbDimension* dimension) override
  {
    QvDbDimensionImpl* d = dimension->dimensionImpl();
    QvDbDatabase* drawing = d->database();
    if (!drawing)
      throw QvError(eNoDatabase);
    if (dimension->canWrite())
      dimension->requireWriteAccess();
    d->blockInsertionPoint = QvGePoint2d(0.0, 0.0);
    d->blockScale = QvGeVector3d(1.0, 1.0, 1.0);
    d->blockRotation = 0.0;

    QvArray<QvRxObjectPtr> pieces;
    {
      QvStaticRxObject<QvGiDrawObjectForExplode> sink;
      sink.bindDatabase(drawing);
      sink.keepByBlockTraits(true);
      const DefinitionDrawing definition(dimension, d->blockTransform().inverseCopy());
      sink.drawNested(&definition);
      sink.takeResults(pieces);
    }

    // A new dimension may carry the block of the one it was copied from: it gets its own.
    QvSmartPtr<QvDbBlockTableRecord> block;
    if (!dimension->isNewObject())
      block = QvDbBlockTableRecord::cast(d->dimBlockId.fetchObject(kForWrite).get());
    if (!block) {
      block = QvDbBlockTableRecord::makeObject();
      block->setName(u"*D");
      QvSmartPtr<QvDbBlockTable>(drawing->blockTableId().openObjectOrThrow(kForWrite))->add(block.get());
      d->dimBlockId = block->selfId();
    }
    QvBlockEntityReuse reuse(block.get());
    for (const QvRxObjectPtr& piece : pieces)
      reuse.put(QvDbEntity::cast(piece.get()).get());
    reuse.eraseRest();
    d->regenerationPending = false;
  }
};

QvStaticRxObject<DefinitionRebuild>& definitionRebuild()
{
  static QvStaticRxObject<DefinitionRebuild> rebuild;
  return rebuild;
}

}

// ---- Rebuild requests ----

void QvDbDimensionRecomputePELoader::recomputeDimBlock(QvDbDimension* dimension)
{
  resolve(dimension)->recomputeDimBlock(dimension);
}

QvSmartPtr<QvDbDimensionRecomputePE> QvDbDimensionRecomputePELoader::resolve(QvDbDimension* dimension)
{
  // The class's reference to this loader goes; the caller's keeps it alive.
  QvDbDimension::classDescriptor()->removeProtocolExtension(QvDbDimensionRecomputePE::classDescriptor());
  if (QvRxDynamicLinker* linker = moduleRegistry())
    linker->obtainModuleForApp(kRebuildApplication, true);
  QvSmartPtr<QvDbDimensionRecomputePE> found = recomputeExtensionOf(dimension);
  if (found)
    return found;
  // No module took the rebuild: the dimension's own drawing from its definition points
  // serves from now on.
  QvDbDimension::classDescriptor()->setProtocolExtension(QvDbDimensionRecomputePE::classDescriptor(),
                                                         &definitionRebuild());
  return QvSmartPtr<QvDbDimensionRecomputePE>(&definitionRebuild());
}

void startDimensionExtensions()
{
  QvDbDimensionRecomputePELoader::registerClass();
  QvRxClass* dimensionClass = QvDbDimension::classDescriptor();
  dimensionClass->setProtocolExtension(QvDbEvalWatcherPE::classDescriptor(), &dimensionWatcher());
  const QvRxObjectPtr loader = QvDbDimensionRecomputePELoader::classDescriptor()->instantiate();
  dimensionClass->setProtocolExtension(QvDbDimensionRecomputePE::classDescriptor(), loader.get());
}

void stopDimensionExtensions()
{
  if (QvRxClass* dimensionClass = QvDbDimension::classDescriptor()) {
    dimensionClass->removeProtocolExtension(QvDbDimensionRecomputePE::classDescriptor());
    dimensionClass->removeProtocolExtension(QvDbEvalWatcherPE::classDescriptor());
  }
  QvDbDimensionRecomputePELoader::unregisterClass();
}

void recomputeDimBlockIfNeeded(QvDbDimension* dimension, bool force)
{
  if (!force && (!dimension->isRegenerationPending() || dimension->isUndoing() || dimension->isErased()))
    return;
  ensureDimensionStyle(dimension);
  const QvSmartPtr<QvDbDimensionRecomputePE> extension = recomputeExtensionOf(dimension);
  if (!extension)
    throwNoRebuild(dimension);
  extension->recomputeDimBlock(dimension);
}

void ensureDimensionStyle(QvDbDimension* dimension)
{
  const QvDbObjectId styleId = dimension->dimensionStyle();
  if (!styleId.isNullId() && !styleId.wasErased())
    return;
  if (QvDbDatabase* drawing = dimension->objectImpl()->database())
    takeCurrentDimensionStyle(dimension, drawing);
}

void takeCurrentDimensionStyle(QvDbDimension* dimension, QvDbDatabase* drawing)
{
  const QvDbObjectId current = drawing->currentDIMSTYLE();
  dimension->setDimensionStyle(current);
  const QvSmartPtr<QvDbDimStyleTableRecord> record = QvDbDimStyleTableRecord::makeObject();
  record->objectImpl()->setDatabase(drawing);
  drawing->copyDimVarsToStyle(record.get());
  writeDimStyleOverrides(current, dimension, record.get());
}

// ---- Drawing from the definition points ----

namespace {

constexpr double kTiny = 1e-12;

// The variables the drawing uses, read once.
struct DimensionLook
{
  double scale = 1.0;
  double arrowSize = 0.18;
  double tickSize = 0.0;
  double textHeight = 0.18;
  double extensionOffset = 0.0625;
  double extensionBeyond = 0.18;
  double textGap = 0.09;
  double centreMark = 0.09;
  bool textInsideHorizontal = true;
  double lengthFactor = 1.0;
  double rounding = 0.0;
  int decimals = 4;
  int angleDecimals = 0;
  int zeroSuppression = 0;
  char16_t separator = u'.';
  bool separateArrows = false;
  bool suppressFirst = false;
  bool suppressSecond = false;
  QvString suffix;
  QvDbObjectId firstArrow;
  QvDbObjectId secondArrow;
  QvDbObjectId textStyle;
};

DimensionLook effectiveLookOf(const QvDbDimension* d)
{
  DimensionLook look;
  look.scale = d->getDIMSCALE() > 0.0 ? d->getDIMSCALE() : 1.0;
  look.arrowSize = d->getDIMASZ() * look.scale;
  look.tickSize = d->getDIMTSZ() * look.scale;
  look.textHeight = d->getDIMTXT() * look.scale;
  look.extensionOffset = d->getDIMEXO() * look.scale;
  look.extensionBeyond = d->getDIMEXE() * look.scale;
  look.textGap = std::fabs(d->getDIMGAP()) * look.scale;
  look.centreMark = d->getDIMCEN() * look.scale;
  look.textInsideHorizontal = d->getDIMTIH();
  look.lengthFactor = d->getDIMLFAC();
  look.rounding = d->getDIMRND();
  look.decimals = d->getDIMDEC();
  look.angleDecimals = d->getDIMADEC() < 0 ? look.decimals : d->getDIMADEC();
  look.zeroSuppression = d->getDIMZIN();
  look.separator = d->getDIMDSEP() > 0 ? char16_t(d->getDIMDSEP()) : u'.';
  look.suffix = d->getDIMPOST();
  look.suppressFirst = d->getDIMSE1();
  look.suppressSecond = d->getDIMSE2();
  if (d->getDIMSAH()) {
    look.firstArrow = d->getDIMBLK1();
    look.secondArrow = d->getDIMBLK2();
  }
  else {
    look.firstArrow = look.secondArrow = d->getDIMBLK();
  }
  look.textStyle = d->getDIMTXSTY();
  return look;
}

// A drawing without the dimension's style and without "Standard" has no values to give:
// the drawing keeps the defaults of the look.
DimensionLook lookOf(const QvDbDimension* d)
{
  try {
    return effectiveLookOf(d);
  }
  catch (const QvError&) {
    return DimensionLook();
  }
}

// A number with the decimals, separator, rounding and trailing-zero suppression.
QvString formatNumber(double value, int decimals, const DimensionLook& look)
{
  if (look.rounding > 0.0)
    value = std::round(value / look.rounding) * look.rounding;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", std::clamp(decimals, 0, 8), value);
  std::string text(buffer);
  if ((look.zeroSuppression & 8) && text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.')
      text.pop_back();
  }
  QvString separated;
  for (const char ch : text)
    separated += ch == '.' ? look.separator : char16_t(ch);
  return separated;
}

// The text the dimension shows: its user text with "<>" standing for the measured value,
// the measured value with DIMPOST when it has none, nothing for a single space.
QvString dimensionTextOf(const QvDbDimension* d, const QvString& measured, const DimensionLook& look)
{
  const QvString user = d->dimensionText();
  if (user == u" ")
    return QvString();
  const auto substitute = [&](const QvString& pattern) {
    const int at = pattern.findText(u"<>");
    if (at < 0)
      return pattern;
    return pattern.substring(0, at) + measured + pattern.tailFrom(at + 2);
  };
  if (!user.isEmpty())
    return substitute(user);
  const QvString& post = look.suffix;
  return post.isEmpty() ? measured : substitute(post.findText(u"<>") >= 0 ? post : QvString(u"<>") + post);
}

// Drawing in the plane of the dimension: points are (x, y) of that plane at the elevation.
class PlaneDrawing
{
public:
  PlaneDrawing(const QvDbDimension* dimension, QvGiWorldDraw* worldDraw)
      : m_dimension(dimension)
      , m_geometry(worldDraw->geometryInterface())
      , m_normal(dimension->normal())
      , m_toPlane(QvGeMatrix4x4::inverseFrameOfNormal(m_normal))
      , m_elevation(dimension->textPosition().z)
      , m_look(lookOf(dimension))
  {
    m_geometry.pushModelMatrix(QvGeMatrix4x4::frameOfNormal(m_normal));
  }
  ~PlaneDrawing() { m_geometry.popModelMatrix(); }

  const DimensionLook& look() const { return m_look; }
  double elevation() const { return m_elevation; }
  // A world point in the plane.
  QvGePoint3d inPlane(const QvGePoint3d& world) const
  {
    QvGePoint3d p = multiplyMatrixPoint(m_toPlane, world);
    p.z = m_elevation;
    return p;
  }
  QvGePoint3d kindPoint(int code) const
  {
    QvGePoint3d point;
    m_dimension->kindPoint(code, point);
    return inPlane(point);
  }

  void line(const QvGePoint3d& from, const QvGePoint3d& to)
  {
    const QvGePoint3d points[] = {from, to};
    m_geometry.drawPolyline(2, points);
  }
  // An extension line from the defined point towards the dimension line's point.
  void extensionLine(const QvGePoint3d& origin, const QvGePoint3d& onLine)
  {
    const QvGeVector3d along = onLine - origin;
    const double length = along.norm();
    if (length < kTiny)
      return;
    const QvGeVector3d unit = along / length;
    line(origin + unit * std::min(m_look.extensionOffset, length), onLine + unit * m_look.extensionBeyond);
  }
  void arc(const QvGePoint3d& centre, double radius, double start, double sweep)
  {
    if (radius < kTiny)
      return;
    const QvGeVector3d startVector(std::cos(start), std::sin(start), 0.0);
    m_geometry.drawArc(centre, radius, QvGeVector3d::zAxisVector, startVector, sweep, kGiArcSimple);
  }
  // The arrowhead with its tip at the point, pointing along the direction.
  void arrow(const QvGePoint3d& tip, QvGeVector3d direction, const QvDbObjectId& blockId)
  {
    if (direction.isZeroLength())
      return;
    direction = direction.unitCopy();
    const QvGeVector3d across = QvGeVector3d::zAxisVector.cross(direction);
    if (m_look.tickSize > 0.0) {
      const QvGeVector3d slant = (direction + across) * (m_look.tickSize / 2.0);
      line(tip - slant, tip + slant);
      return;
    }
    const double size = m_look.arrowSize;
    if (size < kTiny)
      return;
    if (const QvSmartPtr<QvDbBlockTableRecord> block =
            QvDbBlockTableRecord::cast(blockId.fetchObject(kForRead).get())) {
      QvGeMatrix4x4 placement;
      placement.assignAxes(tip, direction * size, across * size, QvGeVector3d::zAxisVector * size);
      m_geometry.pushModelMatrix(placement);
      m_geometry.drawNested(block.get());
      m_geometry.popModelMatrix();
      return;
    }
    // No block: the closed filled arrow.
    const QvGePoint3d back = tip - direction * size;
    const QvGePoint3d points[] = {tip, back + across * (size / 6.0), back - across * (size / 6.0)};
    m_geometry.drawPolygon(3, points);
  }
  // The text centred at the point, turned by the angle (kept readable). Answers half its
  // length along the direction, 0 when nothing is drawn.
  double text(const QvString& contents, const QvGePoint3d& middle, double angle, const QvGeVector3d& along)
  {
    if (contents.isEmpty() || m_look.textHeight < kTiny)
      return 0.0;
    angle = std::remainder(angle, 2.0 * kGePi);
    if (angle > kGePi / 2.0 + 1e-9)
      angle -= kGePi;
    else if (angle <= -kGePi / 2.0 + 1e-9)
      angle += kGePi;
    const QvSmartPtr<QvDbMText> mtext = QvDbMText::makeObject();
    mtext->objectImpl()->setDatabase(m_dimension->objectImpl()->database());
    // In the colour of the dimension, as the lines are.
    mtext->setColorIndex(kColorIndexByBlock);
    mtext->putTextStyle(m_look.textStyle);
    mtext->putTextHeight(m_look.textHeight);
    mtext->putAttachment(5);
    mtext->putLocation(middle);
    mtext->putDirection(QvGeVector3d(std::cos(angle), std::sin(angle), 0.0));
    mtext->putContents(contents);
    m_geometry.drawNested(mtext.get());
    QvGeExtents3d box;
    if (mtext->geometricExtents(box) != eOk)
      return 0.0;
    double reach = 0.0;
    for (int corner = 0; corner < 4; ++corner) {
      const QvGePoint3d p(corner & 1 ? box.maxPoint().x : box.minPoint().x,
                          corner & 2 ? box.maxPoint().y : box.minPoint().y, middle.z);
      reach = std::max(reach, std::fabs((p - middle).dot(along)));
    }
    return reach;
  }
  // The line between the points, broken around text centred on it.
  void lineAroundText(const QvGePoint3d& from, const QvGePoint3d& to, const QvGePoint3d& textMiddle, double textReach)
  {
    const QvGeVector3d along = to - from;
    const double length = along.norm();
    if (length < kTiny || textReach <= 0.0) {
      line(from, to);
      return;
    }
    const QvGeVector3d unit = along / length;
    const double at = (textMiddle - from).dot(unit);
    const double off = ((textMiddle - from) - unit * at).norm();
    const double half = textReach + m_look.textGap;
    if (off > m_look.textHeight || at - half <= 0.0 || at + half >= length) {
      line(from, to);
      return;
    }
    line(from, from + unit * (at - half));
    line(from + unit * (at + half), to);
  }
  // The cross of the centre mark.
  void centreMark(const QvGePoint3d& centre)
  {
    const double size = m_look.centreMark;
    if (size <= 0.0)
      return;
    line(centre - QvGeVector3d::xAxisVector * size, centre + QvGeVector3d::xAxisVector * size);
    line(centre - QvGeVector3d::yAxisVector * size, centre + QvGeVector3d::yAxisVector * size);
  }

private:
  const QvDbDimension* m_dimension;
  QvGiGeometry& m_geometry;
  QvGeVector3d m_normal;
  QvGeMatrix4x4 m_toPlane;
  double m_elevation;
  DimensionLook m_look;
};

double angleOf(const QvGeVector3d& v)
{
  return std::atan2(v.y, v.x);
}

QvGeVector3d unitAt(double angle)
{
  return QvGeVector3d(std::cos(angle), std::sin(angle), 0.0);
}

// The sweep from one angle to another, counter-clockwise, in [0, 2 pi).
double sweepBetween(double from, double to)
{
  double sweep = std::fmod(to - from, 2.0 * kGePi);
  return sweep < 0.0 ? sweep + 2.0 * kGePi : sweep;
}

// The start angle and sweep of the arc about the centre between the directions of the two
// points that passes on the side of the third.
std::pair<double, double> arcThrough(const QvGePoint3d& centre, const QvGePoint3d& first, const QvGePoint3d& second,
                                     const QvGePoint3d& through)
{
  const double start = angleOf(first - centre);
  const double sweep = sweepBetween(start, angleOf(second - centre));
  if (sweepBetween(start, angleOf(through - centre)) > sweep)
    return {angleOf(second - centre), 2.0 * kGePi - sweep};
  return {start, sweep};
}

QvString angleText(double radians, const DimensionLook& look)
{
  return formatNumber(radians * 180.0 / kGePi, look.angleDecimals, look) + QvString(u"\u00B0");
}

double measuredOr(const QvDbDimension* d, double computed)
{
  return d->measurement() >= 0.0 ? d->measurement() : computed;
}

// Rotated and aligned: extension lines from 13 and 14 to a dimension line through the
// definition point.
void drawLinear(const QvDbDimension* d, PlaneDrawing& draw, const QvDbRotatedDimensionImpl* rotated)
{
  const QvGePoint3d first = draw.kindPoint(13);
  const QvGePoint3d second = draw.kindPoint(14);
  const QvGePoint3d through = draw.inPlane(d->definitionPoint());
  QvGeVector3d along = rotated ? unitAt(rotated->rotation) : second - first;
  if (along.isZeroLength())
    along = QvGeVector3d::xAxisVector;
  along = along.unitCopy();
  const auto onLine = [&](const QvGePoint3d& p) { return through + along * (p - through).dot(along); };
  const QvGePoint3d end1 = onLine(first);
  const QvGePoint3d end2 = onLine(second);
  const DimensionLook& look = draw.look();
  if (!look.suppressFirst)
    draw.extensionLine(first, end1);
  if (!look.suppressSecond)
    draw.extensionLine(second, end2);
  const int flips = d->flipArrowBits();
  draw.arrow(end1, (flips & 1) ? end2 - end1 : end1 - end2, look.firstArrow);
  draw.arrow(end2, (flips & 2) ? end1 - end2 : end2 - end1, look.secondArrow);
  const double length = measuredOr(d, end1.distance(end2)) * look.lengthFactor;
  const double angle =
      d->textRotation() != 0.0 ? d->textRotation() : (look.textInsideHorizontal ? 0.0 : angleOf(along));
  const QvGePoint3d text = draw.inPlane(d->textPosition());
  const double reach =
      draw.text(dimensionTextOf(d, formatNumber(length, look.decimals, look), look), text, angle, along);
  draw.lineAroundText(end1, end2, text, reach);
}

// Radial and diametric: the line across the circle with the arrow on the curve.
void drawRadial(const QvDbDimension* d, PlaneDrawing& draw, bool diameter)
{
  const QvGePoint3d centreOrFar = draw.inPlane(d->definitionPoint());
  const QvGePoint3d onCurve = draw.kindPoint(15);
  const QvGePoint3d text = draw.inPlane(d->textPosition());
  const DimensionLook& look = draw.look();
  const QvGeVector3d along = (onCurve - centreOrFar).isZeroLength() ? QvGeVector3d::xAxisVector
                                                                    : (onCurve - centreOrFar).unitCopy();
  const double value = measuredOr(d, centreOrFar.distance(onCurve)) * look.lengthFactor;
  const QvString prefix = diameter ? QvString(u"\u2205") : QvString(u"R");
  // A diameter's line crosses the circle; a radius leader runs from the curve to the text.
  const QvGeVector3d toText = (text - onCurve).isZeroLength() ? along : (text - onCurve).unitCopy();
  const double reach = draw.text(dimensionTextOf(d, prefix + formatNumber(value, look.decimals, look), look), text,
                                 d->textRotation(), diameter ? along : toText);
  if (diameter) {
    draw.lineAroundText(centreOrFar, onCurve, text, reach);
    draw.arrow(centreOrFar, centreOrFar - onCurve, look.firstArrow);
  }
  else {
    draw.centreMark(centreOrFar);
    const double leader = onCurve.distance(text) - reach - look.textGap;
    if (leader > 0.0)
      draw.line(onCurve, onCurve + toText * leader);
  }
  draw.arrow(onCurve, onCurve - centreOrFar, look.secondArrow);
}

// An angle about the centre from one leg direction to the other, its arc through the
// arc point.
void drawAngle(const QvDbDimension* d, PlaneDrawing& draw, const QvGePoint3d& centre, const QvGePoint3d& leg1,
               const QvGePoint3d& leg2, const QvGePoint3d& arcPoint)
{
  const double radius = centre.distance(arcPoint);
  const auto [start, sweep] = arcThrough(centre, leg1, leg2, arcPoint);
  const DimensionLook& look = draw.look();
  draw.arc(centre, radius, start, sweep);
  const QvGePoint3d end1 = centre + unitAt(start) * radius;
  const QvGePoint3d end2 = centre + unitAt(start + sweep) * radius;
  for (const auto& [leg, end] : {std::pair{leg1, end1}, std::pair{leg2, end2}}) {
    const QvGePoint3d near = leg.distance(end1) < leg.distance(end2) ? end1 : end2;
    if (std::fabs(centre.distance(leg) - radius) > kTiny && centre.distance(leg) < radius)
      draw.extensionLine(leg, near);
  }
  draw.arrow(end1, unitAt(start - kGePi / 2.0), look.firstArrow);
  draw.arrow(end2, unitAt(start + sweep + kGePi / 2.0), look.secondArrow);
  const double value = measuredOr(d, sweep);
  const double angle = d->textRotation() != 0.0 ? d->textRotation()
                       : look.textInsideHorizontal ? 0.0
                                                   : start + sweep / 2.0 - kGePi / 2.0;
  draw.text(dimensionTextOf(d, angleText(value, look), look), draw.inPlane(d->textPosition()), angle,
            unitAt(angle));
}

// The intersection of two lines in the plane; false for parallel ones.
bool intersect(const QvGePoint3d& a1, const QvGePoint3d& a2, const QvGePoint3d& b1, const QvGePoint3d& b2,
               QvGePoint3d& result)
{
  const QvGeVector3d u = a2 - a1;
  const QvGeVector3d v = b2 - b1;
  const double denominator = u.x * v.y - u.y * v.x;
  if (std::fabs(denominator) < kTiny)
    return false;
  const QvGeVector3d w = b1 - a1;
  const double t = (w.x * v.y - w.y * v.x) / denominator;
  result = a1 + u * t;
  return true;
}

void drawOrdinate(const QvDbDimension* d, PlaneDrawing& draw)
{
  const QvGePoint3d origin = draw.inPlane(d->definitionPoint());
  const QvGePoint3d feature = draw.kindPoint(13);
  const QvGePoint3d leaderEnd = draw.kindPoint(14);
  const DimensionLook& look = draw.look();
  const bool xType = d->isOrdinateXType();
  // The leader leaves the feature square to the measured axis and jogs to its end.
  QvGePoint3d bend = feature;
  if (xType)
    bend.y = leaderEnd.y - (leaderEnd.y > feature.y ? 1.0 : -1.0) * 2.0 * look.arrowSize;
  else
    bend.x = leaderEnd.x - (leaderEnd.x > feature.x ? 1.0 : -1.0) * 2.0 * look.arrowSize;
  const QvGeVector3d start = (bend - feature).isZeroLength() ? QvGeVector3d() : (bend - feature).unitCopy();
  draw.line(feature + start * std::min(look.extensionOffset, feature.distance(bend)), bend);
  draw.line(bend, leaderEnd);
  const double value = measuredOr(d, std::fabs(xType ? feature.x - origin.x : feature.y - origin.y));
  const double angle = xType ? kGePi / 2.0 : 0.0;
  draw.text(dimensionTextOf(d, formatNumber(value * look.lengthFactor, look.decimals, look), look),
            draw.inPlane(d->textPosition()), angle, unitAt(angle));
}

void drawArcLength(const QvDbDimension* d, PlaneDrawing& draw)
{
  const QvGePoint3d centre = draw.kindPoint(15);
  const QvGePoint3d first = draw.kindPoint(13);
  const QvGePoint3d second = draw.kindPoint(14);
  const QvGePoint3d through = draw.inPlane(d->definitionPoint());
  const double radius = centre.distance(through);
  const auto [start, sweep] = arcThrough(centre, first, second, through);
  const DimensionLook& look = draw.look();
  const QvGePoint3d end1 = centre + unitAt(start) * radius;
  const QvGePoint3d end2 = centre + unitAt(start + sweep) * radius;
  draw.arc(centre, radius, start, sweep);
  draw.extensionLine(first.distance(end1) < second.distance(end1) ? first : second, end1);
  draw.extensionLine(first.distance(end2) < second.distance(end2) ? first : second, end2);
  draw.arrow(end1, unitAt(start - kGePi / 2.0), look.firstArrow);
  draw.arrow(end2, unitAt(start + sweep + kGePi / 2.0), look.secondArrow);
  const double value = measuredOr(d, sweep * centre.distance(first)) * look.lengthFactor;
  const double angle = start + sweep / 2.0 - kGePi / 2.0;
  draw.text(dimensionTextOf(d, QvString(u"\u2312") + formatNumber(value, look.decimals, look), look),
            draw.inPlane(d->textPosition()), angle, unitAt(angle));
}

void drawLargeRadial(const QvDbDimension* d, PlaneDrawing& draw)
{
  const QvGePoint3d centre = draw.inPlane(d->definitionPoint());
  const QvGePoint3d shownCentre = draw.kindPoint(13);
  const QvGePoint3d jog = draw.kindPoint(14);
  const QvGePoint3d onCurve = draw.kindPoint(15);
  const DimensionLook& look = draw.look();
  // The line from the shown centre to the jog, then along the true radius to the curve.
  const QvGeVector3d radial = (onCurve - centre).isZeroLength() ? QvGeVector3d() : (onCurve - centre).unitCopy();
  const QvGePoint3d jogOnRadius = centre + radial * (jog - centre).dot(radial);
  draw.line(shownCentre, jog);
  draw.line(jog, jogOnRadius);
  draw.line(jogOnRadius, onCurve);
  draw.arrow(onCurve, radial, look.secondArrow);
  const double value = measuredOr(d, centre.distance(onCurve)) * look.lengthFactor;
  draw.text(dimensionTextOf(d, QvString(u"R") + formatNumber(value, look.decimals, look), look),
            draw.inPlane(d->textPosition()), d->textRotation(), radial);
}

}

void drawDimensionFromDefinition(const QvDbDimension* dimension, QvGiWorldDraw* worldDraw)
{
  PlaneDrawing draw(dimension, worldDraw);
  const QvDbDimensionImpl* d = dimension->dimensionImpl();
  switch (d->typeNumber()) {
  case 0: drawLinear(dimension, draw, static_cast<const QvDbRotatedDimensionImpl*>(d)); break;
  case 1: drawLinear(dimension, draw, nullptr); break;
  case 2: {
    const QvGePoint3d p13 = draw.kindPoint(13), p14 = draw.kindPoint(14), p15 = draw.kindPoint(15);
    const QvGePoint3d p10 = draw.inPlane(dimension->definitionPoint());
    QvGePoint3d centre;
    if (!intersect(p13, p14, p15, p10, centre))
      break;
    // Each leg points from the centre to its far end.
    const QvGePoint3d leg1 = p13.distance(centre) > p14.distance(centre) ? p13 : p14;
    const QvGePoint3d leg2 = p10.distance(centre) > p15.distance(centre) ? p10 : p15;
    drawAngle(dimension, draw, centre, leg1, leg2, draw.kindPoint(16));
    break;
  }
  case 3: drawRadial(dimension, draw, true); break;
  case 4: drawRadial(dimension, draw, false); break;
  case 5:
    drawAngle(dimension, draw, draw.kindPoint(15), draw.kindPoint(13), draw.kindPoint(14),
              draw.inPlane(dimension->definitionPoint()));
    break;
  case 6: drawOrdinate(dimension, draw); break;
  case 8: drawArcLength(dimension, draw); break;
  case 9: drawLargeRadial(dimension, draw); break;
  default: break;
  }
}
