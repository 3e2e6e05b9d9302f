#pragma once
#include "geometry/QvGeEntity2d.h"

// A 2D bounding block: an axis-aligned box, or a parallelogram (a base corner and
// two side vectors) that follows rotations. A shear turns the parallelogram into
// the box around it. The default block is the box holding the origin alone.
class QvGeBoundBlock2d : public QvGeEntity2d
{
public:
  QvGeBoundBlock2d() = default;
  // The box spanning the two points, in any order.
  QvGeBoundBlock2d(const QvGePoint2d& p1, const QvGePoint2d& p2);

  bool matchesKind(QvGeKind kind) const override;
  QvGeKind kind() const override;
  QvGeEntity2d& applyMatrix(const QvGeMatrix3x3& m) override;
  QvGeEntity2d& moveBy(const QvGeVector2d& v) override;

  // Box form with the corners stored unchanged.
  QvGeBoundBlock2d& assignMinMax(const QvGePoint2d& minimum, const QvGePoint2d& maximum);
  // The two stored points: a box's corners, twice the base corner of a parallelogram.
  void getMinMax(QvGePoint2d& minimum, QvGePoint2d& maximum) const;
  void getBaseAndSides(QvGePoint2d& base, QvGeVector2d& side1, QvGeVector2d& side2) const;
  bool isBox() const { return m_isBox; }
  QvGeBoundBlock2d& setToBox(bool toBox);
  QvGeBoundBlock2d& extendByPoint(const QvGePoint2d& p);
  // Two parallelograms are never found disjoint: no test is made for them.
  bool isDisjoint(const QvGeBoundBlock2d& other) const;

private:
  // Box: the minimum corner. Parallelogram: the base corner.
  QvGePoint2d m_point1;
  // Box: the maximum corner. Parallelogram: a copy of the base corner.
  QvGePoint2d m_point2;
  QvGeVector2d m_side1;
  QvGeVector2d m_side2;
  bool m_isBox = true;
};

// Widens min and max to include the point; when max is below min on an axis, both
// become the point.
void extendMinMax2d(QvGePoint2d& minimum, QvGePoint2d& maximum, const QvGePoint2d& p);
