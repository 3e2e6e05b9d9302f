#pragma once
#include "entities/QvDbCurve.h"
#include "entities/QvDbPlanarFields.h"

// The record of a circle, and the base of the arc's: the centre in the coordinates of
// the normal's plane, as files keep it, and the radius.
class QvDbCircleImpl : public QvDbPlanarImpl<>
{
public:
  QvDbCircleImpl() { normal = QvGeVector3d::zAxisVector; }

  QvGePoint3d worldCenter() const;
  void setWorldCenter(const QvGePoint3d& point);
  // Only a matrix that keeps shapes (rotation, mirror, uniform scale, translation) maps a
  // circle onto a circle: any other answers eCannotScaleNonUniformly and changes nothing.
  int transformPlanarData(const QvGeMatrix4x4& matrix) override;
  // The radius must be positive: another is reported and, when repairing, becomes 1.
  void audit(QvDbAuditInfo* info) override;

  QvGePoint3d center;
  double radius = 1.0;
};

// The DXF and DWG fields of the circle part, shared by the arc.
struct QvCircleFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    dxfThicknessField(io, d);
    io.point3d(d.center, QvDxfGroup(10));
    io.real(d.radius, QvDxfGroup(40));
    dwgThicknessField(io, d);
    normalField(io, d);
  }
};

// The CIRCLE entity. Its parameter is the angle from the X axis of its plane.
class QvDbCircle : public QvDbGeCurveBased
{
  QV_DECLARE_MEMBERS(QvDbCircle);
  QV_DECLARE_DB_FACTORY(QvDbCircle);
  QV_DECLARE_CHECKED_FIELDS_FILING();

  static QvSmartPtr<QvDbCircle> instantiate() { return instantiateEntity<QvDbCircle>(); }

  // Centre, radius and normal of a circle or an arc, read-checked.
  static QvGePoint3d centerPoint(const QvDbEntity* circleOrArc);
  static double radiusValue(const QvDbEntity* circleOrArc);

  QvGePoint3d center() const;
  void putCenter(const QvGePoint3d& point);
  double radius() const;
  // A radius of 0 or less throws eInvalidInput.
  void putRadius(double radius);
  QvGeVector3d normal() const;
  void putNormal(const QvGeVector3d& normal);
  double thickness() const;
  void putThickness(double thickness);

  bool isPlanar() const override { return true; }
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  int transformInPlace(const QvGeMatrix4x4& matrix) override;
  std::unique_ptr<QvGeCurve3d> worldCurve() const override;
  bool isClosedCurve() const override { return true; }
  bool isPeriodicCurve() const override { return true; }
  int areaOut(double& area) const override;

protected:
  explicit QvDbCircle(QvDbObjectImpl* impl)
      : QvDbGeCurveBased(impl)
  {
  }

private:
  QvDbCircleImpl* impl() const { return static_cast<QvDbCircleImpl*>(objectImpl()); }
};

// The circle record of a circle or an arc; null for another entity.
QvDbCircleImpl* circleRecordOf(const QvDbEntity* entity);
