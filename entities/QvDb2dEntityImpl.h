#pragma once
#include "database/core/QvDbEntity.h"
#include "geometry/QvGeVector3d.h"

class QvGeMatrix4x4;

// The planar part of an entity's record: the plane's normal and the thickness along it.
// Point, shape, text and the polylines keep it as it is; line, circle, arc, solid and
// trace transform their own geometry beside it.
class QvDb2dEntityImpl
{
public:
  virtual ~QvDb2dEntityImpl() = default;

  // Normal through the matrix's 3x3 part, thickness times the transformed normal's
  // length, normal made unit; a normal the matrix collapses raises the geometry error
  // hook. Returns 0.
  virtual int transformPlanarData(const QvGeMatrix4x4& matrix);

  QvGeVector3d normal{0.0, 0.0, 1.0};
  double thickness = 0.0;
};

// The transform-in-place of the planar entities: write check, the record's planar
// transform, and on success the extended data.
int transformPlanarEntityInPlace(QvDbEntity* entity, QvDb2dEntityImpl* planar, const QvGeMatrix4x4& matrix);

// Read-checked and write-checked access to a planar entity's thickness.
double get2dEntityThickness(const QvDbEntity* entity, const QvDb2dEntityImpl* planar);
void put2dEntityThickness(QvDbEntity* entity, QvDb2dEntityImpl* planar, double thickness);
