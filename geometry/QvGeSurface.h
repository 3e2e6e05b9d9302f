#pragma once
#include "geometry/QvGeArrays.h"
#include "geometry/QvGeEntity3d.h"
#include "geometry/QvGeParamRange.h"

// The base of the surfaces: a point for each parameter pair (u, v), and a normal
// whose sense the flipped-normal flag can reverse.
class QvGeSurface : public QvGeEntity3d
{
public:
  bool matchesKind(QvGeKind kind) const override;
  QvGeKind kind() const override;

  virtual QvGePoint2d paramAtPoint(const QvGePoint3d& p, const QvGeTolerance& tol = geGlobalTolerance) const;
  virtual bool hasFlippedNormal() const;
  virtual QvGeSurface& flipNormal();
  virtual void getParamRanges(QvGeParamRange& uRange, QvGeParamRange& vRange) const = 0;
  virtual bool wrapsAlongU(const QvGeTolerance& tol = geGlobalTolerance) const = 0;
  virtual bool wrapsAlongV(const QvGeTolerance& tol = geGlobalTolerance) const = 0;
  // The point of the surface nearest p; false when the surface cannot tell.
  virtual bool footOfPoint(const QvGePoint3d& p, QvGePoint3d& foot) const;
  virtual QvGePoint3d evaluateWithNormal(const QvGePoint2d& uv, int order, QvGeVector3dArray& derivatives,
                                         QvGeVector3d& normal) const;
  // Not implemented by any surface: empties the array and returns the origin.
  virtual QvGePoint3d evaluateWithDerivatives(const QvGePoint2d& uv, int count, QvGeVector3dArray& derivatives) const;
  virtual QvGePoint3d evaluate(const QvGePoint2d& uv) const = 0;

protected:
  constexpr QvGeSurface() = default;
  QvGeSurface(const QvGeSurface&) = default;
  QvGeSurface& operator=(const QvGeSurface&) = default;

  bool m_flippedNormal = false;
};
