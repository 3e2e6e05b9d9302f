#include "database/core/QvDbDwgFiler.h"

#include "database/core/QvDbFilerController.h"

#include <algorithm>

QV_DEFINE_RTTI_MEMBERS(QvDbDwgFiler, QvDbFiler, u"QvDbDwgFiler")

namespace {

constexpr double kZeroThickness = 1e-10;

// A normal along the Z axis snapped to the unit vector of its direction.
QvGeVector3d snappedExtrusion(const QvGeVector3d& normal)
{
  if (normal.x == 0.0 && normal.y == 0.0)
    return QvGeVector3d(normal.x, normal.y, normal.z > 0.0 ? 1.0 : -1.0);
  return normal;
}

}

std::uintptr_t QvDbDwgFiler::readPointerSized()
{
  std::uintptr_t value = 0;
  readBytes(&value, sizeof value);
  return value;
}

void QvDbDwgFiler::writePointerSized(std::uintptr_t value)
{
  writeBytes(&value, sizeof value);
}

void QvDbDwgFiler::readBinary(QvBinaryData& data, std::int32_t count)
{
  constexpr std::uint32_t kStep = 0x10000;
  if (count < 0)
    throw QvError(eInvalidInput);
  data.clear();
  for (std::uint32_t done = 0; done < std::uint32_t(count);) {
    const std::uint32_t chunk = std::min(kStep, std::uint32_t(count) - done);
    data.setLength(done + chunk);
    readBytes(data.writableData() + done, chunk);
    done += chunk;
  }
}

void QvDbDwgFiler::addReference(const QvDbObjectId& id, int referenceType)
{
  QvDbFilerController* filerController = controller();
  if (!filerController || !(referenceType & kSoftOwnershipRef) || id.wasErased())
    return;
  filerController->appendPendingReference(id, referenceType);
}

double QvDbDwgFiler::readThickness()
{
  if (dwgVersion() >= kDwgAC1500 && readBool())
    return 0.0;
  return readDouble();
}

void QvDbDwgFiler::writeThickness(double thickness)
{
  if (dwgVersion() >= kDwgAC1500) {
    const bool zero = thickness >= -kZeroThickness && thickness <= kZeroThickness;
    writeBool(zero);
    if (zero)
      return;
  }
  writeDouble(thickness);
}

QvGeVector3d QvDbDwgFiler::readExtrusion()
{
  return snappedExtrusion(readVector3d());
}

void QvDbDwgFiler::writeExtrusion(const QvGeVector3d& normal)
{
  writeVector3d(snappedExtrusion(normal));
}

QvGeVector3d QvDbDwgFiler::readExtrusionByVersion()
{
  if (dwgVersion() >= kDwgAC1500 && readBool())
    return QvGeVector3d::zAxisVector;
  return readExtrusion();
}

void QvDbDwgFiler::writeExtrusionByVersion(const QvGeVector3d& normal)
{
  if (dwgVersion() >= kDwgAC1500) {
    const bool isDefault = normal.x == 0.0 && normal.y == 0.0 && normal.z == 1.0;
    writeBool(isDefault);
    if (isDefault)
      return;
  }
  writeExtrusion(normal);
}
