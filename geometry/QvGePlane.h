#pragma once
#include "geometry/QvGePlanarEnt.h"

// The infinite plane. Its normal is unitCopy(U) × unitCopy(V), unit only when the
// axes are perpendicular.
class QvGePlane : public QvGePlanarEnt
{
public:
  constexpr QvGePlane() = default;
  // Zero axes report code 5.
  QvGePlane(const QvGePoint3d& origin, const QvGeVector3d& uAxis, const QvGeVector3d& vAxis);
  QvGePlane(const QvGePlane&) = default;
  QvGePlane& operator=(const QvGePlane&) = default;

  // The coordinate planes through the origin; the reflection builder knows them by
  // address.
  static const QvGePlane xyPlane;
  static const QvGePlane yzPlane;
  static const QvGePlane zxPlane;

  bool matchesKind(QvGeKind kind) const override;
  QvGeKind kind() const override;
  QvGeEntity3d* duplicate() const override;

  QvGePlane& setFromOriginAndAxes(const QvGePoint3d& origin, const QvGeVector3d& uAxis, const QvGeVector3d& vAxis);
  // Three collinear distinct points give a zero normal without a report.
  QvGePlane& setFromThreePoints(const QvGePoint3d& uPoint, const QvGePoint3d& origin, const QvGePoint3d& vPoint);
  // The origin, the unit U axis and the unit normal of U × V.
  void getOriginAxisNormal(QvGePoint3d& origin, QvGeVector3d& uAxis, QvGeVector3d& normal) const;

private:
  constexpr QvGePlane(const QvGeVector3d& uAxis, const QvGeVector3d& vAxis, const QvGeVector3d& normal)
      : QvGePlanarEnt(QvGePoint3d::originPoint, uAxis, vAxis, normal)
  {
  }
};
