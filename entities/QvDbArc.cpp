#include "entities/QvDbArc.h"

#include "database/classes/QvDbClassTable.h"
#include "geometry/QvGeAngle.h"
#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiGeometry.h"

#include <cmath>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbArc, QvDbCurve, 17)
QV_DEFINE_DB_FACTORY(QvDbArc, QvDbArcImpl)

namespace {

struct ArcAngleFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    io.real(d.startAngle, QvDxfGroup(50));
    io.real(d.endAngle, QvDxfGroup(51));
  }
};

// DWG and R12 DXF carry the circle part and the angles in one run.
struct ArcFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    QvCircleFields{}(io, d);
    ArcAngleFields{}(io, d);
  }
};

// The angle of a world point about the centre in the plane of the normal.
double planeAngle(const QvDbArcImpl& d, const QvGePoint3d& world)
{
  const QvGePoint3d local = multiplyMatrixPoint(QvGeMatrix4x4::inverseFrameOfNormal(d.normal), world);
  return std::atan2(local.y - d.center.y, local.x - d.center.x);
}

QvGePoint3d pointAtAngle(const QvDbArcImpl& d, double angle)
{
  const QvGePoint3d local(d.center.x + d.radius * std::cos(angle), d.center.y + d.radius * std::sin(angle), d.center.z);
  return multiplyMatrixPoint(QvGeMatrix4x4::frameOfNormal(d.normal), local);
}

}

// ---- Filing: DXF gives the circle's section, then the arc's ----

QV_DWG_FIELDS_FILING(QvDbArc, QvDbCurve, impl, ArcFields)

int QvDbArc::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbCurve::readDxfData(filer))
    return result;
  readDxfSection<QvCircleFields>(filer, u"AcDbCircle", *impl());
  readDxfSection<ArcAngleFields>(filer, classDescriptor()->className(), *impl());
  return impl()->finishLoad(this);
}

void QvDbArc::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbCurve::writeDxfData(filer);
  writeDxfSection<QvCircleFields>(filer, u"AcDbCircle", std::as_const(*impl()));
  writeDxfSection<ArcAngleFields>(filer, classDescriptor()->className(), std::as_const(*impl()));
}

int QvDbArc::readDxfR12Data(QvDbDxfFiler* filer)
{
  if (const int result = QvDbCurve::readDxfR12Data(filer))
    return result;
  return impl()->finishLoad(this);
}

bool QvDbArc::readDxfR12Group(int code, QvDbDxfFiler* filer)
{
  return readDxfFields<ArcFields>(filer, code, kDxfR12, *impl()) || QvDbCurve::readDxfR12Group(code, filer);
}

void QvDbArc::writeDxfR12Data(QvDbDxfFiler* filer) const
{
  QvDbCurve::writeDxfR12Data(filer);
  writeDxfFields<ArcFields>(filer, kDxfR12, std::as_const(*impl()));
}

// ---- Record ----

double QvDbArcImpl::sweep() const
{
  double sweep = std::fmod(endAngle - startAngle, kGeTwoPi);
  if (sweep <= 0.0)
    sweep += kGeTwoPi;
  return sweep;
}

int QvDbArcImpl::transformPlanarData(const QvGeMatrix4x4& matrix)
{
  const QvGePoint3d start = multiplyMatrixPoint(matrix, pointAtAngle(*this, startAngle));
  const QvGePoint3d end = multiplyMatrixPoint(matrix, pointAtAngle(*this, endAngle));
  if (const int result = QvDbCircleImpl::transformPlanarData(matrix))
    return result;
  const bool mirrored = matrix.det3() < 0.0;
  startAngle = planeAngle(*this, mirrored ? end : start);
  endAngle = planeAngle(*this, mirrored ? start : end);
  return eOk;
}

// ---- Access ----

QvGePoint3d QvDbArc::center() const
{
  return QvDbCircle::centerPoint(this);
}

void QvDbArc::putCenter(const QvGePoint3d& point)
{
  requireWriteAccess();
  impl()->setWorldCenter(point);
}

double QvDbArc::radius() const
{
  return QvDbCircle::radiusValue(this);
}

void QvDbArc::putRadius(double radius)
{
  if (!(radius > 0.0))
    throw QvError(eInvalidInput);
  requireWriteAccess();
  impl()->radius = radius;
}

QvGeVector3d QvDbArc::normal() const
{
  requireReadAccess();
  return impl()->normal;
}

void QvDbArc::putNormal(const QvGeVector3d& normal)
{
  requireWriteAccess();
  const QvGePoint3d world = impl()->worldCenter();
  impl()->normal = normal.unitCopy();
  impl()->setWorldCenter(world);
}

double QvDbArc::thickness() const
{
  return get2dEntityThickness(this, impl());
}

void QvDbArc::putThickness(double thickness)
{
  put2dEntityThickness(this, impl(), thickness);
}

double QvDbArc::startAngle() const
{
  requireReadAccess();
  return impl()->startAngle;
}

double QvDbArc::endAngle() const
{
  requireReadAccess();
  return impl()->endAngle;
}

void QvDbArc::putStartAngle(double angle)
{
  requireWriteAccess();
  impl()->startAngle = angle;
}

void QvDbArc::putEndAngle(double angle)
{
  requireWriteAccess();
  impl()->endAngle = angle;
}

bool QvDbArc::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  requireReadAccess();
  const QvDbArcImpl* d = impl();
  const QvGeVector3d startVector = pointAtAngle(*d, d->startAngle) - d->worldCenter();
  worldDraw->geometryInterface().drawArc(d->worldCenter(), d->radius, d->normal, startVector, d->sweep(), kGiArcSimple);
  return true;
}

int QvDbArc::transformInPlace(const QvGeMatrix4x4& matrix)
{
  return transformPlanarEntityInPlace(this, impl(), matrix);
}

std::unique_ptr<QvGeCurve3d> QvDbArc::worldCurve() const
{
  requireReadAccess();
  const QvDbArcImpl* d = impl();
  auto arc = std::make_unique<QvGeCircArc3d>();
  arc->assignArc(d->worldCenter(), d->normal, QvGeMatrix4x4::frameOfNormal(d->normal).xColumn(), d->radius,
                 d->startAngle, d->startAngle + d->sweep());
  return arc;
}

int QvDbArc::areaOut(double& area) const
{
  requireReadAccess();
  const double sweep = impl()->sweep();
  area = 0.5 * impl()->radius * impl()->radius * (sweep - std::sin(sweep));
  return eOk;
}
