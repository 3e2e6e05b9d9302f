#pragma once
#include "solids/entities/QvDbModelerGeometryEntity.h"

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

  QvDbObjectId historyId() const;

protected:
  explicit QvDb3dSolid(QvDbObjectImpl* impl)
      : QvDbModelerGeometryEntity(impl)
  {
  }
  QvDb3dSolidImpl* impl() const { return static_cast<QvDb3dSolidImpl*>(objectImpl()); }
};
