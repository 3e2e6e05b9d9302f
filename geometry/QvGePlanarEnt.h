#pragma once
#include "geometry/QvGeSurface.h"

class QvGeLine3d;
class QvGeLinearEnt3d;

// A planar surface: the point at (u, v) is origin + u × U + v × V. The normal is
// stored, not recomputed on reading; the entity keeps its orientation in it.
class QvGePlanarEnt : public QvGeSurface
{
public:
  bool matchesKind(QvGeKind kind) const override;
  QvGeKind kind() const override;

  // The normal becomes unitCopy(U × V): a flipped orientation is lost.
  QvGeEntity3d& applyMatrix(const QvGeMatrix4x4& m) override;
  // Within equalPoint along the normal, which is taken as unit length.
  bool containsPoint(const QvGePoint3d& p, const QvGeTolerance& tol = geGlobalTolerance) const override;
  QvGePoint2d paramAtPoint(const QvGePoint3d& p, const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool hasFlippedNormal() const override;
  QvGeSurface& flipNormal() override;
  void getParamRanges(QvGeParamRange& uRange, QvGeParamRange& vRange) const override;
  bool wrapsAlongU(const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool wrapsAlongV(const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool footOfPoint(const QvGePoint3d& p, QvGePoint3d& foot) const override;
  QvGePoint3d evaluateWithNormal(const QvGePoint2d& uv, int order, QvGeVector3dArray& derivatives,
                                 QvGeVector3d& normal) const override;
  QvGePoint3d evaluate(const QvGePoint2d& uv) const override;
  virtual QvGePlanarEnt& setParamRanges(const QvGeParamRange& uRange, const QvGeParamRange& vRange);

  const QvGePoint3d& origin() const { return m_origin; }
  const QvGeVector3d& uAxis() const { return m_uAxis; }
  const QvGeVector3d& vAxis() const { return m_vAxis; }
  const QvGeVector3d& normal() const { return m_normal; }

  // A zero normal reports code 5.
  QvGePlanarEnt& setFromOriginNormal(const QvGePoint3d& origin, const QvGeVector3d& normal);

  // The entity meets the plane where its containment allows: a segment that stops
  // short answers false with point written. Parallel: false, point untouched.
  bool intersectLine(const QvGeLinearEnt3d& line, QvGePoint3d& point,
                     const QvGeTolerance& tol = geGlobalTolerance) const;
  bool intersectRay(const QvGePoint3d& start, const QvGeVector3d& direction, QvGePoint3d& point,
                    double tolerance) const;
  bool intersectPlane(const QvGePlanarEnt& other, QvGeLine3d& line, const QvGeTolerance& tol = geGlobalTolerance) const;

protected:
  constexpr QvGePlanarEnt() = default;
  constexpr QvGePlanarEnt(const QvGePoint3d& origin, const QvGeVector3d& uAxis, const QvGeVector3d& vAxis,
                          const QvGeVector3d& normal)
      : m_origin(origin)
      , m_uAxis(uAxis)
      , m_vAxis(vAxis)
      , m_normal(normal)
  {
  }
  QvGePlanarEnt(const QvGePlanarEnt&) = default;
  QvGePlanarEnt& operator=(const QvGePlanarEnt&) = default;

  QvGePoint3d m_origin;
  QvGeVector3d m_uAxis;
  QvGeVector3d m_vAxis;
  QvGeVector3d m_normal;
  QvGeParamRange m_uRange;
  QvGeParamRange m_vRange;
};
