#include "entities/QvDbEllipse.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbAuditMessages.h"
#include "entities/QvDbLoadChecks.h"
#include "geometry/QvGeAngle.h"
#include "geometry/QvGeEllipArc3d.h"
#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiGeometry.h"

#include <cmath>
#include <numbers>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbEllipse, QvDbCurve, 35)
QV_DEFINE_DB_FACTORY(QvDbEllipse, QvDbEllipseImpl)

namespace {

// How far the drawn chords may stray from the ellipse, relative to its major radius.
constexpr double kDrawDeviation = 1e-4;
// Ends this close (relative to a turn) make a whole ellipse.
constexpr double kClosedSweepTolerance = 1e-10;


// DWG: centre, major axis and normal as plain 3BD, then ratio and end parameters. R12
// has no ellipse.
struct EllipseFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    io.point3d(d.center, QvDxfGroup(10).currentOnly());
    io.vector3d(d.majorAxis, QvDxfGroup(11).currentOnly());
    io.vector3d(d.normal, QvDxfGroup(210).currentOnly().precise());
    io.real(d.ratio, QvDxfGroup(40).currentOnly());
    io.real(d.startParam, QvDxfGroup(41).currentOnly());
    io.real(d.endParam, QvDxfGroup(42).currentOnly());
  }
};

}

QV_CHECKED_FIELDS_FILING(QvDbEllipse, QvDbCurve, impl, EllipseFields)

// ---- Record ----

QvGeEllipArc3d QvDbEllipseImpl::arc() const
{
  QvGeEllipArc3d arc;
  const double major = majorAxis.norm();
  const QvGeVector3d minor = minorAxis();
  const double minorLength = minor.norm();
  if (major > 0.0 && minorLength > 0.0) {
    arc.assignAxes(center, majorAxis / major, minor / minorLength, major, minorLength, startParam, endParam);
  }
  return arc;
}

void QvDbEllipseImpl::assignArc(const QvGeEllipArc3d& arc)
{
  center = arc.centerPoint();
  majorAxis = arc.majorAxis();
  normal = arc.majorAxis().cross(arc.minorAxis());
  normal.makeUnit();
  ratio = arc.minorRadius() / arc.majorRadius();
  startParam = arc.startAngle();
  endParam = arc.endAngle();
}

void QvDbEllipseImpl::checkRatio(QvDbAuditInfo* info)
{
  if (ratio >= kEllipseMinRatio && ratio <= kEllipseMaxRatio)
    return;
  const QvDbDatabase* owner = database();
  const double found = ratio;
  double repaired = 1.0;
  if (std::isfinite(ratio) && ratio > 1.0) {
    // The minor axis is the longer: it becomes the major one, which turns the
    // parameters back by a quarter turn and keeps every point.
    repaired = std::max(1.0 / ratio, kEllipseMinRatio);
  }
  else if (ratio > 0.0 && ratio < kEllipseMinRatio) {
    repaired = kEllipseMinRatio;
  }
  const bool repairs = !info || info->repairsErrors();
  reportRepair(info, objectId(), auditMessage(owner, kMessageNameAndReal, u"RadiusRatio", found),
               auditMessage(owner, kMessageNotInRealRange, kEllipseMinRatio, kEllipseMaxRatio),
               auditMessage(owner, kMessageSetToReal, repaired), repairs);
  if (!repairs)
    return;
  if (std::isfinite(ratio) && ratio > 1.0) {
    majorAxis = minorAxis();
    startParam -= std::numbers::pi / 2;
    endParam -= std::numbers::pi / 2;
  }
  ratio = repaired;
}

int QvDbEllipseImpl::finishLoad(QvDbEntity*)
{
  normal = auditNormalVector(normal, nullptr, objectId());
  checkRatio(loadAuditOf(this));
  return eOk;
}

void QvDbEllipseImpl::audit(QvDbAuditInfo* info)
{
  QvDbEntityImpl::audit(info);
  const QvGeVector3d repaired = auditNormalVector(normal, info, objectId());
  if (info->repairsErrors())
    normal = repaired;
  checkRatio(info);
}

// ---- Angles and parameters ----

double QvDbEllipse::parameterOfAngle(double angle, double ratio)
{
  const double parameter = std::atan2(std::sin(angle), ratio * std::cos(angle));
  // Both lie in the same quadrant: the turn of the angle is the parameter's.
  return parameter + kGeTwoPi * std::round((angle - parameter) / kGeTwoPi);
}

double QvDbEllipse::angleOfParameter(double parameter, double ratio)
{
  const double angle = std::atan2(ratio * std::sin(parameter), std::cos(parameter));
  return angle + kGeTwoPi * std::round((parameter - angle) / kGeTwoPi);
}

// ---- Access ----

void QvDbEllipse::putGeometry(const QvGePoint3d& center, const QvGeVector3d& unitNormal, const QvGeVector3d& majorAxis,
                              double radiusRatio, double startAngle, double endAngle)
{
  if (!(radiusRatio >= kEllipseMinRatio && radiusRatio <= kEllipseMaxRatio) || majorAxis.isZeroLength() ||
      unitNormal.isZeroLength() || !unitNormal.perpendicularWithin(majorAxis))
    throw QvError(eInvalidInput);
  requireWriteAccess();
  QvDbEllipseImpl* d = impl();
  d->center = center;
  d->normal = unitNormal.unitCopy();
  d->majorAxis = majorAxis;
  d->ratio = radiusRatio;
  d->startParam = parameterOfAngle(startAngle, radiusRatio);
  d->endParam = parameterOfAngle(endAngle, radiusRatio);
}

QvGePoint3d QvDbEllipse::center() const
{
  requireReadAccess();
  return impl()->center;
}

void QvDbEllipse::putCenter(const QvGePoint3d& center)
{
  requireWriteAccess();
  impl()->center = center;
}

QvGeVector3d QvDbEllipse::normal() const
{
  requireReadAccess();
  return impl()->normal;
}

QvGeVector3d QvDbEllipse::majorAxis() const
{
  requireReadAccess();
  return impl()->majorAxis;
}

QvGeVector3d QvDbEllipse::minorAxis() const
{
  requireReadAccess();
  return impl()->minorAxis();
}

double QvDbEllipse::majorRadius() const
{
  return majorAxis().norm();
}

double QvDbEllipse::minorRadius() const
{
  return minorAxis().norm();
}

double QvDbEllipse::radiusRatio() const
{
  requireReadAccess();
  return impl()->ratio;
}

void QvDbEllipse::putRadiusRatio(double ratio)
{
  if (!(ratio >= kEllipseMinRatio && ratio <= kEllipseMaxRatio))
    throw QvError(eInvalidInput);
  requireWriteAccess();
  impl()->ratio = ratio;
}

double QvDbEllipse::startParam() const
{
  requireReadAccess();
  return impl()->startParam;
}

double QvDbEllipse::endParam() const
{
  requireReadAccess();
  return impl()->endParam;
}

void QvDbEllipse::putStartParam(double parameter)
{
  requireWriteAccess();
  impl()->startParam = parameter;
}

void QvDbEllipse::putEndParam(double parameter)
{
  requireWriteAccess();
  impl()->endParam = parameter;
}

double QvDbEllipse::startAngle() const
{
  requireReadAccess();
  return angleOfParameter(impl()->startParam, impl()->ratio);
}

double QvDbEllipse::endAngle() const
{
  requireReadAccess();
  return angleOfParameter(impl()->endParam, impl()->ratio);
}

void QvDbEllipse::putStartAngle(double angle)
{
  requireWriteAccess();
  impl()->startParam = parameterOfAngle(angle, impl()->ratio);
}

void QvDbEllipse::putEndAngle(double angle)
{
  requireWriteAccess();
  impl()->endParam = parameterOfAngle(angle, impl()->ratio);
}

// ---- Geometry ----

std::unique_ptr<QvGeCurve3d> QvDbEllipse::worldCurve() const
{
  requireReadAccess();
  if (impl()->majorAxis.isZeroLength() || !(impl()->ratio > 0.0))
    return nullptr;
  return std::make_unique<QvGeEllipArc3d>(impl()->arc());
}

bool QvDbEllipse::isClosedCurve() const
{
  requireReadAccess();
  const double sweep = impl()->endParam - impl()->startParam;
  return std::fabs(std::fabs(sweep) - kGeTwoPi) <= kClosedSweepTolerance * kGeTwoPi;
}

int QvDbEllipse::areaOut(double& area) const
{
  const std::unique_ptr<QvGeCurve3d> curve = worldCurve();
  if (!curve)
    return eDegenerateGeometry;
  const auto& arc = static_cast<const QvGeEllipArc3d&>(*curve);
  const double sweep = isClosedCurve() ? kGeTwoPi : arc.sweep();
  area = 0.5 * arc.majorRadius() * arc.minorRadius() * (sweep - std::sin(sweep));
  return eOk;
}

bool QvDbEllipse::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  const std::unique_ptr<QvGeCurve3d> curve = worldCurve();
  if (!curve)
    return true;
  const auto& arc = static_cast<const QvGeEllipArc3d&>(*curve);
  QvGePoint3dArray points;
  arc.samplePointsBetween(arc.startAngle(), arc.endAngle(), kDrawDeviation * arc.majorRadius(), points, nullptr);
  worldDraw->geometryInterface().drawPolyline(std::int32_t(points.length()), points.begin(), &impl()->normal);
  return true;
}

int QvDbEllipse::geometricExtents(QvGeExtents3d& extents) const
{
  const std::unique_ptr<QvGeCurve3d> curve = worldCurve();
  if (!curve)
    return eNullExtents;
  QvGeExtents3d box;
  static_cast<const QvGeEllipArc3d&>(*curve).extendExtents(box);
  extents = box;
  return eOk;
}

int QvDbEllipse::transformInPlace(const QvGeMatrix4x4& matrix)
{
  requireWriteAccess();
  if (matrix.hasProjectiveRow())
    return eCannotScaleNonUniformly;
  QvGeEllipArc3d arc = impl()->arc();
  arc.applyMatrix(matrix);
  QvGeStatus status = kGeStatusOk;
  arc.makePrincipalAxes(geGlobalTolerance, status);
  if (status != kGeStatusOk || arc.minorRadius() < kEllipseMinRatio * arc.majorRadius())
    return eDegenerateGeometry;
  impl()->assignArc(arc);
  transformXData(matrix);
  return eOk;
}
