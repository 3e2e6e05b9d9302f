#pragma once
#include "entities/QvDbCircle.h"

// The arc's record is the circle's with the two angles, in radians, counter-clockwise
// about the normal from the X axis of its plane.
class QvDbArcImpl : public QvDbCircleImpl
{
public:
  // The circle's transformation; a mirror swaps the ends, so that the arc still runs
  // counter-clockwise about its new normal.
  int transformPlanarData(const QvGeMatrix4x4& matrix) override;
  // The sweep from the start to the end angle, in (0, 2π].
  double sweep() const;

  double startAngle = 0.0;
  double endAngle = 0.0;
};

// The ARC entity. Its parameter is the angle from the X axis of its plane, from the
// start angle to the end angle (raised by a turn when below it).
class QvDbArc : public QvDbGeCurveBased
{
  QV_DECLARE_MEMBERS(QvDbArc);
  QV_DECLARE_DB_FACTORY(QvDbArc);
  QV_DECLARE_CHECKED_FIELDS_FILING();

  static QvSmartPtr<QvDbArc> instantiate() { return instantiateEntity<QvDbArc>(); }

  QvGePoint3d center() const;
  void putCenter(const QvGePoint3d& point);
  double radius() const;
  void putRadius(double radius);
  QvGeVector3d normal() const;
  void putNormal(const QvGeVector3d& normal);
  double thickness() const;
  void putThickness(double thickness);
  double startAngle() const;
  double endAngle() const;
  void putStartAngle(double angle);
  void putEndAngle(double angle);

  bool isPlanar() const override { return true; }
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  int transformInPlace(const QvGeMatrix4x4& matrix) override;
  std::unique_ptr<QvGeCurve3d> worldCurve() const override;
  // The segment between the arc and its chord.
  int areaOut(double& area) const override;

protected:
  explicit QvDbArc(QvDbObjectImpl* impl)
      : QvDbGeCurveBased(impl)
  {
  }

private:
  QvDbArcImpl* impl() const { return static_cast<QvDbArcImpl*>(objectImpl()); }
};
