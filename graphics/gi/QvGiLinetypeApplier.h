#pragma once
#include "geometry/QvGeParamRange.h"
#include "graphics/gi/QvGiLinetypeData.h"
#include "runtime/QvRxClass.h"

#include <cstdint>

class QvGeCurve3d;

// Lays a linetype pattern along one curve and reports what is to be drawn, in curve
// order, as curve parameters. Whole patterns are fitted to the curve: a closed curve
// takes a whole number of slightly stretched or compressed patterns, an open one
// shares the rest equally between its two ends.
class QvGiLinetypeApplier : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGiLinetypeApplier);

  // What the walker reports to.
  class SegTaker
  {
  public:
    virtual ~SegTaker() = default;
    virtual void takePoint(double t) = 0;
    // t0 <= t1.
    virtual void takeSegment(double t0, double t1) = 0;
    // The element's offsets and shape scale arrive multiplied by the effective scale.
    virtual void takeShapeOrText(double t, const LinetypeDashRecord& element) = 0;
    // True stops the walk at once.
    virtual bool abortRequested() = 0;
  };

  // How apply treats the curve.
  enum Closure : std::int32_t
  {
    kAskCurve = 0,
    kClosed = 1,
    kOpen = 2,
  };

  // More whole patterns than this on one curve, or more elements of all its patterns
  // than kMaxElements, and the curve is drawn as one dash: the work per curve stays
  // bounded whatever the pattern.
  static constexpr double kMaxPatterns = 50000.0;
  static constexpr double kMaxElements = 200000.0;
  // The elements all curves together may take until the budget is set again (an
  // entity's curves share one): a curve whose fitted pattern needs more than is left
  // is drawn as one dash, so the work per entity stays bounded however many curves it
  // has.
  static constexpr double kMaxEntityElements = 1000000.0;
  void setElementBudget(double elements) { m_elementBudget = elements; }
  double elementBudget() const { return m_elementBudget; }

  void setDeviation(double deviation) { m_deviation = deviation; }
  double deviation() const { return m_deviation; }
  // A pattern whose elements before the last are only gaps and zero-length shapes
  // gets a dot in front, so that it starts with something drawn.
  void setLinetype(const LinetypeData& data, double scale);
  const QvArray<LinetypeDashRecord>& dashes() const { return m_dashes; }

  // False, having reported nothing, when the pattern cannot be fitted and has nothing
  // longer than a dot: the caller draws dots instead. A curve not bounded on both
  // sides throws eDegenerateGeometry. The curve and taker are used only during the
  // call.
  bool apply(const QvGeCurve3d& curve, SegTaker& taker, std::int32_t closure);

  // The values of the last fitted curve.
  double effectiveScale() const { return m_effectiveScale; }
  std::int32_t patternCount() const { return m_patternCount; }
  double startOffset() const { return m_startOffset; }

private:
  bool fitPattern();
  void walkPattern();
  double advance(double t, double distance) const;
  void reportDash(double t0, double t1) const;

  std::int32_t m_flags = 0;
  double m_patternLength = 0.0;
  QvArray<LinetypeDashRecord> m_dashes;
  // The array the dashes were made from, and whether a leading dash was added to it.
  QvArray<LinetypeDashRecord> m_sourceDashes;
  bool m_dashesMade = false;
  bool m_leadingDashAdded = false;
  double m_scale = 0.0;
  double m_deviation = 0.0;
  bool m_closed = false;
  const QvGeCurve3d* m_curve = nullptr;
  QvGeParamRange m_interval;
  double m_effectiveScale = 0.0;
  std::int32_t m_patternCount = 0;
  double m_startOffset = 0.0;
  SegTaker* m_taker = nullptr;
  double m_elementBudget = kMaxEntityElements;
};
