#include "entities/QvDbSpline.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbAuditMessages.h"
#include "entities/QvDbLoadChecks.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGeNurbCurve3d.h"
#include "geometry/QvGeNurbCurveImpl.h"
#include "geometry/QvGePlane.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiGeometry.h"

#include <cmath>
#include <memory>
#include <type_traits>
#include <vector>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbSpline, QvDbCurve, 36)
QV_DEFINE_DB_FACTORY(QvDbSpline, QvDbSplineImpl)

namespace {

// The two forms of a spline in drawing files.
constexpr std::int32_t kScenarioControlData = 1;
constexpr std::int32_t kScenarioFitData = 2;
// The fewest bits a knot (BD), a point (3BD) and a point with its weight take.
constexpr std::uint32_t kKnotBits = 2;
constexpr std::uint32_t kPointBits = 6;

// Bits of DXF group 70.
constexpr std::int16_t kDxfSplineClosed = 1;
constexpr std::int16_t kDxfPeriodic = 2;
constexpr std::int16_t kDxfRational = 4;
constexpr std::int16_t kDxfPlanar = 8;

template <class Array>
bool allFinite(const Array& values)
{
  for (const auto& value : values) {
    if constexpr (std::is_same_v<std::decay_t<decltype(value)>, double>) {
      if (!std::isfinite(value))
        return false;
    }
    else if (!isFinite(value)) {
      return false;
    }
  }
  return true;
}

// The part of the data that fails its check, with its count; null when none does.
const char16_t* invalidControlPart(const QvDbSplineImpl& d, std::int32_t& count)
{
  const std::uint32_t points = d.controlPoints.length();
  if (points == 0 && d.knots.isEmpty() && d.weights.isEmpty())
    return nullptr;
  if (d.degree < 1 || d.degree > kGeNurbMaxDegree) {
    count = d.degree;
    return u"Degree";
  }
  count = std::int32_t(points);
  if (points <= std::uint32_t(d.degree) || !allFinite(d.controlPoints))
    return u"Control points";
  count = std::int32_t(d.weights.length());
  if (!d.weights.isEmpty() && (d.weights.length() != points || !allFinite(d.weights)))
    return u"Weights";
  for (const double weight : d.weights)
    if (!(weight > 0.0))
      return u"Weights";
  count = std::int32_t(d.knots.length());
  if (d.knots.length() != points + std::uint32_t(d.degree) + 1 || !allFinite(d.knots))
    return u"Knots";
  for (std::uint32_t i = 1; i < d.knots.length(); ++i)
    if (d.knots[i] < d.knots[i - 1])
      return u"Knots";
  if (!(d.knots[std::uint32_t(d.degree)] < d.knots[points]))
    return u"Knots";
  return nullptr;
}

const char16_t* invalidFitPart(const QvDbSplineImpl& d, std::int32_t& count)
{
  count = std::int32_t(d.fitPoints.length());
  if (d.fitPoints.length() < 2 || !allFinite(d.fitPoints) || !isFinite(d.startTangent) || !isFinite(d.endTangent) ||
      !std::isfinite(d.fitTolerance))
    return u"Fit points";
  return nullptr;
}

// ---- DWG form ----

void readControlPart(QvDbSplineImpl& d, QvDbDwgFiler* filer)
{
  d.rational = filer->readBool();
  d.closed = filer->readBool();
  d.periodic = filer->readBool();
  d.knotTolerance = filer->readDouble();
  d.controlTolerance = filer->readDouble();
  const std::int32_t knotCount = checkedDwgCount(filer, filer->readInt32(), kKnotBits);
  const std::int32_t pointCount = checkedDwgCount(filer, filer->readInt32(), kPointBits);
  const bool weighted = filer->readBool();
  // Appended one at a time: a count the data does not hold fails at the data's end.
  for (std::int32_t i = 0; i < knotCount; ++i)
    d.knots.append(filer->readDouble());
  for (std::int32_t i = 0; i < pointCount; ++i) {
    d.controlPoints.append(filer->readPoint3d());
    if (weighted)
      d.weights.append(filer->readDouble());
  }
}

void writeControlPart(const QvDbSplineImpl& d, QvDbDwgFiler* filer)
{
  filer->writeBool(d.rational);
  filer->writeBool(d.closed);
  filer->writeBool(d.periodic);
  filer->writeDouble(d.knotTolerance);
  filer->writeDouble(d.controlTolerance);
  filer->writeInt32(std::int32_t(d.knots.length()));
  filer->writeInt32(std::int32_t(d.controlPoints.length()));
  const bool weighted = !d.weights.isEmpty();
  filer->writeBool(weighted);
  for (const double knot : d.knots)
    filer->writeDouble(knot);
  for (std::uint32_t i = 0; i < d.controlPoints.length(); ++i) {
    filer->writePoint3d(d.controlPoints[i]);
    if (weighted)
      filer->writeDouble(d.weights[i]);
  }
}

void readFitPart(QvDbSplineImpl& d, QvDbDwgFiler* filer)
{
  d.fitTolerance = filer->readDouble();
  d.startTangent = filer->readVector3d();
  d.endTangent = filer->readVector3d();
  const std::int32_t count = checkedDwgCount(filer, filer->readInt32(), kPointBits);
  for (std::int32_t i = 0; i < count; ++i)
    d.fitPoints.append(filer->readPoint3d());
}

void writeFitPart(const QvDbSplineImpl& d, QvDbDwgFiler* filer)
{
  filer->writeDouble(d.fitTolerance);
  filer->writeVector3d(d.startTangent);
  filer->writeVector3d(d.endTangent);
  filer->writeInt32(std::int32_t(d.fitPoints.length()));
  for (const QvGePoint3d& point : d.fitPoints)
    filer->writePoint3d(point);
}

// A drawing file holds the control data or the fit data, by its scenario number, after
// the degree; memory filers keep the flags byte, the control data and any fit data.
void readSplineDwg(QvDbSplineImpl& d, QvDbDwgFiler* filer)
{
  d.clearData();
  const bool file = filer->filerKind() == kFileFiler;
  if (file) {
    const std::int32_t scenario = filer->readInt32();
    if (scenario != kScenarioControlData && scenario != kScenarioFitData)
      throw QvError(eDwgNeedsRecovery);
    d.flags = scenario == kScenarioFitData ? std::uint8_t(d.flags | kSplineHasFitData)
                                           : std::uint8_t(d.flags & ~kSplineHasFitData);
  }
  else {
    d.flags = filer->readUInt8();
  }
  d.degree = filer->readInt32();
  if (!file || !(d.flags & kSplineHasFitData))
    readControlPart(d, filer);
  if (d.flags & kSplineHasFitData)
    readFitPart(d, filer);
}

void writeSplineDwg(const QvDbSplineImpl& d, QvDbDwgFiler* filer)
{
  const bool file = filer->filerKind() == kFileFiler;
  const bool fit = (d.flags & kSplineHasFitData) != 0;
  if (file)
    filer->writeInt32(fit ? kScenarioFitData : kScenarioControlData);
  else
    filer->writeUInt8(d.flags);
  filer->writeInt32(d.degree);
  if (!file || !fit)
    writeControlPart(d, filer);
  if (fit)
    writeFitPart(d, filer);
}

// ---- DXF form ----

// The unit normal of the plane of the control points; false for a spline in no plane.
bool planeNormal(const QvDbSplineImpl& d, QvGeVector3d& normal)
{
  const std::unique_ptr<QvGeNurbCurve3d> curve = d.nurbCurve();
  QvGePlane plane;
  if (!curve || !curve->containingPlane(plane))
    return false;
  normal = plane.normal();
  return true;
}

std::int16_t dxfFlags(const QvDbSplineImpl& d)
{
  QvGeVector3d normal;
  return std::int16_t((d.closed ? kDxfSplineClosed : 0) | (d.periodic ? kDxfPeriodic : 0) |
                      (d.weights.isEmpty() ? 0 : kDxfRational) | (planeNormal(d, normal) ? kDxfPlanar : 0));
}

// Each value of the array as one group of the code; a reader appends them.
template <class Io, class Array, class Read, class Write>
void repeatedGroup(Io& io, int code, Array& values, Read read, Write write)
{
  io.dxf(
      QvDxfGroup(code).currentOnly(),
      [&](QvDbDxfFiler* filer) { const_cast<std::remove_const_t<Array>&>(values).append(read(filer)); },
      [&](QvDbDxfFiler* filer) {
        for (const auto& value : values)
          write(filer, value);
      });
}

// DWG: one step for the scenarios. DXF: the normal of a planar spline, flags, degree,
// the counts, tolerances and tangents, then knots, weights, control points and fit
// points as repeated groups. R12 has no spline.
struct SplineFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    auto& data = const_cast<QvDbSplineImpl&>(static_cast<const QvDbSplineImpl&>(d));
    io.dwg([&](QvDbDwgFiler* filer) { readSplineDwg(data, filer); }, [&](QvDbDwgFiler* filer) { writeSplineDwg(d, filer); });
    io.dxf(QvDxfGroup(210).currentOnly(), [](QvDbDxfFiler* filer) { filer->readVector3d(); },
           [&](QvDbDxfFiler* filer) {
             QvGeVector3d normal;
             if (planeNormal(d, normal))
               filer->writeVector3d(210, normal, 16);
           });
    io.dxf(
        QvDxfGroup(70).currentOnly(),
        [&](QvDbDxfFiler* filer) {
          const std::int16_t flags = filer->readInt16();
          data.closed = (flags & kDxfSplineClosed) != 0;
          data.periodic = (flags & kDxfPeriodic) != 0;
          data.rational = (flags & kDxfRational) != 0;
        },
        [&](QvDbDxfFiler* filer) { filer->writeInt16(70, dxfFlags(d)); });
    io.int32As(data.degree, QvDxfGroup(71).currentOnly().dxfOnly());
    io.dxfOut(QvDxfGroup(72).currentOnly(), [&](QvDbDxfFiler* filer) { filer->writeInt16(72, std::int16_t(d.knots.length())); });
    io.dxfOut(QvDxfGroup(73).currentOnly(),
              [&](QvDbDxfFiler* filer) { filer->writeInt16(73, std::int16_t(d.controlPoints.length())); });
    io.dxfOut(QvDxfGroup(74).currentOnly(), [&](QvDbDxfFiler* filer) { filer->writeInt16(74, std::int16_t(d.fitPoints.length())); });
    io.real(data.knotTolerance, QvDxfGroup(42).currentOnly().dxfOnly());
    io.real(data.controlTolerance, QvDxfGroup(43).currentOnly().dxfOnly());
    io.dxf(QvDxfGroup(44).currentOnly(), [&](QvDbDxfFiler* filer) { data.fitTolerance = filer->readDouble(); },
           [&](QvDbDxfFiler* filer) {
             if (!d.fitPoints.isEmpty())
               filer->writeDouble(44, d.fitTolerance);
           });
    io.vector3d(data.startTangent, QvDxfGroup(12).currentOnly().dxfOnly().orDefault(0.0));
    io.vector3d(data.endTangent, QvDxfGroup(13).currentOnly().dxfOnly().orDefault(0.0));
    repeatedGroup(
        io, 40, d.knots, [](QvDbDxfFiler* filer) { return filer->readDouble(); },
        [](QvDbDxfFiler* filer, double value) { filer->writeDouble(40, value); });
    repeatedGroup(
        io, 41, d.weights, [](QvDbDxfFiler* filer) { return filer->readDouble(); },
        [](QvDbDxfFiler* filer, double value) { filer->writeDouble(41, value); });
    repeatedGroup(
        io, 10, d.controlPoints, [](QvDbDxfFiler* filer) { return filer->readPoint3d(); },
        [](QvDbDxfFiler* filer, const QvGePoint3d& value) { filer->writePoint3d(10, value); });
    repeatedGroup(
        io, 11, d.fitPoints,
        [&](QvDbDxfFiler* filer) {
          data.flags |= kSplineHasFitData;
          return filer->readPoint3d();
        },
        [](QvDbDxfFiler* filer, const QvGePoint3d& value) { filer->writePoint3d(11, value); });
  }
};

}

QV_CHECKED_FIELDS_FILING(QvDbSpline, QvDbCurve, impl, SplineFields)

// ---- Record ----

bool QvDbSplineImpl::controlDataIsValid() const
{
  std::int32_t count = 0;
  return !invalidControlPart(*this, count);
}

bool QvDbSplineImpl::fitDataIsValid() const
{
  std::int32_t count = 0;
  return !invalidFitPart(*this, count);
}

void QvDbSplineImpl::clearData()
{
  knots.clear();
  controlPoints.clear();
  weights.clear();
  fitPoints.clear();
  startTangent = endTangent = QvGeVector3d();
}

void QvDbSplineImpl::interpolateFitData()
{
  QvGeNurbCurve3d curve;
  curve.assignFitData(fitPoints, startTangent, endTangent, QvGeTolerance(fitTolerance, fitTolerance));
  QvGeKnotSequence knotSequence;
  bool curveRational = false;
  bool curvePeriodic = false;
  curve.getNurbsData(degree, curveRational, curvePeriodic, knotSequence, controlPoints, weights);
  knots = knotSequence.values();
  rational = false;
  periodic = false;
}

bool QvDbSplineImpl::refuseInvalidData(QvDbAuditInfo* info, bool repair)
{
  std::int32_t count = 0;
  const char16_t* part = (flags & kSplineHasFitData) ? invalidFitPart(*this, count) : nullptr;
  if (!part)
    part = invalidControlPart(*this, count);
  if (!part)
    return false;
  const QvDbDatabase* owner = database();
  reportRepair(info, objectId(), auditMessage(owner, kMessageNameAndInteger, part, count),
               auditMessage(owner, kMessageInvalid), auditMessage(owner, kMessageRemoved), repair);
  if (repair) {
    clearData();
    flags &= std::uint8_t(~kSplineHasFitData);
  }
  return true;
}

int QvDbSplineImpl::finishLoad(QvDbEntity*)
{
  if (!(flags & kSplineHasFitData))
    fitPoints.clear();
  rational = !weights.isEmpty();
  QvDbAuditInfo* info = loadAuditOf(this);
  // Fit data is checked before the NURBS code interpolates it.
  if ((flags & kSplineHasFitData) && fitDataIsValid() && controlPoints.isEmpty())
    interpolateFitData();
  refuseInvalidData(info, true);
  return eOk;
}

void QvDbSplineImpl::audit(QvDbAuditInfo* info)
{
  QvDbEntityImpl::audit(info);
  refuseInvalidData(info, info->repairsErrors());
}

std::unique_ptr<QvGeNurbCurve3d> QvDbSplineImpl::nurbCurve() const
{
  if (controlPoints.isEmpty() || !controlDataIsValid())
    return nullptr;
  return std::make_unique<QvGeNurbCurve3d>(degree, QvGeKnotSequence(knots, knotTolerance), controlPoints, weights,
                                           periodic);
}

// ---- Data ----

void QvDbSpline::putNurbsData(std::int32_t degree, bool rational, bool closed, bool periodic,
                              const QvGePoint3dArray& controlPoints, const QvGeDoubleArray& knots,
                              const QvGeDoubleArray& weights, double controlPointTolerance, double knotTolerance)
{
  QvDbSplineImpl candidate;
  candidate.degree = degree;
  candidate.controlPoints = controlPoints;
  candidate.knots = knots;
  candidate.weights = rational ? weights : QvGeDoubleArray();
  if (controlPoints.isEmpty() || !candidate.controlDataIsValid() || (rational && weights.isEmpty()))
    throw QvError(eInvalidInput);
  requireWriteAccess();
  QvDbSplineImpl* d = impl();
  d->clearData();
  d->flags &= std::uint8_t(~kSplineHasFitData);
  d->degree = degree;
  d->rational = rational;
  d->closed = closed;
  d->periodic = periodic;
  d->controlPoints = candidate.controlPoints;
  d->knots = candidate.knots;
  d->weights = candidate.weights;
  d->controlTolerance = controlPointTolerance;
  d->knotTolerance = knotTolerance;
}

void QvDbSpline::getNurbsData(std::int32_t& degree, bool& rational, bool& closed, bool& periodic,
                              QvGePoint3dArray& controlPoints, QvGeDoubleArray& knots, QvGeDoubleArray& weights,
                              double& controlPointTolerance, double& knotTolerance) const
{
  requireReadAccess();
  const QvDbSplineImpl* d = impl();
  degree = d->degree;
  rational = d->rational;
  closed = d->closed;
  periodic = d->periodic;
  controlPoints = d->controlPoints;
  knots = d->knots;
  weights = d->weights;
  controlPointTolerance = d->controlTolerance;
  knotTolerance = d->knotTolerance;
}

void QvDbSpline::putFitData(const QvGePoint3dArray& fitPoints, const QvGeVector3d& startTangent,
                            const QvGeVector3d& endTangent, double fitTolerance)
{
  QvDbSplineImpl candidate;
  candidate.fitPoints = fitPoints;
  candidate.startTangent = startTangent;
  candidate.endTangent = endTangent;
  candidate.fitTolerance = fitTolerance;
  if (!candidate.fitDataIsValid())
    throw QvError(eInvalidInput);
  requireWriteAccess();
  QvDbSplineImpl* d = impl();
  d->clearData();
  d->flags |= kSplineHasFitData;
  d->fitPoints = fitPoints;
  d->startTangent = startTangent;
  d->endTangent = endTangent;
  d->fitTolerance = fitTolerance;
  d->closed = false;
  d->interpolateFitData();
}

bool QvDbSpline::getFitData(QvGePoint3dArray& fitPoints, QvGeVector3d& startTangent, QvGeVector3d& endTangent,
                            double& fitTolerance) const
{
  if (!hasFitData())
    return false;
  const QvDbSplineImpl* d = impl();
  fitPoints = d->fitPoints;
  startTangent = d->startTangent;
  endTangent = d->endTangent;
  fitTolerance = d->fitTolerance;
  return true;
}

bool QvDbSpline::hasFitData() const
{
  requireReadAccess();
  return (impl()->flags & kSplineHasFitData) != 0;
}

std::int32_t QvDbSpline::degree() const
{
  requireReadAccess();
  return impl()->degree;
}

bool QvDbSpline::isRational() const
{
  requireReadAccess();
  return impl()->rational;
}

std::int32_t QvDbSpline::numControlPoints() const
{
  requireReadAccess();
  return std::int32_t(impl()->controlPoints.length());
}

std::int32_t QvDbSpline::numFitPoints() const
{
  requireReadAccess();
  return std::int32_t(impl()->fitPoints.length());
}

std::uint8_t QvDbSpline::splineFlags() const
{
  requireReadAccess();
  return impl()->flags;
}

void QvDbSpline::setSplineFlags(std::uint8_t flags)
{
  requireWriteAccess();
  impl()->flags = flags;
}

// ---- Geometry ----

std::unique_ptr<QvGeCurve3d> QvDbSpline::worldCurve() const
{
  requireReadAccess();
  return impl()->nurbCurve();
}

bool QvDbSpline::isPlanar() const
{
  requireReadAccess();
  QvGeVector3d normal;
  return planeNormal(*impl(), normal);
}

bool QvDbSpline::isClosedCurve() const
{
  requireReadAccess();
  return impl()->closed || QvDbGeCurveBased::isClosedCurve();
}

bool QvDbSpline::isPeriodicCurve() const
{
  requireReadAccess();
  return impl()->periodic;
}

namespace {

constexpr double kGaussNodes[] = {-0.9061798459386640, -0.5384693101056831, 0.0, 0.5384693101056831,
                                  0.9061798459386640};
constexpr double kGaussWeights[] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889, 0.4786286704993665,
                                    0.2369268850561891};
// Steps of each knot span: the integrand is a rational function of high degree.
constexpr int kAreaStepsPerSpan = 16;

}

int QvDbSpline::areaOut(double& area) const
{
  const std::unique_ptr<QvGeNurbCurve3d> curve = impl()->nurbCurve();
  if (!curve)
    return eDegenerateGeometry;
  // Half the integral of (p − p0) × p′ is the vector area of the curve closed by its
  // chord; its length is the area of a planar curve.
  const QvGeDoubleArray& knots = impl()->knots;
  const double start = curve->startParameter();
  const double end = curve->endParameter();
  const QvGePoint3d origin = curve->evaluate(start);
  QvGeVector3d sum;
  for (std::uint32_t i = 0; i + 1 < knots.length(); ++i) {
    const double from = std::max(knots[i], start);
    const double to = std::min(knots[i + 1], end);
    if (!(to > from))
      continue;
    const double step = (to - from) / kAreaStepsPerSpan;
    for (int part = 0; part < kAreaStepsPerSpan; ++part) {
      const double middle = from + step * (part + 0.5);
      for (int node = 0; node < 5; ++node) {
        QvGeVector3dArray derivatives;
        const QvGePoint3d point = curve->evaluateWithDerivatives(middle + 0.5 * step * kGaussNodes[node], 1, derivatives);
        sum += (point - origin).cross(derivatives[0]) * (kGaussWeights[node] * 0.5 * step);
      }
    }
  }
  area = 0.5 * sum.norm();
  return eOk;
}

bool QvDbSpline::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  requireReadAccess();
  const std::unique_ptr<QvGeNurbCurve3d> curve = impl()->nurbCurve();
  // The curve itself goes down the conveyor, which samples it within the deviation of
  // whatever it draws on, at every zoom.
  if (curve)
    worldDraw->geometryInterface().drawNurbs(*curve);
  return true;
}

namespace {

void transformPoints(QvGePoint3dArray& points, const QvGeMatrix4x4& matrix)
{
  for (std::uint32_t i = 0; i < points.length(); ++i)
    points.writableItem(i).applyMatrix(matrix);
}

}

int QvDbSpline::transformInPlace(const QvGeMatrix4x4& matrix)
{
  requireWriteAccess();
  if (matrix.hasProjectiveRow())
    return eCannotScaleNonUniformly;
  QvDbSplineImpl* d = impl();
  transformPoints(d->controlPoints, matrix);
  if (matrix.isConformal()) {
    transformPoints(d->fitPoints, matrix);
    for (QvGeVector3d* tangent : {&d->startTangent, &d->endTangent}) {
      if (!tangent->isZeroLength())
        *tangent = multiplyMatrixVector(matrix, *tangent).unitCopy();
    }
  }
  else {
    d->fitPoints.clear();
    d->startTangent = d->endTangent = QvGeVector3d();
    d->flags &= std::uint8_t(~kSplineHasFitData);
  }
  transformXData(matrix);
  return eOk;
}

int QvDbSpline::splitAtParameters(const QvGeDoubleArray& parameters, QvArray<QvRxObjectPtr>& made) const
{
  requireReadAccess();
  std::unique_ptr<QvGeNurbCurve3d> rest = impl()->nurbCurve();
  if (!rest)
    return eDegenerateGeometry;
  for (std::uint32_t i = 1; i < parameters.length(); ++i)
    if (parameters[i] < parameters[i - 1])
      return eInvalidInput;
  std::vector<std::unique_ptr<QvGeNurbCurve3d>> curves;
  for (const double parameter : parameters) {
    if (!(parameter > rest->startParameter() && parameter < rest->endParameter()))
      continue;
    QvGeNurbCurve3d* first = nullptr;
    QvGeNurbCurve3d* second = nullptr;
    rest->splitAtParameter(parameter, first, second);
    std::unique_ptr<QvGeNurbCurve3d> before(first);
    std::unique_ptr<QvGeNurbCurve3d> after(second);
    if (!before || !after)
      continue;
    curves.push_back(std::move(before));
    rest = std::move(after);
  }
  curves.push_back(std::move(rest));
  for (const std::unique_ptr<QvGeNurbCurve3d>& curve : curves) {
    QvSmartPtr<QvDbSpline> split = makeObject();
    split->setPropertiesFrom(this);
    std::int32_t degree = 0;
    bool rational = false;
    bool periodic = false;
    QvGeKnotSequence knots;
    QvGePoint3dArray points;
    QvGeDoubleArray weights;
    curve->getNurbsData(degree, rational, periodic, knots, points, weights);
    split->putNurbsData(degree, rational, false, false, points, knots.values(), weights, impl()->controlTolerance,
                        impl()->knotTolerance);
    made.append(QvRxObjectPtr(split.get()));
  }
  return eOk;
}
