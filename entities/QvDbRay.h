#pragma once
#include "entities/QvDbCurve.h"
#include "entities/QvDbPlanarFields.h"

class QvDbRayImpl : public QvDbEntityImpl
{
public:
  // R12 knows neither rays nor construction lines: saving to it explodes them.
  void writeRoundTripData(QvDbObject* object, int mode, int version) override;

  QvGePoint3d basePoint;
  QvGeVector3d unitDir = QvGeVector3d::zAxisVector;
};

class QvDbXlineImpl : public QvDbRayImpl
{
};

// The RAY entity: from a base point along a unit direction without end. Its parameter
// is the signed distance from the base point, 0 or more. R12 knows no rays: its DXF
// form carries the entity's groups only.
class QvDbRay : public QvDbCurve
{
  QV_DECLARE_MEMBERS(QvDbRay);
  QV_DECLARE_DB_FACTORY(QvDbRay);
  QV_DECLARE_ENTITY_FIELDS_FILING();

  static QvSmartPtr<QvDbRay> instantiate() { return instantiateEntity<QvDbRay>(); }

  QvGePoint3d basePoint() const;
  void putBasePoint(const QvGePoint3d& point);
  QvGeVector3d unitDir() const;
  // Stored with unit length; a zero vector throws eInvalidInput.
  void putUnitDir(const QvGeVector3d& direction);

  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  // Without end: eInvalidExtents, so that zooming to extents leaves it out.
  int geometricExtents(QvGeExtents3d& extents) const override;
  // kLinear: a plane through the base point that holds the direction.
  int containingPlane(QvGePlane& plane, QvDbPlanarity& planarity) const override;
  int transformInPlace(const QvGeMatrix4x4& matrix) override;

  bool isClosedCurve() const override { return false; }
  // parameterForPoint: the distance along the direction; eInvalidInput for a point not
  // ahead of the base point (written all the same).
  QV_DECLARE_CURVE_PARAMETER_OPERATIONS()
  int areaOut(double& area) const override;

protected:
  explicit QvDbRay(QvDbObjectImpl* impl)
      : QvDbCurve(impl)
  {
  }
  // Whether parameters behind the base point belong to the curve.
  virtual bool isInfiniteBothWays() const { return false; }
  QvDbRayImpl* impl() const { return static_cast<QvDbRayImpl*>(objectImpl()); }
};

// The XLINE entity: through a base point without end in both directions; any
// parameter is on it.
class QvDbXline : public QvDbRay
{
  QV_DECLARE_MEMBERS(QvDbXline);
  QV_DECLARE_DB_FACTORY(QvDbXline);
  QV_DECLARE_ENTITY_FIELDS_FILING();

  static QvSmartPtr<QvDbXline> instantiate() { return instantiateEntity<QvDbXline>(); }

  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  int startParameter(double& parameter) const override { return eNotApplicable; }
  int startPointOut(QvGePoint3d& point) const override { return eNotApplicable; }

protected:
  explicit QvDbXline(QvDbObjectImpl* impl)
      : QvDbRay(impl)
  {
  }
  bool isInfiniteBothWays() const override { return true; }
};
