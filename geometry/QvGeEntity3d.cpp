#include "geometry/QvGeEntity3d.h"

#include "geometry/QvGeMatrix4x4.h"
#include "runtime/QvAllocator.h"

bool QvGeEntity3d::matchesKind(QvGeKind kind) const
{
  return kind == kGeEntity3d;
}

QvGeKind QvGeEntity3d::kind() const
{
  return kGeEntity3d;
}

QvGeEntity3d* QvGeEntity3d::duplicate() const
{
  return nullptr;
}

QvGeEntity3d& QvGeEntity3d::applyMatrix(const QvGeMatrix4x4& m)
{
  return *this;
}

QvGeEntity3d& QvGeEntity3d::moveBy(const QvGeVector3d& v)
{
  return applyMatrix(QvGeMatrix4x4::translationOf(v));
}

QvGeEntity3d& QvGeEntity3d::rotateAbout(double angle, const QvGeVector3d& axis, const QvGePoint3d& centre)
{
  return applyMatrix(QvGeMatrix4x4::rotationOf(angle, axis, centre));
}

QvGeEntity3d& QvGeEntity3d::reflectIn(const QvGePlane& plane)
{
  return applyMatrix(mirroringOf(plane));
}

QvGeEntity3d& QvGeEntity3d::scaleAbout(double factor, const QvGePoint3d& centre)
{
  return applyMatrix(QvGeMatrix4x4::scalingUniformOf(factor, centre));
}

bool QvGeEntity3d::containsPoint(const QvGePoint3d& p, const QvGeTolerance& tol) const
{
  return false;
}

void* QvGeEntity3d::operator new(std::size_t size)
{
  return allocateMemory(size);
}

void QvGeEntity3d::operator delete(void* block)
{
  freeMemory(block);
}
