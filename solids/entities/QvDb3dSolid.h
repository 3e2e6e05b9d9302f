#pragma once
#include "solids/entities/QvDbModelerGeometryEntity.h"

class QvDbRegion;

// The 3DSOLID entity: a closed ACIS solid, with its history object from the 2007 format.
class QvDb3dSolid : public QvDbModelerGeometryEntity
{
  QV_DECLARE_MEMBERS(QvDb3dSolid);
  QV_DECLARE_DB_FACTORY(QvDb3dSolid);

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;
  // A solid that cannot be split explodes into one body sharing its model.
  int explode(QvArray<QvRxObjectPtr>& pieces) const override;

  // Primitives centred at the origin, in place of the model.
  void createBox(double x, double y, double z);
  void createFrustum(double height, double radiusX, double radiusY, double topRadius);
  void createSphere(double radius);
  void createTorus(double majorRadius, double minorRadius);
  void createWedge(double x, double y, double z);
  // The region's model swept into this solid: 5 without a region or its model, 80 for
  // a height within 1e-6 of zero, 79 when the modeler cannot sweep it; else 0. The
  // caches stay.
  int extrude(const QvDbRegion* region, double height, double taperAngle);
  int revolve(const QvDbRegion* region, const QvGePoint3d& axisPoint, const QvGeVector3d& axisDirection, double angle);

  QvDbObjectId historyId() const;

protected:
  explicit QvDb3dSolid(QvDbObjectImpl* impl)
      : QvDbModelerGeometryEntity(impl)
  {
  }
  QvDb3dSolidImpl* impl() const { return static_cast<QvDb3dSolidImpl*>(objectImpl()); }
};
