#include "graphics/gi/QvGiLinetypeApplier.h"

#include "geometry/QvGeCurve3d.h"
#include "geometry/QvGeTolerance.h"
#include "graphics/gi/QvGiLinetypeCurves.h"
#include "runtime/QvError.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_MEMBERS(QvGiLinetypeApplier, QvRxObject, u"QvGiLinetypeApplier")

namespace {

bool zeroLength(double length)
{
  return !(length > kLinetypePointTolerance || length < -kLinetypePointTolerance);
}

// Whether an element before the last is a dash: one of length zero or more that is
// not a shape or text of no length.
bool hasDash(const QvArray<LinetypeDashRecord>& dashes)
{
  const std::uint32_t count = dashes.length();
  for (std::uint32_t i = 0; i + 1 < count; ++i) {
    const LinetypeDashRecord& element = dashes[i];
    const bool zeroShape = (element.flags & (kGiDashShape | kGiDashText)) != 0 && zeroLength(element.length);
    if (element.length >= 0.0 && !zeroShape)
      return true;
  }
  return false;
}

// A shape or text whose offsets, scale or rotation are not finite has no place to be
// drawn: it is left out, its element's dash still walked.
bool placeable(const LinetypeDashRecord& element)
{
  return std::isfinite(element.xOffset) && std::isfinite(element.yOffset) && std::isfinite(element.shapeScale) &&
         std::isfinite(element.rotation);
}

} // namespace

void QvGiLinetypeApplier::setLinetype(const LinetypeData& data, double scale)
{
  m_flags = data.flags;
  m_patternLength = data.patternLength;
  m_scale = scale;
  // The dashes are set for every primitive: while they are the very array of last time
  // (arrays copy on write, and the source held here keeps it from changing), what was
  // made of them stands.
  const bool sameDashes = m_dashesMade && data.dashes.begin() == m_sourceDashes.begin() &&
                          data.dashes.length() == m_sourceDashes.length();
  if (!sameDashes) {
    m_sourceDashes = data.dashes;
    m_dashes = data.dashes;
    m_dashesMade = true;
    m_leadingDashAdded = !hasDash(m_dashes);
    // A pattern of gaps only starts with a dash of no length.
    if (m_leadingDashAdded)
      m_dashes.insertAt(0, LinetypeDashRecord());
  }
  if (m_leadingDashAdded)
    m_flags &= ~kLinetypePatternLengthValid;
}

bool QvGiLinetypeApplier::apply(const QvGeCurve3d& curve, SegTaker& taker, std::int32_t closure)
{
  curve.getParamRange(m_interval);
  if (!m_interval.isBounded())
    throw QvError(eDegenerateGeometry);
  m_curve = &curve;
  m_taker = &taker;
  if (closure == kAskCurve)
    m_closed = curve.isClosedCurve(geGlobalTolerance);
  else if (closure == kClosed)
    m_closed = true;
  else if (closure == kOpen)
    m_closed = false;

  if (fitPattern()) {
    m_elementBudget -= double(m_patternCount) * double(m_dashes.length());
    walkPattern();
    return true;
  }
  // Unscaled, so that a pattern at a scale of no size still draws its curve solid.
  const bool anyDash = std::any_of(m_dashes.begin(), m_dashes.end(), [](const LinetypeDashRecord& element) {
    return element.length > kLinetypePointTolerance || !std::isfinite(element.length);
  });
  if (!anyDash)
    return false;
  if (m_interval.upper - m_interval.lower > kLinetypePointTolerance)
    taker.takeSegment(m_interval.lower, m_interval.upper);
  else
    taker.takePoint(m_interval.lower);
  return true;
}

// Every length is checked finite and positive before it divides or becomes a count,
// so a hostile pattern (zero, negative, huge or not-a-number lengths) falls back to
// one dash instead of looping or overflowing.
bool QvGiLinetypeApplier::fitPattern()
{
  const double t0 = m_interval.lower;
  const double t1 = m_interval.upper;
  if (!(t0 <= t1 - kLinetypePointTolerance))
    return false;
  const double curveLength = m_curve->lengthBetween(t0, t1, geGlobalTolerance);
  double sum = 0.0;
  for (const LinetypeDashRecord& element : m_dashes)
    sum += std::fabs(element.length);
  const double pattern = sum * m_scale;
  m_effectiveScale = m_scale;
  m_patternCount = 0;
  if (!std::isfinite(curveLength) || !std::isfinite(pattern) || !(pattern > kLinetypePointTolerance) || pattern > curveLength)
    return false;
  const double elements = double(std::max<std::uint32_t>(m_dashes.length(), 1));
  const double elementLimit = std::min(kMaxElements, m_elementBudget);
  const double ratio = curveLength / pattern;
  if (m_closed) {
    const double n = std::floor(ratio + 0.5);
    if (n > kMaxPatterns || n * elements > elementLimit)
      return false;
    m_startOffset = 0.0;
    m_effectiveScale = curveLength / (n * pattern) * m_scale;
    m_patternCount = std::int32_t(n);
    return true;
  }
  const double n = std::floor(ratio + 1e-10);
  if (n > kMaxPatterns || n * elements > elementLimit)
    return false;
  const double first = m_dashes[0].length * m_effectiveScale;
  if (first != 0.0) {
    m_startOffset = (curveLength - (n * pattern - first)) * 0.5;
  } else {
    const double second = m_dashes.length() > 1 ? std::fabs(m_dashes[1].length) * m_effectiveScale : 0.0;
    m_startOffset = -(curveLength - (n * pattern - 2.0 * second)) * 0.5;
  }
  m_patternCount = std::int32_t(n);
  return true;
}

double QvGiLinetypeApplier::advance(double t, double distance) const
{
  const double chord = m_deviation > 0.0 ? m_deviation : geGlobalTolerance.equalPoint;
  return m_curve->paramAtDistance(t, distance, true, QvGeTolerance(geGlobalTolerance.equalVector, chord));
}

// A gap may carry t past the end, where the clamped dash after it is empty.
void QvGiLinetypeApplier::reportDash(double t0, double t1) const
{
  if (t0 <= t1)
    m_taker->takeSegment(t0, t1);
}

void QvGiLinetypeApplier::walkPattern()
{
  double t = m_interval.lower;
  const double tEnd = m_interval.upper;
  const std::uint32_t count = m_dashes.length();
  std::uint32_t walked = 0;
  // A snapshot: the taker may not disturb the elements while they are walked.
  const QvArray<LinetypeDashRecord> dashes = m_dashes;
  for (std::int32_t r = 0; r < m_patternCount; ++r) {
    for (std::uint32_t i = 0; i < count; ++i, ++walked) {
      if (walked % 10 == 0 && m_taker->abortRequested())
        return;
      LinetypeDashRecord element = dashes[i];
      double tn = t;
      if (r == 0 && i == 0 && m_startOffset > 0.0) {
        tn = std::min(advance(t, m_startOffset), tEnd);
        reportDash(t, tn);
      } else if (r == m_patternCount - 1 && i == count - 1 && m_startOffset < 0.0) {
        break;
      } else if (r == 0 && i == 1 && m_startOffset < 0.0) {
        tn = advance(t, -m_startOffset);
      } else {
        const double d = element.length * m_effectiveScale;
        if (d > 0.0) {
          tn = std::min(advance(t, d), tEnd);
          reportDash(t, tn);
        } else if (d < 0.0) {
          tn = advance(t, -d);
        } else {
          m_taker->takePoint(t);
        }
      }
      if (element.carriesShapeOrText()) {
        element.xOffset *= m_effectiveScale;
        element.yOffset *= m_effectiveScale;
        element.shapeScale *= m_effectiveScale;
        if (!(tn > tEnd) && placeable(element))
          m_taker->takeShapeOrText(tn, element);
      }
      t = tn;
    }
  }
  if (m_startOffset > 0.0) {
    reportDash(t, std::min(advance(t, m_startOffset), tEnd));
  } else if (m_startOffset < 0.0) {
    m_taker->takePoint(std::min(advance(t, -m_startOffset), tEnd));
  }
}
