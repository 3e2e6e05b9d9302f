#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeEllipArc3d.h"
#include "geometry/QvGeLineSeg3d.h"
#include "geometry/QvGePolyline3d.h"
#include "graphics/gi/QvGiLinetypeCurves.h"
#include "graphics/gi/QvGiLinetyper.h"
#include "graphics/gi/QvGiPolyline.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The width of a straight segment, running linearly from its start to its end
// width over the segment's parameter 0 to 1.
class LineSegWidthEvaluator : public LinetypeWidthEvaluator
{
public:
  LineSegWidthEvaluator(double startWidth, double endWidth, const QvGeVector3d& halfPerpendicular)
      : m_startWidth(startWidth)
      , m_endWidth(endWidth)
      , m_halfPerpendicular(halfPerpendicular)
  {
  }
  QvGeVector3d offsetAt(double t, const QvGePoint3d&) const override
  {
    return m_halfPerpendicular * ((1.0 - t) * m_startWidth + t * m_endWidth);
  }

private:
  double m_startWidth;
  double m_endWidth;
  QvGeVector3d m_halfPerpendicular;
};

// The width of an arc sampled into a polyline, across the radius of the arc before
// its transform.
class CircArcWidthEvaluator : public LinetypeWidthEvaluator
{
public:
  CircArcWidthEvaluator(double startWidth, double endWidth, const QvGeCircArc3d& arc, const QvGeMatrix4x4* transform,
                        double upperBound)
      : m_startWidth(std::min(startWidth, 2.0 * arc.radius()))
      , m_endWidth(std::min(endWidth, 2.0 * arc.radius()))
      , m_arc(arc)
      , m_transform(transform)
      , m_upperBound(upperBound)
      , m_inverse(transform ? transform->inverseCopy() : QvGeMatrix4x4())
  {
  }
  QvGeVector3d offsetAt(double t, const QvGePoint3d& point) const override
  {
    const QvGePoint3d q = m_transform ? multiplyMatrixPoint(m_inverse, point) : point;
    QvGeVector3d radial = (q - m_arc.center()) / m_arc.radius() * 0.5;
    if (m_transform)
      radial = multiplyMatrixVector(*m_transform, radial);
    const double f = m_upperBound > 0.0 ? t / m_upperBound : 0.0;
    return radial * ((1.0 - f) * m_startWidth + f * m_endWidth);
  }

private:
  double m_startWidth;
  double m_endWidth;
  QvGeCircArc3d m_arc;
  const QvGeMatrix4x4* m_transform;
  double m_upperBound;
  QvGeMatrix4x4 m_inverse;
};

// One width along any curve already in output coordinates, across its direction in
// the plane of the normal.
class CurveWidthEvaluator : public LinetypeWidthEvaluator
{
public:
  CurveWidthEvaluator(double width, const QvGeCurve3d& curve, const QvGeVector3d& normal)
      : m_width(width)
      , m_curve(curve)
      , m_normal(normal)
  {
  }
  QvGeVector3d offsetAt(double t, const QvGePoint3d&) const override
  {
    m_curve.evaluateWithDerivatives(t, 1, m_derivatives);
    if (m_derivatives.isEmpty() || m_derivatives[0].isZeroLength())
      return QvGeVector3d();
    return m_derivatives[0].unitCopy().cross(m_normal) * (m_width * 0.5);
  }

private:
  double m_width;
  const QvGeCurve3d& m_curve;
  QvGeVector3d m_normal;
  mutable QvGeVector3dArray m_derivatives;
};

} // namespace

struct QvGiLinetyper::LwSetup
{
  const QvGeMatrix4x4* transform = nullptr;
  bool conformal = true;
  std::uint32_t first = 0;
  std::uint32_t end = 0;
  bool wholeClosed = false;
  double constantWidth = 0.0;
  bool hasWidth = false;
  bool plain = true;
  QvGeVector3d planeNormal;

  // The segments in dashing order: a whole closed polyline starts at its second
  // vertex, so that the pattern does not start at the seam.
  std::vector<std::uint32_t> order() const
  {
    std::vector<std::uint32_t> indices;
    indices.reserve(end - first);
    for (std::uint32_t i = first; i < end; ++i)
      indices.push_back(i);
    if (wholeClosed && indices.size() > 1)
      std::rotate(indices.begin(), indices.begin() + 1, indices.end());
    return indices;
  }
};

void QvGiLinetyper::emitLwPolyline(const QvGiPolyline& polyline, const QvGeMatrix4x4* transform,
                                   std::uint32_t firstSegment, std::uint32_t endSegment)
{
  const std::uint32_t segments = polyline.vertexCount() == 0 ? 0 : polyline.segmentCount();
  if (bypassed() || segments == 0) {
    destination().emitLwPolyline(polyline, transform, firstSegment, endSegment);
    return;
  }
  LwSetup lw;
  if (transform && !transform->equalWithin(QvGeMatrix4x4::identityMatrix)) {
    lw.transform = transform;
    lw.conformal = transform->isConformal();
  }
  lw.end = endSegment == 0 ? segments : std::min(endSegment, segments);
  lw.first = firstSegment;
  if (lw.first >= lw.end)
    return;
  lw.wholeClosed = polyline.closedCurve() && lw.first == 0 && lw.end == polyline.vertexCount();
  const double width = polyline.uniformWidth();
  lw.constantWidth = std::fabs(width) > kLinetypePointTolerance ? width : 0.0;
  // A constant width shows in every vertex's widths; only widths of their own count here.
  lw.hasWidth = lw.constantWidth == 0.0 && polyline.anyWidths();
  lw.planeNormal = polyline.planeNormal().unitCopy();
  m_normal = lw.transform ? multiplyMatrixVector(*lw.transform, lw.planeNormal).unitCopy() : lw.planeNormal;
  m_normalUndefined = false;
  m_startWidth = 0.0;
  m_endWidth = 0.0;
  if (lw.constantWidth != 0.0) {
    lw.plain = false;
    m_startWidth = lw.constantWidth;
    m_endWidth = lw.constantWidth;
  } else {
    lw.plain = !lw.hasWidth;
  }
  const double thickness = polyline.thicknessValue();
  const QvGeVector3d thick = m_normal * thickness;
  setExtrusion(std::fabs(thickness) > kLinetypePointTolerance ? &thick : nullptr);
  m_directionSegment = -1;

  const bool continuousPattern = polyline.linetypeAcrossVertices() && !lw.hasWidth;
  if (continuousPattern && lw.conformal && lw.plain) {
    dashLwContinuous(polyline, lw);
  } else if (continuousPattern) {
    dashLwSampled(polyline, lw);
  } else {
    for (std::uint32_t i = lw.first; i < lw.end; ++i)
      dashLwSegment(polyline, lw, i);
  }
}

// One composite curve of exact lines and arcs, so that the pattern runs on through
// the vertices.
void QvGiLinetyper::dashLwContinuous(const QvGiPolyline& polyline, const LwSetup& lw)
{
  QvGeCompositeCurve3d::CurveList curves;
  for (std::uint32_t i : lw.order()) {
    const QvGiSegmentKind kind = polyline.segmentKindAt(i);
    if (kind == kGiSegmentArc) {
      auto arc = std::make_shared<QvGeCircArc3d>();
      polyline.arcSegment3dAt(i, *arc);
      curves.push_back(std::move(arc));
    } else if (kind == kGiSegmentLine || kind == kGiSegmentCoincident) {
      QvGeLineSeg3d segment;
      polyline.lineSegment3dAt(i, segment);
      const QvGePoint3d ends[] = {segment.startPoint(),
                                  kind == kGiSegmentLine ? segment.endPoint() : segment.startPoint()};
      curves.push_back(std::make_shared<QvGePolyline3d>(2, ends));
    } else {
      continue;
    }
    if (lw.transform)
      curves.back()->applyMatrix(*lw.transform);
  }
  if (curves.empty())
    return;
  dashWithEvaluator(std::make_unique<QvGeCompositeCurve3d>(curves), nullptr, nullptr,
                    QvGiLinetypeApplier::kAskCurve, false);
}

// One polyline through the sampled segments, for a stretching transform or a
// constant width.
void QvGiLinetyper::dashLwSampled(const QvGiPolyline& polyline, const LwSetup& lw)
{
  QvGePoint3dArray points;
  for (std::uint32_t i : lw.order()) {
    const QvGiSegmentKind kind = polyline.segmentKindAt(i);
    if (kind == kGiSegmentLine) {
      QvGeLineSeg3d segment;
      polyline.lineSegment3dAt(i, segment);
      QvGePoint3d start = segment.startPoint();
      QvGePoint3d end = segment.endPoint();
      if (lw.transform) {
        start = multiplyMatrixPoint(*lw.transform, start);
        end = multiplyMatrixPoint(*lw.transform, end);
      }
      points.append(start);
      points.append(end);
    } else if (kind == kGiSegmentArc) {
      QvGeCircArc3d arc;
      polyline.arcSegment3dAt(i, arc);
      QvGeEllipArc3d ellipse(arc);
      if (lw.transform)
        ellipse.applyMatrix(*lw.transform);
      QvGeParamRange range;
      ellipse.getParamRange(range);
      ellipse.samplePointsBetween(range.lower, range.upper, curveDeviation(ellipse.centerPoint()), points, nullptr);
    }
  }
  if (points.isEmpty())
    return;
  auto curve = std::make_unique<QvGePolyline3d>(points);
  std::unique_ptr<LinetypeWidthEvaluator> evaluator;
  if (lw.constantWidth != 0.0)
    evaluator = std::make_unique<CurveWidthEvaluator>(lw.constantWidth, *curve, m_normal);
  dashWithEvaluator(std::move(curve), nullptr, std::move(evaluator), QvGiLinetypeApplier::kAskCurve, false);
}

// One segment with the pattern fitted to it alone.
void QvGiLinetyper::dashLwSegment(const QvGiPolyline& polyline, const LwSetup& lw, std::uint32_t index)
{
  if (lw.hasWidth)
    polyline.vertexWidthsAt(index, m_startWidth, m_endWidth);
  const bool wide = lw.hasWidth || lw.constantWidth != 0.0;
  const QvGiSegmentKind kind = polyline.segmentKindAt(index);
  if (kind == kGiSegmentLine) {
    auto segment = std::make_unique<QvGeLineSeg3d>();
    polyline.lineSegment3dAt(index, *segment);
    std::unique_ptr<LinetypeWidthEvaluator> evaluator;
    if (wide) {
      QvGeVector3d across = lw.planeNormal.cross(segment->endPoint() - segment->startPoint());
      across = across.isZeroLength() ? QvGeVector3d() : across.unitCopy() / 2.0;
      if (lw.transform)
        across = multiplyMatrixVector(*lw.transform, across);
      evaluator = std::make_unique<LineSegWidthEvaluator>(m_startWidth, m_endWidth, across);
    }
    if (lw.transform)
      segment->applyMatrix(*lw.transform);
    dashWithEvaluator(std::move(segment), nullptr, std::move(evaluator), QvGiLinetypeApplier::kOpen, true);
    return;
  }
  if (kind != kGiSegmentArc)
    return;
  auto arc = std::make_unique<QvGeCircArc3d>();
  polyline.arcSegment3dAt(index, *arc);
  if (lw.conformal && lw.plain) {
    if (lw.transform)
      arc->applyMatrix(*lw.transform);
    dashWithEvaluator(std::move(arc), nullptr, nullptr, QvGiLinetypeApplier::kOpen, false);
    return;
  }
  // A wide arc is cut from its chords while its dashes are measured along the line
  // halfway between its centre line and its outer edge.
  const double radius = arc->radius();
  QvGeEllipArc3d ellipse(*arc);
  if (lw.transform)
    ellipse.applyMatrix(*lw.transform);
  auto chords = std::make_unique<QvGePolyline3d>(ellipse, curveDeviation(ellipse.centerPoint()));
  const double h = std::min((m_startWidth + m_endWidth) * 0.25, radius);
  const double factor = radius > 0.0 ? (radius + h) / radius : 1.0;
  const QvGeLengthScaledCurve3d measured(*chords, factor);
  std::unique_ptr<LinetypeWidthEvaluator> evaluator;
  if (wide) {
    QvGeParamRange range;
    chords->getParamRange(range);
    evaluator = std::make_unique<CircArcWidthEvaluator>(m_startWidth, m_endWidth, *arc, lw.transform, range.upper);
  }
  dashWithEvaluator(std::move(chords), &measured, std::move(evaluator), QvGiLinetypeApplier::kOpen, false);
}

void QvGiLinetyper::dashWithEvaluator(std::unique_ptr<QvGeCurve3d> curve, const QvGeCurve3d* measured,
                                      std::unique_ptr<LinetypeWidthEvaluator> evaluator, std::int32_t closure,
                                      bool dotFallback)
{
  m_curve = std::move(curve);
  m_widthEvaluator = evaluator.get();
  m_plainOutput = !evaluator;
  struct Detach
  {
    const LinetypeWidthEvaluator*& evaluator;
    ~Detach() { evaluator = nullptr; }
  } detach{m_widthEvaluator};
  if (dashCurrent(measured ? *measured : *m_curve, closure) || !dotFallback)
    return;
  QvGeParamRange range;
  m_curve->getParamRange(range);
  takePoint(range.lower);
  takePoint(range.upper);
}
