#include "geometry/QvGeEntity2d.h"

#include "geometry/QvGeMatrix3x3.h"
#include "runtime/QvAllocator.h"
#include "runtime/QvResult.h"

bool QvGeEntity2d::matchesKind(QvGeKind kind) const
{
  return kind == kGeEntity2d;
}

QvGeEntity2d* QvGeEntity2d::duplicate() const
{
  return nullptr;
}

QvGeEntity2d& QvGeEntity2d::applyMatrix(const QvGeMatrix3x3& m)
{
  return *this;
}

QvGeEntity2d& QvGeEntity2d::moveBy(const QvGeVector2d& v)
{
  return applyMatrix(QvGeMatrix3x3::translationOf(v));
}

QvGeEntity2d& QvGeEntity2d::rotateAbout(double angle, const QvGePoint2d& centre)
{
  return applyMatrix(QvGeMatrix3x3::rotationOf(angle, centre));
}

QvGeEntity2d& QvGeEntity2d::scaleAbout(double factor, const QvGePoint2d& centre)
{
  return applyMatrix(QvGeMatrix3x3::scalingOf(factor, centre));
}

bool QvGeEntity2d::containsPoint(const QvGePoint2d& p, const QvGeTolerance& tol) const
{
  geErrorHook(eNotImplemented);
  return false;
}

void* QvGeEntity2d::operator new(std::size_t size)
{
  return allocateMemory(size);
}

void QvGeEntity2d::operator delete(void* block)
{
  freeMemory(block);
}
