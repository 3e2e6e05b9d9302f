#pragma once
#include "geometry/QvGeArrays.h"
#include "geometry/QvGeKnotSequence.h"
#include "geometry/QvGeParamRange.h"
#include "geometry/QvGeTolerance.h"

#include <cstddef>
#include <cstdint>

class QvGePowerPolynomial;

// Flag bits of a NURBS curve.
enum QvGeNurbFlag : std::uint8_t
{
  kNurbStartTangentGiven = 1,
  kNurbEndTangentGiven = 2,
  kNurbPeriodic = 4,
};

// The highest degree a NURBS curve accepts: the per-span work grows with the square
// of the degree, and drawings use far lower degrees.
inline constexpr std::int32_t kGeNurbMaxDegree = 25;

// The data and the dimension-free algorithms of the 2D and 3D NURBS curves: control
// data (degree, knots, control points, weights for a rational curve), fit data, the
// set parameter range and the power-basis cache of one knot span. With n knots,
// degree p and m control points, k0 = k[p] and k1 = k[n−p−1] bound the parameter.
// The curves keep n = m + p + 1, 0 ≤ p ≤ kGeNurbMaxDegree, m > p and one weight per
// control point or none (degree 0 is a step curve, one point per span).
template <class Point, class Vector, class Line, class PointArray>
class QvGeNurbCurveImpl
{
public:
  // One half of a split: knots, control points and weights.
  struct ControlData
  {
    QvGeKnotSequence knots;
    PointArray points;
    QvGeDoubleArray weights;
  };

  QvGeNurbCurveImpl() = default;
  QvGeNurbCurveImpl(const QvGeNurbCurveImpl&) = default;
  QvGeNurbCurveImpl& operator=(const QvGeNurbCurveImpl&) = default;
  virtual ~QvGeNurbCurveImpl() = default;

  // Computes control data from fit data when the curve holds fit data only. Every
  // reader of control data calls it first.
  virtual void ensureControlData() {}

  static void* operator new(std::size_t size);
  static void operator delete(void* block);

  // Reports code 79 through the error hook for every pair of neighbouring knots that
  // decreases or holds a value that is not a finite number; false when any did.
  static bool checkKnots(const QvGeKnotSequence& knots);
  // Reports code 5 and returns false unless the counts describe a curve (see above).
  static bool checkCounts(std::int64_t degree, std::uint64_t knotCount, std::uint64_t pointCount,
                          std::uint64_t weightCount);

  // Checks and takes control data, as the constructors do: fit data, flags and the
  // parameter range stay. Returns false, leaving everything as it was, when the hook
  // returned from a report.
  bool takeControlData(std::int32_t newDegree, const QvGeKnotSequence& newKnots, const PointArray& newPoints,
                       const QvGeDoubleArray& newWeights);
  // As takeControlData, but first drops fit data and sets both tangent flags.
  bool assignControlData(std::int32_t newDegree, const QvGeKnotSequence& newKnots, const PointArray& newPoints,
                         const QvGeDoubleArray& newWeights);
  // Control data computed, fit points emptied, both tangent flags set.
  void dropFitData();
  void emptySpanCache();
  // What every fit-data edit does first: knots, weights, control points and the span
  // cache emptied, the parameter range cleared.
  void clearControlData();

  std::int32_t knotCount() const { return static_cast<std::int32_t>(knots.length()); }
  std::int32_t controlPointCount() const { return static_cast<std::int32_t>(controlPoints.length()); }
  bool isRational() const { return !weights.isEmpty(); }
  // k[p] and k[n−p−1]; QvError_InvalidIndex when the knot does not exist.
  double firstParameter() const;
  double lastParameter() const;
  bool isClampedStart() const;
  bool isClampedEnd() const;
  Point naturalStartPoint();
  Point naturalEndPoint();
  bool isNaturallyClosed(const QvGeTolerance& tol);

  // The de Boor step in a known span, without span search or clamping.
  Point pointInSpan(double u, std::int32_t span) const;
  // u clamped into [k0, k1); k1 itself gives the point at k1 minus the knot tolerance.
  Point pointAtClamped(double u);
  // As pointAtClamped, but a naturally closed curve first moves u by whole periods.
  Point pointAtWrapped(double u);

  void getParamRange(QvGeParamRange& range);
  bool setParamRange(const QvGeParamRange& range);
  double startParameter();
  double endParameter();
  Point startPoint();
  Point endPoint();
  bool isClosedCurve(const QvGeTolerance& tol);
  // The line through the end points when every control point lies on it.
  bool getLine(Line& line, const QvGeTolerance& tol);

  // Reverses the parameter direction and keeps the shape.
  void reverse();
  // The control data before and after u. A parameter at either end gives an empty
  // half and the whole curve; one outside reports code 5 and returns false.
  bool splitControlData(double u, ControlData& first, ControlData& second);

  // The largest side of the axis-aligned box of the control points, 0 without any.
  double controlBoxLargestSide() const;
  // Appends sample points from from to to within the chord tolerance, and their
  // parameters when params is given. A closed curve is sampled across its seam.
  void sampleRange(double from, double to, double chordTolerance, PointArray& points, QvGeDoubleArray* params);
  // The parameter of a point on the curve: closed-form roots per span for degrees
  // below 5, else (or when that fails) a search between samples.
  double paramOfPoint(const Point& point, const QvGeTolerance& tol);
  // One level of the power-basis expansion of the basis functions of a span:
  // target[h] = N(i, level) for i = span − level … span and h = i − span + p.
  void spanBasisPolynomials(QvGePowerPolynomial* target, const QvGePowerPolynomial* source, std::int32_t span,
                            std::int32_t level) const;

  PointArray spanCachePoints;
  QvGeDoubleArray spanCacheWeights;
  std::int32_t spanCacheIndex = -1;
  QvGeDoubleArray weights;
  PointArray fitPoints;
  Vector startTangent;
  Vector endTangent;
  QvGeTolerance fitTolerance{1e-10, 1e-10};
  QvGeKnotSequence knots;
  PointArray controlPoints;
  std::int32_t degree = 0;
  std::uint8_t flags = 0;
  QvGeParamRange paramRange;

private:
  void sampleSpanRecursive(std::int32_t span, double a, double b, double chordTolerance, PointArray& points,
                           QvGeDoubleArray* params, double shift, int depth, std::uint32_t& budget);
  void ensureSpanCache(std::int32_t span);
  double paramBySampling(const Point& point, double t);
};
