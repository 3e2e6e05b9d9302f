#include "views/ClippingBoundaryBuilder.h"

#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeEllipArc3d.h"
#include "geometry/QvGeLineSeg3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiPolyline.h"

#include <cmath>

namespace {

constexpr double kWidthTolerance = 1e-10;

}

ClippingBoundaryBuilder::ClippingBoundaryBuilder(QvGiContext* context, double deviation)
{
  m_deviation.value = deviation;
  m_loops.setDeviation(&m_deviation);
  setModeFlags(modeFlags() | kModeDrawHidden);
  setDrawContext(context);
  m_loops.attachContext(this);
  outputPort().setTarget(m_loops);
}

ClippingBoundaryBuilder::~ClippingBoundaryBuilder()
{
  setDrawContext(nullptr);
}

void ClippingBoundaryBuilder::Loops::clear()
{
  loopCount = 0;
  loopSizes.setLength(0);
  loopPoints.setLength(0);
}

void ClippingBoundaryBuilder::Loops::emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d*,
                                                  const QvGeVector3d*, std::int32_t)
{
  sinkPolyline(count, points);
}

void ClippingBoundaryBuilder::Loops::emitLwPolyline(const QvGiPolyline& polyline, const QvGeMatrix4x4* transform,
                                                    std::uint32_t firstSegment, std::uint32_t endSegment)
{
  if (!polyline.anyWidths() && std::abs(polyline.uniformWidth()) <= kWidthTolerance) {
    QvGiGeometrySimplifier::emitLwPolyline(polyline, transform, firstSegment, endSegment);
    return;
  }
  QvGePoint3dArray samples;
  forEachPolylineSegment(
      polyline, firstSegment, endSegment,
      [&](const QvGeLineSeg3d& line) {
        QvGePoint3d ends[] = {line.startPoint(), line.endPoint()};
        if (transform) {
          for (QvGePoint3d& end : ends)
            end = multiplyMatrixPoint(*transform, end);
        }
        emitPolyline(2, ends, nullptr, nullptr, -1);
      },
      [&](const QvGeCircArc3d& arc) {
        QvGeEllipArc3d ellipse(arc);
        if (transform)
          ellipse.applyMatrix(*transform);
        samples.setLength(0);
        ellipse.samplePointsBetween(ellipse.startAngle(), ellipse.endAngle(),
                                    deviationFor(kDeviationCircle, ellipse.startPointOfArc()), samples, nullptr);
        emitPolyline(std::int32_t(samples.length()), samples.begin(), nullptr, nullptr, -1);
      });
}

void ClippingBoundaryBuilder::Loops::sinkPolyline(std::int32_t count, const QvGePoint3d* points)
{
  if (count < 2 || !points)
    return;
  const bool closedRun = points[0].coincides(points[count - 1]);
  if (loopCount > 0 && !closedRun && points[0].coincides(loopPoints.last())) {
    for (std::int32_t i = 1; i < count; ++i)
      loopPoints.append(points[i]);
    loopSizes.setAt(loopSizes.length() - 1, loopSizes.last() + (count - 1));
    return;
  }
  ++loopCount;
  loopSizes.append(count);
  for (std::int32_t i = 0; i < count; ++i)
    loopPoints.append(points[i]);
}
