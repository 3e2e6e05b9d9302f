#pragma once
#include "solids/entities/QvDbModelerGeometryEntity.h"

// The REGION entity: planar faces; it draws the edges of its face loops.
class QvDbRegion : public QvDbModelerGeometryEntity
{
  QV_DECLARE_MEMBERS(QvDbRegion);
  QV_DECLARE_DB_FACTORY(QvDbRegion);

  // An R12 DXF file has no place for one: nothing follows its record name.
  void writeDxfR12Data(QvDbDxfFiler*) const override {}

  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  // A flat region has no silhouettes.
  void drawInViewport(QvGiViewportDraw*) const override {}
  bool isPlanar() const override { return true; }
  // The plane of the region's face, as the modeler answers it.
  int containingPlane(QvGePlane& plane, QvDbPlanarity& planarity) const override;
  // The normal of containingPlane; else (0, 0, 1) with the failure.
  int getNormal(QvGeVector3d& normal) const;

protected:
  explicit QvDbRegion(QvDbObjectImpl* impl)
      : QvDbModelerGeometryEntity(impl)
  {
  }
};
