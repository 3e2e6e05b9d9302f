#pragma once

// Angle constants and the whole-turn reductions shared by the arc classes. Every
// reduction here is closed-form, so huge or non-finite angles cannot make a loop
// spin.
inline constexpr double kGePi = 3.14159265358979323846;
inline constexpr double kGeTwoPi = 2.0 * kGePi;
inline constexpr double kGeHalfPi = 0.5 * kGePi;
inline constexpr double kGeDegreesPerRadian = 180.0 / kGePi;
inline constexpr double kGeRadiansPerDegree = kGePi / 180.0;

// a reduced into [0, 2π) by the floor rule a − floor(a / 2π)·2π.
double reduceAngle(double a);

// The smallest a + k·2π (k ≥ 0) not below bound: a raised by whole turns until it
// reaches bound. a itself when it already does.
double raiseByTurnsTo(double a, double bound);

// The largest a − k·2π (k ≥ 0) not above bound.
double lowerByTurnsTo(double a, double bound);

// The multiple of 2π nearest to a: 0 when |a| ≤ π.
double wholeTurnOffset(double a);

// The angle one chord may span on a circle so that its height above the chord is
// the fraction e of the radius.
double arcStepForDeviation(double e);

// Segments cut into an angular span by a step: ceil(|span| / step), at most
// kGeMaxArcSegments. A span or step that is not a finite number reports code 5
// through the error hook and gives 0.
inline constexpr int kGeMaxArcSegments = 100000;
int arcSegmentCount(double span, double step);
