#pragma once
#include "runtime/QvArray.h"

// The stage that turns curves into polylines by the allowed deviation: it keeps a
// table of five deviations, one for each kind of curve.
class QvGiGeometrySimplifier
{
public:
  virtual ~QvGiGeometrySimplifier() = default;

  void setDeviationTable(const QvArray<double>& deviations) { m_deviations = deviations; }
  const QvArray<double>& deviationTable() const { return m_deviations; }

private:
  QvArray<double> m_deviations;
};
