#pragma once
#include "geometry/QvGeKnotSequence.h"
#include "geometry/QvGeSplineEnt3d.h"

#include <cstdint>

class QvGeEllipArc3d;
class QvGeLineSeg3d;
class QvGeNurbCurve3dImpl;

// The 3D non-uniform rational B-spline curve. It holds control data (degree, knots,
// control points, one weight per control point when rational) and may hold fit data
// (points to pass through, optional end tangents, a fit tolerance) instead of or
// beside it; control data is interpolated from fit data on first need. Editing one
// description drops the other. Queries update caches inside the curve, so one curve
// is not for two threads at once.
//
// Control data must satisfy: knots non-decreasing (code 79 otherwise), degree 0 to
// kGeNurbMaxDegree, more control points than the degree, knot count = control points
// + degree + 1 and no weights or one per control point (code 5 otherwise). Should
// the error hook return, the curve is left without control data.
class QvGeNurbCurve3d : public QvGeSplineEnt3d
{
public:
  QvGeNurbCurve3d();
  QvGeNurbCurve3d(const QvGeNurbCurve3d& other);
  // The periodic flag is kept and reported; evaluation and sampling go by the knots
  // and control points alone.
  QvGeNurbCurve3d(std::int32_t degree, const QvGeKnotSequence& knots, const QvGePoint3dArray& controlPoints,
                  const QvGeDoubleArray& weights, bool periodic = false);
  QvGeNurbCurve3d(std::int32_t degree, const QvGeKnotSequence& knots, const QvGePoint3d* controlPoints,
                  std::int32_t controlPointCount, const double* weights, std::int32_t weightCount,
                  bool periodic = false);
  // A quadratic rational curve over parameter 0 to 1, with at least minimumSegments
  // segments of at most a quarter turn each.
  QvGeNurbCurve3d(const QvGeEllipArc3d& arc, std::int32_t minimumSegments);
  explicit QvGeNurbCurve3d(const QvGeLineSeg3d& segment);
  ~QvGeNurbCurve3d() override;
  QvGeNurbCurve3d& operator=(const QvGeNurbCurve3d& other);

  bool matchesKind(QvGeKind kind) const override;
  QvGeKind kind() const override;
  QvGeEntity3d* duplicate() const override;
  // A conformal matrix without perspective moves fit data and keeps it; a perspective
  // matrix makes the curve rational; any other moves the control points.
  QvGeEntity3d& applyMatrix(const QvGeMatrix4x4& m) override;
  // The set range, else k[p] to k[n−p−1].
  void getParamRange(QvGeParamRange& range) const override;
  // Needs both bounds; an open curve refuses a range beyond its knots.
  bool setParamRange(const QvGeParamRange& range) override;
  // Negates the knots and reverses control points and weights; the shape stays.
  QvGeCurve3d& reverseParameter() override;
  void boundingBlock(QvGeBoundBlock3d& block) const override;
  double paramAtPoint(const QvGePoint3d& p, const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool isClosedCurve(const QvGeTolerance& tol = geGlobalTolerance) const override;
  // The plane of the control points.
  bool containingPlane(QvGePlane& plane, const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool getLine(QvGeLine3d& line, const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool getStartPoint(QvGePoint3d& p) const override;
  bool getEndPoint(QvGePoint3d& p) const override;
  // The parameter is used as given, without clamping or wrapping.
  QvGePoint3d evaluateWithDerivatives(double t, int count, QvGeVector3dArray& derivatives) const override;
  // Moves a parameter outside the knots of a closed curve by whole periods, and
  // clamps it on an open one.
  QvGePoint3d evaluate(double t) const override;
  // A tolerance of 0 (or below) takes 0.001 of the control box.
  void samplePointsBetween(double from, double to, double chordTolerance, QvGePoint3dArray& points,
                           QvGeDoubleArray* params) const override;

  virtual bool hasWeights() const;
  virtual std::int32_t curveDegree() const;
  virtual std::int32_t curveOrder() const;
  virtual std::int32_t knotCount() const;
  virtual const QvGeKnotSequence& knotSequence() const;
  virtual std::int32_t controlPointCount() const;
  // Does not interpolate.
  virtual bool holdsFitData() const;
  virtual double knotValue(std::int32_t index) const;
  // A value that would put the knot out of order reports code 79.
  virtual QvGeNurbCurve3d& replaceKnot(std::int32_t index, double value);
  virtual QvGePoint3d controlPoint(std::int32_t index) const;
  virtual QvGeNurbCurve3d& replaceControlPoint(std::int32_t index, const QvGePoint3d& point);
  virtual void rangeAndEndPoints(QvGeParamRange& range, QvGePoint3d& start, QvGePoint3d& end) const;
  // New curves before and after u, owned by the caller; a half without control
  // points stays null. A parameter outside the knots reports code 5.
  virtual void splitAtParameter(double u, QvGeNurbCurve3d*& first, QvGeNurbCurve3d*& second) const;

  void getNurbsData(std::int32_t& degree, bool& rational, bool& periodic, QvGeKnotSequence& knots,
                    QvGePoint3dArray& controlPoints, QvGeDoubleArray& weights) const;
  QvGeNurbCurve3d& assignNurbsData(std::int32_t degree, const QvGeKnotSequence& knots,
                                   const QvGePoint3dArray& controlPoints, const QvGeDoubleArray& weights,
                                   bool periodic = false);
  double startParameter() const;
  double endParameter() const;
  // Drops what queries cached (the expanded span), to be worked out again on need.
  void purgeAuxiliaryPoints();
  // QvError_InvalidIndex beyond the weights, so always for a non-rational curve.
  double weightValue(std::int32_t index) const;
  // The point at u inside a known span, without span search or clamping.
  QvGePoint3d evaluateInSpan(double u, std::int32_t span) const;
  // Σ w·N·P and Σ w·N over the span's basis functions, undivided; needs weights.
  void homogeneousInSpan(std::int32_t span, double u, QvGePoint3d& point, double& weight) const;

  // Fit data. A tangent counts as given when it is longer than 1e-10; it is stored
  // with unit length.
  QvGeNurbCurve3d& assignFitData(const QvGePoint3dArray& fitPoints, const QvGeVector3d& startTangent,
                                 const QvGeVector3d& endTangent, const QvGeTolerance& fitTolerance = geGlobalTolerance);
  // Without fit points reports code 5.
  QvGeNurbCurve3d& replaceFitTangents(const QvGeVector3d& startTangent, const QvGeVector3d& endTangent);
  // Drops the control data, then throws QvError_InvalidIndex for an index beyond
  // the fit points.
  QvGeNurbCurve3d& replaceFitPoint(std::int32_t index, const QvGePoint3d& point);
  bool dropFitData();
  std::int32_t fitPointCount() const;
  bool fitPoint(std::int32_t index, QvGePoint3d& point) const;
  bool fitTolerance(QvGeTolerance& tolerance) const;
  // True when either tangent flag is set; control-data edits set both.
  bool fitTangents(QvGeVector3d& startTangent, QvGeVector3d& endTangent) const;

private:
  void setFitTangents(const QvGeVector3d& startTangent, const QvGeVector3d& endTangent);

  QvGeNurbCurve3dImpl* m_impl;
};
