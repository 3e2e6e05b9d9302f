#pragma once
#include "geometry/QvGeArrays.h"
#include "geometry/QvGeMatrix4x4.h"
#include "runtime/QvRxClass.h"

#include <cstdint>

class QvDbEntity;

// The grip, stretch and snap points of an entity class, attached to the class by the
// classes that support them. Each operation answers a result code.
class QvDbGripPointsPE : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbGripPointsPE);

  virtual int gripPoints(const QvDbEntity* entity, QvGePoint3dArray& points) const = 0;
  // Moves the grips of the indexes to the points given for them.
  virtual int moveGrips(QvDbEntity* entity, const QvGePoint3dArray& points,
                        const QvArray<std::int32_t>& indices) const = 0;
  virtual int stretchPoints(const QvDbEntity* entity, QvGePoint3dArray& points) const = 0;
  virtual int moveStretchPoints(QvDbEntity* entity, const QvGePoint3dArray& points,
                                const QvArray<std::int32_t>& indices) const = 0;
  virtual int snapPoints(const QvDbEntity* entity, int snapMode, std::int32_t selectionMarker,
                         const QvGePoint3d& pickPoint, const QvGePoint3d& lastPoint, const QvGeMatrix4x4& worldToEye,
                         QvGePoint3dArray& snapPoints, const QvGeMatrix4x4& insertion) const = 0;
};
