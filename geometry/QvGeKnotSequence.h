#pragma once
#include "geometry/QvGeArrays.h"

#include <cstdint>

// The knot values of a NURBS curve and the distance under which two of them count
// as equal. Copies share the values' buffer.
class QvGeKnotSequence
{
public:
  QvGeKnotSequence() = default;
  explicit QvGeKnotSequence(const QvGeDoubleArray& values, double tolerance = 1e-9)
      : m_values(values)
      , m_tolerance(tolerance)
  {
  }

  const QvGeDoubleArray& values() const { return m_values; }
  QvGeDoubleArray& values() { return m_values; }
  double tolerance() const { return m_tolerance; }
  void setTolerance(double tolerance) { m_tolerance = tolerance; }
  std::uint32_t length() const { return m_values.length(); }
  bool isEmpty() const { return m_values.isEmpty(); }
  // Throws QvError_InvalidIndex beyond the last value.
  double operator[](std::uint32_t index) const { return m_values[index]; }

  // Reverses the order and negates every value: value i becomes −(old value n−1−i).
  QvGeKnotSequence& reverse();
  // The distinct values and, when asked, how many knots each stands for. A value
  // joins a run when it lies within the tolerance of the run's first value. An empty
  // sequence leaves both outputs as they were.
  void getDistinctKnots(QvGeDoubleArray& distinct, QvArray<std::int32_t>* multiplicities = nullptr) const;
  // Maps the values linearly onto [lower, upper]. Nothing changes when lower ≥ upper;
  // an empty sequence throws QvError_InvalidIndex, and one whose values are all
  // equal, which no linear map can stretch, reports code 5 and stays as it is.
  QvGeKnotSequence& setRange(double lower, double upper);

private:
  QvGeDoubleArray m_values;
  double m_tolerance = 1e-9;
};
