#pragma once
#include "geometry/QvGeSurface.h"

// A sphere, or a latitude–longitude patch of one, in its own frame: origin at the
// centre, X the reference axis, Y the north axis. u is the latitude, positive
// towards north; v the longitude, a right-handed turn about north from the
// reference axis. Transformations leave a sphere where it is.
class QvGeSphere : public QvGeSurface
{
public:
  // Zero axes report code 5.
  QvGeSphere(double radius, const QvGePoint3d& centre, const QvGeVector3d& northAxis,
             const QvGeVector3d& referenceAxis, double uStart, double uEnd, double vStart, double vEnd);

  bool matchesKind(QvGeKind kind) const override;
  QvGeKind kind() const override;
  QvGeEntity3d* duplicate() const override;
  // Latitude in [−π/2, π/2] and longitude in (−π, π], whatever the ranges; the
  // centre itself reports code 5.
  QvGePoint2d paramAtPoint(const QvGePoint3d& p, const QvGeTolerance& tol = geGlobalTolerance) const override;
  void getParamRanges(QvGeParamRange& uRange, QvGeParamRange& vRange) const override;
  bool wrapsAlongU(const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool wrapsAlongV(const QvGeTolerance& tol = geGlobalTolerance) const override;
  // The unit normal points outward when the signed radius is positive.
  QvGePoint3d evaluateWithNormal(const QvGePoint2d& uv, int order, QvGeVector3dArray& derivatives,
                                 QvGeVector3d& normal) const override;
  QvGePoint3d evaluate(const QvGePoint2d& uv) const override;

  QvGeSphere& assign(double radius, const QvGePoint3d& centre, const QvGeVector3d& northAxis,
                     const QvGeVector3d& referenceAxis, double uStart, double uEnd, double vStart, double vEnd);
  // The whole sphere about the centre, north along Y, reference along X.
  QvGeSphere& assignCentreRadius(double radius, const QvGePoint3d& centre);
  double radius() const { return m_radius; }
  const QvGePoint3d& center() const { return m_center; }
  const QvGeVector3d& northAxis() const { return m_northAxis; }
  const QvGeVector3d& referenceAxis() const { return m_referenceAxis; }
  double signedRadius() const;
  bool normalPointsOutward() const;

private:
  double m_radius = 0.0;
  double m_uStart = 0.0;
  double m_uEnd = 0.0;
  double m_vStart = 0.0;
  double m_vEnd = 0.0;
  QvGePoint3d m_center;
  QvGeVector3d m_northAxis;
  QvGeVector3d m_referenceAxis;
};
