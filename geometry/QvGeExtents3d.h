#pragma once
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGePoint3d.h"

class QvGeMatrix4x4;

// The axis-aligned box in which extents are collected. The empty box, from 1e20 to
// −1e20, is invalid, so the first point added replaces it.
class QvGeExtents3d
{
public:
  constexpr QvGeExtents3d()
      : m_min(1e20, 1e20, 1e20)
      , m_max(-1e20, -1e20, -1e20)
  {
  }
  // The corners are kept as given: out of order they make an invalid box.
  constexpr QvGeExtents3d(const QvGePoint3d& minimum, const QvGePoint3d& maximum)
      : m_min(minimum)
      , m_max(maximum)
  {
  }

  const QvGePoint3d& minPoint() const { return m_min; }
  const QvGePoint3d& maxPoint() const { return m_max; }
  // Maximum not below minimum on any axis: a single point is a valid box.
  bool isValidExtents() const;
  QvGeExtents3d& addPoint(const QvGePoint3d& p);
  // Covers the box swept along v.
  QvGeExtents3d& expandByVector(const QvGeVector3d& v);
  // The exact box of the transformed box for affine matrices; the box must be valid.
  QvGeExtents3d& transformByMatrix(const QvGeMatrix4x4& m);

private:
  QvGePoint3d m_min;
  QvGePoint3d m_max;
};

// The 2D box of the clipping code.
struct Extents2dBox
{
  bool isOrdered() const { return max.x >= min.x && max.y >= min.y; }

  QvGePoint2d min;
  QvGePoint2d max;
};
