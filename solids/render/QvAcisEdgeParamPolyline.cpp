// An edge of a face laid out in the face's parameter plane: sampled once for both its
// faces, mapped onto the surface or through its parameter curve, in loop direction.
#include "solids/render/QvAcisSurfaceAdaptor.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeCurve2d.h"
#include "geometry/QvGeCurve3d.h"
#include "geometry/QvGeKind.h"
#include "geometry/QvGeParamRange.h"
#include "runtime/QvError.h"
#include "solids/render/QvAcisEdgeSampleCache.h"
#include "solids/render/QvAcisFaceQueries.h"

#include <algorithm>
#include <cmath>

namespace {

// Sampled curves get at least this many points.
constexpr int kFewestSamples = 6;

bool isValid(const QvGePoint2d& uv)
{
  return std::isfinite(uv.x) && std::isfinite(uv.y);
}

// Whole steps that bring value to bound or beyond it, upward; none when it is there.
double stepsUp(double value, double bound, double step)
{
  const double steps = value < bound ? std::ceil((bound - value) / step) : 0.0;
  return std::isfinite(steps) ? steps : 0.0;
}

// Moves a coordinate of a closed direction into its interval by whole periods.
double wrapInto(double value, const QvGeParamRange& range)
{
  const double period = range.upper - range.lower;
  if (!(period > 0.0) || !std::isfinite(period) || !std::isfinite(value))
    return value;
  value += stepsUp(value, range.lower, period) * period;
  return value - stepsUp(-value, -range.upper, period) * period;
}

// Samples the curve from from to to within the tolerance; fewer than six samples are
// replaced by six at equal steps.
void sampleAtLeastSix(const QvGeCurve3d& curve, double from, double to, double tolerance, SharedEdgeEntry& entry)
{
  curve.samplePointsBetween(from, to, tolerance, entry.points, &entry.params);
  if (entry.points.length() >= std::uint32_t(kFewestSamples))
    return;
  entry.points.clear();
  entry.params.clear();
  if (to > from) {
    const double step = (to - from) / (kFewestSamples - 1);
    for (int i = 0; i + 1 < kFewestSamples; ++i) {
      entry.points.append(curve.evaluate(from + i * step));
      entry.params.append(from + i * step);
    }
  }
  entry.points.append(curve.evaluate(to));
  entry.params.append(to);
}

// The entry's points mapped onto the surface, the first and last as placeholders;
// interior points that do not map are skipped, or with drop removed from the entry.
void mapSamples(const QvGeSurface& surface, SharedEdgeEntry& entry, QvGePoint2dArray& out, bool drop)
{
  out.reserve(out.length() + entry.points.length());
  for (std::uint32_t i = 0; i < entry.points.length();) {
    if (i == 0 || i + 1 == entry.points.length()) {
      out.append(QvGePoint2d(0.0, 0.0));
      ++i;
      continue;
    }
    const QvGePoint2d uv = surface.paramAtPoint(entry.points[i]);
    if (isValid(uv)) {
      out.append(uv);
      ++i;
    } else if (drop) {
      entry.points.removeAt(i);
      entry.params.removeAt(i);
    } else {
      ++i;
    }
  }
}

} // namespace

void shiftArcParams(double& from, double& to, const QvGeCurve3d& curve)
{
  if (curve.kind() != kGeEllipArc3d)
    return;
  QvGeParamRange range;
  curve.getParamRange(range);
  if (!std::isfinite(range.lower) || !std::isfinite(range.upper))
    return;
  for (const double* value : {&from, &to}) {
    const double up = stepsUp(*value, range.lower, kGeTwoPi) * kGeTwoPi;
    from += up;
    to += up;
  }
  for (const double* value : {&from, &to}) {
    const double down = stepsUp(-*value, -range.upper, kGeTwoPi) * kGeTwoPi;
    from -= down;
    to -= down;
  }
}

SharedEdgeEntry& wrSurface::sampleEntry() const
{
  if (!context)
    throw QvError(eInvalidInput);
  return context->currentEntry();
}

void wrSurface::edgeParamPolyline(const QvGePoint3d& start, const QvGePoint3d& end, bool edgeForward,
                                  bool coedgeForward, const QvGeCurve3d& curve, const QvGeCurve2d* pcurve,
                                  QvGePoint2dArray* out)
{
  const QvGeSurface& surface = geSurface();
  // Only a positive period moves parameters: an unbounded closed curve reports -1.
  double period = 0.0;
  if (!curvePeriod(curve, &period) || !(period > 1e-10) || !std::isfinite(period))
    period = 0.0;
  double from = 0.0;
  double to = 0.0;
  QvGePoint2d firstEnd;
  QvGePoint2d lastEnd;
  if (start.coincides(end)) {
    from = curve.paramAtPoint(start);
    to = from + period;
    if (pcurve)
      shiftIntoCurveRange(*pcurve, period, from, to);
    firstEnd = pcurve ? pcurve->evaluate(from) : surface.paramAtPoint(start);
    lastEnd = firstEnd;
  } else {
    const QvGePoint3d& p = edgeForward ? start : end;
    const QvGePoint3d& q = edgeForward ? end : start;
    from = curve.paramAtPoint(p);
    to = curve.paramAtPoint(q);
    if (to < from && period > 0.0)
      to += std::ceil((from - to) / period) * period;
    shiftArcParams(from, to, curve);
    if (pcurve)
      shiftIntoCurveRange(*pcurve, period, from, to);
    firstEnd = pcurve ? pcurve->evaluate(from) : surface.paramAtPoint(p);
    lastEnd = pcurve ? pcurve->evaluate(to) : surface.paramAtPoint(q);
  }
  if (!std::isfinite(from) || !std::isfinite(to))
    return;
  const bool reverseOut = edgeForward != coedgeForward;
  const std::uint32_t first = out ? out->length() : 0;

  if (pcurve) {
    SharedEdgeEntry& entry = sampleEntry();
    if (entry.points.isEmpty())
      sampleAtLeastSix(curve, from, to, sampleTolerance, entry);
    if (!out)
      return;
    // The samples may have been taken over another period of the curve.
    const double p0 = entry.params.first();
    const double offset = -periodShiftOf(*pcurve, period, p0, entry.params.last());
    QvGeParamRange ranges[2];
    surface.getParamRanges(ranges[0], ranges[1]);
    const bool wrapU = surface.wrapsAlongU() && ranges[0].isBounded();
    const bool wrapV = surface.wrapsAlongV() && ranges[1].isBounded();
    out->reserve(out->length() + entry.params.length());
    for (const double param : entry.params) {
      QvGePoint2d uv = pcurve->evaluate(param + offset);
      if (wrapU)
        uv.x = wrapInto(uv.x, ranges[0]);
      if (wrapV)
        uv.y = wrapInto(uv.y, ranges[1]);
      out->append(uv);
    }
  } else {
    switch (curve.kind()) {
    case kGeEllipArc3d:
      arcEdgeParamPoints(from, to, curve, out);
      break;
    case kGeLineSeg3d:
      lineEdgeParamPoints(from, to, curve, out);
      break;
    case kGeNurbCurve3d:
      if (from <= to) {
        splineEdgeParamPoints(from, to, curve, out);
      } else {
        // A knot range of no length: sampled the other way and turned round.
        splineEdgeParamPoints(to, from, curve, out);
        if (out)
          std::reverse(out->writableData() + first, out->writableEnd());
      }
      break;
    default:
      return;
    }
    if (!out || out->length() == first)
      return;
    QvGePoint2d* points = out->writableData();
    if (isValid(lastEnd))
      points[out->length() - 1] = lastEnd;
    if (isValid(firstEnd))
      points[first] = firstEnd;
  }
  if (reverseOut && out && out->length() > first)
    std::reverse(out->writableData() + first, out->writableEnd());
}

void wrSurface::arcEdgeParamPoints(double from, double to, const QvGeCurve3d& curve, QvGePoint2dArray* out)
{
  SharedEdgeEntry& entry = sampleEntry();
  if (entry.points.isEmpty())
    sampleAtLeastSix(curve, from, to, sampleTolerance, entry);
  if (out)
    mapSamples(geSurface(), entry, *out, false);
}

void wrSurface::lineEdgeParamPoints(double from, double to, const QvGeCurve3d& curve, QvGePoint2dArray* out)
{
  SharedEdgeEntry& entry = sampleEntry();
  if (entry.points.isEmpty()) {
    entry.points.append(curve.evaluate(from));
    entry.params.append(from);
    entry.points.append(curve.evaluate(to));
    entry.params.append(to);
  }
  if (out)
    mapSamples(geSurface(), entry, *out, true);
}

void wrSurface::splineEdgeParamPoints(double from, double to, const QvGeCurve3d& curve, QvGePoint2dArray* out)
{
  SharedEdgeEntry& entry = sampleEntry();
  if (entry.points.isEmpty())
    curve.samplePointsBetween(from, to, 0.0, entry.points, &entry.params);
  if (out)
    mapSamples(geSurface(), entry, *out, false);
}
