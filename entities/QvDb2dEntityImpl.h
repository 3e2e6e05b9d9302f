#pragma once
#include "database/core/QvDbEntity.h"
#include "geometry/QvGeVector3d.h"

class QvDbDatabase;
class QvGeMatrix4x4;
class QvGePoint3d;
class QvGiSubEntityTraits;
class QvGiWorldDraw;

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

// A direction at the angle in the plane of the old normal, moved by the matrix: its angle
// in the plane of the new normal, from -pi to pi.
double movedPlaneAngle(const QvGeMatrix4x4& matrix, const QvGeVector3d& oldNormal, const QvGeVector3d& newNormal,
                       double angle);

// Read-checked and write-checked access to a planar entity's thickness.
double get2dEntityThickness(const QvDbEntity* entity, const QvDb2dEntityImpl* planar);
void put2dEntityThickness(QvDbEntity* entity, QvDb2dEntityImpl* planar, double thickness);

// The fill of the outlines an entity draws next, as FILLMODE of the database it draws
// with (filled without one) says: filled
// only where the plane through the origin with the normal faces the viewer, else
// outlined. The fill plane is cleared again when the scope ends.
class QvDbFillModeScope
{
public:
  QvDbFillModeScope(QvGiWorldDraw* worldDraw, const QvDbDatabase* database, const QvGePoint3d& origin,
                    const QvGeVector3d& normal);
  ~QvDbFillModeScope();
  QvDbFillModeScope(const QvDbFillModeScope&) = delete;
  QvDbFillModeScope& operator=(const QvDbFillModeScope&) = delete;

  bool filled() const { return m_filled; }

private:
  QvGiSubEntityTraits& m_traits;
  bool m_filled;
};

// The database an entity draws with: its own, else the drawing context's (null for none).
QvDbDatabase* drawingDatabase(QvDbDatabase* own, QvGiWorldDraw* worldDraw);
