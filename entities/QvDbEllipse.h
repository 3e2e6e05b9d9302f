#pragma once
#include "entities/QvDbCurve.h"
#include "entities/QvDbPlanarFields.h"

class QvGeEllipArc3d;

// The ratios of minor to major radius an ellipse accepts.
inline constexpr double kEllipseMinRatio = 1e-6;
inline constexpr double kEllipseMaxRatio = 1.0000000001;

// The record of an ellipse: centre and major axis in world coordinates, the unit
// normal, the ratio of the minor radius to the major one and the parameters of the
// ends. The point of parameter t is centre + cos t · major + sin t · minor, with minor
// = ratio · (normal × major).
class QvDbEllipseImpl : public QvDbEntityImpl
{
public:
  QvGeVector3d minorAxis() const { return normal.cross(majorAxis) * ratio; }
  QvGeEllipArc3d arc() const;
  // Takes centre, axes and parameters from an arc with perpendicular axes.
  void assignArc(const QvGeEllipArc3d& arc);
  // The normal made unit, the ratio brought into its range, the repairs reported.
  int finishLoad(QvDbEntity* entity);
  // The entity's checks, then the normal's and the ratio's.
  void audit(QvDbAuditInfo* info) override;

  QvGePoint3d center;
  QvGeVector3d majorAxis = QvGeVector3d::xAxisVector;
  QvGeVector3d normal = QvGeVector3d::zAxisVector;
  double ratio = 1.0;
  double startParam = 0.0;
  double endParam = 2.0 * 3.14159265358979323846;

private:
  // Whether the ratio lies in its range; another is reported and, when repairing (or
  // without an audit), clamped into it.
  void checkRatio(QvDbAuditInfo* info);
};

// The ELLIPSE entity: a whole ellipse or an elliptical arc in any plane. Its parameter
// is that of QvDbEllipseImpl; an angle is measured from the major axis about the normal,
// and tan(angle) = ratio · tan(parameter) in the same quadrant. R12 knows no ellipses:
// their R12 DXF form carries the entity's groups only.
class QvDbEllipse : public QvDbGeCurveBased
{
  QV_DECLARE_MEMBERS(QvDbEllipse);
  QV_DECLARE_DB_FACTORY(QvDbEllipse);
  QV_DECLARE_CHECKED_FIELDS_FILING();

  static QvSmartPtr<QvDbEllipse> instantiate() { return instantiateEntity<QvDbEllipse>(); }

  // The parameter of the point at the angle, and the angle of the point at the
  // parameter, for the ratio; both keep the turn they are in.
  static double parameterOfAngle(double angle, double ratio);
  static double angleOfParameter(double parameter, double ratio);

  // Centre, unit normal, major axis (perpendicular to the normal), ratio and the angles
  // of the ends. A ratio outside [kEllipseMinRatio, kEllipseMaxRatio], a zero major
  // axis or normal, or axes that are not perpendicular throw eInvalidInput.
  void putGeometry(const QvGePoint3d& center, const QvGeVector3d& unitNormal, const QvGeVector3d& majorAxis,
                   double radiusRatio, double startAngle = 0.0, double endAngle = 2.0 * 3.14159265358979323846);

  QvGePoint3d center() const;
  void putCenter(const QvGePoint3d& center);
  QvGeVector3d normal() const;
  QvGeVector3d majorAxis() const;
  QvGeVector3d minorAxis() const;
  double majorRadius() const;
  double minorRadius() const;
  double radiusRatio() const;
  // A ratio outside the range throws eInvalidInput.
  void putRadiusRatio(double ratio);
  double startParam() const;
  double endParam() const;
  void putStartParam(double parameter);
  void putEndParam(double parameter);
  double startAngle() const;
  double endAngle() const;
  // Set the parameter of the end from its angle.
  void putStartAngle(double angle);
  void putEndAngle(double angle);

  bool isPlanar() const override { return true; }
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  // The box of the arc's extreme points.
  int geometricExtents(QvGeExtents3d& extents) const override;
  // Any affine matrix maps an ellipse onto an ellipse, whose principal axes are then
  // found again; a matrix that flattens it answers eDegenerateGeometry, a projective
  // one eCannotScaleNonUniformly, and neither changes anything.
  int transformInPlace(const QvGeMatrix4x4& matrix) override;
  std::unique_ptr<QvGeCurve3d> worldCurve() const override;
  bool isClosedCurve() const override;
  bool isPeriodicCurve() const override { return isClosedCurve(); }
  // The segment between the arc and its chord; the whole ellipse for a closed one.
  int areaOut(double& area) const override;

protected:
  explicit QvDbEllipse(QvDbObjectImpl* impl)
      : QvDbGeCurveBased(impl)
  {
  }

private:
  QvDbEllipseImpl* impl() const { return static_cast<QvDbEllipseImpl*>(objectImpl()); }
};
