#include "database/core/QvResBuf.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/tables/QvDbViewportTable.h"
#include "entities/hatch/QvDbHatch.h"
#include "entities/hatch/QvHatchPatternManager.h"
#include "geometry/QvGeCircArc2d.h"
#include "geometry/QvGeEllipArc2d.h"
#include "geometry/QvGeLineSeg2d.h"
#include "geometry/QvGeMatrix3x3.h"
#include "geometry/QvGeMatrix4x4.h"
#include "views/QvDbAbstractViewportData.h"
#include "views/QvDbLayout.h"

#include <cmath>

// Where the pattern lines of a hatch lie in its plane, and how a matrix moves the hatch.

namespace {

constexpr double kZeroScale = 1e-10;
constexpr double kZeroBulge = 1e-10;
constexpr int kXDataPoint = 1010;

QvGeVector2d mappedVector(const QvGeMatrix3x3& m, const QvGeVector2d& v)
{
  return {m(0, 0) * v.x + m(0, 1) * v.y, m(1, 0) * v.x + m(1, 1) * v.y};
}

QvGePoint2d mappedPoint(const QvGeMatrix3x3& m, const QvGePoint2d& p)
{
  QvGePoint2d result = p;
  return result.applyMatrix(m);
}

QvGeVector2d direction(double angle)
{
  return {std::cos(angle), std::sin(angle)};
}

// A line's angle and length factor after the matrix: the direction mapped as a vector.
double mappedAngle(const QvGeMatrix3x3& m, double angle, double& stretch)
{
  const QvGeVector2d mapped = mappedVector(m, direction(angle));
  stretch = mapped.norm();
  return mapped.polarAngle();
}

// The view whose coordinate system places the pattern: the active viewport record in
// model space, the layout's own viewport in paper space; null when the drawing has none.
QvSmartPtr<QvDbObject> placingView(QvDbDatabase* database)
{
  QvDbObjectId viewId;
  if (database->currentTILEMODE()) {
    const QvSmartPtr<QvDbViewportTable> table(database->viewportTableId().fetchObject(kForRead));
    if (table)
      viewId = table->findActiveRecordId();
  }
  else if (const QvSmartPtr<QvDbLayout> layout(database->currentLayoutId().fetchObject(kForRead)); layout) {
    viewId = layout->firstViewportId();
  }
  return viewId.isNullId() ? QvSmartPtr<QvDbObject>() : viewId.fetchObject(kForRead);
}

}

void transformPatternLines(QvHatchPattern& lines, const QvGePoint2d& origin, double scale, double angle)
{
  for (std::uint32_t i = 0; i < lines.length(); ++i) {
    QvHatchPatternLine& line = lines.writableItem(i);
    line.angle += angle;
    QvGeVector2d offset = line.offset;
    line.offset = offset.rotate(line.angle) * scale;
    QvGeVector2d base = (line.basePoint - QvGePoint2d()) * scale;
    line.basePoint = origin + base.rotate(angle);
    for (std::uint32_t j = 0; j < line.dashes.length(); ++j)
      line.dashes.writableItem(j) *= scale;
  }
}

QvGePoint2d QvDbHatch::patternOrigin() const
{
  requireReadAccess();
  for (QvSmartPtr<QvResBuf> item = getXData(u"ACAD"); item; item = item->next())
    if (item->restype() == kXDataPoint)
      return QvGePoint2d(item->getPoint().x, item->getPoint().y);
  return QvGePoint2d();
}

QvHatchPattern QvDbHatchImpl::sourcePatternLines() const
{
  QvHatchPattern lines;
  if (patternType == kHatchUserDefined) {
    QvHatchPatternLine line;
    line.offset = QvGeVector2d(0.0, 1.0);
    lines.append(line);
    if (patternDouble) {
      line.angle = kGeHalfPi;
      lines.append(line);
    }
    return lines;
  }
  QvDbDatabase* drawing = database();
  if (!drawing)
    throw QvError(eNoDatabase);
  if (QvDbHostAppServices* services = drawing->hostServices())
    services->hatchPatternManager()->loadPattern(patternType, parseHatchPatternName(patternName).name,
                                                 drawing->currentMEASUREMENT(), lines);
  return lines;
}

void QvDbHatchImpl::viewFrame(const QvGePoint2d& origin, QvGePoint2d& placedOrigin, double& axisAngle) const
{
  placedOrigin = origin;
  axisAngle = 0.0;
  QvDbDatabase* drawing = database();
  const QvSmartPtr<QvDbObject> view = drawing ? placingView(drawing) : QvSmartPtr<QvDbObject>();
  if (!view)
    return;
  const QvSmartPtr<QvDbAbstractViewportData> data = viewHostAs<QvDbAbstractViewportData>(view.get());
  QvGePoint3d ucsOrigin;
  QvGeVector3d xAxis;
  QvGeVector3d yAxis;
  data->ucsAxesOf(view.get(), ucsOrigin, xAxis, yAxis);
  const double ucsElevation = data->ucsElevationOf(view.get());
  const QvGeVector3d zAxis = xAxis.cross(yAxis).unitCopy();
  QvGeMatrix4x4 ucs;
  ucs.assignAxes(ucsOrigin, xAxis, yAxis, zAxis);
  QvGePoint3d placed(origin.x, origin.y, ucsElevation);
  placed.applyMatrix(QvGeMatrix4x4::inverseFrameOfNormal(normal) * ucs);
  placedOrigin = QvGePoint2d(placed.x, placed.y);
  // The angle from the UCS x axis to the arbitrary-axis x axis of its normal.
  const QvGeVector3d arbitraryX = QvGeMatrix4x4::frameOfNormal(zAxis).xColumn();
  double angle = std::atan2(xAxis.cross(arbitraryX).dot(zAxis), xAxis.dot(arbitraryX));
  if (angle < 0.0)
    angle += kGeTwoPi;
  axisAngle = angle;
}

const QvHatchPattern& QvDbHatchImpl::patternLines(const QvGePoint2d& origin)
{
  if (!patternDefinition.isEmpty() || std::fabs(patternScale) <= kZeroScale)
    return patternDefinition;
  QvGePoint2d placedOrigin;
  double axisAngle = 0.0;
  viewFrame(origin, placedOrigin, axisAngle);
  QvHatchPattern lines = sourcePatternLines();
  transformPatternLines(lines, placedOrigin, patternScale, patternAngle - axisAngle);
  patternDefinition = lines;
  return patternDefinition;
}

int QvDbHatchImpl::transformBy(const QvGeMatrix4x4& matrix)
{
  const bool conformal = matrix.isConformal();
  QvGeVector3d newNormal = normal;
  newNormal.applyMatrix(matrix);
  newNormal = newNormal.unitCopy();
  const QvGeMatrix4x4 planar =
      QvGeMatrix4x4::inverseFrameOfNormal(newNormal) * matrix * QvGeMatrix4x4::frameOfNormal(normal);
  QvGePoint3d elevationPoint(0.0, 0.0, elevation);
  elevationPoint.applyMatrix(planar);
  QvGeMatrix3x3 g;
  g(0, 0) = planar(0, 0);
  g(0, 1) = planar(0, 1);
  g(1, 0) = planar(1, 0);
  g(1, 1) = planar(1, 1);
  g(0, 2) = planar(0, 2) * elevation + planar(0, 3);
  g(1, 2) = planar(1, 2) * elevation + planar(1, 3);
  normal = newNormal;
  elevation = elevationPoint.z;

  if (strokeStarts.length() != strokeEnds.length())
    throw QvError_InvalidIndex();
  // The fill is built again in the new plane.
  fillCache.reset();
  for (std::uint32_t i = 0; i < strokeStarts.length(); ++i) {
    strokeStarts.writableItem(i).applyMatrix(g);
    strokeEnds.writableItem(i).applyMatrix(g);
  }
  for (std::uint32_t i = 0; i < seedPoints.length(); ++i)
    seedPoints.writableItem(i).applyMatrix(g);
  // A gradient's direction, kept in the pattern angle, turns with the fill too; left as it
  // was, a turned or exploded gradient hatch would run its colours the old way.
  if (!solidFill || gradient) {
    double stretch = 1.0;
    patternAngle = mappedAngle(g, patternAngle, stretch);
    if (!solidFill)
      patternScale *= stretch;
  }
  for (std::uint32_t i = 0; i < patternDefinition.length(); ++i) {
    QvHatchPatternLine& line = patternDefinition.writableItem(i);
    line.basePoint = mappedPoint(g, line.basePoint);
    line.offset = mappedVector(g, line.offset);
    double stretch = 1.0;
    line.angle = mappedAngle(g, line.angle, stretch);
    for (std::uint32_t j = 0; j < line.dashes.length(); ++j)
      line.dashes.writableItem(j) *= stretch;
  }
  for (Loop& loop : loops) {
    if (loop.isPolyline() && loop.polyline && (conformal || !loop.polyline->hasBulges())) {
      loop.polyline->applyMatrix(g);
      continue;
    }
    if (loop.isPolyline() && loop.polyline) {
      // Arcs do not stay arcs: the polyline becomes a chain of edges.
      const QvGePoint2dArray& vertices = loop.polyline->vertices();
      const QvGeDoubleArray& bulges = loop.polyline->bulges();
      const std::uint32_t count = vertices.length();
      const std::uint32_t segments = loop.polyline->isClosed() ? count : (count > 0 ? count - 1 : 0);
      for (std::uint32_t i = 0; i < segments; ++i) {
        const QvGePoint2d& start = vertices[i];
        const QvGePoint2d& end = vertices[(i + 1) % count];
        if (std::fabs(bulges[i]) >= kZeroBulge) {
          auto arc = std::make_unique<QvGeCircArc2d>();
          arc->assignByBulge(start, end, bulges[i], false);
          loop.edges.push_back(std::move(arc));
        }
        else {
          loop.edges.push_back(std::make_unique<QvGeLineSeg2d>(start, end));
        }
      }
      loop.polyline.reset();
      loop.flags &= ~kHatchLoopPolyline;
    }
    for (auto& edge : loop.edges) {
      if (!conformal && edge->kind() == kGeCircArc2d)
        edge = std::make_unique<QvGeEllipArc2d>(static_cast<const QvGeCircArc2d&>(*edge));
      edge->applyMatrix(g);
    }
  }
  return eOk;
}
