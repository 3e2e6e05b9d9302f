#pragma once
#include "geometry/QvGeArrays.h"
#include "runtime/QvRxClass.h"

class QvDbCurve;

// The curve operations a host may serve for a curve class that does not serve them
// itself, attached to the class as its protocol extension. Each answers a result code.
class QvDbCurvePE : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbCurvePE);

  // New curves of the pieces between the sorted parameters, appended to the array.
  virtual int splitAtParameters(const QvDbCurve* curve, const QvGeDoubleArray& parameters,
                                QvArray<QvRxObjectPtr>& pieces) const = 0;
};
