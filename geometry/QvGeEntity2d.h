#pragma once
#include "geometry/QvGeKind.h"
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGeVector2d.h"

#include <cstddef>

class QvGeMatrix3x3;

// The root of the 2D geometric entities: plain values like their 3D counterparts.
// There is no 2D reflection.
class QvGeEntity2d
{
public:
  virtual ~QvGeEntity2d() = default;

  virtual bool matchesKind(QvGeKind kind) const;
  virtual QvGeKind kind() const = 0;
  virtual QvGeEntity2d* duplicate() const;
  virtual QvGeEntity2d& applyMatrix(const QvGeMatrix3x3& m);
  virtual QvGeEntity2d& moveBy(const QvGeVector2d& v);
  virtual QvGeEntity2d& rotateAbout(double angle, const QvGePoint2d& centre);
  virtual QvGeEntity2d& scaleAbout(double factor, const QvGePoint2d& centre);
  // Reports code 124 unless a class answers it.
  virtual bool containsPoint(const QvGePoint2d& p, const QvGeTolerance& tol = geGlobalTolerance) const;

  static void* operator new(std::size_t size);
  static void operator delete(void* block);

protected:
  QvGeEntity2d() = default;
  QvGeEntity2d(const QvGeEntity2d&) = default;
  QvGeEntity2d& operator=(const QvGeEntity2d&) = default;
};
