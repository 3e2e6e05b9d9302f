#include "entities/hatch/QvDbHatch.h"

#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/host/QvDbHostAppServices.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiGeometry.h"

#include <cmath>

namespace {

// Where neither the hatch nor the drawing gives a host, the line limit.
constexpr std::uint32_t kDefaultLineLimit = 100000;
constexpr double kZeroDeviation = 1e-10;
constexpr std::uint32_t kByColorMethod = 0xC2u << 24;

// Pops the model matrix on every way out.
struct PoppedModelMatrix
{
  QvGiGeometry& geometry;
  ~PoppedModelMatrix() { geometry.popModelMatrix(); }
};

// Whether the cache built for the deviation cached serves a view that needs deviation:
// a coarser or equal view keeps it, a finer one does not.
bool cacheServes(double deviation, double cached)
{
  if (std::isnan(deviation) || std::isnan(cached) || deviation < cached)
    return false;
  if (cached > kZeroDeviation || cached < -kZeroDeviation)
    return true;
  return !(deviation > kZeroDeviation || deviation < -kZeroDeviation);
}

// Every loop as one polygon of its sample points, whatever its flags.
void drawLoopOutlines(QvGiGeometry& geometry, const std::vector<QvDbHatchImpl::Loop>& loops)
{
  QvGePoint2dArray points;
  QvGePoint3dArray polygon;
  for (const QvDbHatchImpl::Loop& loop : loops) {
    points.clear();
    if (loop.isPolyline()) {
      if (loop.polyline)
        loop.polyline->samplePointsBetween(0.0, 0.0, 0.0, points, nullptr);
    } else {
      for (const auto& edge : loop.edges) {
        QvGeParamRange range;
        edge->getParamRange(range);
        const bool whole = edge->kind() != kGeNurbCurve2d;
        edge->samplePointsBetween(whole ? 0.0 : range.lower, whole ? 0.0 : range.upper, 0.0, points, nullptr);
      }
    }
    polygon.clear();
    polygon.reserve(points.length());
    for (const QvGePoint2d& p : points)
      polygon.append(QvGePoint3d(p.x, p.y, 0.0));
    geometry.drawPolygon(std::int32_t(polygon.length()), polygon.dataOrNull());
  }
}

} // namespace

bool QvDbHatch::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  requireReadAccess();
  QvDbHatchImpl* d = impl();
  QvGiWorldGeometry& geometry = worldDraw->worldGeometry();
  geometry.pushModelMatrix(QvGeMatrix4x4::frameOfNormal(d->normal) *
                           QvGeMatrix4x4::translationOf(QvGeVector3d(0.0, 0.0, d->elevation)));
  const PoppedModelMatrix pop{geometry};

  if (worldDraw->regenKind() == kGiForExtents) {
    drawLoopOutlines(geometry, d->loops);
    return true;
  }
  QvDbDatabase* contextDatabase = worldDraw->drawContext() ? worldDraw->drawContext()->database() : nullptr;
  if (contextDatabase && !contextDatabase->databaseImpl()->header().FILLMODE)
    return true;

  // An explode draws a gradient as a plain solid shell, and leaves the gradient's cache.
  struct SwappedGradient
  {
    QvDbHatchImpl* hatch = nullptr;
    std::shared_ptr<HatchShellCache> cache;
    double deviation = 0.0;
    ~SwappedGradient()
    {
      if (!hatch)
        return;
      hatch->fillCache = cache;
      hatch->cacheDeviation = deviation;
      hatch->gradient = true;
    }
  } swapped;
  if (d->solidFill && d->gradient && worldDraw->regenKind() == kGiForExplode) {
    swapped.hatch = d;
    swapped.cache = std::move(d->fillCache);
    swapped.deviation = d->cacheDeviation;
    d->fillCache.reset();
    d->gradient = false;
  }

  QvGePoint3d planeOrigin = QvGePoint3d::originPoint + d->normal * d->elevation;
  const double deviation = worldDraw->deviationAt(1, planeOrigin) / geometry.modelToWorldMatrix().axisScale();
  if (!cacheServes(deviation, d->cacheDeviation)) {
    d->cacheDeviation = deviation;
    d->strokeStarts.clear();
    d->strokeEnds.clear();
    d->fillCache.reset();
  }
  if (d->solidFill ? !d->fillCache : d->strokeStarts.isEmpty()) {
    std::uint32_t lineLimit = kDefaultLineLimit;
    const QvDbDatabase* drawing = d->database() ? d->database() : contextDatabase;
    if (drawing && drawing->hostServices())
      lineLimit = drawing->hostServices()->hatchLineLimit();
    d->generateHatchGeometry(lineLimit, patternOrigin());
  }

  if (d->solidFill) {
    const std::shared_ptr<HatchShellCache> shell = d->fillCache;
    if (!shell || shell->faceList.isEmpty())
      return true;
    QvGiSubEntityTraits& traits = worldDraw->traitsInterface();
    traits.setFillKind(kFillAlways);
    EdgeAttributes edges;
    edges.visibility = shell->edgeVisibility.dataOrNull();
    VertexAttributes vertexData;
    // Only a colour for every vertex is handed on.
    const bool colored = d->gradient && !shell->vertexColors.isEmpty() &&
                         shell->vertexColors.length() == shell->vertices.length() && !d->gradientColors.isEmpty();
    if (colored) {
      const QvCmColor& first = d->gradientColors[0];
      traits.setPackedColor(kByColorMethod | (std::uint32_t(first.red()) << 16) | (std::uint32_t(first.green()) << 8) |
                            first.blue());
      vertexData.trueColors = shell->vertexColors.dataOrNull();
    }
    geometry.drawShell(std::int32_t(shell->vertices.length()), shell->vertices.dataOrNull(),
                       std::int32_t(shell->faceList.length()), shell->faceList.dataOrNull(), &edges, nullptr,
                       colored ? &vertexData : nullptr);
    return true;
  }
  if (d->strokeStarts.length() != d->strokeEnds.length())
    throw QvError_InvalidIndex();
  for (std::uint32_t i = 0; i < d->strokeStarts.length(); ++i) {
    const QvGePoint2d& start = d->strokeStarts[i];
    const QvGePoint2d& end = d->strokeEnds[i];
    const QvGePoint3d stroke[2] = {QvGePoint3d(start.x, start.y, 0.0), QvGePoint3d(end.x, end.y, 0.0)};
    geometry.drawPolyline(2, stroke, nullptr, -1);
  }
  return true;
}
