#include "geometry/QvGeBoundBlock3d.h"

#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "runtime/QvError.h"

#include <cmath>

namespace
{
const QvGeVector3d kCoordinateAxes[3] = {QvGeVector3d::xAxisVector, QvGeVector3d::yAxisVector,
                                         QvGeVector3d::zAxisVector};

double component(const QvGeVector3d& v, int k)
{
  return k == 0 ? v.x : k == 1 ? v.y : v.z;
}

QvGeVector3d toVector(const QvGePoint3d& p)
{
  return p - QvGePoint3d::originPoint;
}

QvGePoint3d toPoint(const QvGeVector3d& v)
{
  return QvGePoint3d::originPoint + v;
}

// Two vectors perpendicular to u (not made unit), built with the coordinate axis
// along which u has its smallest component.
void perpendicularPairOf(const QvGeVector3d& u, QvGeVector3d& out1, QvGeVector3d& out2)
{
  const double ax = std::fabs(u.x);
  const double ay = std::fabs(u.y);
  const double az = std::fabs(u.z);
  QvGeVector3d w = QvGeVector3d::xAxisVector;
  if (ay < az && ay < ax)
    w = QvGeVector3d::yAxisVector;
  else if (az < ax && az < ay)
    w = QvGeVector3d::zAxisVector;
  out1 = u.cross(w);
  out2 = u.cross(out1);
}

// Gives the axes of zero-length sides directions across the others, so that a flat
// or collapsed block still has a frame.
void completeZeroAxes(QvGeVector3d axes[3], const bool zero[3])
{
  if (zero[0] && zero[1] && zero[2])
  {
    for (int i = 0; i < 3; ++i)
      axes[i] = kCoordinateAxes[i];
  }
  else if (zero[0])
  {
    if (zero[1])
      perpendicularPairOf(axes[2], axes[0], axes[1]);
    else if (!zero[2])
      axes[0] = axes[1].cross(axes[2]);
    else
      perpendicularPairOf(axes[1], axes[0], axes[2]);
  }
  else if (zero[1])
  {
    if (!zero[2])
      axes[1] = axes[0].cross(axes[2]);
    else
      perpendicularPairOf(axes[0], axes[1], axes[2]);
  }
  else if (zero[2])
  {
    axes[2] = axes[0].cross(axes[1]);
  }
}

bool separatesOnAxis(const QvGeVector3d& axis, const QvGeVector3d& offset, const QvGeVector3d* axesA,
                     const QvGeVector3d& halvesA, const QvGeVector3d* axesB, const QvGeVector3d& halvesB)
{
  double reach = 0.0;
  for (int i = 0; i < 3; ++i)
    reach += std::fabs(axis.dot(axesA[i])) * component(halvesA, i) +
             std::fabs(axis.dot(axesB[i])) * component(halvesB, i);
  return std::fabs(axis.dot(offset)) > reach;
}
}

QvGeBoundBlock3d::QvGeBoundBlock3d()
    : m_base(1e20, 1e20, 1e20)
    , m_extent(-1e20, -1e20, -1e20)
{
}

QvGeBoundBlock3d::QvGeBoundBlock3d(const QvGePoint3d& minimum, const QvGePoint3d& maximum)
{
  assignExtents(minimum, maximum);
}

QvGeBoundBlock3d::QvGeBoundBlock3d(const QvGePoint3d& base, const QvGeVector3d& side1, const QvGeVector3d& side2,
                                   const QvGeVector3d& side3)
{
  assignBaseAndSides(base, side1, side2, side3);
}

bool QvGeBoundBlock3d::matchesKind(QvGeKind kind) const
{
  return kind == kGeBoundBlock3d || QvGeEntity3d::matchesKind(kind);
}

QvGeKind QvGeBoundBlock3d::kind() const
{
  return kGeBoundBlock3d;
}

QvGeBoundBlock3d& QvGeBoundBlock3d::assignExtents(const QvGePoint3d& minimum, const QvGePoint3d& maximum)
{
  m_isBox = true;
  m_base = minimum;
  m_extent = maximum;
  for (int i = 0; i < 3; ++i)
    m_axes[i] = kCoordinateAxes[i];
  return *this;
}

QvGeBoundBlock3d& QvGeBoundBlock3d::assignBaseAndSides(const QvGePoint3d& base, const QvGeVector3d& side1,
                                                       const QvGeVector3d& side2, const QvGeVector3d& side3)
{
  const QvGeVector3d sides[3] = {side1, side2, side3};
  QvGeVector3d axes[3];
  double lengths[3];
  bool zero[3];
  for (int i = 0; i < 3; ++i)
  {
    zero[i] = sides[i].isZeroLength(geGlobalTolerance);
    lengths[i] = zero[i] ? 0.0 : sides[i].norm();
    axes[i] = zero[i] ? sides[i] : sides[i] / lengths[i];
  }
  if (zero[0] && zero[1] && zero[2])
    return assignExtents(base, base);

  const auto parallel = [&axes](int i, int j) { return axes[i].parallelWithin(axes[j], geGlobalTolerance); };
  bool dependent = false;
  if (zero[0])
    dependent = parallel(1, 2);
  else if (zero[1])
    dependent = parallel(0, 2);
  else if (zero[2])
    dependent = parallel(0, 1);
  else
    dependent = parallel(0, 1) || parallel(1, 2) || parallel(2, 0) ||
                axes[2].cross(axes[1]).perpendicularWithin(axes[0], geGlobalTolerance);
  if (dependent)
    throw QvError(eInvalidInput);
  completeZeroAxes(axes, zero);

  m_isBox = false;
  m_base = base + side1 / 2.0 + side2 / 2.0 + side3 / 2.0;
  m_extent.set(lengths[0] / 2.0, lengths[1] / 2.0, lengths[2] / 2.0);
  for (int i = 0; i < 3; ++i)
    m_axes[i] = axes[i];
  return *this;
}

bool QvGeBoundBlock3d::getExtents(QvGePoint3d& minimum, QvGePoint3d& maximum) const
{
  if (m_isBox)
  {
    minimum = m_base;
    maximum = m_extent;
    return true;
  }
  const QvGeVector3d halves = toVector(m_extent);
  double reach[3];
  for (int k = 0; k < 3; ++k)
  {
    reach[k] = 0.0;
    for (int i = 0; i < 3; ++i)
      reach[k] += std::fabs(component(m_axes[i], k) * component(halves, i));
  }
  const QvGeVector3d r(reach[0], reach[1], reach[2]);
  minimum = m_base - r;
  maximum = m_base + r;
  return false;
}

QvGePoint3d QvGeBoundBlock3d::minPoint() const
{
  QvGePoint3d minimum;
  QvGePoint3d maximum;
  getExtents(minimum, maximum);
  return minimum;
}

QvGePoint3d QvGeBoundBlock3d::maxPoint() const
{
  QvGePoint3d minimum;
  QvGePoint3d maximum;
  getExtents(minimum, maximum);
  return maximum;
}

QvGeBoundBlock3d& QvGeBoundBlock3d::setToBox(bool toBox)
{
  if (toBox == m_isBox)
    return *this;
  if (toBox)
  {
    QvGePoint3d minimum;
    QvGePoint3d maximum;
    getExtents(minimum, maximum);
    assignExtents(minimum, maximum);
    return *this;
  }
  const QvGeVector3d halves = (m_extent - m_base) / 2.0;
  m_base = m_base + halves;
  m_extent = toPoint(halves);
  m_isBox = false;
  return *this;
}

QvGeBoundBlock3d& QvGeBoundBlock3d::extendByPoint(const QvGePoint3d& p)
{
  if (m_isBox)
  {
    QvGeExtents3d extents(m_base, m_extent);
    extents.addPoint(p);
    m_base = extents.minPoint();
    m_extent = extents.maxPoint();
    return *this;
  }
  // The face on the point's side moves out to it; the opposite face stays.
  const QvGePoint3d centre = m_base;
  double halves[3] = {m_extent.x, m_extent.y, m_extent.z};
  for (int i = 0; i < 3; ++i)
  {
    const double x = (p - centre).dot(m_axes[i]);
    if (x > halves[i])
    {
      const double a = (x - halves[i]) / 2.0;
      halves[i] += a;
      m_base += a * m_axes[i];
    }
    else if (x < -halves[i])
    {
      const double a = (-x - halves[i]) / 2.0;
      halves[i] += a;
      m_base -= a * m_axes[i];
    }
  }
  m_extent.set(halves[0], halves[1], halves[2]);
  return *this;
}

bool QvGeBoundBlock3d::contains(const QvGePoint3d& p) const
{
  if (m_isBox)
    return p.x >= m_base.x && p.y >= m_base.y && p.z >= m_base.z && p.x <= m_extent.x && p.y <= m_extent.y &&
           p.z <= m_extent.z;
  const QvGeVector3d d = p - m_base;
  const QvGeVector3d halves = toVector(m_extent);
  for (int i = 0; i < 3; ++i)
    if (std::fabs(d.dot(m_axes[i])) > component(halves, i))
      return false;
  return true;
}

void QvGeBoundBlock3d::getCentreAndHalves(QvGePoint3d& centre, QvGeVector3d& halves) const
{
  if (m_isBox)
  {
    halves = (m_extent - m_base) / 2.0;
    centre = m_base + halves;
  }
  else
  {
    centre = m_base;
    halves = toVector(m_extent);
  }
}

bool QvGeBoundBlock3d::isDisjoint(const QvGeBoundBlock3d& other) const
{
  if (m_isBox && other.m_isBox)
    return other.m_base.x > m_extent.x || other.m_base.y > m_extent.y || other.m_base.z > m_extent.z ||
           m_base.x > other.m_extent.x || m_base.y > other.m_extent.y || m_base.z > other.m_extent.z;

  QvGePoint3d centre;
  QvGeVector3d halves;
  getCentreAndHalves(centre, halves);
  QvGePoint3d otherCentre;
  QvGeVector3d otherHalves;
  other.getCentreAndHalves(otherCentre, otherHalves);
  const QvGeVector3d offset = otherCentre - centre;
  const auto separates = [&](const QvGeVector3d& axis) {
    return separatesOnAxis(axis, offset, m_axes, halves, other.m_axes, otherHalves);
  };
  for (int i = 0; i < 3; ++i)
    if (separates(m_axes[i]))
      return true;
  for (int j = 0; j < 3; ++j)
    if (separates(other.m_axes[j]))
      return true;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (separates(m_axes[i].cross(other.m_axes[j])))
        return true;
  return false;
}

QvGeBoundBlock3d& QvGeBoundBlock3d::transformKeepingSizes(const QvGeMatrix4x4& m)
{
  setToBox(false);
  m_base.applyMatrix(m);
  for (QvGeVector3d& axis : m_axes)
    axis.applyMatrix(m);
  return *this;
}

QvGeEntity3d& QvGeBoundBlock3d::applyMatrix(const QvGeMatrix4x4& m)
{
  setToBox(false);
  m_base.applyMatrix(m);
  double halves[3] = {m_extent.x, m_extent.y, m_extent.z};
  bool zero[3];
  for (int i = 0; i < 3; ++i)
  {
    const QvGeVector3d mapped = multiplyMatrixVector(m, m_axes[i]);
    const double length = mapped.norm();
    // A singular matrix collapses the axis: the block goes flat along it.
    zero[i] = !(length > 0.0);
    m_axes[i] = zero[i] ? mapped : mapped / length;
    halves[i] = zero[i] ? 0.0 : halves[i] * length;
  }
  completeZeroAxes(m_axes, zero);
  m_extent.set(halves[0], halves[1], halves[2]);

  const auto isCoordinateAxis = [](const QvGeVector3d& axis) {
    for (const QvGeVector3d& coordinateAxis : kCoordinateAxes)
      if (axis.parallelWithin(coordinateAxis, geGlobalTolerance))
        return true;
    return false;
  };
  if (isCoordinateAxis(m_axes[0]) && isCoordinateAxis(m_axes[1]) && isCoordinateAxis(m_axes[2]))
    setToBox(true);
  return *this;
}

QvGeEntity3d& QvGeBoundBlock3d::moveBy(const QvGeVector3d& v)
{
  m_base += v;
  if (m_isBox)
    m_extent += v;
  return *this;
}

QvGeEntity3d& QvGeBoundBlock3d::rotateAbout(double angle, const QvGeVector3d& axis, const QvGePoint3d& centre)
{
  return transformKeepingSizes(QvGeMatrix4x4::rotationOf(angle, axis, centre));
}

QvGeEntity3d& QvGeBoundBlock3d::reflectIn(const QvGePlane& plane)
{
  return transformKeepingSizes(mirroringOf(plane));
}

QvGeEntity3d& QvGeBoundBlock3d::scaleAbout(double factor, const QvGePoint3d& centre)
{
  const QvGeMatrix4x4 scaling = QvGeMatrix4x4::scalingUniformOf(factor, centre);
  m_base.applyMatrix(scaling);
  if (m_isBox)
    m_extent.applyMatrix(scaling);
  else
    m_extent = toPoint(toVector(m_extent) * std::fabs(factor));
  return *this;
}
