#include "entities/QvDbHelix.h"

#include "database/core/QvDxfFieldIo.h"
#include "database/core/QvDwgFieldIo.h"
#include "geometry/QvGeAngle.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGeTolerance.h"

#include <cmath>
#include <vector>

QV_DEFINE_MEMBERS_WITH(QvDbHelix, QvDbSpline, u"AcDbHelix", &QvDbHelix::createInstance,
                       (QvClassFilingData{27, 1, 4095, u"HELIX", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbHelix, QvDbHelixImpl)

namespace {

constexpr const char16_t* kHelixMarker = u"AcDbHelix";
constexpr double kZeroHeight = 1e-10;
// 8 points a turn: a helix of 8192 turns at most is rebuilt; one curve of a drawing
// must not ask for more memory than the drawing itself.
constexpr double kMaxPoints = 65537.0;

struct HelixFields
{
  template <class Io, class Impl> void operator()(Io& io, Impl& impl) const
  {
    auto& d = impl.helix;
    io.int32(d.majorRelease, 90);
    io.int32(d.maintenanceRelease, 91);
    io.point3d(d.axisBasePoint, 10);
    io.point3d(d.startPoint, 11);
    io.vector3d(d.axisVector, 12);
    io.real(d.radius, 40);
    io.real(d.turns, 41);
    io.real(d.turnHeight, 42);
    io.flagBit(d.flags, kHelixCounterClockwise, 290);
    io.uint8(d.constraint, 280);
  }
};

// 8 points a turn and the last: 8 x turns + 1 rounded half away from zero.
double pointCount(double turns)
{
  const double n = 8.0 * turns + 1.0;
  return n > 0.0 ? std::floor(n + 0.5) : std::ceil(n - 0.5);
}

// Finite parameters whose turns give two points at least and no more than the cap.
bool makesCurve(const QvDbHelixParameters& h)
{
  const double n = pointCount(h.turns);
  return std::isfinite(h.turns) && std::isfinite(h.radius) && std::isfinite(h.turnHeight) &&
         isFinite(h.axisBasePoint) && isFinite(h.startPoint) && isFinite(h.axisVector) && n >= 2.0 && n <= kMaxPoints;
}

// The pieces of the helix's spline: the angles where they meet, from 0 to the sweep,
// and how often each inner angle repeats among the knots (2: the pieces join smoothly,
// 3: each piece has its own control points).
struct Pieces
{
  std::vector<double> angles;
  std::uint32_t multiplicity = 2;
};

// The pieces of the spline's control data when it is the helix construction over the
// sweep: cubic, not rational, parameter the angle from 0 to the sweep, every inner
// knot repeated twice or every one three times; no angles for other data.
Pieces piecesOf(const QvDbSplineImpl& spline, double sweep)
{
  const QvGeDoubleArray& knots = spline.knots;
  const std::uint32_t count = knots.length();
  const double tolerance = 1e-9 * sweep;
  if (spline.degree != 3 || spline.rational || count < 8 || spline.controlPoints.length() + 4 != count)
    return {};
  for (std::uint32_t i = 0; i < 4; ++i)
    if (!(std::abs(knots[i]) <= tolerance && std::abs(knots[count - 1 - i] - sweep) <= tolerance))
      return {};
  Pieces pieces{{0.0}, count > 8 && knots[5] == knots[6] ? 3u : 2u};
  if ((count - 8) % pieces.multiplicity != 0)
    return {};
  for (std::uint32_t i = 4; i + 4 < count; i += pieces.multiplicity) {
    for (std::uint32_t k = 1; k < pieces.multiplicity; ++k)
      if (knots[i + k] != knots[i])
        return {};
    if (!(knots[i] > pieces.angles.back() + tolerance && knots[i] < sweep - tolerance))
      return {};
    pieces.angles.push_back(knots[i]);
  }
  pieces.angles.push_back(sweep);
  return pieces;
}

} // namespace

// ---- Record ----

int QvDbHelixImpl::rebuildCurve()
{
  const QvDbHelixParameters& h = helix;
  if (!(h.flags & kHelixParametersValid))
    return eOk;
  if (!makesCurve(h))
    return eInvalidInput;
  const std::int32_t count = std::int32_t(pointCount(h.turns));
  const QvGeMatrix4x4 frame = QvGeMatrix4x4::frameOfNormal(h.axisVector);
  QvGeMatrix4x4 toLocal;
  if (!frame.invertAffine(toLocal))
    return eInvalidInput;
  QvGePoint3d base = h.axisBasePoint;
  base.applyMatrix(toLocal);
  QvGePoint3d start = h.startPoint;
  start.applyMatrix(toLocal);
  start.z = base.z;
  // Clockwise helices turn the other way from the same start.
  const double sense = (h.flags & kHelixCounterClockwise) ? 1.0 : -1.0;
  const double a0 = std::atan2(start.y - base.y, start.x - base.x);
  const double r0 = base.distance(start);
  const double sweep = kGeTwoPi * h.turns;
  // The spline is made of cubic pieces through the spiral's points at these angles with
  // the spiral's derivatives there. A curve read from a file keeps its own pieces;
  // otherwise they are 8 a turn and join smoothly.
  Pieces pieces = piecesOf(*this, sweep);
  std::vector<double>& angles = pieces.angles;
  if (angles.empty()) {
    for (std::int32_t k = 0; k + 1 < count; ++k)
      angles.push_back(sweep * double(k) / double(count - 1));
    angles.push_back(sweep);
  }
  const double widening = (h.radius - r0) / sweep;
  const auto pointAt = [&](double t) {
    const double theta = a0 + sense * t;
    const double r = r0 + widening * t;
    return QvGePoint3d(base.x + r * std::cos(theta), base.y + r * std::sin(theta), base.z + t * h.turnHeight / kGeTwoPi)
        .applyMatrix(frame);
  };
  // The derivative by the angle.
  const auto derivativeAt = [&](double t) {
    const double theta = a0 + sense * t;
    const double around = sense * (r0 + widening * t);
    return QvGeVector3d(std::cos(theta) * widening - std::sin(theta) * around,
                        std::sin(theta) * widening + std::cos(theta) * around, h.turnHeight / kGeTwoPi)
        .applyMatrix(frame);
  };
  controlPoints.clear();
  knots.clear();
  const std::uint32_t multiplicity = pieces.multiplicity;
  controlPoints.reserve(std::uint32_t(multiplicity * angles.size()));
  knots.reserve(std::uint32_t(multiplicity * angles.size() + 4));
  controlPoints.append(pointAt(0.0));
  for (std::size_t k = 0; k + 1 < angles.size(); ++k) {
    const double from = angles[k], to = angles[k + 1];
    const double third = (to - from) / 3.0;
    controlPoints.append(pointAt(from) + derivativeAt(from) * third);
    controlPoints.append(pointAt(to) - derivativeAt(to) * third);
    if (multiplicity == 3 || k + 2 == angles.size())
      controlPoints.append(pointAt(to));
  }
  for (const double t : angles) {
    const std::uint32_t copies = (t == 0.0 || t == sweep) ? 4 : multiplicity;
    for (std::uint32_t i = 0; i < copies; ++i)
      knots.append(t);
  }
  degree = 3;
  rational = false;
  closed = false;
  periodic = false;
  weights.clear();
  fitPoints.clear();
  startTangent = endTangent = QvGeVector3d();
  flags = std::uint8_t((flags & ~kSplineHasFitData) | kSplineHelixRebuilt);
  return eOk;
}

// ---- Filing ----

int QvDbHelix::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbSpline::readDwgData(filer))
    return result;
  readDwgFields<HelixFields>(filer, *impl());
  impl()->helix.flags |= kHelixParametersValid;
  return eOk;
}

void QvDbHelix::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbSpline::writeDwgData(filer);
  writeDwgFields<HelixFields>(filer, std::as_const(*impl()));
}

int QvDbHelix::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbSpline::readDxfData(filer))
    return result;
  // Without its own section the helix has no parameters to rebuild its curve from.
  if (readDxfSection<HelixFields>(filer, kHelixMarker, *impl()))
    impl()->helix.flags |= kHelixParametersValid;
  return eOk;
}

void QvDbHelix::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbSpline::writeDxfData(filer);
  writeDxfSection<HelixFields>(filer, kHelixMarker, std::as_const(*impl()));
}

// ---- Parameters ----

QvGePoint3d QvDbHelix::axisBasePoint() const
{
  requireReadAccess();
  return impl()->helix.axisBasePoint;
}

QvGePoint3d QvDbHelix::startPoint() const
{
  requireReadAccess();
  return impl()->helix.startPoint;
}

QvGeVector3d QvDbHelix::axisVector() const
{
  requireReadAccess();
  return impl()->helix.axisVector;
}

double QvDbHelix::radius() const
{
  requireReadAccess();
  return impl()->helix.radius;
}

double QvDbHelix::baseRadius() const
{
  requireReadAccess();
  const QvDbHelixParameters* d = &impl()->helix;
  const QvGeVector3d offset = d->startPoint - d->axisBasePoint;
  if (d->axisVector.isZeroLength())
    return offset.norm();
  const QvGeVector3d axis = d->axisVector.unitCopy();
  return (offset - axis * offset.dot(axis)).norm();
}

double QvDbHelix::turns() const
{
  requireReadAccess();
  return impl()->helix.turns;
}

double QvDbHelix::turnHeight() const
{
  requireReadAccess();
  return impl()->helix.turnHeight;
}

bool QvDbHelix::isCounterClockwise() const
{
  requireReadAccess();
  return (impl()->helix.flags & kHelixCounterClockwise) != 0;
}

// ---- Editing ----

int QvDbHelix::transformInPlace(const QvGeMatrix4x4& matrix)
{
  if (!matrix.isConformal())
    return eCannotScaleNonUniformly;
  requireWriteAccess();
  QvDbHelixImpl* d = impl();
  const QvDbHelixParameters kept = d->helix;
  if ((kept.flags & kHelixParametersValid) && !makesCurve(kept))
    return eInvalidInput;
  QvDbHelixParameters changed = kept;
  changed.axisBasePoint.applyMatrix(matrix);
  changed.startPoint.applyMatrix(matrix);
  const bool hasHeight = std::fabs(changed.turnHeight) > kZeroHeight;
  QvGeVector3d axis = changed.axisVector.isZeroLength() ? changed.axisVector : changed.axisVector.unitCopy();
  if (hasHeight)
    axis *= changed.turnHeight;
  axis.applyMatrix(matrix);
  if (hasHeight)
    changed.turnHeight = axis.norm();
  changed.axisVector = axis.isZeroLength() ? axis : axis.unitCopy();
  if (changed.axisVector.isZeroLength(geGlobalTolerance)) {
    changed.radius *= matrix.axisScale();
  } else {
    QvGeVector3d across = changed.axisVector.orthogonalVector().unitCopy() * changed.radius;
    changed.radius = across.applyMatrix(matrix).norm();
  }
  if (!(matrix.det3() >= 0.0))
    changed.flags ^= kHelixCounterClockwise;
  d->helix = changed;
  if (const int result = d->rebuildCurve()) {
    d->helix = kept;
    return result;
  }
  transformXData(matrix);
  return eOk;
}

int QvDbHelix::explode(QvArray<QvRxObjectPtr>& pieces) const
{
  pieces.append(QvRxObjectPtr(toSpline().get()));
  return eOk;
}

QvSmartPtr<QvDbSpline> QvDbHelix::toSpline() const
{
  std::int32_t degree = 0;
  bool rational = false;
  bool closed = false;
  bool periodic = false;
  QvGePoint3dArray controlPoints;
  QvGeDoubleArray knots;
  QvGeDoubleArray weights;
  double controlTolerance = 0.0;
  double knotTolerance = 0.0;
  getNurbsData(degree, rational, closed, periodic, controlPoints, knots, weights, controlTolerance, knotTolerance);
  QvSmartPtr<QvDbSpline> spline = QvDbSpline::instantiate();
  if (!controlPoints.isEmpty())
    spline->putNurbsData(degree, rational, closed, periodic, controlPoints, knots, weights, controlTolerance,
                         knotTolerance);
  return spline;
}

void QvDbHelix::versionReplacement(int version, QvSmartPtr<QvDbObject>& newObject, QvDbObjectId&) const
{
  if (version > kDwgR12 && version <= kDwgR14)
    newObject = toSpline();
}
