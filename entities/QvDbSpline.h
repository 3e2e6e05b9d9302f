#pragma once
#include "entities/QvDbCurve.h"
#include "entities/QvDbPlanarFields.h"
#include "geometry/QvGeArrays.h"

class QvGeNurbCurve3d;

// Bits of the spline record's flags byte.
enum QvDbSplineFlag : std::uint8_t
{
  // The spline was made from fit data, which it keeps and files in place of the control
  // data.
  kSplineHasFitData = 0x2,
  // Set by the helix when it rebuilds its spline.
  kSplineHelixRebuilt = 0x4,
};

// The record of a spline: its NURBS data and, when made from fit points, the fit data
// its control data was interpolated from.
class QvDbSplineImpl : public QvDbEntityImpl
{
public:
  // Whether the control data makes a NURBS curve: degree 1 to the geometry's highest,
  // more control points than the degree, knots = control points + degree + 1 and not
  // decreasing, no weights or one positive weight per control point, every number
  // finite. An empty spline passes.
  bool controlDataIsValid() const;
  bool fitDataIsValid() const;
  // The control data interpolated from the fit data (cubic, by chord length).
  void interpolateFitData();
  void clearData();
  // The checks of what a file gave: fit data without control data is interpolated;
  // data that fails its check is dropped (the spline is left empty) and the refusal
  // reported to the load's audit, else to the host.
  int finishLoad(QvDbEntity* entity);
  // The entity's checks, then the same check of the data.
  void audit(QvDbAuditInfo* info) override;
  // The curve of the control data; null for an empty spline.
  std::unique_ptr<QvGeNurbCurve3d> nurbCurve() const;

  std::uint8_t flags = 0;
  std::int32_t degree = 3;
  bool rational = false;
  bool closed = false;
  bool periodic = false;
  double knotTolerance = 1e-9;
  double controlTolerance = 1e-10;
  double fitTolerance = 1e-10;
  QvGeDoubleArray knots;
  QvGePoint3dArray controlPoints;
  QvGeDoubleArray weights;
  QvGePoint3dArray fitPoints;
  // Zero when not given.
  QvGeVector3d startTangent;
  QvGeVector3d endTangent;

private:
  // Reports and drops data that fails its check; true when it did.
  bool refuseInvalidData(QvDbAuditInfo* info, bool repair);
};

// The SPLINE entity: a NURBS curve, given by its control data or interpolated through
// fit points. Its parameter is the knots'. R12 knows no splines: their R12 DXF form
// carries the entity's groups only. The helix files its spline part through these
// filing members before its own fields.
class QvDbSpline : public QvDbGeCurveBased
{
  QV_DECLARE_MEMBERS(QvDbSpline);
  QV_DECLARE_DB_FACTORY(QvDbSpline);
  QV_DECLARE_CHECKED_FIELDS_FILING();

  static QvSmartPtr<QvDbSpline> instantiate() { return instantiateEntity<QvDbSpline>(); }

  // Replaces the spline's data by the control data, dropping any fit data; data that
  // does not make a NURBS curve throws eInvalidInput and changes nothing.
  void putNurbsData(std::int32_t degree, bool rational, bool closed, bool periodic,
                    const QvGePoint3dArray& controlPoints, const QvGeDoubleArray& knots, const QvGeDoubleArray& weights,
                    double controlPointTolerance = 1e-10, double knotTolerance = 1e-9);
  void getNurbsData(std::int32_t& degree, bool& rational, bool& closed, bool& periodic, QvGePoint3dArray& controlPoints,
                    QvGeDoubleArray& knots, QvGeDoubleArray& weights, double& controlPointTolerance,
                    double& knotTolerance) const;
  // Replaces the data by a cubic through the fit points (two at least, every coordinate
  // finite, else eInvalidInput); a zero tangent is not given.
  void putFitData(const QvGePoint3dArray& fitPoints, const QvGeVector3d& startTangent, const QvGeVector3d& endTangent,
                  double fitTolerance = 1e-10);
  // False, leaving the arguments, for a spline without fit data.
  bool getFitData(QvGePoint3dArray& fitPoints, QvGeVector3d& startTangent, QvGeVector3d& endTangent,
                  double& fitTolerance) const;
  bool hasFitData() const;
  std::int32_t degree() const;
  bool isRational() const;
  std::int32_t numControlPoints() const;
  std::int32_t numFitPoints() const;
  std::uint8_t splineFlags() const;
  void setSplineFlags(std::uint8_t flags);

  bool isPlanar() const override;
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  // The control points and fit points follow an affine matrix; one that is not
  // conformal drops the fit data, whose interpolation would give another curve. A
  // projective matrix answers eCannotScaleNonUniformly.
  int transformInPlace(const QvGeMatrix4x4& matrix) override;
  std::unique_ptr<QvGeCurve3d> worldCurve() const override;
  bool isClosedCurve() const override;
  bool isPeriodicCurve() const override;
  // The area between the curve and its chord (the whole area of a closed one), for a
  // planar spline.
  int areaOut(double& area) const override;
  // New splines of the spans between the sorted parameters, with the spline's
  // properties; parameters at or outside the ends are passed over; eInvalidInput for
  // parameters out of order.
  int splitAtParameters(const QvGeDoubleArray& parameters, QvArray<QvRxObjectPtr>& made) const override;

protected:
  explicit QvDbSpline(QvDbObjectImpl* impl)
      : QvDbGeCurveBased(impl)
  {
  }

private:
  QvDbSplineImpl* impl() const { return static_cast<QvDbSplineImpl*>(objectImpl()); }
};
