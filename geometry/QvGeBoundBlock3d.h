#pragma once
#include "geometry/QvGeEntity3d.h"

// A bounding block in one of two forms: an axis-aligned box (minimum and maximum
// corner) or an oriented box (centre, three unit axes and the half-lengths along
// them). Rotations and reflections keep it oriented; applyMatrix returns it to the
// box form whenever its axes end up parallel to the coordinate axes.
class QvGeBoundBlock3d : public QvGeEntity3d
{
public:
  // The empty box: invalid until a point is added.
  QvGeBoundBlock3d();
  QvGeBoundBlock3d(const QvGePoint3d& minimum, const QvGePoint3d& maximum);
  QvGeBoundBlock3d(const QvGePoint3d& base, const QvGeVector3d& side1, const QvGeVector3d& side2,
                   const QvGeVector3d& side3);

  bool matchesKind(QvGeKind kind) const override;
  QvGeKind kind() const override;
  QvGeEntity3d& applyMatrix(const QvGeMatrix4x4& m) override;
  QvGeEntity3d& moveBy(const QvGeVector3d& v) override;
  QvGeEntity3d& rotateAbout(double angle, const QvGeVector3d& axis, const QvGePoint3d& centre) override;
  QvGeEntity3d& reflectIn(const QvGePlane& plane) override;
  QvGeEntity3d& scaleAbout(double factor, const QvGePoint3d& centre) override;

  // Box form with the corners stored unchanged, not sorted.
  QvGeBoundBlock3d& assignExtents(const QvGePoint3d& minimum, const QvGePoint3d& maximum);
  // The parallelepiped spanned by three edges from a corner. Dependent edges throw
  // QvError with code 5.
  QvGeBoundBlock3d& assignBaseAndSides(const QvGePoint3d& base, const QvGeVector3d& side1,
                                       const QvGeVector3d& side2, const QvGeVector3d& side3);
  // The axis-aligned extents of either form; returns whether the block is a box.
  bool getExtents(QvGePoint3d& minimum, QvGePoint3d& maximum) const;
  QvGePoint3d minPoint() const;
  QvGePoint3d maxPoint() const;
  bool isBox() const { return m_isBox; }
  QvGeBoundBlock3d& setToBox(bool toBox);
  QvGeBoundBlock3d& extendByPoint(const QvGePoint3d& p);
  // Inclusive, without tolerance.
  bool contains(const QvGePoint3d& p) const;
  // True when the blocks certainly do not overlap; touching blocks overlap.
  bool isDisjoint(const QvGeBoundBlock3d& other) const;
  // Oriented form, centre and axes transformed, half-lengths kept: for the
  // length-preserving rotations and reflections.
  QvGeBoundBlock3d& transformKeepingSizes(const QvGeMatrix4x4& m);

private:
  void getCentreAndHalves(QvGePoint3d& centre, QvGeVector3d& halves) const;

  bool m_isBox = true;
  // Box: the minimum corner. Oriented: the centre.
  QvGePoint3d m_base;
  // Box: the maximum corner. Oriented: the half-lengths along the three axes.
  QvGePoint3d m_extent;
  QvGeVector3d m_axes[3] = {QvGeVector3d::xAxisVector, QvGeVector3d::yAxisVector, QvGeVector3d::zAxisVector};
};
