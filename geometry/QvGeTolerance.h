#pragma once

// The tolerance pair that every geometric comparison takes, the scalar tests on
// explicit bounds, the status values of the routines that report instead of
// failing, and the hook through which geometry routines fail.
struct QvGeTolerance
{
  constexpr QvGeTolerance(double vectorBound, double pointBound)
      : equalVector(vectorBound)
      , equalPoint(pointBound)
  {
  }

  // Bound for vector comparisons and for vectors too short to normalise.
  double equalVector;
  // Distance at which two points count as one; bound of the lies-on tests.
  double equalPoint;
};

// Read at the time of each call; written only at start-up, if at all.
extern QvGeTolerance geGlobalTolerance;
// Exact tests: any non-zero length passes.
extern const QvGeTolerance geZeroTolerance;

// Both bounds are inclusive; a NaN value fails both comparisons and counts as zero.
inline bool scalarIsZero(double value, double bound)
{
  return !(value > bound || value < -bound);
}

inline bool scalarIsEqual(double a, double b, double bound)
{
  return scalarIsZero(a - b, bound);
}

enum QvGeStatus : int
{
  kGeStatusOk = 0,
  kGeStatusCollinear = 8,
  kGeStatusNonCoplanar = 12,
  kGeStatusDegenerateAxes = 13,
  kGeStatusCoincidentPoints = 14,
};

// Outcome of normalising one vector or comparing two: which one was too short.
enum QvGeUnitStatus : int
{
  kGeUnitOk = 0,
  kGeUnitFirstZero = 1,
  kGeUnitSecondZero = 2,
};

// Receives the result code of every geometry failure. The default throws QvError
// with it; a replacement that returns lets the routine continue with its fallback.
using QvGeErrorHook = void (*)(int resultCode);
extern QvGeErrorHook geErrorHook;

[[noreturn]] void geThrowError(int resultCode);
