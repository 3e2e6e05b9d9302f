#pragma once
#include "geometry/QvGeKind.h"
#include "geometry/QvGePoint3d.h"
#include "geometry/QvGeVector3d.h"

#include <cstddef>

class QvGeMatrix4x4;
class QvGePlane;

// The root of the 3D geometric entities. Entities are plain values, not runtime
// objects: they live on the stack or inside other objects, and heap copies from
// duplicate come from the toolkit allocator and are deleted by their owner.
class QvGeEntity3d
{
public:
  virtual ~QvGeEntity3d() = default;

  virtual bool matchesKind(QvGeKind kind) const;
  virtual QvGeKind kind() const;
  // A new heap copy, or null for a class that cannot be copied through this base.
  virtual QvGeEntity3d* duplicate() const;
  virtual QvGeEntity3d& applyMatrix(const QvGeMatrix4x4& m);
  // The movers reduce to applyMatrix unless a class keeps a form they must preserve.
  virtual QvGeEntity3d& moveBy(const QvGeVector3d& v);
  virtual QvGeEntity3d& rotateAbout(double angle, const QvGeVector3d& axis, const QvGePoint3d& centre);
  virtual QvGeEntity3d& reflectIn(const QvGePlane& plane);
  virtual QvGeEntity3d& scaleAbout(double factor, const QvGePoint3d& centre);
  virtual bool containsPoint(const QvGePoint3d& p, const QvGeTolerance& tol = geGlobalTolerance) const;

  static void* operator new(std::size_t size);
  static void operator delete(void* block);

protected:
  constexpr QvGeEntity3d() = default;
  QvGeEntity3d(const QvGeEntity3d&) = default;
  QvGeEntity3d& operator=(const QvGeEntity3d&) = default;
};
