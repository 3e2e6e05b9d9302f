#include "graphics/gi/QvGiLinetyper.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeEllipArc3d.h"
#include "geometry/QvGeLineSeg3d.h"
#include "geometry/QvGeNurbCurve3d.h"
#include "geometry/QvGePlane.h"
#include "geometry/QvGePlaneFit.h"
#include "geometry/QvGePolyline3d.h"
#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiDrawable.h"
#include "graphics/gi/QvGiGeometry.h"
#include "graphics/gi/QvGiLinetypeCurves.h"

#include <algorithm>
#include <cmath>
#include <utility>

QV_DEFINE_MEMBERS(QvGiLinetyper, QvGiConveyorNode, u"QvGiLinetyper")

namespace {

// Chord deviation until the owner sets a deviation object or table.
constexpr double kDefaultDeviation = 0.01;

bool allFinite(std::int32_t count, const QvGePoint3d* points)
{
  for (std::int32_t i = 0; i < count; ++i)
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y) || !std::isfinite(points[i].z))
      return false;
  return true;
}

// Restores a value on leaving the scope, also when a call throws.
template <class T> class ScopedValue
{
public:
  ScopedValue(T& value, T temporary)
      : m_value(value)
      , m_saved(value)
  {
    value = temporary;
  }
  ~ScopedValue() { m_value = m_saved; }
  ScopedValue(const ScopedValue&) = delete;
  ScopedValue& operator=(const ScopedValue&) = delete;

private:
  T& m_value;
  T m_saved;
};

} // namespace

// The linetype record's view of the stage.
class QvGiLinetyper::LinetypeTraitsPort : public QvStaticRxObject<QvGiLinetypeTraits>
{
public:
  explicit LinetypeTraitsPort(QvGiLinetyper& stage)
      : m_stage(stage)
  {
  }
  double patternLength() override
  {
    LinetypeData& data = m_stage.m_linetype;
    if ((data.flags & kLinetypePatternLengthValid) == 0) {
      double sum = 0.0;
      for (std::uint32_t i = data.dashes.length(); i-- > 0;)
        sum += std::fabs(data.dashes[i].length);
      data.patternLength = sum;
      data.flags |= kLinetypePatternLengthValid;
    }
    return data.patternLength;
  }
  QvArray<LinetypeDashRecord> dashes() const override { return m_stage.m_linetype.dashes; }
  void setDashes(const QvArray<LinetypeDashRecord>& dashes) override
  {
    m_stage.m_linetype.dashes = dashes;
    m_stage.m_cachedLinetypeId = QvDbObjectId();
    m_stage.m_linetype.flags &= ~kLinetypePatternLengthValid;
  }
  void setScale(double scale) override { m_stage.m_linetypeScale = scale; }
  void setPatternLength(double length) override
  {
    LinetypeData& data = m_stage.m_linetype;
    data.patternLength = length;
    if (std::fabs(length) > kLinetypePointTolerance)
      data.flags |= kLinetypePatternLengthValid;
    else
      data.flags &= ~kLinetypePatternLengthValid;
  }

private:
  QvGiLinetyper& m_stage;
};

// The text style record's view of the stage.
class QvGiLinetyper::TextStyleTraitsPort : public QvStaticRxObject<QvGiTextStyleTraits>
{
public:
  explicit TextStyleTraitsPort(QvGiLinetyper& stage)
      : m_stage(stage)
  {
  }
  void textStyle(QvGiTextStyle& style) const override { style = m_stage.m_textStyle; }
  void setTextStyle(const QvGiTextStyle& style) override { m_stage.m_textStyle = style; }

private:
  QvGiLinetyper& m_stage;
};

// Samples curves by the deviation and hands the chords back to the stage's polyline
// operation, which dashes them.
class QvGiLinetyper::Tessellator : public QvGiGeometrySimplifier
{
public:
  explicit Tessellator(QvGiLinetyper& stage)
      : m_stage(stage)
  {
  }
  void emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                    const QvGeVector3d* extrusion, std::int32_t marker) override
  {
    m_stage.emitPolyline(count, points, normal, extrusion, marker);
  }

private:
  QvGiLinetyper& m_stage;
};

QvGiLinetyper::QvGiLinetyper()
    : m_tessellator(std::make_unique<Tessellator>(*this))
    , m_linetypeTraits(std::make_unique<LinetypeTraitsPort>(*this))
    , m_textStyleTraits(std::make_unique<TextStyleTraitsPort>(*this))
{
  m_tessellator->setDeviationTable(
      QvArray<double>{kDefaultDeviation, kDefaultDeviation, kDefaultDeviation, kDefaultDeviation, kDefaultDeviation});
  updateSources();
}

QvGiLinetyper::~QvGiLinetyper() = default;

void QvGiLinetyper::setConveyorContext(QvGiConveyorContext* context)
{
  m_context = context;
  m_tessellator->attachContext(context);
}

void QvGiLinetyper::setDeviation(const QvGiDeviation* deviation)
{
  m_tessellator->setDeviation(deviation);
}

void QvGiLinetyper::setDeviationTable(const QvArray<double>& deviations)
{
  m_tessellator->setDeviationTable(deviations);
}

QvGiLinetypeTraits& QvGiLinetyper::linetypeTraits()
{
  return *m_linetypeTraits;
}

void QvGiLinetyper::forgetLinetypes()
{
  m_linetype = LinetypeData();
  m_cachedLinetypeId = QvDbObjectId();
  m_linetypeFlags = kLinetypeFlagContinuous | kLinetypeFlagDrawContinuous;
  m_keptLinetypes = {};
  updateSources();
}

std::uint32_t QvGiLinetyper::setLinetype(const QvDbObjectId& linetypeId, double scale, double minimumPatternLength)
{
  const bool wasTransparent = isTransparent();
  m_linetypeScale = scale;
  if (linetypeId != m_cachedLinetypeId) {
    // Entities set their own linetype and then the one it stands for, in turn, and those
    // of a block reference's entities between the reference's: a few loaded before are
    // kept. The current one goes first among them; the one asked for, when kept, comes
    // out of them, else the oldest makes room.
    auto kept = std::find_if(m_keptLinetypes.begin(), m_keptLinetypes.end(),
                             [&](const KeptLinetype& k) { return !linetypeId.isNullId() && k.id == linetypeId; });
    const bool found = kept != m_keptLinetypes.end();
    if (!found)
      kept = std::prev(m_keptLinetypes.end());
    std::rotate(m_keptLinetypes.begin(), kept, std::next(kept));
    KeptLinetype& latest = m_keptLinetypes.front();
    m_linetype.swap(latest.data);
    std::swap(m_linetypeFlags, latest.flags);
    std::swap(m_cachedLinetypeId, latest.id);
    if (!found) {
      // The record reads over what was loaded last.
      m_linetype = latest.data;
      QvGiContext* draw = m_context ? m_context->drawContext() : nullptr;
      QvSmartPtr<QvGiDrawable> record = draw ? draw->openDrawable(linetypeId) : QvSmartPtr<QvGiDrawable>();
      if (record) {
        m_linetypeFlags = record->setDrawableAttributes(m_linetypeTraits.get());
        if ((m_linetypeFlags & (kLinetypeFlagByBlock | kLinetypeFlagByLayer | kLinetypeFlagContinuous)) == 0 &&
            m_linetype.dashes.isEmpty())
          m_linetypeFlags |= kLinetypeFlagContinuous;
      } else {
        m_linetypeFlags = kLinetypeFlagContinuous;
        m_linetype = LinetypeData();
      }
      m_cachedLinetypeId = linetypeId;
    }
  }
  if (m_linetypeFlags & kLinetypeFlagContinuous) {
    m_linetypeFlags |= kLinetypeFlagDrawContinuous;
  } else if (m_linetypeTraits->patternLength() * scale >= minimumPatternLength) {
    m_linetypeFlags &= ~std::uint32_t(kLinetypeFlagDrawContinuous);
  } else {
    // Also a scale or length that is not a number: nothing fine enough to dash.
    m_linetypeFlags |= kLinetypeFlagDrawContinuous;
  }
  m_applier.setLinetype(m_linetype, scale);
  // Called for every entity: the sources are re-pointed only when the stage leaves or
  // joins the flow.
  if (isTransparent() != wasTransparent)
    updateSources();
  return m_linetypeFlags;
}

void QvGiLinetyper::disable()
{
  ++m_disableCount;
  updateSources();
}

void QvGiLinetyper::enable()
{
  if (m_disableCount > 0)
    --m_disableCount;
  updateSources();
}

bool QvGiLinetyper::isTransparent() const
{
  return m_disableCount != 0 || bypassed();
}

void QvGiLinetyper::setExtrusion(const QvGeVector3d* extrusion)
{
  m_hasExtrusion = extrusion != nullptr;
  if (extrusion)
    m_extrusion = *extrusion;
}

bool QvGiLinetyper::dash(std::unique_ptr<QvGeCurve3d> curve, std::int32_t closure)
{
  m_curve = std::move(curve);
  m_plainOutput = true;
  m_widthEvaluator = nullptr;
  return dashCurrent(*m_curve, closure);
}

bool QvGiLinetyper::dashCurrent(const QvGeCurve3d& measured, std::int32_t closure)
{
  return m_applier.apply(measured, *this, closure);
}

// The normal given, or that of the points' plane when they span one.
void QvGiLinetyper::beginPointList(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                                   const QvGeVector3d* extrusion)
{
  if (normal) {
    m_normal = *normal;
    m_normalUndefined = false;
  } else {
    m_normalUndefined = normalOfPoints(points, count, &m_normal) != kGeStatusOk;
  }
  setExtrusion(extrusion);
  m_directionSegment = -1;
}

void QvGiLinetyper::emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                                 const QvGeVector3d* extrusion, std::int32_t baseMarker)
{
  // Points that are not finite are for the next stages to drop.
  if (bypassed() || count < 2 || !points || !allFinite(count, points)) {
    destination().emitPolyline(count, points, normal, extrusion, baseMarker);
    return;
  }
  beginPointList(count, points, normal, extrusion);
  m_points.reserve(std::uint32_t(count));
  const std::int32_t closure = m_closure;
  if (dash(std::make_unique<QvGePolyline3d>(count, points), closure))
    return;
  // A pattern of dots alone that does not fit: dots at the vertices or the ends.
  QvGeParamRange range;
  m_curve->getParamRange(range);
  if (closure == QvGiLinetypeApplier::kOpen) {
    QvGePoint3dArray samples;
    QvGeDoubleArray params;
    m_curve->samplePointsBetween(range.lower, range.upper, 0.0, samples, &params);
    for (double t : params)
      takePoint(t);
  } else {
    takePoint(range.lower);
    takePoint(range.upper);
  }
}

// An unfilled polygon is dashed as a closed outline, its closing edge included, so
// that the pattern fits whole repetitions around it.
void QvGiLinetyper::emitPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                                const QvGeVector3d* extrusion)
{
  if (bypassed() || count < 2 || !points || !allFinite(count, points) || m_tessellator->fillRequired()) {
    destination().emitPolygon(count, points, normal, extrusion);
    return;
  }
  beginPointList(count, points, normal, extrusion);
  QvGePoint3dArray ring;
  ring.reserve(std::uint32_t(count) + 1);
  for (std::int32_t i = 0; i < count; ++i)
    ring.append(points[i]);
  ring.append(points[0]);
  dash(std::make_unique<QvGePolyline3d>(ring), QvGiLinetypeApplier::kClosed);
}

void QvGiLinetyper::dashAnalyticArc(const QvGeCircArc3d& arc, const QvGeVector3d* extrusion)
{
  m_normal = arc.normal();
  m_normalUndefined = false;
  setExtrusion(extrusion);
  m_applier.setDeviation(m_tessellator->deviationFor(QvGiGeometrySimplifier::kDeviationCircle, arc.center()));
  dash(std::make_unique<QvGeCircArc3d>(arc), QvGiLinetypeApplier::kAskCurve);
}

void QvGiLinetyper::emitCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                               const QvGeVector3d* extrusion)
{
  if (bypassed()) {
    destination().emitCircle(centre, radius, normal, extrusion);
  } else if (!m_analyticCircArcs) {
    ScopedValue<std::int32_t> closed(m_closure, QvGiLinetypeApplier::kClosed);
    m_tessellator->emitCircle(centre, radius, normal, extrusion);
  } else {
    QvGeCircArc3d circle;
    circle.assignCircle(centre, normal, radius);
    dashAnalyticArc(circle, extrusion);
  }
}

void QvGiLinetyper::emitCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& third,
                                      const QvGeVector3d* extrusion)
{
  if (bypassed()) {
    destination().emitCircle3Points(first, second, third, extrusion);
    return;
  }
  QvGeCircArc3d arc;
  QvGeStatus status = kGeStatusOk;
  arc.assignThroughPoints(first, second, third, status);
  if (status != kGeStatusOk) {
    const QvGePoint3d around[] = {first, second, third, first};
    ScopedValue<std::int32_t> closed(m_closure, QvGiLinetypeApplier::kClosed);
    emitPolyline(4, around, nullptr, nullptr, -1);
  } else if (!m_analyticCircArcs) {
    ScopedValue<std::int32_t> closed(m_closure, QvGiLinetypeApplier::kClosed);
    m_tessellator->emitCircle(arc.center(), arc.radius(), arc.normal(), extrusion);
  } else {
    QvGeCircArc3d circle;
    circle.assignCircle(arc.center(), arc.normal(), arc.radius());
    dashAnalyticArc(circle, extrusion);
  }
}

void QvGiLinetyper::emitArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                            const QvGeVector3d& startVector, double sweepAngle, std::int32_t arcKind,
                            const QvGeVector3d* extrusion)
{
  if (bypassed()) {
    destination().emitArc(centre, radius, normal, startVector, sweepAngle, arcKind, extrusion);
  } else if (!m_analyticCircArcs) {
    m_tessellator->emitArc(centre, radius, normal, startVector, sweepAngle, arcKind, extrusion);
  } else {
    QvGeCircArc3d arc;
    arc.assignArc(centre, normal, startVector.unitCopy(), radius, 0.0, sweepAngle);
    dashAnalyticArc(arc, extrusion);
  }
}

void QvGiLinetyper::emitArc3Points(const QvGePoint3d& start, const QvGePoint3d& onArc, const QvGePoint3d& end,
                                   std::int32_t arcKind, const QvGeVector3d* extrusion)
{
  if (bypassed()) {
    destination().emitArc3Points(start, onArc, end, arcKind, extrusion);
  } else if (!m_analyticCircArcs) {
    m_tessellator->emitArc3Points(start, onArc, end, arcKind, extrusion);
  } else {
    QvGeCircArc3d arc;
    QvGeStatus status = kGeStatusOk;
    arc.assignThroughPoints(start, onArc, end, status);
    if (status != kGeStatusOk)
      emitPolyline(1, &start, nullptr, nullptr, -1);
    else
      dashAnalyticArc(arc, extrusion);
  }
}

void QvGiLinetyper::emitEllipticArc(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints, std::int32_t arcKind,
                                    const QvGeVector3d* extrusion)
{
  if (bypassed()) {
    destination().emitEllipticArc(arc, endPoints, arcKind, extrusion);
    return;
  }
  if (!m_analyticCurves) {
    m_tessellator->emitEllipticArc(arc, endPoints, arcKind, extrusion);
    return;
  }
  setExtrusion(extrusion);
  m_normal = arc.normalVector();
  m_normalUndefined = false;
  auto source = std::make_unique<QvGeEllipArc3d>(arc);
  const double deviation = m_tessellator->deviationFor(QvGiGeometrySimplifier::kDeviationCurve, arc.centerPoint());
  auto cache = std::make_unique<QvGeCachingCurve3d>(*source, deviation);
  m_curve.reset();
  m_cachedSource = std::move(source);
  dash(std::move(cache), QvGiLinetypeApplier::kAskCurve);
}

void QvGiLinetyper::emitNurbs(const QvGeNurbCurve3d& curve)
{
  if (bypassed()) {
    destination().emitNurbs(curve);
    return;
  }
  if (!m_analyticCurves) {
    m_tessellator->emitNurbs(curve);
    return;
  }
  setExtrusion(nullptr);
  auto source = std::make_unique<QvGeNurbCurve3d>(curve);
  QvGePoint3d sample;
  source->getStartPoint(sample);
  const double deviation = m_tessellator->deviationFor(QvGiGeometrySimplifier::kDeviationCurve, sample);
  QvGePlane plane;
  m_normalUndefined = !source->containingPlane(plane);
  if (!m_normalUndefined)
    m_normal = plane.normal();
  auto cache = std::make_unique<QvGeCachingCurve3d>(*source, deviation);
  m_curve.reset();
  m_cachedSource = std::move(source);
  dash(std::move(cache), QvGiLinetypeApplier::kAskCurve);
}

double QvGiLinetyper::curveDeviation(const QvGePoint3d& point) const
{
  return m_tessellator->deviationFor(QvGiGeometrySimplifier::kDeviationCurve, point);
}

bool QvGiLinetyper::abortRequested()
{
  return m_context && m_context->abortRequested();
}

void QvGiLinetyper::takePoint(double t)
{
  const QvGePoint3d p = m_curve->evaluate(t);
  if (m_plainOutput || !m_widthEvaluator) {
    destination().emitPolyline(1, &p, normalOrNull(), extrusion(), -1);
    return;
  }
  m_points.clear();
  m_points.append(p);
  m_params.clear();
  m_params.append(t);
  buildWideOutline(m_points, m_params);
  destination().emitPolyline(2, m_points.begin(), normalOrNull(), extrusion(), -1);
}

void QvGiLinetyper::takeSegment(double t0, double t1)
{
  outputCurveStretch(t0, t1, *m_curve);
}

void QvGiLinetyper::outputCurveStretch(double t0, double t1, const QvGeCurve3d& curve)
{
  QvGiConveyorGeometry& out = destination();
  const bool wide = !m_plainOutput && m_widthEvaluator;
  switch (curve.kind()) {
  case kGeCircArc3d: {
    const auto& arc = static_cast<const QvGeCircArc3d&>(curve);
    const double sweep = t1 - t0;
    if (std::fabs(sweep - kGeTwoPi) <= kLinetypePointTolerance)
      out.emitCircle(arc.center(), arc.radius(), arc.normal(), extrusion());
    else
      out.emitArc(arc.center(), arc.radius(), arc.normal(), arc.evaluate(t0) - arc.center(), sweep, kGiArcSimple,
                  extrusion());
    break;
  }
  case kGeEllipArc3d: {
    QvGeEllipArc3d stretch(static_cast<const QvGeEllipArc3d&>(curve));
    stretch.setParamRange(QvGeParamRange(t0, t1));
    out.emitEllipticArc(stretch, nullptr, kGiArcSimple, extrusion());
    break;
  }
  case kGeNurbCurve3d: {
    QvGeNurbCurve3d stretch(static_cast<const QvGeNurbCurve3d&>(curve));
    stretch.setParamRange(QvGeParamRange(t0, t1));
    out.emitNurbs(stretch);
    break;
  }
  case kGeLineSeg3d:
    m_points.clear();
    m_points.append(curve.evaluate(t0));
    m_points.append(curve.evaluate(t1));
    if (!wide) {
      out.emitPolyline(2, m_points.begin(), normalOrNull(), extrusion(), -1);
    } else {
      m_params.clear();
      m_params.append(t0);
      m_params.append(t1);
      buildWideOutline(m_points, m_params);
      out.emitPolygon(4, m_points.begin(), normalOrNull(), extrusion());
    }
    break;
  case kGePolyline3d: {
    m_points.clear();
    m_params.clear();
    curve.samplePointsBetween(t0, t1, 0.0, m_points, &m_params);
    if (!wide) {
      out.emitPolyline(std::int32_t(m_points.length()), m_points.begin(), normalOrNull(), extrusion(), -1);
      break;
    }
    // Each straight stretch becomes its own outline, its widths taken on its own side
    // of a vertex that occurs twice.
    const QvGePoint3dArray samples = m_points;
    const QvGeDoubleArray params = m_params;
    std::uint32_t first = 0;
    for (std::uint32_t k = 0; k < samples.length(); ++k) {
      const bool last = k + 1 == samples.length();
      if (!last && std::fabs(params[k + 1] - params[k]) > kLinetypePointTolerance)
        continue;
      if (k > first) {
        m_points.clear();
        m_params.clear();
        for (std::uint32_t i = first; i <= k; ++i) {
          m_points.append(samples[i]);
          m_params.append(params[i]);
        }
        m_params.setAt(m_params.length() - 1, m_params.last() - kLinetypePointTolerance);
        buildWideOutline(m_points, m_params);
        out.emitPolygon(std::int32_t(m_points.length()), m_points.begin(), normalOrNull(), extrusion());
      }
      first = k + 1;
    }
    break;
  }
  case kGeCompositeCurve3d: {
    const auto& composite = static_cast<const QvGeCompositeCurve3d&>(curve);
    QvGeCompositeCurve3d::CurveList members;
    composite.getCurveList(members);
    std::uint32_t i = 0;
    std::uint32_t j = 0;
    const double local0 = composite.globalToLocalParam(t0, i);
    const double local1 = composite.globalToLocalParam(t1, j);
    if (i == j) {
      outputCurveStretch(local0, local1, *members[i]);
      break;
    }
    QvGeParamRange range;
    members[i]->getParamRange(range);
    outputCurveStretch(local0, range.upper, *members[i]);
    for (std::uint32_t k = i + 1; k < j; ++k) {
      members[k]->getParamRange(range);
      outputCurveStretch(range.lower, range.upper, *members[k]);
    }
    members[j]->getParamRange(range);
    outputCurveStretch(range.lower, local1, *members[j]);
    break;
  }
  case kGeCachingCurve3d:
    outputCurveStretch(t0, t1, static_cast<const QvGeCachingCurve3d&>(curve).wrapped());
    break;
  default:
    break;
  }
}

void QvGiLinetyper::buildWideOutline(QvGePoint3dArray& points, const QvGeDoubleArray& params) const
{
  const std::uint32_t n = points.length();
  if (params.length() < n)
    throw QvError_InvalidIndex();
  points.setLength(2 * n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const QvGePoint3d p = points[i];
    const QvGeVector3d offset = m_widthEvaluator->offsetAt(params[i], p);
    points.setAt(2 * n - 1 - i, p - offset);
    points.setAt(i, p + offset);
  }
}

// The side of a direction in the plane of the normal; without a normal, any vector
// perpendicular to the direction stands in for it.
QvGeVector3d QvGiLinetyper::sideOf(const QvGeVector3d& direction, QvGeVector3d& normal) const
{
  normal = m_normalUndefined ? direction.cross(direction.orthogonalVector()) : m_normal;
  return normal.cross(direction);
}

void QvGiLinetyper::takeShapeOrText(double t, const LinetypeDashRecord& element)
{
  QvGePoint3d p;
  QvGeVector3d direction;
  QvGeVector3d side;
  QvGeVector3d normal;
  if (m_curve->kind() == kGePolyline3d) {
    const auto& polyline = static_cast<const QvGePolyline3d&>(*m_curve);
    QvGeParamRange range;
    polyline.getParamRange(range);
    int segment = 0;
    p = polyline.pointAtLength(std::clamp(t, range.lower, range.upper), &segment);
    if (segment != m_directionSegment) {
      const QvGeVector3d along = polyline.vertexAt(unsigned(segment) + 1) - polyline.vertexAt(unsigned(segment));
      if (along.isZeroLength())
        return;
      m_direction = along.unitCopy();
      m_side = sideOf(m_direction, m_directionNormal);
      m_directionSegment = segment;
    }
    direction = m_direction;
    side = m_side;
    normal = m_directionNormal;
  } else {
    QvGeVector3dArray derivatives;
    p = m_curve->evaluateWithDerivatives(t, 1, derivatives);
    if (derivatives.isEmpty() || derivatives[0].isZeroLength())
      return;
    direction = derivatives[0].unitCopy();
    side = sideOf(direction, normal);
  }
  const QvGeVector3d offset = direction * element.xOffset + side * element.yOffset;
  if (element.flags & kGiDashAbsoluteRotation)
    direction = QvGeVector3d(1.0, 0.0, 0.0);
  direction.rotateAbout(element.rotation, normal);
  if (!loadDashTextStyle(element.textStyleId))
    return;
  QvGeVector3d u;
  QvGeVector3d v;
  prepareShapeStyle(direction, element.shapeScale, u, v);
  if (element.flags & kGiDashText)
    destination().emitText(p + offset, u, v, element.text.text(), element.text.length(), true, m_outputStyle,
                           extrusion());
  else
    destination().emitShape(p + offset, u, v, element.shapeNumber, m_outputStyle, extrusion());
}

bool QvGiLinetyper::loadDashTextStyle(const QvDbObjectId& styleId)
{
  if (m_styleCached && styleId == m_cachedStyleId)
    return m_styleLoaded;
  QvGiContext* draw = m_context ? m_context->drawContext() : nullptr;
  QvSmartPtr<QvGiDrawable> record = draw ? draw->openDrawable(styleId) : QvSmartPtr<QvGiDrawable>();
  if (record) {
    record->setDrawableAttributes(m_textStyleTraits.get());
    m_styleLoaded = true;
  } else {
    m_textStyle = QvGiTextStyle();
    m_styleLoaded = false;
  }
  m_cachedStyleId = styleId;
  m_styleCached = true;
  return m_styleLoaded;
}

void QvGiLinetyper::prepareShapeStyle(const QvGeVector3d& direction, double scale, QvGeVector3d& u, QvGeVector3d& v)
{
  m_outputStyle = m_textStyle;
  m_outputStyle.putTextSize(1.0);
  m_outputStyle.putXScale(1.0);
  m_outputStyle.putObliqueAngle(0.0);
  double size = scale;
  if (!m_textStyle.isShapeFile())
    size *= m_textStyle.textSize == 0.0 ? 1.0 : m_textStyle.textSize;
  if (size == 0.0)
    size = 1.0;
  const QvGeVector3d along = direction.unitCopy();
  u = along * size;
  QvGeVector3d up = m_normalUndefined ? along.orthogonalVector() : m_normal.cross(along);
  v = up.unitCopy() * size;
  if (m_textStyle.isBackward()) {
    m_outputStyle.putBackward(false);
    u = -u;
  }
  if (m_textStyle.isUpsideDown()) {
    m_outputStyle.putUpsideDown(false);
    v = -v;
  }
}
