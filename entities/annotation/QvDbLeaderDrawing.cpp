#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbDimStyleTableRecord.h"
#include "entities/QvDimArrowheads.h"
#include "entities/annotation/QvDbLeader.h"
#include "entities/text/QvDbMText.h"
#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGeNurbCurve3d.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiGeometry.h"

#include <cmath>
#include <numbers>

// The leader drawn from its stored vertices and its effective dimension variables; the
// hook point, the arrowhead, the shortened first segment, the line under the text and
// the gap frame are made anew at each drawing and never stored.

namespace {

constexpr double kSizeTolerance = 1e-10;
// The default arrowhead in arrow units: its tip at the origin, its body along -X.
constexpr QvGePoint3d kArrowTriangle[] = {{-1.0, 1.0 / 6.0, 0.0}, {0.0, 0.0, 0.0}, {-1.0, -1.0 / 6.0, 0.0}};

// DIMASZ scaled by DIMSCALE, a DIMSCALE of 0 counting as 1.
double leaderArrowSize(const QvDimensionInfo& vars)
{
  const double scale = std::fabs(vars.DIMSCALE) <= kSizeTolerance ? 1.0 : vars.DIMSCALE;
  return vars.DIMASZ * scale;
}

// The leader's colour: DIMCLRD, or by block the leader's own colour unless it keeps an
// index for that case.
void applyLeaderColor(QvGiSubEntityTraits& traits, const QvCmColor& color, const QvDbLeaderImpl& d)
{
  if (!color.isByBlock())
    traits.setPackedColor(color.colorWord());
  else if (d.byBlockColorIndex != -1)
    traits.setColorIndex(d.byBlockColorIndex);
}

// The hook point before the last vertex, and with text above the line an extension under
// the text. Leaves W[0..n-1] as they are.
void appendHookPoints(const QvDbLeaderImpl& d, const QvDimensionInfo& vars, double arrowSize, QvGePoint3dArray& points)
{
  const bool underText = vars.DIMTAD != 0 && d.annotationType == kLeaderAnnotationMText;
  if (!d.hasHookline && !underText)
    return;
  const double hook = d.hookAlongDirection ? arrowSize : -arrowSize;
  const std::uint32_t last = points.length() - 1;
  points.append(points[last]);
  if (d.hasHookline)
    points.setAt(last, points[last] + d.horizontalDirection * hook);
  if (underText && vars.DIMGAP > 0.0) {
    const double extension = (std::fabs(vars.DIMGAP) + d.annotationWidth) * (d.hookAlongDirection ? 1.0 : -1.0);
    points.setAt(last + 1, points[last + 1] - d.horizontalDirection * extension);
  }
}

// Whether the arrowhead is drawn and the first segment shortened: an arrow of some size,
// and a first segment at least two arrows long. Coincident first points have no
// direction for either.
bool hasArrowRoom(const QvDbLeaderImpl& d, double arrowSize, const QvGePoint3dArray& points)
{
  if (!d.arrowheadOn || std::fabs(arrowSize) <= kSizeTolerance)
    return false;
  const double length = (points[0] - points[1]).norm();
  return length > kSizeTolerance && length >= 2.0 * arrowSize;
}

QvDbDatabase* databaseOf(const QvDbLeaderImpl& d, QvGiWorldDraw* worldDraw)
{
  if (d.database())
    return d.database();
  return worldDraw->drawContext() ? worldDraw->drawContext()->database() : nullptr;
}

void drawLeaderArrowhead(const QvDbLeaderImpl& d, const QvDimensionInfo& vars, double arrowSize,
                         const QvGePoint3dArray& points, QvGiWorldDraw* worldDraw)
{
  if (!hasArrowRoom(d, arrowSize, points))
    return;
  const QvGeVector3d along = points[0] - points[1];
  const QvGeVector3d reference =
      d.normal.isEqualWithin(QvGeVector3d::zAxisVector) ? QvGeVector3d::xAxisVector
                                                        : QvGeMatrix4x4::frameOfNormal(d.normal).xColumn();
  const double angle = reference.angleAround(along, d.normal);
  const QvGeMatrix4x4 placement = QvGeMatrix4x4::translationOf(points[0] - QvGePoint3d::originPoint) *
                                  QvGeMatrix4x4::scalingUniformOf(arrowSize, QvGePoint3d::originPoint) *
                                  QvGeMatrix4x4::frameOfNormal(d.normal) *
                                  QvGeMatrix4x4::rotationOf(angle, QvGeVector3d::zAxisVector, QvGePoint3d::originPoint);
  QvGiWorldGeometry& geometry = worldDraw->worldGeometry();
  // An arrow block that is gone or no block draws the default arrowhead.
  const QvSmartPtr<QvDbBlockTableRecord> block(kQvNoCheck, vars.DIMLDRBLK.fetchObject(kForRead).get());
  if (block) {
    // The block's contents take the leader's layer and line colour by block.
    geometry.pushModelMatrix(placement *
                             QvGeMatrix4x4::translationOf(QvGePoint3d::originPoint - block->origin()));
    struct Pop
    {
      QvGiWorldGeometry& geometry;
      ~Pop() { geometry.popModelMatrix(); }
    } pop{geometry};
    geometry.drawNested(block.get());
    return;
  }
  QvGePoint3d triangle[3];
  for (int i = 0; i < 3; ++i)
    triangle[i] = multiplyMatrixPoint(placement, kArrowTriangle[i]);
  const QvDbDatabase* database = databaseOf(d, worldDraw);
  const bool filled = !database || database->databaseImpl()->header().FILLMODE;
  worldDraw->traitsInterface().setFillKind(filled ? kFillAlways : kFillNever);
  geometry.drawPolygon(3, triangle);
}

// The first point moves toward the second by the arrow size, unless the arrowhead is
// one that the line meets at its tip.
void trimFirstSegment(const QvDbLeaderImpl& d, const QvDimensionInfo& vars, double arrowSize, QvGePoint3dArray& points)
{
  if (!hasArrowRoom(d, arrowSize, points))
    return;
  if (!vars.DIMLDRBLK.isNullId() && isNonTrimmingArrowhead(arrowheadBlockNameOf(vars.DIMLDRBLK)))
    return;
  const QvGeVector3d along = points[0] - points[1];
  points.setAt(0, points[0] - along * (arrowSize / along.norm()));
}

// A negative DIMGAP frames an MText annotation |DIMGAP| outside its text frame.
void drawGapFrame(const QvDbLeaderImpl& d, const QvDimensionInfo& vars, QvGiWorldGeometry& geometry)
{
  const double gap = vars.DIMGAP;
  if (gap >= 0.0 || d.annotationType != kLeaderAnnotationMText)
    return;
  const QvSmartPtr<QvDbMText> text(kQvNoCheck, d.annotationId.fetchObject(kForRead).get());
  if (!text)
    return;
  // The MText's frame, its corners taken round: top left, top right, bottom right, bottom left.
  const QvGePoint3dArray frame = text->frameCornerPoints();
  QvGePoint3d corners[5] = {frame[0], frame[1], frame[3], frame[2]};
  const QvGeVector3d u = d.horizontalDirection * (-gap / std::sin(std::numbers::pi / 4.0));
  QvGeVector3d u1 = u;
  u1.rotateAbout(std::numbers::pi / 4.0, d.normal);
  QvGeVector3d u2 = u;
  u2.rotateAbout(-std::numbers::pi / 4.0, d.normal);
  corners[0] = corners[0] - u2;
  corners[1] = corners[1] + u1;
  corners[2] = corners[2] + u2;
  corners[3] = corners[3] - u1;
  corners[4] = corners[0];
  geometry.drawPolyline(5, corners, &d.normal);
}

void drawPath(const QvDbLeader& leader, const QvDbLeaderImpl& d, QvGePoint3dArray points, QvGiWorldGeometry& geometry)
{
  if (!d.splinePath) {
    for (std::uint32_t i = 0; i + 1 < points.length(); ++i)
      geometry.drawPolyline(2, points.begin() + i, &d.normal);
    return;
  }
  // Points past the stored ones (the hook and the line under the text) are straight.
  const std::uint32_t stored = d.vertices.length();
  if (points.length() > stored) {
    geometry.drawPolyline(std::int32_t(points.length() - stored + 1), points.begin() + stored - 1, &d.normal);
    points.setLength(stored);
  }
  QvGeNurbCurve3d curve;
  if (leader.buildLeaderSpline(points, curve))
    geometry.drawNurbs(curve);
}

}

bool QvDbLeader::buildLeaderSpline(QvGePoint3dArray points, QvGeNurbCurve3d& curve) const
{
  const QvDbLeaderImpl* d = impl();
  if (points.length() < 2)
    return false;
  const std::uint32_t n = points.length();
  QvGeVector3d endTangent = points[n - 1] - points[n - 2];
  if (!d->annotationId.isNullId() && !d->annotationId.wasErased())
    endTangent = d->hookAlongDirection ? -d->horizontalDirection : d->horizontalDirection;
  QvGePoint3dArray kept;
  kept.append(points[0]);
  for (std::uint32_t i = 1; i < n; ++i)
    if (!points[i].coincides(kept.last()))
      kept.append(points[i]);
  if (kept.length() < 2)
    return false;
  curve.assignFitData(kept, kept[1] - kept[0], endTangent);
  return true;
}

bool QvDbLeader::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  requireReadAccess();
  const QvDbLeaderImpl* d = impl();
  QvGiWorldGeometry& geometry = worldDraw->worldGeometry();
  if (worldDraw->regenKind() == kGiForExtents) {
    if (!d->vertices.isEmpty()) {
      QvGeExtents3d box;
      for (const QvGePoint3d& vertex : d->vertices)
        box.addPoint(vertex);
      geometry.reportExtents(box.minPoint(), box.maxPoint());
    }
    return true;
  }
  if (d->vertices.length() < 2)
    return true;
  const QvSmartPtr<QvDbDimStyleTableRecord> record = QvDbDimStyleTableRecord::makeObject();
  fillEffectiveDimVars(this, d->dimStyleId, record.get());
  const QvDimensionInfo& vars = record->dimensionVariables();
  applyLeaderColor(worldDraw->traitsInterface(), vars.DIMCLRD, *d);
  const double arrowSize = leaderArrowSize(vars);
  QvGePoint3dArray points = d->vertices;
  appendHookPoints(*d, vars, arrowSize, points);
  drawLeaderArrowhead(*d, vars, arrowSize, points, worldDraw);
  trimFirstSegment(*d, vars, arrowSize, points);
  drawPath(*this, *d, points, geometry);
  drawGapFrame(*d, vars, geometry);
  return true;
}
